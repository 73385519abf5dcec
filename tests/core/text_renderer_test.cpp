#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ir/document.hpp"
#include "core/render/renderer.hpp"

namespace scrivex_core::render {
namespace {

ir::Block paragraph(std::string text) {
  ir::TextBlock block;
  block.kind = "paragraph";
  block.text = std::move(text);
  return block;
}

std::string plain_text(std::vector<std::vector<ir::Block>> pages) {
  ir::Document document;
  document.pages.resize(pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) document.pages[i].blocks = std::move(pages[i]);
  Result<std::string> result = TextRenderer{}.render(document);
  EXPECT_TRUE(result.ok());
  return result.ok() ? result.value() : "";
}

// Blocks are split by a blank line and pages by a form feed line; a block
// without text gives nothing, a page without text only its form feed.
TEST(TextRenderer, BlocksAndPages) {
  ir::TextBlock header;
  header.kind = "page_header";
  header.text = "Running head";
  EXPECT_EQ(plain_text({}), "");
  EXPECT_EQ(plain_text({{}}), "");
  EXPECT_EQ(plain_text({{paragraph("a"), paragraph(""), paragraph("b\nc")}}), "a\n\nb\nc\n");
  EXPECT_EQ(plain_text({{paragraph("a")}, {}, {header, paragraph("b")}}), "a\n\f\n\f\nRunning head\n\nb\n");
  EXPECT_EQ(plain_text({{}, {paragraph("b")}}), "\f\nb\n");
}

// Tables and figures give the text the metadata counts are taken from.
TEST(TextRenderer, TablesAndFigures) {
  ir::TableBlock table;
  table.headers = {"Name", "Size"};
  table.rows = {{"a", "1"}, {"b", "2"}};
  ir::FigureBlock captioned;
  captioned.caption = "Figure 1: a plot";
  captioned.alt_text = "plot";
  const ir::FigureBlock bare;
  EXPECT_EQ(plain_text({{table, bare, captioned, paragraph("end")}}),
            "Name Size\na 1\nb 2\n\nFigure 1: a plot\n\nend\n");
}

}  // namespace
}  // namespace scrivex_core::render
