#include "core/pdf/fonts/glyph_widths.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "core/pdf/fonts/glyphs.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::pdf {
namespace {

// Rough advance widths in 1/1000 units by character class, for fonts that
// give none. The classes hold ASCII characters only.
constexpr float kOtherGlyphWidth = 500;
constexpr float ascii_glyph_width(char c) {
  constexpr std::string_view kNarrow = " !',./:;I[\\]ijl|";
  constexpr std::string_view kSlim = "\"()*-`frt{}";
  constexpr std::string_view kWide = "@MWmw";
  constexpr std::string_view kCapitalLike = "$+<=>?_~";
  if (kNarrow.find(c) != std::string_view::npos) return 250;
  if (kSlim.find(c) != std::string_view::npos) return 333;
  if (kWide.find(c) != std::string_view::npos) return 850;
  if (c >= '0' && c <= '9') return 556;
  if ((c >= 'A' && c <= 'Z') || kCapitalLike.find(c) != std::string_view::npos) return 650;
  return kOtherGlyphWidth;
}
constexpr std::array<float, 128> kAsciiGlyphWidths = [] {
  std::array<float, 128> widths{};
  for (std::size_t c = 0; c < widths.size(); ++c) widths[c] = ascii_glyph_width(static_cast<char>(c));
  return widths;
}();

}  // namespace

float default_glyph_width(char32_t c) {
  return c < kAsciiGlyphWidths.size() ? kAsciiGlyphWidths[c] : kOtherGlyphWidth;
}

float detail::default_text_width(std::string_view text) {
  float width = 0;
  util::for_each_char(text, [&](char32_t c) { width += default_glyph_width(c); });
  return width;
}

float GlyphWidths::common_width(std::size_t min_glyphs) const {
  float common = NAN;
  std::uint64_t glyphs = 0;
  const auto count = [&](float width, std::uint64_t codes) {
    // Codes the subset left out are given as 0 (or not at all).
    if (!(width > 0)) return true;
    if (!std::isnan(common) && width != common) return false;
    common = width;
    glyphs += codes;
    return true;
  };
  for (std::size_t code = 0; code < by_byte_.size(); ++code) {
    // Most fonts give their figures one width, so a subset of figures
    // alone (page numbers, a calendar) is no fixed-pitch font.
    const bool figure = code >= '0' && code <= '9';
    if (!count(by_byte_[code], figure ? 0 : 1)) return NAN;
  }
  for (const CodeWidthRange& range : ranges_) {
    if (!count(range.width, std::uint64_t{range.high} - range.low + 1)) return NAN;
  }
  return glyphs >= min_glyphs ? common : NAN;
}

void GlyphWidths::set_ranges(const std::vector<CodeWidthRange>& written) {
  // Cut the code line at every range end into pieces no range starts or
  // ends inside; each piece takes the width of the last range covering it.
  std::vector<std::uint64_t> cuts;
  cuts.reserve(2 * written.size());
  for (const CodeWidthRange& range : written) {
    if (range.high < range.low) continue;
    cuts.push_back(range.low);
    cuts.push_back(std::uint64_t{range.high} + 1);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  if (cuts.size() < 2) return;
  const std::size_t pieces = cuts.size() - 1;
  std::vector<std::optional<float>> piece_width(pieces);
  // next_unset[i]: the first piece at or after i not yet given a width, so
  // walking the ranges backwards touches each piece once.
  std::vector<std::size_t> next_unset(pieces + 1);
  for (std::size_t i = 0; i <= pieces; ++i) next_unset[i] = i;
  auto find = [&](std::size_t i) {
    std::size_t root = i;
    while (next_unset[root] != root) root = next_unset[root];
    while (next_unset[i] != root) i = std::exchange(next_unset[i], root);
    return root;
  };
  for (auto range = written.rbegin(); range != written.rend(); ++range) {
    if (range->high < range->low) continue;
    const auto first = std::lower_bound(cuts.begin(), cuts.end(), std::uint64_t{range->low}) - cuts.begin();
    for (std::size_t i = find(static_cast<std::size_t>(first)); i < pieces && cuts[i] <= range->high;
         i = find(i + 1)) {
      piece_width[i] = range->width;
      next_unset[i] = i + 1;
    }
  }
  ranges_.clear();
  for (std::size_t i = 0; i < pieces; ++i) {
    if (!piece_width[i]) continue;
    const auto low = static_cast<std::uint32_t>(cuts[i]);
    const auto high = static_cast<std::uint32_t>(cuts[i + 1] - 1);
    if (!ranges_.empty() && ranges_.back().high + 1 == low && ranges_.back().width == *piece_width[i]) {
      ranges_.back().high = high;
    } else {
      ranges_.push_back({low, high, *piece_width[i]});
    }
  }
}

void GlyphWidths::scale(float factor) {
  for (float& width : by_byte_) width *= factor;
  for (CodeWidthRange& range : ranges_) range.width *= factor;
  missing_ *= factor;
}

}  // namespace scrivex_core::pdf
