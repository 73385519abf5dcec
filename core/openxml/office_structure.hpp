// The structured reading of office packages: headings, paragraphs and
// tables as blocks, and slides and sheets as pages, in document order.
#pragma once

#include <string_view>
#include <vector>

#include "core/error/error.hpp"
#include "core/ir/document.hpp"
#include "core/openxml/zip_reader.hpp"
#include "core/util/output_budget.hpp"

namespace scrivex_core::openxml {

// The blocks of each page, in order; a document without slides or sheets is
// one page. Blocks are anchored to their page with the given method.
using StructuredPages = std::vector<std::vector<ir::Block>>;

// Each reader fails only when its package's main part is missing, with the
// error of the flat reader. What a few bytes of a file may multiply (cells
// naming one shared string, repeated OpenDocument cells, the places a
// spanning cell covers) is charged to the budget; reading stops where it
// runs out.
Result<StructuredPages> docx_structure(const ZipFiles& parts, std::string_view method,
                                       util::OutputBudget& budget);
Result<StructuredPages> pptx_structure(const ZipFiles& parts, std::string_view method);
StructuredPages xlsx_structure(const ZipFiles& parts, std::string_view method, util::OutputBudget& budget);
Result<StructuredPages> opendocument_structure(const ZipFiles& parts, std::string_view method,
                                               util::OutputBudget& budget);

}  // namespace scrivex_core::openxml
