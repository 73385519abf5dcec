// Glyph advance widths of a font, keyed by character code (CID for
// composite fonts), in 1/1000 text-space units.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace scrivex_core::pdf {

// Codes low to high (inclusive) advance by width.
struct CodeWidthRange {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  float width = 0;
};

class GlyphWidths {
 public:
  // The width of code, or NaN when the font gives none.
  float of(std::uint32_t code) const {
    if (!by_byte_.empty()) {
      const float width = code < by_byte_.size() ? by_byte_[code] : NAN;
      return std::isnan(width) ? missing_ : width;
    }
    if (ranges_.empty()) return missing_;
    // The last range starting at or before code.
    std::size_t low = 0;
    std::size_t high = ranges_.size();
    while (low < high) {
      const std::size_t mid = (low + high) / 2;
      if (ranges_[mid].low <= code) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    if (low == 0 || ranges_[low - 1].high < code) return missing_;
    return ranges_[low - 1].width;
  }

  // The width /Widths gives a simple font's byte code, NaN when it gives
  // none (the missing width is no glyph's own).
  float written_byte(std::uint8_t code) const { return code < by_byte_.size() ? by_byte_[code] : NAN; }

  bool empty() const { return by_byte_.empty() && ranges_.empty() && std::isnan(missing_); }

  // A simple font's width of one byte code.
  void set_byte(std::uint8_t code, float width) {
    if (by_byte_.empty()) by_byte_.assign(256, NAN);
    by_byte_[code] = width;
  }

  // A composite font's ranges, in the order written: a later range wins
  // where ranges overlap.
  void set_ranges(const std::vector<CodeWidthRange>& written);

  // The one width every glyph has, when the font gives at least min_glyphs
  // widths and they all agree (a fixed-pitch font); NaN otherwise.
  float common_width(std::size_t min_glyphs) const;

  // The width of codes the font gives no width of (/MissingWidth, /DW).
  void set_missing(float width) { missing_ = width; }

  // Every width multiplied by factor (a Type 3 font's glyph space to 1/1000 text space).
  void scale(float factor);

 private:
  std::vector<float> by_byte_;          // 256 entries for simple fonts, NaN where none
  std::vector<CodeWidthRange> ranges_;  // disjoint and sorted, for composite fonts
  float missing_ = NAN;
};

}  // namespace scrivex_core::pdf
