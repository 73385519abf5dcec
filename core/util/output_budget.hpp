// How much one load may produce, so that a small or compressed input cannot
// expand into gigabytes of document (one shared string named by every cell,
// one category name copied into every annotation, millions of one-letter
// paragraphs from a compressed text).
#pragma once

#include <cstdint>

namespace scrivex_core::util {

// Counts what a load has produced against the allowance of its input:
// every text byte kept, and a fixed cost for every item (block, row, cell,
// record) that carries it. Once an item does not fit, the budget is spent:
// the engine stops producing, keeps what it has and says so.
class OutputBudget {
 public:
  // The budget of a load whose input, as read, is `input_bytes` long.
  explicit OutputBudget(std::uint64_t input_bytes);

  // Charges `items` items holding `text_bytes` bytes of text; false, from
  // this call on, once they do not fit.
  bool take(std::uint64_t text_bytes, std::uint64_t items = 1);

  bool spent() const { return spent_; }
  // What the input was allowed, in bytes of text plus item costs.
  std::uint64_t allowance() const { return allowance_; }

 private:
  std::uint64_t allowance_;
  std::uint64_t used_ = 0;
  bool spent_ = false;
};

}  // namespace scrivex_core::util
