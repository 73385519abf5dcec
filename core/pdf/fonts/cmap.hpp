// ToUnicode CMaps: bfchar and bfrange entries to a code-to-text map, and
// the lengths of the codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace scrivex_core::pdf {

// Hashes any text view, so lookups by std::string_view allocate nothing.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Source code bytes to Unicode text.
using CodeMap = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

// Codes of `length` bytes whose every byte lies between low's and high's.
struct CodeSpaceRange {
  std::size_t length = 1;
  std::array<std::uint8_t, 4> low{};
  std::array<std::uint8_t, 4> high{};
};

// The two-byte codes of a map in one array indexed by code: the lookup
// composite fonts make for every glyph, without hashing. Self-contained, so
// copies of a map stay valid.
class TwoByteCodes {
 public:
  // The table of the map's two-byte keys, unless they are too sparse for
  // an array (its size is bounded by a multiple of the keys).
  static std::optional<TwoByteCodes> of(const CodeMap& codes);
  // The text of code, or nullopt when the map has no two-byte key for it.
  std::optional<std::string_view> find(std::uint32_t code) const {
    if (code >= slots_.size() || slots_[code].size == kNone) return std::nullopt;
    return std::string_view(texts_).substr(slots_[code].offset, slots_[code].size);
  }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  struct Slot {
    std::uint32_t offset = 0;
    std::uint32_t size = kNone;
  };
  std::vector<Slot> slots_;
  std::string texts_;
};

// A CMap as read: its mappings and how a string is cut into codes.
struct CMapCodes {
  CodeMap codes;
  std::optional<TwoByteCodes> two_byte;  // the same two-byte mappings, when dense enough
  std::vector<CodeSpaceRange> code_space;
  std::size_t longest = 1;  // the longest key, 1 when there is none
  std::size_t fixed = 0;    // the one length of all keys, 0 when they differ or there are none
  // The codes that map to a single space, in byte order: found once here, as
  // every font sharing the map looks for its space width among them.
  std::vector<std::string> space_codes;
};

using SharedCMap = std::shared_ptr<const CMapCodes>;

// Reads the codespacerange, bfchar and bfrange entries of CMap text, token
// by token (line breaks mean nothing). A later mapping for a code replaces an
// earlier one; keys longer than 4 bytes are refused; reading stops when the
// map holds its most entries.
CMapCodes parse_to_unicode_cmap(std::string_view text);

// The length of the code-space range the bytes at pos fall in, or 0.
std::size_t code_space_length(const std::vector<CodeSpaceRange>& ranges, std::string_view bytes,
                              std::size_t pos);

// The text of a destination: short ones are code points, longer ones UTF-16BE.
std::string cmap_text_for_mapping(std::string_view source, std::string_view destination);

// The text of code mapped to the code point destination. Private-use
// destinations of printable codes read as code + 28 (fonts that map glyph
// ids to private-use points).
std::string cmap_text_for_codes(std::uint32_t code, std::uint32_t destination);

// UTF-16BE to UTF-8: unpaired surrogates become U+FFFD, an odd last byte is dropped.
std::string decode_utf16be(std::string_view bytes);

}  // namespace scrivex_core::pdf
