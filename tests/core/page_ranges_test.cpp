#include "core/ir/page_ranges.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scrivex_core::ir {
namespace {

// The pages of a `count`-page document that `text` selects, as "1,2,5".
std::string selected(std::string_view text, std::size_t count) {
  const auto ranges = parse_page_ranges(text);
  if (!ranges) return "refused";
  std::string pages;
  for (std::size_t number = 1; number <= count; ++number) {
    if (page_selected(*ranges, number, count)) pages += (pages.empty() ? "" : ",") + std::to_string(number);
  }
  return pages;
}

TEST(PageRanges, SelectPagesOfAFivePageDocument) {
  struct Case {
    std::string text;
    std::string pages;
  };
  const std::vector<Case> cases = {
      {"1", "1"},
      {"1,3-5,-1", "1,3,4,5"},
      {"-1", "5"},
      {"-2--1", "4,5"},
      {"2-", "2,3,4,5"},
      {"-3-", "3,4,5"},
      {" 2 - 3 , 5 ", "2,3,5"},
      {"4-2", ""},  // ends in the wrong order select nothing
      {"9", ""},    // past the end
      {"-9", ""},
      {"3-99", "3,4,5"},  // bounds past either end are clamped
      {"-99--4", "1,2"},
      {"5,1,5", "1,5"},  // document order, each page once
      {"", "refused"},
      {"1,", "refused"},
      {"0", "refused"},
      {"1-0", "refused"},
      {"a", "refused"},
      {"1-2-3", "refused"},
      {"--1", "refused"},
      {"+1", "refused"},
      {"1.5", "refused"},
      {"99999999999999999999", "refused"},
  };
  for (const Case& c : cases) EXPECT_EQ(selected(c.text, 5), c.pages) << '"' << c.text << '"';
}

}  // namespace
}  // namespace scrivex_core::ir
