/*
 * Reads a Type 1 font's built-in encoding from the clear-text part of its program with the
 * content-stream lexer, either as the StandardEncoding keyword or as dup/put entries up to def.
 */
#include <cstddef>

#include "core/pdf/content/content_parser.hpp"
#include "core/pdf/font_programs/builtin_encoding.hpp"
#include "core/pdf/fonts/font_tables.hpp"

namespace scrivex_core::pdf {
namespace {

// The encoding is in the clear-text part, before the encrypted one.
constexpr std::string_view kEncryptedPartStart = "eexec";

}  // namespace

std::optional<GlyphNameEncoding> type1_builtin_encoding(std::string_view program) {
  // Without eexec the whole program is searched.
  program = program.substr(0, program.find(kEncryptedPartStart));
  const std::size_t key = program.find("/Encoding");
  if (key == std::string_view::npos) return std::nullopt;
  // Lexing starts right after the first /Encoding key.
  ContentParser lexer(program, key + std::string_view("/Encoding").size());
  RawToken token = lexer.next_raw_token();
  GlyphNameEncoding encoding;
  if (token.kind == RawToken::Kind::Operator && token.bytes == "StandardEncoding") {
    const auto standard = font_tables::standard_encoding();
    for (std::size_t code = 0; code < encoding.size(); ++code) encoding[code] = std::string(standard[code]);
    return encoding;
  }
  // "dup <code> /<name> put" entries up to the "def" that ends the array.
  RawToken last[3];
  bool any = false;
  // The last three tokens slide along; a put completes an entry only when they are dup, a number 0
  // to 255 and a name other than .notdef. Example: dup 65 /A put gives code 65 the name A.
  for (; token.kind != RawToken::Kind::End; token = lexer.next_raw_token()) {
    if (token.kind == RawToken::Kind::Operator && token.bytes == "def") break;
    if (token.kind == RawToken::Kind::Operator && token.bytes == "put" &&
        last[0].kind == RawToken::Kind::Operator && last[0].bytes == "dup" &&
        last[1].kind == RawToken::Kind::Number && last[1].number >= 0 && last[1].number <= 255 &&
        last[2].kind == RawToken::Kind::Name && last[2].bytes != ".notdef") {
      encoding[static_cast<std::size_t>(last[1].number)] = std::string(last[2].bytes);
      any = true;
    }
    last[0] = last[1];
    last[1] = last[2];
    last[2] = token;
  }
  // An /Encoding with no entries gives nothing rather than an all-empty table.
  if (!any) return std::nullopt;
  return encoding;
}

}  // namespace scrivex_core::pdf
