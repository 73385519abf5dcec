// Decoding shown strings to text, and the /Differences array.
#include <algorithm>

#include "core/pdf/fonts/cmap.hpp"
#include "core/pdf/content/content_parser.hpp"
#include "core/pdf/fonts/font_decoder.hpp"
#include "core/pdf/fonts/glyph_names.hpp"
#include "core/pdf/fonts/glyphs.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::pdf {
namespace {

// Numbers in a /Differences array are clamped to this value, so the conversion to a 32-bit code
// never sees an out-of-range float.
constexpr float kMaxDifferencesCode = 65535;

}  // namespace

void append_pdf_text(std::string& out, std::string_view bytes, const FontDecoder* decoder) {
  for_each_glyph(bytes, decoder, [&](const Glyph& glyph) { out += glyph.text; });
}

std::string decode_pdf_text(std::string_view bytes, const FontDecoder* decoder) {
  std::string text;
  append_pdf_text(text, bytes, decoder);
  return text;
}

// Reads the first "/Differences" array. A number sets the next code, and each following name fills
// that code and advances it. Example: [32 /space /exclam] gives codes 32 and 33.
std::map<std::uint8_t, std::string> parse_encoding_differences(std::string_view text) {
  std::map<std::uint8_t, std::string> differences;
  const std::size_t key = text.find("/Differences");
  if (key == std::string_view::npos) return differences;
  const std::size_t open = text.find('[', key);
  if (open == std::string_view::npos) return differences;
  ContentParser parser(text, open);
  const ContentToken token = parser.next_operand_or_operator();
  if (token.kind != ContentToken::Kind::Operand || !token.operand.is_array()) return differences;
  std::optional<std::uint32_t> code;
  for (const Operand& item : token.operand.items) {
    if (item.is_number()) {
      // Negative numbers are ignored and keep the current code; fractions are truncated by the
      // cast.
      if (item.number >= 0) code = static_cast<std::uint32_t>(std::min(item.number, kMaxDifferencesCode));
    } else if (item.is_name() && code) {
      // Names past 255 are read but stored nowhere. A name that does not resolve still uses up a
      // code, and a later entry for a code replaces an earlier one.
      if (*code <= 255) {
        if (auto resolved = resolve_glyph_name(item.text)) {
          differences.insert_or_assign(static_cast<std::uint8_t>(*code), std::move(*resolved));
        }
      }
      // After 65535 the code is cleared, so names are skipped until a new number appears.
      code = *code == 65535 ? std::nullopt : std::optional<std::uint32_t>(*code + 1);
    }
  }
  return differences;
}

}  // namespace scrivex_core::pdf
