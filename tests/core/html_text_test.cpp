// Markup to text and the tag scanners shared by the markup engines.
#include "core/textual/html_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/textual/tag_scan.hpp"

namespace scrivex_core::textual {
namespace {

// One case: the markup handed in and the exact text expected back; also reused for
// normalize_text_lines.
struct TextCase {
  std::string input;
  std::string expected;
};

// Uses EXPECT rather than ASSERT, so every case runs, and each failure prints its own input to
// identify which row of the table broke.
void expect_html_to_text(const std::vector<TextCase>& cases) {
  for (const TextCase& c : cases) EXPECT_EQ(html_to_text(c.input), c.expected) << "input: " << c.input;
}

// White space before an inline tag is kept: a tag that breaks no paragraph
// must not swallow the pending space, or neighbouring words glue together.
TEST(HtmlToText, InlineTagsKeepWhiteSpaceAroundThem) {
  expect_html_to_text({
      {"<p>Hello <b>world</b></p>", "Hello world"},
      {"Hello<b> world</b>", "Hello world"},
      {"a<b>b</b>", "ab"},
      {"<table><tr><td>a</td> <td>b</td></tr></table>", "a b"},
      {"<td>a</td>\n<td>b</td>", "a b"},
      {"x <!-- note --> y", "x y"},
      {"one <span>two</span> <i>three</i>.", "one two three."},
  });
}

// Paragraph-level tags and br become one blank line, with the white space on either side of the
// break trimmed: "x </div>  <div> y" gives "x\n\ny". Tags outside HTML such as sec, title,
// article-title and abstract break paragraphs too. A newline inside a paragraph folds to a single
// space.
TEST(HtmlToText, ParagraphBreaks) {
  expect_html_to_text({
      {"<p>a</p><p>b</p>", "a\n\nb"},
      {"A<br>B", "A\n\nB"},
      {"A<br/>B<BR />C", "A\n\nB\n\nC"},
      {"<div>x </div>  <div> y</div>", "x\n\ny"},
      {"<ul><li>one</li><li>two</li></ul>", "one\n\ntwo"},
      {"<sec><title>T</title><p>Body</p></sec>", "T\n\nBody"},
      {"<article-title>On Things</article-title><abstract>Short.</abstract>", "On Things\n\nShort."},
      {"<p>keep\nlines</p>", "keep lines"},
  });
}

// Tag names match whole and in any case: header and scripts are ordinary, SCRIPT is invisible. An
// unclosed script drops the rest of the input, and so does one closed by "</script >" with a space
// before the ">". A title outside head is shown as a paragraph.
TEST(HtmlToText, InvisibleElementsAreDropped) {
  expect_html_to_text({
      {"<SCRIPT>x</SCRIPT>y", "y"},
      {"<script>x", ""},
      {"<script>x</script >y", ""},
      {"<head><title>T</title></head><body>B</body>", "B"},
      {"<header>H</header><scripts>S</scripts>", "H\n\nS"},
      {"a<style type='text/css'>p{}</style>b<script src=x></script>c", "abc"},
      {"<title>one</title>mid", "one\n\nmid"},
      // An unclosed head ends where the body starts, or else at its own tag.
      {"<html><head><title>T</title><body><p>B</p></body>", "B"},
      {"<head><meta charset=utf-8>Text", "Text"},
  });
}

// Named references are case sensitive, so "&LT;" and "&Lt;" are distinct names and "&lt" without
// ";" stays as written. A reference is left verbatim when its name is unknown, when its number is
// a surrogate, past the Unicode range, negative or too large for 32 bits. A leading "+" on a
// decimal number is accepted. "&amp;amp;" decodes once, and nbsp folds with the spaces around it.
TEST(HtmlToText, CharacterReferences) {
  expect_html_to_text({
      {"a &lt;b&gt; &amp;amp; &#x41;&#66; &nbsp;&nbsp;c", "a <b> &amp; AB c"},
      {"&unknown;", "&unknown;"},
      {"&#xD800;", "&#xD800;"},
      {"&#x110000;", "&#x110000;"},
      {"&#+65;", "A"},
      {"&#-65;", "&#-65;"},
      {"&#4294967296;", "&#4294967296;"},
      {"&LT; &lt &Lt;", "< &lt \xE2\x89\xAA"},
      {"&eacute;t&eacute; &copy; &fjlig; &NotEqualTilde;",
       "\xC3\xA9t\xC3\xA9 \xC2\xA9 fj \xE2\x89\x82\xCC\xB8"},
      {"&CounterClockwiseContourIntegral;", "\xE2\x88\xB3"},
      {"&quot;q&quot; &apos;", "\"q\" '"},
      {"&#x20AC;&#X20ac;", "\xE2\x82\xAC\xE2\x82\xAC"},
      {"fish & chips", "fish & chips"},
      // The ";" must lie within 32 bytes of the "&".
      {"&#000000000000000000000000000065;", "A"},
      {"&#0000000000000000000000000000065;", "&#0000000000000000000000000000065;"},
  });
}

// A "<" that opens no tag stays as text, "<>" and "</>" are dropped, input of only white space,
// empty tags and comments becomes "", and a lone invalid byte is replaced by a three-byte sequence
// rather than dropped.
TEST(HtmlToText, MalformedAndEmptyInput) {
  expect_html_to_text({
      {"a < b", "a < b"},
      {"x <y", "x <y"},
      {"  <p> </p> <!-- c --> \n\t", ""},
      {"", ""},
      {"<>x</>", "x"},
      {"caf\xC3\xA9 \xE2\x80\x83 bar", "caf\xC3\xA9 bar"},
      {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
  });
}

// Each line is trimmed and its inner runs of white space become one space; CRLF becomes LF; runs
// of blank lines shrink to a single blank line, and blank lines at either end are removed. A
// single newline between two lines is kept as it is.
TEST(NormalizeTextLines, WhiteSpaceAndBlankLines) {
  const std::vector<TextCase> cases = {
      {"\n\n  a   b \r\n\n\n\n c\n\n", "a b\n\nc"},
      {"a\nb", "a\nb"},
      {" \t \n ", ""},
      {"x\r\n\r\ny", "x\n\ny"},
  };
  // The input is streamed on failure so the failing case is named.
  for (const TextCase& c : cases) EXPECT_EQ(normalize_text_lines(c.input), c.expected) << c.input;
}

// A match needs "<name" followed by ">", white space or "/": in "<header><head>" the first
// candidate is rejected and the result is offset 8. "<head" at the very end has no delimiter and
// gives no match. The third argument is where the search starts, so starting at 1 skips the first
// "<p" and finds the one at 4.
TEST(TagScan, FindTagStartNeedsADelimiter) {
  EXPECT_EQ(find_tag_start("<header><head>", "head"), 8u);
  EXPECT_EQ(find_tag_start("<p\tclass=x>", "p"), 0u);
  EXPECT_EQ(find_tag_start("<br/>", "br"), 0u);
  EXPECT_FALSE(find_tag_start("<head", "head"));
  EXPECT_FALSE(find_tag_start("<scripts>", "script"));
  EXPECT_EQ(find_tag_start("<p>a<p>b", "p", 1), 4u);
}

// Names match in any case and after a namespace prefix, white space may surround "=", and quoted
// values are stepped over so a name inside another value never matches. A name that appears only
// as a value, or only as part of a longer name such as data-class, is not found. An unterminated
// quote runs to the end of the tag, and an empty value is distinct from absence.
TEST(TagScan, AttributeValues) {
  struct Case {
    std::string tag;
    std::string name;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"<span class='ocr_line' title=\"bbox 1 2 3 4\">", "title", "bbox 1 2 3 4"},
      {"<span CLASS = \"a b\">", "class", "a b"},
      {"<w:p x:class='c'>", "class", "c"},
      {"<a title='x=\"1\" class=\"no\"' class='yes'>", "class", "yes"},
      {"<a href=x class='y'>", "class", "y"},
      {"<a href=class>", "class", std::nullopt},
      {"<a class='open>", "class", "open>"},
      {"<a data-class='x'>", "class", std::nullopt},
      {"<a>", "a", std::nullopt},
      {"<e v=''>", "v", ""},
  };
  for (const Case& c : cases) {
    const auto value = xml_attr_value(c.tag, c.name);
    // The found value is turned into std::string so both sides of the comparison have the same
    // optional type.
    EXPECT_EQ(value ? std::optional<std::string>(*value) : std::nullopt, c.expected) << c.tag;
  }
}

// Leading white space and white space after "<" are skipped, and the name ends at white space or
// ">", which is why "<br/>" yields "br/" while "<br />" yields "br". Closing tags, comments,
// processing instructions, text without a "<" and an empty "<>" yield no name.
TEST(TagScan, OpeningTagNames) {
  struct Case {
    std::string tag;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"<span class=\"x\">", "span"},
      {"<br />", "br"},
      {"<br/>", "br/"},
      {" < pc:Page a='1'>", "pc:Page"},
      {"<p>", "p"},
      {"</p>", std::nullopt},
      {"<!-- c -->", std::nullopt},
      {"<?xml version='1.0'?>", std::nullopt},
      {"p>", std::nullopt},
      {"<>", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto name = opening_tag_name(c.tag);
    EXPECT_EQ(name ? std::optional<std::string>(*name) : std::nullopt, c.expected) << c.tag;
  }
}

}  // namespace
}  // namespace scrivex_core::textual
