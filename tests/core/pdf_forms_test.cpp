/*
 * Tests how form XObjects are drawn and how the content budget limits pages. Each test builds a
 * PDF with PdfWriter, or interprets one content stream directly, and parses it with
 * parse_pdf_pages. The helpers flatten a parsed page into its spans, spans keyed by text, or the
 * warning messages of one code. The form tests check matrices, where resources are looked up,
 * recursion and the depth limit. The budget tests check that bytes and runs stop at the budget in
 * the same way for one and three threads, and how ContentBudget splits what is left of it.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/pdf/content/interpreter.hpp"
#include "core/pdf/extract_pdf.hpp"
#include "core/util/limits.hpp"
#include "pdf_test_writer.hpp"

namespace scrivex_core::pdf {
namespace {

using testing::PdfWriter;
using testing::stream_body;

// Walks text blocks in block, line and span order and skips every other block kind, so the result
// keeps page order.
std::vector<ir::Span> spans_of(const ir::Page& page) {
  std::vector<ir::Span> spans;
  for (const ir::Block& block : page.blocks) {
    if (const auto* text = std::get_if<ir::TextBlock>(&block)) {
      for (const ir::Line& line : text->lines) spans.insert(spans.end(), line.spans.begin(), line.spans.end());
    }
  }
  return spans;
}

std::map<std::string, ir::Span> spans_by_text(const ir::Page& page) {
  std::map<std::string, ir::Span> spans;
  // emplace keeps the first span when two share a text, so callers need distinct texts; moving out
  // of the spans is possible because spans_of returns a fresh vector.
  for (ir::Span& span : spans_of(page)) spans.emplace(span.text, std::move(span));
  return spans;
}

std::vector<std::string> warning_messages(const ir::Page& page, const std::string& code) {
  std::vector<std::string> messages;
  for (const ir::Warning& warning : page.warnings) {
    if (warning.code == code) messages.push_back(warning.message);
  }
  return messages;
}

// A failed parse is recorded without stopping the test and yields an empty result, so a caller's
// later pages.at(0) throws instead of reading garbage.
PdfParseResult parse(const std::string& data, std::size_t threads = 1) {
  auto result = parse_pdf_pages(data, threads);
  EXPECT_TRUE(result.ok());
  return result ? std::move(result).value() : PdfParseResult{};
}

// A page draws Fm0, which has its own resources (an oblique F1, written
// after "/Type /XObject" so only a lookup inside /Resources finds them) and
// draws Fm1. Fm1 has no resources: its F2 and Im0 come from the page, its
// Fm0 (drawing the form that draws it) and Fm1 (itself) are not entered.
TEST(PdfForms, FormsAreDrawnWithTheirMatrixAndResources) {
  PdfWriter writer;
  writer.object(1,
                "<< /Type /Page /Contents 2 0 R /Resources << /Font << /F1 10 0 R /F2 11 0 R >> "
                "/XObject << /Fm0 20 0 R /Im0 30 0 R >> >> >>");
  // The cm inside q/Q moves the form 100 to the right; after Q, "after" must come back to x 72
  // with the page's own F1, which is Helvetica rather than oblique.
  writer.stream(2, "", "q 1 0 0 1 100 0 cm /Fm0 Do Q BT /F1 12 Tf 72 100 Td (after) Tj ET");
  writer.object(10, "<< /Type /Font /BaseFont /Helvetica >>");
  writer.object(11, "<< /Type /Font /BaseFont /Helvetica-Bold >>");
  writer.object(12, "<< /Type /Font /BaseFont /Helvetica-Oblique >>");
  writer.stream(20,
                "/Type /XObject /Subtype /Form /BBox [0 0 500 500] /Matrix [1 0 0 1 0 500] "
                "/Resources << /Font << /F1 12 0 R >> /XObject << /Fm1 21 0 R >> >>",
                "BT /F1 10 Tf (outer) Tj ET /Fm1 Do");
  writer.stream(21, "/Type /XObject /Subtype /Form /Matrix [1 0 0 1 0 100]",
                "BT /F2 10 Tf (inner) Tj ET /Fm0 Do /Fm1 Do q 20 0 0 10 0 0 cm /Im0 Do Q");
  writer.object(30, "<< /Type /XObject /Subtype /Image /Width 4 /Height 2 >>");
  const PdfParseResult result = parse(writer.build());
  const ir::Page& page = result.pages.at(0).page;

  const std::map<std::string, ir::Span> spans = spans_by_text(page);
  ASSERT_EQ(spans.size(), 3u);
  // x is 100 because the page's cm shifts x by 100, while Fm0's matrix moves only y.
  EXPECT_FLOAT_EQ(spans.at("outer").bbox->x, 100);
  EXPECT_TRUE(spans.at("outer").italic);
  EXPECT_FLOAT_EQ(spans.at("inner").bbox->x, 100);
  EXPECT_TRUE(spans.at("inner").bold);
  // Fm1's matrix adds 100 in y on top of Fm0's 500, so inner sits about 100 above outer.
  EXPECT_GT(spans.at("inner").bbox->y, spans.at("outer").bbox->y + 90);
  // After the form the page's matrix and font are back.
  EXPECT_FLOAT_EQ(spans.at("after").bbox->x, 72);
  EXPECT_FALSE(spans.at("after").italic);
  EXPECT_FLOAT_EQ(*spans.at("after").size, 12);

  ASSERT_EQ(page.images.size(), 1u);
  EXPECT_EQ(page.images[0].id, "image-1-Im0");
  // Fm0 moves 500 up, Fm1 moves 100 more and the page moves 100 right, while 20 0 0 10 cm scales
  // the unit image square: x 100, y 600, width 20, height 10.
  EXPECT_EQ(page.images[0].bbox, (ir::BBox{100, 600, 20, 10}));
  EXPECT_EQ(page.images[0].width, 4u);
  EXPECT_TRUE(page.warnings.empty());
}

// A path left unpainted on either side of a form's edge is not stroked on the other.
TEST(PdfForms, PathsStayInsideTheirForm) {
  ObjectIndex index;
  index.insert(std::make_shared<const PdfObject>(7, 0, stream_body("/Subtype /Form", "0 0 m 50 0 l")));
  XObjectTable table;
  XObject form;
  form.kind = XObject::Kind::Form;
  table.emplace(7, form);
  const NamedRefs xobjects = {{"Fm", 7}};
  const PageFontMap fonts;
  ContentExtraction out;
  // The page opens a 10-long path before the first Do; the form's own 50-long path stays inside
  // the form, so the first S strokes only the page's segment, and the second Do then S has no page
  // path to stroke.
  interpret_content_stream("0 0 m 10 0 l /Fm Do S /Fm Do S", "1 0 R",
                           PageResources{1, fonts, xobjects, index, &table}, out);
  ASSERT_EQ(out.segments.size(), 1u);
  EXPECT_FLOAT_EQ(out.segments[0].x1, 10);
}

TEST(PdfForms, FormsNestedPastTheDepthLimitAreNotDrawn) {
  // Three forms past the limit, each drawing the next through /X in its own resources.
  const std::size_t chain = limits::kMaxPdfFormDepth + 3;
  PdfWriter writer;
  writer.object(1, "<< /Type /Page /Contents 2 0 R /Resources << /XObject << /X 100 0 R >> >> >>");
  writer.stream(2, "", "/X Do");
  for (std::size_t level = 0; level < chain; ++level) {
    const auto number = static_cast<std::uint32_t>(100 + level);
    writer.stream(number,
                  "/Subtype /Form /Resources << /XObject << /X " + std::to_string(number + 1) + " 0 R >> >>",
                  "BT 0 " + std::to_string(700 - 20 * level) + " Td (level" + std::to_string(level) + ") Tj ET /X Do");
  }
  const PdfParseResult result = parse(writer.build());
  const ir::Page& page = result.pages.at(0).page;
  std::vector<std::string> texts;
  for (const ir::Span& span : spans_of(page)) texts.push_back(span.text);
  // Levels 0 to kMaxPdfFormDepth - 1 are drawn, and the warning counts one form because the first
  // undrawn form never draws its own children.
  ASSERT_EQ(texts.size(), limits::kMaxPdfFormDepth);
  EXPECT_EQ(texts.back(), "level" + std::to_string(limits::kMaxPdfFormDepth - 1));
  EXPECT_EQ(warning_messages(page, "pdf.content_budget"),
            std::vector<std::string>{"1 form XObjects nested deeper than " +
                                     std::to_string(limits::kMaxPdfFormDepth) + " were not drawn"});
}

// A form drawn over and over, or pages of it, cost what the budget allows
// and say what they left out; the same whatever the number of threads.
TEST(PdfContentBudget, RepeatedFormsAndPagesStopAtTheBudget) {
  const std::size_t pages = 40;
  const std::string form_content = "BT (x) Tj ET % " + std::string(1000, '.') + "\n";
  std::string page_content;
  // 200 draws of the 8-byte "/Fm0 Do " give the 1600 decoded bytes counted in kPageCost.
  for (int i = 0; i < 200; ++i) page_content += "/Fm0 Do ";
  PdfWriter writer;
  writer.object(3, "<< /Type /Pages /Resources << /XObject << /Fm0 4 0 R >> >> >>");
  writer.stream(4, "/Type /XObject /Subtype /Form", form_content);
  writer.stream(5, "/Filter /FlateDecode", testing::zlib_compress(page_content));
  for (std::size_t i = 0; i < pages; ++i)
    writer.object(static_cast<std::uint32_t>(10 + i), "<< /Type /Page /Parent 3 0 R /Contents 5 0 R >>");
  const std::string data = writer.build();
  constexpr std::uint64_t kPageCost = 1600 + 200 * 1017;  // the page's stream and 200 entries of the form

  struct Case {
    ContentBudget budget;
    std::uint64_t first_page_runs;
  };
  // The first case lets the bytes run out across pages while runs are ample, so page one draws all
  // 200 forms; the second gives ample bytes but 50 runs per window page, so page one stops after
  // 50.
  const std::vector<Case> cases = {
      {ContentBudget(ContentBudget::kWindowPages * (kPageCost + 100), 1'000'000), 200},
      {ContentBudget(std::uint64_t{1} << 30, ContentBudget::kWindowPages * 50), 50},
  };
  for (const Case& c : cases) {
    std::vector<std::uint64_t> runs_one_thread;
    for (const std::size_t threads : {std::size_t{1}, std::size_t{3}}) {
      auto parsed = parse_pdf_pages(data, threads, c.budget);
      ASSERT_TRUE(parsed.ok());
      const PdfParseResult& result = parsed.value();
      std::uint64_t bytes = 0;
      std::vector<std::uint64_t> runs;
      for (const PageExtraction& page : result.pages) {
        bytes += page.bytes_read;
        runs.push_back(page.runs_made);
      }
      EXPECT_LE(bytes, ContentBudget::kWindowPages * (kPageCost + 100));
      EXPECT_EQ(runs.front(), c.first_page_runs);
      // By the last page the budget is spent, so it makes no runs and carries the budget warning.
      EXPECT_EQ(runs.back(), 0u);
      EXPECT_EQ(warning_messages(result.pages.back().page, "pdf.content_budget").size(), 1u);
      ASSERT_FALSE(result.warnings.empty());
      EXPECT_EQ(result.warnings.back().code, "pdf.content_budget");
      if (threads == 1) {
        runs_one_thread = runs;
      } else {
        // Three threads must give the same runs on every page as one thread, so a page's share
        // cannot depend on scheduling.
        EXPECT_EQ(runs, runs_one_thread);
      }
    }
  }
}

TEST(PdfContentBudget, WindowsShareWhatIsLeft) {
  ContentBudget budget(1600, 160);
  EXPECT_EQ(budget.share().bytes, 100u);
  EXPECT_EQ(budget.share().runs, 10u);
  // Charging 800 of 1600 bytes halves the share to 50; 200 runs against 160 leaves zero rather
  // than an underflowed count.
  budget.charge(800, 200);  // runs past the budget leave none, not a wrapped count
  EXPECT_EQ(budget.share().bytes, 50u);
  EXPECT_EQ(budget.share().runs, 0u);
}

}  // namespace
}  // namespace scrivex_core::pdf
