// What each page's dictionary says, read once for the whole document.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/pdf/objects/lookups.hpp"
#include "core/pdf/objects/object.hpp"
#include "core/pdf/objects/scanner.hpp"

namespace scrivex_core::pdf {

// The entries of one page, inherited ones included.
struct PageDictionary {
  std::optional<std::vector<float>> media_box;  // its first four numbers at most
  std::optional<float> rotate;
  std::shared_ptr<const NamedRefs> fonts;     // never null
  std::shared_ptr<const NamedRefs> xobjects;  // never null
  // The /Contents references in order; never null.
  std::shared_ptr<const std::vector<std::uint32_t>> contents;
};

// Reads the entries of every page, in page order. A key is looked up in the
// page's own text first, then in each ancestor's text, nearest first, and its
// value is read from the text that holds the key (it never runs on into the
// next object's text). Pages share ancestors and resource objects: what is
// read from those is read once per document and shared, so a flat tree of
// many pages under one long /Pages node costs its length once, not once per
// page.
std::vector<PageDictionary> read_page_dictionaries(const std::vector<PageSeed>& pages,
                                                   const ObjectIndex& index);

}  // namespace scrivex_core::pdf
