#include "core/pdf/layout/accents.hpp"

#include <unicode/unorm2.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::pdf::detail {
namespace {

constexpr char32_t kFirstCombining = 0x0300;
constexpr char32_t kLastCombining = 0x036F;

// Accent glyphs that Unicode gives no decomposition: fonts name them
// circumflex, caron, grave, asciicircum and asciitilde.
constexpr std::array<std::pair<char32_t, char32_t>, 5> kUndecomposedAccents = {{
    {0x02C6, 0x0302},
    {0x02C7, 0x030C},
    {0x0060, 0x0300},
    {0x005E, 0x0302},
    {0x007E, 0x0303},
}};

// ASCII signs that fonts also name as accents (grave, asciicircum, asciitilde).
constexpr std::string_view kAsciiAccents = "`^~";

// The bytes that can start an accent: the ASCII ones and every byte outside ASCII.
constexpr std::array<bool, 256> kAccentBytes = [] {
  std::array<bool, 256> table{};
  for (const char c : kAsciiAccents) table[static_cast<unsigned char>(c)] = true;
  for (std::size_t byte = 0x80; byte < table.size(); ++byte) table[byte] = true;
  return table;
}();

bool is_accent_byte(char c) {
  return kAccentBytes[static_cast<unsigned char>(c)];
}

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_combining(char32_t c) {
  return c >= kFirstCombining && c <= kLastCombining;
}

// A spacing accent decomposes (compatibly) to a space and its combining mark.
std::optional<char32_t> mark_of_spacing_accent(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfkc = unorm2_getNFKCInstance(&status);
  if (U_FAILURE(status)) return std::nullopt;
  UChar decomposition[8];
  const int32_t length = unorm2_getRawDecomposition(nfkc, static_cast<UChar32>(c), decomposition, 8, &status);
  if (U_FAILURE(status) || length != 2 || decomposition[0] != u' ') return std::nullopt;
  const char32_t mark = decomposition[1];
  if (!is_combining(mark)) return std::nullopt;
  return mark;
}

}  // namespace

std::optional<char32_t> combining_accent(char32_t c) {
  if (is_combining(c)) return c;
  for (const auto& [accent, mark] : kUndecomposedAccents) {
    if (c == accent) return mark;
  }
  if (c < 0xA0) return std::nullopt;
  return mark_of_spacing_accent(c);
}

std::optional<char32_t> compose_accent(char32_t base, char32_t accent) {
  const std::optional<char32_t> mark = combining_accent(accent);
  if (!mark) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  if (U_FAILURE(status)) return std::nullopt;
  const UChar32 composed = unorm2_composePair(nfc, static_cast<UChar32>(base), static_cast<UChar32>(*mark));
  if (composed < 0) return std::nullopt;
  return static_cast<char32_t>(composed);
}

void compose_accents_in_run(std::string& text) {
  // Spacing accents outside ASCII are encoded from two bytes up.
  if (std::none_of(text.begin(), text.end(), is_accent_byte)) return;
  std::string out;
  out.reserve(text.size());
  const std::string_view view = text;
  std::size_t pos = 0;
  bool changed = false;
  bool after_letter = false;
  while (pos < view.size()) {
    // Plain ASCII letters and signs are taken as they are.
    if (const char c = view[pos]; !is_accent_byte(c)) {
      after_letter = is_ascii_letter(c);
      out.push_back(c);
      ++pos;
      continue;
    }
    const util::DecodedChar accent = util::decode_utf8_at(view, pos);
    const std::size_t next = pos + accent.length;
    // ASCII signs only inside a word ("cr`eme"): at a word's start they are
    // quotes, carets and tildes of code.
    const bool candidate = accent.valid && !is_combining(accent.value) && next < view.size() &&
                           (accent.value >= 0x80 ||
                            (after_letter && accent.value < 0x80 &&
                             kAsciiAccents.find(static_cast<char>(accent.value)) != std::string_view::npos));
    if (candidate) {
      const util::DecodedChar letter = util::decode_utf8_at(view, next);
      const std::optional<char32_t> composed = letter.valid && util::is_alphabetic(letter.value)
                                                   ? compose_accent(letter.value, accent.value)
                                                   : std::nullopt;
      if (composed) {
        util::append_utf8(out, *composed);
        pos = next + letter.length;
        changed = true;
        after_letter = true;
        continue;
      }
    }
    after_letter = accent.valid && util::is_alphabetic(accent.value);
    out.append(view.substr(pos, accent.length));
    pos = next;
  }
  if (changed) text = std::move(out);
}

}  // namespace scrivex_core::pdf::detail
