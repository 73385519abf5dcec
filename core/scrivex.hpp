// The operations the Python module exposes, one call each. Every one returns
// its text or a ScrivexError; nothing throws.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/error.hpp"
#include "core/ir/document.hpp"

namespace scrivex_core {

inline constexpr const char* kVersion = "0.3.17";

// The message Python raises as RuntimeError: a ScrivexError's display text,
// or a JSON reader's message as it is (options and IR JSON input).
struct ApiError {
  std::string message;
  const std::string& display() const { return message; }
};

using ApiResult = Result<std::string, ApiError>;

// In-memory text through the plain text engine, written or rendered.
ApiResult text_to_json(std::string_view text);
ApiResult text_to_markdown(std::string_view text);
ApiResult text_to_latex(std::string_view text);

// The format label of a path, decided from its extension alone.
ApiResult detect_format(std::string_view path);

// Loads one file; options_json absent means the defaults. Indented JSON.
ApiResult load_path_json(std::string_view path, std::optional<std::string_view> options_json);

// Receives a long text piece by piece, in order, so that the caller can build
// its own copy without the whole text ever being held twice.
class TextSink {
 public:
  virtual ~TextSink() = default;
  // Called once, before any piece. size_hint is about the text's length in
  // bytes (an estimate, either way); largest_byte bounds every byte of it
  // above 0x7F, so it tells whether the text is ASCII, Latin-1 or wider.
  virtual void begin(std::size_t size_hint, unsigned char largest_byte) = 0;
  // Pieces split the UTF-8 text between characters, never inside one; each
  // is valid during its call only.
  virtual void append(std::string_view piece) = 0;
};

// load_path_json with the text handed to sink instead of returned. On an
// error the sink has received nothing. An exception the sink throws passes
// through unchanged.
std::optional<ApiError> load_path_json_into(std::string_view path,
                                            std::optional<std::string_view> options_json, TextSink& sink);

// Loads one file into its document model, failing as load_path_json does:
// for callers that build their own form of it, with no JSON text between.
Result<ir::Document, ApiError> load_path_document(std::string_view path,
                                                  std::optional<std::string_view> options_json);

// The text forms a document renders to besides its JSON.
enum class TextForm { Markdown, Latex, Text };

// A document rendered in one text form.
ApiResult render_document(const ir::Document& document, TextForm form);
// Reads an IR JSON text and renders it in one text form.
ApiResult document_json_to_form(std::string_view document_json, TextForm form);

// Loads every path with default options; one compact JSON array.
ApiResult load_many_json(const std::vector<std::string>& paths);

// Reads an IR JSON text and writes it again, or renders it.
ApiResult document_json_to_json(std::string_view document_json);
ApiResult document_json_to_markdown(std::string_view document_json);
ApiResult document_json_to_latex(std::string_view document_json);

}  // namespace scrivex_core
