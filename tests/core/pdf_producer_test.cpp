#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/pdf/extract_pdf.hpp"
#include "core/pipeline/load.hpp"

namespace scrivex_core::pdf {
namespace {

const std::string kFixture =
    std::string(SCRIVEX_TEST_DATA_DIR) + "/pdf/ghostscript_two_pages.pdf";
const std::string kPdfTexFixture = std::string(SCRIVEX_TEST_DATA_DIR) + "/pdf/pdftex_builtin.pdf";

std::vector<std::uint8_t> read_fixture(const std::string& path = kFixture) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ir::Document load_fixture(const std::string& path) {
  const std::vector<std::uint8_t> bytes = read_fixture(path);
  EXPECT_FALSE(bytes.empty()) << path;
  source::Source source;
  source.path = path;
  auto result = extract_pdf(bytes, source, "pdf-native");
  EXPECT_TRUE(result.ok()) << path;
  return result ? std::move(result).value() : ir::Document{};
}

const ir::TextBlock* block_with_text(const ir::Document& document, std::string_view text) {
  for (const ir::Page& page : document.pages) {
    for (const ir::Block& block : page.blocks) {
      const auto* t = std::get_if<ir::TextBlock>(&block);
      if (t != nullptr && t->text == text) return t;
    }
  }
  return nullptr;
}

std::string page_text(const ir::Page& page) {
  std::string text;
  for (const ir::Block& block : page.blocks) {
    if (const auto* t = std::get_if<ir::TextBlock>(&block)) text += t->text + "\n";
  }
  return text;
}

// A file written by Ghostscript's pdfwrite (see data/pdf/make_fixtures.sh).
TEST(PdfRealProducer, GhostscriptFileLoads) {
  const std::vector<std::uint8_t> bytes = read_fixture();
  ASSERT_FALSE(bytes.empty()) << kFixture;
  source::Source source;
  source.path = kFixture;
  auto result = extract_pdf(bytes, source, "pdf-native");
  ASSERT_TRUE(result.ok()) << result.error().display();
  const ir::Document& document = result.value();
  EXPECT_EQ(document.metadata.title, "Quarterly Report");
  EXPECT_EQ(document.metadata.pdf_version, "1.7");
  ASSERT_EQ(document.pages.size(), 2u);
  EXPECT_EQ(document.pages[0].width, 612.0f);
  EXPECT_EQ(document.pages[0].height, 792.0f);
  EXPECT_EQ(document.pages[1].width, 595.0f);
  EXPECT_EQ(document.pages[1].height, 842.0f);
  EXPECT_NE(page_text(document.pages[0]).find("Revenue grew in every region this quarter."),
            std::string::npos);
  EXPECT_NE(page_text(document.pages[1]).find("Second page on A4 paper."), std::string::npos);
  EXPECT_TRUE(document.pages[0].warnings.empty());
}

TEST(PdfRealProducer, LoadsThroughThePathPipeline) {
  auto result = pipeline::load_path(kFixture);
  ASSERT_TRUE(result.ok()) << result.error().display();
  EXPECT_EQ(result.value().metadata.engine, "pdf-native");
  EXPECT_EQ(result.value().metadata.format, "pdf");
  EXPECT_EQ(result.value().pages.size(), 2u);
}

// pdfTeX writes /Widths as a reference: the word is as wide as its glyphs
// say (pdftotext -bbox measures 19.372 pt), not as the rough widths guess.
TEST(PdfRealProducer, PdfTexWidthsFromReferencedArrays) {
  const ir::Document document = load_fixture(kPdfTexFixture);
  const ir::TextBlock* mini = block_with_text(document, "mini");
  ASSERT_NE(mini, nullptr);
  ASSERT_TRUE(mini->bbox.has_value());
  EXPECT_NEAR(mini->bbox->width, 19.372f, 0.01f);
}

// pdfTeX draws an included figure as a form XObject and turns a landscape
// page with /Rotate 90: the figure's label is read, and the turned table
// reads row by row.
TEST(PdfRealProducer, PdflatexFormAndLandscapePage) {
  const ir::Document document = load_fixture(std::string(SCRIVEX_TEST_DATA_DIR) + "/pdf/pdflatex_form_and_landscape.pdf");
  ASSERT_EQ(document.pages.size(), 2u);
  const std::string first = page_text(document.pages[0]);
  EXPECT_NE(first.find("Figure label inside the drawing"), std::string::npos) << first;
  EXPECT_LT(first.find("before the included figure"), first.find("Figure label"));
  const std::string landscape = page_text(document.pages[1]);
  EXPECT_EQ(document.pages[1].rotation, 90);
  EXPECT_NE(landscape.find("Landscape table heading"), std::string::npos) << landscape;
  EXPECT_NE(landscape.find("alpha row entry"), std::string::npos) << landscape;
}

// pdftk stamps a page by splitting its /Contents into parts (the first opens
// a "q" the last closes) and drawing the stamp page as a form.
TEST(PdfRealProducer, PdftkStampedPage) {
  const ir::Document document = load_fixture(std::string(SCRIVEX_TEST_DATA_DIR) + "/pdf/pdftk_stamp.pdf");
  ASSERT_EQ(document.pages.size(), 1u);
  const std::string text = page_text(document.pages[0]);
  EXPECT_NE(text.find("Base page paragraph written by Ghostscript."), std::string::npos) << text;
  EXPECT_NE(text.find("Overlay stamp text"), std::string::npos) << text;
  EXPECT_TRUE(document.pages[0].warnings.empty());
}

// Without ToUnicode maps pdfTeX's Computer Modern fonts are read through
// their built-in encodings: ligatures and Greek letters by glyph name.
TEST(PdfRealProducer, PdfTexBuiltInEncodings) {
  const ir::Document document = load_fixture(kPdfTexFixture);
  EXPECT_NE(block_with_text(document, "The field office filled its fluffy waffles."), nullptr);
  const std::string text = page_text(document.pages.at(0));
  EXPECT_NE(text.find("\u03B1\u03B2"), std::string::npos) << text;
  EXPECT_NE(text.find("\u0393"), std::string::npos) << text;
}

}  // namespace
}  // namespace scrivex_core::pdf
