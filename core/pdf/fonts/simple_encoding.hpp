// The base encodings of simple fonts: the named ones, and the built-in
// encodings of embedded font programs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/pdf/fonts/font_decoder.hpp"
#include "core/pdf/objects/object.hpp"

namespace scrivex_core::pdf {

// The texts of a named encoding (StandardEncoding, WinAnsiEncoding,
// MacRomanEncoding, PDFDocEncoding), built once; null for any other name.
SharedEncodingTexts named_encoding_texts(std::string_view name);

// The encoding name a simple font gives: /Encoding /Name, or the
// /BaseEncoding of its encoding dictionary.
std::optional<std::string> base_encoding_name(std::string_view font_text, const ObjectIndex& index);

// The embedded program whose built-in encoding a simple font uses: one
// named by its descriptor, when the font names no base encoding and has no
// ToUnicode map.
std::optional<std::uint32_t> builtin_encoding_program(std::string_view font_text, const ObjectIndex& index);

// The same program whether or not the font has a ToUnicode map: for a map
// that leaves some of the font's glyphs out.
std::optional<std::uint32_t> embedded_encoding_program(std::string_view font_text, const ObjectIndex& index);

// The texts of the built-in encoding of a font program object (FontFile,
// or FontFile3 of subtype Type1C); null when it has none that can be read.
SharedEncodingTexts read_builtin_encoding(std::uint32_t program, const ObjectIndex& index);

}  // namespace scrivex_core::pdf
