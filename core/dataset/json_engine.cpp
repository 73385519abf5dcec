/*
 * Reads a JSON source into an IR document, falling back to JSON Lines when the whole text is not
 * one JSON value. extract runs read_pages, which hands each parsed value to pages_from_json_value.
 * In the JSON Lines case, each line's pages are renumbered by the line's position. One output
 * budget, taken from the source, is shared by every builder and checked between lines. extract
 * then fills the metadata from the finished pages and records whether the budget cut the output.
 */
#include "core/dataset/json_engine.hpp"

#include "core/dataset/json_pages.hpp"
#include "core/engine/text_builders.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::dataset {
namespace {

constexpr std::string_view kEngineName = "json-native";

std::vector<ir::SourceAnchor>& anchors_of(ir::Block& block) {
  // std::visit reaches the anchor list of whichever block alternative is held, returning a
  // reference so anchors are edited in place.
  return std::visit([](auto& b) -> std::vector<ir::SourceAnchor>& { return b.source_anchors; }, block);
}

// Gives the page its place in the file: line `line` (from 0) of a JSON
// Lines text starts at page line + 1.
void renumber(ir::Page& page, std::uint64_t number) {
  page.number = number;
  for (ir::Block& block : page.blocks) {
    for (ir::SourceAnchor& anchor : anchors_of(block)) anchor.page_number = number;
  }
}

// The pages of a JSON Lines text, or the error of its first failing line.
Result<std::vector<ir::Page>> json_lines_pages(std::string_view text, util::OutputBudget& budget) {
  std::vector<ir::Page> pages;
  const std::vector<std::string_view> lines = util::split_lines(text);
  // The budget is checked before each line, so once it is spent the remaining lines are neither
  // parsed nor reported as errors.
  for (std::size_t i = 0; i < lines.size() && !budget.spent(); ++i) {
    const std::string_view line = util::trim(lines[i]);
    if (line.empty()) continue;
    auto value = util::json::parse(line);
    // The first unparsable line aborts the read, and pages from earlier lines are dropped with it.
    if (!value.ok()) return ScrivexError::json(value.error().message);
    std::vector<ir::Page> line_pages = pages_from_json_value(value.value(), budget);
    for (std::size_t k = 0; k < line_pages.size(); ++k) {
      // A line with index i numbers its pages from i + 1: the third line (i = 2) yielding two
      // pages numbers them 3 and 4.
      renumber(line_pages[k], i + 1 + k);
      pages.push_back(std::move(line_pages[k]));
    }
  }
  return pages;
}

Result<std::vector<ir::Page>> read_pages(std::string_view text, util::OutputBudget& budget) {
  auto whole = util::json::parse(text);
  if (whole.ok()) return pages_from_json_value(whole.value(), budget);
  auto lines = json_lines_pages(text, budget);
  // A line error wins over the whole-text error, which is reported only when the lines gave
  // neither pages nor an error, as with a text of blank lines.
  if (!lines.ok() || !lines.value().empty()) return lines;
  return ScrivexError::json(whole.error().message);
}

std::optional<std::string> first_title(const std::vector<ir::Page>& pages) {
  for (const ir::Page& page : pages) {
    for (const ir::Block& block : page.blocks) {
      const auto* text = std::get_if<ir::TextBlock>(&block);
      if (text && text->kind == "title") return text->text;
    }
  }
  return std::nullopt;
}

}  // namespace

Result<ir::Document> JsonEngine::extract(const source::Source& source) const {
  util::OutputBudget budget = engine::output_budget_for(source);
  auto pages = read_pages(source.text, budget);
  if (!pages.ok()) return std::move(pages).error();
  ir::Document document;
  document.pages = std::move(pages).value();
  // The document never has zero pages; an empty result still gets one empty page.
  if (document.pages.empty()) document.pages.push_back(ir::Page{});
  ir::Metadata& metadata = document.metadata;
  metadata.format = source.format;
  metadata.engine = kEngineName;
  metadata.source = source.path;
  metadata.title = first_title(document.pages);
  // Every block, text or not, adds one to block_count; characters and words come from the text the
  // block renders to.
  for (const ir::Page& page : document.pages) {
    for (const ir::Block& block : page.blocks) {
      const std::string text = engine::block_text(block);
      metadata.character_count += util::count_scalars(text);
      metadata.word_count += util::count_words(text);
      ++metadata.block_count;
    }
  }
  if (source.bytes) metadata.file_size_bytes = source.bytes->size();
  engine::note_output_truncated(document, budget);
  return document;
}

}  // namespace scrivex_core::dataset
