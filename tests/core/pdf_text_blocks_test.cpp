/*
 * Tests that one grouped line of runs becomes an IR text block, and that wrapped blocks merge into
 * paragraphs. make_run and make_line build runs and lines by hand the way the grouper would: a
 * union box and the lowest baseline. text_of and kind_of pass a single line through
 * text_block_from_line. block_at builds finished blocks directly, so merge_wrapped_text_blocks is
 * tested apart from extraction. Most tests are case tables checked in a loop, with a name or the
 * parameters streamed into each failure message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pdf/layout/layout_math.hpp"
#include "core/pdf/layout/text_blocks.hpp"

namespace scrivex_core::pdf {
namespace {

// A run whose box starts at x, a fifth of the size below its baseline.
TextRun make_run(float x, float baseline, float width, std::string text, float size = 10,
                 ObjectIds ids = {"4 0 R"}) {
  TextRun run;
  run.text = std::move(text);
  run.object_ids = std::move(ids);
  run.font_name = "F1";
  run.x = x;
  // For size 10 at baseline 100, this gives y 98 and height 10, so the box spans 98 to 108. The
  // space width is a quarter of the size.
  run.y = baseline - 0.2f * size;
  run.width = width;
  run.height = size;
  run.baseline = baseline;
  run.font_size = size;
  run.space_width = 0.25f * size;
  return run;
}

TextLine make_line(std::vector<TextRun> runs) {
  TextLine line;
  // runs must not be empty, since front() seeds the box and baseline. The loop then unions every
  // run again, including the first, which changes nothing. Runs at baselines 100 and 103 give a
  // line baseline of 100.
  line.bbox = run_box(runs.front());
  line.baseline = runs.front().baseline;
  for (const TextRun& run : runs) {
    line.bbox = union_box(line.bbox, run_box(run));
    line.baseline = min_ignoring_nan(line.baseline, run.baseline);
  }
  line.runs = std::move(runs);
  return line;
}

std::string text_of(const TextLine& line) {
  const auto block = text_block_from_line(line, 1, 10);
  return block ? block->text : "<none>";
}

std::string kind_of(const TextLine& line, float body_size) {
  const auto block = text_block_from_line(line, 1, body_size);
  return block ? block->kind : "<none>";
}

// The kind follows the line size over the body size, for short enough lines.
TEST(PdfTextBlocks, KindByLineSize) {
  struct Case {
    std::size_t chars;
    float size;
    float body;
    std::string expected;
  };
  // Size 20 over body 10 is a ratio of 2, yet 200 characters already make a paragraph while 199
  // still make a heading. 28/25 is 1.12, which is heading_3, but 27.9/25 is about 1.116, which
  // falls to paragraph.
  const std::vector<Case> cases = {
      {200, 20, 10, "paragraph"},                               // too long for a heading
      {199, 20, 10, "heading_1"},   {10, 20, 0, "paragraph"},   // no body size
      {10, 15, 10, "heading_1"},                                // ratio exactly 1.5
      {10, 14.9f, 10, "heading_2"}, {10, 13, 10, "heading_2"},  // ratio exactly 1.3
      {10, 12.9f, 10, "heading_3"}, {10, 28, 25, "heading_3"},  // ratio exactly 1.12
      {10, 27.9f, 25, "paragraph"}, {10, 10, 10, "paragraph"}, {10, 0, 10, "paragraph"},  // no line size
  };
  for (const Case& c : cases) {
    // The width is fixed at 300, so only the character count and the sizes vary between cases.
    const TextLine line = make_line({make_run(0, 100, 300, std::string(c.chars, 'a'), c.size)});
    EXPECT_EQ(kind_of(line, c.body), c.expected) << c.chars << " chars, size " << c.size << " / " << c.body;
  }
}

// The line size is that of the run with the most characters; the later wins a tie.
TEST(PdfTextBlocks, LineSizeFromTheLongestRun) {
  // "A" at size 30 has 1 character and "long words" at size 10 has 10, so the line size is 10, the
  // ratio to body 10 is 1, and the line is a paragraph. Next, two 2-character runs tie, so the
  // later run's size decides: 20 gives heading_1, and 10 gives paragraph.
  EXPECT_EQ(kind_of(make_line({make_run(0, 100, 20, "A", 30), make_run(30, 100, 60, "long words", 10)}), 10),
            "paragraph");
  EXPECT_EQ(kind_of(make_line({make_run(0, 100, 20, "Ab", 10), make_run(30, 100, 60, "Cd", 20)}), 10),
            "heading_1");
  EXPECT_EQ(kind_of(make_line({make_run(0, 100, 20, "Ab", 20), make_run(30, 100, 60, "Cd", 10)}), 10),
            "paragraph");
  // A run without a size never sets the line size.
  EXPECT_EQ(
      kind_of(make_line({make_run(0, 100, 20, "Title", 20), make_run(70, 100, 60, "longer text", 0)}), 10),
      "heading_1");
}

// On a mathematical line, shifted runs become scripts of the piece before them.
TEST(PdfTextBlocks, ScriptsOnMathematicalLines) {
  struct Case {
    std::string name;
    std::vector<TextRun> runs;
    std::string expected;
  };
  // Base runs have size 10 and scripts have size 7 with the baseline moved by 3, up for
  // superscripts and down for subscripts. A 1.5 shift makes no script. A raised run after the
  // number "10" stays plain text with a space between them.
  const std::vector<Case> cases = {
      {"raised", {make_run(0, 100, 5, "x"), make_run(5, 103, 4, "2", 7)}, "x^2"},
      {"lowered", {make_run(0, 100, 5, "x"), make_run(5, 97, 4, "2", 7)}, "x_2"},
      {"braced", {make_run(0, 100, 5, "x"), make_run(5, 103, 12, "n+1", 7)}, "x^{n+1}"},
      {"letters unbraced",
       {make_run(0, 100, 5, "x"), make_run(5, 97, 8, "ij", 7), make_run(20, 100, 5, "=")},
       "x_ij ="},
      {"after a digit",
       {make_run(0, 100, 5, "y"), make_run(10, 100, 5, "="), make_run(20, 100, 10, "10"),
        make_run(30, 103, 4, "3", 7)},
       "y = 10 3"},
      {"after a closed group", {make_run(0, 100, 25, "(x_i)"), make_run(25, 103, 4, "2", 7)}, "(x_i)^2"},
      {"below the threshold: no mathematics",
       {make_run(0, 100, 5, "x"), make_run(5, 101.5f, 4, "+", 7)},
       "x+"},
      {"shifted less than a script: one word",
       {make_run(0, 100, 4.1f, "N", 5.7f), make_run(4, 101.65f, 1.9f, "o", 3.7f),
        make_run(7.3f, 100, 5, "25", 5.7f)},
       "No 25"},
      {"not mathematical", {make_run(0, 100, 25, "word"), make_run(30, 103, 20, "note", 7)}, "word note"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of(make_line(c.runs)), c.expected) << c.name;
}

// The runs are stored out of x order. The text reads in x order with the ligature run spelled
// "fine", while the spans keep the stored order. The blank run gives no span, yet its ids still
// reach the anchor.
TEST(PdfTextBlocks, SpansAnchorAndConfidence) {
  const TextLine line = make_line({
      make_run(50, 100, 30, "\xEF\xAC\x81ne", 12, {"4 0 R"}),  // the fi ligature
      make_run(10, 100, 30, "Very", 12, {"9 0 R", "4 0 R"}),   // stored out of x order
      make_run(85, 100, 5, "  ", 12, {"7 0 R"}),
  });
  // Page 3 and body size 12: the runs are size 12, so the ratio is 1 and the kind is paragraph.
  const auto block = text_block_from_line(line, 3, 12);
  ASSERT_TRUE(block.has_value());
  EXPECT_EQ(block->text, "Very fine");
  EXPECT_EQ(block->kind, "paragraph");
  EXPECT_EQ(block->bbox, line.bbox);
  ASSERT_EQ(block->lines.size(), 1u);
  EXPECT_EQ(block->lines[0].text, "Very fine");
  EXPECT_EQ(block->lines[0].bbox, line.bbox);
  ASSERT_EQ(block->lines[0].spans.size(), 2u);       // the blank run gives none
  const ir::Span& first = block->lines[0].spans[0];  // spans keep the stored order
  EXPECT_EQ(first.text, "fine");
  EXPECT_EQ(first.font, "F1");
  EXPECT_EQ(first.size, 12.0f);
  EXPECT_EQ(first.bbox, run_box(line.runs[0]));
  EXPECT_EQ(block->lines[0].spans[1].text, "Very");
  ASSERT_EQ(block->source_anchors.size(), 1u);
  const ir::SourceAnchor& source = block->source_anchors[0];
  EXPECT_EQ(source.page_number, 3u);
  // The ids come in first-seen order across runs: "4 0 R" from the first run, then "9 0 R", whose
  // repeated "4 0 R" is dropped, then "7 0 R" from the blank run.
  EXPECT_EQ(source.pdf_object_ids, (std::vector<std::string>{"4 0 R", "9 0 R", "7 0 R"}));
  EXPECT_EQ(source.bbox, line.bbox);
  EXPECT_EQ(source.extraction_method, "native_pdf");
  EXPECT_EQ(block->confidence, (ir::Confidence{0.82f, false}));
  EXPECT_FALSE(block->provenance.has_value());

  // A line made only of spaces and tabs yields no block at all.
  EXPECT_FALSE(text_block_from_line(make_line({make_run(0, 100, 10, " \t ")}), 1, 10).has_value());
}

// Each block is 200 wide and 10 high, and it has one line and one page-1 anchor that share its
// box. Cases step y by 12 per line, from 100 to 88 to 76.
ir::TextBlock block_at(std::string text, float x, float y, std::string kind = "paragraph") {
  ir::TextBlock block;
  block.text = std::move(text);
  block.kind = std::move(kind);
  block.bbox = ir::BBox{x, y, 200, 10};
  block.lines.push_back(ir::Line{block.text, block.bbox, {}});
  block.source_anchors.push_back(ir::SourceAnchor{1, {}, block.bbox, "native_pdf"});
  return block;
}

std::vector<std::string> texts(const std::vector<ir::TextBlock>& blocks) {
  std::vector<std::string> out;
  for (const ir::TextBlock& block : blocks) out.push_back(block.text);
  return out;
}

// Wrapped lines of one paragraph are merged; anything else stays apart.
TEST(PdfTextBlocks, MergeWrappedLines) {
  struct Case {
    std::string name;
    std::vector<ir::TextBlock> blocks;
    std::vector<std::string> expected;
  };
  // A gap of 12 merges and a gap of 19 (100 to 81) does not. An indent of 18 is tolerated and 18.5
  // is not. A first line indented by 40, four block heights, still merges, but 40.5 does not. A
  // block at x 220, past the 200-wide left block, and higher up at y 400 continues the paragraph
  // as a new column; at y 80 it does not. The page number "7" stays as its own block after the
  // merged one.
  const std::vector<Case> cases = {
      {"hyphen", {block_at("a long exam-", 0, 100), block_at("ple here", 0, 88)}, {"a long example here"}},
      {"hyphen into a heading",
       {block_at("Intro-", 0, 100, "heading_1"), block_at("duction", 0, 88, "heading_1")},
       {"Introduction"}},
      {"lowercase continuation",
       {block_at("the first line", 0, 100), block_at("goes on", 10, 88), block_at("and on", 0, 76)},
       {"the first line goes on and on"}},
      {"full stop", {block_at("It ends.", 0, 100), block_at("then more", 0, 88)}, {"It ends.", "then more"}},
      {"question mark", {block_at("Why?", 0, 100), block_at("because", 0, 88)}, {"Why?", "because"}},
      {"uppercase",
       {block_at("the first line", 0, 100), block_at("Next", 0, 88)},
       {"the first line", "Next"}},
      {"numbered steps",
       {block_at("1. mix the flour", 0, 100), block_at("2. add water", 0, 88)},
       {"1. mix the flour", "2. add water"}},
      {"step continued",
       {block_at("1. mix the flour", 0, 100), block_at("and salt", 0, 88)},
       {"1. mix the flour and salt"}},
      {"heading",
       {block_at("Methods", 0, 100, "heading_2"), block_at("we did", 0, 88)},
       {"Methods", "we did"}},
      {"indent 18", {block_at("left", 0, 100), block_at("more", 18, 88)}, {"left more"}},
      {"indent past 18", {block_at("left", 0, 100), block_at("more", 18.5f, 88)}, {"left", "more"}},
      {"a first line indented by four heights",
       {block_at("first", 40, 100), block_at("more", 0, 88)},
       {"first more"}},
      {"a first line indented further",
       {block_at("first", 40.5f, 100), block_at("more", 0, 88)},
       {"first", "more"}},
      {"a second line indented past 18",
       {block_at("first", 0, 100), block_at("second", 0, 88), block_at("more", -20, 76)},
       {"first second", "more"}},
      {"too far below", {block_at("left", 0, 100), block_at("more", 0, 81)}, {"left", "more"}},
      {"above", {block_at("left", 0, 100), block_at("more", 0, 112)}, {"left", "more"}},
      {"same row", {block_at("left", 0, 100), block_at("more", 0, 100)}, {"left", "more"}},
      // A paragraph goes on across a line in another size, at the top of
      // the next column, and past a page number read between its parts.
      {"a lowercase line in another size",
       {block_at("the first line", 0, 100), block_at("goes on", 0, 88, "heading_3")},
       {"the first line goes on"}},
      {"the top of the next column",
       {block_at("the left column ends", 0, 100), block_at("and the right goes on", 220, 400)},
       {"the left column ends and the right goes on"}},
      {"the next column starting lower",
       {block_at("the left column ends", 0, 100), block_at("more", 220, 80)},
       {"the left column ends", "more"}},
      {"a page number between",
       {block_at("the left column ends", 0, 100), block_at("7", 100, 50), block_at("and goes on", 220, 400)},
       {"the left column ends and goes on", "7"}},
      {"the rest of a row cut where no column was, then the next line",
       {block_at("the line was cut", 0, 100), block_at("in two and", 250, 100), block_at("goes on", 0, 88)},
       {"the line was cut in two and goes on"}},
      {"a next column after a full stop",
       {block_at("It ends.", 0, 100), block_at("and the right goes on", 220, 400)},
       {"It ends.", "and the right goes on"}},
  };
  // Each case passes its blocks in reading order and compares only the texts of the merged result.
  for (const Case& c : cases) EXPECT_EQ(texts(merge_wrapped_text_blocks(c.blocks)), c.expected) << c.name;
}

TEST(PdfTextBlocks, MergedBlockKeepsEveryLineAndAnchor) {
  // The kinds differ on purpose, to show that the merged block takes the first block's kind and
  // confidence.
  ir::TextBlock first = block_at("exam-", 0, 100, "heading_3");
  first.confidence = ir::Confidence{0.82f, false};
  ir::TextBlock second = block_at("ple", 5, 88, "paragraph");
  second.bbox->width = 300;
  const auto merged = merge_wrapped_text_blocks({first, second});
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].text, "example");
  EXPECT_EQ(merged[0].kind, "heading_3");
  // The boxes are 0,100,200,10 and 5,88,300,10. The right edge is max(200, 305) = 305 and the top
  // is max(110, 98) = 110, which gives x 0, y 88, width 305, height 22. "exam-" plus "ple" loses
  // the hyphen and reads "example".
  EXPECT_EQ(merged[0].bbox, (ir::BBox{0, 88, 305, 22}));
  ASSERT_EQ(merged[0].lines.size(), 2u);
  EXPECT_EQ(merged[0].lines[1].text, "ple");
  ASSERT_EQ(merged[0].source_anchors.size(), 2u);
  EXPECT_EQ(merged[0].source_anchors[1], second.source_anchors[0]);
  EXPECT_EQ(merged[0].confidence, first.confidence);
}

TEST(PdfTextBlocks, SourceIdsInFirstSeenOrder) {
  // The empty id list adds nothing. The repeated "5 0 R" and "6 0 R" keep the place where they
  // were first seen.
  const std::vector<TextRun> runs = {make_run(0, 0, 1, "a", 10, {"5 0 R", "6 0 R"}),
                                     make_run(0, 0, 1, "b", 10, {}),
                                     make_run(0, 0, 1, "c", 10, {"6 0 R", "2 0 R", "5 0 R"})};
  EXPECT_EQ(source_ids_for_runs(runs), (std::vector<std::string>{"5 0 R", "6 0 R", "2 0 R"}));
}

}  // namespace
}  // namespace scrivex_core::pdf
