/*
 * Reads HTML into heading, table and paragraph blocks in document order. The main loop scans the
 * lower-cased visible markup for "h1" to "h6" and "table" opening tags. It finds each one's close
 * by counting nested tags of the same name, and turns the text before it into paragraph blocks.
 * Tables are read row by row through a TableGrid, which lays colspan and rowspan onto a grid and
 * charges each covered place to the output budget. Positions found in the lower-cased copy slice
 * the original text, since ASCII lower-casing keeps every byte offset.
 */
#include "core/textual/html_structure.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string>

#include "core/engine/text_builders.hpp"
#include "core/textual/html_text.hpp"
#include "core/textual/tag_scan.hpp"
#include "core/util/limits.hpp"
#include "core/util/strings.hpp"
#include "core/util/unicode.hpp"

namespace scrivex_core::textual {
namespace {

constexpr float kHtmlConfidence = 0.9f;
constexpr std::array<std::string_view, 7> kBlockNames = {"h1", "h2", "h3", "h4", "h5", "h6", "table"};

struct Builder {
  std::string_view method;
  std::vector<ir::Block> blocks;

  std::vector<ir::SourceAnchor> anchors() const { return {{1, {}, std::nullopt, std::string(method)}}; }

  void text(std::string text, std::string kind) {
    ir::TextBlock block;
    block.text = std::move(text);
    block.kind = std::move(kind);
    block.source_anchors = anchors();
    block.confidence = ir::Confidence{kHtmlConfidence, false};
    blocks.emplace_back(std::move(block));
  }

  // The markup is turned into plain text before splitting, so no tag reaches a paragraph block.
  void paragraphs(std::string_view markup) {
    for (std::string& paragraph : engine::split_paragraphs(html_to_text(markup))) {
      text(std::move(paragraph), "paragraph");
    }
  }
};

// The name must be followed by a tag delimiter, so "<h1>" and "<table " match while "<h10" or
// "<tablex" do not; after < size() also rejects a name that ends the text.
std::optional<std::string_view> block_name_at(std::string_view lowered, std::size_t pos) {
  for (std::string_view name : kBlockNames) {
    const std::size_t after = pos + 1 + name.size();
    if (after < lowered.size() && lowered.compare(pos + 1, name.size(), name) == 0 &&
        is_tag_delimiter(lowered[after])) {
      return name;
    }
  }
  return std::nullopt;
}

// The "</name>" closing the element whose content starts at pos, counting
// nested elements of the name; npos when it does not close. Each search
// result is kept until the scan passes it, so every byte is searched once.
std::size_t matching_close(std::string_view lowered, std::string_view name, std::size_t pos) {
  // Worked example: for "<h1>a<h1>b</h1>c</h1>" searched after the first tag, the nested "<h1"
  // raises depth to 2, the first "</h1>" brings it to 1, and the second "</h1>" is returned.
  const std::string close = "</" + std::string(name) + ">";
  std::size_t depth = 1;
  std::optional<std::size_t> nested = find_tag_start(lowered, name, pos);
  std::size_t closing = lowered.find(close, pos);
  while (closing != std::string_view::npos) {
    if (nested && *nested < closing) {
      ++depth;
      // Moving just past the "<" keeps the same nested start from being found again.
      pos = *nested + 1;
      nested = find_tag_start(lowered, name, pos);
      continue;
    }
    if (--depth == 0) return closing;
    pos = closing + close.size();
    closing = lowered.find(close, pos);
    // The nested start is searched again only once the scan has passed it.
    if (nested && *nested < pos) nested = find_tag_start(lowered, name, pos);
  }
  return closing;
}

std::uint64_t span_attribute(std::string_view tag, std::string_view name) {
  const std::optional<std::string_view> value = xml_attr_value(tag, name);
  // A span that is missing, not all digits or zero counts as 1, and a larger one is capped; for
  // example " 3 " gives 3 and "3x" gives 1.
  if (!value) return 1;
  const std::string_view digits = util::trim(*value);
  std::uint64_t span = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), span);
  if (ec != std::errc{} || end != digits.data() + digits.size() || span == 0) return 1;
  return std::min<std::uint64_t>(span, limits::kMaxTablePaddingCells);
}

// The next "<" + one of the names at or after pos, or npos.
std::size_t next_tag(std::string_view lowered, std::initializer_list<std::string_view> names, std::size_t pos,
                     std::size_t end) {
  // When no tag is found, end is returned, so callers compare positions against end; searching
  // only lowered[0, end) keeps tags from being found past it.
  std::size_t best = end;
  for (std::string_view name : names) {
    const std::optional<std::size_t> found = find_tag_start(lowered.substr(0, end), name, pos);
    if (found && *found < best) best = *found;
  }
  return best;
}

// Places the rows' cells on a grid: cells spanning rows or columns leave
// empty texts in the places they cover, so every row lines up.
struct TableGrid {
  ir::TableBlock table;
  std::vector<std::vector<std::string>> lines;
  std::vector<std::uint64_t> covered;  // rows still covered, per column

  void add_row(std::string_view lowered, std::string_view text, std::size_t begin, std::size_t end,
               bool is_header, util::OutputBudget& budget) {
    std::vector<std::string> line;
    // Writes an empty text for each column at the line's position that a rowspan from above still
    // covers, counting its cover down, until a free column is reached.
    auto pass_covered = [&] {
      while (line.size() < covered.size() && covered[line.size()] > 0) {
        --covered[line.size()];
        line.emplace_back();
      }
    };
    std::size_t pos = next_tag(lowered, {"td", "th"}, begin, end);
    while (pos < end && line.size() < limits::kMaxTablePaddingCells) {
      const std::size_t tag_end = lowered.find('>', pos);
      if (tag_end == std::string_view::npos || tag_end >= end) break;
      // A cell runs from its tag's ">" to the next "td" or "th" tag or to the row's end, so a
      // missing "</td>" does not matter.
      const std::size_t next = next_tag(lowered, {"td", "th"}, tag_end + 1, end);
      const std::string_view tag = text.substr(pos, tag_end + 1 - pos);
      pass_covered();
      const std::size_t column = line.size();
      const std::uint64_t col_span =
          std::min<std::uint64_t>(span_attribute(tag, "colspan"), limits::kMaxTablePaddingCells - column);
      const std::uint64_t row_span = span_attribute(tag, "rowspan");
      // A span of a few bytes may cover thousands of places of the grid.
      if (!budget.take(0, col_span * std::min<std::uint64_t>(row_span, limits::kMaxTablePaddingCells))) break;
      std::string cell = util::collapse_white_space(html_to_text(text.substr(tag_end + 1, next - tag_end - 1)));
      table.cells.push_back(
          ir::TableCell{lines.size(), column, cell, std::nullopt, is_header, col_span, row_span});
      line.push_back(std::move(cell));
      // Resizing pads the columns that the colspan covers with empty texts; a colspan 3 cell at
      // column 1 fills columns 1 to 3.
      line.resize(column + col_span);
      if (covered.size() < line.size()) covered.resize(line.size());
      // A cell's own row counts in its rowspan, so its columns stay covered for row_span - 1 rows
      // below; rowspan 3 gives the next two rows an empty text there.
      for (std::size_t c = column; c < line.size(); ++c) covered[c] = row_span - 1;
      pos = next;
    }
    // Covered columns after the last cell are filled as well, so rows under a spanned right edge
    // still line up.
    pass_covered();
    lines.push_back(std::move(line));
  }
};

void read_table(std::string_view lowered, std::string_view text, Builder& out, util::OutputBudget& budget) {
  TableGrid grid;
  const std::optional<std::size_t> head = find_tag_start(lowered, "thead");
  // Rows starting after "<thead" and before "</thead>" are head rows; with no "</thead>", every
  // later row is one.
  const std::size_t head_end = head ? lowered.find("</thead>", *head) : std::string_view::npos;
  bool first_all_th = false;
  std::size_t header_rows = 0;
  std::size_t pos = next_tag(lowered, {"tr"}, 0, lowered.size());
  while (pos < lowered.size()) {
    // A row runs to the next "<tr" or to the table's end, so closing "</tr>" tags are never
    // needed.
    const std::size_t next = next_tag(lowered, {"tr"}, pos + 1, lowered.size());
    const bool in_head = head && pos > *head && (head_end == std::string_view::npos || pos < head_end);
    if (grid.lines.empty()) {
      const std::string_view row = lowered.substr(pos, next - pos);
      // Only the first row is checked for holding "th" cells and no "td" cells, and the result is
      // used only when there is no thead.
      first_all_th = find_tag_start(row, "th").has_value() && !find_tag_start(row, "td").has_value();
    }
    const bool is_header = in_head || (grid.lines.empty() && !head && first_all_th);
    if (is_header && header_rows == grid.lines.size()) ++header_rows;
    grid.add_row(lowered, text, pos, next, is_header, budget);
    pos = next;
  }
  // A table with no "<tr" yields no block.
  if (grid.lines.empty()) return;
  ir::TableBlock table = std::move(grid.table);
  std::size_t first = 0;
  // Only the first grid line becomes the headers, however many header rows were counted; the
  // others go to rows, with their cells still marked as header cells.
  if (header_rows > 0) table.headers = std::move(grid.lines[first++]);
  for (; first < grid.lines.size(); ++first) table.rows.push_back(std::move(grid.lines[first]));
  table.source_anchors = out.anchors();
  table.confidence = ir::Confidence{kHtmlConfidence, false};
  out.blocks.emplace_back(std::move(table));
}

}  // namespace

std::vector<ir::Block> html_structure_blocks(std::string_view markup, std::string_view method,
                                             util::OutputBudget& budget) {
  // Invisible elements are dropped before scanning, so a heading inside a script is never read.
  const std::string visible = visible_markup(markup);
  const std::string lowered = util::ascii_lowercase(visible);
  const std::string_view text = visible;
  Builder out{method, {}};
  std::size_t pos = 0;
  std::size_t text_start = 0;
  while ((pos = lowered.find('<', pos)) != std::string::npos) {
    const std::optional<std::string_view> name = block_name_at(lowered, pos);
    const std::size_t tag_end = name ? lowered.find('>', pos) : std::string::npos;
    // Any "<" that is not a block tag with a ">" is stepped past by one byte and stays in the
    // paragraph text.
    if (tag_end == std::string::npos) {
      ++pos;
      continue;
    }
    const std::size_t close = matching_close(lowered, *name, tag_end + 1);
    if (close == std::string::npos) break;  // the rest is paragraphs
    out.paragraphs(text.substr(text_start, pos - text_start));
    const std::string_view content = text.substr(tag_end + 1, close - tag_end - 1);
    if (*name == "table") {
      // The table gets the lower-cased and the original slice of the same range, so positions
      // found in one index the other.
      read_table(std::string_view(lowered).substr(tag_end + 1, close - tag_end - 1), content, out, budget);
    } else if (std::string heading = util::collapse_white_space(html_to_text(content)); !heading.empty()) {
      // Taking substr(1) turns "h2" into "2", giving "heading_2"; a heading with no text adds no
      // block.
      out.text(std::move(heading), "heading_" + std::string(name->substr(1)));
    }
    // The scan resumes just past "</" + name + ">", which is the name's size plus 3 bytes.
    pos = close + name->size() + 3;
    text_start = pos;
  }
  out.paragraphs(text.substr(text_start));
  return std::move(out.blocks);
}

}  // namespace scrivex_core::textual
