// Plain text output: each block's plain text, the text the metadata counts
// are taken from (a table's header and rows one per line, cells split by a
// space; a figure's caption), with a blank line between blocks and a line
// holding a form feed between pages, as text extractors separate pages.
// Blocks without text give nothing; page headers and footers are kept.
#include <string>
#include <variant>

#include "core/engine/text_builders.hpp"
#include "core/render/renderer.hpp"

namespace scrivex_core::render {
namespace {

constexpr std::string_view kPageBreak = "\f\n";

void append_block(std::string& out, const ir::Block& block, bool& page_has_text) {
  // Text blocks, nearly all of them, are appended without a copy.
  const auto* text_block = std::get_if<ir::TextBlock>(&block);
  const std::string other = text_block != nullptr ? std::string() : engine::block_text(block);
  const std::string& text = text_block != nullptr ? text_block->text : other;
  if (text.empty()) return;
  if (page_has_text) out += '\n';
  out += text;
  out += '\n';
  page_has_text = true;
}

}  // namespace

Result<std::string> TextRenderer::render(const ir::Document& document) const {
  std::string out;
  for (std::size_t i = 0; i < document.pages.size(); ++i) {
    if (i > 0) out += kPageBreak;
    bool page_has_text = false;
    for (const ir::Block& block : document.pages[i].blocks) append_block(out, block, page_has_text);
  }
  return out;
}

}  // namespace scrivex_core::render
