#include "core/ir/json_form.hpp"

#include <algorithm>
#include <functional>

#include "core/util/free_memory.hpp"
#include "core/util/ordered_pipeline.hpp"
#include "core/util/parallel_map.hpp"

namespace scrivex_core::ir {
namespace {

using util::json::Writer;

void write_bbox(Writer& w, const BBox& box) {
  w.begin_object();
  w.float32_member("x", box.x);
  w.float32_member("y", box.y);
  w.float32_member("width", box.width);
  w.float32_member("height", box.height);
  w.end_object();
}

void write_optional_bbox(Writer& w, const std::optional<BBox>& box) {
  if (!box) return;
  w.plain_key("bbox");
  write_bbox(w, *box);
}

void write_nullable_string(Writer& w, std::string_view key, const std::optional<std::string>& text) {
  w.plain_key(key);
  if (text) {
    w.string(*text);
  } else {
    w.null();
  }
}

void write_optional_string(Writer& w, std::string_view key, const std::optional<std::string>& text) {
  if (!text) return;
  w.plain_key(key);
  w.string(*text);
}

void write_optional_u32(Writer& w, std::string_view key, const std::optional<std::uint32_t>& value) {
  if (!value) return;
  w.plain_key(key);
  w.unsigned_integer(*value);
}

// Writes key and array only when the list has elements.
template <class T, class Fn>
void write_list(Writer& w, std::string_view key, const std::vector<T>& items, Fn&& write_item) {
  if (items.empty()) return;
  w.plain_key(key);
  w.begin_array();
  for (const T& item : items) write_item(w, item);
  w.end_array();
}

void write_strings(Writer& w, const std::vector<std::string>& texts) {
  w.begin_array();
  for (const std::string& text : texts) w.string(text);
  w.end_array();
}

void write_anchor(Writer& w, const SourceAnchor& anchor) {
  w.begin_object();
  w.plain_key("page_number");
  w.unsigned_integer(anchor.page_number);
  if (!anchor.pdf_object_ids.empty()) {
    w.plain_key("pdf_object_ids");
    write_strings(w, anchor.pdf_object_ids);
  }
  write_optional_bbox(w, anchor.bbox);
  w.plain_key("extraction_method");
  w.string(anchor.extraction_method);
  w.end_object();
}

const char* text_source_name(TextSource source) {
  switch (source) {
    case TextSource::TextLayer: return "text_layer";
    case TextSource::Ocr: return "ocr";
    case TextSource::Vlm: return "vlm";
    case TextSource::Heuristic: return "heuristic";
  }
  return "text_layer";
}

const char* route_name(Route route) {
  switch (route) {
    case Route::BornDigital: return "born_digital";
    case Route::Scanned: return "scanned";
    case Route::Hybrid: return "hybrid";
  }
  return "born_digital";
}

// The three keys every block variant ends with.
void write_block_tail(Writer& w, const std::vector<SourceAnchor>& anchors,
                      const std::optional<Confidence>& confidence,
                      const std::optional<Provenance>& provenance) {
  write_list(w, "source_anchors", anchors, write_anchor);
  if (confidence) {
    w.plain_key("confidence");
    w.begin_object();
    w.plain_key("score");
    w.float32(confidence->score);
    w.plain_key("calibrated");
    w.boolean(confidence->calibrated);
    w.end_object();
  }
  if (provenance) {
    w.plain_key("provenance");
    w.begin_object();
    w.plain_key("text_source");
    w.string(text_source_name(provenance->text_source));
    write_optional_string(w, "detector", provenance->detector);
    if (provenance->confidence) {
      w.plain_key("confidence");
      w.float32(*provenance->confidence);
    }
    w.end_object();
  }
}

void write_span(Writer& w, const Span& span) {
  w.begin_object();
  w.plain_key("text");
  w.string(span.text);
  write_optional_bbox(w, span.bbox);
  write_optional_string(w, "font", span.font);
  if (span.size) {
    w.plain_key("size");
    w.float32(*span.size);
  }
  if (span.bold) {
    w.plain_key("bold");
    w.boolean(true);
  }
  if (span.italic) {
    w.plain_key("italic");
    w.boolean(true);
  }
  w.end_object();
}

void write_line(Writer& w, const Line& line) {
  w.begin_object();
  w.plain_key("text");
  w.string(line.text);
  write_optional_bbox(w, line.bbox);
  write_list(w, "spans", line.spans, write_span);
  w.end_object();
}

void write_cell(Writer& w, const TableCell& cell) {
  w.begin_object();
  w.plain_key("row");
  w.unsigned_integer(cell.row);
  w.plain_key("column");
  w.unsigned_integer(cell.column);
  w.plain_key("text");
  w.string(cell.text);
  write_optional_bbox(w, cell.bbox);
  w.plain_key("is_header");
  w.boolean(cell.is_header);
  if (cell.col_span != 1) {
    w.plain_key("col_span");
    w.unsigned_integer(cell.col_span);
  }
  if (cell.row_span != 1) {
    w.plain_key("row_span");
    w.unsigned_integer(cell.row_span);
  }
  w.end_object();
}

void write_text_block(Writer& w, const TextBlock& block) {
  w.plain_key("text");
  w.string(block.text);
  w.plain_key("kind");
  w.string(block.kind);
  write_optional_bbox(w, block.bbox);
  write_list(w, "lines", block.lines, write_line);
  write_block_tail(w, block.source_anchors, block.confidence, block.provenance);
}

void write_table_block(Writer& w, const TableBlock& block) {
  w.plain_key("headers");
  write_strings(w, block.headers);
  w.plain_key("rows");
  w.begin_array();
  for (const auto& row : block.rows) write_strings(w, row);
  w.end_array();
  write_nullable_string(w, "caption", block.caption);
  write_optional_bbox(w, block.bbox);
  write_list(w, "cells", block.cells, write_cell);
  write_optional_string(w, "html", block.html);
  write_block_tail(w, block.source_anchors, block.confidence, block.provenance);
}

void write_figure_block(Writer& w, const FigureBlock& block) {
  write_nullable_string(w, "alt_text", block.alt_text);
  write_nullable_string(w, "caption", block.caption);
  write_optional_bbox(w, block.bbox);
  write_optional_string(w, "image_ref", block.image_ref);
  write_block_tail(w, block.source_anchors, block.confidence, block.provenance);
}

void write_block(Writer& w, const Block& block) {
  w.begin_object();
  w.plain_key("type");
  if (const auto* text = std::get_if<TextBlock>(&block)) {
    w.string("text");
    write_text_block(w, *text);
  } else if (const auto* table = std::get_if<TableBlock>(&block)) {
    w.string("table");
    write_table_block(w, *table);
  } else {
    w.string("figure");
    write_figure_block(w, std::get<FigureBlock>(block));
  }
  w.end_object();
}

void write_image(Writer& w, const ImageObject& image) {
  w.begin_object();
  w.plain_key("id");
  w.string(image.id);
  write_optional_string(w, "object_id", image.object_id);
  write_optional_bbox(w, image.bbox);
  write_optional_u32(w, "width", image.width);
  write_optional_u32(w, "height", image.height);
  w.end_object();
}

void write_asset(Writer& w, const Asset& asset) {
  w.begin_object();
  w.plain_key("id");
  w.string(asset.id);
  w.plain_key("kind");
  w.string(asset.kind);
  write_optional_string(w, "object_id", asset.object_id);
  write_optional_bbox(w, asset.bbox);
  write_optional_u32(w, "width", asset.width);
  write_optional_u32(w, "height", asset.height);
  w.end_object();
}

void write_warning(Writer& w, const Warning& warning) {
  w.begin_object();
  w.plain_key("code");
  w.string(warning.code);
  w.plain_key("severity");
  w.string(warning.severity);
  w.plain_key("message");
  w.string(warning.message);
  if (warning.source_anchor) {
    w.plain_key("source_anchor");
    write_anchor(w, *warning.source_anchor);
  }
  w.end_object();
}

void write_optional_float(Writer& w, std::string_view key, const std::optional<float>& value) {
  if (!value) return;
  w.plain_key(key);
  w.float32(*value);
}

void write_page(Writer& w, const Page& page) {
  w.begin_object();
  w.plain_key("number");
  w.unsigned_integer(page.number);
  write_optional_float(w, "width", page.width);
  write_optional_float(w, "height", page.height);
  if (page.rotation) {
    w.plain_key("rotation");
    w.signed_integer(*page.rotation);
  }
  if (page.route) {
    w.plain_key("route");
    w.string(route_name(*page.route));
  }
  write_optional_bbox(w, page.bbox);
  w.plain_key("blocks");
  w.begin_array();
  for (const Block& block : page.blocks) write_block(w, block);
  w.end_array();
  write_list(w, "images", page.images, write_image);
  write_list(w, "assets", page.assets, write_asset);
  write_list(w, "warnings", page.warnings, write_warning);
  w.end_object();
}

void write_metadata(Writer& w, const Metadata& m) {
  w.begin_object();
  w.plain_key("format");
  w.string(m.format);
  w.plain_key("engine");
  w.string(m.engine);
  write_nullable_string(w, "source", m.source);
  write_nullable_string(w, "title", m.title);
  w.plain_key("character_count");
  w.unsigned_integer(m.character_count);
  w.plain_key("word_count");
  w.unsigned_integer(m.word_count);
  w.plain_key("block_count");
  w.unsigned_integer(m.block_count);
  if (m.file_size_bytes) {
    w.plain_key("file_size_bytes");
    w.unsigned_integer(*m.file_size_bytes);
  }
  write_optional_string(w, "pdf_version", m.pdf_version);
  w.plain_key("encrypted");
  w.boolean(m.encrypted);
  w.end_object();
}

// Bytes of indented JSON, generous: structure costs per element (with their
// indentation at the usual depth) plus the texts, which are rarely escaped.
constexpr std::size_t kDocumentBytes = 1024;
constexpr std::size_t kPageBytes = 640;
constexpr std::size_t kBlockBytes = 1200;
constexpr std::size_t kLineBytes = 420;
constexpr std::size_t kSpanBytes = 520;
constexpr std::size_t kCellBytes = 480;
constexpr std::size_t kAnchorBytes = 480;
constexpr std::size_t kItemBytes = 640;  // an image, asset or warning

std::size_t anchors_size(const std::vector<SourceAnchor>& anchors) {
  std::size_t bytes = 0;
  for (const SourceAnchor& anchor : anchors) bytes += kAnchorBytes + 64 * anchor.pdf_object_ids.size();
  return bytes;
}

std::size_t block_size(const Block& block) {
  std::size_t bytes = kBlockBytes;
  if (const auto* text = std::get_if<TextBlock>(&block)) {
    bytes += text->text.size() + anchors_size(text->source_anchors);
    for (const Line& line : text->lines) {
      bytes += kLineBytes + line.text.size();
      for (const Span& span : line.spans) bytes += kSpanBytes + span.text.size();
    }
  } else if (const auto* table = std::get_if<TableBlock>(&block)) {
    bytes += anchors_size(table->source_anchors) + (table->html ? table->html->size() : 0);
    for (const std::string& header : table->headers) bytes += 64 + header.size();
    for (const auto& row : table->rows) {
      for (const std::string& cell : row) bytes += 64 + cell.size();
    }
    for (const TableCell& cell : table->cells) bytes += kCellBytes + cell.text.size();
  } else {
    bytes += anchors_size(std::get<FigureBlock>(block).source_anchors) + 256;
  }
  return bytes;
}

std::size_t page_size_estimate(const Page& page) {
  std::size_t bytes =
      kPageBytes + kItemBytes * (page.images.size() + page.assets.size() + page.warnings.size());
  for (const Block& block : page.blocks) bytes += block_size(block);
  return bytes;
}

// A figure of every page, folded in page order. These passes come before any
// text is written, so a long document's pages are looked at in parallel
// rather than by the calling thread alone.
constexpr std::size_t kPagesFoldedInParallel = 16;

template <class T, class PerPage, class Fold>
T fold_pages(const std::vector<Page>& pages, T value, PerPage&& per_page, Fold&& fold) {
  if (pages.size() < kPagesFoldedInParallel) {
    for (const Page& page : pages) value = fold(value, per_page(page));
    return value;
  }
  std::vector<std::size_t> indices(pages.size());
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = i;
  for (const T& figure : util::parallel_map(indices, [&](std::size_t i) { return per_page(pages[i]); }))
    value = fold(value, figure);
  return value;
}

std::size_t size_estimate(const Document& document) {
  const std::size_t bytes = kDocumentBytes + kItemBytes * (document.assets.size() + document.warnings.size());
  return fold_pages(document.pages, bytes, page_size_estimate, std::plus<std::size_t>{});
}

// The largest byte of every text the JSON form writes, folded in.
class LargestByte {
 public:
  unsigned char value() const { return largest_; }

  void text(std::string_view text) {
    // A plain loop the compiler vectorises; texts are mostly short.
    unsigned char largest = largest_;
    for (const char c : text) largest = std::max(largest, static_cast<unsigned char>(c));
    largest_ = largest;
  }
  void optional_text(const std::optional<std::string>& text) {
    if (text) this->text(*text);
  }
  void texts(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) this->text(text);
  }

  void anchors(const std::vector<SourceAnchor>& anchors) {
    for (const SourceAnchor& anchor : anchors) this->anchor(anchor);
  }
  void anchor(const SourceAnchor& anchor) {
    texts(anchor.pdf_object_ids);
    text(anchor.extraction_method);
  }
  void provenance(const std::optional<Provenance>& provenance) {
    if (provenance) optional_text(provenance->detector);
  }
  void block(const Block& block) {
    if (const auto* text_block = std::get_if<TextBlock>(&block)) {
      text(text_block->text);
      text(text_block->kind);
      for (const Line& line : text_block->lines) {
        text(line.text);
        for (const Span& span : line.spans) {
          text(span.text);
          optional_text(span.font);
        }
      }
      anchors(text_block->source_anchors);
      provenance(text_block->provenance);
    } else if (const auto* table = std::get_if<TableBlock>(&block)) {
      texts(table->headers);
      for (const auto& row : table->rows) texts(row);
      optional_text(table->caption);
      for (const TableCell& cell : table->cells) text(cell.text);
      optional_text(table->html);
      anchors(table->source_anchors);
      provenance(table->provenance);
    } else {
      const auto& figure = std::get<FigureBlock>(block);
      optional_text(figure.alt_text);
      optional_text(figure.caption);
      optional_text(figure.image_ref);
      anchors(figure.source_anchors);
      provenance(figure.provenance);
    }
  }
  void assets(const std::vector<Asset>& assets) {
    for (const Asset& asset : assets) {
      text(asset.id);
      text(asset.kind);
      optional_text(asset.object_id);
    }
  }
  void warnings(const std::vector<Warning>& warnings) {
    for (const Warning& warning : warnings) {
      text(warning.code);
      text(warning.severity);
      text(warning.message);
      if (warning.source_anchor) anchor(*warning.source_anchor);
    }
  }
  void page(const Page& page) {
    for (const Block& block : page.blocks) this->block(block);
    for (const ImageObject& image : page.images) {
      text(image.id);
      optional_text(image.object_id);
    }
    assets(page.assets);
    warnings(page.warnings);
  }
  void document(const Document& document) {
    text(document.schema_version);
    const Metadata& m = document.metadata;
    text(m.format);
    text(m.engine);
    optional_text(m.source);
    optional_text(m.title);
    optional_text(m.pdf_version);
    const auto page_largest = [](const Page& page) {
      LargestByte largest;
      largest.page(page);
      return largest.value();
    };
    const auto larger = [](unsigned char a, unsigned char b) { return std::max(a, b); };
    largest_ = fold_pages(document.pages, largest_, page_largest, larger);
    assets(document.assets);
    warnings(document.warnings);
  }

 private:
  unsigned char largest_ = 0;
};

}  // namespace

namespace {

template <class WritePages>
void write_document_with(Writer& w, const Document& document, WritePages&& write_pages) {
  w.begin_object();
  w.plain_key("schema_version");
  w.string(document.schema_version);
  w.plain_key("metadata");
  write_metadata(w, document.metadata);
  w.plain_key("pages");
  w.begin_array();
  write_pages();
  w.end_array();
  write_list(w, "assets", document.assets, write_asset);
  write_list(w, "warnings", document.warnings, write_warning);
  w.end_object();
}

// Pages are written on worker threads at most this many ahead of the one
// being passed on, which bounds the copies held beside the output.
constexpr std::size_t kPagesWrittenAhead = 16;
// The depth of a page: inside the document object and its "pages" array.
constexpr std::size_t kPageDepth = 2;
// Freed page models go back to the system every kReturnFreeMemoryBytes of
// estimated page text once kLargeDocumentBytes are written, so a large
// document's model shrinks while its text grows. Smaller documents keep their
// freed memory: the next document reuses it without faulting pages in again.
constexpr std::size_t kLargeDocumentBytes = std::size_t{24} << 20;
constexpr std::size_t kReturnFreeMemoryBytes = std::size_t{8} << 20;

// Calls on_part with the text of each page, in page order, and done(first, end)
// once the pages [first, end) are passed on. The pages are written on worker
// threads while the calling thread passes the earlier ones on (the caller's
// handling of the text, a copy into its own string, is then no pause in the
// writing). done() may clear the pages it names: no worker reads them again.
template <class OnPart, class Done>
void write_pages_in_parallel(const std::vector<Page>& pages, bool indented, OnPart&& on_part, Done&& done) {
  util::ordered_pipeline(
      pages.size(),
      [&pages, indented](std::size_t i) {
        std::string part;
        part.reserve(page_size_estimate(pages[i]));
        Writer page_writer(part, indented, kPageDepth, i > 0);
        write_page(page_writer, pages[i]);
        return part;
      },
      [&](std::size_t i, const std::string& part) {
        on_part(part);
        done(i, i + 1);
      },
      kPagesWrittenAhead);
}

}  // namespace

std::size_t indented_size_estimate(const Document& document) { return size_estimate(document); }

unsigned char largest_text_byte(const Document& document) {
  LargestByte largest;
  largest.document(document);
  return largest.value();
}

void write_document(Writer& w, const Document& document) {
  write_document_with(w, document, [&] {
    for (const Page& page : document.pages) write_page(w, page);
  });
}

namespace {

template <class Done>
void write_pieces(const Document& document, bool indented, const std::function<void(std::string_view)>& emit,
                  Done&& done) {
  // Holds the text around the pages: the document's head, then its tail.
  std::string out;
  out.reserve(kDocumentBytes);
  Writer writer(out, indented);
  write_document_with(writer, document, [&] {
    write_pages_in_parallel(
        document.pages, indented,
        [&](const std::string& part) {
          if (part.empty()) return;
          if (!out.empty()) emit(out);
          out.clear();
          emit(part);
          writer.elements_passed_on();
        },
        done);
  });
  if (!out.empty()) emit(out);
}

}  // namespace

void write_document_pieces(const Document& document, bool indented,
                           const std::function<void(std::string_view)>& emit) {
  write_pieces(document, indented, emit, [](std::size_t, std::size_t) {});
}

void write_document_pieces(Document&& document, bool indented, const std::function<void(std::string_view)>& emit) {
  std::size_t released = 0;
  std::size_t kept = 0;  // released since memory was last returned
  write_pieces(document, indented, emit, [&](std::size_t first, std::size_t end) {
    for (std::size_t i = first; i < end; ++i) {
      const std::size_t bytes = page_size_estimate(document.pages[i]);
      released += bytes;
      kept += bytes;
      document.pages[i] = Page{};
    }
    if (released >= kLargeDocumentBytes && kept >= kReturnFreeMemoryBytes) {
      util::return_free_memory();
      kept = 0;
    }
  });
}

std::string document_json(const Document& document, bool indented) {
  std::string out;
  // Reserving is cheap where it overshoots (untouched pages cost nothing) and
  // saves the copies and page faults of growing a large buffer step by step.
  out.reserve(indented ? indented_size_estimate(document) : 4096);
  write_document_pieces(document, indented, [&](std::string_view piece) { out.append(piece); });
  return out;
}

std::string batch_results_json(const std::vector<BatchResult>& results) {
  std::string out;
  Writer w(out, false);
  w.begin_array();
  for (const BatchResult& result : results) {
    w.begin_object();
    w.plain_key("path");
    w.string(result.path);
    w.plain_key("ok");
    w.boolean(result.ok);
    w.plain_key("document");
    if (result.document) {
      write_document(w, *result.document);
    } else {
      w.null();
    }
    write_nullable_string(w, "error", result.error);
    w.end_object();
  }
  w.end_array();
  return out;
}

}  // namespace scrivex_core::ir
