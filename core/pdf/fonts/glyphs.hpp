// The glyphs of a shown string: how a font cuts the string's bytes into
// codes, and each code's text and width. The run geometry and the decoded
// text both come from this one walk, so they always agree.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/pdf/fonts/cmap.hpp"
#include "core/pdf/fonts/font_decoder.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::pdf {

// One code of a shown string.
struct Glyph {
  std::uint32_t code = 0;   // big-endian value of the code's bytes (the CID of a composite font)
  std::size_t length = 1;   // code length in bytes
  std::string_view text;    // its Unicode text (UTF-8, may be empty); valid during the visit only
  float width = 0;          // advance in 1/1000 text-space units (glyph space already scaled)
  bool word_space = false;  // the single-byte code 32, the one code word spacing (Tw) applies to
};

// A rough advance width in 1/1000 units of one character, for fonts that give none.
float default_glyph_width(char32_t c);

namespace detail {

// The sum of the rough widths of text's characters.
float default_text_width(std::string_view text);

struct Latin1Text {
  std::array<char, 2> bytes{};
  std::uint8_t size = 0;
};

// Each byte as the ISO 8859-1 character it is, in UTF-8.
inline constexpr std::array<Latin1Text, 256> kLatin1Text = [] {
  std::array<Latin1Text, 256> table{};
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    if (byte < 0x80) {
      table[byte] = {{static_cast<char>(byte), 0}, 1};
    } else {
      table[byte] = {{static_cast<char>(0xC0 | byte >> 6), static_cast<char>(0x80 | (byte & 0x3F))}, 2};
    }
  }
  return table;
}();

inline std::string_view latin1_text(std::uint8_t byte) {
  const Latin1Text& text = kLatin1Text[byte];
  return {text.bytes.data(), text.size};
}

inline std::uint32_t code_value(std::string_view bytes) {
  std::uint32_t value = 0;
  for (char byte : bytes) value = value << 8 | static_cast<unsigned char>(byte);
  return value;
}

// Strings shown with a byte-order mark, read as UTF-16BE: one glyph per character.
template <typename Visit>
void for_each_utf16_glyph(std::string_view bytes, Visit& visit) {
  const std::string text = decode_utf16be(bytes);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const util::DecodedChar decoded = util::decode_utf8_at(text, pos);
    const char32_t c = decoded.value;
    pos += decoded.length;
    const std::string_view glyph_text = std::string_view(text).substr(start, pos - start);
    visit(Glyph{static_cast<std::uint32_t>(c), c > 0xFFFF ? 4u : 2u, glyph_text, default_glyph_width(c),
                false});
  }
}

}  // namespace detail

// Visits each glyph of bytes shown with font (null: no font) in order.
// Codes have the font's one code length, else the longest length the
// ToUnicode map has a mapping of, else one byte. A code the map lacks reads
// as its byte's encoded text when it is one byte long and as nothing when it
// is longer. A width the font does not give is the rough width of the
// glyph's text. Allocates nothing except for strings that start with a
// UTF-16 byte-order mark and no font maps.
template <typename Visit>
void for_each_glyph(std::string_view bytes, const FontDecoder* font, Visit&& visit) {
  if (const ByteGlyphs* table = font != nullptr ? font->byte_glyphs.get() : nullptr;
      table != nullptr && !(table->utf16_marked && bytes.starts_with("\xFE\xFF"))) {
    for (const char byte : bytes) {
      const auto code = static_cast<std::uint8_t>(byte);
      visit(Glyph{code, 1, table->text[code], table->width[code], code == 32});
    }
    return;
  }
  auto emit = [&](std::size_t pos, std::size_t length, std::string_view text) {
    const std::uint32_t code = detail::code_value(bytes.substr(pos, length));
    float width = font != nullptr ? font->widths.of(code) : NAN;
    if (std::isnan(width)) width = detail::default_text_width(text);
    visit(Glyph{code, length, text, width, length == 1 && code == 32});
  };
  const CMapCodes* cmap = font != nullptr ? font->to_unicode.get() : nullptr;
  if (cmap != nullptr && !cmap->codes.empty()) {
    auto unmapped = [&](std::size_t pos, std::size_t length) {
      return length == 1 ? font->byte_text(static_cast<std::uint8_t>(bytes[pos])) : std::string_view();
    };
    std::size_t pos = 0;
    // Two-byte codes (most composite fonts) read from the map's array.
    if (font->code_length == 2 && cmap->two_byte) {
      for (; pos + 2 <= bytes.size(); pos += 2) {
        const std::uint32_t code = detail::code_value(bytes.substr(pos, 2));
        emit(pos, 2, cmap->two_byte->find(code).value_or(std::string_view()));
      }
    }
    while (pos < bytes.size()) {
      const std::size_t left = bytes.size() - pos;
      std::size_t length = std::min(font->code_length != 0 ? font->code_length : cmap->longest, left);
      for (; length >= 1; --length) {
        const auto found = cmap->codes.find(bytes.substr(pos, length));
        if (found != cmap->codes.end()) {
          emit(pos, length, found->second);
          break;
        }
        if (font->code_length != 0) {
          // A one-byte code written as two bytes in the map ("<008B>" for 0x8B).
          const std::array<char, 2> wide = {'\0', bytes[pos]};
          const auto widened = length == 1 && cmap->longest >= 2
                                   ? cmap->codes.find(std::string_view(wide.data(), wide.size()))
                                   : cmap->codes.end();
          emit(pos, length,
               widened != cmap->codes.end() ? std::string_view(widened->second) : unmapped(pos, length));
          break;
        }
      }
      if (length == 0) {
        length = std::max<std::size_t>(code_space_length(cmap->code_space, bytes, pos), 1);
        emit(pos, length, unmapped(pos, length));
      }
      pos += length;
    }
  } else if (font != nullptr && font->has_encoding()) {
    for (std::size_t pos = 0; pos < bytes.size(); ++pos)
      emit(pos, 1, font->byte_text(static_cast<std::uint8_t>(bytes[pos])));
  } else if (font != nullptr && font->cid_collection != CidCollection::None && font->code_length == 2) {
    // Codes are CIDs of an Adobe collection, whose text the collection gives.
    for (std::size_t pos = 0; pos + 1 < bytes.size(); pos += 2) {
      std::string text;  // one character: held inline, never allocated
      const char32_t c = cid_unicode(font->cid_collection, detail::code_value(bytes.substr(pos, 2)));
      if (c != 0) util::append_utf8(text, c);
      emit(pos, 2, text);
    }
  } else if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
    detail::for_each_utf16_glyph(bytes.substr(2), visit);
  } else if (font != nullptr && font->code_length > 1) {
    // Multi-byte codes without a map: the text is still each byte as ISO 8859-1.
    const std::size_t step = font->code_length;
    for (std::size_t pos = 0; pos < bytes.size(); pos += step) {
      std::array<char, 8> text{};
      std::size_t size = 0;
      for (std::size_t i = pos; i < pos + step && i < bytes.size(); ++i) {
        const std::string_view part = detail::latin1_text(static_cast<std::uint8_t>(bytes[i]));
        for (char c : part) text[size++] = c;
      }
      emit(pos, std::min(step, bytes.size() - pos), std::string_view(text.data(), size));
    }
  } else {
    for (std::size_t pos = 0; pos < bytes.size(); ++pos)
      emit(pos, 1, detail::latin1_text(static_cast<std::uint8_t>(bytes[pos])));
  }
}

}  // namespace scrivex_core::pdf
