/*
 * Plans which content stream references each page will read, under one document-wide cap on
 * references. count first records, over every page, which streams are named more than once; plan
 * then walks the pages in the same order, consuming the same cap, and decodes repeated streams
 * once into shared data. Each mention of a repeated stream is charged against a byte budget; once
 * a stream no longer fits, all its later mentions are marked over budget. count must run on the
 * same pages before plan.
 */
#include "core/pdf/content/page_contents.hpp"

#include <algorithm>
#include <unordered_map>

#include "core/pdf/objects/stream_decode.hpp"
#include "core/util/limits.hpp"

namespace scrivex_core::pdf {
namespace {

// A stream named more than once: its data while the budget allows reading it.
struct RepeatedStream {
  // Shared with every mention that fits the budget; reset once spent, while earlier mentions keep
  // their copies alive.
  std::shared_ptr<const StreamData> data;
  bool spent = false;  // larger than what the budget has left: never read again
};

class ContentPlanner {
 public:
  explicit ContentPlanner(const ObjectIndex& index) : index_(index) {}

  // How often each stream is named (1 or "more"), over the references that
  // will be read.
  void count(const std::vector<PageDictionary>& pages) {
    // The same cap plan uses, so only references that will be read are counted.
    std::size_t remaining = limits::kMaxPdfContentReferences;
    for (const PageDictionary& page : pages) {
      const std::vector<std::uint32_t>& refs = *page.contents;
      const std::size_t taken = std::min(refs.size(), remaining);
      remaining -= taken;
      for (std::size_t i = 0; i < taken; ++i) {
        std::uint8_t& seen = mentions_[refs[i]];
        // Capped at 2: once or more is all plan needs, and the uint8_t never wraps.
        seen = std::min<std::uint8_t>(seen + 1, 2);
      }
    }
  }

  PageContents plan(const PageDictionary& page) {
    const std::vector<std::uint32_t>& refs = *page.contents;
    const std::size_t taken = std::min(refs.size(), remaining_);
    remaining_ -= taken;
    PageContents contents;
    // References past the cap are counted per page and left out.
    contents.dropped = refs.size() - taken;
    contents.mentions.reserve(taken);
    for (std::size_t i = 0; i < taken; ++i) {
      ContentMention mention{refs[i], nullptr, false};
      // Streams named once are not decoded here; their shared data stays null.
      if (mentions_[refs[i]] > 1) charge(mention);
      contents.mentions.push_back(std::move(mention));
    }
    return contents;
  }

 private:
  void charge(ContentMention& mention) {
    const PdfObject* object = index_.find(mention.number);
    if (object == nullptr) return;  // the page reports it missing
    RepeatedStream& stream = repeated_[mention.number];
    // A spent stream stays spent for every later mention.
    if (stream.spent) {
      mention.over_budget = true;
      return;
    }
    if (!stream.data) stream.data = std::make_shared<const StreamData>(decode_stream_object(object->body()));
    const StreamData& data = *stream.data;
    // A failed or empty decode costs nothing and is still shared, so it is not decoded again.
    if (data && data.value()) {
      const std::uint64_t size = data.value()->size();
      // Each mention is charged in full: with a budget of 10 and a stream of 4, the first two
      // mentions fit (10, 6 → 2) and the third and later ones are over budget.
      if (size > budget_) {
        stream.spent = true;
        stream.data.reset();
        mention.over_budget = true;
        return;
      }
      budget_ -= size;
    }
    mention.shared = stream.data;
  }

  const ObjectIndex& index_;
  std::unordered_map<std::uint32_t, std::uint8_t> mentions_;
  std::unordered_map<std::uint32_t, RepeatedStream> repeated_;
  std::uint64_t budget_ = limits::kMaxPdfRepeatedContentBytes;
  std::size_t remaining_ = limits::kMaxPdfContentReferences;
};

}  // namespace

// count must see every page before any plan; plans come back one per page, in page order.
std::vector<PageContents> plan_page_contents(const std::vector<PageDictionary>& pages,
                                             const ObjectIndex& index) {
  ContentPlanner planner(index);
  planner.count(pages);
  std::vector<PageContents> plans;
  plans.reserve(pages.size());
  for (const PageDictionary& page : pages) plans.push_back(planner.plan(page));
  return plans;
}

}  // namespace scrivex_core::pdf
