/*
 * Tests the OpenXmlEngine and the helpers it is built from: a tag scanner and XML text decoding,
 * then slide ordering and spreadsheet cell reading, then whole DOCX, PPTX, XLSX and OpenDocument
 * archives. Most archives are built in memory with make_zip and wrapped by binary_source together
 * with a format label such as "word" or "excel", and that label chooses the reader. Fixture files
 * written by office programs are checked as well. In the default mode every block is compared as
 * plain text. An engine built with true is checked through describe_all strings of the form
 * "kind|text", along with titles, counts and table cells.
 */
#include "core/openxml/openxml_engine.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/openxml/office_readers.hpp"
#include "core/openxml/xml_scan.hpp"
#include "core/engine/markdown_reader.hpp"
#include "tests/core/block_description.hpp"
#include "tests/core/zip_test_writer.hpp"

namespace scrivex_core::openxml {
namespace {

using testing_blocks::describe_all;
using testing_zip::make_zip;
using testing_zip::ZipTestEntry;

// Turns views into strings so that EXPECT_EQ compares and prints readable values.
std::vector<std::string> texts(const std::vector<std::string_view>& views) {
  return std::vector<std::string>(views.begin(), views.end());
}

// The block texts of a one-page document.
std::vector<std::string> paragraphs_of(const ir::Document& document) {
  // std::get throws if a block is not a text block, and pages.at(0) throws if there are no pages.
  // Callers therefore rely on plain mode giving text blocks on one page.
  std::vector<std::string> out;
  for (const ir::Block& block : document.pages.at(0).blocks)
    out.push_back(std::get<ir::TextBlock>(block).text);
  return out;
}

// The label passed to binary_source picks which reader the engine runs.
Result<ir::Document> extract(const std::vector<ZipTestEntry>& entries, const std::string& label) {
  return OpenXmlEngine{}.extract(testing_zip::binary_source(make_zip(entries), label));
}

std::vector<std::string> extract_paragraphs(const std::vector<ZipTestEntry>& entries,
                                            const std::string& label) {
  const auto result = extract(entries, label);
  // gtest only evaluates the streamed message when the check fails, so error() is never read from
  // a successful result.
  EXPECT_TRUE(result.ok()) << result.error().display();
  // A failed extraction yields "<error>", so the caller's comparison also fails with a value that
  // is easy to read.
  return result.ok() ? paragraphs_of(result.value()) : std::vector<std::string>{"<error>"};
}

TEST(XmlScan, TaggedRangesMatchWholeNamesAndCountNesting) {
  struct Case {
    std::string text, name;
    std::vector<std::string> expected;
  };
  // Nested openings of the same name are counted, so the outer range of "<a>" spans the inner
  // element. A self-closing tag gives an empty range. An opening that is never closed is dropped.
  const std::vector<Case> cases = {
      {"<w:t>a</w:t><w:t xml:space=\"preserve\"> b</w:t>", "w:t", {"a", " b"}},
      {"<w:tab/><w:tabs><w:t>x</w:t></w:tabs>", "w:t", {"x"}},  // names match whole
      {"<c r=\"B2\"/><c r=\"C2\"><v>1</v></c>", "c", {"", "<v>1</v>"}},
      {"<a><a>inner</a>tail</a><a/>", "a", {"<a>inner</a>tail", ""}},
      {"<t>one</t><t>unclosed", "t", {"one"}},  // the scan keeps what it found
      {"<t attr='>'>x</t>", "t", {"'>x"}},      // the tag ends at the first '>'
      {"no tags", "t", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(texts(tagged_ranges(c.text, c.name)), c.expected) << c.text;
}

// Nested openings without their closings are searched past once each.
TEST(XmlScan, ManyUnclosedNestedElementsStayLinear) {
  std::string text;
  // There are 40000 openings and only 1000 closings, so no outer element ever completes and the
  // result is empty. The test also bounds the work done by the scan.
  for (int i = 0; i < 40000; ++i) text += "<w:p><w:p/>";
  for (int i = 0; i < 1000; ++i) text += "x</w:p>";
  EXPECT_TRUE(tagged_ranges(text, "w:p").empty());
  // A self-closing "<w:p/>" does not add to the nesting count, so the single closing tag at the
  // end closes the outer element.
  EXPECT_EQ(tagged_ranges("<w:p><w:p>a</w:p><w:p/>b</w:p>", "w:p"), (std::vector<std::string_view>{"<w:p>a</w:p><w:p/>b"}));
}

TEST(XmlScan, XmlTextDecodesOnceAfterTheMarkupIsGone) {
  const std::vector<std::string_view> spaces = {"text:tab"};
  // Tags are removed first and entities decoded afterwards. So "&lt;tag&gt;" stays as the text
  // "<tag>", "&amp;amp;" decodes only once to "&amp;", the tab element becomes a space, and the
  // span leaves only "c". Unlike xml_unescape, this path turns "&#65;" into "A".
  EXPECT_EQ(xml_text("a<text:tab/>b &lt;tag&gt; &amp;amp; &#65;<text:span>c</text:span>", spaces),
            "a b <tag> &amp; Ac");
}

TEST(XmlScan, UnescapesThePredefinedEntitiesOnce) {
  // Only the five named entities are decoded, once each. Numeric references, "&nbsp;" and an
  // "&amp" without its semicolon stay as written.
  EXPECT_EQ(xml_unescape("&amp;lt; &lt;b&gt; &quot;q&quot; &apos;a&apos; &#65; &nbsp; &amp"),
            "&lt; <b> \"q\" 'a' &#65; &nbsp; &amp");
}

TEST(OfficeReaders, SlideSortKeyReadsDigitsOfTheLastComponent) {
  EXPECT_EQ(slide_sort_key("ppt/slides/slide12.xml"), 12u);
  // Only the last path component is read, so the digits of "slides2" are ignored.
  EXPECT_EQ(slide_sort_key("ppt/slides2/slide1.xml"), 1u);
  // A name without digits, or with digits that overflow 64 bits, gets the largest possible key.
  EXPECT_EQ(slide_sort_key("ppt/slides/slide.xml"), UINT64_MAX);
  EXPECT_EQ(slide_sort_key("ppt/slides/s99999999999999999999.xml"), UINT64_MAX);
}

TEST(OfficeReaders, CellTextFromValueOrSharedString) {
  const std::vector<std::string> shared = {"zero", "", "two", "three"};
  struct Case {
    std::string tag, content;
    std::optional<std::string> expected;
  };
  // For t="s" the value indexes the shared table after trimming and an optional "+". An index past
  // the table, a negative one, a bare "+", an overflowing one or an empty shared string gives
  // nullopt. Formula cells use the cached <v>. Inline strings join all their runs. Blank values
  // give nullopt.
  const std::vector<Case> cases = {
      {"<c r=\"A1\" t=\"s\">", "<v>3</v>", "three"},
      {"<c r='A1' t='s'>", "<v> +2 </v>", "two"},
      {"<c t=\"s\">", "<v>7</v>", std::nullopt},  // past the table
      {"<c t=\"s\">", "<v>1</v>", std::nullopt},  // empty shared string
      {"<c t=\"s\">", "<v>-1</v>", std::nullopt},
      {"<c t=\"s\">", "<v>+</v>", std::nullopt},
      {"<c t=\"s\">", "<v>99999999999999999999</v>", std::nullopt},
      {"<c r=\"B2\">", "<f>A1*2</f><v> 42 </v>", "42"},  // formula: cached value
      {"<c t=\"str\">", "<v>a &amp; b</v>", "a & b"},
      {"<c t=\"inlineStr\">", "<is><r><t>in</t></r><r><t>line</t></r></is>", "inline"},
      {"<c t=\"inlineStr\">", "<is><t/></is>", std::nullopt},
      {"<c>", "<v>  </v>", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(xlsx_cell_text(c.tag, c.content, shared), c.expected) << c.content;
}

TEST(OpenXmlEngine, ReadsDocxParagraphs) {
  const std::string body =
      "<w:document><w:body>"
      "<w:p><w:r><w:t>Hel</w:t></w:r><w:r><w:t>lo</w:t></w:r></w:p>"
      "<w:p><w:r><w:t>  spaced \n out </w:t></w:r></w:p>"
      "<w:p><w:r><w:t>&amp;lt;</w:t></w:r></w:p>"
      "<w:p></w:p>"
      "<w:p><m:oMath><t>fallback</t></m:oMath></w:p>"
      "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\"/></w:tabs></w:pPr><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t>"
      "<w:br/><w:t>c</w:t><w:cr/><w:t>d</w:t></w:r></w:p>"
      "</w:body></w:document>";
  // Runs are joined, whitespace is collapsed and trimmed, "&amp;lt;" decodes once, and empty
  // paragraphs are skipped. Text inside a math element is kept. Tab stops in the paragraph
  // properties add nothing, while w:tab, w:br and w:cr each become one space.
  EXPECT_EQ(extract_paragraphs({{"word/document.xml", body}}, "word"),
            (std::vector<std::string>{"Hello", "spaced out", "&lt;", "fallback", "a b c d"}));
  const auto missing = extract({{"word/other.xml", body}}, "word");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().display(), "archive error: DOCX missing word/document.xml");
}

TEST(OpenXmlEngine, ReadsSlidesInNumericOrder) {
  auto slide = [](std::string text) {
    return "<p:sld><a:p><a:r><a:t>" + text + "</a:t></a:r></a:p></p:sld>";
  };
  // Slides are ordered by number, so slide10 comes after slide2. The rels file and the notes slide
  // are not read as slides.
  EXPECT_EQ(extract_paragraphs({{"ppt/slides/slide10.xml", slide("ten")},
                                {"ppt/slides/slide2.xml", slide("two")},
                                {"ppt/slides/_rels/slide1.xml.rels", "<a:p><a:t>rels</a:t></a:p>"},
                                {"ppt/slides/slide1.xml", slide("one")},
                                {"ppt/notesSlides/notesSlide1.xml", slide("notes")}},
                               "presentation"),
            (std::vector<std::string>{"one", "two", "ten"}));
  const auto missing = extract({{"ppt/presentation.xml", "<p/>"}}, "presentation");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().display(), "archive error: PPTX missing ppt/slides/*.xml");
}

TEST(OpenXmlEngine, ReadsSheetRowsInNameOrder) {
  const std::string shared =
      "<sst><si><t>Name</t></si><si><r><t>Ad</t></r><r><t>a</t></r></si><si/><si><t></t></si></sst>";
  auto sheet = [](std::string rows) { return "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"; };
  // Sheets come in name order: sheet1, sheet10, sheet2. Cells are joined with spaces, and index 7
  // is past the shared table, so it is left out. Row 2 of sheet1 points at an empty shared string
  // and adds nothing.
  EXPECT_EQ(extract_paragraphs(
                {{"xl/sharedStrings.xml", shared},
                 {"xl/worksheets/sheet2.xml", sheet("<row><c t=\"s\"><v>0</v></c></row>")},
                 {"xl/worksheets/sheet1.xml",
                  sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>7</v></c>"
                        "<c r=\"C1\"><v>36</v></c></row><row r=\"2\"><c t=\"s\"><v>3</v></c></row>")},
                 {"xl/worksheets/sheet10.xml", sheet("<row><c><v>10</v></c></row>")}},
                "excel"),
            (std::vector<std::string>{"Ada 36", "10", "Name"}));
  // A workbook with no sheets is not an error; it just gives no paragraphs.
  EXPECT_EQ(extract_paragraphs({{"xl/workbook.xml", "<workbook/>"}}, "excel"), std::vector<std::string>{});
}

TEST(OpenXmlEngine, OpenDocumentKeepsParagraphsHeadingsAndRowsInOrder) {
  const std::string prose =
      "<office:text><text:p text:style-name=\"P1\">First <text:span>styled</text:span> &amp;amp; "
      "done</text:p>"
      "<text:p/><text:h text:outline-level=\"2\">Heading</text:h><text:p>Second</text:p></office:text>";
  // Spans are flattened, "&amp;amp;" decodes once, the empty paragraph is skipped, and a heading
  // is kept as an ordinary paragraph in order.
  EXPECT_EQ(extract_paragraphs({{"content.xml", prose}}, "opendocument"),
            (std::vector<std::string>{"First styled &amp; done", "Heading", "Second"}));
  const std::string table =
      "<text:p>Outside</text:p><table:table>"
      "<table:table-row><table:table-cell><text:p>a</text:p><text:p>b</text:p></table:table-cell>"
      "<table:table-cell><text:p>c</text:p></table:table-cell></table:table-row>"
      "<table:table-row><table:table-cell></table:table-cell></table:table-row>"
      "<table:table-row><table:table-cell><text:p>d</text:p></table:table-cell></table:table-row></"
      "table:table><text:p>After</text:p>";
  // Each table row becomes one paragraph, built from the text of all its cells joined by spaces. A
  // row with only an empty cell is dropped.
  EXPECT_EQ(extract_paragraphs({{"content.xml", table}}, "opendocument"),
            (std::vector<std::string>{"Outside", "a b c", "d", "After"}));
  const auto missing = extract({{"styles.xml", prose}}, "opendocument");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().display(), "archive error: OpenDocument missing content.xml");
}

TEST(OpenXmlEngine, OtherLabelsGiveEmptyDocumentAndZipErrorsPassThrough) {
  // The label "archive" picks no reader, so the result is a success with one page and no blocks.
  const auto other = extract({{"word/document.xml", "<w:p><w:t>x</w:t></w:p>"}}, "archive");
  ASSERT_TRUE(other.ok());
  EXPECT_TRUE(other.value().pages.at(0).blocks.empty());
  const auto broken =
      OpenXmlEngine{}.extract(testing_zip::binary_source(testing_zip::bytes_of("PK"), "word"));
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().display(), "archive error: missing ZIP directory");
}

struct RealDocument {
  std::string file, label;
  std::vector<std::string> expected;
};

// Files written by LibreOffice and XlsxWriter from the texts in make_fixtures.sh.
TEST(OpenXmlEngine, ReadsLibreOfficeFiles) {
  const std::vector<std::string> letter = {"Alpha paragraph one.", "Beta & <gamma> paragraph two.",
                                           "Café ünïcode three."};
  const std::vector<std::string> sheet = {"Name City Score", "Ada London 36", "Bob Paris & Lyon 7"};
  std::vector<std::string> deck;
  for (int i = 1; i <= 11; ++i) deck.push_back("Slide " + std::to_string(i) + " says hello");
  const std::vector<std::string> report_head = {
      "Quarterly Field Report", "Introduction", "The survey covered three valleys in the spring.",
      "Code Meaning: a tab separates them.", "First line second line after a break.",
      "Markup such as <tag> stays in the text.", "Results", "Counts per valley are below."};
  const std::vector<std::string> report_tail = {"The north valley had the most birds.", "Discussion",
                                                "Weather kept the south valley closed."};
  // Builds a report's expected paragraphs by placing the table's expected lines between the shared
  // head and tail.
  auto report = [&](std::vector<std::string> table) {
    std::vector<std::string> all = report_head;
    all.insert(all.end(), table.begin(), table.end());
    all.insert(all.end(), report_tail.begin(), report_tail.end());
    return all;
  };
  const std::vector<RealDocument> cases = {
      {"letter.docx", "word", letter},
      {"letter.odt", "opendocument", letter},
      {"sheet.xlsx", "excel", sheet},
      {"sheet.ods", "opendocument", sheet},
      {"deck.pptx", "presentation", deck},
      {"deck.odp", "opendocument", deck},
      // A DOCX table's cells are paragraphs; an OpenDocument table gives rows.
      {"report.docx", "word",
       report({"Valley", "Birds", "Nests", "North", "12", "4", "South", "not counted"})},
      {"report.odt", "opendocument", report({"Valley Birds Nests", "North 12 4", "South not counted"})},
      {"inline.xlsx", "excel", {"Valley Birds Nests", "North 12 4", "South closed & wet"}},
  };
  for (const RealDocument& c : cases) {
    const auto result = OpenXmlEngine{}.extract(
        testing_zip::binary_source(testing_zip::read_fixture("office/" + c.file), c.label, c.file));
    ASSERT_TRUE(result.ok()) << c.file << ": " << result.error().display();
    EXPECT_EQ(paragraphs_of(result.value()), c.expected) << c.file;
    EXPECT_EQ(result.value().metadata.engine, "openxml-native");
    EXPECT_EQ(result.value().metadata.format, c.label);
  }
}

// An engine built with true gives headings, tables and titles, which the tests below compare as
// describe_all strings.
Result<ir::Document> extract_structure(const std::string& file, const std::string& label) {
  return OpenXmlEngine{true}.extract(
      testing_zip::binary_source(testing_zip::read_fixture("office/" + file), label, file));
}

// pandoc's Markdown of the report, read back as blocks; its backslash
// escapes ("\\<tag\\>") are undone.
std::vector<std::string> pandoc_report_blocks() {
  const testing_zip::Bytes bytes = testing_zip::read_fixture("office/report_pandoc.md");
  std::string text(bytes.begin(), bytes.end());
  std::string unescaped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash before ASCII punctuation is dropped and the next character kept, so "\<tag\>"
    // becomes "<tag>". The cast to unsigned char keeps ispunct defined for UTF-8 bytes such as
    // those of "Café".
    if (text[i] == '\\' && i + 1 < text.size() && std::ispunct(static_cast<unsigned char>(text[i + 1]))) ++i;
    unescaped.push_back(text[i]);
  }
  return describe_all(engine::read_markdown_blocks(unescaped));
}

// The LibreOffice report read with structure gives pandoc's headings, table
// and paragraphs; its title paragraph, which pandoc keeps as metadata, is
// the document title and a "title" block.
TEST(OpenXmlStructure, ReportMatchesPandoc) {
  std::vector<std::string> expected = pandoc_report_blocks();
  ASSERT_EQ(expected.size(), 11u);
  // Pandoc gives 11 blocks and leaves the title out. The engine adds a "title" block first, for 12
  // in all.
  expected.insert(expected.begin(), "title|Quarterly Field Report");
  for (const auto& [file, label] : {std::pair{"report.docx", "word"}, std::pair{"report.odt", "opendocument"}}) {
    const auto result = extract_structure(file, label);
    ASSERT_TRUE(result.ok()) << file << ": " << result.error().display();
    const ir::Document& document = result.value();
    ASSERT_EQ(document.pages.size(), 1u) << file;
    EXPECT_EQ(describe_all(document.pages[0].blocks), expected) << file;
    EXPECT_EQ(document.metadata.title, "Quarterly Field Report") << file;
    EXPECT_EQ(document.metadata.block_count, expected.size()) << file;
    // The spanned cell keeps its span; the header row is marked.
    const auto& table = std::get<ir::TableBlock>(document.pages[0].blocks.at(8));
    ASSERT_EQ(table.cells.size(), 8u) << file;
    EXPECT_TRUE(table.cells[0].is_header);
    EXPECT_EQ(table.cells[7].text, "not counted");
    EXPECT_EQ(table.cells[7].col_span, 2u) << file;
    EXPECT_EQ(table.cells[7].row, 2u);
    EXPECT_EQ(table.cells[7].column, 1u);
  }
}

// Slides and sheets are pages; a sheet is a table whose first row heads it.
TEST(OpenXmlStructure, SlidesAndSheetsArePages) {
  struct Case {
    std::string file, label;
    std::size_t pages;
    std::vector<std::string> first_page;
  };
  const std::vector<Case> cases = {
      {"deck.pptx", "presentation", 11, {"paragraph|Slide 1 says hello"}},
      {"deck.odp", "opendocument", 11, {"paragraph|Slide 1 says hello"}},
      {"sheet.xlsx", "excel", 1, {"table|Name,City,Score|Ada,London,36;Bob,Paris & Lyon,7"}},
      {"sheet.ods", "opendocument", 1, {"table|Name,City,Score|Ada,London,36;Bob,Paris & Lyon,7"}},
      {"inline.xlsx", "excel", 1, {"table|Valley,Birds,Nests|North,12,4;South,,closed & wet"}},
  };
  for (const Case& c : cases) {
    const auto result = extract_structure(c.file, c.label);
    ASSERT_TRUE(result.ok()) << c.file << ": " << result.error().display();
    const ir::Document& document = result.value();
    ASSERT_EQ(document.pages.size(), c.pages) << c.file;
    EXPECT_EQ(describe_all(document.pages[0].blocks), c.first_page) << c.file;
    // Pages are numbered from 1, so the last page's number equals the page count.
    EXPECT_EQ(document.pages.back().number, c.pages) << c.file;
    // Every slide and sheet in these fixtures has as many blocks as the first page, so the count
    // is pages times that number.
    EXPECT_EQ(document.metadata.block_count, c.pages * c.first_page.size()) << c.file;
  }
}

TEST(OpenXmlStructure, DocxMergedCellsAndHeadingStyles) {
  const std::string body =
      "<w:document><w:body>"
      "<w:p><w:pPr><w:pStyle w:val=\"Heading3\"/></w:pPr><w:r><w:t>Deep</w:t></w:r></w:p>"
      "<w:p><w:pPr><w:outlineLvl w:val=\"1\"/></w:pPr><w:r><w:t>Outlined</w:t></w:r></w:p>"
      "<w:tbl><w:tr><w:tc><w:tcPr><w:vMerge w:val=\"restart\"/></w:tcPr><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc>"
      "<w:tc><w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc></w:tr>"
      "<w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc><w:tc><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc></w:tr>"
      "</w:tbl></w:body></w:document>";
  const auto result = OpenXmlEngine{true}.extract(
      testing_zip::binary_source(make_zip({{"word/document.xml", body}}), "word"));
  ASSERT_TRUE(result.ok()) << result.error().display();
  // The style "Heading3" gives heading_3, and outline level 1 gives heading_2. A vMerge without a
  // value continues the cell above, so that cell shows up empty in the description.
  EXPECT_EQ(describe_all(result.value().pages.at(0).blocks),
            (std::vector<std::string>{"heading_3|Deep", "heading_2|Outlined", "table||a,b;,c"}));
  const auto& table = std::get<ir::TableBlock>(result.value().pages[0].blocks.at(2));
  ASSERT_EQ(table.cells.size(), 3u);
  // The restarting cell takes the continued cell below it into a span of two rows.
  EXPECT_EQ(table.cells[0].row_span, 2u);
}

}  // namespace
}  // namespace scrivex_core::openxml
