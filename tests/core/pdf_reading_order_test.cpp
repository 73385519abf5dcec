/*
 * Tests the PDF layout code that cuts wide text lines into column parts, finds a tight column
 * band, recognises algorithm openers and puts lines in reading order. Helpers build TextRun and
 * TextLine values from bare coordinates, and a line's first run text serves as its name, so each
 * case compares produced names against an expected list. Table cases place boundary numbers side
 * by side (a gap of 18 cuts, 17 keeps), so a moved threshold fails under a named case. The last
 * test checks the windowed column-pair scan against a brute-force scan of every pair, on random
 * pages that include NaN, infinities and negative zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/pdf/layout/column_pairs.hpp"
#include "core/pdf/layout/layout_math.hpp"
#include "core/pdf/layout/text_lines.hpp"
#include "core/pdf/layout/whitespace_order.hpp"
#include "core/util/limits.hpp"

namespace scrivex_core::pdf {
namespace {

// NaN and infinity are fed to random_value's odd values, so the pair scan also meets boxes on
// which every comparison is false.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The baseline is set equal to y and the space width to a quarter of the font size, so the default
// font size of 10 gives a space_width of 2.5.
TextRun make_run(float x, float y, float width, std::string text, float font_size = 10, float height = 12) {
  TextRun run;
  run.text = std::move(text);
  run.x = x;
  run.y = y;
  run.width = width;
  run.height = height;
  run.baseline = y;
  run.font_size = font_size;
  run.space_width = font_size / 4;
  return run;
}

// The box and baseline start from the first run, so runs must not be empty. The loop then widens
// the box by each run (the first again, which changes nothing) and keeps the lowest baseline
// through min_ignoring_nan. Runs keep their given order, which the "unordered runs" case relies
// on.
TextLine make_line(std::vector<TextRun> runs) {
  TextLine line;
  line.bbox = run_box(runs.front());
  line.baseline = runs.front().baseline;
  for (const TextRun& run : runs) {
    line.bbox = union_box(line.bbox, run_box(run));
    line.baseline = min_ignoring_nan(line.baseline, run.baseline);
  }
  line.runs = std::move(runs);
  return line;
}

// A one-run line whose text names it in the expected orders.
TextLine text_line(float x, float y, float width, std::string text, float font_size = 10) {
  // Font size is passed through, but height stays at make_run's default of 12.
  return make_line({make_run(x, y, width, std::move(text), font_size)});
}

// Each line as its run texts joined by "|".
std::vector<std::string> run_texts(const std::vector<TextLine>& lines) {
  // The output has one entry per line, and its "|" marks mark run boundaries, so {"Left|Right"}
  // means a line was kept whole and {"Left", "Right"} means it was cut in two.
  std::vector<std::string> texts;
  for (const TextLine& line : lines) {
    std::string text;
    // The separator goes only between runs, so a one-run line yields just its own text.
    for (const TextRun& run : line.runs) text += (text.empty() ? "" : "|") + run.text;
    texts.push_back(text);
  }
  return texts;
}

std::vector<std::string> order_texts(const std::vector<TextLine>& lines) {
  std::vector<std::string> texts;
  // Only the first run names a line. text_line_in_reading_order returns pointers into lines, and
  // they are read here while lines is still alive.
  for (const TextLine* line : text_lines_in_reading_order(lines)) texts.push_back(line->runs.front().text);
  return texts;
}

// ---------------------------------------------------------------------------
// Cutting wide lines

struct SplitCase {
  // Printed next to a failing comparison so the broken case can be found.
  std::string name;
  std::vector<TextLine> page;
  std::vector<std::string> expected;
};

// A line that yields a tight column band index of 2 (right column at x = 310).
TextLine band_line(float y) {
  // Runs span 50–150, 155–255, 310–390 and 395–455; the two right runs hold "Right column" and
  // "continues", 12 + 9 = 21 bytes of text.
  return make_line({make_run(50, y, 100, "Left"), make_run(155, y, 100, "words"),
                    make_run(310, y, 80, "Right column"), make_run(395, y, 60, "continues")});
}

// Its widest gap (index 1) lies left of its tight band index (2).
TextLine wide_before_band(float y) {
  // Runs span 50–90, 200–300, 305–385 and 390–450, so the gap of 110 before run 1 is the widest,
  // while the right column starts at 305.
  return make_line({make_run(50, y, 40, "Left"), make_run(200, y, 100, "more"),
                    make_run(305, y, 80, "Right column"), make_run(390, y, 60, "continues")});
}

// Worked numbers: "Left" ends at 150, so "Right" at 168 leaves a gap of 18 and is cut, while 167
// leaves 17 and is kept. In the step cases "Left" starts at 200 and "Right" at 310, a step of 110.
// A width of 104 ends at 304, leaving a gap of 6, and the line is cut; a width of 105 leaves 5 and
// is kept. With equal gaps of 30 (A, B, C) the cut falls before C; with gaps of 40 and 30 it falls
// before B. In the table row "Revenue" ends at 110, so a figure at 210 is 100 to the right.
TEST(PdfColumnSplit, CutsOrKeepsLines) {
  const std::vector<SplitCase> cases = {
      {"single run kept", {text_line(50, 700, 400, "one run")}, {"one run"}},
      {"unordered runs without a cut keep their input order",
       {make_line({make_run(60, 700, 10, "b"), make_run(50, 700, 10, "a")})},
       {"b|a"}},
      {"gap of 18 cuts",
       {make_line({make_run(50, 700, 100, "Left"), make_run(168, 700, 50, "Right")})},
       {"Left", "Right"}},
      {"gap of 17 keeps",
       {make_line({make_run(50, 700, 100, "Left"), make_run(167, 700, 50, "Right")})},
       {"Left|Right"}},
      // A step of 110 across x = 280 cuts only over a gutter of 0.6 x the
      // font size (6): a word space that crosses the middle is none.
      {"a step of 110 across x = 280 over a gutter cuts",
       {make_line({make_run(200, 700, 104, "Left"), make_run(310, 700, 50, "Right")})},
       {"Left", "Right"}},
      {"a step of 109 keeps",
       {make_line({make_run(200, 700, 103, "Left"), make_run(309, 700, 50, "Right")})},
       {"Left|Right"}},
      {"a word space across x = 280 keeps",
       {make_line({make_run(200, 700, 105, "Left"), make_run(310, 700, 50, "Right")})},
       {"Left|Right"}},
      {"overlapping runs across x = 280 keep",
       {make_line({make_run(200, 700, 150, "Left"), make_run(310, 700, 50, "Right")})},
       {"Left|Right"}},
      {"later pair wins on equal scores",
       {make_line({make_run(0, 700, 10, "A"), make_run(40, 700, 10, "B"), make_run(80, 700, 10, "C")})},
       {"A|B", "C"}},
      {"larger score wins",
       {make_line({make_run(0, 700, 10, "A"), make_run(50, 700, 10, "B"), make_run(90, 700, 10, "C")})},
       {"A", "B|C"}},
      {"a line is cut at most once",
       {make_line({make_run(50, 700, 50, "A"), make_run(200, 700, 50, "B"), make_run(400, 700, 50, "C")})},
       {"A|B", "C"}},
      {"label with three figures 100 to the right is a table row",
       {make_line({make_run(50, 700, 60, "Revenue"), make_run(210, 700, 30, "1,234"),
                   make_run(280, 700, 30, "(5.6)"), make_run(350, 700, 30, "$"),
                   make_run(380, 700, 30, "9,012")})},
       {"Revenue|1,234|(5.6)|$|9,012"}},
      {"the same figures 99 to the right are cut",
       {make_line({make_run(50, 700, 60, "Revenue"), make_run(209, 700, 30, "1,234"),
                   make_run(280, 700, 30, "(5.6)"), make_run(350, 700, 30, "$"),
                   make_run(380, 700, 30, "9,012")})},
       {"Revenue", "1,234|(5.6)|$|9,012"}},
      {"two figures are cut",
       {make_line({make_run(50, 700, 60, "Revenue"), make_run(250, 700, 30, "1,234"),
                   make_run(320, 700, 30, "\u2014"), make_run(390, 700, 30, "9,012")})},
       {"Revenue", "1,234|\u2014|9,012"}},
      {"a word among the figures is cut",
       {make_line({make_run(50, 700, 60, "Revenue"), make_run(250, 700, 30, "1,234"),
                   make_run(320, 700, 30, "5,678"), make_run(390, 700, 30, "9,012"),
                   make_run(425, 700, 30, "net")})},
       {"Revenue", "1,234|5,678|9,012|net"}},
      {"math run without a band is never cut",
       {make_line({make_run(50, 700, 100, "x \u2264 n"), make_run(300, 700, 100, "Right column text")})},
       {"x \u2264 n|Right column text"}},
      {"a page band cuts at the band index",
       {band_line(700), wide_before_band(660)},
       {"Left|words", "Right column|continues", "Left|more", "Right column|continues"}},
      {"one band line is no page band: wide cut",
       {wide_before_band(660)},
       {"Left", "more|Right column|continues"}},
      {"short marginal token moves to the right column",
       {band_line(700), band_line(680),
        make_line({make_run(50, 660, 150, "Left"), make_run(290, 660, 5, "7"),
                   make_run(320, 660, 80, "Right column"), make_run(405, 660, 60, "continues")})},
       {"Left|words", "Right column|continues", "Left|words", "Right column|continues", "Left",
        "7|Right column|continues"}},
      {"a token of three characters stays left of the band",
       {band_line(700), band_line(680),
        make_line({make_run(50, 660, 150, "Left"), make_run(290, 660, 5, "777"),
                   make_run(320, 660, 80, "Right column"), make_run(405, 660, 60, "continues")})},
       {"Left|words", "Right column|continues", "Left|words", "Right column|continues", "Left|777",
        "Right column|continues"}},
  };
  // Each page goes through split_wide_text_lines on its own, so cases cannot affect one another.
  for (const SplitCase& c : cases) EXPECT_EQ(run_texts(split_wide_text_lines(c.page)), c.expected) << c.name;
}

// Runs are given out of order (right, left, low) to show that the parts come out left first. Left
// part: x 50 to 180 gives width 130; low starts at y 696 and left's top is 700 + 12 = 712, giving
// height 16. Its baseline is the mean of 700 and 698, which is 699. This differs from make_line,
// which keeps the minimum.
TEST(PdfColumnSplit, CutPartsTakeUnionBoxAndMeanBaseline) {
  TextRun left = make_run(50, 700, 100, "Left");
  TextRun low = make_run(160, 696, 20, "low");
  low.baseline = 698;
  TextRun right = make_run(300, 702, 50, "Right", 10, 20);
  right.baseline = 704;
  const std::vector<TextLine> cut = split_wide_text_lines({make_line({right, left, low})});
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0].bbox, (ir::BBox{50, 696, 130, 16}));
  EXPECT_FLOAT_EQ(cut[0].baseline, 699);
  EXPECT_EQ(cut[1].bbox, (ir::BBox{300, 702, 50, 20}));
  EXPECT_FLOAT_EQ(cut[1].baseline, 704);
}

// ---------------------------------------------------------------------------
// Tight column band and algorithm openers

struct BandCase {
  std::string name;
  std::vector<TextRun> runs;
  // nullopt means the runs form no tight band; otherwise it holds the index of the first run of
  // the right column.
  std::optional<std::size_t> expected;
};

// Runs ending at 255, then a right column at x of total bytes 21.
std::vector<TextRun> band_runs(float column_x, float left_width = 100, std::string first = "Left",
                               std::string second = "words") {
  // left_width stretches only the second run, which starts at 155. With column_x 310 a width of
  // 190 ends at 345, a gap of −35 that still finds the band, while 191 gives −36 and finds none.
  return {make_run(50, 700, 100, std::move(first)), make_run(155, 700, left_width, std::move(second)),
          make_run(column_x, 700, 80, "Right column"), make_run(column_x + 85, 700, 60, "continues")};
}

// The column start is accepted from 300 to 340 inclusive, as the 299 and 341 cases show. A right
// column of 17 bytes is refused where band_runs' 21 bytes pass. The algorithm cases show that an
// opener such as "Algorithm" "2" lets a single right run at 285 count as a band.
TEST(PdfColumnSplit, TightColumnBandIndex) {
  std::vector<TextRun> short_column = band_runs(310);
  short_column[3].text = "tail!";  // 12 + 5 = 17 bytes
  std::vector<TextRun> late_start = band_runs(310);
  // Moves the first run from 50 to 121, just past the start limit named in the case.
  late_start[0].x = 121;
  std::vector<TextRun> two_runs = {make_run(50, 700, 100, "Left"),
                                   make_run(310, 700, 100, "Right column text")};
  std::vector<TextRun> last_run = {make_run(50, 700, 100, "Left"), make_run(155, 700, 100, "words"),
                                   make_run(310, 700, 200, "Right column continues")};
  std::vector<TextRun> algorithm = {make_run(50, 700, 60, "Algorithm"), make_run(115, 700, 10, "2"),
                                    make_run(285, 700, 200, "Right column continues")};
  std::vector<TextRun> algorithm_math = algorithm;
  algorithm_math[0].text = "Require:";
  algorithm_math[1].text = "x \u2264 n";
  std::vector<TextRun> math_without_opener = band_runs(310);
  // The same layout as "column at 310" with math text in the left run: it is refused here, though
  // it is accepted after an opener.
  math_without_opener[1].text = "x \u2264 n";

  const std::vector<BandCase> cases = {
      {"column at 310", band_runs(310), 2},
      {"column at 300", band_runs(300), 2},
      {"column at 340", band_runs(340), 2},
      {"column at 299", band_runs(299), std::nullopt},
      {"column at 341", band_runs(341), std::nullopt},
      {"gap of -35", band_runs(310, 190), 2},
      {"gap of -36", band_runs(310, 191), std::nullopt},
      {"17 bytes in the column", short_column, std::nullopt},
      {"line starting right of 120", late_start, std::nullopt},
      {"fewer than three runs", two_runs, std::nullopt},
      {"one run in the column", last_run, std::nullopt},
      {"algorithm opener at 285 with one run", algorithm, 2},
      {"math with an opener", algorithm_math, 2},
      {"math without an opener", math_without_opener, std::nullopt},
  };
  for (const BandCase& c : cases)
    EXPECT_EQ(tight_column_band_split_index_for_runs(c.runs), c.expected) << c.name;
}

struct OpenerCase {
  std::vector<std::string> texts;
  // The run position handed to allows_math_column_split, so the runs before it are the ones
  // checked for an opener.
  std::size_t index;
  bool expected;
};

// The cases show that "Require:" and "Ensure:" count as openers and that leading blank runs are
// skipped. "Algorithm" needs a following run ("Algorithm" "2" at 2 passes, "Algorithm" alone at 1
// does not). A number ending in "." or ":" counts, but "3)" does not, and neither does a period in
// a separate run. "12:" passes with an index of 5, past its single run, while any index of 0 gives
// false.
TEST(PdfColumnSplit, AlgorithmOpeners) {
  const std::vector<OpenerCase> cases = {
      {{"Require:", "x"}, 1, true},       {{"Ensure:"}, 1, true},
      {{"Algorithm", "2", "x"}, 2, true}, {{"Algorithm"}, 1, false},
      {{"  ", "", "Require:"}, 3, true},  {{"x", "Require:"}, 2, false},
      {{"3.", "Mix"}, 1, true},           {{"12:"}, 5, true},
      {{"3)", "Mix"}, 2, false},          {{"3", ". Mix"}, 2, false},
      {{"1234567890123."}, 1, true},      {{"1234567890123", "."}, 2, false},
      {{"Require:"}, 0, false},
  };
  for (const OpenerCase& c : cases) {
    std::vector<TextRun> runs;
    // Every run sits at the origin with width 1, so only the texts and the index decide each
    // result.
    for (const std::string& text : c.texts) runs.push_back(make_run(0, 0, 1, text));
    EXPECT_EQ(allows_math_column_split(runs, c.index), c.expected) << c.texts.front() << " at " << c.index;
  }
}

// ---------------------------------------------------------------------------
// Reading order

struct OrderCase {
  std::string name;
  std::vector<TextLine> page;
  std::vector<std::string> expected;
};

// Rows of a left column (x = 50, 100 wide, so its lines end left of the split
// x of 185) and a right column (x = 320), interleaved row by row: L<y>, R<y>.
std::vector<TextLine> two_columns(std::vector<float> ys) {
  std::vector<TextLine> page;
  for (float y : ys) {
    // The cast drops the fraction, so a row at 700 names its lines "L700" and "R700".
    page.push_back(text_line(50, y, 100, "L" + std::to_string(static_cast<int>(y))));
    page.push_back(text_line(320, y, 200, "R" + std::to_string(static_cast<int>(y))));
  }
  return page;
}

// Appends the extra lines after the page's own, so each case also checks that input order does not
// decide the reading order.
std::vector<TextLine> with_lines(std::vector<TextLine> page, std::vector<TextLine> more) {
  for (TextLine& line : more) page.push_back(std::move(line));
  return page;
}

// The left column at rows ys, the right column at rows ys shifted by offset
// (no shared rows when offset exceeds 0.45 x 12), right column at right_x.
std::vector<TextLine> staggered_columns(std::vector<float> ys, float offset, float right_x = 320) {
  // Left lines here are 200 wide (50 to 250), unlike two_columns, so right_x sets the clear gap:
  // 265 leaves 15 and 264 leaves 14.
  std::vector<TextLine> page;
  for (float y : ys) {
    page.push_back(text_line(50, y, 200, "L" + std::to_string(static_cast<int>(y))));
    page.push_back(text_line(right_x, y - offset, 200, "R" + std::to_string(static_cast<int>(y))));
  }
  return page;
}

// Two rows of 20-wide lines at x = 50 and right_x: column pairs by their gap.
std::vector<TextLine> narrow_columns(float right_x) {
  // Line centres are 60 and right_x + 10, so right_x 139 puts them 89 apart and 140 puts them 90
  // apart.
  return {text_line(50, 700, 20, "L700"), text_line(right_x, 700, 20, "R700"), text_line(50, 670, 20, "L670"),
          text_line(right_x, 670, 20, "R670")};
}

// The "Near" line at 712 sits exactly one line height (12) above the top row at 700, so it is not
// placed on top but read between the two columns. In footed, "12345" at y 500 on the left follows
// L610, while the footnote and the page number at y 120 and y 100 come last. Two wide lines among
// ten band lines keep column order, but three among eleven switch to reading row by row.
TEST(PdfReadingOrder, ColumnPairs) {
  const std::vector<float> rows = {700, 670, 640, 610};
  const std::vector<std::string> columns = {"L700", "L670", "L640", "L610", "R700", "R670", "R640", "R610"};
  std::vector<std::string> titled = columns;
  titled.insert(titled.begin(), "Title");
  const std::vector<std::string> two_straddlers = {"L700", "L670", "Wide1", "L640", "Wide2",
                                                   "L610", "R700", "R670",  "R640", "R610"};
  std::vector<std::string> footed = columns;
  footed.insert(footed.begin() + 4, "12345");
  footed.insert(footed.end(), {"1 A footnote in small print", "7"});

  // The first case has only three lines, and its input order (R before L) is kept unchanged.
  const std::vector<OrderCase> cases = {
      {"three lines keep their order",
       {text_line(320, 700, 200, "R"), text_line(50, 700, 200, "L"), text_line(50, 650, 200, "L2")},
       {"R", "L", "L2"}},
      {"centred title above two columns", with_lines(two_columns(rows), {text_line(200, 740, 200, "Title")}),
       titled},
      {"page numbers and small print below the band go last",
       with_lines(two_columns(rows), {text_line(300, 100, 10, "7", 12),
                                      text_line(320, 120, 200, "1 A footnote in small print", 8),
                                      text_line(50, 500, 50, "12345", 12)}),
       footed},
      {"a line one height above the band is not top",
       with_lines(two_columns(rows), {text_line(330, 712, 100, "Near")}),
       {"L700", "L670", "L640", "L610", "Near", "R700", "R670", "R640", "R610"}},
      {"two straddlers in ten band lines keep the columns",
       with_lines(two_columns(rows), {text_line(50, 655, 470, "Wide1"), text_line(50, 625, 470, "Wide2")}),
       two_straddlers},
      {"three straddlers in eleven: rows read between the full-width lines",
       with_lines(two_columns(rows), {text_line(50, 655, 470, "Wide1"), text_line(50, 625, 470, "Wide2"),
                                      text_line(50, 685, 470, "Wide3")}),
       {"L700", "R700", "Wide3", "L670", "R670", "Wide1", "L640", "R640", "Wide2", "L610", "R610"}},
      {"full-width column lines across an ordinary gutter still read as columns",
       {text_line(72, 740, 300, "Title"), text_line(72, 700, 234, "L700"), text_line(318, 700, 234, "R700"),
        text_line(72, 670, 234, "L670"), text_line(318, 670, 234, "R670"), text_line(72, 640, 120, "L640"),
        text_line(318, 640, 234, "R640")},
       {"Title", "L700", "L670", "L640", "R700", "R670", "R640"}},
      {"columns 89 apart on average are no column pairs, but a gutter parts them",
       narrow_columns(139),
       {"L700", "L670", "R700", "R670"}},
      {"columns 90 apart on average are", narrow_columns(140), {"L700", "L670", "R700", "R670"}},
  };
  // Each case is run independently and reports its own name on a mismatch.
  for (const OrderCase& c : cases) EXPECT_EQ(order_texts(c.page), c.expected) << c.name;
}

// Index 6 of two_columns over five rows is L640, so the heading takes the place and position of
// that left line. Only the all-caps "ABSTRACT" splits off the rows above it as a group read by its
// own columns; "Abstract." gives plain column order.
TEST(PdfReadingOrder, AbstractHeadingCutsTheTopGroup) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      // The top group is read by its own columns.
      {"ABSTRACT", {"L700", "L680", "R700", "R680", "L660", "ABSTRACT", "L620", "R660", "R640", "R620"}},
      {"Abstract.", {"L700", "L680", "L660", "Abstract.", "L620", "R700", "R680", "R660", "R640", "R620"}},
  };
  for (const auto& [heading, expected] : cases) {
    std::vector<TextLine> page = two_columns({700, 680, 660, 640, 620});
    page[6] = text_line(50, 640, 100, heading);
    EXPECT_EQ(order_texts(page), expected) << heading;
  }
}

// One column of lines at x, each named prefix + its row.
std::vector<TextLine> column(float x, float width, const std::string& prefix, std::vector<float> ys) {
  // Lines are named prefix plus their truncated row, matching the names lambda in
  // WhiteSpaceStructure.
  std::vector<TextLine> lines;
  for (float y : ys) lines.push_back(text_line(x, y, width, prefix + std::to_string(static_cast<int>(y))));
  return lines;
}

std::vector<TextLine> joined(std::vector<std::vector<TextLine>> parts) {
  // Joins the parts in the given order; that order does not fix the expected reading order.
  std::vector<TextLine> page;
  for (std::vector<TextLine>& part : parts) page = with_lines(std::move(page), std::move(part));
  return page;
}

// Lines read in the order of the page's white space: columns one after the
// other wherever a gutter parts them, rows across where cells stand beside
// their labels.
TEST(PdfReadingOrder, WhiteSpaceStructure) {
  const std::vector<float> rows = {700, 686, 672, 658};
  const std::vector<float> three = {700, 686, 672};
  // Builds expected names the same way column builds line texts, so both sides agree on spelling.
  const auto names = [](const std::string& prefix, const std::vector<float>& ys) {
    std::vector<std::string> out;
    for (float y : ys) out.push_back(prefix + std::to_string(static_cast<int>(y)));
    return out;
  };
  const auto concat = [](std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  std::vector<TextLine> contents;
  std::vector<std::string> contents_order;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string title = "Chapter title " + std::to_string(i);
    // Page numbers 3, 10, 17 and 24 stand at x 520, far from titles ending at 222, yet each must
    // follow its own title row by row.
    const std::string page = std::to_string(3 + 7 * i);
    contents.push_back(text_line(72, rows[i], 150, title));
    contents.push_back(text_line(520, rows[i], 10, page));
    contents_order.insert(contents_order.end(), {title, page});
  }
  std::vector<TextLine> six;
  std::vector<std::vector<std::string>> six_order;
  for (int k = 0; k < 6; ++k) {
    const std::string prefix = "item " + std::to_string(k) + ".";
    // Columns stand at 50 + 90k and are 60 wide, leaving gutters of 30 between six columns of
    // three rows each.
    six = with_lines(std::move(six), column(50 + 90 * static_cast<float>(k), 60, prefix, three));
    six_order.push_back(names(prefix, three));
  }
  // The last case: a title over two narrow author blocks side by side, over two
  // columns of text; the authors read first, one block after the other.
  const std::vector<OrderCase> cases = {
      {"three columns read one after the other",
       joined({column(50, 160, "first ", rows), column(230, 160, "second ", rows),
               column(410, 160, "third ", rows)}),
       concat({names("first ", rows), names("second ", rows), names("third ", rows)})},
      {"a column of page numbers reads row by row with its titles", contents, contents_order},
      {"six columns of a list read down each column", six, concat(six_order)},
      {"a title over two author blocks over two columns",
       joined({{text_line(200, 760, 200, "The title of the paper")},
               column(100, 80, "author one ", {730, 716}),
               column(350, 80, "author two ", {730, 716}),
               column(50, 230, "left ", rows),
               column(320, 230, "right ", rows)}),
       concat({{"The title of the paper"},
               names("author one ", {730, 716}),
               names("author two ", {730, 716}),
               names("left ", rows),
               names("right ", rows)})},
  };
  for (const OrderCase& c : cases) EXPECT_EQ(order_texts(c.page), c.expected) << c.name;
}

// Forty narrow columns of two lines each: every cut peels one column off, so
// past the depth limit the remaining columns are read top down, row by row.
TEST(PdfReadingOrder, CutDepthIsBounded) {
  // Columns stand at 13k and are 6 wide, leaving gaps of 7, and the static_assert makes sure the
  // count of 40 goes past the depth limit.
  constexpr std::size_t kColumns = 40;
  static_assert(kColumns > limits::kMaxPdfLayoutCutDepth);
  std::vector<TextLine> lines;
  for (std::size_t k = 0; k < kColumns; ++k) {
    for (float y : {700.0f, 686.0f}) {
      lines.push_back(text_line(13 * static_cast<float>(k), y, 6,
                                "c" + std::to_string(k) + "y" + std::to_string(static_cast<int>(y))));
    }
  }
  // order_by_whitespace reorders these pointers in place; lines is not resized afterwards, so they
  // stay valid.
  std::vector<const TextLine*> order;
  for (const TextLine& line : lines) order.push_back(&line);
  detail::order_by_whitespace(order);
  std::vector<std::string> expected;
  // One column is peeled per cut up to the limit, each read top then bottom; the rest are read
  // across row 700 and then across row 686.
  const std::size_t peeled = limits::kMaxPdfLayoutCutDepth;
  for (std::size_t k = 0; k < peeled; ++k) {
    for (const char* y : {"700", "686"}) expected.push_back("c" + std::to_string(k) + "y" + y);
  }
  for (const char* y : {"700", "686"}) {
    for (std::size_t k = peeled; k < kColumns; ++k) expected.push_back("c" + std::to_string(k) + "y" + y);
  }
  std::vector<std::string> actual;
  for (const TextLine* line : order) actual.push_back(line->runs.front().text);
  EXPECT_EQ(actual, expected);
}

// An offset of 15 already exceeds the 5.4 reach (0.45 × 12), so staggered rows share no row, yet
// every case still expects plain column order.
TEST(PdfReadingOrder, WideGutter) {
  const std::vector<float> rows = {700, 670, 640, 610};
  const std::vector<std::string> columns = {"L700", "L670", "L640", "L610", "R700", "R670", "R640", "R610"};
  // Right column 90 below the left: the groups share 12 units, the mean height.
  // Where the wide gap between centres gives up, the gutter in the page's
  // white space still parts the columns.
  const std::vector<OrderCase> cases = {
      {"staggered rows split at the gutter", staggered_columns(rows, 15), columns},
      {"groups sharing the mean height", staggered_columns(rows, 90), columns},
      {"groups sharing less than the mean height", staggered_columns(rows, 91), columns},
      {"a clear gap of 15", staggered_columns(rows, 15, 265), columns},
      {"a clear gap of 14", staggered_columns(rows, 15, 264), columns},
  };
  for (const OrderCase& c : cases) EXPECT_EQ(order_texts(c.page), c.expected) << c.name;
}

// ---------------------------------------------------------------------------
// The windowed pair scan equals the scan of every pair

detail::ColumnPairMembers every_pair_members(const std::vector<TextLine>& lines) {
  std::vector<bool> left(lines.size()), right(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (std::size_t j = 0; j < lines.size(); ++j) {
      const ir::BBox& a = lines[i].bbox;
      const ir::BBox& b = lines[j].bbox;
      if (i == j || !(a.x < b.x)) continue;
      // With both heights 20 the reach is 9, so a y difference of exactly 9 pairs and 10 does not.
      if (!(std::fabs(a.y - b.y) <= 0.45f * max_ignoring_nan(a.height, b.height))) continue;
      // The same two rules as the split cases: a gap of 18 between box edges, or a step of 110
      // from a start left of 280 to one right of it.
      if (b.x - (a.x + a.width) >= 18 || (b.x > 280 && a.x < 280 && b.x - a.x >= 110)) {
        left[i] = true;
        right[j] = true;
      }
    }
  }
  detail::ColumnPairMembers members;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (left[i]) members.left.push_back(i);
    if (right[i]) members.right.push_back(i);
  }
  return members;
}

// A multiple of step below levels x step (so values repeat and bottoms land
// exactly on a reach such as 0.45 x 20 = 9), or now and then a NaN, an
// infinity, a negative zero, a negative or a huge value.
float random_value(std::mt19937& rng, float step, int levels, int odd_per_mille) {
  std::uniform_int_distribution<int> pick(0, 999);
  const int roll = pick(rng);
  // With 25 per mille, rolls 0 to 24 cover all seven odd values through roll % 7.
  if (roll < odd_per_mille) {
    constexpr float kOdd[] = {kNaN, -kNaN, kInf, -kInf, -0.0f, -5.0f, 3.0e38f};
    return kOdd[static_cast<std::size_t>(roll) % std::size(kOdd)];
  }
  // A second draw is used, not the first roll: step 5 with 120 levels gives multiples of 5 from 0
  // to 595.
  return static_cast<float>(pick(rng) % levels) * step;
}

TEST(PdfReadingOrder, WindowedPairScanEqualsEveryPair) {
  // A fixed seed makes every run produce the same 400 pages, so a failing page number can be
  // reproduced.
  std::mt19937 rng(20261211);
  for (int page = 0; page < 400; ++page) {
    // The cycle 0, 25, 50, 75 per mille includes clean pages among the noisy ones.
    const int odd = page % 4 * 25;  // none, 2.5%, 5% or 7.5% odd values
    // 1 to 120 lines per page, so single-line pages are covered too.
    const std::size_t count = 1 + static_cast<std::size_t>(rng() % 120);
    const bool crowded = page % 3 == 0;
    const bool round_heights = page % 2 == 0;
    std::vector<TextLine> lines;
    for (std::size_t i = 0; i < count; ++i) {
      TextLine line;
      line.bbox.x = random_value(rng, 5, 120, odd);
      // Crowded pages limit y to 0–39, so many lines share rows and fall inside one another's
      // reach.
      line.bbox.y = crowded ? random_value(rng, 1, 40, odd) : random_value(rng, 3, 300, odd);
      line.bbox.width = random_value(rng, 5, 60, odd);
      // Heights of 0, 20, 40 or 60 put reaches exactly on whole values such as 9; the 0.37 step
      // gives uneven ones.
      line.bbox.height = round_heights ? random_value(rng, 20, 4, odd) : random_value(rng, 0.37f, 80, odd);
      lines.push_back(line);
    }
    const detail::ColumnPairMembers expected = every_pair_members(lines);
    const detail::ColumnPairMembers actual = detail::find_column_pair_members(lines);
    // ASSERT stops at the first page that differs and names it, rather than flooding the output
    // with later pages.
    ASSERT_EQ(actual.left, expected.left) << "page " << page;
    ASSERT_EQ(actual.right, expected.right) << "page " << page;
  }
}

}  // namespace
}  // namespace scrivex_core::pdf
