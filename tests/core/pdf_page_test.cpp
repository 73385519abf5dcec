/*
 * Tests the content stream interpreter and the pages that parse_pdf_pages builds. interpret runs
 * one stream with no objects and no XObjects, using the given fonts and allowance. It tags every
 * run with the object id "5 0 R" and returns the runs, segments, warnings and read counts.
 * single_page writes a small PDF with PdfWriter, placing the tested page as object 1 after filler
 * pages so that it is the requested page of the file, then parses it and returns that page.
 * Without font widths the expected numbers follow the interpreter's defaults: size 12 when no Tf
 * is set, and a space a quarter of the size.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pdf/extract_pdf.hpp"
#include "core/pdf/content/interpreter.hpp"
#include "core/util/limits.hpp"
#include "pdf_test_writer.hpp"

namespace scrivex_core::pdf {
namespace {

using testing::PdfWriter;

// Runs, segments and images of one content stream with the given fonts.
ContentExtraction interpret(std::string_view content, const PageFontMap& fonts = {},
                            ContentAllowance allowance = {}) {
  // The empty index and XObject map mean fonts come only from the argument and "Do" finds nothing.
  const ObjectIndex index;
  const NamedRefs xobjects;
  ContentExtraction out;
  interpret_content_stream(content, "5 0 R", PageResources{1, fonts, xobjects, index, nullptr, allowance}, out);
  return out;
}

ir::Page single_page(const std::string& page_entries,
                     const std::vector<std::pair<std::uint32_t, std::string>>& extra,
                     std::uint32_t page_number_in_file = 1) {
  PdfWriter writer;
  // Filler pages take object numbers from 101 and are written before the tested page, so with
  // page_number_in_file 3 the tested page is the third.
  for (std::uint32_t i = 1; i < page_number_in_file; ++i) writer.object(100 + i, "<< /Type /Page >>");
  writer.object(1, "<< /Type /Page " + page_entries + " >>");
  for (const auto& [number, body] : extra) writer.object(number, body);
  const std::string data = writer.build();
  auto result = parse_pdf_pages(data, 1);
  EXPECT_TRUE(result.ok());
  // A failed parse gives a default Page, so the caller's checks fail instead of reading a page;
  // at() throws if fewer pages came back.
  return result ? result.value().pages.at(page_number_in_file - 1).page : ir::Page{};
}

TEST(PdfInterpreter, RunGeometryWithoutFontWidths) {
  const ContentExtraction out = interpret("BT /F1 12 Tf 72 700 Td (Hello) Tj ET");
  ASSERT_EQ(out.runs.size(), 1u);
  const TextRun& run = out.runs[0];
  EXPECT_EQ(run.text, "Hello");
  EXPECT_EQ(run.object_ids, std::vector<std::string>{"5 0 R"});
  EXPECT_EQ(run.font_name, "F1");
  EXPECT_FLOAT_EQ(run.font_size, 12);
  EXPECT_FLOAT_EQ(run.x, 72);
  EXPECT_FLOAT_EQ(run.baseline, 700);
  // The box starts a quarter of the size (3 units) below the baseline and is as tall as the size,
  // and the space is a quarter of 12.
  EXPECT_FLOAT_EQ(run.y, 697);
  EXPECT_FLOAT_EQ(run.height, 12);
  EXPECT_FLOAT_EQ(run.width, 25.8f);
  EXPECT_FLOAT_EQ(run.space_width, 3);
}

// Sizes are those the text is drawn at, whichever matrix scales it; TJ
// adjustments move the text but a space they mark takes no room, and the
// box ends with the last glyph.
TEST(PdfInterpreter, RunGeometryInUserSpace) {
  struct Case {
    std::string content;
    float x;
    float width;
    float font_size;
    float space_width;
    float next_x;  // where the text matrix has moved to
  };
  // The second case draws at size 1 through a text matrix scaled by 12. The third draws at size 6
  // through a cm scaled by 2, placed at 36 × 2 = 72; all three give the same size and width. In
  // the TJ cases, 1000 thousandths at size 12 move the text 12 units, so "A B" spans 27.6 and the
  // next run starts at its end, 99.6. With -500 on both sides of A, the box spans 6 + 7.8 = 13.8
  // from 72, and the trailing 6 puts the next run at 91.8.
  const std::vector<Case> cases = {
      {"BT /F1 12 Tf 72 700 Td (Hello) Tj", 72, 25.8f, 12, 3, 97.8f},
      {"BT /F1 1 Tf 12 0 0 12 72 700 Tm (Hello) Tj", 72, 25.8f, 12, 3, 97.8f},
      {"q 2 0 0 2 0 0 cm BT /F1 6 Tf 36 350 Td (Hello) Tj", 72, 25.8f, 12, 3, 97.8f},
      {"BT /F1 12 Tf 72 700 Td [(A) -1000 (B)] TJ", 72, 27.6f, 12, 3, 99.6f},  // "A B"
      {"BT /F1 12 Tf 72 700 Td [-500 (A) -500] TJ", 72, 13.8f, 12, 3, 91.8f},
  };
  for (const Case& c : cases) {
    const ContentExtraction out = interpret(c.content + " (x) Tj ET");
    // Each case is followed by "(x) Tj", so the second run shows where the text matrix ended up.
    ASSERT_EQ(out.runs.size(), 2u) << c.content;
    EXPECT_NEAR(out.runs[0].x, c.x, 1e-3) << c.content;
    EXPECT_NEAR(out.runs[0].width, c.width, 1e-3) << c.content;
    EXPECT_FLOAT_EQ(out.runs[0].font_size, c.font_size) << c.content;
    EXPECT_FLOAT_EQ(out.runs[0].space_width, c.space_width) << c.content;
    EXPECT_NEAR(out.runs[1].x, c.next_x, 1e-3) << c.content;
  }
}

TEST(PdfInterpreter, MatricesAndTextState) {
  struct Case {
    std::string content;
    float x;
    float baseline;
  };
  // With 14 TL, T* drops 100 to 86. 0 -20 TD sets the leading to 20, so T* lands at 100 - 20 - 20
  // = 60. 3 Ts raises the baseline to 103, the " case with no Tf also moves down 12, and q ... Q
  // restores the matrix so A stays at the origin.
  const std::vector<Case> cases = {
      {"q 2 0 0 2 0 0 cm 1 0 0 1 10 10 cm BT (A) Tj ET Q", 20, 20},  // the second matrix inside the first
      {"BT 1 0 0 1 50 60 Tm (A) Tj ET", 50, 60},
      {"BT 14 TL 10 100 Td T* (A) Tj ET", 10, 86},
      {"BT 10 100 TD 0 -20 TD T* (A) Tj ET", 10, 60},  // TD sets the leading to 20
      {"BT /F1 10 Tf 10 100 Td 3 Ts (A) Tj ET", 10, 103},
      {"BT /F1 10 Tf 10 100 Td (A) ' ET", 10, 88},  // ' moves down by the 1.2 x 10 leading
      {"BT 10 100 Td 2 1 (A) \" ET", 10, 88},
      {"q 1 0 0 1 5 5 cm Q BT (A) Tj ET", 0, 0},
      {"Q Q BT (A) Tj ET", 0, 0},  // an unmatched Q is ignored
  };
  for (const Case& c : cases) {
    const ContentExtraction out = interpret(c.content);
    ASSERT_EQ(out.runs.size(), 1u) << c.content;
    EXPECT_FLOAT_EQ(out.runs[0].x, c.x) << c.content;
    EXPECT_FLOAT_EQ(out.runs[0].baseline, c.baseline) << c.content;
  }
}

TEST(PdfInterpreter, TextShowingRules) {
  struct Case {
    std::string content;
    std::vector<std::string> texts;
  };
  // At the default size 12, -250 moves 3 units, a full default space, and becomes one, while -50
  // moves 0.6 and adds nothing. The leading -900 (10.8) gives a space before A, and the two -300s
  // add up to 7.2, one space between A and B.
  const std::vector<Case> cases = {
      {"BT [(A) -250 (B)] TJ ET", {"A B"}},
      {"BT [(A) -50 (B)] TJ ET", {"AB"}},
      {"BT [-900 (A) -300 -300 (B)] TJ ET", {" A B"}},
      // A gap under a tenth of the size stays inside the word, however narrow
      // the font's space (here the default quarter of the size): dot fills.
      {"BT /F1 12 Tf [(.) -83 (.) -84 (.)] TJ ET", {"..."}},
      {"BT /F1 12 Tf [(a) -83 (b) -110 (c)] TJ ET", {"ab c"}},
      // Character spacing as wide as a word gap draws each glyph apart.
      {"BT 3 Tc (rg) Tj ET", {"r g"}},
      {"BT 3 Tc (a b) Tj 0 Tc (cd) Tj ET", {"a b", "cd"}},
      {"BT 0.5 Tc (rg) Tj ET", {"rg"}},
      // Adjustments that take the character spacing back join letters; the
      // rest of it still parts the leader dots between strings.
      {"BT /F1 10 Tf 3 Tc [(n) 300 (o) -200 (.) 20 (..) (.)] TJ ET", {"no . . . ."}},
      {"BT /F1 12 Tf /F2 12 0 Tf (x) Tj ET", {"x"}},
      {"BT (  ) Tj ET", {}},
      {"BT (a) (b) Tj ET", {"a"}},        // Tj shows its first operand
      {"BT (a) 1.2.3 Tj (b) Tj ET", {}},  // a malformed number ends the stream, dropping pending operands
      {"BT (a) Tj (b) 1.2.3 Tj ET", {"a"}},
      {"BT (a) Tj " + std::string(limits::kMaxPdfArrayDepth + 1, '[') + " TJ (b) Tj ET", {"a"}},
  };
  for (const Case& c : cases) {
    const ContentExtraction out = interpret(c.content);
    std::vector<std::string> texts;
    for (const TextRun& run : out.runs) texts.push_back(run.text);
    EXPECT_EQ(texts, c.texts) << c.content;
  }
}

TEST(PdfInterpreter, BlankRunsStillAdvance) {
  const ContentExtraction out = interpret("BT 10 10 Td (   ) Tj (A) Tj ET");
  ASSERT_EQ(out.runs.size(), 1u);
  EXPECT_FLOAT_EQ(out.runs[0].x, 10 + 3 * 0.25f * 12);  // three spaces of 250/1000 em
}

TEST(PdfInterpreter, FontWidthsSpacingAndScaling) {
  auto font = std::make_shared<FontDecoder>();
  font->widths.set_byte('A', 1000);
  font->widths.set_byte(' ', 500);
  font->space_width = 500;
  font->bold = true;
  const PageFontMap fonts = {{"F1", font}};
  // A is 1000 and the space 500 thousandths wide at size 10, and 50 Tz halves every horizontal
  // advance.
  const ContentExtraction out = interpret("BT /F1 10 Tf 1 Tc 2 Tw 50 Tz (A A) Tj (A) Tj ET", fonts);
  ASSERT_EQ(out.runs.size(), 2u);
  // The advance is (10 + 5 + 10 + 3 x 1 + 1 x 2) x 0.5; the box ends where
  // the last glyph does, before its character spacing.
  EXPECT_FLOAT_EQ(out.runs[0].width, 14.5f);
  EXPECT_FLOAT_EQ(out.runs[1].x, 15);
  // The space width is 500/1000 × 10 × 0.5 = 2.5. The next run starts at the full advance, 15,
  // while the box stopped 0.5 short of it.
  EXPECT_FLOAT_EQ(out.runs[0].space_width, 2.5f);
  EXPECT_TRUE(out.runs[0].bold);
}

TEST(PdfInterpreter, SaveNestingPastTheLimitStaysBalanced) {
  // There are ten more saves than the graphics state depth limit. The matching restores must still
  // bring the matrix back to identity, so the cm inside does not move the later text.
  const std::size_t depth = limits::kMaxPdfGraphicsStateDepth + 10;
  std::string content;
  for (std::size_t i = 0; i < depth; ++i) content += "q ";
  content += "1 0 0 1 30 40 cm ";
  for (std::size_t i = 0; i < depth; ++i) content += "Q ";
  const ContentExtraction out = interpret(content + "BT (A) Tj ET");
  ASSERT_EQ(out.runs.size(), 1u);
  EXPECT_FLOAT_EQ(out.runs[0].x, 0);
}

TEST(PdfInterpreter, OperandsPastTheLimitAreDropped) {
  std::string content = "BT (A) ";
  // The string plus limit + 5 numbers makes limit + 6 operands. Only the first limit are kept, so
  // the warning counts 6.
  for (std::size_t i = 0; i < limits::kMaxPdfOperandsPerOperation + 5; ++i) content += "1 ";
  const ContentExtraction out = interpret(content + "Tj ET");
  ASSERT_EQ(out.runs.size(), 1u);  // the first operand is still the string
  EXPECT_EQ(out.runs[0].text, "A");
  ASSERT_EQ(out.warnings.size(), 1u);
  EXPECT_EQ(out.warnings[0].code, "pdf.content_budget");
  EXPECT_EQ(out.warnings[0].message,
            "6 operands past the " + std::to_string(limits::kMaxPdfOperandsPerOperation) +
                " kept per operator were dropped");
}

TEST(PdfInterpreter, AllowanceCutsTheContent) {
  struct Case {
    std::string content;
    ContentAllowance allowance;
    std::vector<std::string> texts;
    std::uint64_t bytes_read;
  };
  const std::string content = "BT (a) Tj (b) Tj (c) Tj (d) Tj ET";
  // With {1000, 2}, only two runs are kept while bytes_read still reaches the whole stream. With
  // {17, 1000}, reading stops after 17 bytes: "BT " 3 + "(a) " 4 + "Tj " 3 + "(b) " 4 + "Tj " 3.
  const std::vector<Case> cases = {
      {content, {1000, 2}, {"a", "b"}, content.size()},  // reading stops at the third run
      {content, {17, 1000}, {"a", "b"}, 17},           // "BT (a) Tj (b) Tj " and no more
      {content, {1000, 1000}, {"a", "b", "c", "d"}, content.size()},
  };
  for (const Case& c : cases) {
    const ContentExtraction out = interpret(c.content, {}, c.allowance);
    std::vector<std::string> texts;
    for (const TextRun& run : out.runs) texts.push_back(run.text);
    EXPECT_EQ(texts, c.texts) << c.allowance.bytes;
    EXPECT_EQ(out.bytes_read, c.bytes_read);
    // Any cut sets cut and adds exactly one warning; the full case has neither.
    EXPECT_EQ(out.cut, c.texts.size() < 4);
    EXPECT_EQ(out.warnings.size(), c.texts.size() < 4 ? 1u : 0u);
  }
}

TEST(PdfInterpreter, RulingSegments) {
  const ContentExtraction out = interpret(
      "10 10 m 100 10 l 0 0 5 5 re f 20 20 m 30 30 l S 1 1 m 2 2 l n 7 7 l S q 2 0 0 2 0 0 cm 1 1 m 2 1 l s "
      "Q");
  ASSERT_EQ(out.segments.size(), 7u);  // the filled path is stroked by the next S; n discards
  EXPECT_FLOAT_EQ(out.segments[0].x1, 100);
  EXPECT_FLOAT_EQ(out.segments[6].x0, 2);
  EXPECT_FLOAT_EQ(out.segments[6].x1, 4);
}

TEST(PdfPage, GeometryDefaults) {
  // With no MediaBox the page is 612 by 792.
  const ir::Page page = single_page("", {});
  EXPECT_EQ(page.width, 612.0f);
  EXPECT_EQ(page.height, 792.0f);
  EXPECT_EQ(page.bbox, (ir::BBox{0, 0, 612, 792}));
  EXPECT_FALSE(page.rotation.has_value());
  // Only three numbers are given. x 10 and y 20 are used, the width is 595 - 10 = 585, and the
  // height is 792 - 20 = 772, with the top falling back to 792.
  const ir::Page partial = single_page("/MediaBox [10 20 595]", {});
  EXPECT_EQ(partial.width, 585.0f);
  EXPECT_EQ(partial.height, 772.0f);
  EXPECT_EQ(partial.bbox, (ir::BBox{10, 20, 585, 772}));
}

TEST(PdfPage, RotationNormalisation) {
  const std::string content = testing::stream_body("", "BT /F1 12 Tf 72 700 Td (Hello) Tj ET");
  // /Rotate 90 swaps the width and height of the page.
  const ir::Page page = single_page("/Rotate 90 /MediaBox [0 0 612 792] /Contents 2 0 R", {{2, content}});
  EXPECT_EQ(page.width, 792.0f);
  EXPECT_EQ(page.height, 612.0f);
  EXPECT_EQ(page.rotation, 90);
  const auto& block = std::get<ir::TextBlock>(page.blocks.at(0));
  ASSERT_TRUE(block.bbox.has_value());
  // The run box (72, 697, 25.8, 12) turns into (697, 514.2, 12, 25.8).
  EXPECT_FLOAT_EQ(block.bbox->x, 697);
  // 514.2 is 612 - 72 - 25.8, the distance from the run's far edge to the unrotated page's right
  // side.
  EXPECT_NEAR(block.bbox->y, 514.2f, 1e-3);
  EXPECT_FLOAT_EQ(block.bbox->width, 12);
  EXPECT_NEAR(block.bbox->height, 25.8f, 1e-3);
  // A negative half turn with a MediaBox starting at 5,5 gives a box at the origin, 100 by 200.
  const ir::Page upside = single_page("/Rotate -180 /MediaBox [5 5 105 205] /Contents 2 0 R", {{2, content}});
  EXPECT_EQ(upside.bbox, (ir::BBox{0, 0, 100, 200}));
}

// Text drawn along a page turned by /Rotate reads as lines of the turned
// page: each case's runs follow each other along one rotated baseline.
// Text the turn leaves running up the page (the last case) still reads as
// it was drawn.
TEST(PdfPage, RotatedTextGroupsAlongItsBaseline) {
  struct Case {
    int rotate;
    std::string text_matrix;
  };
  // In the unrotated page, "0 1 -1 0" advances the text upward, "0 -1 1 0" downward and "-1 0 0
  // -1" leftward. The last case keeps the identity on a page turned by 90.
  const std::vector<Case> cases = {
      {90, "0 1 -1 0 300 100"},
      {270, "0 -1 1 0 300 700"},
      {180, "-1 0 0 -1 500 300"},
      {90, "1 0 0 1 72 700"},
  };
  for (const Case& c : cases) {
    const std::string content = "BT /F1 12 Tf " + c.text_matrix + " Tm (Rotated) Tj ( text) Tj ( reads) Tj ET";
    const ir::Page page = single_page("/Rotate " + std::to_string(c.rotate) + " /Contents 2 0 R",
                                      {{2, testing::stream_body("", content)}});
    // The three runs must merge into one block holding a single line.
    ASSERT_EQ(page.blocks.size(), 1u) << c.rotate;
    const auto& block = std::get<ir::TextBlock>(page.blocks[0]);
    EXPECT_EQ(block.text, "Rotated text reads") << c.rotate;
    EXPECT_EQ(block.lines.size(), 1u) << c.rotate;
  }
}

TEST(PdfPage, ContentWarnings) {
  // Object 7 is absent and object 8 has no stream, so both report missing content. Object 9 names
  // a filter that is not read, and object 10 holds bytes that are not zlib data. The page is third
  // in the file, which the warnings' anchors carry.
  const ir::Page page = single_page("/Contents [7 0 R 8 0 R 9 0 R 10 0 R]",
                                    {{8, "<< /Type /XObject >>"},
                                     {9, "<< /Filter /LZWDecode >>\nstream\nabc\nendstream"},
                                     {10, "<< /Filter /FlateDecode >>\nstream\nnot zlib\nendstream"}},
                                    3);
  ASSERT_EQ(page.warnings.size(), 4u);
  EXPECT_EQ(page.warnings[0].code, "pdf.missing_content");
  EXPECT_EQ(page.warnings[0].message, "page content stream is missing");
  EXPECT_EQ(page.warnings[1].code, "pdf.missing_content");
  EXPECT_EQ(page.warnings[2].code, "pdf.stream_decode");
  EXPECT_EQ(page.warnings[2].message, "PDF error: unsupported stream filter: LZWDecode");
  EXPECT_EQ(page.warnings[3].message.rfind("PDF error: FlateDecode failed: ", 0), 0u);
  ASSERT_TRUE(page.warnings[0].source_anchor.has_value());
  EXPECT_EQ(page.warnings[0].source_anchor->page_number, 3u);
  EXPECT_EQ(page.warnings[0].source_anchor->extraction_method, "native_pdf");
}

TEST(PdfPage, ContentsArrayIsOneStream) {
  const ir::Page page =
      single_page("/Contents [2 0 R 3 0 R] /Resources << /Font << /F1 4 0 R >> >>",
                  {{2, testing::stream_body("", "q 1 0 0 1 100 100 cm BT /F1 20 Tf (one) Tj ET")},
                   {3, testing::stream_body("", "BT 0 300 Td (two) Tj ET")},
                   {4, "<< /Type /Font /BaseFont /Helvetica-Oblique >>"}});
  // The second stream keeps the first one's matrix and font: its "two"
  // (y = 400) reads first.
  ASSERT_EQ(page.blocks.size(), 2u);
  // The first stream's q is never closed, so its cm still holds in the second stream. "two" lands
  // at x 100 and y 100 + 300 = 400, above "one" at 100, and comes first.
  const auto& second = std::get<ir::TextBlock>(page.blocks[0]);
  EXPECT_EQ(second.text, "two");
  EXPECT_FLOAT_EQ(second.bbox->x, 100);
  EXPECT_FLOAT_EQ(second.lines.at(0).spans.at(0).size.value(), 20);
  // The size 20 is kept from the first stream's Tf, and italic comes from the Helvetica-Oblique
  // base font.
  EXPECT_TRUE(second.lines.at(0).spans.at(0).italic);
  EXPECT_EQ(second.source_anchors.at(0).pdf_object_ids, std::vector<std::string>{"3 0 R"});
}

TEST(PdfPage, ImagesAndFigureBlocks) {
  const std::string content =
      testing::stream_body("", "q 200 0 0 100 50 60 cm /Im0 Do Q /Im1 Do /Im2 Do /Fm0 Do");
  const ir::Page page = single_page(
      "/Contents 2 0 R /Resources << /XObject << /Im0 5 0 R /Im1 6 0 R "
      "/Im2 7 0 R /Fm0 8 0 R >> >>",
      {{2, content},
       {5, "<< /Type /XObject /Subtype /Image /Width 640 /Height -4 >>"},
       {6, "<< /Subtype/Image >>"},
       {7, "<< /Subtype\r\n\t/Image >>"},
       {8, "<< /Subtype /Form >>"}},
      3);
  ASSERT_EQ(page.images.size(), 3u);
  const ir::ImageObject& image = page.images[0];
  // The id joins the page's place in the file, 3, with the resource name.
  EXPECT_EQ(image.id, "image-3-Im0");
  EXPECT_EQ(image.object_id, "5 0 R");
  // Im0 is drawn through a 200 by 100 matrix at 50,60, so its box is that rectangle.
  EXPECT_EQ(image.bbox, (ir::BBox{50, 60, 200, 100}));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 0u);
  EXPECT_FALSE(page.images[1].width.has_value());
  ASSERT_EQ(page.assets.size(), 3u);
  EXPECT_EQ(page.assets[0].kind, "image");
  EXPECT_EQ(page.assets[0].bbox, image.bbox);
  ASSERT_EQ(page.blocks.size(), 3u);
  const auto& figure = std::get<ir::FigureBlock>(page.blocks[0]);
  EXPECT_EQ(figure.alt_text, "Image image-3-Im0");
  EXPECT_EQ(figure.image_ref, "image-3-Im0");
  EXPECT_FALSE(figure.caption.has_value());
  EXPECT_EQ(figure.source_anchors.at(0).pdf_object_ids, std::vector<std::string>{"5 0 R"});
  EXPECT_FLOAT_EQ(figure.confidence->score, 0.6f);
}

TEST(PdfPage, ImagesPastThePageCapSaySo) {
  std::string content;
  // The same image is drawn cap + 2 times. The first cap are kept, and the warning counts the 2
  // over.
  for (std::size_t i = 0; i < limits::kMaxPdfImagesPerPage + 2; ++i) content += "/Im0 Do ";
  const ir::Page page = single_page("/Contents 2 0 R /Resources << /XObject << /Im0 5 0 R >> >>",
                                    {{2, testing::stream_body("", content)}, {5, "<< /Subtype /Image >>"}});
  EXPECT_EQ(page.images.size(), limits::kMaxPdfImagesPerPage);
  ASSERT_EQ(page.warnings.size(), 1u);
  EXPECT_EQ(page.warnings[0].message,
            "2 images past the " + std::to_string(limits::kMaxPdfImagesPerPage) + " kept per page were dropped");
}

TEST(PdfPage, CompressedAndAscii85Content) {
  const std::string compressed = testing::zlib_compress("BT 10 10 Td (deflated) Tj ET");
  const ir::Page page =
      single_page("/Contents [2 0 R 3 0 R]",
                  {{2, testing::stream_body("/Filter /FlateDecode", compressed)},
                   // "BT (a85) Tj ET" in ASCII85
                   {3, testing::stream_body("/Filter /ASCII85Decode", "<~6<#'U@5p+n+B3(u78s~>")}});
  // Two lines 10 units apart, the second starting lowercase: one paragraph.
  ASSERT_EQ(page.blocks.size(), 1u);
  EXPECT_EQ(std::get<ir::TextBlock>(page.blocks[0]).text, "deflated a85");
}

TEST(PdfPage, ToUnicodeFontsDecodeShownText) {
  // The CMap maps code 1 to U+0048 and the range 2 to 3 onward from U+0069, so <000100020003>
  // reads "Hij".
  const std::string cmap =
      "begincmap\n1 beginbfchar\n<0001> <0048>\nendbfchar\n1 beginbfrange\n<0002> <0003> "
      "<0069>\nendbfrange\nendcmap";
  const ir::Page page =
      single_page("/Contents 2 0 R /Resources << /Font << /F1 4 0 R >> >>",
                  {{2, testing::stream_body("", "BT /F1 10 Tf <000100020003> Tj ET")},
                   {4, "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Foo /ToUnicode 5 0 R >>"},
                   {5, testing::stream_body("/Filter /FlateDecode", testing::zlib_compress(cmap))}});
  ASSERT_EQ(page.blocks.size(), 1u);
  EXPECT_EQ(std::get<ir::TextBlock>(page.blocks[0]).text, "Hij");
}

TEST(PdfPage, FixedPitchFontWithoutSpaceKeepsGridLettersTogether) {
  // A code listing in a subset monospace font (no space glyph) places each
  // letter on a grid wider than the glyphs; only the wide moves are word gaps.
  std::string widths;
  // 94 widths of 525, for codes 33 through 126.
  for (int code = 33; code <= 126; ++code) widths += " 525";
  // CIDs 1 to 0x60 map onward from U+0021, so CID n reads as code n + 32, and <0044> is "d".
  const std::string cmap = "begincmap\n1 beginbfrange\n<0001> <0060> <0021>\nendbfrange\nendcmap";
  struct Case {
    std::string name;
    std::string shown;
    std::string font;
  };
  // At size 9 each glyph is 525/1000 × 9 = 4.725 wide. -118 moves 1.062, more than a tenth of the
  // size (0.9), yet those letters stay together, while -815 moves 7.335 and starts a new word.
  const std::vector<Case> cases = {
      {"simple", "[(d)-118(o)-117(c)-815(S)-118(E)-119(U)]",
       "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+Mono /FirstChar 33 /LastChar 126 /Widths [" + widths +
           "] >>"},
      {"composite", "[<0044>-118<004F>-117<0043>-815<0033>-118<0025>-119<0035>]",
       "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Mono /Encoding /Identity-H /DescendantFonts [6 0 R] "
       "/ToUnicode 5 0 R >>"},
  };
  for (const Case& c : cases) {
    const ir::Page page = single_page("/Contents 2 0 R /Resources << /Font << /F1 4 0 R >> >>",
                                      {{2, testing::stream_body("", "BT /F1 9 Tf 72 700 Td " + c.shown + " TJ ET")},
                                       {4, c.font},
                                       {5, testing::stream_body("", cmap)},
                                       {6, "<< /Type /Font /Subtype /CIDFontType2 /W [1 [" + widths + "]] >>"}});
    ASSERT_EQ(page.blocks.size(), 1u) << c.name;
    EXPECT_EQ(std::get<ir::TextBlock>(page.blocks[0]).text, "doc SEU") << c.name;
  }
}

}  // namespace
}  // namespace scrivex_core::pdf
