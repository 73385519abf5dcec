// The built-in encodings of embedded font programs: code to glyph name, for
// simple fonts that name no encoding of their own. Every reader is bounds
// checked and never fails: a program it cannot read gives nothing.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace scrivex_core::pdf {

// Glyph names by code ("" where the program gives none).
using GlyphNameEncoding = std::array<std::string, 256>;

// A Type 1 program (FontFile): the "/Encoding" of its clear-text part,
// "StandardEncoding" or "dup <code> /<name> put" entries.
std::optional<GlyphNameEncoding> type1_builtin_encoding(std::string_view program);

// A bare CFF program (FontFile3 /Type1C): its encoding and charset.
std::optional<GlyphNameEncoding> cff_builtin_encoding(std::string_view program);

}  // namespace scrivex_core::pdf
