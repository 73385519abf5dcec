#include "core/pdf/fonts/font_decoder.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/pdf/content/content_parser.hpp"
#include "core/pdf/fonts/glyphs.hpp"
#include "core/pdf/fonts/simple_encoding.hpp"
#include "core/pdf/objects/lookups.hpp"
#include "core/pdf/objects/stream_decode.hpp"
#include "core/pdf/objects/syntax.hpp"
#include "core/util/parallel_map.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::pdf {
namespace {

// The longest /Ordering string read: collection names are a few letters.
constexpr std::size_t kMaxCollectionNameLength = 32;

// /Flags bits of a font descriptor.
constexpr std::int64_t kForceBoldFlag = 0x40000;
constexpr std::int64_t kItalicFlag = 0x40;
// An /ItalicAngle this close to 0 is upright (the float epsilon).
constexpr float kUprightAngle = 1.1920929e-7f;
// A /W range longer than this is ignored.
constexpr std::int64_t kMaxWidthRange = 70000;
// Codes of composite fonts are this long unless an embedded encoding says otherwise.
constexpr std::size_t kCompositeCodeLength = 2;
// The width of composite-font codes that /W leaves out, when /DW is not given.
constexpr float kDefaultCompositeWidth = 1000;
// A simple font with no space glyph whose glyphs, at least this many, all
// have one width is fixed-pitch: its space is that wide too.
constexpr std::size_t kMinFixedPitchGlyphs = 8;
// A composite font whose glyphs are all this wide (1/1000 em) or wider sets
// ideographs on a full-width grid: its Latin word gaps are narrower.
constexpr float kFullWidthGlyph = 1000;

constexpr std::array<std::string_view, 7> kBoldMarks = {"bold",     "black", "heavy", "semibold",
                                                        "demibold", "-bd",   "demi"};
constexpr std::array<std::string_view, 3> kItalicMarks = {"italic", "oblique", "-it"};

// A float operand as an integer by truncation; NaN gives 0.
std::int64_t truncated(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.0e18f) return INT64_MAX;
  if (value <= -9.0e18f) return INT64_MIN;
  return static_cast<std::int64_t>(value);
}

// The bracket-balanced "[...]" starting at open (to the end when unbalanced), as one array operand.
std::optional<Operand> array_at(std::string_view text, std::size_t open) {
  ContentParser parser(text, open);
  ContentToken token = parser.next_operand_or_operator();
  if (token.kind != ContentToken::Kind::Operand || !token.operand.is_array()) return std::nullopt;
  return std::move(token.operand);
}

void apply_name_style(std::string_view text, FontDecoder& decoder) {
  const auto base_font = parse_name_after(text, "/BaseFont");
  if (!base_font) return;
  std::string_view name = *base_font;
  if (const std::size_t plus = name.rfind('+'); plus != std::string_view::npos) name.remove_prefix(plus + 1);
  const std::string lower = util::ascii_lowercase(name);
  auto has_any = [&](auto marks) {
    return std::any_of(marks.begin(), marks.end(),
                       [&](std::string_view mark) { return lower.find(mark) != std::string::npos; });
  };
  decoder.bold = decoder.bold || has_any(kBoldMarks);
  decoder.italic = decoder.italic || has_any(kItalicMarks);
}

void apply_descriptor(std::string_view font_text, const ObjectIndex& index, FontDecoder& decoder) {
  const auto number = parse_direct_ref_after_key(font_text, "/FontDescriptor");
  const PdfObject* descriptor = number ? index.find(*number) : nullptr;
  if (descriptor == nullptr) return;
  const std::string_view text = descriptor->text();
  if (const auto flags = parse_number_after(text, "/Flags")) {
    const std::int64_t bits = truncated(*flags);
    decoder.bold = decoder.bold || (bits & kForceBoldFlag) != 0;
    decoder.italic = decoder.italic || (bits & kItalicFlag) != 0;
  }
  if (const auto angle = parse_number_after(text, "/ItalicAngle");
      angle && std::fabs(*angle) > kUprightAngle) {
    decoder.italic = true;
  }
  if (const auto ascent = parse_number_after(text, "/Ascent"); ascent && *ascent != 0) {
    decoder.ascent = *ascent / 1000;
  }
  if (const auto descent = parse_number_after(text, "/Descent"); descent && *descent != 0) {
    decoder.descent = *descent / 1000;
  }
  // Codes outside /FirstChar../LastChar advance by /MissingWidth; 0, the
  // default, would make them vanish, so only a stated width is taken.
  if (const auto missing = parse_number_after(text, "/MissingWidth");
      missing && *missing > 0 && !decoder.composite) {
    decoder.widths.set_missing(*missing);
  }
}

// The object number of the stream after key, if the font names one.
std::optional<std::uint32_t> stream_after_key(std::string_view font_text, std::string_view key) {
  const std::vector<std::uint32_t> refs = parse_refs_after_key(font_text, key);
  if (refs.empty()) return std::nullopt;
  return refs.front();
}

// The CMap stream of object number, read now or taken from the shared parts.
SharedCMap cmap_stream(std::uint32_t number, const ObjectIndex& index, const SharedFontParts* shared) {
  if (shared != nullptr) {
    const auto found = shared->cmaps.find(number);
    if (found != shared->cmaps.end()) return found->second;
  }
  const PdfObject* object = index.find(number);
  if (object == nullptr) return nullptr;
  Result<std::optional<std::string>> data = decode_stream_object(object->body());
  if (!data || !data.value()) return nullptr;
  return std::make_shared<const CMapCodes>(parse_to_unicode_cmap(*data.value()));
}

void apply_to_unicode(std::string_view font_text, const ObjectIndex& index, const SharedFontParts* shared,
                      FontDecoder& decoder) {
  const auto number = stream_after_key(font_text, "/ToUnicode");
  if (!number) return;
  decoder.to_unicode = cmap_stream(*number, index, shared);
  if (decoder.to_unicode == nullptr) return;
  decoder.code_bytes = decoder.to_unicode->longest;
  // A simple font's codes are single bytes, whatever length its map writes them in.
  if (!decoder.composite) decoder.code_length = 1;
}

// A composite font's code length from its /Encoding: two bytes for the
// Identity and other named CMaps, else the one length of an embedded CMap's
// code-space ranges (0 when they differ).
void apply_composite_encoding(std::string_view font_text, const ObjectIndex& index,
                              const SharedFontParts* shared, FontDecoder& decoder) {
  decoder.code_length = kCompositeCodeLength;
  const auto number = parse_direct_ref_after_key(font_text, "/Encoding");
  if (!number) return;
  const SharedCMap encoding = cmap_stream(*number, index, shared);
  if (encoding == nullptr || encoding->code_space.empty()) return;
  const std::size_t length = encoding->code_space.front().length;
  const bool one_length = std::all_of(encoding->code_space.begin(), encoding->code_space.end(),
                                      [&](const CodeSpaceRange& range) { return range.length == length; });
  decoder.code_length = one_length ? length : 0;
}

// The string written right after key, "(Japan1)" read as "Japan1"; empty
// when there is none. Collection names need no escapes.
std::string_view literal_after_key(std::string_view text, std::string_view key) {
  const std::optional<std::string_view> from = from_whole_key(text, key);
  if (!from) return {};
  const std::size_t open = skip_pdf_white_space(*from, key.size());
  if (open >= from->size() || (*from)[open] != '(') return {};
  const std::size_t close = from->find(')', open + 1);
  if (close == std::string_view::npos || close - open > kMaxCollectionNameLength) return {};
  return from->substr(open + 1, close - open - 1);
}

// The character collection of a composite font whose codes are CIDs
// (/Identity-H or /Identity-V), from its descendant's /CIDSystemInfo: the
// text of fonts that carry no ToUnicode map then comes from the collection.
void apply_cid_collection(std::string_view font_text, const ObjectIndex& index, FontDecoder& decoder) {
  const std::optional<std::string> encoding = parse_name_after(font_text, "/Encoding");
  if (encoding != "Identity-H" && encoding != "Identity-V") return;
  const std::vector<std::uint32_t> refs = parse_refs_after_key(font_text, "/DescendantFonts");
  const PdfObject* descendant = refs.empty() ? nullptr : index.find(refs.front());
  if (descendant == nullptr) return;
  std::string_view info = descendant->text();
  if (const auto number = parse_direct_ref_after_key(info, "/CIDSystemInfo")) {
    const PdfObject* object = index.find(*number);
    if (object == nullptr) return;
    info = object->text();
  }
  decoder.cid_collection = cid_collection_of(literal_after_key(info, "/Ordering"));
}

// A simple font's base encoding: the one it names, else the built-in
// encoding of its embedded program.
void apply_base_encoding(std::string_view font_text, const ObjectIndex& index, const SharedFontParts* shared,
                         bool type3, FontDecoder& decoder) {
  if (const auto name = base_encoding_name(font_text, index)) {
    decoder.base_encoding = named_encoding_texts(*name);
    return;
  }
  if (type3) return;
  const auto program = builtin_encoding_program(font_text, index);
  if (!program) return;
  // Shared parts hold every program their fonts name that could be read.
  if (shared != nullptr) {
    const auto found = shared->programs.find(*program);
    if (found != shared->programs.end()) decoder.base_encoding = found->second;
    return;
  }
  decoder.base_encoding = read_builtin_encoding(*program, index);
}

// Whether a simple font's ToUnicode map leaves out a code the font has a
// glyph (a width) for, as dvipdfmx maps only the glyphs whose names say too little.
bool to_unicode_leaves_glyphs_out(const FontDecoder& decoder) {
  if (decoder.to_unicode == nullptr || decoder.to_unicode->fixed != 1) return false;
  for (int code = 0; code < 256; ++code) {
    if (!(decoder.widths.written_byte(static_cast<std::uint8_t>(code)) > 0)) continue;
    const char byte = static_cast<char>(code);
    if (!decoder.to_unicode->codes.contains(std::string_view(&byte, 1))) return true;
  }
  return false;
}

// The codes such a map leaves out read through the built-in encoding of the
// embedded program, as they would without any map ("period" at 0x3A of a
// TeX math font, not ":").
void apply_partial_to_unicode_fallback(std::string_view font_text, const ObjectIndex& index,
                                       FontDecoder& decoder) {
  if (decoder.base_encoding != nullptr || !to_unicode_leaves_glyphs_out(decoder)) return;
  if (const auto program = embedded_encoding_program(font_text, index))
    decoder.base_encoding = read_builtin_encoding(*program, index);
}

// The items of the array starting at the text's first byte, numbers or not.
std::vector<Operand> array_items(std::optional<std::string_view> array_text) {
  if (!array_text) return {};
  std::optional<Operand> array = array_at(*array_text, 0);
  if (!array) return {};
  return std::move(array->items);
}

// /Widths: the width of each code from /FirstChar on, keyed by code.
void apply_simple_widths(std::string_view text, const ObjectIndex& index, FontDecoder& decoder) {
  const auto first_char = parse_number_after(text, "/FirstChar");
  if (!first_char) return;
  const std::vector<Operand> widths = array_items(array_text_after_key(text, "/Widths", index));
  const float clamped = std::isnan(*first_char) ? 0.0f : std::clamp(*first_char, 0.0f, 255.0f);
  const std::size_t first = static_cast<std::size_t>(clamped);
  for (std::size_t i = 0; i < widths.size() && first + i <= 255; ++i) {
    if (widths[i].is_number())
      decoder.widths.set_byte(static_cast<std::uint8_t>(first + i), widths[i].number);
  }
}

std::vector<CodeWidthRange> parse_w_array(const std::vector<Operand>& items) {
  std::vector<CodeWidthRange> ranges;
  auto code_of = [](float value) {
    return static_cast<std::uint32_t>(std::min<std::int64_t>(truncated(value), UINT32_MAX));
  };
  std::size_t i = 0;
  while (i < items.size()) {
    if (items[i].is_number() && i + 1 < items.size() && items[i + 1].is_array()) {
      const std::int64_t first = truncated(items[i].number);
      const std::vector<Operand>& widths = items[i + 1].items;
      for (std::size_t k = 0; first >= 0 && k < widths.size(); ++k) {
        const std::int64_t code = first + static_cast<std::int64_t>(k);
        if (widths[k].is_number() && code <= UINT32_MAX)
          ranges.push_back(
              {static_cast<std::uint32_t>(code), static_cast<std::uint32_t>(code), widths[k].number});
      }
      i += 2;
      continue;
    }
    if (i + 2 < items.size() && items[i].is_number() && items[i + 1].is_number() &&
        items[i + 2].is_number()) {
      const std::int64_t low = truncated(items[i].number);
      const std::int64_t high = truncated(items[i + 1].number);
      if (low >= 0 && low <= high && high - low < kMaxWidthRange) {
        ranges.push_back({code_of(items[i].number), code_of(items[i + 1].number), items[i + 2].number});
        i += 3;
        continue;
      }
    }
    ++i;
  }
  return ranges;
}

// A Type0 font's widths by CID, from its descendant's /W and /DW.
void apply_composite_widths(std::string_view font_text, const ObjectIndex& index, FontDecoder& decoder) {
  const std::vector<std::uint32_t> refs = parse_refs_after_key(font_text, "/DescendantFonts");
  const PdfObject* descendant = refs.empty() ? nullptr : index.find(refs.front());
  if (descendant == nullptr) return;
  const std::string_view text = descendant->text();
  const std::vector<Operand> items = array_items(array_text_after_key(text, "/W", index));
  decoder.widths.set_ranges(parse_w_array(items));
  const auto default_width = parse_number_after(from_whole_key(text, "/DW").value_or(""), "/DW");
  // Codes /W leaves out advance by /DW, 1000 unless given; a font that
  // states neither keeps the rough widths.
  if (default_width) {
    decoder.widths.set_missing(*default_width);
  } else if (!items.empty()) {
    decoder.widths.set_missing(kDefaultCompositeWidth);
  }
}

// A Type 3 font's widths are in its glyph space: /FontMatrix takes them to text space.
void apply_type3_matrix(std::string_view text, FontDecoder& decoder) {
  const auto matrix = parse_number_array_after(text, "/FontMatrix");
  if (!matrix || matrix->empty()) return;
  const float scale = matrix->front() * 1000;
  if (std::isfinite(scale) && scale != 0) decoder.widths.scale(scale);
}

// The width of a glyph whose text is one space: code 32 when it is one, else the lowest such code.
// A simple font's space must have a width of its own: a subset without one
// would take /MissingWidth, which Ghostscript writes as a whole em.
void find_space_width(FontDecoder& decoder) {
  auto space_of = [&](std::string_view bytes) {
    float width = NAN;
    for_each_glyph(bytes, &decoder, [&](const Glyph& glyph) {
      if (glyph.length != bytes.size() || glyph.text != " ") return;
      width = decoder.composite ? decoder.widths.of(glyph.code)
                                : decoder.widths.written_byte(static_cast<std::uint8_t>(glyph.code));
    });
    return width;
  };
  if (!decoder.composite) {
    decoder.space_width = space_of(" ");
    for (int code = 0; code < 256 && std::isnan(decoder.space_width); ++code) {
      const char byte = static_cast<char>(code);
      decoder.space_width = space_of(std::string_view(&byte, 1));
    }
    // Subsets often drop the space; a fixed-pitch font's glyph width then
    // tells how wide a word gap inside its strings is.
    if (std::isnan(decoder.space_width))
      decoder.fixed_pitch = decoder.widths.common_width(kMinFixedPitchGlyphs);
    return;
  }
  if (decoder.to_unicode != nullptr) {
    for (std::string_view key : decoder.to_unicode->space_codes) {
      decoder.space_width = space_of(key);
      if (!std::isnan(decoder.space_width)) return;
    }
  }
  const float pitch = decoder.widths.common_width(kMinFixedPitchGlyphs);
  if (pitch < kFullWidthGlyph) decoder.fixed_pitch = pitch;
}

// The table of every byte's glyph, when the font's codes are all one byte:
// the same texts and widths the glyph walk finds code by code.
std::shared_ptr<const ByteGlyphs> byte_glyph_table(const FontDecoder& decoder) {
  const bool mapped = decoder.to_unicode != nullptr && !decoder.to_unicode->codes.empty();
  if (mapped ? decoder.code_length != 1 : decoder.code_length > 1) return nullptr;
  auto table = std::make_shared<ByteGlyphs>();
  table->utf16_marked = !mapped && !decoder.has_encoding();
  std::array<std::size_t, 256> starts{};
  for (int code = 0; code < 256; ++code) {
    const char byte = static_cast<char>(code);
    starts[code] = table->storage.size();
    for_each_glyph(std::string_view(&byte, 1), &decoder, [&](const Glyph& glyph) {
      table->storage += glyph.text;
      table->width[code] = glyph.width;
    });
  }
  for (int code = 0; code < 256; ++code) {
    const std::size_t end = code == 255 ? table->storage.size() : starts[code + 1];
    table->text[code] = std::string_view(table->storage).substr(starts[code], end - starts[code]);
  }
  return table;
}

}  // namespace

std::string FontDecoder::decode_byte(std::uint8_t byte) const {
  return std::string(byte_text(byte));
}

std::string_view FontDecoder::byte_text(std::uint8_t byte) const {
  if (const auto found = differences.find(byte); found != differences.end()) return found->second;
  if (base_encoding != nullptr && !(*base_encoding)[byte].empty()) return (*base_encoding)[byte];
  return detail::latin1_text(byte);
}

SharedFontParts read_shared_font_parts(const std::vector<std::uint32_t>& fonts, const ObjectIndex& index,
                                       std::size_t threads) {
  std::set<std::uint32_t> numbers;
  std::set<std::uint32_t> programs;
  for (std::uint32_t number : fonts) {
    const PdfObject* font = index.find(number);
    if (font == nullptr) continue;
    const std::string_view text = font->text();
    if (const auto cmap = stream_after_key(text, "/ToUnicode")) numbers.insert(*cmap);
    const std::optional<std::string> subtype = parse_name_after(text, "/Subtype");
    if (subtype == "Type0") {
      if (const auto encoding = parse_direct_ref_after_key(text, "/Encoding")) numbers.insert(*encoding);
    } else if (subtype != "Type3") {
      if (const auto program = builtin_encoding_program(text, index)) programs.insert(*program);
    }
  }
  const std::vector<std::uint32_t> ordered(numbers.begin(), numbers.end());
  std::vector<SharedCMap> cmaps = util::parallel_map(
      ordered, [&](std::uint32_t number) { return cmap_stream(number, index, nullptr); }, threads);
  SharedFontParts parts;
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    if (cmaps[i] != nullptr) parts.cmaps.emplace(ordered[i], std::move(cmaps[i]));
  }
  const std::vector<std::uint32_t> ordered_programs(programs.begin(), programs.end());
  std::vector<SharedEncodingTexts> encodings = util::parallel_map(
      ordered_programs, [&](std::uint32_t number) { return read_builtin_encoding(number, index); }, threads);
  for (std::size_t i = 0; i < ordered_programs.size(); ++i) {
    if (encodings[i] != nullptr) parts.programs.emplace(ordered_programs[i], std::move(encodings[i]));
  }
  return parts;
}

FontDecoder font_decoder(const PdfObject& font, const ObjectIndex& index, const SharedFontParts* shared) {
  FontDecoder decoder;
  const std::string_view text = font.text();
  if (const auto number = parse_direct_ref_after_key(text, "/Encoding")) {
    if (const PdfObject* encoding = index.find(*number))
      decoder.differences = parse_encoding_differences(encoding->text());
  }
  if (decoder.differences.empty()) decoder.differences = parse_encoding_differences(text);
  const std::optional<std::string> subtype = parse_name_after(text, "/Subtype");
  decoder.composite = subtype == "Type0";
  if (!decoder.composite) apply_base_encoding(text, index, shared, subtype == "Type3", decoder);
  if (decoder.composite) {
    apply_composite_encoding(text, index, shared, decoder);
    apply_cid_collection(text, index, decoder);
    apply_composite_widths(text, index, decoder);
  } else {
    apply_simple_widths(text, index, decoder);
  }
  apply_name_style(text, decoder);
  apply_descriptor(text, index, decoder);
  if (subtype == "Type3") apply_type3_matrix(text, decoder);
  apply_to_unicode(text, index, shared, decoder);
  if (!decoder.composite && subtype != "Type3") apply_partial_to_unicode_fallback(text, index, decoder);
  find_space_width(decoder);
  decoder.byte_glyphs = byte_glyph_table(decoder);
  return decoder;
}

}  // namespace scrivex_core::pdf
