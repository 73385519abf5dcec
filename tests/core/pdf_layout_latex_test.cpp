// The sample PDF and pages made by pdflatex (tests/core/data/pdf/make_fixtures.sh): columns read
// one after the other below full-width titles and abstracts, an index and a
// three-column card read down each column, and the characters of prose kept
// as they were set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <regex>
#include <string>
#include <vector>

#include "core/pdf/layout/text_repair.hpp"
#include "core/pipeline/load.hpp"

namespace scrivex_core {
namespace {

// The text blocks of the file's first page, in reading order; `name` is
// under tests/core/data/pdf unless it is a path.
std::vector<std::string> page_blocks(const std::string& name) {
  // A name without a slash is looked up under the pdf directory of the test data. Anything with a
  // slash is used as it stands, such as the sample path built from SCRIVEX_TEST_DATA_DIR.
  const std::string path =
      name.find('/') == std::string::npos ? std::string(SCRIVEX_TEST_DATA_DIR) + "/pdf/" + name : name;
  auto loaded = pipeline::load_path(path);
  // EXPECT rather than ASSERT because gtest's fatal assertions only work in functions returning
  // void. A failed load is recorded and the caller gets an empty list, so its own checks fail too.
  EXPECT_TRUE(loaded.ok()) << name;
  std::vector<std::string> blocks;
  // A file that loads but has no pages also gives an empty list; only the first page is ever read.
  if (!loaded || loaded.value().pages.empty()) return blocks;
  for (const ir::Block& block : loaded.value().pages[0].blocks) {
    // Blocks of any other kind are skipped, so indices into the result count text blocks only.
    if (const auto* text = std::get_if<ir::TextBlock>(&block)) blocks.push_back(text->text);
  }
  return blocks;
}

// Every block ends with a newline. A phrase with single spaces is therefore found only inside one
// block, and the positions of phrases compare their reading order across blocks.
std::string joined(const std::vector<std::string>& blocks) {
  std::string text;
  for (const std::string& block : blocks) text += block + "\n";
  return text;
}

// The numbers after each `word ` in the text, in order.
std::vector<int> numbers_after(const std::string& text, const std::string& word) {
  std::vector<int> numbers;
  // The word goes into the pattern unescaped and needs exactly one space before the digits. With
  // "Sentence", the text "Sentence 12 and Sentence 3" gives {12, 3}; matches come left to right
  // and never overlap.
  const std::regex pattern(word + " ([0-9]+)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator();
       ++it) {
    // std::stoi throws std::out_of_range for a digit run beyond the range of int.
    numbers.push_back(std::stoi((*it)[1].str()));
  }
  return numbers;
}

// one_to(3) is {1, 2, 3}; a count of zero or less gives an empty list.
std::vector<int> one_to(int count) {
  std::vector<int> numbers;
  for (int i = 1; i <= count; ++i) numbers.push_back(i);
  return numbers;
}

// Consecutive blocks where the first stops mid-sentence and the next goes on
// in lowercase: one paragraph broken in two.
std::vector<std::string> broken_paragraphs(const std::vector<std::string>& blocks) {
  std::vector<std::string> broken;
  for (std::size_t i = 1; i < blocks.size(); ++i) {
    const std::string& first = blocks[i - 1];
    // An empty block counts as ending with a full stop, so it never starts a reported pair.
    const char last = first.empty() ? '.' : first.back();
    // Blocks "runs along the" and "page and on" are reported as "runs along the | page and on". A
    // block ending in ".", "!", "?" or ":" is never reported.
    if (std::string(".!?:").find(last) == std::string::npos && pdf::starts_with_lowercase(blocks[i])) {
      broken.push_back(first + " | " + blocks[i]);
    }
  }
  return broken;
}

// A missing phrase is recorded as a failure with the whole text, and npos is returned, so the
// caller's comparison runs without a real position.
std::size_t position(const std::string& text, const std::string& what) {
  const std::size_t at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what << " in\n" << text;
  return at;
}

// The sample of the checkout: two columns whose lines share their baselines,
// each with a heading and two paragraphs, under a centred title.
TEST(PdfLayoutLatex, SamplePdfReadsColumnByColumn) {
  const std::vector<std::string> blocks =
      page_blocks(std::string(SCRIVEX_TEST_DATA_DIR) + "/../../../samples/sample.pdf");
  const std::vector<std::string> openings = {"Field Notes on Document Extraction",
                                             "Why layout matters",
                                             "A page description draws",
                                             "Recovering that structure",
                                             "Reading in columns",
                                             "When a page holds two columns",
                                             "A wide gap between runs"};
  // ASSERT so the loop below never indexes past the shorter list.
  ASSERT_EQ(blocks.size(), openings.size()) << joined(blocks);
  // rfind from position 0 only tries a match at the start, so this is a prefix test on each block.
  for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i].rfind(openings[i], 0), 0u) << blocks[i];
  EXPECT_EQ(broken_paragraphs(blocks), std::vector<std::string>{});
}

TEST(PdfLayoutLatex, TwoColumnsBelowAFullWidthAbstract) {
  const std::vector<std::string> blocks = page_blocks("latex_two_column_abstract.pdf");
  const std::string text = joined(blocks);
  // The title and the author line must come in that order, before the abstract and before any
  // column text.
  EXPECT_LT(position(text, "Reading Order of Two Columns"), position(text, "Ada Writer"));
  EXPECT_LT(position(text, "Ada Writer"), position(text, "Abstract. The abstract runs"));
  // The abstract's last sentence must be found whole with single spaces, so its lines were not
  // split into separate blocks.
  EXPECT_NE(text.find("as every reader would expect it to be read here."), std::string::npos) << text;
  EXPECT_LT(position(text, "read here."), position(text, "Introduction"));
  EXPECT_LT(position(text, "Introduction"), position(text, "Sentence 1 "));
  // The sentences are numbered down the left column and then the right. So 1 to 28 in order shows
  // whole columns read one after the other; reading both columns line by line would interleave the
  // numbers.
  EXPECT_EQ(numbers_after(text, "Sentence"), one_to(28));
  EXPECT_EQ(numbers_after(text, "item"), one_to(28));
  EXPECT_EQ(broken_paragraphs(blocks), std::vector<std::string>{});
}

TEST(PdfLayoutLatex, ConferencePageReadsAuthorsAbstractThenColumns) {
  const std::vector<std::string> blocks = page_blocks("latex_ieee_conference.pdf");
  const std::string text = joined(blocks);
  EXPECT_LT(position(text, "Reading Order on a Conference Page"), position(text, "Ada Writer"));
  EXPECT_LT(position(text, "Ada Writer"), position(text, "Bob Reader"));
  EXPECT_LT(position(text, "Bob Reader"), position(text, "The abstract of this paper"));
  // The keyword line must follow the end of the abstract, and the first column sentence must
  // follow both.
  EXPECT_LT(position(text, "before anything else on the page."), position(text, "reading order, columns"));
  EXPECT_LT(position(text, "reading order, columns"), position(text, "Sentence 1 "));
  EXPECT_EQ(numbers_after(text, "Sentence"), one_to(28));
  EXPECT_EQ(broken_paragraphs(blocks), std::vector<std::string>{});
}

TEST(PdfLayoutLatex, ThreeColumnsReadDownEachColumn) {
  const std::string text = joined(page_blocks("latex_multicol_three.pdf"));
  EXPECT_LT(position(text, "Reference Card"), position(text, "Point 1 "));
  // Points 1 to 24 in order means each of the three columns is read to its foot before the next
  // begins.
  EXPECT_EQ(numbers_after(text, "Point"), one_to(24));
}

TEST(PdfLayoutLatex, IndexReadsDownEachColumn) {
  const std::string text = joined(page_blocks("latex_index_two_column.pdf"));
  std::vector<std::string> entries;
  // Each entry is a run of lowercase letters followed by a comma. The 32 found must be in
  // alphabetical order, which holds only when each index column is read top to bottom before the
  // next.
  const std::regex entry("([a-z]+),");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it) {
    entries.push_back((*it)[1].str());
  }
  EXPECT_EQ(entries.size(), 32u) << text;
  EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end())) << text;
}

TEST(PdfLayoutLatex, ContentsKeepTheirDotLeaders) {
  const std::string text = joined(page_blocks("latex_contents_leaders.pdf"));
  // The literal is a backslash followed by "ldots". Leader dots must come out as spaced dots, as
  // the next check wants, not as the TeX command.
  EXPECT_EQ(text.find("\\ldots"), std::string::npos) << text;
  EXPECT_NE(text.find("Installing the Tools . . ."), std::string::npos) << text;
  EXPECT_LT(position(text, "Getting Started"), position(text, "Installing the Tools"));
  EXPECT_LT(position(text, "First Steps"), position(text, "Daily Work"));
  EXPECT_LT(position(text, "Editing Files"), position(text, "Searching Text"));
}

TEST(PdfLayoutLatex, ProseKeepsItsCharacters) {
  const std::string text = joined(page_blocks("latex_prose_symbols.pdf"));
  for (const char* kept : {"The constant \u03C4 sets how fast", "and \u03BB is its wavelength",
                           "with LATEX and", "x", "\u2264 n for every item",
                           "A caf\u00E9 in Z\u00FCrich serves cr\u00E8me br\u00FBl\u00E9e to \u00C9mile."}) {
    EXPECT_NE(text.find(kept), std::string::npos) << kept << " in\n" << text;
  }
  // None of the TeX commands for those symbols, the dots command or a caret may appear anywhere in
  // the page text.
  for (const char* rewritten : {"\\tau", "\\lambda", "\\leq", "\\ldots", "^"}) {
    EXPECT_EQ(text.find(rewritten), std::string::npos) << rewritten << " in\n" << text;
  }
}

}  // namespace
}  // namespace scrivex_core
