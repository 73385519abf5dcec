// The recursive cut works in place on one vector of line boxes: every cut
// sorts a range and splits it into consecutive sub-ranges, so a level costs a
// sort of its lines and the depth is bounded; the final order is the order
// of the vector once every range has been read.
#include "core/pdf/layout/whitespace_order.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/pdf/layout/layout_math.hpp"
#include "core/util/limits.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::pdf::detail {
namespace {

// The vertical extent of a line for finding horizontal gaps leaves out this
// fraction of its box height at the top and at the bottom: the ascenders and
// descenders of neighbouring lines of one paragraph overlap.
constexpr float kCoreInset = 0.25f;
// A vertical gutter is at least this many median line heights wide (about
// half an em; LaTeX puts 10 points between columns of 10-point text), and
// never less than kMinGutterUnits (user-space units).
constexpr float kMinGutterHeights = 0.5f;
constexpr float kMinGutterUnits = 2.0f;
// Two sides of a gutter stand side by side when their vertical extents share
// at least this fraction of the shorter extent, and no line of one side
// stands above the other side's top by more than kHeaderGapHeights median
// line heights (a title over author blocks is read first, not as a column).
constexpr float kMinSideOverlap = 0.5f;
constexpr float kHeaderGapHeights = 1.0f;
// A side whose lines are all short cells (page numbers, figures of at most
// this many characters), most of them on a row of the other side, is a
// column of cells, read row by row with its labels.
constexpr std::uint64_t kMaxRowCellChars = 4;
// So is a side no wider than this share of the other one (terms beside
// their definitions, labels beside values) whose lines share its rows.
constexpr float kMaxLabelWidthShare = 0.35f;
constexpr float kMinRowPairShare = 0.8f;
// Lines share a row when their bottoms differ by at most this fraction of
// the line's height.
constexpr float kRowShareFraction = 0.45f;
// The widest gutters tried on one region; a page of scattered labels has
// many narrow gaps that are no columns.
constexpr std::size_t kMaxGutterCandidates = 8;
// A gutter narrowed by the strips read with it keeps at least this fraction
// of the smallest gutter width.
constexpr float kMinMergedGutterFraction = 0.5f;
// A multi-column region needs this many lines on each side of its gutter; a
// single row is read as it stands.
constexpr std::size_t kMinSideLines = 2;

struct Item {
  const TextLine* line;
  float x0;
  float x1;
  float bottom;  // box bottom, for the final top-down order
  float low;     // the inset vertical extent
  float high;
};

using Range = std::span<Item>;

Item item_of(const TextLine* line) {
  const ir::BBox& box = line->bbox;
  const float inset = kCoreInset * box.height;
  return {line, box.x, box.x + box.width, box.y, box.y + inset, box.y + box.height - inset};
}

// Top down (bottom y descending), then left to right, in total order.
void sort_for_reading(Range items) {
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    const std::int32_t ya = total_order_key(a.bottom);
    const std::int32_t yb = total_order_key(b.bottom);
    if (ya != yb) return ya > yb;
    return total_less(a.x0, b.x0);
  });
}

void sort_by_x(Range items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return total_less(a.x0, b.x0); });
}

float median_height(Range items) {
  std::vector<float> heights;
  heights.reserve(items.size());
  for (const Item& item : items) heights.push_back(item.line->bbox.height);
  const auto middle = heights.begin() + static_cast<std::ptrdiff_t>(heights.size() / 2);
  std::nth_element(heights.begin(), middle, heights.end(), total_less);
  return *middle;
}

// A gap in the x projection of a range sorted by x: the first item right
// of it, and the free interval.
struct Gutter {
  std::size_t index = 0;
  float low = 0;
  float high = 0;
  float width() const { return high - low; }
};

// Every gap at least min_width wide in a range sorted by x.
std::vector<Gutter> x_gaps(Range items, float min_width) {
  std::vector<Gutter> gaps;
  float reach = items.front().x1;
  for (std::size_t k = 1; k < items.size(); ++k) {
    if (items[k].x0 - reach >= min_width) gaps.push_back({k, reach, items[k].x0});
    reach = max_ignoring_nan(reach, items[k].x1);
  }
  return gaps;
}

struct Extent {
  float low;
  float high;
};

Extent vertical_extent(Range items) {
  Extent extent{items.front().low, items.front().high};
  for (const Item& item : items) {
    extent.low = min_ignoring_nan(extent.low, item.low);
    extent.high = max_ignoring_nan(extent.high, item.high);
  }
  return extent;
}

// Whether a line of one side stands clear above the other side's top: a
// title or heading over both, to be read before either.
bool has_header_over(Range side, const Extent& other, float header_gap) {
  return std::any_of(side.begin(), side.end(),
                     [&](const Item& item) { return item.low > other.high + header_gap; });
}

bool side_by_side(Range left, Range right, float header_gap) {
  const Extent a = vertical_extent(left);
  const Extent b = vertical_extent(right);
  const float shared = min_ignoring_nan(a.high, b.high) - max_ignoring_nan(a.low, b.low);
  const float shorter = min_ignoring_nan(a.high - a.low, b.high - b.low);
  if (!(shared >= kMinSideOverlap * max_ignoring_nan(shorter, 0.0f) && shared >= 0)) return false;
  return !has_header_over(left, b, header_gap) && !has_header_over(right, a, header_gap);
}

// A cell of a row rather than a line of text: a page number or a figure
// (digits, roman numerals) of at most kMaxRowCellChars characters.
bool is_cell_text(const TextLine& line) {
  std::uint64_t chars = 0;
  bool roman = true;
  std::string text;
  for (const TextRun& run : line.runs) {
    const std::string_view trimmed = util::trim(run.text);
    chars += util::count_scalars(trimmed);
    if (chars > kMaxRowCellChars) return false;
    text += trimmed;
  }
  for (const char c : text)
    roman = roman && std::string_view("ivxlcdmIVXLCDM").find(c) != std::string_view::npos;
  return chars > 0 && (roman || is_numeric_value(text));
}

float widest(Range items) {
  float width = 0;
  for (const Item& item : items) width = max_ignoring_nan(width, item.x1 - item.x0);
  return width;
}

// Whether the narrower side is a column of short cells, or of labels much
// narrower than the other side, on the rows of the other side.
bool is_row_of_cells(Range left, Range right) {
  const Range cells = widest(left) <= widest(right) ? left : right;
  const Range labels = cells.data() == left.data() ? right : left;
  const bool labels_beside = widest(cells) < kMaxLabelWidthShare * widest(labels);
  if (!labels_beside) {
    for (const Item& item : cells) {
      if (!is_cell_text(*item.line)) return false;
    }
  }
  std::vector<float> bottoms;
  bottoms.reserve(labels.size());
  for (const Item& item : labels) bottoms.push_back(item.bottom);
  std::sort(bottoms.begin(), bottoms.end(), total_less);
  std::size_t paired = 0;
  for (const Item& item : cells) {
    const float reach = kRowShareFraction * item.line->bbox.height;
    const auto nearest = std::lower_bound(bottoms.begin(), bottoms.end(), item.bottom - reach, total_less);
    paired += nearest != bottoms.end() && *nearest <= item.bottom + reach;
  }
  return static_cast<float>(paired) >= kMinRowPairShare * static_cast<float>(cells.size());
}

// The widest gutter that parts two columns standing side by side; the range
// is left sorted by x.
std::optional<Gutter> column_gutter(Range items, float min_width, float header_gap) {
  sort_by_x(items);
  std::vector<Gutter> gaps = x_gaps(items, min_width);
  std::stable_sort(gaps.begin(), gaps.end(),
                   [](const Gutter& a, const Gutter& b) { return total_less(b.width(), a.width()); });
  if (gaps.size() > kMaxGutterCandidates) gaps.resize(kMaxGutterCandidates);
  for (const Gutter& gap : gaps) {
    const Range left = items.first(gap.index);
    const Range right = items.subspan(gap.index);
    if (side_by_side(left, right, header_gap) && !is_row_of_cells(left, right)) return gap;
  }
  return std::nullopt;
}

// Strips: consecutive sub-ranges parted by horizontal gaps, top down. The
// range is left sorted by the tops of the inset extents.
std::vector<Range> horizontal_strips(Range items) {
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (total_order_key(a.high) != total_order_key(b.high)) return total_less(b.high, a.high);
    return total_less(a.x0, b.x0);
  });
  std::vector<Range> strips;
  std::size_t start = 0;
  float floor = items.front().low;
  for (std::size_t k = 1; k < items.size(); ++k) {
    if (items[k].high < floor) {
      strips.push_back(items.subspan(start, k - start));
      start = k;
      floor = items[k].low;
    } else {
      floor = min_ignoring_nan(floor, items[k].low);
    }
  }
  strips.push_back(items.subspan(start));
  return strips;
}

// A free interval that strips read together must keep clear.
struct Channel {
  float low;
  float high;
  float width() const { return high - low; }
};

// Lines counted on each side of a channel.
struct Sides {
  std::size_t left = 0;
  std::size_t right = 0;
};

// Narrows the channel by the lines of a strip, each on the side of the
// channel's middle it starts on (a short line's channel is wide, so a full
// line of the same column may reach past its middle); fails when a line
// crosses it or too little stays free. The lines on each side are added to
// `sides` when it holds.
bool narrow_channel(Channel& channel, Range strip, float min_width, Sides& sides) {
  const float middle = channel.low + 0.5f * channel.width();
  Channel narrowed = channel;
  Sides counted;
  for (const Item& item : strip) {
    if (item.x0 >= middle) {
      narrowed.high = min_ignoring_nan(narrowed.high, item.x0);
      ++counted.right;
    } else if (item.x1 <= channel.high) {
      narrowed.low = max_ignoring_nan(narrowed.low, item.x1);
      ++counted.left;
    } else {
      return false;
    }
  }
  if (!(narrowed.high - narrowed.low >= kMinMergedGutterFraction * min_width)) return false;
  channel = narrowed;
  sides.left += counted.left;
  sides.right += counted.right;
  return true;
}

// The widest gap of two strips' lines taken together: columns whose lines
// do not share rows fall into strips of one side each.
std::optional<Channel> joint_channel(Range upper, Range lower, float min_width) {
  std::vector<Item> both(upper.begin(), upper.end());
  both.insert(both.end(), lower.begin(), lower.end());
  sort_by_x(both);
  std::optional<Channel> best;
  for (const Gutter& gap : x_gaps(both, min_width)) {
    if (!best || gap.width() > best->width()) best = Channel{gap.low, gap.high};
  }
  return best;
}

// The widest gutter of a strip alone, if any; the strip is left sorted by x.
std::optional<Channel> strip_channel(Range strip, float min_width) {
  if (strip.size() < 2) return std::nullopt;
  sort_by_x(strip);
  std::optional<Channel> best;
  for (const Gutter& gap : x_gaps(strip, min_width)) {
    if (!best || gap.width() > best->width()) best = Channel{gap.low, gap.high};
  }
  return best;
}

// Consecutive strips that share a channel no line of theirs crosses, with
// lines on both sides of it: the strips of one multi-column region (the
// lines of staggered columns fall into strips of one side each). A strip without a channel joins the region
// below it only when no more than a header gap parts them (a heading set apart above the columns is read
// first). Every other strip stands alone.
std::vector<Range> multi_column_regions(Range items, const std::vector<Range>& strips, float min_width,
                                        float header_gap) {
  struct Group {
    std::size_t first;
    std::size_t last;  // one past
    std::optional<Channel> channel;
    Sides sides;
  };
  std::vector<Group> groups;
  for (std::size_t s = 0; s < strips.size(); ++s) {
    const std::optional<Channel> own = strip_channel(strips[s], min_width);
    if (!groups.empty()) {
      Group& group = groups.back();
      if (group.channel) {
        Channel channel = *group.channel;
        if (narrow_channel(channel, strips[s], min_width, group.sides)) {
          group.channel = channel;
          group.last = s + 1;
          continue;
        }
      } else if (group.last - group.first == 1 &&
                 vertical_extent(strips[group.first]).low - vertical_extent(strips[s]).high <= header_gap) {
        const Range upper = strips[group.first];
        std::optional<Channel> channel = own ? own : joint_channel(upper, strips[s], min_width);
        Sides sides;
        if (channel && narrow_channel(*channel, upper, min_width, sides) &&
            narrow_channel(*channel, strips[s], min_width, sides)) {
          group.channel = channel;
          group.sides = sides;
          group.last = s + 1;
          continue;
        }
      }
    }
    Group group{s, s + 1, own, {}};
    if (own) {
      Channel channel = *own;
      narrow_channel(channel, strips[s], min_width, group.sides);
    }
    groups.push_back(group);
  }
  std::vector<Range> regions;
  for (const Group& group : groups) {
    if (group.sides.left < kMinSideLines || group.sides.right < kMinSideLines) {
      for (std::size_t s = group.first; s < group.last; ++s) regions.push_back(strips[s]);
      continue;
    }
    const std::size_t begin = static_cast<std::size_t>(strips[group.first].data() - items.data());
    const std::size_t end = static_cast<std::size_t>(strips[group.last - 1].data() - items.data()) +
                            strips[group.last - 1].size();
    regions.push_back(items.subspan(begin, end - begin));
  }
  return regions;
}

void order_region(Range items, std::size_t depth) {
  if (items.size() <= 1) return;
  if (depth >= limits::kMaxPdfLayoutCutDepth) {
    sort_for_reading(items);
    return;
  }
  const float height = median_height(items);
  const float min_width = max_ignoring_nan(kMinGutterHeights * height, kMinGutterUnits);
  const float header_gap = max_ignoring_nan(kHeaderGapHeights * height, kMinGutterUnits);
  if (const std::optional<Gutter> gutter = column_gutter(items, min_width, header_gap)) {
    order_region(items.first(gutter->index), depth + 1);
    order_region(items.subspan(gutter->index), depth + 1);
    return;
  }
  const std::vector<Range> strips = horizontal_strips(items);
  if (strips.size() == 1) {
    sort_for_reading(items);
    return;
  }
  std::vector<Range> regions = multi_column_regions(items, strips, min_width, header_gap);
  // One region holding every strip: its gutter was already refused above.
  if (regions.size() == 1) regions = strips;
  for (const Range region : regions) order_region(region, depth + 1);
}

}  // namespace

bool reads_as_rows(std::span<const TextLine* const> left, std::span<const TextLine* const> right) {
  if (left.empty() || right.empty()) return false;
  std::vector<Item> items;
  items.reserve(left.size() + right.size());
  for (const TextLine* line : left) items.push_back(item_of(line));
  for (const TextLine* line : right) items.push_back(item_of(line));
  const Range all(items);
  return is_row_of_cells(all.first(left.size()), all.subspan(left.size()));
}

void order_by_whitespace(std::vector<const TextLine*>& lines) {
  if (lines.size() <= 1) return;
  std::vector<Item> items;
  items.reserve(lines.size());
  for (const TextLine* line : lines) items.push_back(item_of(line));
  order_region(items, 0);
  for (std::size_t i = 0; i < items.size(); ++i) lines[i] = items[i].line;
}

}  // namespace scrivex_core::pdf::detail
