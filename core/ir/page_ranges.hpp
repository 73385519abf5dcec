// The "pages" extract option: which pages of a paged document to extract.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace scrivex_core::ir {

// Page numbers count from 1; a negative number counts from the last page
// (-1 is the last). An absent last runs to the end of the document.
struct PageRange {
  std::int64_t first = 1;
  std::optional<std::int64_t> last;

  bool operator==(const PageRange&) const = default;
};

using PageRanges = std::vector<PageRange>;

// Reads "1,3-5,-1" (also "7-" to the end, "-3--1" the last three, spaces
// around items). Absent for an empty list, an empty item, a zero, a number
// past 2^53, or anything else.
[[nodiscard]] std::optional<PageRanges> parse_page_ranges(std::string_view text);

// Whether page `number` (from 1) of a document of `count` pages is in one of
// the ranges. A range whose ends resolve in the wrong order selects nothing;
// a bound past either end is clamped to it.
[[nodiscard]] bool page_selected(const PageRanges& ranges, std::size_t number, std::size_t count);

}  // namespace scrivex_core::ir
