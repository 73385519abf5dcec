// Reading white-space separated words in place, one at a time.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace scrivex_core::util {

// The next maximal run of non-white-space characters at or after pos, pos
// moved past it; nothing at the end. Reads bytes as they are: an invalid
// sequence is a character and never white space, as split_whitespace reads it.
std::optional<std::string_view> next_word(std::string_view text, std::size_t& pos);

}  // namespace scrivex_core::util
