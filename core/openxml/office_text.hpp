// The texts of office package parts that both the flat and the structured
// readers take: paragraphs of DOCX and OpenDocument, and the shared strings
// of XLSX.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/openxml/zip_reader.hpp"

namespace scrivex_core::openxml {

// The part of that name, or nullptr.
const std::string* find_part(const ZipFiles& parts, const std::string& name);

// Names of parts inside folder with the ".xml" ending, in map order.
std::vector<std::string_view> xml_parts_under(const ZipFiles& parts, std::string_view folder);

// The XLSX shared strings, empty entries kept so indices stay aligned.
std::vector<std::string> shared_strings_of(const ZipFiles& parts);

// A DOCX paragraph's text runs in order, their words joined by single
// spaces; a tab and a line break give a space between the words they
// separate. Without any "w:t", the unprefixed "t" runs (of equations).
std::string docx_paragraph_text(std::string_view paragraph);

// An OpenDocument paragraph's words: the markup is removed first (a tab, a
// line break or a space element gives a space) and the references are
// decoded after it, so an escaped "&lt;tag&gt;" stays text. Absent when
// empty.
std::optional<std::string> odf_paragraph_text(std::string_view slice);

// The present paragraph texts of a table cell joined by spaces, or absent.
std::optional<std::string> odf_cell_text(std::string_view cell);

// The present cell texts of a table row joined by spaces, or absent.
std::optional<std::string> odf_row_text(std::string_view row);

}  // namespace scrivex_core::openxml
