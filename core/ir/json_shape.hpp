// The IR's JSON form as calls on a writer: every key in its fixed order,
// empties omitted, blocks tagged. The JSON text writer and builders of other
// representations of the same tree (a host language's objects) share it, so
// both always agree. A writer W has begin_object, end_object, begin_array,
// end_array, plain_key, float32_member, string, boolean, null,
// unsigned_integer, signed_integer and float32, as util::json::Writer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/ir/document.hpp"

namespace scrivex_core::ir::json_shape {

// Writes all four members through float32_member, which pairs key and value in one call; it never
// checks presence, so the caller decides whether a "bbox" key appears at all.
template <class W>
void write_bbox(W& w, const BBox& box) {
  w.begin_object();
  w.float32_member("x", box.x);
  w.float32_member("y", box.y);
  w.float32_member("width", box.width);
  w.float32_member("height", box.height);
  w.end_object();
}

// An absent box writes nothing, so the "bbox" key is left out rather than set to null. Every
// struct with an optional box goes through here, which keeps the key name fixed as "bbox".
template <class W>
void write_optional_bbox(W& w, const std::optional<BBox>& box) {
  if (!box) return;
  w.plain_key("bbox");
  write_bbox(w, *box);
}

// Unlike write_optional_string, the key is always written and absence becomes JSON null. Captions,
// alt_text, source and title use this, so those keys are present in every output even when empty.
template <class W>
void write_nullable_string(W& w, std::string_view key, const std::optional<std::string>& text) {
  w.plain_key(key);
  if (text) {
    w.string(*text);
  } else {
    w.null();
  }
}

template <class W>
void write_optional_string(W& w, std::string_view key, const std::optional<std::string>& text) {
  if (!text) return;
  w.plain_key(key);
  w.string(*text);
}

// Only absence skips the key; a present zero is still written as 0. This is used for image and
// asset width and height.
template <class W>
void write_optional_u32(W& w, std::string_view key, const std::optional<std::uint32_t>& value) {
  if (!value) return;
  w.plain_key(key);
  w.unsigned_integer(*value);
}

// Writes key and array only when the list has elements.
template <class W, class T, class Fn>
void write_list(W& w, std::string_view key, const std::vector<T>& items, Fn&& write_item) {
  if (items.empty()) return;
  w.plain_key(key);
  w.begin_array();
  // write_item receives the writer and each element in vector order. Callers pass instantiations
  // such as write_anchor<W>, so each element opens and closes its own object.
  for (const T& item : items) write_item(w, item);
  w.end_array();
}

// Writes a bare array with no key, so the caller writes the key first. An empty vector yields [],
// unlike write_list, which drops the key. This covers table headers, each table row and
// pdf_object_ids.
template <class W>
void write_strings(W& w, const std::vector<std::string>& texts) {
  w.begin_array();
  for (const std::string& text : texts) w.string(text);
  w.end_array();
}

template <class W>
void write_anchor(W& w, const SourceAnchor& anchor) {
  w.begin_object();
  // page_number and extraction_method are always present, even when extraction_method is an empty
  // string. Between them come pdf_object_ids, only when non-empty, and bbox, only when set.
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

// Each enumerator maps to its snake_case name. A value outside the listed cases falls through the
// switch and is written as "text_layer".
inline const char* text_source_name(TextSource source) {
  switch (source) {
    case TextSource::TextLayer: return "text_layer";
    case TextSource::Ocr: return "ocr";
    case TextSource::Vlm: return "vlm";
    case TextSource::Heuristic: return "heuristic";
  }
  return "text_layer";
}

// Same pattern as text_source_name; a value outside the listed cases is written as "born_digital".
inline const char* route_name(Route route) {
  switch (route) {
    case Route::BornDigital: return "born_digital";
    case Route::Scanned: return "scanned";
    case Route::Hybrid: return "hybrid";
  }
  return "born_digital";
}

// The three keys every block variant ends with.
template <class W>
void write_block_tail(W& w, const std::vector<SourceAnchor>& anchors,
                      const std::optional<Confidence>& confidence,
                      const std::optional<Provenance>& provenance) {
  // Each block writer calls this last, so these keys follow the variant's own keys. The confidence
  // object always carries both score and calibrated. Provenance always has text_source, while
  // detector and its own confidence, a bare float, are dropped when absent.
  write_list(w, "source_anchors", anchors, write_anchor<W>);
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

template <class W>
void write_span(W& w, const Span& span) {
  w.begin_object();
  w.plain_key("text");
  w.string(span.text);
  write_optional_bbox(w, span.bbox);
  write_optional_string(w, "font", span.font);
  // A size of zero is written; only absence omits it. bold and italic appear only when true, so
  // false and absent look the same to a reader.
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

template <class W>
void write_line(W& w, const Line& line) {
  w.begin_object();
  w.plain_key("text");
  w.string(line.text);
  write_optional_bbox(w, line.bbox);
  write_list(w, "spans", line.spans, write_span<W>);
  w.end_object();
}

template <class W>
void write_cell(W& w, const TableCell& cell) {
  w.begin_object();
  w.plain_key("row");
  w.unsigned_integer(cell.row);
  w.plain_key("column");
  w.unsigned_integer(cell.column);
  w.plain_key("text");
  w.string(cell.text);
  write_optional_bbox(w, cell.bbox);
  // is_header is always written, even when false, unlike a span's bold flag.
  w.plain_key("is_header");
  w.boolean(cell.is_header);
  // A span of 1 is the default and is omitted, so readers must take a missing key as 1. Any other
  // value, 0 included, is written.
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

// Writes members only, without braces: write_block has already opened the object and written
// "type". The order is text, kind, bbox, lines, then the tail.
template <class W>
void write_text_block(W& w, const TextBlock& block) {
  w.plain_key("text");
  w.string(block.text);
  w.plain_key("kind");
  w.string(block.kind);
  write_optional_bbox(w, block.bbox);
  write_list(w, "lines", block.lines, write_line<W>);
  write_block_tail(w, block.source_anchors, block.confidence, block.provenance);
}

template <class W>
void write_table_block(W& w, const TableBlock& block) {
  // headers and rows are written even when empty, as [], and each row is an array of strings. The
  // structured cells list is dropped when empty.
  w.plain_key("headers");
  write_strings(w, block.headers);
  w.plain_key("rows");
  w.begin_array();
  for (const auto& row : block.rows) write_strings(w, row);
  w.end_array();
  write_nullable_string(w, "caption", block.caption);
  write_optional_bbox(w, block.bbox);
  write_list(w, "cells", block.cells, write_cell<W>);
  write_optional_string(w, "html", block.html);
  write_block_tail(w, block.source_anchors, block.confidence, block.provenance);
}

template <class W>
void write_figure_block(W& w, const FigureBlock& block) {
  // A figure always carries alt_text and caption, null when unknown; image_ref is dropped when
  // absent.
  write_nullable_string(w, "alt_text", block.alt_text);
  write_nullable_string(w, "caption", block.caption);
  write_optional_bbox(w, block.bbox);
  write_optional_string(w, "image_ref", block.image_ref);
  write_block_tail(w, block.source_anchors, block.confidence, block.provenance);
}

template <class W>
void write_block(W& w, const Block& block) {
  w.begin_object();
  w.plain_key("type");
  // "type" is written before its value and the variant's members, so it is always the first key of
  // a block. Anything that is neither a text nor a table block is written as a figure through
  // std::get.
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

template <class W>
void write_image(W& w, const ImageObject& image) {
  w.begin_object();
  w.plain_key("id");
  w.string(image.id);
  write_optional_string(w, "object_id", image.object_id);
  write_optional_bbox(w, image.bbox);
  // Image and asset share this shape, except that an asset also carries "kind".
  write_optional_u32(w, "width", image.width);
  write_optional_u32(w, "height", image.height);
  w.end_object();
}

template <class W>
void write_asset(W& w, const Asset& asset) {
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

template <class W>
void write_warning(W& w, const Warning& warning) {
  w.begin_object();
  w.plain_key("code");
  w.string(warning.code);
  w.plain_key("severity");
  w.string(warning.severity);
  w.plain_key("message");
  w.string(warning.message);
  // When present, the anchor is nested as a full anchor object with the same key order as in
  // source_anchors.
  if (warning.source_anchor) {
    w.plain_key("source_anchor");
    write_anchor(w, *warning.source_anchor);
  }
  w.end_object();
}

template <class W>
void write_optional_float(W& w, std::string_view key, const std::optional<float>& value) {
  if (!value) return;
  w.plain_key(key);
  w.float32(*value);
}

template <class W>
void write_page(W& w, const Page& page) {
  w.begin_object();
  w.plain_key("number");
  w.unsigned_integer(page.number);
  write_optional_float(w, "width", page.width);
  write_optional_float(w, "height", page.height);
  // rotation goes through signed_integer, so a negative value keeps its sign. route is written as
  // its name from route_name.
  if (page.rotation) {
    w.plain_key("rotation");
    w.signed_integer(*page.rotation);
  }
  if (page.route) {
    w.plain_key("route");
    w.string(route_name(*page.route));
  }
  write_optional_bbox(w, page.bbox);
  // "blocks" is always present, [] for a page with none, while images, assets and warnings go
  // through write_list and vanish when empty.
  w.plain_key("blocks");
  w.begin_array();
  for (const Block& block : page.blocks) write_block(w, block);
  w.end_array();
  write_list(w, "images", page.images, write_image<W>);
  write_list(w, "assets", page.assets, write_asset<W>);
  write_list(w, "warnings", page.warnings, write_warning<W>);
  w.end_object();
}

template <class W>
void write_metadata(W& w, const Metadata& m) {
  w.begin_object();
  w.plain_key("format");
  w.string(m.format);
  w.plain_key("engine");
  w.string(m.engine);
  // source and title are null when unknown. The three counts and encrypted are always written, and
  // file_size_bytes only when known.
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

// The pages array's contents are left to write_pages, which runs between begin_array and
// end_array. This lets json_write.cpp splice in page texts written by separate writers on worker
// threads, after which it calls elements_passed_on on this writer. The surrounding keys stay
// identical either way.
template <class W, class WritePages>
void write_document_with(W& w, const Document& document, WritePages&& write_pages) {
  w.begin_object();
  w.plain_key("schema_version");
  w.string(document.schema_version);
  w.plain_key("metadata");
  write_metadata(w, document.metadata);
  w.plain_key("pages");
  w.begin_array();
  write_pages();
  w.end_array();
  write_list(w, "assets", document.assets, write_asset<W>);
  write_list(w, "warnings", document.warnings, write_warning<W>);
  w.end_object();
}

template <class W>
void write_document(W& w, const Document& document) {
  // The serial path writes every page on the same writer, in page order.
  write_document_with(w, document, [&] {
    for (const Page& page : document.pages) write_page(w, page);
  });
}

}  // namespace scrivex_core::ir::json_shape
