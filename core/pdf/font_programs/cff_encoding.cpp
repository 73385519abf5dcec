/*
 * Reads the built-in encoding of a bare CFF font program by walking its header, Name, Top DICT and
 * String INDEXes in file order, each INDEX starting where the one before ends. read_top_dict takes
 * the charset, encoding and CharStrings offsets from the first Top DICT. glyph_sids turns the
 * charset into a string id per glyph, and the encoding then gives codes to glyphs 1, 2, ... whose
 * string ids name_of turns into names. A broken header, INDEX or offset gives nullopt, as does a
 * CID-keyed font, while a charset or encoding cut short keeps what was read.
 */
#include <cstdint>
#include <span>
#include <vector>

#include "core/pdf/font_programs/builtin_encoding.hpp"
#include "core/pdf/fonts/font_tables.hpp"
#include "core/util/byte_view.hpp"

namespace scrivex_core::pdf {
namespace {

// Top DICT operators: the charset and encoding offsets, the glyph programs
// (whose count is the number of glyphs) and the CID marker (two bytes).
constexpr int kCharsetOperator = 15;
constexpr int kEncodingOperator = 16;
constexpr int kCharStringsOperator = 17;
// ROS is the escaped operator 12 30, which read_top_dict numbers as 1200 plus the second byte.
constexpr int kRosOperator = 1230;
// Predefined charsets and encodings are named by these small offsets.
constexpr std::int64_t kIsoAdobeCharset = 0;
constexpr std::int64_t kStandardEncodingOffset = 0;
// Encodings 0 and 1 and charsets 0 to 2 are predefined; offsets up to 2 count as predefined for
// both, so an encoding at offset 1 or 2 gives no result.
constexpr std::int64_t kLastPredefinedOffset = 2;

// An INDEX: count items whose data follow the offset array.
struct CffIndex {
  std::uint64_t count = 0;
  // Bytes per offset, 1 to 4; an empty INDEX leaves this and every field but end at 0.
  std::uint64_t offset_size = 0;
  std::uint64_t offsets_at = 0;
  std::uint64_t data_base = 0;  // item offsets count from here (they start at 1)
  std::uint64_t end = 0;        // the position after the INDEX
};

// Offset i is offset_size big-endian bytes at offsets_at + i * offset_size; i runs from 0 to
// count, the last one marking the end of the data.
std::optional<std::uint64_t> offset_at(const util::ByteView& data, const CffIndex& index, std::uint64_t i) {
  std::uint64_t value = 0;
  for (std::uint64_t b = 0; b < index.offset_size; ++b) {
    const auto byte = data.u8(index.offsets_at + i * index.offset_size + b);
    if (!byte) return std::nullopt;
    value = value << 8 | *byte;
  }
  return value;
}

std::optional<CffIndex> read_index(const util::ByteView& data, std::uint64_t at) {
  const auto count = data.u16be(at);
  if (!count) return std::nullopt;
  CffIndex index;
  index.count = *count;
  if (index.count == 0) {
    index.end = at + 2;
    return index;
  }
  const auto offset_size = data.u8(at + 2);
  if (!offset_size || *offset_size < 1 || *offset_size > 4) return std::nullopt;
  index.offset_size = *offset_size;
  index.offsets_at = at + 3;
  // Offsets start at 1, so data_base is one byte before the data. Example: count 2 and offset size
  // 1 at position 4 put the offsets at 7, 8, 9 and data_base at 9; offsets 1, 3, 5 give items at
  // 10-11 and 12-13 and end 14.
  index.data_base = index.offsets_at + (index.count + 1) * index.offset_size - 1;
  const auto last = offset_at(data, index, index.count);
  // The last offset bounds the whole INDEX, so a program cut short inside it gives nullopt.
  if (!last || !data.has(index.data_base, *last)) return std::nullopt;
  index.end = index.data_base + *last;
  return index;
}

std::optional<std::string_view> index_item(const util::ByteView& data, const CffIndex& index,
                                           std::uint64_t i) {
  // Item i spans offsets i to i + 1; reversed offsets or a span past the data give nullopt.
  if (i >= index.count) return std::nullopt;
  const auto start = offset_at(data, index, i);
  const auto stop = offset_at(data, index, i + 1);
  if (!start || !stop || *stop < *start) return std::nullopt;
  const auto bytes = data.slice(index.data_base + *start, *stop - *start);
  if (!bytes) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

// The integer operands of the Top DICT operators read here.
struct TopDict {
  // Without the operator these keep the CFF defaults: the ISOAdobe charset and Standard encoding;
  // char_strings stays -1, which cff_builtin_encoding rejects.
  std::int64_t charset = kIsoAdobeCharset;
  std::int64_t encoding = kStandardEncodingOffset;
  std::int64_t char_strings = -1;
  bool cid = false;
};

TopDict read_top_dict(std::string_view dict) {
  TopDict top;
  // Only the latest operand is kept, so each operator sees its last one; charset, Encoding and
  // CharStrings take a single operand each.
  std::int64_t operand = 0;
  std::size_t pos = 0;
  // Past the end byte() reads 0, so an operand cut short still decodes.
  auto byte = [&](std::size_t at) { return at < dict.size() ? static_cast<std::uint8_t>(dict[at]) : 0; };
  while (pos < dict.size()) {
    const std::uint8_t b0 = byte(pos);
    if (b0 <= 21) {
      // Byte 12 escapes a two-byte operator, numbered 1200 plus its second byte.
      const int op = b0 == 12 ? 1200 + byte(pos + 1) : b0;
      pos += b0 == 12 ? 2 : 1;
      if (op == kCharsetOperator) top.charset = operand;
      if (op == kEncodingOperator) top.encoding = operand;
      if (op == kCharStringsOperator) top.char_strings = operand;
      if (op == kRosOperator) top.cid = true;
    } else if (b0 == 28) {
      // Example: 28 01 F4 reads 500.
      operand = static_cast<std::int16_t>(byte(pos + 1) << 8 | byte(pos + 2));
      pos += 3;
    } else if (b0 == 29) {
      operand = static_cast<std::int32_t>(static_cast<std::uint32_t>(byte(pos + 1)) << 24 |
                                          byte(pos + 2) << 16 | byte(pos + 3) << 8 | byte(pos + 4));
      pos += 5;
    } else if (b0 == 30) {  // a real: nibbles up to an 0xF nibble; no offset is real
      // Skips nibble bytes until one with an 0xF half; the ++pos below steps past that byte.
      for (++pos; pos < dict.size() && (byte(pos) & 0x0F) != 0x0F && (byte(pos) >> 4) != 0x0F; ++pos) {
      }
      ++pos;
      operand = 0;
    } else if (b0 >= 32 && b0 <= 246) {
      // One-byte integers are offset by 139: byte 32 reads -107 and byte 246 reads 107.
      operand = b0 - 139;
      pos += 1;
    } else if (b0 >= 247 && b0 <= 250) {
      // Example: F7 00 reads 108 and FA FF reads 3 * 256 + 255 + 108 = 1131.
      operand = (b0 - 247) * 256 + byte(pos + 1) + 108;
      pos += 2;
    } else if (b0 >= 251 && b0 <= 254) {
      operand = -(b0 - 251) * 256 - byte(pos + 1) - 108;
      pos += 2;
    } else {
      // A reserved byte stops the parse; values read before it are kept.
      break;  // reserved
    }
  }
  return top;
}

// The string id of every glyph (glyph 0 is .notdef), from the charset.
std::optional<std::vector<std::uint16_t>> glyph_sids(const util::ByteView& data, std::int64_t charset,
                                                     std::uint64_t glyphs) {
  std::vector<std::uint16_t> sids(glyphs, 0);
  // The ISOAdobe charset gives glyph n string id n for n up to 228; later glyphs keep id 0.
  if (charset == kIsoAdobeCharset) {
    for (std::uint64_t gid = 0; gid < glyphs && gid <= 228; ++gid)
      sids[gid] = static_cast<std::uint16_t>(gid);
    return sids;
  }
  // Offsets 1 and 2 are the Expert charsets, which are not read.
  if (charset <= kLastPredefinedOffset) return std::nullopt;  // the expert charsets
  const auto at = static_cast<std::uint64_t>(charset);
  const auto format = data.u8(at);
  if (!format) return std::nullopt;
  std::uint64_t pos = at + 1;
  // Glyph 0 is .notdef and is not listed, so the list fills from glyph 1.
  std::uint64_t gid = 1;
  while (gid < glyphs) {
    const auto first = data.u16be(pos);
    // A charset cut short returns the ids read so far, the rest left at 0.
    if (!first) return sids;
    if (*format == 0) {
      sids[gid++] = *first;
      pos += 2;
      continue;
    }
    // Format 1 ranges carry a one-byte count of further glyphs, format 2 a two-byte one. Example:
    // first 34 with left 2 gives the next three glyphs ids 34, 35, 36.
    const std::optional<std::uint32_t> left = *format == 1
                                                  ? std::optional<std::uint32_t>(data.u8(pos + 2))
                                                  : std::optional<std::uint32_t>(data.u16be(pos + 2));
    // This is reached on the first pass, so an unknown format returns every id as 0.
    if (!left || *format > 2) return sids;
    for (std::uint64_t k = 0; k <= *left && gid < glyphs; ++k)
      sids[gid++] = static_cast<std::uint16_t>(*first + k);
    pos += *format == 1 ? 3 : 4;
  }
  return sids;
}

}  // namespace

std::optional<GlyphNameEncoding> cff_builtin_encoding(std::string_view program) {
  const util::ByteView data(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(program.data()), program.size()));
  // Byte 2 of the header is its size, so the Name INDEX starts there.
  const auto header_size = data.u8(2);
  if (!header_size) return std::nullopt;
  const auto names = read_index(data, *header_size);
  const auto top_dicts = names ? read_index(data, names->end) : std::nullopt;
  const auto strings = top_dicts ? read_index(data, top_dicts->end) : std::nullopt;
  // Only the first font of the program is read.
  const auto top_dict = top_dicts ? index_item(data, *top_dicts, 0) : std::nullopt;
  if (!strings || !top_dict) return std::nullopt;
  const TopDict top = read_top_dict(*top_dict);
  GlyphNameEncoding encoding;
  // A CID-keyed font has no encoding of this kind.
  if (top.cid) return std::nullopt;
  // Offset 0, also the default, is Standard encoding, returned whole without reading the charset.
  if (top.encoding == kStandardEncodingOffset) {
    const auto standard = font_tables::standard_encoding();
    for (std::size_t code = 0; code < encoding.size(); ++code) encoding[code] = std::string(standard[code]);
    return encoding;
  }
  // A custom encoding needs the CharStrings INDEX, whose count is the number of glyphs the charset
  // covers.
  if (top.encoding <= kLastPredefinedOffset || top.char_strings < 0) return std::nullopt;
  const auto char_strings = read_index(data, static_cast<std::uint64_t>(top.char_strings));
  if (!char_strings) return std::nullopt;
  const auto sids = glyph_sids(data, top.charset, char_strings->count);
  if (!sids) return std::nullopt;
  const std::span<const std::string_view> standard_strings = font_tables::cff_standard_strings();
  // String ids below the standard strings' count name standard strings; higher ids index the
  // String INDEX, and one outside it gives an empty name.
  auto name_of = [&](std::uint64_t sid) -> std::string {
    if (sid < standard_strings.size()) return std::string(standard_strings[sid]);
    return std::string(index_item(data, *strings, sid - standard_strings.size()).value_or(""));
  };
  // Codes of glyphs 1, 2, ...: listed one by one (format 0) or in ranges
  // (format 1); the high bit adds codes with names of their own.
  const auto at = static_cast<std::uint64_t>(top.encoding);
  const auto format = data.u8(at);
  const auto count = data.u8(at + 1);
  // count is the number of codes in format 0 and of ranges otherwise.
  if (!format || !count) return std::nullopt;
  std::uint64_t pos = at + 2;
  std::uint64_t gid = 1;
  for (std::uint64_t i = 0; i < *count; ++i) {
    // Format 0: one code byte per glyph in order; an unreadable byte still uses up its glyph.
    if ((*format & 0x7F) == 0) {
      const auto code = data.u8(pos++);
      if (code && gid < sids->size()) encoding[*code] = name_of((*sids)[gid]);
      ++gid;
    } else {
      const auto first = data.u8(pos);
      const auto left = data.u8(pos + 1);
      pos += 2;
      // A range cut short ends the list.
      if (!first || !left) break;
      // Example: first 65 with left 2 gives codes 65, 66, 67 the names of the next three glyphs; a
      // range stops at code 255.
      for (std::uint64_t k = 0; k <= *left && *first + k < 256; ++k, ++gid) {
        if (gid < sids->size()) encoding[*first + k] = name_of((*sids)[gid]);
      }
    }
  }
  // The high bit adds supplements: a count byte, then three bytes each of code and string id,
  // which name a code directly and replace an earlier entry for it.
  if ((*format & 0x80) != 0) {
    const auto supplements = data.u8(pos++);
    for (std::uint64_t i = 0; supplements && i < *supplements; ++i, pos += 3) {
      const auto code = data.u8(pos);
      const auto sid = data.u16be(pos + 1);
      if (code && sid) encoding[*code] = name_of(*sid);
    }
  }
  // .notdef becomes the empty name, meaning no glyph; the Standard encoding return above does not
  // pass through here.
  for (std::string& name : encoding) {
    if (name == ".notdef") name.clear();
  }
  return encoding;
}

}  // namespace scrivex_core::pdf
