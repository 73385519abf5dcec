// hOCR reading: elements by class, boxes, confidences, pages.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/textual/hocr.hpp"
#include "core/textual/html_engine.hpp"
#include "core/util/float_parse.hpp"

namespace scrivex_core::textual {
namespace {

// Builds a text source and labels its format "html", which is what the engine receives in every
// test here.
source::Source html_source(std::string text) {
  source::Source source = source::Source::from_text(text);
  source.format = "html";
  return source;
}

ir::Document extract_html(std::string text) {
  // Uses the default-constructed engine. The tests that expect headings and tables construct it
  // with true.
  auto result = HtmlEngine{}.extract(html_source(std::move(text)));
  EXPECT_TRUE(result.ok());
  return std::move(result).value();
}

const ir::TextBlock& text_block(const ir::Document& document, std::size_t index) {
  // Looks only at page 0 and throws if the index is out of range or the block is not text.
  return std::get<ir::TextBlock>(document.pages.at(0).blocks.at(index));
}

std::string word(std::string_view title, std::string_view text) {
  // Builds hOCR markup from single-quoted class and title attributes. line adds a newline after
  // its span, and page wraps the content in html and body tags.
  return "<span class='ocrx_word' title='" + std::string(title) + "'>" + std::string(text) + "</span>";
}

std::string line(std::string_view title, std::string_view content) {
  return "<span class='ocr_line' title='" + std::string(title) + "'>" + std::string(content) + "</span>\n";
}

std::string page(std::string_view title, std::string_view content) {
  return "<html><body><div class='ocr_page' title='" + std::string(title) + "'>" + std::string(content) +
         "</div></body></html>";
}

TEST(Hocr, BoxesFromTitles) {
  struct Case {
    std::string tag;
    std::optional<ir::BBox> expected;
  };
  // "bbox x0 y0 x1 y1" becomes {x, y, width, height}, so 100 50 10 5 gives {10, 5, 90, 45}. Only
  // the first four numbers count. A semicolon inside a quoted image name does not split the title,
  // and 1e1 reads as 10. Three numbers, a non-number, an upper-case keyword, a tab separator or a
  // class attribute instead of title give no box.
  const std::vector<Case> cases = {
      {"<span title='bbox 100 50 10 5'>", ir::BBox{10, 5, 90, 45}},
      {"<span title='image \"a;b.png\"; bbox 1 2 3 4 5; ppageno 0'>", ir::BBox{1, 2, 2, 2}},
      {"<span title='x_wconf 9;bbox 0.5 1e1 2 12'>", ir::BBox{0.5f, 10, 1.5f, 2}},
      {"<span title='bbox 1 2 3'>", std::nullopt},
      {"<span title='bbox 1 2 x 4'>", std::nullopt},
      {"<span title='BBOX 1 2 3 4'>", std::nullopt},
      {"<span title='bbox\t1 2 3 4'>", std::nullopt},
      {"<span class='bbox 1 2 3 4'>", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(hocr_bbox_from_tag(c.tag), c.expected) << c.tag;
}

TEST(Hocr, ElementsMatchClosingTagsByNesting) {
  // Class matching ignores case and accepts any listed class among several. The unclosed span and
  // the self-closing br give no element. The ocr_line nested inside the ocrx_line paragraph is not
  // listed on its own.
  const std::string text =
      "<div class='OCR_LINE other'><div>a</div><div/>b</div>"
      "<span class='ocr_line'>unclosed"
      "<p class=\"ocrx_line\">c<p class='ocr_line'>d</p></p>"
      "<br class='ocr_line'/>";
  const auto elements = hocr_elements_with_any_class(text, {"ocr_line", "ocrx_line"});
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0].tag, "<div class='OCR_LINE other'>");
  EXPECT_EQ(elements[0].content, "<div>a</div><div/>b");
  EXPECT_EQ(elements[1].content, "c<p class='ocr_line'>d</p>");
  EXPECT_EQ(elements[1].outer, "<p class=\"ocrx_line\">c<p class='ocr_line'>d</p></p>");
}

// Closings are counted as the nesting rules say, whatever the shape: a
// closing tag inside an opening tag does not count, a self-closing or
// longer-named opening does not nest, and an element whose closing is used
// up by an inner one is skipped while the inner one is still found.
TEST(Hocr, ElementContentsUnderEveryNestingShape) {
  struct Case {
    std::string text;
    std::vector<std::string> contents;
  };
  // "</b>" inside an attribute value is not a closing tag. "<b/>" and "<bb>" do not nest, so the
  // first real "</b>" closes. When an inner element takes the only closing tag, the outer one is
  // dropped and the inner one is kept. An opening tag with no ">" gives nothing.
  const std::vector<Case> cases = {
      {"<b class='ocr_line'>x<b title='</b>'>y</b>z</b>", {"x<b title='</b>'>y</b>z"}},
      {"<b class='ocr_line'>x<b/>y<bb>z</b>", {"x<b/>y<bb>z"}},
      {"<b class='ocr_line'>1<b class='ocr_line'>2</b>", {"2"}},
      {"<b class='ocr_line'><b class='ocr_line'>1</b>2</b><b class='ocr_line'>3",
       {"<b class='ocr_line'>1</b>2"}},
      {"<B CLASS='ocr_line'>1</b ><b class='ocr_line'>2</B>", {"2"}},
      {"<i class='ocr_line'>1<i>2</i>3<i>4</i>5</i><i class='ocr_line'>6</i>", {"1<i>2</i>3<i>4</i>5", "6"}},
      {"<a<b class='ocr_line'>1</a<b>", {"1"}},
      {"<b class='ocr_line'>1<b class='x'", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> contents;
    for (const Element& element : hocr_elements_with_any_class(c.text, {"ocr_line"}))
      contents.emplace_back(element.content);
    EXPECT_EQ(contents, c.contents) << c.text;
  }
}

// Many more openings than closings: each closing is found once, not by a
// search to the end of the text per opening.
TEST(Hocr, ManyUnclosedOpeningsStayLinear) {
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "<span class='ocr_line'>";
  for (int i = 0; i < 1000; ++i) text += "w</span>";
  const auto elements = hocr_elements_with_any_class(text, {"ocr_line"});
  // Only the opening that has exactly as many openings as closings after
  // it closes: the last thousand openings and every closing.
  ASSERT_EQ(elements.size(), 1u);
  // The element covers the last 1000 openings and all 1000 closings: 1000 * (23 + 8) = 31000
  // characters, since "<span class='ocr_line'>" is 23 and "w</span>" is 8.
  EXPECT_EQ(elements[0].outer.size(), 1000 * (std::string("<span class='ocr_line'>").size() + 8));
}

TEST(Hocr, WordConfidenceIsScaledAndClamped) {
  struct Case {
    std::string title;
    std::optional<float> expected;
  };
  // x_wconf is divided by 100, so 95 gives 0.95, and the result is clamped to 0..1. A missing,
  // non-numeric or NaN value gives no confidence, but the word itself is still parsed.
  const std::vector<Case> cases = {
      {"bbox 0 0 1 1; x_wconf 95", 0.95f}, {"x_wconf 150", 1.0f},         {"x_wconf -3", 0.0f},
      {"x_wconf", std::nullopt},           {"x_wconf abc", std::nullopt}, {"x_wconf nan", std::nullopt},
      {"bbox 0 0 1 1", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string tag = "<span class='ocrx_word' title='" + c.title + "'>";
    const auto parsed = hocr_word_from_element(Element{tag, "w", ""});
    ASSERT_TRUE(parsed) << c.title;
    EXPECT_EQ(parsed->confidence, c.expected) << c.title;
  }
  // Content that is only whitespace once tags are stripped gives no word.
  EXPECT_FALSE(hocr_word_from_element(Element{"<span>", " <b> </b> ", ""}));
  EXPECT_EQ(hocr_word_from_element(Element{"<span>", "A&amp;B", ""})->text, "A&B");
}

TEST(HtmlEngine, HocrLinesWithWords) {
  const auto document = extract_html(page(
      "bbox 0 0 1000 2000", line("bbox 10 10 110 30", word("bbox 10 10 50 30; x_wconf 95", "Hello") + " " +
                                                          word("bbox 60 12 110 30; x_wconf 85", "world")) +
                                line("bbox 5 40 205 60", word("bbox 5 40 205 60", "Next"))));
  const ir::Page& first = document.pages.at(0);
  EXPECT_EQ(first.width, 1000.0f);
  EXPECT_EQ(first.height, 2000.0f);
  EXPECT_EQ(first.bbox, (ir::BBox{0, 0, 1000, 2000}));
  ASSERT_EQ(first.blocks.size(), 2u);

  const ir::TextBlock& hello = text_block(document, 0);
  EXPECT_EQ(hello.text, "Hello world");
  EXPECT_EQ(hello.kind, "ocr_line");
  // The line box 10 10 110 30 becomes {10, 10, 100, 20}. Confidence 0.9 is the mean of the word
  // scores 0.95 and 0.85.
  EXPECT_EQ(hello.bbox, (ir::BBox{10, 10, 100, 20}));
  ASSERT_TRUE(hello.confidence);
  EXPECT_FLOAT_EQ(hello.confidence->score, 0.9f);
  ASSERT_EQ(hello.lines.size(), 1u);
  ASSERT_EQ(hello.lines[0].spans.size(), 2u);
  EXPECT_EQ(hello.lines[0].text, "Hello world");
  EXPECT_EQ(hello.lines[0].spans[1].text, "world");
  // The word box 60 12 110 30 becomes {60, 12, 50, 18}.
  EXPECT_EQ(hello.lines[0].spans[1].bbox, (ir::BBox{60, 12, 50, 18}));
  ASSERT_EQ(hello.source_anchors.size(), 1u);
  // hOCR blocks carry the method "html_native" with an underscore, while the plain-HTML test
  // expects "html-native".
  EXPECT_EQ(hello.source_anchors[0].extraction_method, "html_native");
  EXPECT_EQ(hello.source_anchors[0].bbox, hello.bbox);

  // Words without x_wconf give the default.
  EXPECT_FLOAT_EQ(text_block(document, 1).confidence->score, 0.9f);

  EXPECT_EQ(document.metadata.engine, "html-native");
  EXPECT_EQ(document.metadata.format, "html");
  EXPECT_FALSE(document.metadata.title);
  EXPECT_EQ(document.metadata.block_count, 2u);
  EXPECT_EQ(document.metadata.character_count, 16u);  // "Hello world\nNext"
  EXPECT_EQ(document.metadata.word_count, 3u);
}

TEST(HtmlEngine, HocrPageSizedByBlocksWithoutPageBox) {
  const auto document = extract_html(
      page("image 'x.png'", line("bbox 10 10 110 30", "first line") + line("bbox 5 40 205 60", "second")));
  const ir::Page& first = document.pages.at(0);
  // With no page bbox, the page extent is the furthest right and bottom edges of the block boxes:
  // 205 from the second line and 60 from its bottom.
  EXPECT_EQ(first.width, 205.0f);
  EXPECT_EQ(first.height, 60.0f);
  EXPECT_EQ(first.bbox, (ir::BBox{0, 0, 205, 60}));
  // A line without word elements takes the text of its content and no Line records.
  const ir::TextBlock& block = text_block(document, 0);
  EXPECT_EQ(block.text, "first line");
  EXPECT_TRUE(block.lines.empty());
  EXPECT_FLOAT_EQ(block.confidence->score, 0.9f);
}

TEST(HtmlEngine, HocrLineBoxFallsBackToWordUnion) {
  // The line's title has no bbox, and the whitespace-only word is dropped. The box is the union of
  // (10,20)-(30,40) and (50,5)-(60,25): x from 10 to 60 and y from 5 to 40, so {10, 5, 50, 35}.
  const auto document =
      extract_html(line("baseline 0 0", word("bbox 10 20 30 40", "a") + word("x_wconf 50", " ") +
                                            word("bbox 50 5 60 25", "b")));
  const ir::TextBlock& block = text_block(document, 0);
  EXPECT_EQ(block.text, "a b");
  EXPECT_EQ(block.bbox, (ir::BBox{10, 5, 50, 35}));
  EXPECT_EQ(block.lines.at(0).spans.size(), 2u);
  // No page box: the page takes the extent of the blocks.
  EXPECT_EQ(document.pages[0].width, 60.0f);
  EXPECT_EQ(document.pages[0].height, 40.0f);
}

TEST(HtmlEngine, HocrWordsWithoutLinesBecomeWordBlocks) {
  const auto document = extract_html(
      page("bbox 0 0 100 100", word("bbox 1 2 3 4; x_wconf 80", "solo") + line("", " ") + word("", "two")));
  ASSERT_EQ(document.pages[0].blocks.size(), 2u);
  const ir::TextBlock& solo = text_block(document, 0);
  EXPECT_EQ(solo.kind, "ocr_word");
  EXPECT_EQ(solo.text, "solo");
  EXPECT_EQ(solo.bbox, (ir::BBox{1, 2, 2, 2}));
  EXPECT_FLOAT_EQ(solo.confidence->score, 0.8f);
  EXPECT_TRUE(solo.lines.empty());
  EXPECT_EQ(solo.source_anchors.at(0).extraction_method, "html_native");
  EXPECT_EQ(text_block(document, 1).bbox, std::nullopt);
}

TEST(HtmlEngine, OnlyTheFirstHocrPageIsRead) {
  // The second page's line and its box are both ignored, so the width comes from the first page's
  // 10.
  const auto document =
      extract_html(page("bbox 0 0 10 10", line("", "one")) + page("bbox 0 0 20 20", line("", "two")));
  ASSERT_EQ(document.pages.size(), 1u);
  ASSERT_EQ(document.pages[0].blocks.size(), 1u);
  EXPECT_EQ(text_block(document, 0).text, "one");
  EXPECT_EQ(document.pages[0].width, 10.0f);
}

TEST(HtmlEngine, PlainHtmlAndFalseHocrBecomeParagraphs) {
  // "ocr_line" in the text but not in a class attribute does not make the input hOCR. The page
  // then gets no width, and the head's title becomes the metadata title.
  const auto document = extract_html(
      "<html><head><title>T</title></head><body><p>The class ocr_line is <b>named</b> here.</p>"
      "<p>Second</p></body></html>");
  ASSERT_EQ(document.pages[0].blocks.size(), 2u);
  const ir::TextBlock& first = text_block(document, 0);
  EXPECT_EQ(first.text, "The class ocr_line is named here.");
  EXPECT_EQ(first.kind, "paragraph");
  EXPECT_EQ(first.source_anchors.at(0).extraction_method, "html-native");
  EXPECT_EQ(document.metadata.title, "T");
  EXPECT_EQ(document.metadata.engine, "html-native");
  EXPECT_FALSE(document.pages[0].width);
}

// The title before the body names the document and is not body text; a
// title inside the body is text.
TEST(HtmlEngine, DocumentTitleComesBeforeTheBody) {
  struct Case {
    std::string html;
    std::optional<std::string> title;
    std::vector<std::string> blocks;
  };
  // A title before the body becomes metadata, even when the head is left open. A title inside an
  // svg in the body stays as body text, and a title of only whitespace gives neither a title nor a
  // block.
  const std::vector<Case> cases = {
      {"<!DOCTYPE html><title>Bare &amp; short</title><p>Text</p>", "Bare & short", {"Text"}},
      {"<html><head><title>Open head</title><body><p>Page</p>", "Open head", {"Page"}},
      {"<body><svg><title>Icon</title></svg><p>Page</p></body>", std::nullopt, {"Icon", "Page"}},
      {"<head><title> </title></head><p>x</p>", std::nullopt, {"x"}},
  };
  for (const Case& c : cases) {
    const auto document = extract_html(c.html);
    EXPECT_EQ(document.metadata.title, c.title) << c.html;
    std::vector<std::string> texts;
    for (const ir::Block& block : document.pages.at(0).blocks) texts.push_back(std::get<ir::TextBlock>(block).text);
    EXPECT_EQ(texts, c.blocks) << c.html;
  }
}

// Every class of hOCR line is read, not only body lines.
TEST(HtmlEngine, HocrHeaderCaptionAndFloatLinesAreLines) {
  std::string content;
  // Header, caption, float, footer and body lines all give blocks of kind "ocr_line".
  for (std::string_view kind : {"ocr_header", "ocr_caption", "ocr_textfloat", "ocr_footer", "ocr_line"}) {
    content += "<span class='" + std::string(kind) + "' title='bbox 0 0 10 10'>" + word("", std::string(kind)) +
               "</span>";
  }
  const auto document = extract_html(page("bbox 0 0 100 100", content));
  ASSERT_EQ(document.pages[0].blocks.size(), 5u);
  EXPECT_EQ(text_block(document, 2).text, "ocr_textfloat");
  EXPECT_EQ(text_block(document, 2).kind, "ocr_line");
}

TEST(HtmlEngine, StructureGivesHeadingsParagraphsAndTables) {
  const std::string html =
      "<html><head><title>T</title></head><body><h1>Top</h1><p>One</p>"
      "<table><tr><th>A</th><th colspan='2'>B</th></tr>"
      "<tr><td rowspan=\"2\">x</td><td>1</td><td>2</td></tr><tr><td>3</td><td>4</td></tr></table>"
      "<h3>Low <em>level</em></h3>Tail text<h2>Never closed</body></html>";
  auto result = HtmlEngine{true}.extract(html_source(html));
  ASSERT_TRUE(result.ok());
  const ir::Document& document = result.value();
  const std::vector<ir::Block>& blocks = document.pages.at(0).blocks;
  ASSERT_EQ(blocks.size(), 6u);
  EXPECT_EQ(std::get<ir::TextBlock>(blocks[0]).kind, "heading_1");
  EXPECT_EQ(std::get<ir::TextBlock>(blocks[1]).text, "One");
  const auto& table = std::get<ir::TableBlock>(blocks[2]);
  // colspan 2 on "B" pads the headers to three columns with an empty cell. rowspan 2 on "x" leaves
  // an empty first cell in the next row, which pushes "3" (cells[5]) into column 1. The unclosed
  // h2 runs to the end of the body.
  EXPECT_EQ(table.headers, (std::vector<std::string>{"A", "B", ""}));
  EXPECT_EQ(table.rows, (std::vector<std::vector<std::string>>{{"x", "1", "2"}, {"", "3", "4"}}));
  ASSERT_EQ(table.cells.size(), 7u);
  EXPECT_EQ(table.cells[1].col_span, 2u);
  EXPECT_TRUE(table.cells[1].is_header);
  EXPECT_EQ(table.cells[2].row_span, 2u);
  EXPECT_EQ(table.cells[5].column, 1u);
  EXPECT_EQ(std::get<ir::TextBlock>(blocks[3]).text, "Low level");
  EXPECT_EQ(std::get<ir::TextBlock>(blocks[3]).kind, "heading_3");
  EXPECT_EQ(std::get<ir::TextBlock>(blocks[4]).text, "Tail text");
  EXPECT_EQ(std::get<ir::TextBlock>(blocks[5]).text, "Never closed");
  EXPECT_EQ(document.metadata.title, "T");
  EXPECT_EQ(document.metadata.block_count, 6u);
}

// Openings without their closings are searched past once, not once each.
TEST(HtmlEngine, StructureOverManyUnclosedTablesStaysLinear) {
  std::string html;
  // 40000 unclosed table and h1 openings followed by 1000 "x</table>" are expected to give a
  // single block of all 1000 x's.
  for (int i = 0; i < 40000; ++i) html += "<table><h1>";
  for (int i = 0; i < 1000; ++i) html += "x</table>";
  auto result = HtmlEngine{true}.extract(html_source(html));
  ASSERT_TRUE(result.ok());
  ASSERT_EQ(result.value().pages.at(0).blocks.size(), 1u);
  EXPECT_EQ(std::get<ir::TextBlock>(result.value().pages[0].blocks[0]).text.size(), 1000u);
}

TEST(HtmlEngine, EmptyInputGivesAnEmptyPage) {
  const auto document = extract_html("");
  ASSERT_EQ(document.pages.size(), 1u);
  EXPECT_TRUE(document.pages[0].blocks.empty());
  EXPECT_EQ(document.metadata.character_count, 0u);
}

// Numbers in hOCR titles and XML attributes share one decimal grammar.
TEST(FloatParse, DecimalGrammar) {
  struct Case {
    std::string text;
    std::optional<float> expected;
  };
  // The grammar takes an optional sign, a leading or trailing dot, an exponent, and the words inf
  // and infinity. Overflow gives ±infinity and underflow gives 0. Surrounding spaces, a second
  // dot, hex, a bare sign or dot, an exponent with no digits, a NaN payload and a double sign are
  // all rejected.
  const std::vector<Case> cases = {
      {"1.5", 1.5f},         {"+2e3", 2000.0f},       {"-0.25", -0.25f},      {".5", 0.5f},
      {"7.", 7.0f},          {"1E-2", 0.01f},         {"1e400", INFINITY},    {"-1e400", -INFINITY},
      {"1e-400", 0.0f},      {"Infinity", INFINITY},  {"-inf", -INFINITY},    {" 1", std::nullopt},
      {"1 ", std::nullopt},  {"1.2.3", std::nullopt}, {"0x10", std::nullopt}, {"", std::nullopt},
      {".", std::nullopt},   {"+", std::nullopt},     {"1e", std::nullopt},   {"nan(1)", std::nullopt},
      {"--1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(util::parse_f32(c.text), c.expected) << c.text;
  // A bare "NaN" is accepted. It is checked with isnan because NaN never compares equal, not even
  // to itself.
  const auto nan = util::parse_f32("NaN");
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(*nan));
}

}  // namespace
}  // namespace scrivex_core::textual
