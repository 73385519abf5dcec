/*
 * Exercises the JSON reader, the Value accessors and the writer of the json utility. Small helpers
 * turn a parse result or an append call into a plain string, so each case can be checked with a
 * single string comparison. The writer's float and double spellings are compared against a
 * reference built on std::to_chars. Escaping and float32_json_value are checked the same way,
 * against a byte-at-a-time reference and against from_chars. Random inputs come from generators
 * with fixed seeds, so a failing value repeats from run to run and its bit pattern is printed.
 */
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/util/json.hpp"
#include "core/util/limits.hpp"

namespace scrivex_core::util::json {
namespace {

using namespace std::string_literals;

// Returns the parse error's message, or the marker "<parsed>" on success, so an input that wrongly
// parses shows up as a string mismatch instead of reading an error that is absent.
std::string error_of(std::string_view text) {
  auto parsed = parse(text);
  if (parsed.ok()) return "<parsed>";
  return parsed.error().message;
}

// Records a non-fatal failure that names the text and its error, then returns a default Value so
// the test keeps running and its later type checks report the damage.
Value parsed_or_fail(std::string_view text) {
  auto parsed = parse(text);
  EXPECT_TRUE(parsed.ok()) << text << ": " << parsed.error().message;
  return parsed.ok() ? parsed.value() : Value{};
}

// Depth opening brackets followed by as many closing ones: nested_arrays(3) is "[[[]]]".
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Runs append_float on a fresh string so that its whole output can be compared.
std::string float_text(float value) {
  std::string out;
  append_float(out, value);
  return out;
}

// Same pattern for append_escaped_string; the result includes the surrounding quotes.
std::string escaped(std::string_view text) {
  std::string out;
  append_escaped_string(out, text);
  return out;
}

// Every syntax error names the fault and ends with its line and column; the
// column counts the bytes of the line up to and including the faulty one.
TEST(JsonReader, SyntaxErrorsCarryMessageAndPosition) {
  struct Case {
    std::string input;
    std::string message;
  };
  // Columns count bytes: in "[1 2]" the bytes are '[', '1', ' ', '2', so the unexpected value sits
  // at column 4. EOF cases point at the last byte read, so "" gives column 0 and "   " gives
  // column 3. Cases built with the s suffix keep an embedded NUL, which a plain literal would cut
  // short.
  const std::vector<Case> cases = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"t", "EOF while parsing a value at line 1 column 1"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"x", "expected value at line 1 column 1"},
      {"+1", "expected value at line 1 column 1"},
      {".5", "expected value at line 1 column 1"},
      {"]", "expected value at line 1 column 1"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\":1,2:3}", "key must be a string at line 1 column 8"},
      {"01", "invalid number at line 1 column 2"},
      {"[-01]", "invalid number at line 1 column 4"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"-x", "invalid number at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-1e400", "number out of range at line 1 column 6"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\\", "EOF while parsing a string at line 1 column 3"},
      {"\"a\\x\"", "invalid escape at line 1 column 4"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"a\0b\""s, "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"\x0c" "1", "expected value at line 1 column 1"},
      {"[\n  1,\n  x]", "expected value at line 3 column 3"},
      {"{\n\"a\": [1,\n]}", "trailing comma at line 3 column 1"},
  };
  // Streams the input so a failing case can be identified among the many.
  for (const Case& c : cases) EXPECT_EQ(error_of(c.input), c.message) << "input: " << c.input;
}

// The reader recurses, so nesting is capped: 128 levels read, 129 fail.
TEST(JsonReader, NestingDepthIsCapped) {
  // The expected columns and depths below are derived from 128, so the test stops here if the
  // limit is different.
  ASSERT_EQ(limits::kMaxJsonDepth, 128u);
  EXPECT_TRUE(parse(nested_arrays(128)).ok());
  // 129 opening brackets: the error falls on the 129th, the first bracket past the limit.
  EXPECT_EQ(error_of(nested_arrays(129)), "recursion limit exceeded at line 1 column 129");

  std::string objects;
  // Each level is the 5 bytes {"a":, so 128 levels take 640 bytes and the extra '{' sits at column
  // 641, which is objects.size() + 1.
  for (int i = 0; i < 128; ++i) objects += "{\"a\":";
  EXPECT_TRUE(parse(objects + "1" + std::string(128, '}')).ok());
  EXPECT_EQ(error_of(objects + "{}" + std::string(128, '}')),
            "recursion limit exceeded at line 1 column " + std::to_string(objects.size() + 1));
}

TEST(JsonReader, HostileDeepNestingFailsWithoutExhaustingTheStack) {
  // Unbalanced and balanced runs both fail at column 129: the limit is hit before the reader
  // reaches the missing or present closing brackets.
  EXPECT_EQ(error_of(std::string(100000, '[')), "recursion limit exceeded at line 1 column 129");
  EXPECT_EQ(error_of(nested_arrays(100000)), "recursion limit exceeded at line 1 column 129");
  // A run of '{' fails earlier, at column 2, because the second '{' is not a string key, so depth
  // never comes into play.
  EXPECT_EQ(error_of(std::string(100000, '{')), "key must be a string at line 1 column 2");
}

TEST(JsonReader, ReadsScalarsAndContainers) {
  // The leading tab, CR and LF count as white space, and members keep input order, so object[0] is
  // "a".
  const Value v = parsed_or_fail(" \t\r\n{\"a\": [true, false, null, \"s\"], \"b\": {}, \"c\": []} \n");
  ASSERT_EQ(v.type, Type::Object);
  ASSERT_EQ(v.object.size(), 3u);
  const Value& a = v.object[0].value;
  ASSERT_EQ(a.type, Type::Array);
  ASSERT_EQ(a.array.size(), 4u);
  EXPECT_EQ(a.array[0].type, Type::Bool);
  EXPECT_TRUE(a.array[0].boolean);
  EXPECT_FALSE(a.array[1].boolean);
  EXPECT_EQ(a.array[2].type, Type::Null);
  EXPECT_EQ(a.array[3].string, "s");
  EXPECT_EQ(v.object[1].value.type, Type::Object);
  EXPECT_TRUE(v.object[1].value.object.empty());
  EXPECT_TRUE(v.object[2].value.array.empty());
}

// Integers that fit 64 bits stay exact; the rest, and every fraction or
// exponent, is a double. A number too small for a double is zero, not an error.
TEST(JsonReader, NumbersKeepTheirKind) {
  struct Case {
    std::string input;
    NumberKind kind;
    double as_double;
  };
  // These are the boundaries of each kind: 2^64-1 is Unsigned while 2^64 becomes Float, and -2^63
  // is Negative while one below it becomes Float. "-0.0" is Float because it has a fraction. The
  // long last decimal must round to the nearest double, 0.1.
  const std::vector<Case> cases = {
      {"0", NumberKind::Unsigned, 0},
      {"18446744073709551615", NumberKind::Unsigned, 18446744073709551615.0},
      {"18446744073709551616", NumberKind::Float, 18446744073709551616.0},
      {"-1", NumberKind::Negative, -1},
      {"-9223372036854775808", NumberKind::Negative, -9223372036854775808.0},
      {"-9223372036854775809", NumberKind::Float, -9223372036854775809.0},
      {"1.5", NumberKind::Float, 1.5},
      {"1e2", NumberKind::Float, 100},
      {"2E-1", NumberKind::Float, 0.2},
      {"-0.0", NumberKind::Float, 0},
      {"1e-400", NumberKind::Float, 0},
      {"-1e-400", NumberKind::Float, 0},
      {"1000e-330", NumberKind::Float, 0},
      {"0.0000000000000000000000000000000000000001e-300", NumberKind::Float, 0},
      {"0.1000000000000000055511151231257827", NumberKind::Float, 0.1},
  };
  for (const Case& c : cases) {
    const Value v = parsed_or_fail(c.input);
    EXPECT_EQ(v.type, Type::Number) << c.input;
    EXPECT_EQ(v.number_kind, c.kind) << c.input;
    // EXPECT_EQ compares doubles exactly, and since -0.0 == 0 the sign of the underflowed case is
    // checked separately below.
    EXPECT_EQ(v.as_double(), c.as_double) << c.input;
  }
  EXPECT_EQ(parsed_or_fail("18446744073709551615").unsigned_value, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(parsed_or_fail("-9223372036854775808").signed_value, std::numeric_limits<std::int64_t>::min());
  // Underflow to zero keeps the sign of the written number.
  EXPECT_TRUE(std::signbit(parsed_or_fail("-1e-400").as_double()));
  // Tiny mantissa, huge exponent: overflow, not underflow.
  EXPECT_EQ(error_of("0.0001e400"), "number out of range at line 1 column 10");
}

TEST(JsonReader, DecodesEscapesIncludingSurrogatePairs) {
  const Value v = parsed_or_fail(R"("\"\\\/\b\f\n\r\t\u0041\u00e9\u20AC\ud83d\ude00 raw é😀 \u0000")");
  EXPECT_EQ(v.string, "\"\\/\b\f\n\r\tA\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 raw é😀 \0"s);
  // DEL and non-ASCII need no escape.
  EXPECT_EQ(parsed_or_fail("\"\x7f\"").string, "\x7f");
}

// Keys are unique for consumers: a later duplicate wins, iteration is in
// ascending byte order (so non-ASCII keys sort after every ASCII key).
TEST(JsonValue, FindAndSortedMembersLetTheLastDuplicateWin) {
  // "b" appears three times (1, 5, 9); find must return the last of them.
  const Value v = parsed_or_fail(R"({"b": 1, "é": 2, "ab": 3, "a": 4, "b": 5, "Z": 6, "": 7, "~": 8, "b": 9})");
  ASSERT_NE(v.find("b"), nullptr);
  EXPECT_EQ(v.find("b")->unsigned_value, 9u);
  EXPECT_EQ(v.find("é")->unsigned_value, 2u);
  EXPECT_EQ(v.find("missing"), nullptr);
  EXPECT_EQ(v.object.size(), 9u);  // input order, duplicates kept

  const std::vector<const Member*> members = v.sorted_members();
  std::vector<std::string> keys;
  std::vector<std::uint64_t> values;
  for (const Member* m : members) {
    keys.push_back(m->key);
    values.push_back(m->value.unsigned_value);
  }
  // Byte order: "" < "Z" (0x5A) < "a" < "ab" < "b" < "~" (0x7E) < "é", whose first byte 0xC3 is
  // above every ASCII byte.
  EXPECT_EQ(keys, (std::vector<std::string>{"", "Z", "a", "ab", "b", "~", "é"}));
  // The value for "b" is 9, so only the last duplicate survives in sorted_members.
  EXPECT_EQ(values, (std::vector<std::uint64_t>{7, 6, 4, 3, 9, 8, 2}));

  // find on a non-object gives nullptr instead of failing.
  EXPECT_EQ(parsed_or_fail("[1]").find("a"), nullptr);
  EXPECT_TRUE(parsed_or_fail("{}").sorted_members().empty());
}

TEST(JsonValue, DescribesUnexpectedValuesForTypeErrors) {
  struct Case {
    std::string input;
    std::string description;
  };
  // Integer kinds are quoted with backticks; "2.0" is still a floating point because it parsed as
  // Float, and strings are shown re-escaped.
  const std::vector<Case> cases = {
      {"\"x\"", "string \"x\""},       {"\"a\\\"b\"", "string \"a\\\"b\""},
      {"5", "integer `5`"},            {"-5", "integer `-5`"},
      {"1.5", "floating point `1.5`"}, {"2.0", "floating point `2.0`"},
      {"true", "boolean `true`"},      {"false", "boolean `false`"},
      {"null", "null"},                {"[]", "sequence"},
      {"{}", "map"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe_unexpected(parsed_or_fail(c.input)), c.description) << c.input;
}

// Only the quotation mark, the backslash and U+0000..U+001F are escaped; the
// control characters without a short form become \u00XX in lowercase hex.
TEST(JsonWriter, EscapesOnlyWhatJsonRequires) {
  EXPECT_EQ(escaped("\"\\/\x7f\x01\x1f\x1b\b\t\n\f\r\0 é😀"s),
            "\"\\\"\\\\/\x7f\\u0001\\u001f\\u001b\\b\\t\\n\\f\\r\\u0000 é😀\"");
  EXPECT_EQ(escaped(""), "\"\"");

  std::string every_ascii;
  for (int c = 0; c < 0x80; ++c) every_ascii.push_back(static_cast<char>(c));
  // Every byte from 0 to 0x7f, NUL included, must survive escaping and parsing.
  EXPECT_EQ(parsed_or_fail(escaped(every_ascii)).string, every_ascii);
}

TEST(JsonWriter, SpellsFloatsInShortestRoundTripForm) {
  struct Case {
    float value;
    std::string text;
  };
  // Integral values get ".0" (12 → "12.0"). 123456789 has no exact float, and the nearest one is
  // 123456792. Exponents carry no '+' and no leading zero, as in "1e20" and "-1e-7". NaN and both
  // infinities are written as null.
  const std::vector<Case> cases = {
      {0.55f, "0.55"},
      {12.0f, "12.0"},
      {595.32f, "595.32"},
      {842.0f, "842.0"},
      {0.123456789f, "0.12345679"},
      {0.1f, "0.1"},
      {1.0f / 3.0f, "0.33333334"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {-2.5f, "-2.5"},
      {16777216.0f, "16777216.0"},
      {123456789.0f, "123456792.0"},
      {1e20f, "1e20"},
      {-1e-7f, "-1e-7"},
      {1.5e-38f, "1.5e-38"},
      {std::numeric_limits<float>::denorm_min(), "1e-45"},
      {std::numeric_limits<float>::max(), "3.4028235e38"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
      {std::numeric_limits<float>::infinity(), "null"},
      {-std::numeric_limits<float>::infinity(), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(float_text(c.value), c.text) << c.text;
}

// Whatever the notation, the spelling is valid JSON and reads back (as a
// double narrowed to 32 bits) to the very same float.
TEST(JsonWriter, FloatSpellingRoundTripsThroughTheReader) {
  std::vector<float> values = {std::numeric_limits<float>::max(),        std::numeric_limits<float>::lowest(),
                               std::numeric_limits<float>::min(),        std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::epsilon(),    1e20f,
                               1e-7f,                                    123456789.0f,
                               std::nextafter(1.0f, 2.0f),               -3.4e-38f};
  // Steps through the positive finite bit patterns below infinity's 0x7f800000 in strides of
  // 0x7fff, about 65 thousand values. Each one is also pushed negated.
  for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 0x7fffu) {
    values.push_back(std::bit_cast<float>(bits));
    values.push_back(-std::bit_cast<float>(bits));
  }
  for (float value : values) {
    const std::string text = float_text(value);
    auto parsed = parse(text);
    ASSERT_TRUE(parsed.ok()) << text;
    ASSERT_EQ(parsed.value().type, Type::Number) << text;
    // Compares bit patterns, so -0.0 must come back as -0.0 and not merely compare equal to 0.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(parsed.value().as_double())),
              std::bit_cast<std::uint32_t>(value))
        << text;
  }
}

// The spelling as first written, in two passes over to_chars' text: every
// float and double must keep exactly this spelling.
std::string reference_spelling(const char* first, const char* last) {
  // The first pass gives a plain decimal without a point a trailing ".0", so "12" becomes "12.0".
  // The second pass normalises the exponent that to_chars writes: it drops a '+' and strips
  // leading zeros, keeping at least one digit, so "1e+20" becomes "1e20" and "1e-07" becomes
  // "1e-7".
  std::string text(first, last);
  const std::size_t exponent = text.find('e');
  if (exponent == std::string::npos) return text.find('.') == std::string::npos ? text + ".0" : text;
  std::string power = text.substr(exponent + 1);
  std::string sign;
  if (power.front() == '+') power.erase(0, 1);
  if (power.front() == '-') {
    sign = "-";
    power.erase(0, 1);
  }
  while (power.size() > 1 && power.front() == '0') power.erase(0, 1);
  return text.substr(0, exponent + 1) + sign + power;
}

template <class F>
std::string reference_real(F value) {
  // Non-finite values are spelled "null", as the writer spells them.
  if (!std::isfinite(value)) return "null";
  // 64 bytes holds any shortest to_chars spelling of a float or double; the returned ptr marks
  // where the text ends.
  char buffer[64];
  return reference_spelling(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

TEST(JsonWriter, FloatSpellingMatchesTheTwoPassReference) {
  std::vector<float> floats = {0.0f, -0.0f, 1e-7f, 1e20f, 123456789.0f, 1e-38f, 1e38f, 0.3f, 100.0f, 1e7f,
                               1.0f, std::nextafter(1.0f, 0.0f), 65536.0f, std::nextafter(65536.0f, 0.0f),
                               99999.99f, std::nextafter(1e5f, 0.0f), 1e5f, -512.25f, 3.0517578e-5f,
                               std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::max(), std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity()};
  std::vector<double> doubles = {0.0, -0.0, 1e-7, 1e20, 1e100, 1e-300, 123456789.0, 5e-324, 1e16, 1e15,
                                 std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                                 -std::numeric_limits<double>::infinity()};
  // The fixed seed makes the 200000 rounds, each adding three floats and one double, the same on
  // every run; random bit patterns include NaNs and infinities.
  std::mt19937_64 random(20261213);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t bits = random();
    // The float uses only the low 32 bits of the random word, while the double uses all 64.
    floats.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    doubles.push_back(std::bit_cast<double>(bits));
    // Short decimals and other values of page magnitude, which take a path of their own.
    floats.push_back(static_cast<float>(bits % 200000) / 100.0f);
    floats.push_back(std::uniform_real_distribution<float>(1.0f, 1e5f)(random));
  }
  for (float value : floats) {
    std::string out;
    append_float(out, value);
    // The message prints the bit pattern so the failing value can be rebuilt exactly.
    ASSERT_EQ(out, reference_real(value)) << std::bit_cast<std::uint32_t>(value);
  }
  for (double value : doubles) {
    std::string out;
    append_double(out, value);
    ASSERT_EQ(out, reference_real(value)) << std::bit_cast<std::uint64_t>(value);
  }
}

// The double a reader gives for a float's spelling, found without the text:
// bit for bit what from_chars makes of the spelling, on every path of it.
TEST(JsonWriter, Float32JsonValueIsTheSpellingReadAsADouble) {
  std::vector<float> floats = {0.0f, -0.0f, 1e-7f, 1e20f, 0.55f, 12.0f, 595.32f, 1.0f, 65536.0f, 99999.99f,
                               std::nextafter(1e5f, 0.0f), 1e5f, -512.25f, std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min()};
  std::mt19937_64 random(20261214);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t bits = random();
    floats.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    floats.push_back(static_cast<float>(bits % 200000) / 100.0f);
    // Negated here, unlike the previous test, so negative values on the page-magnitude path are
    // covered too.
    floats.push_back(-std::uniform_real_distribution<float>(1.0f, 1e5f)(random));
  }
  for (float value : floats) {
    // Non-finite floats are skipped, since their spelling "null" is not a number for from_chars.
    if (!std::isfinite(value)) continue;
    const std::string text = float_text(value);
    double read = 0;
    std::from_chars(text.data(), text.data() + text.size(), read);
    // float32_json_value must produce, without any text, the double that from_chars read from the
    // float's spelling, bit for bit.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(float32_json_value(value)), std::bit_cast<std::uint64_t>(read))
        << text;
  }
}

// Escaping skips plain bytes eight at a time: every escape must still be found
// wherever it falls in a word, next to bytes above 0x7f that pass through.
TEST(JsonWriter, EscapingMatchesAByteAtATimeReference) {
  // The alphabet mixes bytes that need escaping (quote, backslash, newline, tab, 0x01, 0x1f) with
  // bytes that pass through (letter, space, DEL, 0x80, the two bytes of é, 0xff).
  const std::string alphabet = "a\"\\\n\x01\x1f \x7f\x80\xc3\xa9\xff\t"s;
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    // Lengths of 0 to 39 bytes fall short of, fill, and cross eight-byte words.
    std::string text(random() % 40, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    std::string expected = "\"";
    for (const char c : text) {
      const std::string one = escaped(std::string_view(&c, 1));
      // Each byte escaped alone; substr drops the pair of quotes that escaped adds around it.
      expected += one.substr(1, one.size() - 2);
    }
    expected += "\"";
    ASSERT_EQ(escaped(text), expected);
  }
}

// plain_key and float32_member write what key and float32 write, at every
// depth (past the deepest single-append indentation too) and in both layouts.
TEST(JsonWriter, PlainKeysMatchEscapedKeys) {
  for (const bool indented : {true, false}) {
    // Depths run from 1 to 59 so that indentation longer than any single prepared run is
    // exercised.
    for (std::size_t depth = 1; depth < 60; ++depth) {
      std::string general;
      std::string plain;
      Writer g(general, indented);
      Writer p(plain, indented);
      for (std::size_t d = 0; d < depth; ++d) {
        g.begin_array();
        p.begin_array();
      }
      g.begin_object();
      p.begin_object();
      // NaN is among the values, so float32_member must write null exactly as float32 does.
      for (const float value : {1.5f, 0.0f, std::numeric_limits<float>::quiet_NaN(), 1e20f}) {
        g.key("x");
        g.float32(value);
        p.float32_member("x", value);
        g.key("name");
        g.unsigned_integer(7);
        p.plain_key("name");
        p.unsigned_integer(7);
      }
      // An 80-byte key covers keys longer than the short ones above.
      g.key(std::string(80, 'k'));
      g.float32(2.0f);
      p.float32_member(std::string(80, 'k'), 2.0f);
      g.end_object();
      p.end_object();
      ASSERT_EQ(plain, general) << depth << (indented ? " indented" : " compact");
    }
  }
}

// Shared by both layout tests: an empty object inside an array, an empty array, a key that needs
// escaping ("e\n"), and a NaN double written as null.
void write_sample(Writer& w) {
  w.begin_object();
  w.key("a");
  w.begin_array();
  w.unsigned_integer(1);
  w.begin_object();
  w.end_object();
  w.signed_integer(-2);
  w.end_array();
  w.key("b");
  w.begin_array();
  w.end_array();
  w.key("c");
  w.begin_object();
  w.key("d");
  w.null();
  w.key("e\n");
  w.boolean(true);
  w.end_object();
  w.key("f");
  w.float32(0.5f);
  w.key("g");
  w.float64(std::nan(""));
  w.key("h");
  w.string("x");
  w.end_object();
}

TEST(JsonWriter, IndentedLayoutUsesTwoSpacesAndColonSpace) {
  std::string out;
  Writer w(out, true);
  write_sample(w);
  // Two spaces per level and ": " after each key; empty containers stay "[]" and "{}" on one line,
  // and there is no trailing newline.
  EXPECT_EQ(out, R"({
  "a": [
    1,
    {},
    -2
  ],
  "b": [],
  "c": {
    "d": null,
    "e\n": true
  },
  "f": 0.5,
  "g": null,
  "h": "x"
})");
}

TEST(JsonWriter, CompactLayoutHasNoWhiteSpace) {
  std::string out;
  Writer w(out, false);
  write_sample(w);
  EXPECT_EQ(out, R"({"a":[1,{},-2],"b":[],"c":{"d":null,"e\n":true},"f":0.5,"g":null,"h":"x"})");
}

TEST(JsonWriter, TopLevelScalarsAndEmptyContainers) {
  struct Case {
    bool indented;
    // A plain function pointer; each captureless lambda below converts to it.
    void (*write)(Writer&);
    std::string text;
  };
  // Top-level scalars get no newline. A non-empty array holding an empty one puts the inner "[]"
  // on its own indented line.
  const std::vector<Case> cases = {
      {true, [](Writer& w) { w.string("a"); }, "\"a\""},
      {true, [](Writer& w) { w.unsigned_integer(18446744073709551615u); }, "18446744073709551615"},
      {false, [](Writer& w) { w.signed_integer(std::numeric_limits<std::int64_t>::min()); }, "-9223372036854775808"},
      {true, [](Writer& w) { w.begin_array(); w.end_array(); }, "[]"},
      {true, [](Writer& w) { w.begin_object(); w.end_object(); }, "{}"},
      {true, [](Writer& w) { w.begin_array(); w.begin_array(); w.end_array(); w.end_array(); }, "[\n  []\n]"},
  };
  for (const Case& c : cases) {
    std::string out;
    Writer w(out, c.indented);
    c.write(w);
    EXPECT_EQ(out, c.text);
  }
}

}  // namespace
}  // namespace scrivex_core::util::json
