#include "core/textual/element_closings.hpp"

#include <algorithm>

#include "core/textual/tag_scan.hpp"

namespace scrivex_core::textual {
namespace {

// A name ends at a tag delimiter; one that runs into another "<" is not a
// name this index serves (names holding "<" or "/" are searched directly).
std::size_t name_end(std::string_view text, std::size_t from) {
  while (from < text.size() && !is_tag_delimiter(text[from]) && text[from] != '<') ++from;
  return from;
}

}  // namespace

ElementClosings::ElementClosings(std::string_view lowered) : lowered_(lowered) {
  // Every token ends at the first ">" after its name; that position only
  // moves forward, so it is searched for once per ">" and not per "<".
  std::size_t next_gt = 0;
  auto gt_after = [&](std::size_t from) {
    if (next_gt != std::string_view::npos && next_gt < from) next_gt = lowered.find('>', from);
    return next_gt;
  };
  next_gt = lowered.find('>');
  for (std::size_t p = lowered.find('<'); p != std::string_view::npos; p = lowered.find('<', p + 1)) {
    const bool closing = p + 1 < lowered.size() && lowered[p + 1] == '/';
    const std::size_t name_start = p + (closing ? 2 : 1);
    const std::size_t end = name_end(lowered, name_start);
    if (end == name_start || end >= lowered.size() || lowered[end] == '<') continue;
    const std::string_view name = lowered.substr(name_start, end - name_start);
    if (closing) {
      if (lowered[end] == '>') names_[name].tokens.push_back({p, end + 1, Kind::Closing});
      continue;
    }
    const std::size_t gt = gt_after(end);
    // An opening tag without a ">" ends every search that reaches it, and
    // no closing tag can follow it.
    if (gt == std::string_view::npos) break;
    const bool self_closing = is_self_closing(lowered.substr(p, gt - p + 1));
    names_[name].tokens.push_back({p, gt + 1, self_closing ? Kind::SelfClosing : Kind::Opening});
  }
}

void ElementClosings::count(Name& name) const {
  for (const Token& token : name.tokens) {
    if (token.kind == Kind::Closing) name.last_close = token.start;
  }
  // A search passes over an opening tag as a whole, so tokens inside one are
  // never seen; a search from any element's end sees the same tokens as one
  // from the start of the text, since no element ends inside an opening tag.
  std::vector<Token> seen;
  std::size_t pos = 0;
  for (const Token& token : name.tokens) {
    if (token.start < pos) continue;
    pos = token.end;
    if (token.kind != Kind::SelfClosing) seen.push_back(token);
  }
  name.tokens = std::move(seen);
  const std::size_t n = name.tokens.size();
  name.match.assign(n + 1, n);
  for (std::size_t t = n; t-- > 0;) {
    if (name.tokens[t].kind == Kind::Closing) {
      name.match[t] = t;
      continue;
    }
    const std::size_t inner = name.match[t + 1];
    name.match[t] = inner == n ? n : name.match[inner + 1];
  }
  name.counted = true;
}

ElementClosings::Match ElementClosings::find(std::string_view name, std::size_t from) {
  const auto found = names_.find(name);
  if (found == names_.end()) return {std::nullopt, true};
  Name& entry = found->second;
  if (!entry.counted) count(entry);
  const bool none_left = !entry.last_close || *entry.last_close < from;
  const auto first = std::lower_bound(entry.tokens.begin(), entry.tokens.end(), from,
                                      [](const Token& token, std::size_t at) { return token.start < at; });
  const std::size_t match = entry.match[static_cast<std::size_t>(first - entry.tokens.begin())];
  if (match == entry.tokens.size()) return {std::nullopt, none_left};
  return {entry.tokens[match].start, false};
}

}  // namespace scrivex_core::textual
