// The structured reading of HTML: headings, paragraphs and tables as
// blocks, in document order.
#pragma once

#include <string_view>
#include <vector>

#include "core/ir/document.hpp"
#include "core/util/output_budget.hpp"

namespace scrivex_core::textual {

// "h1" to "h6" give "heading_<n>" blocks, each "table" a table block (the
// rows of its "thead", or a first row of "th" cells only, are its headers;
// colspan and rowspan are kept in its cells), and the text between them
// paragraphs. Blocks are anchored to page 1 with the given method. The
// places of table grids are charged to the budget, since spans multiply
// them; a table stops growing where it runs out.
std::vector<ir::Block> html_structure_blocks(std::string_view markup, std::string_view method,
                                             util::OutputBudget& budget);

}  // namespace scrivex_core::textual
