/*
 * Reads DOCX, PPTX, XLSX and OpenDocument parts into pages of typed blocks: text blocks with a
 * kind such as "paragraph", "title" or "heading_<n>", and table blocks. Each format's reader scans
 * the XML for its paragraph and table elements in document order. Table readers first gather rows
 * of RowCell with spans and header flags, and table_block then lays these out as a padded grid
 * plus a list of cells that keep their spans. One OutputBudget is passed through a whole reading
 * and charged for text and grid places, and readers stop adding rows or sheets once it reports
 * spent.
 */
#include "core/openxml/office_structure.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include "core/openxml/office_readers.hpp"
#include "core/openxml/office_text.hpp"
#include "core/openxml/xml_scan.hpp"
#include "core/util/limits.hpp"
#include "core/util/output_budget.hpp"
#include "core/util/strings.hpp"
#include "core/util/unicode.hpp"

namespace scrivex_core::openxml {
namespace {

// The single confidence value given to every text and table block built here.
constexpr float kOfficeConfidence = 0.9f;
// Heading styles name their level with one digit ("Heading1" .. "Heading9").
constexpr std::string_view kHeadingStyle = "Heading";
// Caps the OpenDocument outline level, so text:outline-level="12" still yields "heading_9".
constexpr std::uint64_t kMaxHeadingLevel = 9;

// One cell read from a table row, before the rows become a grid.
struct RowCell {
  std::string text;
  // Columns this cell covers; table_block pads the row with empty texts for the extra ones.
  std::uint64_t col_span = 1;
  std::uint64_t row_span = 1;
  bool continues_above = false;  // a DOCX cell merged into the one above
};

struct RowOfCells {
  std::vector<RowCell> cells;
  bool is_header = false;
};

// One anchor holding only the page and the method; the fields between them are left empty.
std::vector<ir::SourceAnchor> anchors(std::uint64_t page, std::string_view method) {
  return {{page, {}, std::nullopt, std::string(method)}};
}

ir::Block text_block(std::string text, std::string kind, std::uint64_t page, std::string_view method) {
  ir::TextBlock block;
  block.text = std::move(text);
  block.kind = std::move(kind);
  block.source_anchors = anchors(page, method);
  block.confidence = ir::Confidence{kOfficeConfidence, false};
  return block;
}

// A count attribute ("2"); 1 when absent or unreadable, and at most max.
std::uint64_t count_attribute(std::string_view tag, std::string_view name, std::uint64_t max) {
  const std::optional<std::string_view> value = tag_attribute(tag, name);
  if (!value) return 1;
  std::uint64_t count = 0;
  // The whole value must parse: "2x", "0", "-1" and "" all give 1, and "40" with a max of 10 gives
  // 10.
  const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), count);
  if (ec != std::errc{} || end != value->data() + value->size() || count == 0) return 1;
  return std::min(count, max);
}

// The rows as a grid: a cell spanning columns leaves empty texts in the
// columns it covers, so every row lines up with the header; the cells keep
// their spans. The first rows marked as header rows are the headers.
// Each place of the grid is charged to the budget, since a span of a few
// bytes may cover thousands of them.
ir::Block table_block(std::vector<RowOfCells> rows, std::uint64_t page, std::string_view method,
                      util::OutputBudget& budget) {
  ir::TableBlock table;
  std::vector<std::vector<std::string>> grid;
  // The index into table.cells of the cell that each column's merge runs down from.
  std::vector<std::optional<std::size_t>> merge_top;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::vector<std::string> line;
    for (RowCell& cell : rows[r].cells) {
      const std::size_t column = line.size();
      // A cell starting at or past kMaxTablePaddingCells ends the row, and its span is trimmed so
      // the row never grows past that cap.
      if (column >= limits::kMaxTablePaddingCells) break;
      cell.col_span = std::min<std::uint64_t>(cell.col_span, limits::kMaxTablePaddingCells - column);
      // A refused charge drops this cell and the rest of the row; the row still enters the grid as
      // far as it was read.
      if (!budget.take(0, cell.col_span)) break;
      // merge_top grows to cover every column the cell spans, so later rows can index it at any of
      // those columns.
      if (merge_top.size() < column + cell.col_span) merge_top.resize(column + cell.col_span);
      // A continuing cell adds no TableCell: it lengthens the row_span of the cell that started
      // the merge in this column and leaves empty text in the grid. With no merge started in that
      // column, it is read as an ordinary cell. Example: a row-0 cell at column 0 becomes
      // table.cells[0], and two later continuing cells at column 0 raise its row_span to 3.
      if (cell.continues_above && merge_top[column]) {
        ++table.cells[*merge_top[column]].row_span;
      } else {
        merge_top[column] = table.cells.size();
        // The text is copied into the TableCell before it is moved into the grid line; in the
        // other order the TableCell would get a moved-from string.
        table.cells.push_back(ir::TableCell{r, column, cell.text, std::nullopt, rows[r].is_header, cell.col_span,
                                            cell.row_span});
        line.push_back(std::move(cell.text));
        // Pads the line for the spanned columns, so a span-2 cell "A" at column 0 gives ["A", ""]
        // and the next cell starts at column 2.
        line.resize(column + cell.col_span);
        continue;
      }
      line.resize(column + cell.col_span);
    }
    grid.push_back(std::move(line));
  }
  std::size_t header_rows = 0;
  while (header_rows < rows.size() && rows[header_rows].is_header) ++header_rows;
  // Only the first grid row moves into headers; further leading header rows stay among table.rows,
  // though their TableCells keep is_header.
  if (header_rows > 0) table.headers = std::move(grid.front());
  for (std::size_t r = header_rows > 0 ? 1 : 0; r < grid.size(); ++r) table.rows.push_back(std::move(grid[r]));
  table.source_anchors = anchors(page, method);
  table.confidence = ir::Confidence{kOfficeConfidence, false};
  return table;
}

// --- DOCX -------------------------------------------------------------------

// "heading_<n>" for the styles Heading1 to Heading9 or an outline level,
// "title" for the Title style, else "paragraph".
std::string docx_kind(std::string_view paragraph) {
  const std::vector<TaggedElement> styles = tagged_elements(paragraph, "w:pStyle");
  const std::string_view style = styles.empty() ? "" : tag_attribute(styles.front().tag, "w:val").value_or("");
  // The style is checked before the outline level, so a Title-styled paragraph is "title" whatever
  // its outline level.
  if (style == "Title") return "title";
  // "Heading3" gives "heading_3"; "Heading10" has the wrong length and falls through to the
  // outline level.
  if (style.size() == kHeadingStyle.size() + 1 && style.starts_with(kHeadingStyle) && style.back() >= '1' &&
      style.back() <= '9') {
    return "heading_" + std::string(1, style.back());
  }
  // An outline level of 0 to 8 makes a heading; 9 is body text.
  const std::vector<TaggedElement> outline = tagged_elements(paragraph, "w:outlineLvl");
  if (!outline.empty()) {
    const std::string_view value = tag_attribute(outline.front().tag, "w:val").value_or("");
    // The zero-based level is shifted by one: "0" gives "heading_1" and "8" gives "heading_9". Any
    // other value, two digits included, leaves a paragraph.
    if (value.size() == 1 && value[0] >= '0' && value[0] <= '8') {
      return "heading_" + std::string(1, static_cast<char>(value[0] + 1));
    }
  }
  return "paragraph";
}

RowCell docx_cell(const TaggedElement& cell) {
  RowCell out;
  std::vector<std::string> texts;
  for (std::string_view paragraph : tagged_ranges(cell.content, "w:p")) {
    std::string text = docx_paragraph_text(paragraph);
    // Empty paragraphs are skipped, so the join puts no doubled spaces into the cell text.
    if (!text.empty()) texts.push_back(std::move(text));
  }
  out.text = util::join(texts, " ");
  const std::vector<TaggedElement> spans = tagged_elements(cell.content, "w:gridSpan");
  if (!spans.empty()) out.col_span = count_attribute(spans.front().tag, "w:val", limits::kMaxTablePaddingCells);
  const std::vector<TaggedElement> merges = tagged_elements(cell.content, "w:vMerge");
  if (!merges.empty()) {
    // A w:vMerge without w:val continues the merge above; "restart" or any other value starts a
    // new merge, which table_block records as a merge top.
    const std::string_view value = tag_attribute(merges.front().tag, "w:val").value_or("continue");
    out.continues_above = value == "continue";
  }
  return out;
}

ir::Block docx_table(std::string_view table, std::uint64_t page, std::string_view method,
                     util::OutputBudget& budget) {
  std::vector<RowOfCells> rows;
  for (const TaggedElement& row : tagged_elements(table, "w:tr")) {
    RowOfCells cells;
    const std::vector<TaggedElement> header = tagged_elements(row.content, "w:tblHeader");
    if (!header.empty()) {
      // A bare w:tblHeader marks a header row; only "false" and "0" turn it off.
      const std::string_view value = tag_attribute(header.front().tag, "w:val").value_or("true");
      cells.is_header = value != "false" && value != "0";
    }
    for (const TaggedElement& cell : tagged_elements(row.content, "w:tc")) cells.cells.push_back(docx_cell(cell));
    rows.push_back(std::move(cells));
  }
  return table_block(std::move(rows), page, method, budget);
}

// --- OpenDocument -------------------------------------------------------------

std::string odf_heading_kind(std::string_view tag) {
  // An absent or unreadable level gives "heading_1".
  return "heading_" + std::to_string(count_attribute(tag, "text:outline-level", kMaxHeadingLevel));
}

// The cells of a row in order; a covered cell holds the place of a cell
// spanning over it. Repeated empty cells only pad, so they are dropped at
// the row's end.
RowOfCells odf_row(std::string_view row, bool is_header, util::OutputBudget& budget) {
  RowOfCells out;
  out.is_header = is_header;
  std::size_t pos = 0;
  std::size_t filled = 0;
  // Scans tag by tag, so covered and ordinary cells keep their order; pos jumps past each cell
  // read, so markup inside a cell is not rescanned.
  while ((pos = row.find('<', pos)) != std::string_view::npos) {
    const bool covered = opens_element(row, pos, "table:covered-table-cell");
    const std::string_view name = covered ? "table:covered-table-cell" : "table:table-cell";
    if (!covered && !opens_element(row, pos, name)) {
      ++pos;
      continue;
    }
    const std::optional<TaggedElement> cell = element_at(row, pos, name);
    // An element that cannot be read to its end stops the row there.
    if (!cell) break;
    pos = cell->end;
    // Covered cells add nothing: the spanning cell's col_span already makes table_block pad its
    // columns.
    if (covered) continue;
    RowCell read;
    read.text = odf_cell_text(cell->content).value_or("");
    read.col_span = count_attribute(cell->tag, "table:number-columns-spanned", limits::kMaxTablePaddingCells);
    read.row_span = count_attribute(cell->tag, "table:number-rows-spanned", limits::kMaxTablePaddingCells);
    const std::uint64_t repeats = count_attribute(cell->tag, "table:number-columns-repeated", limits::kMaxTablePaddingCells);
    // Repeats are charged to the budget: a small file may repeat a long text.
    for (std::uint64_t i = 0; i < repeats && out.cells.size() < limits::kMaxTablePaddingCells; ++i) {
      if (!budget.take(read.text.size())) break;
      out.cells.push_back(read);
    }
    // filled marks the end of the last cell with text, so empty cells between texts stay while
    // trailing ones are cut. Example: "a" then an empty cell repeated 1000 times gives 1001 cells
    // and filled 1, so one cell remains.
    if (!read.text.empty()) filled = out.cells.size();
  }
  out.cells.resize(filled);
  return out;
}

// The rows inside header-row groups are the headers; a sheet names none,
// so its first row is taken for them.
std::optional<ir::Block> odf_table(std::string_view table, std::uint64_t page, std::string_view method,
                                   bool is_sheet, util::OutputBudget& budget) {
  // Header rows are recorded by the address of their first character. Rows from the scan below are
  // matched against these addresses, so a row elsewhere with equal markup is not taken for a
  // header.
  std::vector<const char*> header_rows;
  for (std::string_view group : tagged_ranges(table, "table:table-header-rows")) {
    for (std::string_view row : tagged_ranges(group, "table:table-row")) header_rows.push_back(row.data());
  }
  std::vector<RowOfCells> rows;
  for (std::string_view row : tagged_ranges(table, "table:table-row")) {
    const bool is_header = std::find(header_rows.begin(), header_rows.end(), row.data()) != header_rows.end();
    // Checked before each row, so a spent budget ends the table; rows left with no cells are
    // dropped.
    if (budget.spent()) break;
    RowOfCells cells = odf_row(row, is_header, budget);
    if (!cells.cells.empty()) rows.push_back(std::move(cells));
  }
  // A table with no cell text yields no block at all.
  if (rows.empty()) return std::nullopt;
  if (is_sheet && header_rows.empty()) rows.front().is_header = true;
  return table_block(std::move(rows), page, method, budget);
}

// Paragraphs, headings and tables of an OpenDocument body, in order.
std::vector<ir::Block> odf_blocks(std::string_view content, std::uint64_t page, std::string_view method,
                                  util::OutputBudget& budget) {
  std::vector<ir::Block> blocks;
  std::size_t pos = 0;
  while ((pos = content.find('<', pos)) != std::string_view::npos) {
    // Tables are tried first and read whole, so the paragraphs in their cells are not read again
    // as body paragraphs.
    const bool is_table = opens_element(content, pos, "table:table");
    const bool is_heading = !is_table && opens_element(content, pos, "text:h");
    const std::string_view name = is_table ? "table:table" : is_heading ? "text:h" : "text:p";
    if (!is_table && !is_heading && !opens_element(content, pos, name)) {
      ++pos;
      continue;
    }
    const std::optional<TaggedElement> element = element_at(content, pos, name);
    if (!element) break;
    pos = element->end;
    if (is_table) {
      if (auto table = odf_table(element->content, page, method, false, budget)) blocks.push_back(std::move(*table));
      continue;
    }
    std::optional<std::string> text = odf_paragraph_text(element->content);
    // Paragraphs and headings without text are skipped.
    if (!text) continue;
    const bool is_title = tag_attribute(element->tag, "text:style-name") == "Title";
    // A heading keeps its outline level even when styled Title; only a text:p styled "Title"
    // becomes "title".
    std::string kind = is_heading ? odf_heading_kind(element->tag) : is_title ? "title" : "paragraph";
    blocks.push_back(text_block(std::move(*text), std::move(kind), page, method));
  }
  return blocks;
}

// The elements named name in content, each one page.
StructuredPages odf_pages(std::string_view content, std::string_view name, std::string_view method,
                          util::OutputBudget& budget) {
  StructuredPages pages;
  for (const TaggedElement& element : tagged_elements(content, name)) {
    // Pages are numbered from 1 by their position among the elements.
    const std::uint64_t number = pages.size() + 1;
    // A sheet whose table has no text still becomes a page, with no blocks.
    if (name == "table:table") {
      std::vector<ir::Block> blocks;
      if (auto table = odf_table(element.content, number, method, true, budget)) {
        blocks.push_back(std::move(*table));
      }
      pages.push_back(std::move(blocks));
    } else {
      pages.push_back(odf_blocks(element.content, number, method, budget));
    }
  }
  return pages;
}

// --- XLSX ---------------------------------------------------------------------

// The column of a cell reference ("C7" gives 2); absent without letters.
std::optional<std::size_t> reference_column(std::string_view reference) {
  std::size_t column = 0;
  std::size_t letters = 0;
  for (char c : reference) {
    if (c < 'A' || c > 'Z') break;
    // Letters are read in base 26 with A=1: "C7" gives 3 and "AA1" gives 27, each returned less
    // one. A lowercase letter or a leading digit ends the letters at once.
    column = column * 26 + static_cast<std::size_t>(c - 'A' + 1);
    // More than three letters is refused, so the column is at most 18277, for "ZZZ".
    if (++letters > 3) return std::nullopt;
  }
  if (letters == 0) return std::nullopt;
  return column - 1;
}

// Each cell is charged to the budget: many cells may name one long shared
// string. Reading stops where the budget runs out.
std::vector<ir::Block> xlsx_sheet(std::string_view sheet, const std::vector<std::string>& shared_strings,
                                  std::uint64_t page, std::string_view method, util::OutputBudget& budget) {
  std::vector<RowOfCells> rows;
  for (std::string_view row : tagged_ranges(sheet, "row")) {
    RowOfCells cells;
    for (const TaggedElement& cell : tagged_elements(row, "c")) {
      std::optional<std::string> text = xlsx_cell_text(cell.tag, cell.content, shared_strings);
      // The charge is taken before the cell is kept; a refused charge ends this row with the cells
      // read so far.
      if (!budget.take(text ? text->size() : 0)) break;
      const std::optional<std::size_t> column = reference_column(tag_attribute(cell.tag, "r").value_or(""));
      // A reference past the cells read so far pads the row with empty cells, so A1 "x" then C1
      // "y" gives ["x", "", "y"]. A reference at or before the current end, or past
      // kMaxTablePaddingCells, just appends.
      if (column && *column < limits::kMaxTablePaddingCells && *column > cells.cells.size()) {
        cells.cells.resize(*column);
      }
      cells.cells.push_back(RowCell{text ? std::move(*text) : std::string()});
    }
    while (!cells.cells.empty() && cells.cells.back().text.empty()) cells.cells.pop_back();
    if (!cells.cells.empty()) rows.push_back(std::move(cells));
    // The row that used up the budget is kept as far as it was read; no row follows it.
    if (budget.spent()) break;
  }
  // A sheet without rows gives an empty page instead of an empty table.
  if (rows.empty()) return {};
  // A sheet names no header row; its first row is taken as the header.
  rows.front().is_header = true;
  std::vector<ir::Block> blocks;
  blocks.push_back(table_block(std::move(rows), page, method, budget));
  return blocks;
}

template <class Names>
void sort_numerically(Names& names) {
  // The sort is stable, so names with equal keys, such as two without digits, keep their map
  // order. "slide2.xml" sorts before "slide10.xml", which map order would place after it.
  std::stable_sort(names.begin(), names.end(), [](std::string_view a, std::string_view b) {
    return slide_sort_key(a) < slide_sort_key(b);
  });
}

}  // namespace

Result<StructuredPages> docx_structure(const ZipFiles& parts, std::string_view method,
                                       util::OutputBudget& budget) {
  const std::string* found = find_part(parts, "word/document.xml");
  if (found == nullptr) return ScrivexError::archive("DOCX missing word/document.xml");
  const std::string_view document = *found;
  std::vector<ir::Block> blocks;
  std::size_t pos = 0;
  while ((pos = document.find('<', pos)) != std::string_view::npos) {
    // Every DOCX block lies on page 1. A table is read whole, so paragraphs in its cells are not
    // also emitted as body paragraphs.
    const bool is_table = opens_element(document, pos, "w:tbl");
    if (!is_table && !opens_element(document, pos, "w:p")) {
      ++pos;
      continue;
    }
    const std::optional<TaggedElement> element = element_at(document, pos, is_table ? "w:tbl" : "w:p");
    if (!element) break;
    pos = element->end;
    if (is_table) {
      // A table block is added even when the table has no rows.
      blocks.push_back(docx_table(element->content, 1, method, budget));
      continue;
    }
    std::string text = docx_paragraph_text(element->content);
    // Empty paragraphs are dropped; the kind comes from the paragraph's style or outline level.
    if (!text.empty()) blocks.push_back(text_block(std::move(text), docx_kind(element->content), 1, method));
  }
  return StructuredPages{std::move(blocks)};
}

Result<StructuredPages> pptx_structure(const ZipFiles& parts, std::string_view method) {
  std::vector<std::string_view> slides = xml_parts_under(parts, "ppt/slides/");
  if (slides.empty()) return ScrivexError::archive("PPTX missing ppt/slides/*.xml");
  // Slides are ordered by the number in their name, and each slide is one page even when it has no
  // text.
  sort_numerically(slides);
  StructuredPages pages;
  for (std::string_view slide : slides) {
    const std::uint64_t number = pages.size() + 1;
    std::vector<ir::Block> blocks;
    // The name came from parts itself, so at() finds it.
    for (std::string_view paragraph : tagged_ranges(parts.at(std::string(slide)), "a:p")) {
      std::string text = run_list_text(tagged_ranges(paragraph, "a:t"));
      if (!text.empty()) blocks.push_back(text_block(std::move(text), "paragraph", number, method));
    }
    pages.push_back(std::move(blocks));
  }
  return pages;
}

StructuredPages xlsx_structure(const ZipFiles& parts, std::string_view method, util::OutputBudget& budget) {
  // Shared strings are read once and used by every sheet.
  const std::vector<std::string> shared_strings = shared_strings_of(parts);
  std::vector<std::string_view> sheets = xml_parts_under(parts, "xl/worksheets/");
  sort_numerically(sheets);
  StructuredPages pages;
  for (std::string_view sheet : sheets) {
    // A spent budget ends the reading; sheets already read keep their pages.
    if (budget.spent()) break;
    // A sheet without rows still takes a page, so page numbers follow the sheet order.
    pages.push_back(xlsx_sheet(parts.at(std::string(sheet)), shared_strings, pages.size() + 1, method, budget));
  }
  return pages;
}

Result<StructuredPages> opendocument_structure(const ZipFiles& parts, std::string_view method,
                                               util::OutputBudget& budget) {
  const std::string* found = find_part(parts, "content.xml");
  if (found == nullptr) return ScrivexError::archive("OpenDocument missing content.xml");
  const std::string_view content = *found;
  // Each sheet of a spreadsheet and each slide of a presentation is a page.
  const std::vector<std::string_view> spreadsheets = tagged_ranges(content, "office:spreadsheet");
  if (!spreadsheets.empty()) return odf_pages(spreadsheets.front(), "table:table", method, budget);
  const std::vector<std::string_view> presentations = tagged_ranges(content, "office:presentation");
  if (!presentations.empty()) return odf_pages(presentations.front(), "draw:page", method, budget);
  // A text document is one page, with the whole content scanned for paragraphs, headings and
  // tables.
  return StructuredPages{odf_blocks(content, 1, method, budget)};
}

}  // namespace scrivex_core::openxml
