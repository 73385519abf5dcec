// The native PDF reader: file bytes to an IR document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/error.hpp"
#include "core/ir/document.hpp"
#include "core/pdf/content/content_budget.hpp"
#include "core/pdf/page.hpp"
#include "core/source/source.hpp"

namespace scrivex_core::pdf {

struct PdfParseResult {
  std::vector<PageExtraction> pages;  // in page order
  std::vector<ir::Warning> warnings;  // document-level
  std::optional<std::string> title;
  bool encrypted = false;
};

// What a caller asks of one PDF load beyond its bytes.
struct PdfLoadOptions {
  std::optional<std::string> password;  // opens an encrypted file; the empty password when absent
  std::optional<ir::PageRanges> pages;  // only these pages are extracted; every page when absent
};

// Scans the objects, reads the title, finds the pages, builds the font
// decoders and extracts every page, fonts and then pages on worker threads
// (threads 0: the hardware's; 1: all on the calling thread). The result does
// not depend on the number of threads. Fails with "missing %PDF header",
// "no indirect objects found" or "no page objects found", and for an
// encrypted file as below.
[[nodiscard]] Result<PdfParseResult> parse_pdf_pages(std::string_view data, std::size_t threads = 0);
// The same within the given content budget instead of the file's. An
// encrypted file is opened with options.password (the empty one without it)
// when the standard security handler can read its encryption dictionary,
// and then fails with "document is encrypted and the password is missing
// or wrong" when the password opens it neither as user nor as owner. With
// options.pages only those pages are extracted (page numbers stay the
// document's).
[[nodiscard]] Result<PdfParseResult> parse_pdf_pages(std::string_view data, std::size_t threads,
                                                     ContentBudget budget, const PdfLoadOptions& options = {});

// The IR document of a PDF file; engine_name goes into the metadata. With
// `pages`, only those pages are extracted and counted.
[[nodiscard]] Result<ir::Document> extract_pdf(std::span<const std::uint8_t> data,
                                               const source::Source& source, std::string_view engine_name,
                                               std::size_t threads = 0,
                                               const PdfLoadOptions& options = {});

// The same for a loaded source: its raw bytes, or the bytes of its text when
// it has none.
[[nodiscard]] Result<ir::Document> extract_pdf(const source::Source& source, std::string_view engine_name,
                                               const PdfLoadOptions& options = {});

}  // namespace scrivex_core::pdf
