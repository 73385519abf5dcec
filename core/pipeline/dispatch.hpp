// Reading a file the way its format needs, and running its one engine.
#pragma once

#include <optional>
#include <string>

#include "core/format/format.hpp"
#include "core/ir/document.hpp"
#include "core/source/source.hpp"

namespace scrivex_core::pipeline {

Result<source::Source> load_source(format::InputFormat format, const std::string& path);

// Runs exactly one engine; the options' structure asks the office and HTML
// engines for headings, tables and pages. The legacy binary formats, and formats whose
// engine is not built yet, fail with NotImplemented and the format's label.
// The options' password opens encrypted PDFs and their pages limit a PDF to
// those pages; the other engines ignore both.
Result<ir::Document> engine_extract(format::InputFormat format, const source::Source& source,
                                    const ir::ExtractOptions& options = {});

}  // namespace scrivex_core::pipeline
