#include "core/ir/page_ranges.hpp"

#include <algorithm>
#include <charconv>

namespace scrivex_core::ir {
namespace {

// Page numbers beyond this are refused: they fit a double, so a caller's JSON
// number and this text agree, and no page count comes near them.
constexpr std::int64_t kLargestPageNumber = std::int64_t{1} << 53;

std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A non-zero number, a leading "-" counting from the end; the whole text.
std::optional<std::int64_t> parse_page_number(std::string_view text) {
  text = trim_spaces(text);
  const bool from_end = !text.empty() && text.front() == '-';
  if (from_end) text.remove_prefix(1);
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value == 0 || value > kLargestPageNumber) return std::nullopt;
  return from_end ? -value : value;
}

// "N", "N-M" or "N-": the separating "-" is the first one after the first
// character, which may itself be the sign of N.
std::optional<PageRange> parse_item(std::string_view item) {
  item = trim_spaces(item);
  if (item.empty()) return std::nullopt;
  const std::size_t dash = item.find('-', 1);
  if (dash == std::string_view::npos) {
    const auto number = parse_page_number(item);
    if (!number) return std::nullopt;
    return PageRange{*number, number};
  }
  const auto first = parse_page_number(item.substr(0, dash));
  if (!first) return std::nullopt;
  const std::string_view rest = trim_spaces(item.substr(dash + 1));
  if (rest.empty()) return PageRange{*first, std::nullopt};
  const auto last = parse_page_number(rest);
  if (!last) return std::nullopt;
  return PageRange{*first, last};
}

// A bound as a page number of a document of `count` pages; may fall outside 1..count.
std::int64_t resolve(std::int64_t bound, std::size_t count) {
  return bound > 0 ? bound : static_cast<std::int64_t>(count) + 1 + bound;
}

}  // namespace

std::optional<PageRanges> parse_page_ranges(std::string_view text) {
  PageRanges ranges;
  while (true) {
    const std::size_t comma = text.find(',');
    const auto range = parse_item(text.substr(0, comma));
    if (!range) return std::nullopt;
    ranges.push_back(*range);
    if (comma == std::string_view::npos) return ranges;
    text.remove_prefix(comma + 1);
  }
}

bool page_selected(const PageRanges& ranges, std::size_t number, std::size_t count) {
  const auto page = static_cast<std::int64_t>(number);
  return std::any_of(ranges.begin(), ranges.end(), [&](const PageRange& range) {
    const std::int64_t first = resolve(range.first, count);
    const std::int64_t last = range.last ? resolve(*range.last, count) : static_cast<std::int64_t>(count);
    return first <= page && page <= last;
  });
}

}  // namespace scrivex_core::ir
