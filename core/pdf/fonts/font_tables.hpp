// Tables generated at build time from packaged data (cmake/font_tables.cmake):
// the Adobe Glyph List, the named simple-font encodings and the CFF
// standard strings.
#pragma once

#include <span>
#include <string_view>

namespace scrivex_core::pdf::font_tables {

// One glyph name and the code points it stands for.
struct GlyphListEntry {
  std::string_view name;
  std::u32string_view text;
};

// The Adobe Glyph List, sorted by name (byte order).
std::span<const GlyphListEntry> glyph_list();

// Glyph names by code ("" where the encoding has none).
std::span<const std::string_view, 256> standard_encoding();
std::span<const std::string_view, 256> win_ansi_encoding();
std::span<const std::string_view, 256> mac_roman_encoding();
std::span<const std::string_view, 256> pdf_doc_encoding();

// The names of the string ids below 391 of a CFF font.
std::span<const std::string_view> cff_standard_strings();

}  // namespace scrivex_core::pdf::font_tables
