// The document's budget of interpreted content, shared by its pages.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/pdf/content/interpreter.hpp"
#include "core/util/limits.hpp"

namespace scrivex_core::pdf {

// Content bytes interpreted and text runs made, for the whole document.
// Pages run in parallel in windows of a fixed number of pages, in page
// order; each page of a window may spend an equal share of what the window
// starts with. So the total never passes the budget, and what a page reads
// never depends on the number of threads.
class ContentBudget {
 public:
  static constexpr std::size_t kWindowPages = 16;

  ContentBudget(std::uint64_t bytes, std::uint64_t runs) : bytes_(bytes), runs_(runs) {}
  // The budget of a file of file_size bytes.
  static ContentBudget for_file(std::uint64_t file_size) {
    return {limits::kMaxPdfContentBytesPerDocument,
            std::min(limits::kMaxPdfRunsPerDocument,
                     limits::kPdfRunsPerDocumentAllowance + file_size / limits::kPdfInputBytesPerRun)};
  }

  // What each page of the next window may spend.
  ContentAllowance share() const { return {bytes_ / kWindowPages, runs_ / kWindowPages}; }
  void charge(std::uint64_t bytes, std::uint64_t runs) {
    bytes_ -= std::min(bytes_, bytes);
    runs_ -= std::min(runs_, runs);
  }

 private:
  std::uint64_t bytes_;
  std::uint64_t runs_;
};

}  // namespace scrivex_core::pdf
