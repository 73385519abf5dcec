/*
 * Tests the dictionary lookups run on PDF object text, the object record's lossy text,
 * white-space-insensitive search and the two content stream readers. Each lookup takes a body and
 * a key and returns the number, array, references or name right after that key. Lookups that can
 * follow an indirect reference also take an ObjectIndex, which index_of builds from numbered
 * bodies. ContentParser is driven one token at a time by tokens_of, while OperationReader yields
 * whole operations. Both are rendered into the same operator(operands) text, so every stream must
 * read the same way through either reader, including malformed streams and those past the budgets
 * of core/util/limits.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/pdf/content/content_parser.hpp"
#include "core/pdf/objects/lookups.hpp"
#include "core/pdf/objects/object.hpp"
#include "core/pdf/objects/syntax.hpp"
#include "core/util/limits.hpp"

namespace scrivex_core::pdf {
namespace {

// Each pair becomes an object of generation 0 with that number. The list is taken by value so each
// body can be moved into its object.
ObjectIndex index_of(std::vector<std::pair<std::uint32_t, std::string>> objects) {
  ObjectIndex index;
  for (auto& [number, body] : objects) index.insert(std::make_shared<PdfObject>(number, 0, std::move(body)));
  return index;
}

// Numbers after a key: white space and brackets are skipped, the first occurrence wins.
TEST(PdfLookups, NumberAfterKey) {
  struct Case {
    std::string text;
    std::string key;
    std::optional<float> expected;
  };
  // "+4" is a signed number, while "1.2.3" is malformed and gives no value rather than a partial
  // 1.2.
  const std::vector<Case> cases = {
      {"/Rotate -90", "/Rotate", -90.0f},
      {"/W [ 500", "/W", 500.0f},
      {"/N /Foo", "/N", std::nullopt},
      {"/Width 20 /W 7", "/W", std::nullopt},  // "/W" matches inside "/Width" first: "idth" is no number
      {"/Size 3.5", "/Missing", std::nullopt},
      {"/Count +4", "/Count", 4.0f},
      {"/Count 1.2.3", "/Count", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_number_after(c.text, c.key), c.expected) << c.text;
  }
}

TEST(PdfLookups, NumberArrays) {
  EXPECT_EQ(parse_number_array_after("/MediaBox [0 0 612.5 792]", "/MediaBox"),
            (std::vector<float>{0, 0, 612.5f, 792}));
  // Items that are not numbers are skipped, so "x" leaves {0, 595}. An empty array gives an empty
  // list, while an array that never closes gives no list at all.
  EXPECT_EQ(parse_number_array_after("/MediaBox [0 x 595]", "/MediaBox"), (std::vector<float>{0, 595}));
  EXPECT_EQ(parse_number_array_after("/MediaBox []", "/MediaBox"), std::vector<float>{});
  EXPECT_EQ(parse_number_array_after("/MediaBox [0 0", "/MediaBox"), std::nullopt);
  // Only an array right after the key belongs to it.
  EXPECT_EQ(parse_number_array_after("/MediaBox 4 0 R /CropBox [0 0 1 1]", "/MediaBox"), std::nullopt);
}

// The array of a key: written after it or in the object it names, the key whole.
TEST(PdfLookups, ArrayTextAfterKey) {
  const ObjectIndex index = index_of({{12, " [500 600] "}, {13, "<< /Foo [1] >>"}});
  struct Case {
    std::string text;
    std::string key;
    std::optional<std::string> expected;
  };
  // The text returned runs from the array's "[" to the end of the body, so the first case also
  // carries "/X [3]" and a caller must find the closing bracket itself. A reference is replaced by
  // the named object's body from its "[", trailing space included. A reference to an object absent
  // from the index, or a name value, gives nothing even with a literal array after it.
  const std::vector<Case> cases = {
      {"/Widths [1 2] /X [3]", "/Widths", "[1 2] /X [3]"},
      {"/Widths 12 0 R /FontBBox [0 0 9 9]", "/Widths", "[500 600] "},
      {"/WMode 0 /W [1 [250]]", "/W", "[1 [250]]"},
      {"/W/WMode 1 /W 12 0 R", "/W", std::nullopt},  // the first whole key decides: "/W/WMode" is no array
      {"/Widths 99 0 R [1 2]", "/Widths", std::nullopt},
      {"/Widths 13 0 R", "/Widths", std::nullopt},  // the object is no array
      {"/Widths /Foo [1 2]", "/Widths", std::nullopt},
      {"/Widths", "/Widths", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto found = array_text_after_key(c.text, c.key, index);
    // The result is turned into std::optional<std::string>, so the absent case and the text are
    // compared with the expected value in one expression.
    EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, c.expected) << c.text;
  }
}

TEST(PdfLookups, References) {
  // Only object numbers are returned; the generation is read and dropped.
  EXPECT_EQ(parse_refs("[3 0 R 4 0 R]"), (std::vector<std::uint32_t>{3, 4}));
  EXPECT_EQ(parse_refs("3 0 %c\nR"), std::vector<std::uint32_t>{});  // a comment splits the reference
  // Any run of spaces or newlines may separate the parts. "5 0 obj" is an object header, not a
  // reference, while generation 1 in "7 1 R" is accepted.
  EXPECT_EQ(parse_refs("12  0\nR 5 0 obj 7 1 R"), (std::vector<std::uint32_t>{12, 7}));
  // Only the value right after the key counts: an array gives all its references, a single
  // reference gives one, and a later /Parent reference is not included.
  EXPECT_EQ(parse_refs_after_key("/Contents [5 0 R 6 0 R]", "/Contents"), (std::vector<std::uint32_t>{5, 6}));
  EXPECT_EQ(parse_refs_after_key("/Contents 5 0 R /Parent 2 0 R", "/Contents"),
            (std::vector<std::uint32_t>{5}));
  // An array that does not follow the key directly is not the key's.
  EXPECT_EQ(parse_refs_after_key("/Contents 5 0 R /Kids [6 0 R]", "/Contents"),
            (std::vector<std::uint32_t>{5}));
  // A missing key gives an empty list rather than no value.
  EXPECT_EQ(parse_refs_after_key("/Type /Page", "/Contents"), std::vector<std::uint32_t>{});
  EXPECT_EQ(parse_direct_ref_after_key("/Parent 2 0 R", "/Parent"), 2u);
  // parse_direct_ref_after_key wants the "n g R" itself right after the key. A bracketed
  // reference, or one ending in another letter, gives no value.
  EXPECT_EQ(parse_direct_ref_after_key("/Parent [2 0 R]", "/Parent"), std::nullopt);
  EXPECT_EQ(parse_direct_ref_after_key("/Parent 2 0 Q", "/Parent"), std::nullopt);
}

TEST(PdfLookups, ReferenceScanIsLinearOverLongDigitRuns) {
  // 1 << 20 is 1,048,576 sevens. Without " 0 R" there is no reference, and with it exactly one is
  // found after the whole run.
  const std::string digits(1 << 20, '7');
  EXPECT_TRUE(parse_refs(digits).empty());
  EXPECT_EQ(parse_refs(digits + " 0 R").size(), 1u);
}

TEST(PdfLookups, Names) {
  // The name ends at the next "/", so "/Encoding" is not part of it; a string value gives no name.
  EXPECT_EQ(parse_name_after("/BaseFont /ABCDEF+Times-Roman/Encoding", "/BaseFont"), "ABCDEF+Times-Roman");
  EXPECT_EQ(parse_name_after("/BaseFont (x)", "/BaseFont"), std::nullopt);
  EXPECT_EQ(parse_name_after("/BaseFont /A#20B", "/BaseFont"), "A#20B");  // escapes are kept
  // Values that are not references are skipped, such as the inline dictionary of /F2.
  EXPECT_EQ(parse_named_refs("/F1 5 0 R /F2 << >> /F3 7 0 R"), (NamedRefs{{"F1", 5}, {"F3", 7}}));
  // A repeated name keeps its last reference, so F1 ends as 9, and /F4 written after a doubled
  // slash is not kept.
  EXPECT_EQ(parse_named_refs("/F1 5 0 R /F1 9 0 R //F4 3 0 R"), (NamedRefs{{"F1", 9}}));
}

TEST(PdfLookups, ResourceResolution) {
  const ObjectIndex index =
      index_of({{10, "<< /Font << /F1 5 0 R >> /XObject 11 0 R >>"}, {11, "<< /Im0 12 0 R >>"}});
  // /Resources names object 10, and that object's dictionary text is what comes back.
  const auto resources = resolve_resource_body("/Type /Page /Resources 10 0 R", index);
  ASSERT_TRUE(resources.has_value());
  EXPECT_EQ(resolve_named_resource_refs(*resources, "/Font", index), (NamedRefs{{"F1", 5}}));
  // The /XObject entry is itself a reference, to object 11, whose dictionary supplies Im0.
  EXPECT_EQ(resolve_named_resource_refs(*resources, "/XObject", index), (NamedRefs{{"Im0", 12}}));
  // A reference to an object absent from the index gives no body, and so does this inline
  // /Resources dictionary.
  EXPECT_EQ(resolve_resource_body("/Resources 99 0 R", index), std::nullopt);
  EXPECT_EQ(resolve_resource_body("/Resources << /Font 10 0 R >>", index), std::nullopt);
}

// The inline dictionary is the one right after the key; a later one belongs
// to another key (sgame.pdf of texlive-games has "/Font 32 0 R" then
// "/ExtGState << /Gs21 21 0 R >>").
TEST(PdfLookups, InlineResourcesStartRightAfterTheKey) {
  const ObjectIndex index = index_of({{32, "<< /F4 30 0 R >>"}});
  struct Case {
    std::string_view text;
    NamedRefs fonts;
  };
  // The cases cover CRLF line ends, no space between key and "<<", and a newline before "<<". They
  // also cover a name value, which gives no fonts rather than taking the later /ExtGState
  // dictionary.
  for (const Case& c : {Case{"/Font 32 0 R\r\n/ExtGState <<\r\n/Gs21 21 0 R\r\n>>", {{"F4", 30}}},
                        Case{"/Font<</F1 5 0 R>>", {{"F1", 5}}},
                        Case{"/Font \n << /F1 5 0 R >> /ExtGState << /G 7 0 R >>", {{"F1", 5}}},
                        Case{"/Font /Helvetica /ExtGState << /G 7 0 R >>", {}}}) {
    EXPECT_EQ(resolve_named_resource_refs(c.text, "/Font", index), c.fonts) << c.text;
  }
}

// Object bodies are decoded once; invalid UTF-8 becomes U+FFFD in the text only.
TEST(PdfObjectRecord, LossyTextIsKeptBesideTheBytes) {
  // 0xE9 alone is not valid UTF-8. body() keeps that byte, while text() puts EF BF BD, the UTF-8
  // form of U+FFFD, in its place.
  const PdfObject object(4, 0, std::string("(caf\xE9)"));
  EXPECT_EQ(object.body(), "(caf\xE9)");
  EXPECT_EQ(object.text(), "(caf\xEF\xBF\xBD)");
  const PdfObject plain(5, 0, "<< /Type /Page >>");
  // For a body that is already valid UTF-8, text() points at the very characters of body(), so no
  // second copy is held.
  EXPECT_EQ(plain.text().data(), plain.body().data());
}

TEST(PdfSyntax, WhiteSpaceInsensitiveSearch) {
  // Every white-space character in the searched text is ignored, even inside a word, and the
  // needle is written without any.
  EXPECT_TRUE(contains_ignoring_white_space("<< /Type /Page >>", "/Type/Page"));
  EXPECT_TRUE(contains_ignoring_white_space("/Ty\npe\t/Pa ge", "/Type/Page"));
  // C2 A0 is the UTF-8 form of U+00A0 and counts as white space here. C3 A9 on the next line is a
  // letter, so that match fails.
  EXPECT_TRUE(contains_ignoring_white_space("/Type\xC2\xA0/Pages", "/Type/Pages"));  // U+00A0 is white space
  EXPECT_FALSE(contains_ignoring_white_space("/Type/Pa\xC3\xA9ge", "/Type/Page"));
}

// Tokens are pulled until the End token, which is not kept; each other token is moved into the
// list.
std::vector<ContentToken> tokens_of(std::string_view data) {
  std::vector<ContentToken> tokens;
  ContentParser parser(data);
  while (true) {
    ContentToken token = parser.next_operand_or_operator();
    if (token.kind == ContentToken::Kind::End) break;
    tokens.push_back(std::move(token));
  }
  return tokens;
}

TEST(PdfContentParser, LiteralStrings) {
  struct Case {
    std::string data;
    std::string expected;
  };
  // Balanced nested parentheses stay in the text, and octal escapes take at most three digits, so
  // "\0053" is byte 5 then "3". "\777" is 511, and only its low byte 0xFF is kept. A backslash
  // before CRLF or LF drops the line end, and an unknown escape such as "\q" keeps just the
  // letter. An unclosed string runs to the end of the data.
  const std::vector<Case> cases = {
      {"(a(b)c)", "a(b)c"}, {"(\\101)", "A"},           {"(\\0053)", "\0053"},
      {"(\\777)", "\xFF"},  {"(a\\\r\nb\\\nc)", "abc"}, {"(\\n\\t\\(\\q)", "\n\t(q"},
      {"(open", "open"},
  };
  for (const Case& c : cases) {
    const auto tokens = tokens_of(c.data);
    // ASSERT because the checks below index tokens[0].
    ASSERT_EQ(tokens.size(), 1u) << c.data;
    EXPECT_EQ(tokens[0].operand.kind, Operand::Kind::String) << c.data;
    EXPECT_EQ(tokens[0].operand.text, c.expected) << c.data;
  }
}

TEST(PdfContentParser, OperandsAndOperators) {
  const auto tokens = tokens_of("% comment\n/F1 12 Tf [(A) -250 <42> Tj] TJ <<");
  // Seven tokens: /F1, 12, Tf, the array, TJ, the empty operand and the hex string.
  ASSERT_EQ(tokens.size(), 7u);
  EXPECT_EQ(tokens[0].operand.kind, Operand::Kind::Name);
  EXPECT_EQ(tokens[0].operand.text, "F1");
  EXPECT_EQ(tokens[1].operand.number, 12.0f);
  EXPECT_EQ(tokens[2].operator_text, "Tf");
  ASSERT_EQ(tokens[3].operand.items.size(), 3u);  // the operator inside the array is dropped
  EXPECT_EQ(tokens[3].operand.items[1].number, -250.0f);
  EXPECT_EQ(tokens[3].operand.items[2].kind, Operand::Kind::HexString);
  // The hex digits 42 decode to the byte for "B".
  EXPECT_EQ(tokens[3].operand.items[2].text, "B");
  EXPECT_EQ(tokens[4].operator_text, "TJ");
  // "<<" is an empty operand, then a hex string running to the end.
  EXPECT_EQ(tokens[5].operand.kind, Operand::Kind::Empty);
  EXPECT_EQ(tokens[6].operand.kind, Operand::Kind::HexString);
}

TEST(PdfContentParser, MalformedNumberEndsTheStream) {
  // "1.2.3" stops the reader after the three numbers before it, so cm and BT are never seen. In "q
  // - Q" the lone minus stops it after q.
  EXPECT_EQ(tokens_of("1 0 0 1.2.3 0 0 cm BT").size(), 3u);
  EXPECT_EQ(tokens_of("q - Q").size(), 1u);
}

// The shortest spelling of a float: equal texts, equal floats (the sign of zero included).
std::string number_text(float value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Numbers read while they are scanned: the same floats parse_pdf_float gives.
TEST(PdfContentParser, NumbersMatchTheFloatParser) {
  // The list mixes valid spellings with malformed ones and a value far beyond the largest float.
  // Every token must read the same in both parsers.
  const std::vector<std::string> tokens = {"0",
                                           "-0",
                                           "+0.0",
                                           "12",
                                           "-12.5",
                                           ".5",
                                           "-.5",
                                           "3.",
                                           "+3.",
                                           "1234567",
                                           "12345678",
                                           "1234.567",
                                           "0.000001",
                                           "0.0000001",
                                           "-9999999",
                                           "1.25",
                                           "612.000",
                                           "00000001",
                                           "1.2.3",
                                           "+-1",
                                           "--1",
                                           "-",
                                           ".",
                                           "1-2",
                                           "1.000000000000000000001",
                                           "340282350000000000000000000000000000000000"};
  for (const std::string& token : tokens) {
    const auto expected = parse_pdf_float(token);
    const auto parsed = tokens_of(token);
    // When parse_pdf_float rejects a token, the stream must yield no token at all, since a
    // malformed number ends it.
    if (!expected) {
      EXPECT_TRUE(parsed.empty()) << token;
      continue;
    }
    ASSERT_EQ(parsed.size(), 1u) << token;
    ASSERT_EQ(parsed[0].operand.kind, Operand::Kind::Number) << token;
    // Comparing shortest texts means the same value and the same sign of zero.
    EXPECT_EQ(number_text(parsed[0].operand.number), number_text(*expected)) << token;
  }
}

// Operations as the interpreter sees them: "operator(operand operand ...)",
// arrays with their direct items ("[]" for a nested array).
std::string operand_text(const Operand& operand, bool nested) {
  switch (operand.kind) {
    case Operand::Kind::Number:
      return number_text(operand.number);
    case Operand::Kind::Name:
      return "/" + operand.text;
    case Operand::Kind::String:
      return "(" + operand.text + ")";
    case Operand::Kind::HexString:
      return "<" + operand.text + ">";
    case Operand::Kind::Empty:
      return "_";
    case Operand::Kind::Array: {
      std::string text = "[";
      for (const Operand& item : nested ? std::vector<Operand>{} : operand.items)
        text += operand_text(item, true) + " ";
      return text + "]";
    }
  }
  return "?";
}

// Operands collect until an operator token, which then prints as, for example, "Tf(/F1 12 )".
// Operands still pending when the tokens end are never printed.
std::string operations_by_tokens(std::string_view data) {
  std::string text;
  std::string operands;
  for (const ContentToken& token : tokens_of(data)) {
    if (token.kind == ContentToken::Kind::Operand) {
      operands += operand_text(token.operand, false) + " ";
    } else {
      text += std::string(token.operator_text) + "(" + operands + ")";
      operands.clear();
    }
  }
  return text;
}

// Gives the same rendering from views of the stream, with nested arrays again printed as "[]".
// scratch is passed to string_bytes and lasts for the whole of this call.
std::string view_text(const OperandView& operand, const OperationReader& reader, bool nested) {
  std::string scratch;
  std::string text;
  switch (operand.kind) {
    case Operand::Kind::Number:
      return number_text(operand.number);
    case Operand::Kind::Name:
      text = "/";
      text += name_text(operand);
      return text;
    case Operand::Kind::String:
      text = "(";
      text += string_bytes(operand, scratch);
      return text + ")";
    case Operand::Kind::HexString:
      text = "<";
      text += string_bytes(operand, scratch);
      return text + ">";
    case Operand::Kind::Empty:
      return "_";
    case Operand::Kind::Array: {
      text = "[";
      if (!nested) {
        for (const OperandView& item : reader.items(operand)) text += view_text(item, reader, true) + " ";
      }
      return text + "]";
    }
  }
  return "?";
}

std::string operations_by_reader(std::string_view data) {
  std::string text;
  OperationReader reader(data);
  // next() gives each operator in turn until there are none left; operands() and items() then
  // describe that operation.
  while (const auto op = reader.next()) {
    std::string operands;
    for (const OperandView& operand : reader.operands()) operands += view_text(operand, reader, false) + " ";
    text += std::string(*op) + "(" + operands + ")";
  }
  return text;
}

// The operation reader views the stream; it must see what the token reader sees.
TEST(PdfContentParser, OperationReaderMatchesTheTokenReader) {
  const std::vector<std::string> streams = {
      "% comment\n/F1 12 Tf [(A) -250 <42 43> (b\\(c\\)) [1 [2]] /N\xE9] TJ",
      "(a(b)c) Tj (\\101\\n\\\r\nx\\) Tj (\\777\\q) '",
      "[(a) Tj (b)] TJ Q",                     // an operator inside an array is dropped
      "[(a) [1 2",                             // unclosed arrays end with the data
      "[(a) [1 2] x",                          // and so do the operations: no operator, nothing read
      "<< /MCID 0 >> BDC (x) Tj EMC",          // a dictionary: an empty operand, then hex text
      "] ) { } > 1 2 m",                       // lone delimiters are empty operands
      "1 0 0 1 0 0 cm [(a) 1.2.3] TJ (b) Tj",  // a malformed number ends the stream
      "<4 8 6> Tj <> Tj <zz> Tj (open",
      "/Name#20x 1 Tf -.5 .5 +3. 12345678 0.0000001 Tz",
      "BT\r\n(x)Tj%(y)Tj\r(z)Tj ET",
  };
  for (const std::string& stream : streams) {
    EXPECT_EQ(operations_by_reader(stream), operations_by_tokens(stream)) << stream;
  }
  // Array items past the budget per operator are dropped, nested ones counted.
  std::string many = "[(a) [";
  for (std::size_t i = 0; i < limits::kMaxPdfOperandsPerOperation; ++i) many += "1 ";
  many += "] (b)] TJ [(c)] TJ";
  EXPECT_EQ(operations_by_reader(many), operations_by_tokens(many));
  const std::size_t limit = limits::kMaxPdfArrayDepth;
  // One depth sits at the nesting limit and one is just past it.
  for (const std::size_t depth : {limit, limit + 1}) {
    const std::string nested = "(a) Tj " + std::string(depth, '[') + "(b)" + std::string(depth, ']') + " TJ";
    EXPECT_EQ(operations_by_reader(nested), operations_by_tokens(nested)) << depth;
  }
}

// Regression: deeply nested arrays used to recurse without bound.
TEST(PdfContentParser, DeepArraysEndTheStreamInsteadOfOverflowing) {
  const std::size_t limit = limits::kMaxPdfArrayDepth;
  const std::string ok = std::string(limit, '[') + std::string(limit, ']') + " TJ";
  // At the limit, the brackets make one array operand and TJ follows, giving two tokens.
  EXPECT_EQ(tokens_of(ok).size(), 2u);
  const std::string deep = "BT " + std::string(limit + 1, '[') + std::string(limit + 1, ']') + " TJ";
  // One level deeper, only BT is read before the stream ends, and a megabyte of "[" with nothing
  // else yields no token.
  EXPECT_EQ(tokens_of(deep).size(), 1u);
  EXPECT_EQ(tokens_of(std::string(1 << 20, '[')).size(), 0u);
}

}  // namespace
}  // namespace scrivex_core::pdf
