// The engine for input labelled "html".
#pragma once

#include "core/engine/extraction_engine.hpp"

namespace scrivex_core::textual {

// hOCR becomes positioned "ocr_line" (or "ocr_word") blocks on a page sized
// by its "ocr_page" box or by the blocks; any other HTML becomes paragraphs
// of its visible text, titled by the "title" element before its body.
// Never fails. With structure, headings, paragraphs and tables become
// heading, paragraph and table blocks.
class HtmlEngine final : public engine::ExtractionEngine {
 public:
  explicit HtmlEngine(bool structure = false) : structure_(structure) {}
  Result<ir::Document> extract(const source::Source& source) const override;

 private:
  bool structure_;
};

}  // namespace scrivex_core::textual
