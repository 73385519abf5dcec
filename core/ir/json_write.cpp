#include "core/ir/json_form.hpp"
#include "core/ir/json_shape.hpp"

#include <algorithm>
#include <functional>

#include "core/util/free_memory.hpp"
#include "core/util/ordered_pipeline.hpp"
#include "core/util/parallel_map.hpp"

namespace scrivex_core::ir {
namespace {

using util::json::Writer;
using json_shape::write_document_with;
using json_shape::write_nullable_string;
using json_shape::write_page;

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

// The bytes of everything but the pages.
std::size_t outside_pages_size(const Document& document) {
  return kDocumentBytes + kItemBytes * (document.assets.size() + document.warnings.size());
}

std::size_t size_estimate(const Document& document) {
  return fold_pages(document.pages, outside_pages_size(document), page_size_estimate, std::plus<std::size_t>{});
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
  // Everything but the pages.
  void outside_pages(const Document& document) {
    text(document.schema_version);
    const Metadata& m = document.metadata;
    text(m.format);
    text(m.engine);
    optional_text(m.source);
    optional_text(m.title);
    optional_text(m.pdf_version);
    assets(document.assets);
    warnings(document.warnings);
  }
  void document(const Document& document) {
    outside_pages(document);
    const auto page_largest = [](const Page& page) {
      LargestByte largest;
      largest.page(page);
      return largest.value();
    };
    const auto larger = [](unsigned char a, unsigned char b) { return std::max(a, b); };
    largest_ = fold_pages(document.pages, largest_, page_largest, larger);
  }

 private:
  unsigned char largest_ = 0;
};

// What writing a page's text needs to know first, found in one look at the
// page: about how many bytes the text takes, and the largest of its bytes.
struct PageFigures {
  std::size_t bytes = 0;
  unsigned char largest = 0;
};

PageFigures page_figures(const Page& page) {
  LargestByte largest;
  largest.page(page);
  return {page_size_estimate(page), largest.value()};
}

// Every page's figures, looked at in parallel for a long document.
std::vector<PageFigures> all_page_figures(const std::vector<Page>& pages) {
  if (pages.size() < kPagesFoldedInParallel) {
    std::vector<PageFigures> figures;
    figures.reserve(pages.size());
    for (const Page& page : pages) figures.push_back(page_figures(page));
    return figures;
  }
  std::vector<std::size_t> indices(pages.size());
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = i;
  return util::parallel_map(indices, [&](std::size_t i) { return page_figures(pages[i]); });
}

}  // namespace

namespace {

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
// page_bytes(i) is the estimate of page i's text the part is reserved for.
template <class PageBytes, class OnPart, class Done>
void write_pages_in_parallel(const std::vector<Page>& pages, bool indented, PageBytes&& page_bytes,
                             OnPart&& on_part, Done&& done) {
  util::ordered_pipeline(
      pages.size(),
      [&pages, &page_bytes, indented](std::size_t i) {
        std::string part;
        part.reserve(page_bytes(i));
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

void write_document(Writer& w, const Document& document) { json_shape::write_document(w, document); }

namespace {

template <class PageBytes, class Done>
void write_pieces(const Document& document, bool indented, const std::function<void(std::string_view)>& emit,
                  PageBytes&& page_bytes, Done&& done) {
  // Holds the text around the pages: the document's head, then its tail.
  std::string out;
  out.reserve(kDocumentBytes);
  Writer writer(out, indented);
  write_document_with(writer, document, [&] {
    write_pages_in_parallel(
        document.pages, indented, page_bytes,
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
  const auto page_bytes = [&](std::size_t i) { return page_size_estimate(document.pages[i]); };
  write_pieces(document, indented, emit, page_bytes, [](std::size_t, std::size_t) {});
}

void write_document_pieces(Document&& document, bool indented, const std::function<void(std::string_view)>& emit) {
  write_document_pieces(std::move(document), indented, [](std::size_t, unsigned char) {}, emit);
}

void write_document_pieces(Document&& document, bool indented,
                           const std::function<void(std::size_t, unsigned char)>& begin,
                           const std::function<void(std::string_view)>& emit) {
  const std::vector<PageFigures> figures = all_page_figures(document.pages);
  std::size_t bytes = outside_pages_size(document);
  LargestByte largest;
  largest.outside_pages(document);
  unsigned char largest_byte = largest.value();
  for (const PageFigures& page : figures) {
    bytes += page.bytes;
    largest_byte = std::max(largest_byte, page.largest);
  }
  begin(bytes, largest_byte);
  std::size_t released = 0;
  std::size_t kept = 0;  // released since memory was last returned
  const auto page_bytes = [&](std::size_t i) { return figures[i].bytes; };
  write_pieces(document, indented, emit, page_bytes, [&](std::size_t first, std::size_t end) {
    for (std::size_t i = first; i < end; ++i) {
      released += figures[i].bytes;
      kept += figures[i].bytes;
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
