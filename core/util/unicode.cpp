/*
 * Implements the Unicode character tests, lower-casing, trimming, word splitting and line
 * splitting over UTF-8 views. Each routine settles ASCII bytes inline and decodes only non-ASCII
 * bytes through decode_utf8_at, asking ICU about characters from U+0080 up. Trimming and splitting
 * return views into the caller's text, so their results last only as long as that text. next_word
 * drives split_whitespace, and char_start_before lets trim_end step backwards one character at a
 * time.
 */
#include "core/util/unicode.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "core/util/next_word.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::util {
namespace {

// Finds the first (from the front) or last (from the back) non-white-space
// character; returns the byte offset just past the trimmed region.
std::size_t leading_space_length(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (!is_ascii_white_space(byte)) break;
      ++pos;
      continue;
    }
    const DecodedChar decoded = decode_utf8_at(text, pos);
    // An invalid sequence ends the run even where it decodes to a value, so malformed bytes stay
    // inside the trimmed view.
    if (!is_white_space(decoded.value) || !decoded.valid) break;
    pos += decoded.length;
  }
  return pos;
}

// Requires end > 0. Steps back over continuation bytes to the lead byte of the last character, at
// most three bytes before end - 1; for C3 A9 with end 2 it returns 0.
std::size_t char_start_before(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
  return start;
}

}  // namespace

bool non_ascii_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

bool non_ascii_alphabetic(char32_t c) { return u_isUAlphabetic(static_cast<UChar32>(c)); }

bool is_numeric(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_lowercase(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z';
  return u_isULowercase(static_cast<UChar32>(c));
}

bool is_alphanumeric(char32_t c) { return is_alphabetic(c) || is_numeric(c); }

void append_lowercase(std::string& out, char32_t c) {
  if (c < 0x80) {
    // Adding 32 moves 'A' (0x41) to 'a' (0x61).
    out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
    return;
  }
  UChar source[2];
  int32_t source_length = 0;
  // Writes one UTF-16 unit, or a surrogate pair for c above U+FFFF, so two units are enough.
  U16_APPEND_UNSAFE(source, source_length, static_cast<UChar32>(c));
  UChar lowered[8];
  UErrorCode status = U_ZERO_ERROR;
  // The root locale gives the language-independent full mapping (U+0130 becomes "i̇").
  const int32_t length = u_strToLower(lowered, 8, source, source_length, "", &status);
  // A failed or oversized mapping keeps the character unchanged rather than dropping it.
  if (U_FAILURE(status) || length > 8) {
    append_utf8(out, c);
    return;
  }
  for (int32_t i = 0; i < length;) {
    UChar32 lowered_char;
    U16_NEXT(lowered, i, length, lowered_char);
    append_utf8(out, static_cast<char32_t>(lowered_char));
  }
}

std::string to_lowercase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for_each_char(text, [&](char32_t c) { append_lowercase(out, c); });
  return out;
}

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

std::string_view trim_start(std::string_view text) { return text.substr(leading_space_length(text)); }

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const auto last = static_cast<unsigned char>(text[end - 1]);
    if (last < 0x80) {
      if (!is_ascii_white_space(last)) break;
      --end;
      continue;
    }
    const std::size_t start = char_start_before(text, end);
    const DecodedChar decoded = decode_utf8_at(text, start);
    // A decoded length other than end - start means the bytes before end are not one whole
    // character, such as stray continuation bytes, so trimming stops there. Example: E3 80 80
    // (U+3000) with end 3 gives start 0, length 3, valid space, so end becomes 0.
    if (decoded.length != end - start || !decoded.valid || !is_white_space(decoded.value)) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

// The empty text is blank, since 0 equals its size.
bool is_blank(std::string_view text) { return leading_space_length(text) == text.size(); }

namespace {

// The byte length of the white-space character at pos, or 0 when there is none.
std::size_t white_space_length_at(std::string_view text, std::size_t pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) return is_ascii_white_space(byte) ? 1 : 0;
  const DecodedChar decoded = decode_utf8_at(text, pos);
  return decoded.valid && is_white_space(decoded.value) ? decoded.length : 0;
}

// Where the character at pos ends (an invalid byte is a character of its own).
std::size_t char_end_at(std::string_view text, std::size_t pos) {
  if (static_cast<unsigned char>(text[pos]) < 0x80) return pos + 1;
  return pos + decode_utf8_at(text, pos).length;
}

}  // namespace

std::vector<std::string_view> split_whitespace(std::string_view text) {
  std::vector<std::string_view> words;
  // About one word in eight bytes of running text: most lines need no regrowth.
  words.reserve(text.size() / 8 + 1);
  std::size_t pos = 0;
  while (const auto word = next_word(text, pos)) words.push_back(*word);
  return words;
}

// Returns nothing only once rest is empty, so a final "\n" yields no extra empty line. For
// "a\r\nb" it returns "a" and leaves "b"; a last line without "\n" keeps any "\r".
std::optional<std::string_view> next_line(std::string_view& rest) {
  if (rest.empty()) return std::nullopt;
  const std::size_t end = rest.find('\n');
  std::string_view line = rest.substr(0, end);
  if (end == std::string_view::npos) {
    rest = {};
    return line;
  }
  rest.remove_prefix(end + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

std::optional<std::string_view> next_word(std::string_view text, std::size_t& pos) {
  while (pos < text.size()) {
    // Leading white space is skipped here, so a word never starts with it.
    if (const std::size_t space = white_space_length_at(text, pos)) {
      pos += space;
      continue;
    }
    const std::size_t word_start = pos;
    // The first character is taken whole, so an invalid lead byte still opens a word and pos
    // always advances.
    pos = char_end_at(text, pos);
    while (pos < text.size()) {
      // ASCII, most of any word, is settled without decoding.
      const auto byte = static_cast<unsigned char>(text[pos]);
      if (byte < 0x80) {
        if (is_ascii_white_space(byte)) break;
        ++pos;
      } else {
        if (white_space_length_at(text, pos) != 0) break;
        pos = char_end_at(text, pos);
      }
    }
    return text.substr(word_start, pos - word_start);
  }
  return std::nullopt;
}

// Counts each change from white space, or from the start, to a non-space character: "  a b " gives
// 2.
std::uint64_t count_words(std::string_view text) {
  std::uint64_t count = 0;
  bool in_word = false;
  for_each_char(text, [&](char32_t c) {
    const bool space = is_white_space(c);
    if (!space && !in_word) ++count;
    in_word = !space;
  });
  return count;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Only a line ended by "\n" loses its "\r"; "a\r" at the very end stays as it is.
    if (!last && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace scrivex_core::util
