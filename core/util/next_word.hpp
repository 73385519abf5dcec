// Reading words and lines in place, one at a time, so that a text of
// millions of tiny parts is never listed whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace scrivex_core::util {

// The next maximal run of non-white-space characters at or after pos, pos
// moved past it; nothing at the end. Reads bytes as they are: an invalid
// sequence is a character and never white space, as split_whitespace reads it.
std::optional<std::string_view> next_word(std::string_view text, std::size_t& pos);

// The next line of `rest`, taken off its front; nothing when it is empty.
// Lines end at "\n", whose "\r" before it is dropped; a last line without
// "\n" keeps its "\r". The lines are those split_lines lists.
std::optional<std::string_view> next_line(std::string_view& rest);

}  // namespace scrivex_core::util
