#include "core/pdf/objects/scanner.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/pdf/content/content_parser.hpp"
#include "core/pdf/fonts/font_decoder.hpp"
#include "core/pdf/objects/lookups.hpp"
#include "core/pdf/objects/stream_decode.hpp"
#include "core/pdf/objects/syntax.hpp"
#include "core/util/limits.hpp"
#include "core/util/next_word.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::pdf {
namespace {

constexpr std::string_view kObj = "obj";
constexpr std::string_view kEndObj = "endobj";
// Ancestors a page inherits from at most.
constexpr std::size_t kMaxPageTreeDepth = 16;

std::uint32_t wrapping_u32(std::string_view digits) {
  std::uint32_t value = 0;
  for (char c : digits) value = value * 10 + static_cast<std::uint32_t>(c - '0');
  return value;
}

struct ObjectHeader {
  std::uint32_t number;
  std::uint16_t generation;
  std::size_t body_start;  // just after "obj"
};

// "N <ws> G <ws> obj" at pos.
std::optional<ObjectHeader> header_at(std::string_view data, std::size_t pos) {
  const std::size_t number_length = digit_run_length(data, pos);
  if (number_length == 0) return std::nullopt;
  std::size_t at = pos + number_length;
  std::size_t next = skip_pdf_white_space(data, at);
  if (next == at) return std::nullopt;
  const std::size_t generation_length = digit_run_length(data, next);
  if (generation_length == 0) return std::nullopt;
  const std::string_view generation = data.substr(next, generation_length);
  at = next + generation_length;
  next = skip_pdf_white_space(data, at);
  if (next == at || data.substr(next, kObj.size()) != kObj) return std::nullopt;
  return ObjectHeader{wrapping_u32(data.substr(pos, number_length)),
                      static_cast<std::uint16_t>(wrapping_u32(generation)), next + kObj.size()};
}

// The position after the next CR or LF at or after pos (size() when none).
std::size_t next_line_start(std::string_view data, std::size_t pos) {
  while (pos < data.size() && data[pos] != '\n' && data[pos] != '\r') ++pos;
  return pos < data.size() ? pos + 1 : data.size();
}

std::uint64_t clamp_to_u64(std::optional<float> value) {
  return value ? saturating_u64(*value) : 0;
}

// The objects of one object stream, numbers in `taken` excluded.
std::vector<ObjectHandle> objects_in_stream(const PdfObject& stream,
                                            const std::unordered_set<std::uint32_t>& taken,
                                            std::uint64_t& budget) {
  const std::string_view text = stream.text();
  const auto count = parse_number_after(text, "/N");
  const auto first = parse_number_after(text, "/First");
  if (!count || !first) return {};
  // Decoding stops at what the file's budget has left, so a bomb is not
  // inflated in full only to be thrown away.
  Result<std::optional<std::string>> decoded =
      decode_stream_object(stream.body(), std::min(budget, limits::kMaxPdfStreamOutputBytes));
  if (!decoded || !decoded.value()) return {};
  const std::string& data = *decoded.value();
  if (data.size() > budget) return {};
  budget -= data.size();
  const std::uint64_t offset_base = clamp_to_u64(first);
  if (data.size() < offset_base) return {};
  const std::size_t base = static_cast<std::size_t>(offset_base);
  const std::uint64_t data_length = data.size() - base;
  std::vector<ObjectHandle> objects;
  // Object i runs from its offset to the next pair's offset (the last one to
  // the end of the data). Each object is a copy with a record around it, so
  // both are charged to the budget too: offsets that go back would copy the
  // same bytes again, and a header of "0 0 0 0 ..." names an object per four bytes.
  auto add = [&](std::uint64_t number_value, std::uint64_t offset, std::uint64_t end) {
    const auto number = static_cast<std::uint32_t>(number_value);
    if (taken.count(number) || end < offset || end > data_length) return true;
    const std::uint64_t cost = end - offset + limits::kPdfObjectStreamObjectCostBytes;
    if (cost > budget) return false;
    budget -= cost;
    objects.push_back(std::make_shared<PdfObject>(
        number, 0,
        data.substr(base + static_cast<std::size_t>(offset), static_cast<std::size_t>(end - offset))));
    return true;
  };
  // The header's integer pairs are read in place, one pair behind, so no
  // list of its numbers is ever made.
  const std::string_view header = std::string_view(data).substr(0, base);
  const std::uint64_t pairs = std::min(clamp_to_u64(count), std::uint64_t{1} << 62);
  std::uint64_t integers_read = 0;  // pair k is integers 2k and 2k + 1
  std::uint64_t pending_number = 0;
  std::uint64_t previous_number = 0;
  std::uint64_t previous_offset = 0;
  std::size_t pos = 0;
  while (integers_read < 2 * pairs) {
    const auto token = util::next_word(header, pos);
    if (!token) break;
    const auto value = parse_u64(*token);
    if (!value) continue;
    if (integers_read++ % 2 == 0) {
      pending_number = *value;
      continue;
    }
    if (integers_read > 2 && !add(previous_number, previous_offset, *value)) return objects;
    previous_number = pending_number;
    previous_offset = *value;
  }
  if (integers_read >= 2) add(previous_number, previous_offset, data_length);
  return objects;
}

bool is_info_like(std::string_view text) {
  // "/Title" first: most objects lack it, and are then passed over in one search.
  return text.find("/Title") != std::string_view::npos &&
         (text.find("/Producer") != std::string_view::npos || text.find("/Creator") != std::string_view::npos ||
          text.find("/Author") != std::string_view::npos);
}

}  // namespace

std::vector<ObjectHandle> scan_objects(std::string_view data) {
  std::vector<ObjectHandle> objects;
  std::size_t pos = 0;
  while (pos < data.size()) {
    const auto header = header_at(data, pos);
    if (!header) {
      pos = next_line_start(data, pos);
      continue;
    }
    if (data.size() - header->body_start < kEndObj.size()) break;
    const std::size_t end = data.find(kEndObj, header->body_start);
    if (end == std::string_view::npos) break;
    objects.push_back(PdfObject::viewing(header->number, header->generation,
                                         data.substr(header->body_start, end - header->body_start)));
    pos = end + kEndObj.size();
    // Only line starts are tried: an object on the line of the previous "endobj" is not found.
    if (pos < data.size() && data[pos] != '\n' && data[pos] != '\r')
      pos = next_line_start(data, pos);
    else if (pos < data.size())
      ++pos;
  }
  return objects;
}

std::vector<ObjectHandle> expand_object_streams(const std::vector<ObjectHandle>& scanned) {
  std::unordered_set<std::uint32_t> taken;
  for (const ObjectHandle& object : scanned) taken.insert(object->number());
  std::uint64_t budget = limits::kMaxPdfObjectStreamTotalBytes;
  std::vector<ObjectHandle> expanded;
  for (const ObjectHandle& object : scanned) {
    // An ASCII key is found in the raw body exactly when it is found in the
    // lossy text, and the raw body needs no decoding.
    if (!contains_ignoring_white_space(object->body(), "/Type/ObjStm")) continue;
    for (ObjectHandle& inner : objects_in_stream(*object, taken, budget))
      expanded.push_back(std::move(inner));
  }
  return expanded;
}

std::optional<std::string> find_title(const std::vector<ObjectHandle>& objects) {
  for (const ObjectHandle& object : objects) {
    if (!is_info_like(object->body())) continue;  // ASCII keys: as in the text, without decoding it
    const std::string_view text = object->text();
    // The token right after the key decides; a reference or a name is not a title.
    ContentParser parser(text, text.find("/Title") + 6);
    const ContentToken token = parser.next_operand_or_operator();
    if (token.kind == ContentToken::Kind::Operand && token.operand.is_string()) {
      return decode_pdf_text(token.operand.text, nullptr);
    }
  }
  return std::nullopt;
}

std::vector<PageSeed> find_pages(const std::vector<ObjectHandle>& objects, const ObjectIndex& index) {
  // Pages under one parent share its chain, and each object's /Parent is
  // read once: a flat tree of many pages would otherwise read the parent's
  // long /Kids text once per page.
  std::unordered_map<const PdfObject*, std::optional<std::uint32_t>> parents;
  auto parent_of = [&](const PdfObject& object) {
    auto [at, added] = parents.try_emplace(&object);
    if (added) at->second = parse_direct_ref_after_key(object.text(), "/Parent");
    return at->second;
  };
  std::unordered_map<std::uint32_t, std::shared_ptr<const AncestorChain>> chains;
  auto chain_from = [&](std::uint32_t first) {
    auto [at, added] = chains.try_emplace(first);
    if (!added) return at->second;
    auto chain = std::make_shared<AncestorChain>();
    std::optional<std::uint32_t> next = first;
    while (next && chain->size() < kMaxPageTreeDepth) {
      ObjectHandle found = index.handle(*next);
      if (found == nullptr) break;
      next = parent_of(*found);
      chain->push_back(std::move(found));
    }
    at->second = std::move(chain);
    return at->second;
  };
  const auto no_ancestors = std::make_shared<const AncestorChain>();

  std::vector<PageSeed> pages;
  for (const ObjectHandle& object : objects) {
    // ASCII keys: found in the raw body exactly when found in the lossy text.
    const std::string_view body = object->body();
    if (!contains_ignoring_white_space(body, "/Type/Page") ||
        contains_ignoring_white_space(body, "/Type/Pages")) {
      continue;
    }
    PageSeed seed;
    seed.page_number = pages.size() + 1;
    seed.page = object;
    const auto parent = parse_direct_ref_after_key(object->text(), "/Parent");
    seed.ancestors = parent ? chain_from(*parent) : no_ancestors;
    pages.push_back(std::move(seed));
  }
  return pages;
}

}  // namespace scrivex_core::pdf
