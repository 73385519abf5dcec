/*
 * Builds the per-code text tables of simple fonts and chooses their source. The four named
 * encodings are resolved through resolve_glyph_name once, on first use, and then shared. A font
 * program's own encoding is read only when the font names no base encoding, and
 * builtin_encoding_program also skips it when a ToUnicode map is present. read_builtin_encoding
 * decodes the program stream and reads it as CFF when the subtype is Type1C, or as Type 1 when no
 * subtype is given.
 */
#include "core/pdf/fonts/simple_encoding.hpp"

#include <array>
#include <memory>

#include "core/pdf/font_programs/builtin_encoding.hpp"
#include "core/pdf/fonts/font_tables.hpp"
#include "core/pdf/fonts/glyph_names.hpp"
#include "core/pdf/objects/lookups.hpp"
#include "core/pdf/objects/stream_decode.hpp"
#include "core/pdf/objects/syntax.hpp"

namespace scrivex_core::pdf {
namespace {

// The keys of a descriptor's embedded programs; the longer keys first, as
// "/FontFile" is also the start of the others.
constexpr std::array<std::string_view, 2> kProgramKeys = {"/FontFile3", "/FontFile"};

// Codes whose name is empty or does not resolve are left as the new table holds them. names needs
// at least as many entries as the table has.
template <typename Names>
SharedEncodingTexts texts_of(const Names& names) {
  auto texts = std::make_shared<EncodingTexts>();
  for (std::size_t code = 0; code < texts->size(); ++code) {
    if (names[code].empty()) continue;
    if (auto text = resolve_glyph_name(names[code])) (*texts)[code] = std::move(*text);
  }
  return texts;
}

}  // namespace

// Each table is built on the first call, and the same pointer is returned afterwards; an unknown
// name gives null.
SharedEncodingTexts named_encoding_texts(std::string_view name) {
  static const SharedEncodingTexts standard = texts_of(font_tables::standard_encoding());
  static const SharedEncodingTexts win_ansi = texts_of(font_tables::win_ansi_encoding());
  static const SharedEncodingTexts mac_roman = texts_of(font_tables::mac_roman_encoding());
  static const SharedEncodingTexts pdf_doc = texts_of(font_tables::pdf_doc_encoding());
  if (name == "StandardEncoding") return standard;
  if (name == "WinAnsiEncoding") return win_ansi;
  if (name == "MacRomanEncoding") return mac_roman;
  if (name == "PDFDocEncoding") return pdf_doc;
  return nullptr;
}

// Tries a name written directly after /Encoding, then the /BaseEncoding of an encoding dictionary
// it refers to, then a /BaseEncoding written inline. A referenced object that is missing gives
// nothing.
std::optional<std::string> base_encoding_name(std::string_view font_text, const ObjectIndex& index) {
  if (auto named = parse_name_after(font_text, "/Encoding")) return named;
  if (const auto number = parse_direct_ref_after_key(font_text, "/Encoding")) {
    const PdfObject* dictionary = index.find(*number);
    return dictionary != nullptr ? parse_name_after(dictionary->text(), "/BaseEncoding") : std::nullopt;
  }
  return parse_name_after(font_text, "/BaseEncoding");  // an inline encoding dictionary
}

std::optional<std::uint32_t> builtin_encoding_program(std::string_view font_text, const ObjectIndex& index) {
  // A ToUnicode map gives the text; the program would cost a decompression for nothing.
  if (!parse_refs_after_key(font_text, "/ToUnicode").empty()) return std::nullopt;
  return embedded_encoding_program(font_text, index);
}

std::optional<std::uint32_t> embedded_encoding_program(std::string_view font_text, const ObjectIndex& index) {
  if (base_encoding_name(font_text, index)) return std::nullopt;
  const auto descriptor_number = parse_direct_ref_after_key(font_text, "/FontDescriptor");
  const PdfObject* descriptor = descriptor_number ? index.find(*descriptor_number) : nullptr;
  if (descriptor == nullptr) return std::nullopt;
  // /FontFile3 is tried first, so it wins when a descriptor has both keys.
  for (std::string_view key : kProgramKeys) {
    const auto from_key = from_whole_key(descriptor->text(), key);
    if (auto program = from_key ? parse_direct_ref_after_key(*from_key, key) : std::nullopt) return program;
  }
  return std::nullopt;
}

// Gives null for a missing object, a failed decode, a stream with no data, or a subtype other than
// Type1C or none.
SharedEncodingTexts read_builtin_encoding(std::uint32_t program, const ObjectIndex& index) {
  const PdfObject* object = index.find(program);
  if (object == nullptr) return nullptr;
  Result<std::optional<std::string>> data = decode_stream_object(object->body());
  if (!data || !data.value()) return nullptr;
  const std::string& bytes = *data.value();
  const std::optional<std::string> subtype = parse_name_after(object->text(), "/Subtype");
  std::optional<GlyphNameEncoding> names;
  if (subtype == "Type1C") {
    names = cff_builtin_encoding(bytes);
  } else if (!subtype) {
    names = type1_builtin_encoding(bytes);
  }
  return names ? texts_of(*names) : nullptr;
}

}  // namespace scrivex_core::pdf
