/*
 * Decodes the data of a PDF stream object and turns hexadecimal text into bytes.
 * decode_stream_object finds the "stream" and "endstream" keywords in the object body and trims
 * CR/LF bytes from the data between them. It reads the /Filter names from the text before "stream"
 * and runs each name through apply_filter, feeding each filter the previous one's output. The hex
 * helpers look every byte up in a 256-entry table built at compile time.
 */
#include "core/pdf/objects/stream_decode.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include "core/pdf/objects/filters.hpp"
#include "core/pdf/objects/syntax.hpp"
#include "core/util/limits.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::pdf {
namespace {

constexpr std::string_view kStream = "stream";
constexpr std::string_view kEndStream = "endstream";

// Wider than is_token_delimiter: '%' and braces also end a name, so a name stops at a comment or a
// brace.
constexpr bool ends_filter_name(char c) {
  return is_pdf_white_space(c) || c == '%' || c == '(' || c == ')' || c == '/' || c == '<' || c == '>' ||
         c == '[' || c == ']' || c == '{' || c == '}';
}

// Reads the name after the "/" at pos; returns it and moves pos past it.
std::string_view read_filter_name(std::string_view text, std::size_t& pos) {
  // start skips the '/' itself, so a delimiter right after it gives an empty name, which callers
  // drop.
  const std::size_t start = ++pos;
  while (pos < text.size() && !ends_filter_name(text[pos])) ++pos;
  return text.substr(start, pos - start);
}

// The filter names of the stream dictionary, in the order they apply: one
// "/Name" or the names of a "[...]" array; anything else (an indirect
// reference, say) gives no filter.
std::vector<std::string> filter_names(std::string_view dictionary) {
  std::vector<std::string> names;
  const std::size_t key = dictionary.find("/Filter");
  if (key == std::string_view::npos) return names;
  // 7 is the length of "/Filter"; only its first occurrence in the dictionary text is read.
  std::size_t pos = skip_pdf_white_space(dictionary, key + 7);
  if (pos >= dictionary.size()) return names;
  if (dictionary[pos] == '/') {
    const std::string_view name = read_filter_name(dictionary, pos);
    if (!name.empty()) names.emplace_back(name);
  } else if (dictionary[pos] == '[') {
    // The pre-increment steps past '[' and each byte that is not '/' is skipped. For "[/A85 /Fl]"
    // the names come out as "A85" then "Fl", and the loop stops at ']'.
    while (++pos < dictionary.size() && dictionary[pos] != ']') {
      if (dictionary[pos] != '/') continue;
      const std::string_view name = read_filter_name(dictionary, pos);
      if (!name.empty()) names.emplace_back(name);
      --pos;  // the loop steps onto the delimiter that ended the name
    }
  }
  return names;
}

// Both full and abbreviated names are accepted. Any other name, such as LZWDecode, is an error
// that fails the whole decode.
Result<std::string> apply_filter(const std::string& name, std::string_view data, std::uint64_t max_output) {
  if (name == "FlateDecode" || name == "Fl") return inflate_flate(data, max_output);
  if (name == "ASCII85Decode" || name == "A85") return decode_ascii85(data, max_output);
  return ScrivexError::pdf("unsupported stream filter: " + name);
}

// The value of each byte as a hex digit: white space is skipped and any
// other byte counts as 0.
constexpr std::uint8_t kHexWhiteSpace = 0xFF;
constexpr std::array<std::uint8_t, 256> kHexValues = [] {
  // Value-initialised, so bytes that are neither white space nor hex digits stay 0. The 0xFF
  // marker cannot clash with a digit value, which is 0 to 15.
  std::array<std::uint8_t, 256> values{};
  for (std::size_t byte = 0; byte < values.size(); ++byte) {
    const char c = static_cast<char>(byte);
    if (is_pdf_white_space(c)) values[byte] = kHexWhiteSpace;
    if (c >= '0' && c <= '9') values[byte] = static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') values[byte] = static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') values[byte] = static_cast<std::uint8_t>(c - 'A' + 10);
  }
  return values;
}();

constexpr bool is_eol(char c) {
  return c == '\r' || c == '\n';
}

}  // namespace

Result<std::optional<std::string>> decode_stream_object(std::string_view body, std::uint64_t max_output) {
  const std::size_t start = body.find(kStream);
  // An empty optional is a success, distinct from the error cases below.
  if (start == std::string_view::npos) return std::optional<std::string>{};
  const std::size_t end = body.find(kEndStream);
  if (end == std::string_view::npos) return ScrivexError::pdf("stream is missing endstream marker");
  // A body with "endstream" but no separate "stream" finds "stream" inside "endstream", 3 bytes
  // after it, so start > end lands here.
  if (start >= end) return ScrivexError::pdf("stream markers are malformed");
  std::string_view raw = body.substr(start + kStream.size(), end - start - kStream.size());
  while (!raw.empty() && is_eol(raw.front())) raw.remove_prefix(1);
  while (!raw.empty() && is_eol(raw.back())) raw.remove_suffix(1);
  // Everything before the keyword is treated as the stream dictionary and decoded lossily as UTF-8
  // text for filter_names.
  const std::string dictionary = util::decode_utf8_lossy(body.substr(0, start));
  // The first filter reads the body itself; later ones the output before them.
  std::string data;
  std::string_view input = raw;
  bool filtered = false;
  for (const std::string& name : filter_names(dictionary)) {
    Result<std::string> decoded = apply_filter(name, input, max_output);
    // The first failing filter aborts the decode with its error; no partly filtered data is
    // returned.
    if (!decoded) return std::move(decoded).error();
    data = std::move(decoded).value();
    // input is re-pointed at the new data after each assignment, because data's earlier contents
    // have been replaced.
    input = data;
    filtered = true;
  }
  // With no filter applied, the trimmed raw bytes are returned as they are.
  if (!filtered) data.assign(raw);
  return std::optional<std::string>(std::move(data));
}

std::string decode_hex(std::string_view text) {
  std::string out;
  // Two digits make one byte; the extra one covers an odd final digit.
  out.reserve(text.size() / 2 + 1);
  append_hex_bytes(out, text);
  return out;
}

void append_hex_bytes(std::string& out, std::string_view text) {
  // Digits pair up across any white space between them, so "4 8" gives 'H'.
  bool high_pending = false;
  unsigned high = 0;
  for (char c : text) {
    const std::uint8_t value = kHexValues[static_cast<unsigned char>(c)];
    if (value == kHexWhiteSpace) continue;
    if (!high_pending) {
      high = value;
      high_pending = true;
    } else {
      out.push_back(static_cast<char>(high << 4 | value));
      high_pending = false;
    }
  }
  // A lone last digit becomes the high nibble with a low nibble of 0, so "6" gives 0x60.
  if (high_pending) out.push_back(static_cast<char>(high << 4));
}

}  // namespace scrivex_core::pdf
