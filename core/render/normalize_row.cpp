#include <algorithm>

#include "core/render/renderer.hpp"
#include "core/util/limits.hpp"

namespace scrivex_core::render {

std::vector<std::string> normalize_row(const std::vector<std::string>& row, std::size_t width) {
  std::vector<std::string> out(width);
  const std::size_t kept = row.size() < width ? row.size() : width;
  for (std::size_t i = 0; i < kept; ++i) out[i] = row[i];
  return out;
}

std::size_t table_padding_width(const ir::TableBlock& table) {
  std::size_t columns = table.headers.size();
  std::size_t cells = table.headers.size();
  for (const auto& row : table.rows) {
    columns = std::max(columns, row.size());
    cells += row.size();
  }
  // Counted from the rows, so the product of a wide row and many short ones
  // is never formed.
  const std::size_t allowed = limits::kMaxTablePaddingCells + cells;
  std::size_t padding = columns - table.headers.size();
  for (const auto& row : table.rows) {
    padding += columns - row.size();
    if (padding > allowed) return 0;
  }
  return padding > allowed ? 0 : columns;
}

}  // namespace scrivex_core::render
