// PDF objects read as trees, for the few dictionaries whose keys nest or
// repeat inside them (the trailer, the encryption dictionary, a stream's
// /Length) where the first-occurrence text lookups would read the wrong key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scrivex_core::pdf {

struct PdfValue {
  enum class Kind { Null, Boolean, Number, Name, String, Array, Dictionary, Reference };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::optional<std::int64_t> integer;  // Number: when written as a whole number that fits
  std::string text;                     // Name: without the slash; String: the decoded bytes
  std::vector<PdfValue> items;          // Array
  std::vector<std::pair<std::string, PdfValue>> entries;  // Dictionary, in written order
  std::uint32_t object_number = 0;                        // Reference

  // The value of the dictionary entry key (no slash); the first one when
  // the key repeats; null when absent or when this is not a dictionary.
  const PdfValue* find(std::string_view key) const;
  // The name, or the empty text for anything else.
  std::string_view name() const { return kind == Kind::Name ? std::string_view(text) : std::string_view(); }
};

// Reads one value starting at pos (white space and comments before it
// skipped) and moves pos past it: a number followed by "G R" is a
// reference. Nothing when the bytes there are not a whole value or nest
// deeper than the limit.
std::optional<PdfValue> read_pdf_value(std::string_view data, std::size_t& pos);

// The bytes of a literal or hexadecimal string token starting at pos ("("
// or "<"), with pos moved past it; nothing for any other token.
std::optional<std::string> read_string_token(std::string_view data, std::size_t& pos);

// Skips white space and comments from pos.
std::size_t skip_white_space_and_comments(std::string_view data, std::size_t pos);

}  // namespace scrivex_core::pdf
