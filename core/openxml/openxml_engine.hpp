// The engine for word-processing, spreadsheet and presentation packages
// (DOCX, XLSX, PPTX) and OpenDocument files.
#pragma once

#include "core/engine/extraction_engine.hpp"

namespace scrivex_core::openxml {

// One page of "paragraph" blocks under the engine name "openxml-native":
// DOCX paragraphs, PPTX slide paragraphs in slide order, one paragraph per
// XLSX row, and OpenDocument table rows (or, without tables, paragraphs).
// The format label picks the reader; any other label gives no paragraphs.
// Fails with the ZIP reader's error or when the main part is missing.
//
// With structure, headings and tables become heading and table blocks
// ("title", "heading_<n>", tables with headers, spans and cells), and each
// slide or sheet becomes a page, in order.
class OpenXmlEngine final : public engine::ExtractionEngine {
 public:
  explicit OpenXmlEngine(bool structure = false) : structure_(structure) {}
  Result<ir::Document> extract(const source::Source& source) const override;

 private:
  bool structure_;
};

}  // namespace scrivex_core::openxml
