// Renderers turn a Document into one text: JSON, Markdown, LaTeX or plain text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/error/error.hpp"
#include "core/ir/document.hpp"

namespace scrivex_core::render {

class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual Result<std::string> render(const ir::Document& document) const = 0;
};

// The indented IR JSON form.
class JsonRenderer final : public Renderer {
 public:
  Result<std::string> render(const ir::Document& document) const override;
};

class MarkdownRenderer final : public Renderer {
 public:
  Result<std::string> render(const ir::Document& document) const override;
};

class LatexRenderer final : public Renderer {
 public:
  Result<std::string> render(const ir::Document& document) const override;
};

// Each block's plain text, a blank line between blocks, a form feed line
// between pages.
class TextRenderer final : public Renderer {
 public:
  Result<std::string> render(const ir::Document& document) const override;
};

// A copy of row padded with empty texts, or cut, to exactly width entries.
std::vector<std::string> normalize_row(const std::vector<std::string>& row, std::size_t width);

// The width every row of the table is padded to: its widest row (or header
// list), or 0 when padding the short rows to that width would add more empty
// cells than the bound allows; the rows are then written as they are.
std::size_t table_padding_width(const ir::TableBlock& table);

}  // namespace scrivex_core::render
