// Turning shown strings into text runs: decoding, widths and the run box.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/pdf/content/content_parser.hpp"
#include "core/pdf/fonts/font_decoder.hpp"
#include "core/pdf/fonts/glyphs.hpp"
#include "core/pdf/content/graphics_state.hpp"
#include "core/pdf/content/text_run.hpp"

namespace scrivex_core::pdf {

// A page's fonts by resource name ("F1").
using PageFontMap = std::map<std::string, FontDecoderHandle>;

// A shown string's text and what its advance is made of.
struct ShownText {
  std::string text;
  // The glyphs' widths and any TJ adjustments summed, in 1/1000 text-space units.
  float glyph_width = 0;
  std::size_t glyphs = 0;       // glyphs shown: character spacing (Tc) applies to each
  std::size_t word_spaces = 0;  // single-byte codes 32 shown: word spacing (Tw) applies to each
  // TJ adjustments after the last glyph, in 1/1000 text-space units: they
  // move the text matrix, but the run's box ends with the last glyph.
  float trail = 0;
};

// Appends a run for the shown text (unless it is blank) and advances the
// text matrix by its width. The font is state.font_decoder.
void push_text_run(std::vector<TextRun>& runs, GraphicsState& state, const std::string& label,
                   ShownText shown);

// A string operand shown with the current font (empty for other operands).
// scratch is working space.
ShownText operand_text(const OperandView& operand, const GraphicsState& state, std::string& scratch);

// A TJ array shown; a large enough negative adjustment becomes one space.
ShownText text_from_array(std::span<const OperandView> items, const GraphicsState& state,
                          std::string& scratch);

// The advance of a space in user-space units (before the matrices), at least 0.
float space_advance_width(const GraphicsState& state);

}  // namespace scrivex_core::pdf
