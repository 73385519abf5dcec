/*
 * Reads PDF values into PdfValue trees by recursive descent. read_value picks a dictionary, array,
 * string, name, number or keyword from the first bytes, and read_container calls back into it for
 * each element at one more level of depth. Every reader takes pos by reference and moves it past
 * what it consumed. On failure it returns nothing, and pos is left wherever reading stopped. A
 * whole number looks ahead for "G R" to become a reference, and strings are lexed by
 * ContentParser.
 */
#include "core/pdf/objects/pdf_value.hpp"

#include <charconv>

#include "core/pdf/content/content_parser.hpp"
#include "core/pdf/objects/stream_decode.hpp"
#include "core/pdf/objects/syntax.hpp"
#include "core/util/limits.hpp"

namespace scrivex_core::pdf {
namespace {

constexpr bool is_number_start(char c) {
  return is_digit(c) || c == '+' || c == '-' || c == '.';
}

// The end of the regular characters from pos (a name's or keyword's bytes).
std::size_t regular_run_end(std::string_view data, std::size_t pos) {
  // '%', '{' and '}' also end the run, so a name or keyword stops right before any of them.
  while (pos < data.size() && !is_token_delimiter(data[pos]) && data[pos] != '%' && data[pos] != '{' &&
         data[pos] != '}')
    ++pos;
  return pos;
}

std::optional<std::int64_t> whole_number(std::string_view token) {
  // from_chars rejects a leading '+', so it is dropped first. The whole token must be consumed, so
  // "12.5" or an integer out of int64 range give nothing here and go to the real parse.
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  if (error != std::errc() || end != token.data() + token.size()) return std::nullopt;
  return value;
}

// "G R" after a whole number, read from pos: the position after the "R".
std::optional<std::size_t> reference_tail(std::string_view data, std::size_t pos) {
  pos = skip_white_space_and_comments(data, pos);
  const std::size_t generation_end = regular_run_end(data, pos);
  const std::string_view generation = data.substr(pos, generation_end - pos);
  // The generation must be all digits: "12 0 R" qualifies, while "12 0.5 R" or "12 -1 R" do not.
  if (generation.empty() || digit_run_length(generation, 0) != generation.size()) return std::nullopt;
  pos = skip_white_space_and_comments(data, generation_end);
  // The R must be a run of exactly one character, so "12 0 Rx" is not a reference. The length test
  // comes first, so data[pos] is never read past the end.
  if (regular_run_end(data, pos) != pos + 1 || data[pos] != 'R') return std::nullopt;
  return pos + 1;
}

std::optional<PdfValue> read_number(std::string_view data, std::size_t& pos) {
  const std::size_t end = regular_run_end(data, pos);
  const std::string_view token = data.substr(pos, end - pos);
  PdfValue value;
  value.kind = PdfValue::Kind::Number;
  value.integer = whole_number(token);
  if (value.integer) {
    value.number = static_cast<double>(*value.integer);
    // Only a non-negative whole number can start a reference. One above UINT32_MAX stays a number,
    // and pos stops after its own token.
    const auto tail = *value.integer >= 0 ? reference_tail(data, end) : std::nullopt;
    if (tail && *value.integer <= UINT32_MAX) {
      value.kind = PdfValue::Kind::Reference;
      value.object_number = static_cast<std::uint32_t>(*value.integer);
      pos = *tail;
      return value;
    }
  } else {
    // For example "0.5" or "-.25" are read here; a token that fails this parse fails the whole
    // value.
    const auto real = parse_pdf_float(token);
    if (!real) return std::nullopt;
    value.number = *real;
  }
  pos = end;
  return value;
}

std::optional<PdfValue> read_value(std::string_view data, std::size_t& pos, std::size_t depth);

std::optional<PdfValue> read_container(std::string_view data, std::size_t& pos, std::size_t depth,
                                       bool dictionary) {
  // The check comes before anything is read, so nesting that reaches kMaxPdfValueDepth fails the
  // whole value and does not truncate it.
  if (depth >= limits::kMaxPdfValueDepth) return std::nullopt;
  PdfValue container;
  container.kind = dictionary ? PdfValue::Kind::Dictionary : PdfValue::Kind::Array;
  const std::string_view close = dictionary ? ">>" : "]";
  while (true) {
    pos = skip_white_space_and_comments(data, pos);
    if (pos >= data.size()) return std::nullopt;
    // The closer is tested before any item, so "[]" and "<<>>" give empty containers. Reaching the
    // end of the data first gives nothing.
    if (data.substr(pos, close.size()) == close) {
      pos += close.size();
      return container;
    }
    if (!dictionary) {
      auto item = read_value(data, pos, depth + 1);
      if (!item) return std::nullopt;
      container.items.push_back(std::move(*item));
      continue;
    }
    // Each entry must start with a name key, so "<< /A 1 2 >>" fails when "2" stands where a key
    // should be.
    if (data[pos] != '/') return std::nullopt;
    const std::size_t key_end = regular_run_end(data, pos + 1);
    // The key is the raw bytes after the slash; no escapes are decoded here.
    std::string key(data.substr(pos + 1, key_end - pos - 1));
    pos = key_end;
    auto value = read_value(data, pos, depth + 1);
    if (!value) return std::nullopt;
    container.entries.emplace_back(std::move(key), std::move(*value));
  }
}

std::optional<PdfValue> read_value(std::string_view data, std::size_t& pos, std::size_t depth) {
  pos = skip_white_space_and_comments(data, pos);
  if (pos >= data.size()) return std::nullopt;
  const char c = data[pos];
  // "<<" is tested before the single '<', so a dictionary is never read as a hex string.
  if (data.substr(pos, 2) == "<<") {
    pos += 2;
    return read_container(data, pos, depth, true);
  }
  if (c == '[') {
    ++pos;
    return read_container(data, pos, depth, false);
  }
  if (c == '(' || c == '<') {
    auto bytes = read_string_token(data, pos);
    if (!bytes) return std::nullopt;
    PdfValue value;
    value.kind = PdfValue::Kind::String;
    value.text = std::move(*bytes);
    return value;
  }
  if (c == '/') {
    const std::size_t end = regular_run_end(data, pos + 1);
    PdfValue value;
    value.kind = PdfValue::Kind::Name;
    value.text = data.substr(pos + 1, end - pos - 1);
    pos = end;
    return value;
  }
  if (is_number_start(c)) return read_number(data, pos);
  const std::size_t end = regular_run_end(data, pos);
  const std::string_view keyword = data.substr(pos, end - pos);
  if (keyword.empty()) return std::nullopt;  // a stray delimiter
  pos = end;
  PdfValue value;
  // "null" and any unknown keyword keep the default Kind::Null, and pos still moves past the
  // keyword so reading can go on.
  if (keyword == "true" || keyword == "false") {
    value.kind = PdfValue::Kind::Boolean;
    value.boolean = keyword == "true";
  }
  return value;  // null, and any other keyword read as null
}

}  // namespace

// A linear scan in written order, so the first of repeated keys wins. Values of other kinds have
// no entries and give null.
const PdfValue* PdfValue::find(std::string_view key) const {
  for (const auto& [name, value] : entries) {
    if (name == key) return &value;
  }
  return nullptr;
}

// A comment is skipped up to its CR or LF, and the next pass of the loop consumes that byte as
// white space.
std::size_t skip_white_space_and_comments(std::string_view data, std::size_t pos) {
  while (pos < data.size()) {
    if (is_pdf_white_space(data[pos])) {
      ++pos;
    } else if (data[pos] == '%') {
      while (pos < data.size() && data[pos] != '\n' && data[pos] != '\r') ++pos;
    } else {
      break;
    }
  }
  return pos;
}

std::optional<std::string> read_string_token(std::string_view data, std::size_t& pos) {
  // "<<" is refused, so a dictionary opener is never lexed as a hex string.
  if (pos >= data.size() || (data[pos] != '(' && data[pos] != '<') || data.substr(pos, 2) == "<<")
    return std::nullopt;
  ContentParser lexer(data, pos);
  const RawToken token = lexer.next_raw_token();
  // The lexer's position after the token becomes the caller's pos.
  pos = lexer.position();
  std::string bytes;
  if (token.kind == RawToken::Kind::String) {
    append_literal_string(bytes, token.bytes);
  } else {
    append_hex_bytes(bytes, token.bytes);
  }
  return bytes;
}

std::optional<PdfValue> read_pdf_value(std::string_view data, std::size_t& pos) {
  // Top-level values start at depth 0, and each nested container adds one toward
  // kMaxPdfValueDepth.
  return read_value(data, pos, 0);
}

}  // namespace scrivex_core::pdf
