// Reading order by the white space of a page: a recursive cut at vertical
// gutters and horizontal gaps, so that columns are read one after the other
// and rows that share no gutter are read top down.
#pragma once

#include <span>
#include <vector>

#include "core/pdf/layout/text_lines.hpp"

namespace scrivex_core::pdf::detail {

// Reorders the lines (pointers into one page's lines) in place. A region is
// cut at the widest vertical gutter whose two sides stand side by side and
// are not a row of short cells (page numbers, figures beside their labels);
// otherwise at every horizontal gap, with consecutive strips that share a
// gutter no line crosses read together as one multi-column region. What
// cannot be cut is read top down, then left to right.
void order_by_whitespace(std::vector<const TextLine*>& lines);

// Whether two groups of lines are labels and a column of short cells beside
// them on the same rows (a table of contents without leaders, figures after
// their labels): rows to read across, not columns to read one by one.
bool reads_as_rows(std::span<const TextLine* const> left, std::span<const TextLine* const> right);

}  // namespace scrivex_core::pdf::detail
