// The content streams each page reads, decided for the whole document
// before pages are extracted in parallel.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/error/error.hpp"
#include "core/pdf/objects/object.hpp"
#include "core/pdf/objects/page_dictionary.hpp"

namespace scrivex_core::pdf {

// A decoded stream: nothing when the object has no stream part.
using StreamData = Result<std::optional<std::string>>;

// One /Contents reference of a page.
struct ContentMention {
  std::uint32_t number = 0;
  // For a stream the document names more than once: its data, decoded once
  // for every mention. Null for a stream named once (the page decodes it).
  std::shared_ptr<const StreamData> shared;
  // Not read: the document's budget for reading streams again is spent.
  bool over_budget = false;
};

struct PageContents {
  std::vector<ContentMention> mentions;
  // References past the document's limit on references, left unread.
  std::size_t dropped = 0;
};

// The content plan of every page, in page order. A page naming one huge
// stream many times, or many pages naming one, would otherwise decode and
// interpret it once per mention: a small file could cost minutes. So a
// stream named more than once is decoded once, and its mentions are charged
// in page order against a per-document budget; past it, mentions are not
// read. Charging happens here, before any page runs, so what is read never
// depends on the number of threads.
std::vector<PageContents> plan_page_contents(const std::vector<PageDictionary>& pages,
                                             const ObjectIndex& index);

}  // namespace scrivex_core::pdf
