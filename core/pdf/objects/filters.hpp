// The two stream filters the reader implements.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/error/error.hpp"
#include "core/util/limits.hpp"

namespace scrivex_core::pdf {

// zlib-framed deflate data. Everything decoded is returned when the data
// ends early or its checksum is missing or wrong (stream data loses trailing
// CR/LF bytes, which can cut the checksum); only corrupt data or output past
// max_output fails, with "FlateDecode failed: ...".
[[nodiscard]] Result<std::string> inflate_flate(std::string_view data, std::uint64_t max_output);

// ASCII base-85 with "<~" and "~>" delimiters and the "z" shorthand. Output
// past max_output fails: "z" makes four bytes of one, so a chain of filters
// could otherwise quadruple an inflated stream already at the cap.
[[nodiscard]] Result<std::string> decode_ascii85(std::string_view data,
                                                 std::uint64_t max_output = limits::kMaxPdfStreamOutputBytes);

// "output exceeds the 1 GiB decompression limit" (or "... N byte ..." for a
// cap that is not whole GiB), the detail of a filter that hit its cap.
std::string decompression_limit_text(std::uint64_t max_output);

}  // namespace scrivex_core::pdf
