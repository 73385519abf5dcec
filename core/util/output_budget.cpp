#include "core/util/output_budget.hpp"

#include <algorithm>

#include "core/util/limits.hpp"

namespace scrivex_core::util {

OutputBudget::OutputBudget(std::uint64_t input_bytes)
    : allowance_(
          std::min(limits::kMaxOutputBudgetBytes,
                   limits::kOutputBudgetFixedBytes + std::min(input_bytes, limits::kMaxOutputBudgetBytes) *
                                                         limits::kOutputBudgetPerInputByte)) {}

bool OutputBudget::take(std::uint64_t text_bytes, std::uint64_t items) {
  if (spent_) return false;
  // Each term is far below 2^64 for anything a load can hold in memory, but
  // items and text come from the input: saturate rather than wrap.
  const std::uint64_t cost =
      std::min(text_bytes, allowance_) + std::min(items, allowance_) * limits::kOutputItemCostBytes;
  if (cost > allowance_ - used_) {
    spent_ = true;
    return false;
  }
  used_ += cost;
  return true;
}

}  // namespace scrivex_core::util
