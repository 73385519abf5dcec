#include "core/util/ordered_pipeline.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace scrivex_core::util {
namespace {

// Items are used in order, each once, whatever the number of workers; no item
// is made further ahead of the one in use than the window allows.
TEST(OrderedPipeline, UsesEveryItemInOrderWithinTheWindow) {
  for (const std::size_t workers : {std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{500}}) {
      std::atomic<std::size_t> used{0};
      std::atomic<bool> beyond_window{false};
      std::vector<std::string> seen;
      ordered_pipeline(
          count,
          [&](std::size_t i) {
            if (i > used.load() + 4) beyond_window = true;  // item `used` may be in use
            return std::to_string(i);
          },
          [&](std::size_t i, std::string item) {
            EXPECT_EQ(item, std::to_string(i));
            seen.push_back(std::move(item));
            used = i + 1;
          },
          4, workers);
      ASSERT_EQ(seen.size(), count) << workers;
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(seen[i], std::to_string(i));
      EXPECT_FALSE(beyond_window) << workers;
    }
  }
}

// A failure in a worker or in the caller's use stops the run and reaches the
// caller once the workers are joined.
TEST(OrderedPipeline, FailuresReachTheCaller) {
  for (const std::size_t workers : {std::size_t{1}, std::size_t{3}}) {
    std::size_t used = 0;
    EXPECT_THROW(ordered_pipeline(
                     100,
                     [](std::size_t i) { return i == 40 ? throw std::runtime_error("make"), i : i; },
                     [&](std::size_t, std::size_t) { ++used; }, 8, workers),
                 std::runtime_error);
    EXPECT_LE(used, 40u);
    EXPECT_THROW(ordered_pipeline(
                     100, [](std::size_t i) { return i; },
                     [](std::size_t i, std::size_t) {
                       if (i == 10) throw std::logic_error("use");
                     },
                     8, workers),
                 std::logic_error);
  }
}

}  // namespace
}  // namespace scrivex_core::util
