#include "core/openxml/openxml_engine.hpp"

#include "core/engine/text_builders.hpp"
#include "core/openxml/office_readers.hpp"
#include "core/openxml/zip_reader.hpp"

namespace scrivex_core::openxml {
namespace {

constexpr std::string_view kEngineName = "openxml-native";

std::span<const std::uint8_t> data_of(const source::Source& source) {
  if (source.bytes) return *source.bytes;
  return {reinterpret_cast<const std::uint8_t*>(source.text.data()), source.text.size()};
}

// The parts some reader looks at; no other entry is inflated.
bool is_office_part(std::string_view name) {
  return name == "word/document.xml" || name == "xl/sharedStrings.xml" || name == "content.xml" ||
         name.starts_with("ppt/slides/") || name.starts_with("xl/worksheets/");
}

Result<std::vector<std::string>> paragraphs_for(std::string_view label, const ZipFiles& parts,
                                                util::OutputBudget& budget) {
  if (label == "word") return docx_paragraphs(parts);
  if (label == "presentation") return pptx_paragraphs(parts);
  if (label == "excel") return xlsx_paragraphs(parts, budget);
  if (label == "opendocument") return opendocument_paragraphs(parts);
  return std::vector<std::string>{};
}

}  // namespace

Result<ir::Document> OpenXmlEngine::extract(const source::Source& source) const {
  auto parts = read_zip_files(data_of(source), {}, is_office_part);
  if (!parts) return std::move(parts).error();
  for (auto& [name, bytes] : parts.value()) bytes = entry_text(std::move(bytes));
  util::OutputBudget budget = engine::output_budget_for(source);
  auto paragraphs = paragraphs_for(source.format, parts.value(), budget);
  if (!paragraphs) return std::move(paragraphs).error();
  ir::Document document =
      engine::text_document_from_paragraphs(source, kEngineName, std::move(paragraphs).value(), std::nullopt);
  engine::note_output_truncated(document, budget);
  return document;
}

}  // namespace scrivex_core::openxml
