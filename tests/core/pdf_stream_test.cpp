/*
 * Tests stream decoding: decode_stream_object on whole object bodies (stream markers, filter
 * names, abbreviations and chains, error messages), decode_ascii85, inflate_flate with its output
 * cap and its tolerance of cut checksums, the zlib header checks, and decode_hex. decoded_or_error
 * folds an error, a missing stream and decoded data into one string, so each table-driven case
 * compares against one expected value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pdf/objects/filters.hpp"
#include "core/pdf/objects/stream_decode.hpp"
#include "pdf_test_writer.hpp"

namespace scrivex_core::pdf {
namespace {

using testing::stream_body;
using testing::zlib_compress;

// An empty optional means the body had no stream markers at all, as the last MarkersAndFilters
// case shows.
std::string decoded_or_error(std::string_view body) {
  auto result = decode_stream_object(body);
  if (!result) return "error: " + result.error().display();
  if (!result.value()) return "no stream";
  return *result.value();
}

TEST(PdfStreamDecode, MarkersAndFilters) {
  struct Case {
    std::string body;
    std::string expected;
  };
  const std::string hello = zlib_compress("Hello");
  // The cases show extra CR and LF bytes around the data being dropped, /Fl accepted for
  // FlateDecode with no spaces around names, non-zlib data failing with zlib's own reason, and a
  // filter given as an object reference leaving the data raw.
  const std::vector<Case> cases = {
      {"<< /Length 3 >>\nstream\r\nabc\r\nendstream", "abc"},
      {"<< /Length 3 >>\nstream\n\n\r\nabc\n\r\n\nendstream", "abc"},
      {"<< /Filter /FlateDecode >>\nstream\n" + hello + "\nendstream", "Hello"},
      {"<< /Filter/Fl>>stream\n" + hello + "\nendstream", "Hello"},
      {"<< /Filter /FlateDecode >>\nstream\nabc\nendstream",
       "error: PDF error: FlateDecode failed: incorrect header check"},
      {"<< /Filter /ASCIIHexDecode >>\nstream\n41\nendstream",
       "error: PDF error: unsupported stream filter: ASCIIHexDecode"},
      {"<< /Filter 7 0 R >>\nstream\nraw\nendstream", "raw"},
      {"<< /Length 0 >> endstream", "error: PDF error: stream markers are malformed"},
      {"<< >> stream abc", "error: PDF error: stream is missing endstream marker"},
      {"<< /Type /Page >>", "no stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(decoded_or_error(c.body), c.expected) << c.body;
}

TEST(PdfStreamDecode, Ascii85ThenFlate) {
  // "Hello" zlib-compressed, then written in ASCII85 by the encoder below.
  const std::string compressed = zlib_compress("Hello");
  // Each group of up to four bytes is read big-endian with zero padding and written as five
  // base-85 digits counted from '!'; a tail of n bytes keeps n + 1 digits, and the 'z' shorthand
  // is never emitted.
  std::string a85 = "<~";
  for (std::size_t i = 0; i < compressed.size(); i += 4) {
    std::uint32_t value = 0;
    const std::size_t n = std::min<std::size_t>(4, compressed.size() - i);
    for (std::size_t k = 0; k < 4; ++k) {
      value = value << 8 | (k < n ? static_cast<unsigned char>(compressed[i + k]) : 0);
    }
    char group[5];
    for (int k = 4; k >= 0; --k) {
      group[k] = static_cast<char>('!' + value % 85);
      value /= 85;
    }
    a85.append(group, n + 1);
  }
  a85 += "~>";
  // Filters apply left to right: ASCII85 first, then Flate on its output.
  EXPECT_EQ(decoded_or_error(stream_body("/Filter [/ASCII85Decode /FlateDecode]", a85)), "Hello");
  EXPECT_EQ(decoded_or_error(stream_body("/Filter [/A85 /Fl]", a85)), "Hello");
}

TEST(PdfStreamDecode, Ascii85) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // Per the cases: the wrappers are optional, whitespace is skipped, 'z' alone gives four zero
  // bytes, a lone final digit is rejected, s8W-" is one past the largest 32-bit group, and 'z'
  // inside a group or '~' without '>' are reported as invalid bytes.
  const std::vector<Case> cases = {
      {"87cURD]j7BEbo7~>", "Hello world"},
      {"<~87cURD]j7BEbo7~>", "Hello world"},
      {"87cUR D]j7B\nEbo7", "Hello world"},
      {"z", std::string(4, '\0')},
      {"87cUR!", "error: PDF error: ASCII85Decode failed: dangling single digit"},
      {"s8W-\"", "error: PDF error: ASCII85Decode failed: invalid group"},
      {"8z", "error: PDF error: ASCII85Decode failed: invalid byte 0x7a"},
      {"87~x", "error: PDF error: ASCII85Decode failed: invalid byte 0x7e"},
      {"87\xFF", "error: PDF error: ASCII85Decode failed: invalid byte 0xff"},
  };
  for (const Case& c : cases) {
    auto result = decode_ascii85(c.input);
    EXPECT_EQ(result ? result.value() : "error: " + result.error().display(), c.expected) << c.input;
  }
}

// Trailing CR/LF bytes are cut from stream data, which can cut the end of
// the zlib checksum: the decoded data must survive that.
TEST(PdfStreamDecode, FlateKeepsOutputWhenTheChecksumIsCutOrWrong) {
  const std::string text = "BT /F1 12 Tf (checksum) Tj ET";
  const std::string compressed = zlib_compress(text);
  // zlib ends a stream with a 4-byte Adler-32 checksum, so cutting 1 to 4 bytes removes only
  // checksum bytes and leaves the deflate data whole.
  for (std::size_t cut = 1; cut <= 4; ++cut) {
    auto result = inflate_flate(std::string_view(compressed).substr(0, compressed.size() - cut), 1 << 20);
    ASSERT_TRUE(result.ok()) << cut;
    EXPECT_EQ(result.value(), text);
  }
  std::string wrong = compressed;
  // Only the last checksum byte changes; the decoded output must still come back.
  wrong.back() = static_cast<char>(wrong.back() ^ 0x55);
  auto result = inflate_flate(wrong, 1 << 20);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value(), text);
  // A stream cut in the middle gives its decoded prefix.
  const std::string long_text(5000, 'x');
  auto prefix = inflate_flate(std::string_view(zlib_compress(long_text)).substr(0, 8), 1 << 20);
  ASSERT_TRUE(prefix.ok());
  EXPECT_LT(prefix.value().size(), long_text.size());
}

TEST(PdfStreamDecode, FlateFailsOnCorruptDataAndPastTheCap) {
  auto corrupt = inflate_flate("\x78\x9c\xff\xff\xff\xff", 1 << 20);
  ASSERT_FALSE(corrupt.ok());
  // Only the prefix is compared, since the rest of the message is zlib's own reason.
  EXPECT_EQ(corrupt.error().display().rfind("PDF error: FlateDecode failed: ", 0), 0u);
  const std::string bomb = zlib_compress(std::string(1 << 20, '\0'));
  // A mebibyte of zeros compresses to a small input; past the 1000-byte cap the call fails rather
  // than returning a truncated result.
  auto capped = inflate_flate(bomb, 1000);
  ASSERT_FALSE(capped.ok());
  EXPECT_EQ(capped.error().display(),
            "PDF error: FlateDecode failed: output exceeds the 1000 byte decompression limit");
  auto exact = inflate_flate(zlib_compress(std::string(1000, 'a')), 1000);  // reaching the cap is fine
  ASSERT_TRUE(exact.ok());
  EXPECT_EQ(exact.value().size(), 1000u);
}

// The zlib header is read by the reader itself, as zlib reads it: too short
// a header decodes nothing, a broken one fails with zlib's own words.
TEST(PdfStreamDecode, FlateHeaders) {
  // Drops the 2-byte zlib header so each case can put its own header in front.
  const std::string body = zlib_compress("header").substr(2);
  struct Case {
    std::string data;
    std::string expected;  // the output, or "error: " and the message
  };
  // The two header bytes read as a 16-bit number must be divisible by 31, the first byte's low
  // nibble must be 8 and its high nibble at most 7; flag bit 0x20 asks for a 4-byte dictionary id,
  // which decodes nothing when cut short and fails when whole.
  const std::vector<Case> cases = {
      {"", ""},
      {"\x78", ""},
      {"\x78\x9c", ""},
      {"\x78\x9c" + body, "header"},
      {"\x78\x01" + body, "header"},  // the level bits do not matter
      {"\x08\x1d" + body, "header"},  // the smallest window
      {"\x78\x9d" + body, "error: FlateDecode failed: incorrect header check"},
      {"\x79\x9c" + body, "error: FlateDecode failed: incorrect header check"},
      {"\x77\x85" + body, "error: FlateDecode failed: unknown compression method"},
      {"\x88\x98" + body, "error: FlateDecode failed: invalid window size"},
      {"\x78\xbb\x00\x00\x00", ""},  // a dictionary id cut short
      {"\x78\xbb\x00\x00\x00\x01" + body, "error: FlateDecode failed: a preset dictionary is required"},
  };
  for (const Case& c : cases) {
    auto result = inflate_flate(c.data, 1 << 20);
    // payload() is compared, so these messages lack the "PDF error: " prefix that display() adds
    // in the other tests.
    const std::string got = result ? result.value() : "error: " + result.error().payload();
    EXPECT_EQ(got, c.expected) << ::testing::PrintToString(c.data);
  }
}

TEST(PdfStreamDecode, Hex) {
  // Whitespace is skipped, letter case is ignored, and a lone final 6 gives 0x60.
  EXPECT_EQ(decode_hex("48 65 6C6c 6"), "\x48\x65\x6c\x6c\x60");
  EXPECT_EQ(decode_hex("4G"), std::string("\x40", 1));
  EXPECT_EQ(decode_hex(""), "");
}

}  // namespace
}  // namespace scrivex_core::pdf
