/*
 * Turns a zipped office source into an ir::Document. extract unzips only the parts some reader
 * uses and turns each into text. Then, depending on structure_, it builds typed pages through the
 * structured readers or flat paragraphs through the plain readers, with the reader picked by the
 * source's format label. Both paths charge one OutputBudget made for the source and record on the
 * document whether it ran out.
 */
#include "core/openxml/openxml_engine.hpp"

#include <iterator>

#include "core/engine/text_builders.hpp"
#include "core/openxml/office_readers.hpp"
#include "core/openxml/office_structure.hpp"
#include "core/openxml/zip_reader.hpp"

namespace scrivex_core::openxml {
namespace {

constexpr std::string_view kEngineName = "openxml-native";

std::span<const std::uint8_t> data_of(const source::Source& source) {
  // A source holds either bytes or text; text is read as its raw bytes.
  if (source.bytes) return *source.bytes;
  return {reinterpret_cast<const std::uint8_t*>(source.text.data()), source.text.size()};
}

// The parts some reader looks at; no other entry is inflated.
bool is_office_part(std::string_view name) {
  return name == "word/document.xml" || name == "xl/sharedStrings.xml" || name == "content.xml" ||
         name.starts_with("ppt/slides/") || name.starts_with("xl/worksheets/");
}

Result<std::vector<std::string>> paragraphs_for(std::string_view label, const ZipFiles& parts,
                                                util::OutputBudget& budget) {
  if (label == "word") return docx_paragraphs(parts);
  if (label == "presentation") return pptx_paragraphs(parts);
  if (label == "excel") return xlsx_paragraphs(parts, budget);
  if (label == "opendocument") return opendocument_paragraphs(parts);
  // An unknown label yields no paragraphs instead of an error.
  return std::vector<std::string>{};
}

Result<StructuredPages> structure_for(std::string_view label, const ZipFiles& parts,
                                      util::OutputBudget& budget) {
  if (label == "word") return docx_structure(parts, kEngineName, budget);
  if (label == "presentation") return pptx_structure(parts, kEngineName);
  if (label == "excel") return xlsx_structure(parts, kEngineName, budget);
  if (label == "opendocument") return opendocument_structure(parts, kEngineName, budget);
  return StructuredPages{};
}

// The text of the first "title" block, which names the document.
std::optional<std::string> title_of(const StructuredPages& pages) {
  for (const std::vector<ir::Block>& blocks : pages) {
    for (const ir::Block& block : blocks) {
      const auto* text = std::get_if<ir::TextBlock>(&block);
      // The first title in page order wins.
      if (text != nullptr && text->kind == "title") return text->text;
    }
  }
  return std::nullopt;
}

// The pages numbered from 1 with their blocks, as far as the output budget
// keeps them; the counts run over all blocks.
ir::Document structured_document(const source::Source& source, StructuredPages pages) {
  std::optional<std::string> title = title_of(pages);
  std::vector<ir::Block> all;
  std::vector<std::size_t> sizes;
  for (std::vector<ir::Block>& blocks : pages) {
    sizes.push_back(blocks.size());
    std::move(blocks.begin(), blocks.end(), std::back_inserter(all));
  }
  // All blocks are first built into one document; when that yields nothing, a document with no
  // paragraphs but the title is used instead.
  std::optional<ir::Document> built = engine::document_from_blocks(source, kEngineName, title, std::move(all));
  if (!built) built = engine::text_document_from_paragraphs(source, kEngineName, {}, std::move(title));
  // With one page or none, the built document is kept as it is.
  if (sizes.size() <= 1) return std::move(*built);
  // The kept blocks, possibly fewer than were given, are dealt back into pages by the original
  // counts: sizes [3, 2] with 4 kept blocks give pages of 3 and 1. Each original page yields a
  // page, empty ones included.
  std::vector<ir::Block> kept = std::move(built->pages.front().blocks);
  built->pages.clear();
  std::size_t next = 0;
  for (std::size_t size : sizes) {
    ir::Page page;
    page.number = built->pages.size() + 1;
    for (std::size_t i = 0; i < size && next < kept.size(); ++i) page.blocks.push_back(std::move(kept[next++]));
    built->pages.push_back(std::move(page));
  }
  return std::move(*built);
}

}  // namespace

Result<ir::Document> OpenXmlEngine::extract(const source::Source& source) const {
  auto parts = read_zip_files(data_of(source), {}, is_office_part);
  if (!parts) return std::move(parts).error();
  // Each part is turned into text in place before any reader looks at it.
  for (auto& [name, bytes] : parts.value()) bytes = entry_text(std::move(bytes));
  if (structure_) {
    util::OutputBudget budget = engine::output_budget_for(source);
    auto pages = structure_for(source.format, parts.value(), budget);
    if (!pages) return std::move(pages).error();
    ir::Document document = structured_document(source, std::move(pages).value());
    engine::note_output_truncated(document, budget);
    return document;
  }
  util::OutputBudget budget = engine::output_budget_for(source);
  auto paragraphs = paragraphs_for(source.format, parts.value(), budget);
  if (!paragraphs) return std::move(paragraphs).error();
  ir::Document document =
      engine::text_document_from_paragraphs(source, kEngineName, std::move(paragraphs).value(), std::nullopt);
  engine::note_output_truncated(document, budget);
  return document;
}

}  // namespace scrivex_core::openxml
