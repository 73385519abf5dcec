#include "core/pdf/content/text_runs.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::pdf {
namespace {

// A run box is never thinner than this fraction of the font size.
constexpr float kMinRunExtent = 0.25f;
// A space is this fraction of the font size when the font does not say.
constexpr float kDefaultSpaceWidth = 0.25f;
// A TJ adjustment makes a space when it is at least this fraction of the
// space width (or of kMinSpaceFraction x the font size, if larger): never
// less than a tenth of the size, so the kerns and dot fills of fonts with a
// narrow space (a quarter of the size) stay inside their words.
constexpr float kTjSpaceFraction = 0.3f;
constexpr float kMinSpaceFraction = 1.0f / 3;

float nan_min(float a, float b) {
  return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b);
}
float nan_max(float a, float b) {
  return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b);
}

// How much a matrix with this column (a, b or c, d) stretches text-space
// lengths along it; 1 for a degenerate matrix, whose text is never seen.
float user_scale(float first, float second) {
  const float scale = std::hypot(first, second);
  return std::isfinite(scale) && scale > 0 ? scale : 1.0f;
}

// About the size of a string operand's text, to reserve: its bytes (a
// hex string has two digits a byte).
std::size_t shown_size(const OperandView& operand) {
  return operand.kind == Operand::Kind::HexString ? operand.bytes.size() / 2 : operand.bytes.size();
}

// The gap, in unscaled text-space units, at which a TJ adjustment or the
// character spacing separates words. A fixed-pitch font with no space glyph
// has spaces as wide as its glyphs: letters set apart on a character grid
// wider than the font's stay one word.
float word_gap_threshold(const GraphicsState& state) {
  float space = space_advance_width(state);
  if (const FontDecoder* font = state.font_decoder; font != nullptr && font->fixed_pitch > 0)
    space = font->fixed_pitch / 1000 * state.font_size * state.horizontal_scaling;
  return kTjSpaceFraction * nan_max(space, kMinSpaceFraction * state.font_size);
}

// Character spacing this wide draws every glyph of a string apart, as
// groff through Ghostscript spaces its words: each glyph boundary is a word
// gap, marked by a space that is not measured as a glyph.
bool spaces_glyphs_apart(const GraphicsState& state) {
  return state.char_spacing * state.horizontal_scaling >= word_gap_threshold(state);
}

void append_operand(ShownText& shown, const OperandView& operand, const GraphicsState& state,
                    std::string& scratch) {
  if (!operand.is_string()) return;
  const bool apart = spaces_glyphs_apart(state);
  bool first = true;
  for_each_glyph(string_bytes(operand, scratch), state.font_decoder, [&](const Glyph& glyph) {
    if (apart && !first && !glyph.text.empty() && !shown.text.empty() && shown.text.back() != ' ' &&
        glyph.text.front() != ' ')
      shown.text.push_back(' ');
    first = false;
    if (glyph.text.size() == 1) {
      shown.text.push_back(glyph.text.front());  // most glyphs: cheaper than an append
    } else {
      shown.text += glyph.text;
    }
    shown.glyph_width += glyph.width;
    ++shown.glyphs;
    if (glyph.word_space) ++shown.word_spaces;
  });
}

}  // namespace

float space_advance_width(const GraphicsState& state) {
  float width = kDefaultSpaceWidth * state.font_size;
  if (const FontDecoder* font = state.font_decoder; font != nullptr && font->space_width > 0)
    width = font->space_width / 1000 * state.font_size;
  return nan_max(width * state.horizontal_scaling, 0.0f);
}

ShownText operand_text(const OperandView& operand, const GraphicsState& state, std::string& scratch) {
  ShownText shown;
  shown.text.reserve(shown_size(operand));
  append_operand(shown, operand, state, scratch);
  return shown;
}

ShownText text_from_array(std::span<const OperandView> items, const GraphicsState& state,
                          std::string& scratch) {
  const float threshold = word_gap_threshold(state);
  std::size_t shown_bytes = 0;
  for (const OperandView& item : items) shown_bytes += item.is_string() ? shown_size(item) : 1;
  // The room since the last glyph: its character spacing and the
  // adjustments after it. Distiller spaces leader dots by character spacing
  // and pulls the letters of the same string back together with
  // adjustments, so only the two together tell a word gap.
  const float char_gap = state.char_spacing * state.horizontal_scaling;
  float gap = 0;
  ShownText shown;
  shown.text.reserve(shown_bytes);
  const auto mark_gap = [&](bool at_start) {
    if (gap >= threshold && (shown.text.empty() ? at_start : shown.text.back() != ' '))
      shown.text.push_back(' ');
  };
  for (const OperandView& item : items) {
    if (item.is_string()) {
      const std::size_t glyphs = shown.glyphs;
      if (glyphs > 0) mark_gap(false);
      append_operand(shown, item, state, scratch);
      if (shown.glyphs > glyphs) {
        shown.trail = 0;
        gap = char_gap;
      }
    } else if (item.is_number()) {
      // The adjustment moves the next glyph; a wide gap also marks a word
      // gap with a space that takes no room of its own.
      shown.glyph_width -= item.number;
      shown.trail -= item.number;
      gap += -item.number / 1000 * state.font_size * state.horizontal_scaling;
      mark_gap(true);
    }
  }
  return shown;
}

void push_text_run(std::vector<TextRun>& runs, GraphicsState& state, const std::string& label,
                   ShownText shown) {
  const FontDecoder* font = state.font_decoder;
  std::string& text = shown.text;
  const float advance = nan_max(0.0f, (shown.glyph_width / 1000 * state.font_size +
                                       state.char_spacing * static_cast<float>(shown.glyphs) +
                                       state.word_spacing * static_cast<float>(shown.word_spaces)) *
                                          state.horizontal_scaling);
  const float ascent = font != nullptr ? font->ascent : kDefaultAscent;
  const float descent = font != nullptr ? font->descent : kDefaultDescent;
  const float y0 = descent * state.font_size + state.rise;
  const float y1 = ascent * state.font_size + state.rise;
  auto to_user = [&](Point p) { return state.ctm.apply(state.text_matrix.apply(p)); };

  if (!util::is_blank(text)) {
    // The box ends with the last glyph: the room after it (its character
    // spacing, a trailing adjustment) is advance, not text. It starts at the
    // origin, a leading adjustment included, as the gaps between runs are
    // judged from there.
    const float end = nan_max(
        0.0f, advance - (shown.trail / 1000 * state.font_size + state.char_spacing) * state.horizontal_scaling);
    const Point corners[4] = {to_user({0, y0}), to_user({end, y0}), to_user({0, y1}), to_user({end, y1})};
    float min_x = NAN, min_y = NAN, max_x = NAN, max_y = NAN;
    for (const Point& p : corners) {
      min_x = nan_min(min_x, p.x);
      min_y = nan_min(min_y, p.y);
      max_x = nan_max(max_x, p.x);
      max_y = nan_max(max_y, p.y);
    }
    // Sizes in user space: a font set with "Tf 1" and scaled by its text
    // matrix (Quartz, XeTeX) has the size it is drawn at.
    const Matrix rendering = state.text_matrix.then(state.ctm);
    const float size_scale = user_scale(rendering.c, rendering.d);
    const float font_size = state.font_size * size_scale;
    const float min_extent = kMinRunExtent * font_size;
    TextRun run;
    run.object_ids.add(label);
    run.font_name = state.font;
    run.x = min_x;
    run.y = min_y;
    run.width = nan_max(max_x - min_x, min_extent);
    run.height = nan_max(max_y - min_y, min_extent);
    const Point origin = to_user({0, state.rise});
    run.baseline = origin.y;
    run.origin_x = origin.x;
    run.advance_x = rendering.a;
    run.advance_y = rendering.b;
    run.font_size = font_size;
    run.space_width = space_advance_width(state) * user_scale(rendering.a, rendering.b);
    run.bold = font != nullptr && font->bold;
    run.italic = font != nullptr && font->italic;
    run.text = std::move(text);
    runs.push_back(std::move(run));
  }
  state.text_matrix.e += advance * state.text_matrix.a;
  state.text_matrix.f += advance * state.text_matrix.b;
}

}  // namespace scrivex_core::pdf
