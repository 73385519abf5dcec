/*
 * Pulls paragraph text out of office archives that have already been unpacked into ZipFiles. DOCX
 * body paragraphs are read in document order and PPTX slide paragraphs in slide-number order. XLSX
 * rows become space-joined cell texts under an output budget, and OpenDocument yields paragraphs,
 * headings and table rows. Each reader finds its XML parts by name, cuts out elements with the
 * tag-scanning helpers and turns them into text with the office_text helpers, dropping empty
 * results. The DOCX, PPTX and OpenDocument readers return an archive error when their main part is
 * missing; the XLSX reader just returns what it found, possibly nothing.
 */
#include "core/openxml/office_readers.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

#include "core/openxml/office_text.hpp"
#include "core/openxml/xml_scan.hpp"
#include "core/util/unicode.hpp"
#include "core/util/strings.hpp"

namespace scrivex_core::openxml {
namespace {

// The largest key, so names with no digits, or with digits too many for 64 bits, sort after every
// numbered slide.
constexpr std::uint64_t kUnnumbered = std::numeric_limits<std::uint64_t>::max();

// An unsigned decimal with an optional leading "+"; absent on anything else.
std::optional<std::uint64_t> parse_index(std::string_view text) {
  // from_chars for an unsigned type takes no sign, so a "+" is stripped by hand. "+12" gives 12,
  // while "12a", "-1" and "" give nothing, as does a value past 64 bits.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void append_if_text(std::vector<std::string>& paragraphs, std::string text) {
  if (!text.empty()) paragraphs.push_back(std::move(text));
}

}  // namespace

std::uint64_t slide_sort_key(std::string_view entry_name) {
  // Only the last path component counts, and all its digits are joined: "ppt/slides/slide12.xml"
  // gives 12, and a name like "s1lide2.xml" also gives 12.
  const std::size_t slash = entry_name.rfind('/');
  const std::string_view component =
      slash == std::string_view::npos ? entry_name : entry_name.substr(slash + 1);
  std::string digits;
  for (char c : component) {
    if (c >= '0' && c <= '9') digits.push_back(c);
  }
  return parse_index(digits).value_or(kUnnumbered);
}

std::optional<std::string> xlsx_cell_text(std::string_view opening_tag, std::string_view content,
                                          const std::vector<std::string>& shared_strings) {
  // The cell type is found by plain text search of the opening tag, in either quote style. An
  // inline string takes the text runs of the first <is>, and a shared string treats the trimmed
  // <v> as an index. Any other cell uses the trimmed <v> itself.
  if (opening_tag.find("t=\"inlineStr\"") != std::string_view::npos ||
      opening_tag.find("t='inlineStr'") != std::string_view::npos) {
    const std::vector<std::string_view> inline_strings = tagged_ranges(content, "is");
    if (inline_strings.empty()) return std::nullopt;
    std::string text = run_list_text(tagged_ranges(inline_strings.front(), "t"));
    if (text.empty()) return std::nullopt;
    return text;
  }
  const std::vector<std::string_view> values = tagged_ranges(content, "v");
  if (values.empty()) return std::nullopt;
  // Entities are unescaped before trimming and index parsing. For t="s" with <v> 3 </v>, trimming
  // gives "3", which selects shared_strings[3]; an index past the table's end gives nothing.
  const std::string value = xml_unescape(values.front());
  const std::string_view trimmed = util::trim(value);
  const bool shared = opening_tag.find("t=\"s\"") != std::string_view::npos ||
                      opening_tag.find("t='s'") != std::string_view::npos;
  if (!shared) {
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
  }
  const std::optional<std::uint64_t> index = parse_index(trimmed);
  if (!index || *index >= shared_strings.size()) return std::nullopt;
  const std::string& text = shared_strings[static_cast<std::size_t>(*index)];
  if (text.empty()) return std::nullopt;
  return text;
}

Result<std::vector<std::string>> docx_paragraphs(const ZipFiles& parts) {
  const std::string* document = find_part(parts, "word/document.xml");
  if (document == nullptr) return ScrivexError::archive("DOCX missing word/document.xml");
  std::vector<std::string> paragraphs;
  for (std::string_view paragraph : tagged_ranges(*document, "w:p")) {
    append_if_text(paragraphs, docx_paragraph_text(paragraph));
  }
  return paragraphs;
}

Result<std::vector<std::string>> pptx_paragraphs(const ZipFiles& parts) {
  std::vector<std::string_view> slides = xml_parts_under(parts, "ppt/slides/");
  if (slides.empty()) return ScrivexError::archive("PPTX missing ppt/slides/*.xml");
  // A stable sort keeps xml_parts_under's order among equal keys, such as several unnumbered
  // names.
  std::stable_sort(slides.begin(), slides.end(), [](std::string_view a, std::string_view b) {
    return slide_sort_key(a) < slide_sort_key(b);
  });
  std::vector<std::string> paragraphs;
  for (std::string_view slide : slides) {
    for (std::string_view paragraph : tagged_ranges(parts.at(std::string(slide)), "a:p")) {
      append_if_text(paragraphs, run_list_text(tagged_ranges(paragraph, "a:t")));
    }
  }
  return paragraphs;
}

std::vector<std::string> xlsx_paragraphs(const ZipFiles& parts, util::OutputBudget& budget) {
  const std::vector<std::string> shared_strings = shared_strings_of(parts);
  // Byte order of the names: "sheet10.xml" before "sheet2.xml".
  std::vector<std::string_view> sheets = xml_parts_under(parts, "xl/worksheets/");
  std::sort(sheets.begin(), sheets.end());
  std::vector<std::string> paragraphs;
  for (std::string_view sheet : sheets) {
    for (std::string_view row : tagged_ranges(parts.at(std::string(sheet)), "row")) {
      // A refused take(0) stops before this row and returns the rows gathered so far.
      if (!budget.take(0)) return paragraphs;
      std::string line;
      for (const TaggedElement& cell : tagged_elements(row, "c")) {
        const std::optional<std::string> text = xlsx_cell_text(cell.tag, cell.content, shared_strings);
        if (!text) continue;
        // Each cell is charged its length plus one for the separating space. A refusal ends the
        // row early but keeps the cells already joined, and spent() then ends the whole read after
        // that row.
        if (!budget.take(text->size() + 1, 0)) break;
        if (!line.empty()) line.push_back(' ');
        line += *text;
      }
      append_if_text(paragraphs, std::move(line));
      if (budget.spent()) return paragraphs;
    }
  }
  return paragraphs;
}

Result<std::vector<std::string>> opendocument_paragraphs(const ZipFiles& parts) {
  const std::string* found = find_part(parts, "content.xml");
  if (found == nullptr) return ScrivexError::archive("OpenDocument missing content.xml");
  const std::string_view content = *found;
  // Paragraphs, headings and table rows in document order; a paragraph
  // inside a table is part of its row.
  std::vector<std::string> paragraphs;
  // Each '<' is tested for a table first, then a paragraph or heading; any other tag moves on one
  // byte. After a match, pos jumps to the element's end, so paragraphs inside a table are never
  // visited on their own. An element that element_at cannot delimit stops the scan, keeping what
  // was found.
  std::size_t pos = 0;
  while ((pos = content.find('<', pos)) != std::string_view::npos) {
    const bool is_table = opens_element(content, pos, "table:table");
    const std::string_view name =
        is_table ? "table:table" : opens_element(content, pos, "text:p") ? "text:p"
                                 : opens_element(content, pos, "text:h") ? "text:h" : "";
    if (name.empty()) {
      ++pos;
      continue;
    }
    const std::optional<TaggedElement> element = element_at(content, pos, name);
    if (!element) break;
    pos = element->end;
    if (!is_table) {
      if (auto text = odf_paragraph_text(element->content)) paragraphs.push_back(std::move(*text));
      continue;
    }
    // Each table row becomes one paragraph through odf_row_text; rows for which it returns nothing
    // are skipped.
    for (std::string_view row : tagged_ranges(element->content, "table:table-row")) {
      if (auto text = odf_row_text(row)) paragraphs.push_back(std::move(*text));
    }
  }
  return paragraphs;
}

}  // namespace scrivex_core::openxml
