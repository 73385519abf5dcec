/*
 * Checks the PDF text-repair functions of scrivex_core::pdf against tables of inputs and exact
 * expected outputs or boolean answers. Each test loops over its rows and streams the input into
 * the failure message, so a failing row names itself. Token normalization, whole-line cleaning,
 * mathematics rewriting and the predicates behind it are each called directly. The
 * clean_pdf_line_text rows also show how these parts combine: LaTeX appears only where a line is
 * judged to be mathematics. The tests share no fixture.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pdf/layout/text_repair.hpp"

namespace scrivex_core::pdf {
namespace {

// One row for a string-to-string function: the function must return expected exactly for input.
struct TextCase {
  std::string input;
  std::string expected;
};

// One row for a predicate: expected is the answer the function must give for input.
struct FlagCase {
  std::string input;
  bool expected;
};

// The rows cover UTF-8 read back as single bytes, curly quotes, ligature code points and C1
// punctuation (U+0099, U+0096 and U+0085 become "(TM)", an en dash and "..."). U+0081 and U+009D
// have no mapping and pass through unchanged.
TEST(PdfTextRepair, NormalizeTokenRepairsMojibakeLigaturesAndGlyphs) {
  const std::vector<TextCase> cases = {
      {"plain", "plain"},
      // Mojibake runs before the C1 pass, whose codes it contains.
      {"don\u00E2\u0080\u0099t", "don't"},
      {"\u00CE\u00BB=1", "\u03BB=1"},
      {"\u00CE\u201C", "\u0393"},
      {"\u2018a\u201D", "'a\""},
      {"\uFB01nd", "find"},
      {"\uFB04y", "ffly"},
      {"\u0099\u0096\u0085", "(TM)\u2013..."},
      {"\u0081\u009D", "\u0081\u009D"},
      // TeX fonts: U+0002 is fi before a letter and dropped elsewhere; U+0003
      // is fl before a letter and kept elsewhere for the mathematics pass.
      {"\u0002nd", "find"},
      {"a\u0002", "a"},
      {"\u0002", ""},
      {"\u0003ow", "flow"},
      {"\u0003", "\u0003"},
  };
  // Streaming c.input after the check prints the offending row when it fails.
  for (const TextCase& c : cases) EXPECT_EQ(normalize_pdf_token(c.input), c.expected) << c.input;
}

// Whole-line cleaning: whitespace is collapsed and trimmed, spaced hyphens are joined ("state -
// of" to "state-of"), and punctuation is pulled onto the word before it. A line that starts with
// "- " keeps its dash apart because no word precedes it. In "( word )" only the closing bracket is
// pulled in.
TEST(PdfTextRepair, CleanLineMergesTokensIntoWords) {
  const std::vector<TextCase> cases = {
      {"", ""},
      {"  many \t spaces  ", "many spaces"},
      {"word \u0002 next", "word next"},
      {"\uFB01ne \u0002ne", "fine fine"},
      {"well- known", "well-known"},
      {"state - of - the - art", "state-of-the-art"},
      {"state \u2010 of", "state-of"},
      {"- lead", "- lead"},
      // Letters set apart in the text itself stay apart: only the runs' gaps
      // can show letter spacing.
      {"s t r e n g t h", "s t r e n g t h"},
      {"a dog", "a dog"},
      {"x- y- z", "x-y-z"},
      {"word , next .", "word, next."},
      {"( word )", "( word)"},
      {"don \u2019 t", "don't"},
      {"de scribe the foc i", "describe the foci"},
      {"left\u0001right", "left right"},
      {"wait \u0085", "wait ..."},
      // Plain ASCII lines that a merge rule still changes, each rule at the end.
      {"I am here", "I am here"},
      {"don ' t", "don't"},
      {"the end .", "the end."},
      {"we pro posed", "we proposed"},
      {"is x y", "is x y"},
      {"a well- known", "a well-known"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(clean_pdf_line_text(c.input), c.expected) << c.input;
}

TEST(PdfTextRepair, CleanLineMendsBrokenWordsOnlyAsWholeWords) {
  const std::vector<TextCase> cases = {
      {"th e end", "the end"},
      {"cats an d dogs", "cats and dogs"},
      {"it turn s left", "it turns left"},
      {"the listener s' view", "the listeners' view"},
      {"B eyond that", "Beyond that"},
      {"a c onversatio n", "a conversation"},
      {"(th e)", "(the)"},
      // Correct text that merely contains a pattern inside longer words.
      {"with each", "with each"},
      {"an dog", "an dog"},
      {"turn south", "turn south"},
      {"can otherwise", "can otherwise"},
      {"\u00E9th e", "\u00E9th e"},
      {"th e2", "th e2"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(clean_pdf_line_text(c.input), c.expected) << c.input;
}

// Subscripts are formed only when the line holds a relation sign. "a 6 = b" is read as the
// not-equal sign, and it becomes \neq. A multi-letter subscript is wrapped in \text{} and braced
// ("init"), while the digits of "N10" are attached without braces.
TEST(PdfTextRepair, CleanLineRewritesMathematicsOnlyInMathLines) {
  const std::vector<TextCase> cases = {
      {"x i \u2264 n", "x_i \\leq n"},
      // Without a sign no subscript is made and the letters stay apart.
      {"x i and n", "x i and n"},
      {"a 6 = b", "a \\neq b"},
      {"t init \u2265 N10", "t_{\\text{init}} \\geq N_10"},
      {"max \u03BB \u2208 \u0393", "max \\lambda \\in \\Gamma"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(clean_pdf_line_text(c.input), c.expected) << c.input;
}

// repair_pdf_math_notation is called here without clean_pdf_line_text. "Fq" becomes \mathbb{F}_q
// after an element sign but not in "over Fq". U+0003, which normalize_pdf_token leaves alone,
// becomes \Lambda. A control glyph becomes a space, and the doubled space that results is
// collapsed.
TEST(PdfTextRepair, MathNotationRepair) {
  const std::vector<TextCase> cases = {
      {"", ""},
      {"wait...", "wait..."},
      {"a_1,...,a_n", "a_1,\\ldots,a_n"},
      {"x \u00B7 \u00B7 \u00B7 y \u2212 1", "x \\cdots y - 1"},
      {"a \u0338= b \u2264 c", "a \\neq b \\leq c"},
      {"x i \u2264 n", "x_i \\leq n"},
      {"x i and n", "x i and n"},
      {"x \u2208 Fq", "x \\in \\mathbb{F}_q"},
      {"over Fq", "over Fq"},
      {"\u0003 \u2264 1", "\\Lambda \\leq 1"},
      {"a \u00C2\u00B7 x", "a \\cdot x"},
      {"x _1 \u2192 y", "x_1 \\to y"},
      {"a\u0007b  c", "a b c"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(repair_pdf_math_notation(c.input), c.expected) << c.input;
}

// Plain ASCII lines are tested eight bytes at a time, so each thing that makes
// a line need repair is tried at every offset of a line longer than two words.
TEST(PdfTextRepair, MathNotationRepairFindsWhatNeedsItAtAnyOffset) {
  // Four seven-letter ASCII words, 31 bytes in all, that need no repair and must come back
  // unchanged.
  const std::string plain = "abcdefg hijklmn opqrstu vwxyzab";
  EXPECT_EQ(repair_pdf_math_notation(plain), plain);
  struct Insert {
    std::string_view bytes;
    std::string_view becomes;
  };
  // Double spaces, tabs, the control bytes 0x01 and 0x7F and a no-break space must each become one
  // space. The é is non-ASCII but needs no repair, so it must pass through untouched.
  const std::vector<Insert> inserts = {
      {"  ", " "}, {"\t", " "}, {"\x01", " "}, {"\x7F", " "}, {"\u00A0", " "}, {"\u00E9", "\u00E9"},
  };
  for (const Insert& insert : inserts) {
    // The offset starts at 1 and stops before the end, so an insert is always inside the line; the
    // leading and trailing cases are checked after the loop.
    for (std::size_t at = 1; at < plain.size(); ++at) {
      if (plain[at - 1] == ' ' || plain[at] == ' ') continue;  // keep the words apart by one space
      const std::string input = plain.substr(0, at) + std::string(insert.bytes) + plain.substr(at);
      const std::string expected = plain.substr(0, at) + std::string(insert.becomes) + plain.substr(at);
      EXPECT_EQ(repair_pdf_math_notation(input), expected) << input;
    }
  }
  // A space at either end is trimmed rather than kept.
  EXPECT_EQ(repair_pdf_math_notation(plain + " "), plain);
  EXPECT_EQ(repair_pdf_math_notation(" " + plain), plain);
}

// An ellipsis alone is not enough ("and so on..."), but after an operator it counts ("1 + ...").
// "6 = b" is false while "a 6 = b" is true, so the not-equal reading needs an operand before the
// 6.
TEST(PdfTextRepair, LooksLikeMathNotation) {
  const std::vector<FlagCase> cases = {
      {"x \u2192 y", true},  {"plain words", false}, {"and so on...", false}, {"1 + ...", true},
      {"x , ... , y", true}, {"over Fq", true},      {"a 6 = b", true},       {"6 = b", false},
      {"", false},
  };
  for (const FlagCase& c : cases) EXPECT_EQ(looks_like_pdf_math_notation(c.input), c.expected) << c.input;
}

// The characters of prose stay as they are; LaTeX is written only for lines
// that are mathematics.
TEST(PdfTextRepair, CleanLineKeepsProseCharacters) {
  // The Greek letter in prose, dot leaders, the middle dot and the arrow all stay as they are. In
  // the index row only the space before the comma goes. The long sentence containing ≤ is kept,
  // while the short "x ≤ n for all i" is rewritten.
  const std::vector<TextCase> cases = {
      {"The constant \u03C4 sets how fast the signal decays",
       "The constant \u03C4 sets how fast the signal decays"},
      {"Getting Started . . . . . . . . . 3", "Getting Started . . . . . . . . . 3"},
      {"Index entries, 3, 5, . . . , 12", "Index entries, 3, 5, . . ., 12"},
      {"Getting Started......... 3", "Getting Started......... 3"},
      {"Debian \u00B7 Ubuntu \u00B7 Mint", "Debian \u00B7 Ubuntu \u00B7 Mint"},
      {"Click File \u2192 Save to keep it", "Click File \u2192 Save to keep it"},
      {"the costs rise as x \u2264 n for every item in the list",
       "the costs rise as x \u2264 n for every item in the list"},
      {"x \u2264 n for all i", "x \\leq n for all i"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(clean_pdf_line_text(c.input), c.expected) << c.input;
}

// A relation sign needs an operand on each side ("x ≤" is false). Lines dominated by words are not
// mathematics even with "=" ("price = cost", "one two three four x = 1").
TEST(PdfTextRepair, IsMathText) {
  const std::vector<FlagCase> cases = {
      {"x i \u2264 n", true},
      {"a 6 = b", true},
      {"a_1,...,a_n", true},
      {"f(x) = y + 1", true},
      {"a \u0338= b", true},
      {"\u03B8 \u2208 \u0398", true},
      {"plain words", false},
      {"wait...", false},
      {"\u03C4 is a constant", false},
      {"well-known", false},
      {"price = cost", false},
      {"x \u2264", false},
      {"one two three four x = 1", false},
  };
  for (const FlagCase& c : cases) EXPECT_EQ(is_pdf_math_text(c.input), c.expected) << c.input;
}

// C0 controls, DEL, C1 controls and the no-break space become separators. The runs they leave are
// collapsed to one space, and the ends are trimmed.
TEST(PdfTextRepair, StripControlGlyphs) {
  const std::vector<TextCase> cases = {
      {"", ""},
      {"a b", "a b"},
      {"  a \u0001\u0002 b\t", "a b"},
      {"a\u007Fb\u009Fc", "a b c"},
      {"a\u00A0b", "a b"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(strip_pdf_control_glyphs(c.input), c.expected) << c.input;
}

// The token is split into a leading subscript and the rest. A TeX command keeps its name and
// passes the following digit on ("\\ell2"), a run of letters stops at a bracket ("init)"), and
// digits stop at a letter ("10x"). "in" splits after its first letter. A single character or an
// empty token yields no split.
TEST(PdfTextRepair, SplitMathSubscriptToken) {
  struct Case {
    std::string input;
    std::optional<std::pair<std::string, std::string>> expected;
  };
  const std::vector<Case> cases = {
      {"\\ell2", std::pair{"\\ell", "2"}},
      {"init)", std::pair{"init", ")"}},
      {"cl", std::pair{"cl", ""}},
      {"10x", std::pair{"10", "x"}},
      {"in", std::pair{"i", "n"}},
      {"a", std::nullopt},
      {"", std::nullopt},
  };
  // The presence of a split is asserted first, so c.expected is dereferenced only when both sides
  // hold a value.
  for (const Case& c : cases) {
    const auto split = split_math_subscript_token(c.input);
    ASSERT_EQ(split.has_value(), c.expected.has_value()) << c.input;
    if (!split) continue;
    EXPECT_EQ(split->subscript, c.expected->first) << c.input;
    EXPECT_EQ(split->rest, c.expected->second) << c.input;
  }
}

// starts_with_lowercase skips leading punctuation and digits up to the first letter, and "123" has
// none, so it is false. Non-ASCII letters are classified too: "(über" is true and "Éa" is false.
TEST(PdfTextRepair, ScriptTextAndLowercaseStart) {
  const std::vector<FlagCase> script = {
      {"(2)", true}, {"n+1", true}, {"\u22121", true}, {"\u03B1,\u00B2", true},
      {"[]", false}, {"", false},   {"a b", false},    {"x*", false},
  };
  for (const FlagCase& c : script) EXPECT_EQ(is_math_script_text(c.input), c.expected) << c.input;
  const std::vector<FlagCase> lowercase = {
      {"(\u00FCber", true}, {"1 apple", true}, {"1 Apple", false}, {"123", false}, {"\u00C9a", false},
  };
  for (const FlagCase& c : lowercase) EXPECT_EQ(starts_with_lowercase(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace scrivex_core::pdf
