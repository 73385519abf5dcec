// Turning shown strings into text runs: decoding, widths and the run box.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/pdf/content/content_parser.hpp"
#include "core/pdf/fonts/font_decoder.hpp"
#include "core/pdf/content/graphics_state.hpp"
#include "core/pdf/content/text_run.hpp"

namespace scrivex_core::pdf {

// A page's fonts by resource name ("F1").
using PageFontMap = std::map<std::string, FontDecoderHandle>;

// Appends a run for text (unless it is blank) and advances the text matrix
// by its width. The font is state.font_decoder.
void push_text_run(std::vector<TextRun>& runs, GraphicsState& state, const std::string& label,
                   std::string text);

// The decoded text of a string operand with the current font (empty for
// other operands). scratch is working space.
std::string operand_text(const OperandView& operand, const GraphicsState& state, std::string& scratch);

// The text of a TJ array; a large enough negative adjustment becomes one space.
std::string text_from_array(std::span<const OperandView> items, const GraphicsState& state,
                            std::string& scratch);

// The advance of a space in user-space units (before the matrices), at least 0.
float space_advance_width(const GraphicsState& state);

// A rough advance width in 1/1000 units for fonts that give none.
float default_glyph_width(char32_t c);

}  // namespace scrivex_core::pdf
