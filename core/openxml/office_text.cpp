/*
 * Pulls plain text out of office XML parts. It looks parts up in the unzipped map, lists part
 * names under a folder, builds the XLSX shared string table, and reads DOCX and OpenDocument
 * paragraphs, cells and rows. The OpenDocument readers nest through joined_texts: a row joins its
 * cells' texts, and a cell joins its paragraphs' texts.
 */
#include "core/openxml/office_text.hpp"

#include <array>

#include "core/openxml/xml_scan.hpp"
#include "core/util/strings.hpp"

namespace scrivex_core::openxml {
namespace {

// Tags inside an OpenDocument paragraph that stand for white space.
constexpr std::array<std::string_view, 3> kOdfSpaceTags = {"text:s", "text:tab", "text:line-break"};

// The present texts of the elements named name inside text, joined by spaces.
template <class TextOf>
std::optional<std::string> joined_texts(std::string_view text, std::string_view name, TextOf text_of) {
  // Absent pieces are skipped, so paragraphs "a", empty and "b" join to "a b" with no doubled
  // space.
  std::string joined;
  for (std::string_view slice : tagged_ranges(text, name)) {
    const std::optional<std::string> piece = text_of(slice);
    if (!piece) continue;
    if (!joined.empty()) joined.push_back(' ');
    joined += *piece;
  }
  if (joined.empty()) return std::nullopt;
  return joined;
}

}  // namespace

const std::string* find_part(const ZipFiles& parts, const std::string& name) {
  const auto it = parts.find(name);
  // The pointer points into parts and stays valid only while that entry remains in the map.
  return it == parts.end() ? nullptr : &it->second;
}

std::vector<std::string_view> xml_parts_under(const ZipFiles& parts, std::string_view folder) {
  std::vector<std::string_view> names;
  for (const auto& [name, text] : parts) {
    // The views point at the map's keys.
    if (name.starts_with(folder) && name.ends_with(".xml")) names.push_back(name);
  }
  return names;
}

std::vector<std::string> shared_strings_of(const ZipFiles& parts) {
  std::vector<std::string> table;
  const std::string* part = find_part(parts, "xl/sharedStrings.xml");
  if (part == nullptr) return table;
  // Empty entries stay so that indices keep pointing at the right string.
  for (std::string_view item : tagged_ranges(*part, "si"))
    table.push_back(run_list_text(tagged_ranges(item, "t")));
  return table;
}

std::optional<std::string> odf_paragraph_text(std::string_view slice) {
  std::string text = util::collapse_white_space(xml_text(slice, kOdfSpaceTags));
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::string> odf_cell_text(std::string_view cell) {
  return joined_texts(cell, "text:p", odf_paragraph_text);
}

std::optional<std::string> odf_row_text(std::string_view row) {
  return joined_texts(row, "table:table-cell", odf_cell_text);
}

std::string docx_paragraph_text(std::string_view paragraph) {
  std::string joined;
  std::size_t pos = 0;
  while ((pos = paragraph.find('<', pos)) != std::string_view::npos) {
    if (opens_element(paragraph, pos, "w:t")) {
      const std::optional<TaggedElement> run = element_at(paragraph, pos, "w:t");
      if (!run) break;
      // Runs are appended without a separator, since one word may be split across runs; only tabs
      // and breaks add spaces.
      joined += xml_unescape(run->content);
      pos = run->end;
      continue;
    }
    if (opens_element(paragraph, pos, "w:tab") || opens_element(paragraph, pos, "w:br") ||
        opens_element(paragraph, pos, "w:cr")) {
      joined.push_back(' ');
    }
    // Any other tag moves the scan on by one character.
    ++pos;
  }
  std::string text = util::collapse_white_space(joined);
  // Falls back to the unprefixed "t" runs when the w:t runs give no text.
  if (text.empty()) text = run_list_text(tagged_ranges(paragraph, "t"));
  return text;
}

}  // namespace scrivex_core::openxml
