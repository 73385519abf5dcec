// The document model every engine builds and every renderer reads: a plain
// tree of value records with no back references. Field order is the order
// of the JSON keys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/ir/page_ranges.hpp"

namespace scrivex_core::ir {

// Default of Document::schema_version. The reader does not require that key, so a document read
// without it still carries this value. The value is never checked against the text.
inline constexpr const char* kSchemaVersion = "scrivex.ir.v2";

// A float rectangle. The reader requires all four values, and it takes any JSON number, whole or
// not, and narrows it to float.
struct BBox {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool operator==(const BBox&) const = default;
};

struct SourceAnchor {
  // Defaults to 1, but the reader requires page_number, so the default only reaches anchors built
  // in code.
  std::uint64_t page_number = 1;
  std::vector<std::string> pdf_object_ids;
  std::optional<BBox> bbox;
  std::string extraction_method;
  bool operator==(const SourceAnchor&) const = default;
};

struct Confidence {
  float score = 0;
  bool calibrated = false;
  bool operator==(const Confidence&) const = default;
};

enum class TextSource { TextLayer, Ocr, Vlm, Heuristic };
enum class Route { BornDigital, Scanned, Hybrid };

// Where a block's text came from. Only text_source is required when read, and it must be one of
// the names text_layer, ocr, vlm or heuristic, matched to the enum by position.
struct Provenance {
  TextSource text_source = TextSource::TextLayer;
  std::optional<std::string> detector;
  std::optional<float> confidence;
  bool operator==(const Provenance&) const = default;
};

struct Span {
  std::string text;
  std::optional<BBox> bbox;
  std::optional<std::string> font;
  std::optional<float> size;
  bool bold = false;
  bool italic = false;
  bool operator==(const Span&) const = default;
};

struct Line {
  std::string text;
  std::optional<BBox> bbox;
  std::vector<Span> spans;
  bool operator==(const Line&) const = default;
};

// One cell of a table grid, addressed by row and column. Row, column and text are required when
// read; the rest may be left out.
struct TableCell {
  std::uint64_t row = 0;
  std::uint64_t column = 0;
  std::string text;
  std::optional<BBox> bbox;
  bool is_header = false;
  // Both spans default to 1, and an input without span keys keeps that value.
  std::uint64_t col_span = 1;
  std::uint64_t row_span = 1;
  bool operator==(const TableCell&) const = default;
};

struct TextBlock {
  std::string text;
  std::string kind;
  std::optional<BBox> bbox;
  std::vector<Line> lines;
  std::vector<SourceAnchor> source_anchors;
  std::optional<Confidence> confidence;
  std::optional<Provenance> provenance;
  bool operator==(const TextBlock&) const = default;
};

// When read, headers and rows are both required keys, even if empty; caption, cells, html and the
// remaining fields are optional.
struct TableBlock {
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;
  std::optional<std::string> caption;
  std::optional<BBox> bbox;
  std::vector<TableCell> cells;
  std::optional<std::string> html;
  std::vector<SourceAnchor> source_anchors;
  std::optional<Confidence> confidence;
  std::optional<Provenance> provenance;
  bool operator==(const TableBlock&) const = default;
};

// Every field is optional, so a block carrying only its "figure" tag reads as this all-default
// record.
struct FigureBlock {
  std::optional<std::string> alt_text;
  std::optional<std::string> caption;
  std::optional<BBox> bbox;
  std::optional<std::string> image_ref;
  std::vector<SourceAnchor> source_anchors;
  std::optional<Confidence> confidence;
  std::optional<Provenance> provenance;
  bool operator==(const FigureBlock&) const = default;
};

// Tagged "text", "table" and "figure" in JSON, in this order.
using Block = std::variant<TextBlock, TableBlock, FigureBlock>;

// When read, only id is required. Unlike Asset, this record has no kind field.
struct ImageObject {
  std::string id;
  std::optional<std::string> object_id;
  std::optional<BBox> bbox;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  bool operator==(const ImageObject&) const = default;
};

struct Asset {
  std::string id;
  std::string kind;
  std::optional<std::string> object_id;
  std::optional<BBox> bbox;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  bool operator==(const Asset&) const = default;
};

struct Warning {
  std::string code;
  std::string severity;
  std::string message;
  std::optional<SourceAnchor> source_anchor;
  bool operator==(const Warning&) const = default;
};

// When read, number and blocks are required. Images, assets and warnings stay empty when their
// keys are absent.
struct Page {
  std::uint64_t number = 1;
  std::optional<float> width;
  std::optional<float> height;
  std::optional<std::int32_t> rotation;
  std::optional<Route> route;
  std::optional<BBox> bbox;
  std::vector<Block> blocks;
  std::vector<ImageObject> images;
  std::vector<Asset> assets;
  std::vector<Warning> warnings;
  bool operator==(const Page&) const = default;
};

struct Metadata {
  std::string format;
  std::string engine;
  std::optional<std::string> source;
  std::optional<std::string> title;
  // These three counts are required keys when read, even though they default to 0 here.
  std::uint64_t character_count = 0;
  std::uint64_t word_count = 0;
  std::uint64_t block_count = 0;
  std::optional<std::uint64_t> file_size_bytes;
  std::optional<std::string> pdf_version;
  bool encrypted = false;
  bool operator==(const Metadata&) const = default;
};

// Root of the tree. Metadata and pages are required when read; assets and warnings may be left
// out.
struct Document {
  std::string schema_version = kSchemaVersion;
  Metadata metadata;
  std::vector<Page> pages;
  std::vector<Asset> assets;
  std::vector<Warning> warnings;
  bool operator==(const Document&) const = default;
};

// One entry of a batch load: exactly one of document and error is present.
struct BatchResult {
  std::string path;
  bool ok = false;
  std::optional<Document> document;
  std::optional<std::string> error;
};

struct ExtractOptions {
  std::optional<std::string> password;  // opens encrypted PDFs; other formats ignore it
  // Defaults to true, and an options object without this key keeps it, as it does every default
  // here.
  bool include_geometry = true;
  bool include_assets = true;
  std::optional<std::uint64_t> max_parallelism;  // accepted and ignored
  bool suppress_headers_footers = false;
  // Headings, tables, slides and sheets of office and HTML files as heading
  // and table blocks and as pages, instead of one page of paragraphs.
  bool structure = false;
  std::optional<PageRanges> pages;  // of a PDF; every page when absent
};

}  // namespace scrivex_core::ir
