// The markup engines on the outputs of real programs: tesseract's hOCR and
// ALTO of rendered pages, and pandoc's HTML and JATS of a Markdown text.
// The outputs are made in the set-up; tests skip when a program is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/pipeline/load.hpp"
#include "core/textual/hocr.hpp"
#include "tests/core/block_description.hpp"

namespace scrivex_core {
namespace {

namespace fs = std::filesystem;

// Asks the shell's "command -v" for the program; true only when that exits with status 0. All
// output is discarded.
bool have_program(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs the command through the shell with its output discarded; success means a zero exit status,
// so a chain joined with "&&" fails when any step fails.
bool run_quietly(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Binary mode writes the bytes unchanged, which the PDF's cross-reference offsets depend on.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A one-page PDF (612 by 200 points) showing two lines of Helvetica text;
// the cross-reference offsets are computed, not typed.
std::string two_line_pdf() {
  // Two text lines in 28-point Helvetica: the first at baseline 130, the second moved down by 50
  // to baseline 80.
  const std::string content =
      "BT /F1 28 Tf 40 130 Td (Hello scrivex world) Tj 0 -50 Td (Second line of text) Tj ET";
  // Objects are numbered from 1 in vector order, and the "N 0 R" references inside them rely on
  // that order: catalog 1, pages 2, page 3, contents 4, font 5. The stream length is taken from
  // the content string itself.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 200] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  // The header is 9 bytes, so the first object's recorded offset is 9.
  std::string pdf = "%PDF-1.4\n";
  // Each offset is the byte position of an "N 0 obj" line, taken before that object is appended.
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  // The table's own position, written after "startxref" so a reader can find it.
  const std::size_t xref = pdf.size();
  // The count is objects plus one, because entry 0 is the free-list head written next.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    std::string number = std::to_string(offset);
    // Offsets are zero-padded to ten digits, so 9 becomes "0000000009"; with " 00000 n \n" each
    // entry is 20 bytes, the fixed width the table format expects.
    pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

constexpr const char* kMarkdown =
    "---\ntitle: A Small Note\n---\n\n# Results\n\nHello *world* and **bold** text.\n\n"
    "- first item\n- second item\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"
    "Last paragraph with a [link](http://example.com).\n";

// Builds the program outputs once for the whole suite in a fresh temporary directory. The ready
// flags record which outputs exist, and every test checks its flag first and skips when the output
// is missing.
class RealPrograms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // mkdtemp fills in the X characters in place. If it fails, dir_ stays null and every flag
    // stays false, so every test skips before it touches dir_.
    char pattern[] = "/tmp/scrivex-markup-XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir_ = new fs::path(pattern);
    const fs::path& dir = *dir_;
    if (have_program("pdftoppm") && have_program("tesseract")) {
      write_file(dir / "page.pdf", two_line_pdf());
      // The page is rendered at 150 dots per inch to page.png, and one recognition run writes both
      // ocr.hocr and ocr.xml. The flag is set only when the chain succeeded and both files exist.
      ocr_ready_ = run_quietly("cd '" + dir.string() +
                               "' && pdftoppm -r 150 -png -singlefile page.pdf page"
                               " && tesseract page.png ocr -l eng hocr alto") &&
                   fs::exists(dir / "ocr.hocr") && fs::exists(dir / "ocr.xml");
      // A two-column article page, whose title and headings tesseract
      // sets apart as header lines.
      paper_ready_ = ocr_ready_ &&
                     run_quietly("cd '" + dir.string() + "' && pdftoppm -r 100 -png -f 1 -l 1 -singlefile '" +
                                 std::string(SCRIVEX_TEST_DATA_DIR) +
                                 "/pdf/latex_two_column_abstract.pdf' paper && tesseract paper.png paper -l eng hocr");
    }
    // pandoc writes a standalone HTML page and a JATS article from the same Markdown, so their
    // paragraph lists can be compared.
    if (have_program("pandoc")) {
      write_file(dir / "note.md", kMarkdown);
      pandoc_ready_ =
          run_quietly("cd '" + dir.string() +
                      "' && pandoc -s note.md -o note.html && pandoc -s -t jats note.md -o note.xml");
    }
  }

  // Removal errors go into an error_code and are ignored, so teardown does not throw; dir_ is
  // reset so a second teardown does nothing.
  static void TearDownTestSuite() {
    if (!dir_) return;
    std::error_code ignored;
    fs::remove_all(*dir_, ignored);
    delete dir_;
    dir_ = nullptr;
  }

  // Loads a file from the suite directory through the normal pipeline; a failed load is recorded
  // with the file name.
  static ir::Document load(const std::string& name) {
    auto result = pipeline::load_path((*dir_ / name).string());
    EXPECT_TRUE(result.ok()) << name;
    return std::move(result).value();
  }

  // Collects the text of each block of the first page in order. std::get throws when a block is
  // not a TextBlock, and at(0) throws when there is no page; either one fails the test.
  static std::vector<std::string> texts(const ir::Document& document) {
    std::vector<std::string> out;
    for (const ir::Block& block : document.pages.at(0).blocks)
      out.push_back(std::get<ir::TextBlock>(block).text);
    return out;
  }

  // Static so the suite set-up and every test share them; dir_ is a pointer so "no directory" can
  // be told apart when mkdtemp fails.
  static inline fs::path* dir_ = nullptr;
  static inline bool ocr_ready_ = false;
  static inline bool paper_ready_ = false;
  static inline bool pandoc_ready_ = false;
};

// The two strings the generated PDF draws, in reading order.
const std::vector<std::string> kOcrLines = {"Hello scrivex world", "Second line of text"};

TEST_F(RealPrograms, TesseractHocrGivesPositionedLines) {
  if (!ocr_ready_) GTEST_SKIP() << "pdftoppm or tesseract is missing";
  const ir::Document document = load("ocr.hocr");
  EXPECT_EQ(document.metadata.engine, "html-native");
  EXPECT_EQ(document.metadata.format, "html");
  EXPECT_EQ(texts(document), kOcrLines);
  // 612 by 200 points rendered at 150 dots per inch.
  const ir::Page& page = document.pages.at(0);
  // 612 points at 150 dots per inch is 612 / 72 * 150 = 1275 pixels exactly; 200 points gives
  // 416.67, so the height is checked against 417 within one pixel.
  EXPECT_EQ(page.width, 1275.0f);
  EXPECT_NEAR(page.height.value_or(0), 417.0f, 1.0f);
  for (const ir::Block& block : page.blocks) {
    const auto& line = std::get<ir::TextBlock>(block);
    EXPECT_EQ(line.kind, "ocr_line");
    ASSERT_TRUE(line.bbox);
    // Each line spans a good part of the page yet ends inside it.
    EXPECT_GT(line.bbox->width, 300.0f);
    EXPECT_LT(line.bbox->x + line.bbox->width, 1275.0f);
    ASSERT_EQ(line.lines.size(), 1u);
    // One span per word: 3 for the first line and 4 for the second, which also adds up to the word
    // count of 7 checked below.
    EXPECT_EQ(line.lines[0].spans.size(), line.text == kOcrLines[0] ? 3u : 4u);
    EXPECT_GT(line.confidence->score, 0.5f);
    EXPECT_LE(line.confidence->score, 1.0f);
  }
  EXPECT_EQ(document.metadata.block_count, 2u);
  EXPECT_EQ(document.metadata.word_count, 7u);
}

// tesseract writes the same recognition as hOCR and as ALTO, so both
// readers must agree on texts, boxes and confidences.
TEST_F(RealPrograms, TesseractAltoAgreesWithItsHocr) {
  if (!ocr_ready_) GTEST_SKIP() << "pdftoppm or tesseract is missing";
  // Both files come from one recognition run, so every value should agree.
  const ir::Document alto = load("ocr.xml");
  const ir::Document hocr = load("ocr.hocr");
  EXPECT_EQ(alto.metadata.engine, "xml-native");
  EXPECT_EQ(texts(alto), kOcrLines);
  EXPECT_EQ(alto.pages.at(0).width, hocr.pages.at(0).width);
  EXPECT_EQ(alto.pages.at(0).height, hocr.pages.at(0).height);
  ASSERT_EQ(alto.pages[0].blocks.size(), hocr.pages[0].blocks.size());
  for (std::size_t i = 0; i < alto.pages[0].blocks.size(); ++i) {
    const auto& from_alto = std::get<ir::TextBlock>(alto.pages[0].blocks[i]);
    const auto& from_hocr = std::get<ir::TextBlock>(hocr.pages[0].blocks[i]);
    // Equal boxes mean both readers map coordinates to the same pixel space.
    EXPECT_EQ(from_alto.bbox, from_hocr.bbox) << i;
    EXPECT_NEAR(from_alto.confidence->score, from_hocr.confidence->score, 1e-4) << i;
    ASSERT_EQ(from_alto.lines.at(0).spans.size(), from_hocr.lines.at(0).spans.size());
    for (std::size_t j = 0; j < from_alto.lines[0].spans.size(); ++j) {
      EXPECT_EQ(from_alto.lines[0].spans[j], from_hocr.lines[0].spans[j]) << i << " " << j;
    }
    // The ALTO reader marks its anchors with its own extraction method.
    EXPECT_EQ(from_alto.source_anchors.at(0).extraction_method, "xml_native");
  }
}

// Every recognised word is kept, whichever class of line (body, header,
// caption, floating text) holds it.
TEST_F(RealPrograms, TesseractHocrKeepsTheWordsOfEveryLineClass) {
  if (!paper_ready_) GTEST_SKIP() << "pdftoppm or tesseract is missing";
  // The hOCR is read raw and its words are counted with the same element and word helpers,
  // independently of the loader, to compare with the loader's count.
  std::ifstream in(*dir_ / "paper.hocr", std::ios::binary);
  const std::string hocr((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Makes sure the page really has header lines, or the test would not cover that line class.
  ASSERT_NE(hocr.find("ocr_header"), std::string::npos);
  std::uint64_t words = 0;
  for (const textual::Element& element : textual::hocr_elements_with_any_class(hocr, {"ocrx_word"})) {
    if (textual::hocr_word_from_element(element)) ++words;
  }
  const ir::Document document = load("paper.hocr");
  // A floor that rules out a page the recognition mostly missed.
  EXPECT_GT(words, 300u);
  EXPECT_EQ(document.metadata.word_count, words);
}

TEST_F(RealPrograms, PandocHtmlBecomesParagraphs) {
  if (!pandoc_ready_) GTEST_SKIP() << "pandoc is missing";
  const ir::Document document = load("note.html");
  // The title comes from the Markdown front matter; emphasis and link markup flatten into their
  // text, each list item is its own paragraph, and table cells join with spaces, one row per
  // paragraph.
  const std::vector<std::string> expected = {
      "A Small Note", "Results", "Hello world and bold text.", "first item", "second item",
      "a b",          "1 2",     "Last paragraph with a link."};
  EXPECT_EQ(texts(document), expected);
  EXPECT_EQ(document.metadata.title, "A Small Note");
  EXPECT_EQ(document.metadata.engine, "html-native");
  EXPECT_TRUE(document.metadata.file_size_bytes);
}

TEST_F(RealPrograms, PandocHtmlWithStructureKeepsHeadingsAndTables) {
  if (!pandoc_ready_) GTEST_SKIP() << "pandoc is missing";
  // With structure on, headings keep their level and the table stays a table, with its rows joined
  // by "|" and its cells by ",".
  ir::ExtractOptions options;
  options.structure = true;
  auto result = pipeline::load_path_with_options((*dir_ / "note.html").string(), options);
  ASSERT_TRUE(result.ok());
  const std::vector<std::string> expected = {
      "heading_1|A Small Note", "heading_1|Results", "paragraph|Hello world and bold text.",
      "paragraph|first item",   "paragraph|second item", "table|a,b|1,2",
      "paragraph|Last paragraph with a link."};
  EXPECT_EQ(testing_blocks::describe_all(result.value().pages.at(0).blocks), expected);
  EXPECT_EQ(result.value().metadata.title, "A Small Note");
}

TEST_F(RealPrograms, PandocJatsArticleBecomesParagraphs) {
  if (!pandoc_ready_) GTEST_SKIP() << "pandoc is missing";
  const ir::Document document = load("note.xml");
  // Section titles are "title" elements, shown as paragraphs of their own.
  const std::vector<std::string> expected = {
      "A Small Note", "Results", "Hello world and bold text.", "first item", "second item", "a b",
      "1 2",          "Last paragraph with a link."};
  EXPECT_EQ(texts(document), expected);
  EXPECT_EQ(document.metadata.engine, "xml-native");
  // Although it is the title, the first JATS block is a plain paragraph and not a heading.
  EXPECT_EQ(std::get<ir::TextBlock>(document.pages[0].blocks[0]).kind, "paragraph");
}

}  // namespace
}  // namespace scrivex_core
