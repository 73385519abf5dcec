/*
 * Parses a ToUnicode CMap into a map from code bytes to UTF-8 text. CMapReader lexes the text and
 * tracks which block it is in (codespacerange, bfchar or bfrange), gathering hex-string operands
 * until an entry is complete and then writing it through put. read stops as soon as the entry or
 * write limit is reached, and finish then derives the key lengths, the codes that map to a space
 * and the dense two-byte table. Destinations of one or two bytes are read as codes, longer ones as
 * UTF-16BE.
 */
#include "core/pdf/fonts/cmap.hpp"

#include <algorithm>
#include <optional>

#include "core/pdf/content/content_parser.hpp"
#include "core/pdf/fonts/glyph_names.hpp"
#include "core/pdf/objects/stream_decode.hpp"
#include "core/util/limits.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::pdf {
namespace {

// A map's two-byte codes go in an array when it needs at most this many
// slots a key, plus kTwoByteSlotsExtra (subsets number their glyphs from
// near zero; a few scattered keys stay in the hash map).
constexpr std::uint32_t kTwoByteSlotsPerKey = 8;
constexpr std::uint32_t kTwoByteSlotsExtra = 1024;


// Private-use destinations of glyph-id fonts read as code + this offset.
constexpr std::uint64_t kPrivateUseCodeOffset = 28;
constexpr std::uint32_t kPrivateUseFirst = 0xE000;
constexpr std::uint32_t kPrivateUseLast = 0xF8FF;
// PDF character codes are 1 to 4 bytes long.
constexpr std::size_t kMaxCodeLength = 4;

// The big-endian value of bytes; longer strings keep their low 32 bits.
std::uint32_t big_endian_value(std::string_view bytes) {
  // Example: bytes 01 02 give 258.
  std::uint32_t value = 0;
  for (char byte : bytes) value = value << 8 | static_cast<unsigned char>(byte);
  return value;
}

// value as a big-endian byte string of the given length (at most 4).
std::string big_endian_bytes(std::uint64_t value, std::size_t length) {
  // Example: 258 at length 2 gives 01 02; at length 1 only 02, the high bytes dropped.
  std::string out(length, '\0');
  for (std::size_t i = 0; i < length; ++i)
    out[i] = static_cast<char>((value >> (8 * (length - 1 - i))) & 0xFF);
  return out;
}

bool is_scalar_value(std::uint64_t value) {
  // Surrogates and values past U+10FFFF are not scalar values and get no text.
  return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

std::string text_for_codes(std::uint64_t code, std::uint64_t destination) {
  std::string text;
  const std::uint64_t shifted = code + kPrivateUseCodeOffset;
  // Example: code 37 with any destination from U+E000 to U+F8FF gives 37 + 28 = 65, "A"; a
  // private-use destination whose shifted code is not printable falls to the branch below and
  // keeps its private-use code point.
  if (destination >= kPrivateUseFirst && destination <= kPrivateUseLast && shifted >= 32 && shifted <= 126) {
    text.push_back(static_cast<char>(shifted));
  } else if (is_scalar_value(destination)) {
    util::append_utf8(text, static_cast<char32_t>(destination));
  }
  return text;
}

// The destination of the code `offset` places after a range's first code:
// its last byte pair (a UTF-16 unit) counts up, so "<0066> <0068> <D835DC00>"
// gives U+1D400, U+1D401, U+1D402.
std::string range_destination(std::string destination, std::uint32_t offset) {
  if (offset == 0 || destination.size() < 2) return destination;
  const std::size_t last = destination.size() - 2;
  // Only the last pair changes; a carry out of it is dropped.
  const std::uint32_t unit = big_endian_value(destination.substr(last)) + offset;
  destination[last] = static_cast<char>((unit >> 8) & 0xFF);
  destination[last + 1] = static_cast<char>(unit & 0xFF);
  return destination;
}

// The mappings of one CMap as its entries are read.
class CMapReader {
 public:
  explicit CMapReader(std::string_view text) : lexer_(text) {}

  CMapCodes read() {
    // full() is checked before each token so a map at a limit stops at once; finish runs either
    // way.
    while (!full()) {
      const RawToken token = lexer_.next_raw_token();
      if (token.kind == RawToken::Kind::End) break;
      take(token);
    }
    finish();
    return std::move(cmap_);
  }

 private:
  enum class Block { None, CodeSpace, Bfchar, Bfrange };

  bool full() const {
    // writes_ counts overwrites too, so a map that repeats one key endlessly still stops.
    return cmap_.codes.size() >= limits::kMaxPdfCmapEntries || writes_ >= limits::kMaxPdfCmapWrites;
  }

  void take(const RawToken& token) {
    switch (token.kind) {
      case RawToken::Kind::Operator:
        start_block(token.bytes);
        return;
      case RawToken::Kind::HexString:
        take_value(decode_hex(token.bytes), std::nullopt);
        return;
      case RawToken::Kind::Name:
        take_value({}, std::string(token.bytes));
        return;
      case RawToken::Kind::ArrayOpen:
        // A destination array counts only in bfrange, after the low and high codes.
        if (block_ == Block::Bfrange && operands_.size() == 2 && !in_array_) in_array_ = true;
        return;
      case RawToken::Kind::ArrayClose:
        if (in_array_) add_range_array();
        return;
      default:
        return;
    }
  }

  void start_block(std::string_view keyword) {
    // Any operator ends the current block: endbfchar, endbfrange or any other keyword sets None,
    // and a half-read entry is dropped.
    operands_.clear();
    array_.clear();
    array_is_text_.clear();
    in_array_ = false;
    if (keyword == "begincodespacerange") {
      block_ = Block::CodeSpace;
    } else if (keyword == "beginbfchar") {
      block_ = Block::Bfchar;
    } else if (keyword == "beginbfrange") {
      block_ = Block::Bfrange;
    } else {
      block_ = Block::None;
    }
  }

  // A hex string (bytes) or a glyph name destination.
  void take_value(std::string bytes, std::optional<std::string> name) {
    // Values outside the three blocks are ignored.
    if (block_ == Block::None) return;
    if (in_array_) {
      // Items past kMaxPdfBfrangeCodes are dropped; a name item is stored as its resolved text,
      // empty when it does not resolve.
      if (array_.size() >= limits::kMaxPdfBfrangeCodes) return;
      array_.push_back(name ? resolve_glyph_name(*name).value_or("") : std::move(bytes));
      array_is_text_.push_back(name.has_value());
      return;
    }
    if (name) {
      // Only bfchar and bfrange destinations may be names.
      if (operands_.size() == (block_ == Block::Bfchar ? 1u : 2u)) add_named(*name);
      operands_.clear();
      return;
    }
    operands_.push_back(std::move(bytes));
    if (block_ == Block::CodeSpace && operands_.size() == 2) {
      add_code_space(operands_[0], operands_[1]);
      operands_.clear();
    } else if (block_ == Block::Bfchar && operands_.size() == 2) {
      // Empty keys and keys over 4 bytes are skipped; the pair is cleared either way.
      if (valid_key(operands_[0])) put(operands_[0], cmap_text_for_mapping(operands_[0], operands_[1]));
      operands_.clear();
    } else if (block_ == Block::Bfrange && operands_.size() == 3) {
      add_range(operands_[0], operands_[1], operands_[2]);
      operands_.clear();
    }
  }

  void add_named(const std::string& name) {
    const std::string& source = operands_[0];
    if (!valid_key(source)) return;
    put(source, resolve_glyph_name(name).value_or(""));
  }

  static bool valid_key(std::string_view key) { return !key.empty() && key.size() <= kMaxCodeLength; }

  void add_code_space(std::string_view low, std::string_view high) {
    // Low and high must have the same length; each byte position gets its own bounds.
    if (!valid_key(low) || low.size() != high.size()) return;
    CodeSpaceRange range;
    range.length = low.size();
    for (std::size_t i = 0; i < low.size(); ++i) {
      range.low[i] = static_cast<std::uint8_t>(low[i]);
      range.high[i] = static_cast<std::uint8_t>(high[i]);
    }
    // Ranges past the limit are dropped.
    if (cmap_.code_space.size() < limits::kMaxPdfCmapCodeSpaceRanges) cmap_.code_space.push_back(range);
  }

  // The codes low..high: at most the code space of low's length, and at
  // most kMaxPdfBfrangeCodes; a high below low names low alone.
  static std::uint64_t range_size(std::string_view low, std::string_view high) {
    const std::uint64_t first = big_endian_value(low);
    const std::uint64_t last = big_endian_value(high);
    const std::uint64_t space_end = std::uint64_t{1} << (8 * low.size());
    const std::uint64_t wanted = last < first ? 1 : last - first + 1;
    // Example: low 00FE and high 0105 give 8 codes; a one-byte low FE gives at most 2, as
    // space_end is then 256.
    return std::min({wanted, space_end - first, std::uint64_t{limits::kMaxPdfBfrangeCodes}});
  }

  void add_range(const std::string& low, const std::string& high, const std::string& destination) {
    if (!valid_key(low)) return;
    const std::uint64_t first = big_endian_value(low);
    const std::uint64_t count = range_size(low, high);
    for (std::uint64_t i = 0; i < count && !full(); ++i) {
      const auto offset = static_cast<std::uint32_t>(i);
      std::string key = big_endian_bytes(first + i, low.size());
      // Example: <20> <22> <0041> gives codes 20, 21, 22 the texts A, B, C; a destination of three
      // or more bytes is UTF-16BE whose last unit counts up.
      std::string text = destination.size() < 3
                             ? text_for_codes(first + i, big_endian_value(destination) + offset)
                             : decode_utf16be(range_destination(destination, offset));
      put(std::move(key), std::move(text));
    }
  }

  void add_range_array() {
    in_array_ = false;
    if (operands_.size() == 2 && valid_key(operands_[0])) {
      const std::string& low = operands_[0];
      const std::uint64_t first = big_endian_value(low);
      // Codes without an array item are left out, and extra items are ignored.
      const std::uint64_t count = std::min<std::uint64_t>(range_size(low, operands_[1]), array_.size());
      for (std::uint64_t i = 0; i < count && !full(); ++i) {
        std::string key = big_endian_bytes(first + i, low.size());
        // Hex items go through cmap_text_for_mapping with their own key, so each is read as a code
        // or as UTF-16BE by its length.
        std::string text = array_is_text_[i] ? array_[i] : cmap_text_for_mapping(key, array_[i]);
        put(std::move(key), std::move(text));
      }
    }
    operands_.clear();
    array_.clear();
    array_is_text_.clear();
  }

  void put(std::string key, std::string text) {
    // Once full, a new key is dropped but a key already present is still replaced.
    if (full() && cmap_.codes.find(key) == cmap_.codes.end()) return;
    ++writes_;
    // A later mapping for the same key replaces the earlier one.
    cmap_.codes.insert_or_assign(std::move(key), std::move(text));
  }

  void finish() {
    // An empty map leaves shortest past kMaxCodeLength and longest 0, so fixed becomes 0 and
    // longest 1.
    std::size_t shortest = kMaxCodeLength + 1;
    std::size_t longest = 0;
    for (const auto& [key, text] : cmap_.codes) {
      shortest = std::min(shortest, key.size());
      longest = std::max(longest, key.size());
      if (text == " ") cmap_.space_codes.push_back(key);
    }
    // Sorting gives the space codes a fixed order whatever order the map yields them in.
    std::sort(cmap_.space_codes.begin(), cmap_.space_codes.end());
    cmap_.longest = std::max<std::size_t>(longest, 1);
    // fixed holds the common key length when every key shares one, else 0.
    cmap_.fixed = shortest == longest ? longest : 0;
    cmap_.two_byte = TwoByteCodes::of(cmap_.codes);
  }

  ContentParser lexer_;
  CMapCodes cmap_;
  std::size_t writes_ = 0;  // mappings written, repeats included
  Block block_ = Block::None;
  std::vector<std::string> operands_;  // hex strings of the entry being read
  bool in_array_ = false;              // inside a bfrange destination array
  std::vector<std::string> array_;
  std::vector<bool> array_is_text_;  // the item was a glyph name, already text
};

}  // namespace

std::optional<TwoByteCodes> TwoByteCodes::of(const CodeMap& codes) {
  std::size_t keys = 0;
  std::uint32_t highest = 0;
  std::size_t text_bytes = 0;
  for (const auto& [key, text] : codes) {
    if (key.size() != 2) continue;
    ++keys;
    highest = std::max(highest, static_cast<std::uint32_t>(static_cast<unsigned char>(key[0]) << 8 |
                                                           static_cast<unsigned char>(key[1])));
    text_bytes += text.size();
  }
  // Only two-byte keys count, and the array is built only when the highest code is below 8 slots
  // per key plus 1024: with 100 keys it must be under 1824; sparser maps give nullopt and stay
  // with the map.
  if (keys == 0 || highest >= kTwoByteSlotsPerKey * keys + kTwoByteSlotsExtra) return std::nullopt;
  TwoByteCodes table;
  table.slots_.resize(std::size_t{highest} + 1);
  table.texts_.reserve(text_bytes);
  for (const auto& [key, text] : codes) {
    if (key.size() != 2) continue;
    const std::uint32_t code = static_cast<unsigned char>(key[0]) << 8 | static_cast<unsigned char>(key[1]);
    // Each slot holds its text's offset and length in texts_, all texts sharing one string.
    table.slots_[code] = {static_cast<std::uint32_t>(table.texts_.size()), static_cast<std::uint32_t>(text.size())};
    table.texts_ += text;
  }
  return table;
}

std::string decode_utf16be(std::string_view bytes) {
  std::string out;
  const std::size_t units = bytes.size() / 2;
  auto unit_at = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2 * i]) << 8 |
                                      static_cast<unsigned char>(bytes[2 * i + 1]));
  };
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint32_t unit = unit_at(i);
    // A high surrogate followed by a low one makes one code point: D835 DC00 gives 0x10000 + (0x35
    // << 10) = U+1D400.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
      const std::uint32_t low = unit_at(i + 1);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        util::append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    // A lone surrogate becomes the replacement character; an odd last byte is dropped, since units
    // counts whole pairs.
    util::append_utf8(out, unit >= 0xD800 && unit <= 0xDFFF ? util::kReplacementChar : unit);
  }
  return out;
}

std::string cmap_text_for_codes(std::uint32_t code, std::uint32_t destination) {
  return text_for_codes(code, destination);
}

std::string cmap_text_for_mapping(std::string_view source, std::string_view destination) {
  // Destinations under 3 bytes are read as codes, so <0041> gives "A"; longer ones are UTF-16BE.
  if (destination.size() < 3) return text_for_codes(big_endian_value(source), big_endian_value(destination));
  return decode_utf16be(destination);
}

std::size_t code_space_length(const std::vector<CodeSpaceRange>& ranges, std::string_view bytes,
                              std::size_t pos) {
  // Ranges are tried in the order the CMap gave them, and the first whose length fits the bytes
  // left and whose every byte is in bounds wins; 0 means none matches. pos must not pass the end
  // of bytes.
  for (const CodeSpaceRange& range : ranges) {
    if (range.length > bytes.size() - pos) continue;
    bool inside = true;
    for (std::size_t i = 0; i < range.length && inside; ++i) {
      const auto byte = static_cast<std::uint8_t>(bytes[pos + i]);
      inside = byte >= range.low[i] && byte <= range.high[i];
    }
    if (inside) return range.length;
  }
  return 0;
}

CMapCodes parse_to_unicode_cmap(std::string_view text) {
  return CMapReader(text).read();
}

}  // namespace scrivex_core::pdf
