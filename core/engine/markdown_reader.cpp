/*
 * Reads a line-based subset of Markdown into blocks. MarkdownReader splits the text into lines,
 * reads an optional front-matter section for a title, then hands each line to read_at, which
 * starts a heading, table or list, or adds the line to the pending paragraph. The paragraph buffer
 * holds trimmed line views and is flushed into a block whenever a blank line, heading, table or
 * list starts, and once more at the end, so blocks keep the order of the text. The free functions
 * after the class are the entry points the header declares, and they share one anchor and
 * confidence for all blocks.
 */
#include "core/engine/markdown_reader.hpp"

#include "core/engine/text_builders.hpp"
#include "core/util/unicode.hpp"

namespace scrivex_core::engine {
namespace {

constexpr float kMarkdownConfidence = 0.9f;
constexpr std::string_view kExtractionMethod = "markdown_native";
constexpr std::size_t kMaxHeadingLevel = 6;
constexpr std::size_t kMinTableColumns = 2;

// One anchor, its leading value 1 and its method kExtractionMethod, given to every block this file
// builds; Markdown positions are not tracked.
std::vector<ir::SourceAnchor> fixed_anchors() {
  return {{1, {}, std::nullopt, std::string(kExtractionMethod)}};
}

// Removes every copy of mark at both ends, not only one: "||a||" gives "a".
std::string_view strip_all(std::string_view text, char mark) {
  while (!text.empty() && text.front() == mark) text.remove_prefix(1);
  while (!text.empty() && text.back() == mark) text.remove_suffix(1);
  return text;
}

// Splits at every "|", escaped or not, and keeps empty parts: n pipes give n + 1 parts, so "a||b"
// gives "a", "" and "b".
std::vector<std::string_view> split_pipes(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t pipe = text.find('|', start);
    if (pipe == std::string_view::npos) break;
    parts.push_back(text.substr(start, pipe - start));
    start = pipe + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Cells of a table line: outer pipes dropped, each cell cleaned, empty cells kept.
std::vector<std::string> table_row(std::string_view line) {
  std::vector<std::string> cells;
  // Trimming before stripping the outer pipes makes "| a | b |" split into " a " and " b ", which
  // clean to "a" and "b"; a line without outer pipes such as "a | b" splits the same way.
  for (std::string_view part : split_pipes(strip_all(util::trim(line), '|'))) {
    cells.push_back(clean_markdown_inline(part));
  }
  return cells;
}

// "|---|:--:|": at least two parts, each only dashes once spaces and colons go.
bool is_separator_line(std::string_view line) {
  const std::vector<std::string_view> parts = split_pipes(strip_all(util::trim(line), '|'));
  // A lone "---" is one part, so it is never taken as a separator and stays a paragraph or
  // front-matter marker.
  if (parts.size() < kMinTableColumns) return false;
  for (std::string_view part : parts) {
    const std::string_view dashes = strip_all(util::trim(part), ':');
    // A part of only colons or spaces, such as " : ", strips to empty and rejects the line.
    if (dashes.empty() || dashes.find_first_not_of('-') != std::string_view::npos) return false;
  }
  return true;
}

// The level of an ATX heading and its text, when the line is one.
std::optional<std::size_t> heading_level(std::string_view line, std::string_view& rest) {
  // find_first_not_of gives npos for an all-"#" line; the min turns that into its length, so "###"
  // gives 3 and then fails on the empty rest. No space is needed after the marks: "#Title" is a
  // level-1 heading, while seven marks make a paragraph.
  const std::size_t marks = std::min(line.find_first_not_of('#'), line.size());
  if (marks == 0 || marks > kMaxHeadingLevel) return std::nullopt;
  rest = util::trim(line.substr(marks));
  if (rest.empty()) return std::nullopt;
  return marks;
}

// A YAML scalar as written on a "key: value" line, without the quotes
// around it.
std::string_view yaml_scalar(std::string_view value) {
  value = util::trim(value);
  // Quotes go only when both ends hold the same quote character; "'a\"" stays as written, and
  // nothing inside is unescaped.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

class MarkdownReader {
 public:
  // lines_ are views into text, so text must outlive the reader.
  explicit MarkdownReader(std::string_view text) : lines_(util::split_lines(text)) {}

  MarkdownReading read() {
    std::size_t i = read_front_matter();
    while (i < lines_.size()) i = read_at(i);
    // This last flush emits a paragraph that ends the text without a blank line after it.
    flush_markdown_paragraph(blocks_, paragraph_);
    return MarkdownReading{std::move(title_), std::move(blocks_)};
  }

 private:
  // Metadata between a first line "---" and the next "---" or "...": its
  // "title" is the document's; the rest is no text of the document. Returns
  // the line where the body starts.
  std::size_t read_front_matter() {
    if (lines_.empty() || util::trim(lines_[0]) != "---") return 0;
    for (std::size_t end = 1; end < lines_.size(); ++end) {
      const std::string_view line = util::trim(lines_[end]);
      if (line == "---" || line == "...") {
        for (std::size_t i = 1; i < end; ++i) {
          // Only an untrimmed line that begins with "title:" counts, and only the first one: its
          // value is taken when non-empty and the search stops either way.
          if (!lines_[i].starts_with("title:")) continue;
          const std::string_view title = yaml_scalar(lines_[i].substr(6));
          if (!title.empty()) title_ = std::string(title);
          break;
        }
        return end + 1;
      }
    }
    // With no closing marker there is no front matter, and the opening "---" is read as an
    // ordinary paragraph line.
    return 0;
  }

  // Reads the construct starting at line i; returns the next line to read.
  std::size_t read_at(std::size_t i) {
    const std::string_view line = util::trim(lines_[i]);
    if (line.empty()) {
      flush_markdown_paragraph(blocks_, paragraph_);
      return i + 1;
    }
    std::string_view heading_text;
    if (const auto level = heading_level(line, heading_text)) {
      flush_markdown_paragraph(blocks_, paragraph_);
      blocks_.emplace_back(
          markdown_text_block(clean_markdown_inline(heading_text), "heading_" + std::to_string(*level)));
      return i + 1;
    }
    // Tables are tried before lists, so "- a | b" followed by "---|---" becomes a table; the
    // header needs at least two cells and the very next line must be a separator, which i + 1 <
    // size guards.
    if (i + 1 < lines_.size() && table_row(line).size() >= kMinTableColumns &&
        is_separator_line(lines_[i + 1])) {
      return read_table(i);
    }
    if (markdown_list_text(line)) return read_list(i);
    paragraph_.push_back(line);
    return i + 1;
  }

  std::size_t read_table(std::size_t header) {
    flush_markdown_paragraph(blocks_, paragraph_);
    ir::TableBlock table;
    table.headers = table_row(lines_[header]);
    // header + 2 skips the separator line, which is not stored.
    std::size_t i = header + 2;
    for (; i < lines_.size(); ++i) {
      const std::string_view line = util::trim(lines_[i]);
      // A table ends at the first blank line or line without "|"; rows are kept as split, not
      // padded or cut to the header's width.
      if (line.empty() || line.find('|') == std::string_view::npos) break;
      table.rows.push_back(table_row(line));
    }
    table.source_anchors = fixed_anchors();
    table.confidence = ir::Confidence{kMarkdownConfidence, false};
    blocks_.emplace_back(std::move(table));
    return i;
  }

  std::size_t read_list(std::size_t first) {
    flush_markdown_paragraph(blocks_, paragraph_);
    std::string items;
    // Consecutive item lines, bulleted or numbered alike, join one "list" block with "\n" between
    // items; any other line, a blank one included, ends it.
    std::size_t i = first;
    for (; i < lines_.size(); ++i) {
      const std::optional<std::string> item = markdown_list_text(util::trim(lines_[i]));
      if (!item) break;
      if (i != first) items.push_back('\n');
      items.append(*item);
    }
    blocks_.emplace_back(markdown_text_block(std::move(items), "list"));
    return i;
  }

  std::vector<std::string_view> lines_;
  std::optional<std::string> title_;
  std::vector<ir::Block> blocks_;
  std::vector<std::string_view> paragraph_;
};

}  // namespace

std::string clean_markdown_inline(std::string_view text) {
  std::string out;
  // Backticks go only at the ends after trimming, so inner code spans keep theirs.
  for (std::string_view word : util::split_whitespace(strip_all(util::trim(text), '`'))) {
    if (!out.empty()) out.push_back(' ');
    out.append(word);
  }
  return out;
}

std::optional<std::string> markdown_list_text(std::string_view line) {
  if (line.size() >= 2 && (line.substr(0, 2) == "- " || line.substr(0, 2) == "* ")) {
    return clean_markdown_inline(line.substr(2));
  }
  // For "12. x": dot is 2, "12" is all digits, line[3] is a space, and the item text starts at 4,
  // giving "x". "1." fails because nothing follows the dot.
  const std::size_t dot = line.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 >= line.size()) return std::nullopt;
  for (char c : line.substr(0, dot)) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  if (line[dot + 1] != ' ') return std::nullopt;
  return clean_markdown_inline(line.substr(dot + 2));
}

ir::TextBlock markdown_text_block(std::string text, std::string kind) {
  ir::TextBlock block;
  block.text = std::move(text);
  block.kind = std::move(kind);
  block.source_anchors = fixed_anchors();
  block.confidence = ir::Confidence{kMarkdownConfidence, false};
  return block;
}

// Paragraph lines are joined as they are, without clean_markdown_inline, so a backtick or extra
// inner space in a paragraph stays.
void flush_markdown_paragraph(std::vector<ir::Block>& blocks, std::vector<std::string_view>& paragraph) {
  if (paragraph.empty()) return;
  std::string joined;
  for (std::size_t i = 0; i < paragraph.size(); ++i) {
    if (i) joined.push_back(' ');
    joined.append(paragraph[i]);
  }
  blocks.emplace_back(markdown_text_block(std::move(joined), "paragraph"));
  paragraph.clear();
}

std::string block_markdown_text(const ir::Block& block) {
  return block_text(block);
}

MarkdownReading read_markdown(std::string_view text) {
  return MarkdownReader(text).read();
}

// The front-matter title is dropped here.
std::vector<ir::Block> read_markdown_blocks(std::string_view text) {
  return read_markdown(text).blocks;
}

}  // namespace scrivex_core::engine
