// Eight bytes of text tested at once, as one 64-bit word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace scrivex_core::util {

inline constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;   // 0x01 in each byte
inline constexpr std::uint64_t kLowSevenBits = 0x7F7F7F7F7F7F7F7FULL;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;    // 0x80 in each byte

// The eight bytes of text from pos on; pos + 8 must not pass the end.
inline std::uint64_t word_at(std::string_view text, std::size_t pos) {
  std::uint64_t word = 0;
  std::memcpy(&word, text.data() + pos, sizeof word);
  return word;
}

// 0x80 in each byte of the word that is zero and nothing elsewhere (exact:
// no carry crosses a byte).
constexpr std::uint64_t zero_bytes(std::uint64_t word) {
  return ~(((word & kLowSevenBits) + kLowSevenBits) | word | kLowSevenBits);
}

}  // namespace scrivex_core::util
