#include "core/pdf/layout/text_blocks.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "core/pdf/document_warnings.hpp"
#include "core/pdf/layout/layout_math.hpp"
#include "core/pdf/layout/text_block_scripts.hpp"
#include "core/pdf/layout/text_repair.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::pdf {
namespace {

// Native text is read exactly, but the block structure is inferred.
constexpr float kTextBlockConfidence = 0.82f;

// A line longer than this (in characters) is never a heading.
constexpr std::uint64_t kMaxHeadingChars = 199;
// Line size over body font size from which a line is a heading of each level.
constexpr float kHeading1Ratio = 1.5f;
constexpr float kHeading2Ratio = 1.3f;
constexpr float kHeading3Ratio = 1.12f;

// A wrapped continuation lies below the previous block by at most this many
// line heights, and its left edge within this many units of the previous one.
constexpr float kWrapMaxLineHeights = 1.8f;
constexpr float kWrapMaxIndent = 18.0f;
// The first line of a paragraph may be indented by up to this many line
// heights (groff indents by five ens, some classes by more than 18 units).
constexpr float kMaxFirstLineIndentHeights = 4.0f;
// The top of the next column: a block that starts right of this share of
// the previous block's width (run widths are estimates, so not right of its
// edge) and lies above its top.
constexpr float kNextColumnShift = 0.5f;
// A page number (at most this many digits) read between two parts of one
// paragraph does not end it.
constexpr std::size_t kMaxPageNumberDigits = 4;
// The rest of a row: bottoms within this fraction of the taller height.
constexpr float kSameRowFraction = 0.45f;

// The font size of the run with the most characters (the later on a tie);
// runs without a positive size are ignored; 0 without any.
float line_font_size(std::span<const TextRun> runs) {
  float size = 0;
  std::uint64_t most = 0;
  bool found = false;
  for (const TextRun& run : runs) {
    if (run.font_size <= 0) continue;
    const std::uint64_t chars = util::count_scalars(run.text);
    if (!found || chars >= most) {
      size = run.font_size;
      most = chars;
      found = true;
    }
  }
  return size;
}

std::string block_kind(float line_size, float body_size, std::string_view text) {
  const std::uint64_t chars = util::count_scalars(text);
  if (line_size <= 0 || body_size <= 0 || chars == 0 || chars > kMaxHeadingChars) return "paragraph";
  const float ratio = line_size / body_size;
  if (ratio >= kHeading1Ratio) return "heading_1";
  if (ratio >= kHeading2Ratio) return "heading_2";
  if (ratio >= kHeading3Ratio) return "heading_3";
  return "paragraph";
}

std::vector<ir::Span> line_spans(std::span<const TextRun> runs) {
  std::vector<ir::Span> spans;
  for (const TextRun& run : runs) {
    std::string text = detail::repair_pdf_math_notation_owned(normalize_pdf_token(run.text));
    if (text.empty()) continue;
    ir::Span span;
    span.text = std::move(text);
    span.bbox = run_box(run);
    span.font = run.font_name;
    span.size = run.font_size;
    span.bold = run.bold;
    span.italic = run.italic;
    spans.push_back(std::move(span));
  }
  return spans;
}

bool ends_with_sentence_stop(std::string_view text) {
  text = util::trim_end(text);
  return !text.empty() && (text.back() == '.' || text.back() == '!' || text.back() == '?');
}

// Whether B sits where the next line of P's paragraph would: below P within
// a few line heights and starting at about the same x.
// `first_line` tells that P is one line so far, which may be indented.
bool is_wrap_position(const ir::BBox& previous, const ir::BBox& current, bool first_line) {
  const float height = max_ignoring_nan(previous.height, current.height);
  const float drop = previous.y - current.y;
  const float indent = previous.x - current.x;
  const float max_indent = first_line && indent > 0 ? kMaxFirstLineIndentHeights * height : kWrapMaxIndent;
  return drop > 0 && drop <= kWrapMaxLineHeights * height && std::fabs(indent) <= max_indent;
}

// Whether B starts the next column where P's column ended.
bool is_next_column_position(const ir::BBox& previous, const ir::BBox& current) {
  return current.x >= previous.x + kNextColumnShift * previous.width &&
         current.y > previous.y + previous.height;
}

// Where P ends: its last line (a paragraph that went on in the next column
// has a box over both), else its box.
const ir::BBox& last_line_box(const ir::TextBlock& block) {
  if (!block.lines.empty() && block.lines.back().bbox) return *block.lines.back().bbox;
  return *block.bbox;
}

// Whether B is the rest of P's last line: on its row, to its right. A line
// cut where no column was (run widths are estimates) comes back together
// when its parts are read one after the other.
bool is_same_row_rest(const ir::BBox& end, const ir::BBox& current) {
  const float height = max_ignoring_nan(end.height, current.height);
  return std::fabs(end.y - current.y) <= kSameRowFraction * height && current.x > end.x;
}

bool continues(const ir::TextBlock& previous, const ir::TextBlock& current) {
  if (!previous.bbox || !current.bbox) return false;
  const ir::BBox& end = last_line_box(previous);
  const bool wraps = is_wrap_position(end, *current.bbox, previous.lines.size() == 1) ||
                     is_same_row_rest(end, *current.bbox);
  if (!wraps && !is_next_column_position(end, *current.bbox)) return false;
  const bool lowercase_next = starts_with_lowercase(current.text);
  if (!previous.text.empty() && previous.text.back() == '-' && lowercase_next) return true;
  const bool both_steps = starts_with_numbered_step(previous.text) && starts_with_numbered_step(current.text);
  // The kind of B does not count: a line of a paragraph whose longest run is
  // an inline span in another size is no heading when it goes on in lowercase.
  return !both_steps && previous.kind == "paragraph" && lowercase_next &&
         !ends_with_sentence_stop(previous.text);
}

bool is_page_number(const ir::TextBlock& block) {
  const std::string_view text = util::trim(block.text);
  return !text.empty() && text.size() <= kMaxPageNumberDigits &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The rest of a row joins P's last line instead of making a line of its
// own, so the next line is measured from the whole row.
void merge_row_rest(ir::TextBlock& previous, ir::TextBlock&& current) {
  ir::Line& last = previous.lines.back();
  last.bbox = union_box(*last.bbox, *current.bbox);
  last.text.resize(util::trim_end(last.text).size());
  last.text.push_back(' ');
  last.text += util::trim_start(current.text);
  for (ir::Line& line : current.lines) {
    for (ir::Span& span : line.spans) last.spans.push_back(std::move(span));
  }
}

void merge_into(ir::TextBlock& previous, ir::TextBlock&& current) {
  const std::string_view next = util::trim_start(current.text);
  if (!previous.text.empty() && previous.text.back() == '-') {
    previous.text.pop_back();
  } else {
    previous.text.resize(util::trim_end(previous.text).size());
    previous.text.push_back(' ');
  }
  previous.text += next;
  const bool row_rest = !previous.lines.empty() && previous.lines.back().bbox &&
                        is_same_row_rest(*previous.lines.back().bbox, *current.bbox);
  previous.bbox = union_box(*previous.bbox, *current.bbox);
  if (row_rest) {
    merge_row_rest(previous, std::move(current));
  } else {
    for (ir::Line& line : current.lines) previous.lines.push_back(std::move(line));
  }
  for (ir::SourceAnchor& source : current.source_anchors)
    previous.source_anchors.push_back(std::move(source));
}

}  // namespace

std::optional<ir::TextBlock> text_block_from_line(const TextLine& line, std::uint64_t page_number,
                                                  float body_font_size) {
  const RunsByX sorted = runs_sorted_by_x(line.runs);
  std::string text = clean_pdf_line_text(detail::raw_line_text(sorted.runs()));
  if (text.empty()) return std::nullopt;

  ir::TextBlock block;
  block.kind = block_kind(line_font_size(line.runs), body_font_size, text);
  block.bbox = line.bbox;
  ir::Line block_line;
  block_line.text = text;
  block_line.bbox = line.bbox;
  block_line.spans = line_spans(line.runs);
  block.lines.push_back(std::move(block_line));
  block.source_anchors.push_back(anchor(page_number, line.bbox, source_ids_for_runs(line.runs)));
  block.confidence = ir::Confidence{kTextBlockConfidence, false};
  block.text = std::move(text);
  return block;
}

std::vector<ir::TextBlock> merge_wrapped_text_blocks(std::vector<ir::TextBlock> blocks) {
  std::vector<ir::TextBlock> merged;
  merged.reserve(blocks.size());
  for (ir::TextBlock& block : blocks) {
    if (merged.size() >= 2 && is_page_number(merged.back()) && continues(merged[merged.size() - 2], block)) {
      merge_into(merged[merged.size() - 2], std::move(block));
    } else if (!merged.empty() && continues(merged.back(), block)) {
      merge_into(merged.back(), std::move(block));
    } else {
      merged.push_back(std::move(block));
    }
  }
  return merged;
}

std::vector<std::string> source_ids_for_runs(std::span<const TextRun> runs) {
  ObjectIds ids;
  for (const TextRun& run : runs) ids.add_all(run.object_ids);
  return ids.to_vector();
}

}  // namespace scrivex_core::pdf
