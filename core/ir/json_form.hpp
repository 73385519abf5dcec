// The IR's JSON form: fixed key order, omitted empties, tagged blocks.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ir/document.hpp"
#include "core/util/json.hpp"

namespace scrivex_core::ir {

void write_document(util::json::Writer& writer, const Document& document);
// Indented for single documents, compact inside batch arrays.
std::string document_json(const Document& document, bool indented);
// The text of document_json handed to emit in order, piece by piece, each
// piece valid during its call only and split between JSON tokens (never
// inside a character): the whole text is never held in one buffer.
void write_document_pieces(const Document& document, bool indented,
                           const std::function<void(std::string_view)>& emit);
// The same, freeing each page's model once its text is passed on, so that the
// model and its text are never both held whole.
void write_document_pieces(Document&& document, bool indented,
                           const std::function<void(std::string_view)>& emit);
// The same, telling begin first what indented_size_estimate and
// largest_text_byte give, found in the same look at each page that sizes its
// text's buffer.
void write_document_pieces(Document&& document, bool indented,
                           const std::function<void(std::size_t size_hint, unsigned char largest_byte)>& begin,
                           const std::function<void(std::string_view)>& emit);
// Bytes of document_json's indented text, usually overshooting a little.
std::size_t indented_size_estimate(const Document& document);
// The largest byte of any text the JSON form writes. Everything else the
// writer adds (keys, numbers, escapes, layout) is ASCII, so no byte of the
// JSON text exceeds the larger of this and 0x7F.
unsigned char largest_text_byte(const Document& document);
// The batch array, compact, documents inside it compact too.
std::string batch_results_json(const std::vector<BatchResult>& results);

// Reads IR JSON. Unknown keys are ignored, a key given twice is an error,
// records may also be arrays of their fields in declaration order.
Result<Document, util::json::JsonError> read_document(std::string_view text);
Result<ExtractOptions, util::json::JsonError> read_extract_options(std::string_view text);

}  // namespace scrivex_core::ir
