// Gutters of a page: vertical strips that lines standing on both sides of
// them leave free. A line is cut at a gap only where such a strip runs, so a
// wide word space or a gap that happens to cross the page middle is no
// column, while columns of any width and count are found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/pdf/layout/text_lines.hpp"

namespace scrivex_core::pdf::detail {

class PageGutters {
 public:
  // Measures the page's lines (grouped, before any cut).
  explicit PageGutters(std::span<const TextLine> lines);

  // Whether the free interval from `low` to `high` (a gap between two runs of
  // one line) holds a gutter of the page.
  bool crosses_gutter(float low, float high) const;

  // Whether x is the left edge of a column: most lines spanning it have a
  // run that starts there. Widths of runs are estimates (fonts without
  // widths), starts are not, so this holds where ink hides a gutter.
  bool is_column_edge(float x) const;

 private:
  std::size_t bucket_of(float x) const;

  float origin_ = 0;
  float bucket_width_ = 1;
  std::size_t bucket_count_ = 1;
  // gutter_before_[k]: how many of the buckets before k are gutters.
  std::vector<std::uint32_t> gutter_before_;
  // starts_before_[k]: runs starting in the buckets before k; spans_[k]:
  // lines of several runs whose box spans bucket k.
  std::vector<std::uint32_t> starts_before_;
  std::vector<std::uint32_t> spans_;
};

}  // namespace scrivex_core::pdf::detail
