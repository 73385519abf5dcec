// One page: geometry and resources, content interpretation, rotation
// normalisation, the layout stages and the IR page.
#pragma once

#include <cstdint>
#include <string>

#include "core/ir/document.hpp"
#include "core/pdf/objects/object.hpp"
#include "core/pdf/content/interpreter.hpp"
#include "core/pdf/content/page_contents.hpp"
#include "core/pdf/content/xobjects.hpp"
#include "core/pdf/objects/page_dictionary.hpp"
#include "core/pdf/content/text_runs.hpp"

namespace scrivex_core::pdf {

struct PageExtraction {
  ir::Page page;
  // Of the page's text, its non-empty block texts joined by line feeds:
  // counted here, on the page's own thread, for the document's totals.
  std::uint64_t character_count = 0;
  std::uint64_t word_count = 0;
  // What the page's content cost, charged against the document's budget.
  std::uint64_t bytes_read = 0;
  std::uint64_t runs_made = 0;
  bool content_cut = false;
};

// What one page is extracted from, all of it read before pages run.
struct PageInput {
  std::uint64_t page_number = 1;
  const PageDictionary& dictionary;
  const PageFontMap& fonts;
  const PageContents& contents;
  const XObjectTable& xobjects;
  ContentAllowance allowance{};
};

// Extracts one page. Never fails: missing or undecodable content streams
// become page warnings, and a page without content still has its geometry.
PageExtraction extract_page(const PageInput& input, const ObjectIndex& index);

}  // namespace scrivex_core::pdf
