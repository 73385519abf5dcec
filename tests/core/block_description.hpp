// Blocks as short texts, so tests compare whole documents in one table.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "core/ir/document.hpp"

namespace scrivex_core::testing_blocks {

// "kind|text" for text blocks, "table|h1,h2|r1c1,r1c2;r2c1" for tables, with
// "|caption" after a table that has one.
inline std::string describe(const ir::Block& block) {
  if (const auto* text = std::get_if<ir::TextBlock>(&block)) return text->kind + "|" + text->text;
  const auto* table = std::get_if<ir::TableBlock>(&block);
  if (!table) return "figure";
  auto join = [](const std::vector<std::string>& cells) {
    std::string out;
    for (std::size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + cells[i];
    return out;
  };
  std::string out = "table|" + join(table->headers) + "|";
  for (std::size_t i = 0; i < table->rows.size(); ++i) out += (i ? ";" : "") + join(table->rows[i]);
  if (table->caption) out += "|" + *table->caption;
  return out;
}

inline std::vector<std::string> describe_all(const std::vector<ir::Block>& blocks) {
  std::vector<std::string> out;
  for (const ir::Block& block : blocks) out.push_back(describe(block));
  return out;
}

}  // namespace scrivex_core::testing_blocks
