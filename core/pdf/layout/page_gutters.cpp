// The page is measured in buckets along x: for each, the lines whose box
// spans it and the runs that put ink on it, both by difference arrays, so
// the cost is linear in runs and buckets. A bucket is a gutter when enough
// spanning lines leave it free and few put ink on it (full-width titles and
// abstracts cross every gutter of the columns below them).
#include "core/pdf/layout/page_gutters.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/pdf/layout/layout_math.hpp"

namespace scrivex_core::pdf::detail {
namespace {

// At most this many buckets across the page; one user-space unit each on
// any ordinary page.
constexpr std::size_t kMaxBuckets = 4096;
// A gutter is left free by at least kMinFreeLines lines spanning it, and
// inked by at most kMaxInkShare of the lines that span it.
constexpr std::int64_t kMinFreeLines = 3;
constexpr float kMaxInkShare = 0.3f;
// A column edge: runs of at least kMinEdgeLines lines, and of at least
// kMinEdgeShare of the lines spanning it, start within kEdgeTolerance units.
constexpr std::uint32_t kMinEdgeLines = 3;
constexpr float kMinEdgeShare = 0.5f;
constexpr float kEdgeTolerance = 1.5f;

}  // namespace

PageGutters::PageGutters(std::span<const TextLine> lines) {
  float low = 0;
  float high = 0;
  bool found = false;
  for (const TextLine& line : lines) {
    for (const TextRun& run : line.runs) {
      const float end = run.x + run.width;
      if (!std::isfinite(run.x) || !std::isfinite(end)) continue;
      low = found ? std::min(low, run.x) : run.x;
      high = found ? std::max(high, end) : end;
      found = true;
    }
  }
  if (!found || !(high > low)) return;
  origin_ = low;
  bucket_width_ = std::max(1.0f, (high - low) / static_cast<float>(kMaxBuckets));
  bucket_count_ = kMaxBuckets + 1;
  const std::size_t count = bucket_of(high) + 1;
  bucket_count_ = count;
  std::vector<std::int64_t> spans(count + 1, 0);
  std::vector<std::int64_t> ink(count + 1, 0);
  for (const TextLine& line : lines) {
    if (line.runs.size() < 2) continue;  // a line of one run has no gap to cut
    const float end = line.bbox.x + line.bbox.width;
    if (!std::isfinite(line.bbox.x) || !std::isfinite(end)) continue;
    ++spans[bucket_of(line.bbox.x)];
    --spans[bucket_of(end) + 1];
  }
  for (const TextLine& line : lines) {
    for (const TextRun& run : line.runs) {
      const float end = run.x + run.width;
      if (!std::isfinite(run.x) || !std::isfinite(end)) continue;
      ++ink[bucket_of(run.x)];
      --ink[bucket_of(end) + 1];
    }
  }
  gutter_before_.assign(count + 1, 0);
  starts_before_.assign(count + 1, 0);
  spans_.assign(count, 0);
  std::vector<std::uint32_t> starts(count, 0);
  for (const TextLine& line : lines) {
    if (line.runs.size() < 2) continue;
    for (const TextRun& run : line.runs) {
      if (std::isfinite(run.x)) ++starts[bucket_of(run.x)];
    }
  }
  for (std::size_t k = 0; k < count; ++k) starts_before_[k + 1] = starts_before_[k] + starts[k];
  std::int64_t spanning = 0;
  std::int64_t inked = 0;
  for (std::size_t k = 0; k < count; ++k) {
    spanning += spans[k];
    inked += ink[k];
    spans_[k] = static_cast<std::uint32_t>(std::max<std::int64_t>(spanning, 0));
    const std::int64_t free_lines = spanning - std::min(spanning, inked);
    const bool gutter = free_lines >= kMinFreeLines &&
                        static_cast<float>(inked) <= kMaxInkShare * static_cast<float>(spanning);
    gutter_before_[k + 1] = gutter_before_[k] + (gutter ? 1 : 0);
  }
}

std::size_t PageGutters::bucket_of(float x) const {
  const float offset = (x - origin_) / bucket_width_;
  if (!(offset > 0)) return 0;
  if (!(offset < static_cast<float>(bucket_count_ - 1))) return bucket_count_ - 1;
  return static_cast<std::size_t>(offset);
}

bool PageGutters::crosses_gutter(float low, float high) const {
  if (gutter_before_.empty() || !(high > low)) return false;
  // Only buckets wholly inside the gap count.
  const std::size_t first = bucket_of(low) + 1;
  const std::size_t last = bucket_of(high);
  return first < last && gutter_before_[last] > gutter_before_[first];
}

bool PageGutters::is_column_edge(float x) const {
  if (spans_.empty() || !std::isfinite(x)) return false;
  const std::size_t first = bucket_of(x - kEdgeTolerance);
  const std::size_t last = bucket_of(x + kEdgeTolerance) + 1;
  const std::uint32_t starts = starts_before_[last] - starts_before_[first];
  return starts >= kMinEdgeLines &&
         static_cast<float>(starts) >= kMinEdgeShare * static_cast<float>(spans_[bucket_of(x)]);
}

}  // namespace scrivex_core::pdf::detail
