/*
 * Builds the single-page document that text-only engines return. Plain text goes through
 * split_paragraphs, charged against an OutputBudget sized from the source, then
 * text_document_from_paragraphs; blocks from a reader go through document_from_blocks, which cuts
 * them to the same budget. Both paths count characters and words over the kept block texts joined
 * by a blank line, put the blocks on page 1, and end with note_output_truncated, which warns only
 * when the budget was spent. block_text is how any block becomes the text that is counted and
 * charged.
 */
#include "core/engine/text_builders.hpp"

#include "core/util/next_word.hpp"
#include "core/util/strings.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::engine {
namespace {

constexpr float kTextConfidence = 0.9f;
constexpr std::string_view kBlockSeparator = "\n\n";

ir::Metadata metadata_for(const source::Source& source, std::string_view engine_name,
                          std::optional<std::string> title, std::string_view document_text,
                          std::uint64_t block_count) {
  ir::Metadata metadata;
  metadata.format = source.format;
  metadata.engine = std::string(engine_name);
  metadata.source = source.path;
  metadata.title = std::move(title);
  // count_scalars counts Unicode scalar values, so a multi-byte character counts once.
  metadata.character_count = util::count_scalars(document_text);
  metadata.word_count = util::count_words(document_text);
  metadata.block_count = block_count;
  // The file size is set only when the source came with bytes; in-memory text leaves it unset.
  if (source.bytes) metadata.file_size_bytes = source.bytes->size();
  return metadata;
}

ir::Document one_page_document(ir::Metadata metadata, std::vector<ir::Block> blocks) {
  ir::Document document;
  document.metadata = std::move(metadata);
  ir::Page page;
  page.number = 1;
  page.blocks = std::move(blocks);
  document.pages.push_back(std::move(page));
  return document;
}

}  // namespace

std::vector<std::string> split_paragraphs(std::string_view text, util::OutputBudget* budget) {
  std::vector<std::string> paragraphs;
  std::vector<std::string_view> current;
  std::size_t current_bytes = 0;
  // The lines are walked one by one rather than split into a list first, so
  // a text the budget stops early is not listed whole.
  auto flush = [&] {
    if (current.empty()) return true;
    // A paragraph is charged its line bytes plus one per line, which covers the joining spaces and
    // one more: lines "ab" and "c" charge 3 + 2 = 5 for "ab c". When take refuses, current is left
    // as it is and the caller stops, so the paragraph that did not fit is dropped whole.
    if (budget && !budget->take(current_bytes + current.size())) return false;
    flush_paragraph(paragraphs, current);
    current_bytes = 0;
    return true;
  };
  while (const auto line = util::next_line(text)) {
    const std::string_view trimmed = util::trim(*line);
    if (trimmed.empty()) {
      // The split stops at the first paragraph that does not fit; the later text is never read.
      if (!flush()) return paragraphs;
    } else {
      current.push_back(trimmed);
      current_bytes += trimmed.size();
    }
  }
  // The result is not needed here: the paragraphs kept so far are returned either way.
  flush();
  return paragraphs;
}

util::OutputBudget output_budget_for(const source::Source& source) {
  return util::OutputBudget(source.bytes ? source.bytes->size() : source.text.size());
}

void keep_blocks_within(std::vector<ir::Block>& blocks, util::OutputBudget& budget) {
  std::size_t kept = 0;
  while (kept < blocks.size() && budget.take(block_text(blocks[kept]).size())) ++kept;
  blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(kept), blocks.end());
}

void note_output_truncated(ir::Document& document, const util::OutputBudget& budget) {
  if (!budget.spent()) return;
  document.warnings.push_back({"limits.output_truncated", "warning",
                               "output stopped at the " + std::to_string(budget.allowance()) +
                                   "-byte budget of this input; the rest of the input was not read",
                               std::nullopt});
}

void flush_paragraph(std::vector<std::string>& paragraphs, std::vector<std::string_view>& current) {
  if (current.empty()) return;
  std::string joined;
  for (std::size_t i = 0; i < current.size(); ++i) {
    if (i) joined.push_back(' ');
    joined.append(current[i]);
  }
  paragraphs.push_back(std::move(joined));
  current.clear();
}

ir::Document text_document_from_paragraphs(const source::Source& source, std::string_view engine_name,
                                           std::vector<std::string> paragraphs,
                                           std::optional<std::string> title) {
  std::vector<ir::Block> blocks;
  std::vector<std::string> texts;
  for (std::string& paragraph : paragraphs) {
    // Blank paragraphs are skipped for both blocks and texts, so block_count counts only kept
    // blocks; the text is copied into texts before it is moved into the block.
    if (util::is_blank(paragraph)) continue;
    texts.push_back(paragraph);
    ir::TextBlock block;
    block.text = std::move(paragraph);
    block.kind = "paragraph";
    // Here the anchor's method is the engine name, where the Markdown reader uses its own fixed
    // method name.
    block.source_anchors.push_back({1, {}, std::nullopt, std::string(engine_name)});
    block.confidence = ir::Confidence{kTextConfidence, false};
    blocks.emplace_back(std::move(block));
  }
  const std::string document_text = util::join(texts, kBlockSeparator);
  auto metadata = metadata_for(source, engine_name, std::move(title), document_text, blocks.size());
  return one_page_document(std::move(metadata), std::move(blocks));
}

ir::Document text_document_from_text(const source::Source& source, std::string_view engine_name,
                                     std::string_view text, std::optional<std::string> title) {
  util::OutputBudget budget = output_budget_for(source);
  std::vector<std::string> paragraphs = split_paragraphs(text, &budget);
  ir::Document document =
      text_document_from_paragraphs(source, engine_name, std::move(paragraphs), std::move(title));
  note_output_truncated(document, budget);
  return document;
}

std::optional<ir::Document> document_from_blocks(const source::Source& source, std::string_view engine_name,
                                                 std::optional<std::string> title,
                                                 std::vector<ir::Block> blocks) {
  // No blocks gives no document, so the caller can fall back to plain-text reading.
  if (blocks.empty()) return std::nullopt;
  util::OutputBudget budget = output_budget_for(source);
  keep_blocks_within(blocks, budget);
  std::vector<std::string> texts;
  for (const ir::Block& block : blocks) {
    std::string text = block_text(block);
    // Empty texts are left out of the join so that no separators pile up, but block_count still
    // counts their blocks.
    if (!text.empty()) texts.push_back(std::move(text));
  }
  const std::string document_text = util::join(texts, kBlockSeparator);
  auto metadata = metadata_for(source, engine_name, std::move(title), document_text, blocks.size());
  ir::Document document = one_page_document(std::move(metadata), std::move(blocks));
  note_output_truncated(document, budget);
  return document;
}

std::string block_text(const ir::Block& block) {
  if (const auto* text = std::get_if<ir::TextBlock>(&block)) return text->text;
  if (const auto* figure = std::get_if<ir::FigureBlock>(&block)) return figure->caption.value_or("");
  // A block that is neither text nor figure is read as a table; std::get throws bad_variant_access
  // if it is not one.
  const auto& table = std::get<ir::TableBlock>(block);
  std::vector<std::string> lines;
  if (!table.headers.empty()) lines.push_back(util::join(table.headers, " "));
  for (const auto& row : table.rows) lines.push_back(util::join(row, " "));
  return util::join(lines, "\n");
}

}  // namespace scrivex_core::engine
