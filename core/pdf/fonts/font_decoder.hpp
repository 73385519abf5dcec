// Fonts: turning the bytes of shown strings into Unicode text, and the font
// facts the run geometry needs.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/pdf/fonts/cid_unicode.hpp"
#include "core/pdf/fonts/cmap.hpp"
#include "core/pdf/fonts/glyph_widths.hpp"
#include "core/pdf/objects/object.hpp"

namespace scrivex_core::pdf {

inline constexpr float kDefaultAscent = 0.75f;
inline constexpr float kDefaultDescent = -0.25f;

// The text of each code of a simple font's base encoding ("" where it has none).
using EncodingTexts = std::array<std::string, 256>;
using SharedEncodingTexts = std::shared_ptr<const EncodingTexts>;

// Each byte's glyph, for a font whose codes are all single bytes: the walk
// over a shown string then looks nothing up per glyph. Texts are views of
// `storage`, so the table is shared, never copied.
struct ByteGlyphs {
  std::array<std::string_view, 256> text{};
  std::array<float, 256> width{};
  bool utf16_marked = false;  // strings starting with FE FF read as UTF-16BE instead (no map, no encoding)
  std::string storage;
};

// Built once per font object, then shared read-only by all page tasks.
struct FontDecoder {
  SharedCMap to_unicode;                            // source code bytes to text (ToUnicode CMap), or null
  std::map<std::uint8_t, std::string> differences;  // code to text (/Differences)
  SharedEncodingTexts base_encoding;                // under the differences: named or built-in, or null
  GlyphWidths widths;                               // advance by code (CID for composite fonts)
  float space_width = NAN;                          // width of the glyph that reads as a space, NaN if none
  float fixed_pitch = NAN;                          // the one glyph width of a fixed-pitch font with no space
  std::size_t code_bytes = 1;                       // longest to_unicode key, 1 when empty
  std::size_t code_length = 0;                      // the length of every code; 0: longest match
  bool composite = false;                           // a Type0 font (codes are CIDs)
  CidCollection cid_collection = CidCollection::None;  // an Identity-encoded font's Adobe collection
  float ascent = kDefaultAscent;
  float descent = kDefaultDescent;
  bool bold = false;
  bool italic = false;
  // Filled last by font_decoder() for fonts of one-byte codes; null otherwise
  // (glyphs are then looked up one by one, with the same result).
  std::shared_ptr<const ByteGlyphs> byte_glyphs;

  // Whether codes have texts of their own (else they read as ISO 8859-1).
  bool has_encoding() const { return !differences.empty() || base_encoding != nullptr; }
  // The /Differences text of the byte, else its base encoding's, else the ISO 8859-1 character.
  std::string decode_byte(std::uint8_t byte) const;
  // The same as a view of the decoder's tables.
  std::string_view byte_text(std::uint8_t byte) const;
};

using FontDecoderHandle = std::shared_ptr<const FontDecoder>;
// Font object number to its decoder.
using FontDecoderMap = std::unordered_map<std::uint32_t, FontDecoderHandle>;

// What the fonts of one document share, each decoded once: CMap streams
// (ToUnicode maps and composite-font encodings) and the built-in encodings
// of embedded programs, by object number.
struct SharedFontParts {
  std::unordered_map<std::uint32_t, SharedCMap> cmaps;
  std::unordered_map<std::uint32_t, SharedEncodingTexts> programs;  // built-in encodings by font-file object
};

// Reads every CMap stream the given font objects name, each once, on up to
// `threads` workers (0: the hardware's).
SharedFontParts read_shared_font_parts(const std::vector<std::uint32_t>& fonts, const ObjectIndex& index,
                                       std::size_t threads);

// The decoder of a font object, taking shared parts from `shared` where it
// holds them. Never fails: a missing or broken part leaves its field at the
// default.
FontDecoder font_decoder(const PdfObject& font, const ObjectIndex& index,
                         const SharedFontParts* shared = nullptr);

// String bytes to text: through the ToUnicode map (longest code first), the
// /Differences map, or, without either, as UTF-16BE after a FEFF mark or as
// ISO 8859-1.
std::string decode_pdf_text(std::string_view bytes, const FontDecoder* decoder);
// The same, appended to out.
void append_pdf_text(std::string& out, std::string_view bytes, const FontDecoder* decoder);

// The /Differences map of the first "/Differences [...]" in text.
std::map<std::uint8_t, std::string> parse_encoding_differences(std::string_view text);

}  // namespace scrivex_core::pdf
