/*
 * Tolerant searches in the text of dictionaries. A lookup finds its key either as a plain
 * substring (after_key) or as a whole token (from_whole_key), then reads what follows: a number,
 * an array, a name or an "N G R" reference matched by reference_at, which yields the object number
 * and drops the generation. Indirect values are followed through ObjectIndex to the object's
 * text(). Absent or malformed values give nothing or an empty container, never an error.
 */
#include "core/pdf/objects/lookups.hpp"

#include "core/pdf/objects/syntax.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::pdf {
namespace {

// Characters that may appear in a number token; parse_pdf_float decides whether the run they form
// is a number, so "-" alone gives nothing.
constexpr bool is_number_char(char c) {
  return is_digit(c) || c == '+' || c == '-' || c == '.';
}

// Delimiters that end a name; white space ends it too, but is tested as Unicode in
// parse_name_after.
constexpr bool ends_name(char c) {
  return c == '(' || c == ')' || c == '/' || c == '<' || c == '>' || c == '[' || c == ']';
}

// The text after the first occurrence of key, or nothing.
std::optional<std::string_view> after_key(std::string_view text, std::string_view key) {
  const std::size_t found = text.find(key);
  if (found == std::string_view::npos) return std::nullopt;
  return text.substr(found + key.size());
}

// A digit run as a 32-bit object number (the low 32 bits of its value).
std::uint32_t wrapping_u32(std::string_view digits) {
  std::uint32_t value = 0;
  // Unsigned arithmetic wraps modulo 2^32: "4294967297" gives 1.
  for (char c : digits) value = value * 10 + static_cast<std::uint32_t>(c - '0');
  return value;
}

// Matches "N <ws> G <ws> R" at pos. On success returns N and sets pos after
// the "R"; on failure leaves pos at the end of the leading digit run.
std::optional<std::uint32_t> reference_at(std::string_view text, std::size_t& pos) {
  // pos moves to the end of the digit run before the rest is matched, so a caller scanning text
  // always advances even when the match fails.
  const std::size_t number_length = digit_run_length(text, pos);
  if (number_length == 0) return std::nullopt;
  const std::string_view number = text.substr(pos, number_length);
  std::size_t at = pos + number_length;
  pos = at;
  // At least one white-space character is required between the number and the generation, and
  // between the generation and "R": "3 0R" does not match, "10 0 R" gives 10 with pos after the
  // "R".
  std::size_t ws = skip_pdf_white_space(text, at);
  if (ws == at) return std::nullopt;
  const std::size_t generation_length = digit_run_length(text, ws);
  if (generation_length == 0) return std::nullopt;
  at = ws + generation_length;
  ws = skip_pdf_white_space(text, at);
  if (ws == at || ws >= text.size() || text[ws] != 'R') return std::nullopt;
  pos = ws + 1;
  return wrapping_u32(number);
}

// The first reference anywhere in text.
std::optional<std::uint32_t> first_ref(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (!is_digit(text[pos])) {
      ++pos;
      continue;
    }
    // A failed match leaves pos past the digit run: every position inside
    // the run would fail the same way, so none is retried.
    if (auto number = reference_at(text, pos)) return number;
  }
  return std::nullopt;
}

bool is_all_unicode_white_space(std::string_view text) {
  // Empty text counts as all white space.
  bool all = true;
  util::for_each_char(text, [&](char32_t c) { all = all && util::is_white_space(c); });
  return all;
}

// Position of the first character that is not Unicode white space.
std::size_t skip_unicode_white_space(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    // Decoding one whole character at a time skips multi-byte white space such as U+00A0 in one
    // step.
    const util::DecodedChar decoded = util::decode_utf8_at(text, pos);
    if (!util::is_white_space(decoded.value)) break;
    pos += decoded.length;
  }
  return pos;
}

}  // namespace

std::optional<std::pair<std::uint64_t, std::size_t>> parse_unsigned_at(std::string_view text,
                                                                       std::size_t pos) {
  // pos equal to the size is allowed and gives a run of length 0, hence nothing.
  if (pos > text.size()) return std::nullopt;
  const std::size_t length = digit_run_length(text, pos);
  const auto value = parse_u64(text.substr(pos, length));
  // Nothing when no digit starts at pos or parse_u64 rejects the run.
  if (length == 0 || !value) return std::nullopt;
  return std::pair{*value, pos + length};
}

std::optional<float> parse_number_after(std::string_view text, std::string_view key) {
  const auto rest = after_key(text, key);
  if (!rest) return std::nullopt;
  std::size_t pos = 0;
  // The skipped brackets let the first element of an array serve as the value; only the first
  // number token is read.
  while (pos < rest->size() &&
         (is_pdf_white_space((*rest)[pos]) || (*rest)[pos] == '[' || (*rest)[pos] == ']')) {
    ++pos;
  }
  std::size_t end = pos;
  while (end < rest->size() && is_number_char((*rest)[end])) ++end;
  return parse_pdf_float(rest->substr(pos, end - pos));
}

std::optional<std::vector<float>> parse_number_array_after(std::string_view text, std::string_view key) {
  const auto rest = after_key(text, key);
  if (!rest) return std::nullopt;
  // Only an array right after the key is its value: "/MediaBox 3 0 R /Foo [1 2]" has none here.
  const std::size_t open = skip_pdf_white_space(*rest, 0);
  if (open >= rest->size() || (*rest)[open] != '[') return std::nullopt;
  // The array ends at the first "]" after its "[", so a nested array cuts it short.
  const std::size_t close = rest->find(']', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::vector<float> values;
  for (std::string_view token : util::split_whitespace(rest->substr(open + 1, close - open - 1))) {
    if (const auto value = parse_pdf_float(token)) values.push_back(*value);
  }
  return values;
}

std::optional<std::string_view> from_whole_key(std::string_view text, std::string_view key) {
  std::size_t found = text.find(key);
  // A match followed by a character that is not a delimiter is part of a longer key, so the search
  // resumes after it: in "/WMode 1 /W [1 2]" the "/WMode" match is passed over. A match at the
  // very end of text counts as whole.
  while (found != std::string_view::npos && found + key.size() < text.size() &&
         !is_token_delimiter(text[found + key.size()])) {
    found = text.find(key, found + key.size());
  }
  if (found == std::string_view::npos) return std::nullopt;
  return text.substr(found);
}

std::optional<std::string_view> array_text_after_key(std::string_view whole, std::string_view key,
                                                     const ObjectIndex& index) {
  const auto from_key = from_whole_key(whole, key);
  if (!from_key) return std::nullopt;
  const std::string_view text = *from_key;
  // text starts at the key itself, so its value begins after key.size() bytes.
  const std::size_t value = skip_pdf_white_space(text, key.size());
  if (value < text.size() && text[value] == '[') return text.substr(value);
  std::size_t at = value;
  const auto number = reference_at(text, at);
  const PdfObject* object = number ? index.find(*number) : nullptr;
  if (object == nullptr) return std::nullopt;
  // text() may be a lossy copy when the body is not valid UTF-8.
  const std::string_view body = object->text();
  const std::size_t open = skip_pdf_white_space(body, 0);
  if (open >= body.size() || body[open] != '[') return std::nullopt;
  return body.substr(open);
}

std::vector<std::uint32_t> parse_refs(std::string_view text) {
  std::vector<std::uint32_t> refs;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (!is_digit(text[pos])) {
      ++pos;
      continue;
    }
    // reference_at advances pos past the digit run even on failure, so the loop always ends: "[3 0
    // R 7 0 R]" gives 3 and 7.
    if (auto number = reference_at(text, pos)) refs.push_back(*number);
  }
  return refs;
}

std::vector<std::uint32_t> parse_refs_after_key(std::string_view text, std::string_view key) {
  const auto rest = after_key(text, key);
  if (!rest) return {};
  const std::size_t open = rest->find('[');
  // The array counts only when nothing but white space comes before its "["; otherwise the first
  // reference anywhere after the key is taken, which may belong to a later key: "/Parent 2 0 R"
  // gives 2.
  if (open != std::string_view::npos && is_all_unicode_white_space(rest->substr(0, open))) {
    const std::size_t close = rest->find(']', open + 1);
    if (close != std::string_view::npos) return parse_refs(rest->substr(open + 1, close - open - 1));
  }
  if (const auto first = first_ref(*rest)) return {*first};
  return {};
}

std::optional<std::uint32_t> parse_direct_ref_after_key(std::string_view text, std::string_view key) {
  const auto rest = after_key(text, key);
  if (!rest) return std::nullopt;
  // Only PDF white space is skipped, so the reference must begin right after it.
  std::size_t pos = skip_pdf_white_space(*rest, 0);
  return reference_at(*rest, pos);
}

std::optional<std::string> parse_name_after(std::string_view text, std::string_view key) {
  const auto rest = after_key(text, key);
  if (!rest) return std::nullopt;
  // Unicode white space may come between the key and the slash.
  const std::size_t slash = skip_unicode_white_space(*rest, 0);
  if (slash >= rest->size() || (*rest)[slash] != '/') return std::nullopt;
  std::size_t pos = slash + 1;
  while (pos < rest->size()) {
    // Characters are decoded whole, so a multi-byte character stays in the name; "/Type /Page>>"
    // gives "Page".
    if (ends_name((*rest)[pos])) break;
    const util::DecodedChar decoded = util::decode_utf8_at(*rest, pos);
    if (util::is_white_space(decoded.value)) break;
    pos += decoded.length;
  }
  // A bare "/" gives nothing.
  if (pos == slash + 1) return std::nullopt;
  return std::string(rest->substr(slash + 1, pos - slash - 1));
}

NamedRefs parse_named_refs(std::string_view text) {
  NamedRefs refs;
  std::size_t pos = 0;
  while ((pos = text.find('/', pos)) != std::string_view::npos) {
    // "//" is passed over as a whole, so the second slash is not read as the start of a name.
    if (pos + 1 < text.size() && text[pos + 1] == '/') {
      pos += 2;
      continue;
    }
    const std::size_t start = ++pos;
    while (pos < text.size() && !is_token_delimiter(text[pos])) ++pos;
    if (pos == start) continue;
    std::size_t ref = skip_pdf_white_space(text, pos);
    // Only a name followed by a reference becomes an entry; a value name such as "/Font" in "/Type
    // /Font" is scanned on the next pass. A repeated name keeps its last reference.
    if (const auto number = reference_at(text, ref)) {
      refs.insert_or_assign(std::string(text.substr(start, pos - start)), *number);
      // Resuming after the "R" keeps the reference's digits from being scanned again.
      pos = ref;
    }
  }
  return refs;
}

std::optional<std::string_view> resolve_resource_body(std::string_view page_text, const ObjectIndex& index) {
  // Only an indirect /Resources is followed; an inline dictionary gives nothing.
  const auto number = parse_direct_ref_after_key(page_text, "/Resources");
  if (!number) return std::nullopt;
  const PdfObject* object = index.find(*number);
  if (object == nullptr) return std::nullopt;
  return object->text();
}

NamedRefs resolve_named_resource_refs(std::string_view resource_text, std::string_view key,
                                      const ObjectIndex& index) {
  const auto rest = after_key(resource_text, key);
  if (!rest) return {};
  // Only a dictionary right after the key is the inline one: in
  // "/Font 5 0 R /ExtGState << /Gs1 7 0 R >>" the graphics states are not fonts.
  const std::size_t open = skip_pdf_white_space(*rest, 0);
  if (rest->substr(open, 2) == "<<") {
    // The inline dictionary is taken to end at the first ">>", so a nested dictionary inside it
    // cuts it short.
    const std::size_t close = rest->find(">>", open + 2);
    if (close != std::string_view::npos) {
      NamedRefs inline_refs = parse_named_refs(rest->substr(open + 2, close - open - 2));
      // An inline dictionary with no entries falls through to the indirect lookup below.
      if (!inline_refs.empty()) return inline_refs;
    }
  }
  if (const auto number = parse_direct_ref_after_key(resource_text, key)) {
    if (const PdfObject* object = index.find(*number)) return parse_named_refs(object->text());
  }
  return {};
}

}  // namespace scrivex_core::pdf
