// The operations behind the Python module, each one call deep.
#include "core/engine/plain_text.hpp"
#include "core/format/format.hpp"
#include "core/ir/json_form.hpp"
#include "core/pipeline/load.hpp"
#include "core/render/renderer.hpp"
#include "core/scrivex.hpp"

namespace scrivex_core {
namespace {

// The JSON reader's message reaches Python as it is, without the "JSON error: "
// prefix of a Json ScrivexError.
ApiError reader_error(util::json::JsonError error) { return {std::move(error.message)}; }

// Turns a core result into an API result: a failure becomes an ApiError carrying the error's
// display text, and a success moves its string out.
ApiResult from_core(Result<std::string> result) {
  if (!result.ok()) return ApiError{result.error().display()};
  return std::move(result).value();
}

// The text is first run through the plain-text engine, so every text_to_* call renders that
// engine's document rather than the raw text. An extraction failure is reported with the same
// display text that from_core uses for a render failure.
ApiResult render_text(std::string_view text, const render::Renderer& renderer) {
  auto document = engine::PlainTextEngine{}.extract(source::Source::from_text(text));
  if (!document.ok()) return ApiError{document.error().display()};
  return from_core(renderer.render(document.value()));
}

// A JSON parse failure goes through reader_error, so it carries the reader's own message. A render
// failure goes through from_core and so carries the display text.
ApiResult render_document_json(std::string_view document_json, const render::Renderer& renderer) {
  auto document = ir::read_document(document_json);
  if (!document.ok()) return reader_error(std::move(document).error());
  return from_core(renderer.render(document.value()));
}

}  // namespace

// Without options_json the default ExtractOptions are used. Malformed options fail here, with the
// reader's message, before the path is examined at all.
Result<ir::Document, ApiError> load_path_document(std::string_view path,
                                                  std::optional<std::string_view> options_json) {
  ir::ExtractOptions options;
  if (options_json) {
    auto parsed = ir::read_extract_options(*options_json);
    if (!parsed.ok()) return reader_error(std::move(parsed).error());
    options = std::move(parsed).value();
  }
  auto document = pipeline::load_path_with_options(std::string(path), options);
  if (!document.ok()) return ApiError{document.error().display()};
  return std::move(document).value();
}

namespace {

// The three renderers are function-local statics, built once on first use and shared by every
// later call, so the reference returned stays valid for the rest of the program.
const render::Renderer& form_renderer(TextForm form) {
  static const render::MarkdownRenderer markdown;
  static const render::LatexRenderer latex;
  static const render::TextRenderer text;
  switch (form) {
    case TextForm::Markdown: return markdown;
    case TextForm::Latex: return latex;
    case TextForm::Text: return text;
  }
  // Reached only for a TextForm value outside the three handled enumerators; such a value falls
  // back to plain text.
  return text;
}

}  // namespace

ApiResult text_to_json(std::string_view text) { return render_text(text, render::JsonRenderer{}); }
ApiResult text_to_markdown(std::string_view text) {
  return render_text(text, render::MarkdownRenderer{});
}
ApiResult text_to_latex(std::string_view text) { return render_text(text, render::LatexRenderer{}); }

ApiResult detect_format(std::string_view path) { return from_core(format::detect_format(path)); }

// Builds the whole JSON text in memory as one string. load_path_json_into writes the same output
// into a sink piece by piece instead.
ApiResult load_path_json(std::string_view path, std::optional<std::string_view> options_json) {
  auto document = load_path_document(path, options_json);
  if (!document.ok()) return std::move(document).error();
  return from_core(render::JsonRenderer{}.render(document.value()));
}

// On success the loaded document is moved into the piece writer and consumed. The sink receives
// begin with a size hint and the largest byte, and then the text pieces through append. Only a
// load failure is returned.
std::optional<ApiError> load_path_json_into(std::string_view path,
                                            std::optional<std::string_view> options_json, TextSink& sink) {
  auto document = load_path_document(path, options_json);
  if (!document.ok()) return std::move(document).error();
  // The pieces are the indented text JsonRenderer returns.
  ir::Document& loaded = document.value();
  ir::write_document_pieces(
      std::move(loaded), true,
      [&](std::size_t size_hint, unsigned char largest_byte) { sink.begin(size_hint, largest_byte); },
      [&](std::string_view piece) { sink.append(piece); });
  return std::nullopt;
}

ApiResult render_document(const ir::Document& document, TextForm form) {
  return from_core(form_renderer(form).render(document));
}

ApiResult document_json_to_form(std::string_view document_json, TextForm form) {
  return render_document_json(document_json, form_renderer(form));
}

// load_many records each path's failure inside that path's BatchResult, so one bad path does not
// stop the rest from loading.
ApiResult load_many_json(const std::vector<std::string>& paths) {
  return ir::batch_results_json(pipeline::load_many(paths));
}

// Parses the document JSON and renders it back out as JSON.
ApiResult document_json_to_json(std::string_view document_json) {
  return render_document_json(document_json, render::JsonRenderer{});
}
ApiResult document_json_to_markdown(std::string_view document_json) {
  return render_document_json(document_json, render::MarkdownRenderer{});
}
ApiResult document_json_to_latex(std::string_view document_json) {
  return render_document_json(document_json, render::LatexRenderer{});
}

}  // namespace scrivex_core
