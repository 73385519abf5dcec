/*
 * Loads one file end to end. The format is detected from the path, and legacy binary formats are
 * refused before anything is opened. Otherwise the file is read, its engine is run, the optional
 * OCR fallback is applied, and then the caller's extract options. load_path uses default options,
 * and load_many gathers one BatchResult per path so a failing file does not end the batch.
 */
#include "core/pipeline/load.hpp"

#include "core/format/format.hpp"
#include "core/pipeline/dispatch.hpp"
#include "core/pipeline/extract_options.hpp"
#include "core/pipeline/ocr_fallback.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::pipeline {
namespace {

using format::InputFormat;

// These four formats are refused outright. engine_extract would also refuse them, but only after
// the file had been read.
bool is_legacy_binary(InputFormat format) {
  return format == InputFormat::Xls || format == InputFormat::Doc || format == InputFormat::Ppt ||
         format == InputFormat::Msg;
}

}  // namespace

Result<ir::Document> load_path_with_options(const std::string& path, const ir::ExtractOptions& options) {
  auto format = format::detect_path(path);
  if (!format.ok()) return std::move(format).error();
  // Refused before the file is opened: a missing .doc still says "not implemented".
  if (is_legacy_binary(format.value())) {
    return ScrivexError::not_implemented(std::string(format::format_label(format.value())));
  }
  auto source = load_source(format.value(), path);
  if (!source.ok()) return std::move(source).error();
  auto document = engine_extract(format.value(), source.value(), options);
  // An engine failure is returned as it is, with neither OCR nor the options applied.
  if (!document.ok()) return document;
  // Read from the environment at this moment, so a caller may switch it per load.
  if (ocr_fallback_enabled()) apply_ocr_fallback(document.value());
  // The options are applied after OCR, so any inserted OCR blocks are subject to them as well.
  apply_extract_options(document.value(), options);
  return document;
}

Result<ir::Document> load_path(const std::string& path) { return load_path_with_options(path, {}); }

// Results come back in the same order as the paths. Each path is decoded lossily so that non-UTF-8
// bytes can still be reported. A failure leaves the document field at its default and sets error
// to the display text.
std::vector<ir::BatchResult> load_many(const std::vector<std::string>& paths) {
  std::vector<ir::BatchResult> results;
  results.reserve(paths.size());
  for (const std::string& path : paths) {
    ir::BatchResult result;
    result.path = util::decode_utf8_lossy(path);
    auto document = load_path(path);
    result.ok = document.ok();
    if (document.ok()) {
      result.document = std::move(document).value();
    } else {
      result.error = document.error().display();
    }
    results.push_back(std::move(result));
  }
  return results;
}

}  // namespace scrivex_core::pipeline
