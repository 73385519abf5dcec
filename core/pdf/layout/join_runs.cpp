// Joining a line's runs into text with inferred spaces. PDFs rarely carry
// their spaces as glyphs, so a space is read from the gap between two runs:
// runs of whole words by a fraction of the space width, runs of single
// glyphs by a gap statistic of their own line, letter-spaced text by the
// evenness of its own gaps. An accent drawn as a run of its own over a
// letter is composed with it.
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/pdf/layout/accents.hpp"
#include "core/pdf/layout/layout_math.hpp"
#include "core/pdf/layout/text_lines.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::pdf {
namespace {

// Statistics mode needs at least this many positive gaps on the line.
constexpr std::size_t kMinGapsForStatistics = 3;
// In statistics mode a space is a gap of this multiple of the median gap...
constexpr float kMedianGapFactor = 1.8f;
// ...clamped to these fractions of the line's widest space advance.
constexpr float kMinStatisticsFraction = 0.08f;
constexpr float kMaxStatisticsFraction = 0.4f;
// Floor of the space width: a fraction of the font size, and an absolute unit.
constexpr float kSpaceFontSizeFraction = 0.25f;
constexpr float kMinSpaceWidth = 0.1f;
// Fractions of the space width that make a space between word runs and
// between glyph runs outside statistics mode. Producers break runs inside
// words at kerning pairs, so a word gap is a real part of a space.
constexpr float kWordGapFraction = 0.3f;
constexpr float kGlyphGapFraction = 0.4f;
// Runs overlapping by more than this fraction of the font size are separate
// words drawn over each other; a smaller overlap is kerning.
constexpr float kOverlapFontSizeFraction = 0.5f;
constexpr float kMinOverlap = 0.5f;
// A baseline jump of this fraction of the font size (at least 1 unit) marks
// a raised or lowered run. It is no space by itself (a footnote mark, a
// subscript, letters of a logo), only where the shifted run is drawn over
// the previous one (stacked sub- and superscripts).
constexpr float kVerticalOffsetFraction = 0.18f;
constexpr float kMinVerticalFontSize = 1.0f;
// Shifted runs drawn over the previous one by more than kStackedOverlap and
// apart from it by kStackedShift of the font size are stacked (a sub- and a
// superscript); the kerned letters of a logo overlap less far apart.
constexpr float kStackedOverlapFraction = 0.1f;
constexpr float kStackedShiftFraction = 0.4f;
// Letter-spaced text: at least kMinSpacedLetters runs of one letter (or dot) each,
// their median gap at most kMaxLetterSpacing x the space width; gaps up to
// kLetterGapSpread x that median part letters, wider ones words.
constexpr std::size_t kMinSpacedLetters = 3;
constexpr float kMaxLetterSpacing = 0.8f;
constexpr float kLetterGapSpread = 1.5f;

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// At least two characters.
bool has_two_chars(std::string_view text) {
  if (text.empty()) return false;
  return util::decode_utf8_at(text, 0).length < text.size();
}

float gap_between(const TextRun& previous, const TextRun& current) {
  return current.x - (previous.x + previous.width);
}

// The threshold of statistics mode, or nothing when the line is not in it.
std::optional<float> statistics_threshold(std::span<const TextRun> runs) {
  float widest_space = 0.0f;
  std::vector<float> gaps;
  const TextRun* previous = nullptr;
  for (const TextRun& run : runs) {
    if (run.text.empty()) continue;
    widest_space = max_ignoring_nan(widest_space, run.space_width);
    if (previous != nullptr) {
      const float gap = gap_between(*previous, run);
      if (gap > 0.0f && std::isfinite(gap)) gaps.push_back(gap);
    }
    previous = &run;
  }
  if (gaps.size() < kMinGapsForStatistics || !(widest_space > 0.0f)) return std::nullopt;
  const auto middle = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
  std::nth_element(gaps.begin(), middle, gaps.end());
  return std::clamp(kMedianGapFactor * *middle, kMinStatisticsFraction * widest_space,
                    kMaxStatisticsFraction * widest_space);
}

// A letter or a leader dot placed on its own.
bool is_spaced_glyph(std::string_view text) {
  return text.size() == 1 &&
         ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z') || text[0] == '.');
}

// Marks the runs that follow a letter-spacing gap: inside a sequence of
// single letters (or leader dots) placed one by one whose own gaps are small
// and even. A
// line's statistics cannot tell those gaps from word gaps when the whole
// line is spaced out; letters merely set apart by spaces stay apart.
std::vector<bool> letter_spacing_gaps(std::span<const TextRun> runs) {
  std::vector<bool> marks(runs.size(), false);
  std::vector<std::size_t> sequence;
  const auto close_sequence = [&] {
    if (sequence.size() >= kMinSpacedLetters) {
      std::vector<float> gaps;
      float space = 0;
      for (std::size_t k = 1; k < sequence.size(); ++k) {
        gaps.push_back(gap_between(runs[sequence[k - 1]], runs[sequence[k]]));
        space = max_ignoring_nan(space, runs[sequence[k]].space_width);
      }
      std::vector<float> sorted = gaps;
      std::sort(sorted.begin(), sorted.end(), total_less);
      const float median = sorted[sorted.size() / 2];
      if (median > 0.0f && median <= kMaxLetterSpacing * space) {
        for (std::size_t k = 1; k < sequence.size(); ++k) {
          marks[sequence[k]] = gaps[k - 1] <= kLetterGapSpread * median;
        }
      }
    }
    sequence.clear();
  };
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (runs[i].text.empty()) continue;
    if (is_spaced_glyph(runs[i].text)) {
      sequence.push_back(i);
    } else {
      close_sequence();
    }
  }
  close_sequence();
  return marks;
}

bool overlap(const TextRun& a, const TextRun& b) {
  return b.x < a.x + a.width && a.x < b.x + b.width;
}

// The accent glyph a run shows alone, if its trimmed text is one.
std::optional<char32_t> lone_accent(const TextRun& run) {
  const std::string_view text = util::trim(run.text);
  if (text.empty()) return std::nullopt;
  const util::DecodedChar c = util::decode_utf8_at(text, 0);
  if (!c.valid || c.length != text.size() || !detail::combining_accent(c.value)) return std::nullopt;
  return c.value;
}

// Composes the accent with the letter of text (from byte start on) that
// lies at the fraction `at` of its characters, in place; false when that is
// no letter or has no composed form.
bool compose_at(std::string& text, std::size_t start, float at, char32_t accent) {
  std::vector<std::size_t> offsets;
  for (std::size_t pos = start; pos < text.size(); pos += util::decode_utf8_at(text, pos).length) {
    offsets.push_back(pos);
  }
  if (offsets.empty()) return false;
  const float position = std::isfinite(at) ? std::clamp(at, 0.0f, 1.0f) : 0.0f;
  const std::size_t index =
      std::min(offsets.size() - 1, static_cast<std::size_t>(position * static_cast<float>(offsets.size())));
  const util::DecodedChar letter = util::decode_utf8_at(text, offsets[index]);
  if (!letter.valid || !util::is_alphabetic(letter.value)) return false;
  const std::optional<char32_t> composed = detail::compose_accent(letter.value, accent);
  if (!composed) return false;
  std::string encoded;
  util::append_utf8(encoded, *composed);
  text.replace(offsets[index], letter.length, encoded);
  return true;
}

// Whether a space goes between the text built so far and the current run.
// `word_sized` tells, for each of the two runs, whether its trimmed text has
// at least two characters.
bool needs_space(const std::string& built, const TextRun& previous, const TextRun& current,
                 bool previous_word_sized, bool current_word_sized, std::optional<float> statistics) {
  const std::string_view built_end = util::trim_end(built);
  const std::string_view current_start = util::trim_start(current.text);
  // White space already on either side of the join: never a second space.
  if (built_end.size() != built.size() || current_start.size() != current.text.size()) return false;
  const bool digit_pair = !built_end.empty() && is_ascii_digit(built_end.back()) && !current_start.empty() &&
                          is_ascii_digit(current_start.front());
  const bool word_like = (current_word_sized || previous_word_sized) && !digit_pair;

  float threshold = 0.0f;
  if (word_like || !statistics) {
    const float space =
        max_ignoring_nan(max_ignoring_nan(previous.space_width, current.space_width),
                         max_ignoring_nan(kSpaceFontSizeFraction * current.font_size, kMinSpaceWidth));
    threshold = space * (word_like ? kWordGapFraction : kGlyphGapFraction);
  } else {
    threshold = *statistics;
  }
  const float gap = gap_between(previous, current);
  const float vertical_offset = std::fabs(previous.baseline - current.baseline);
  const float vertical_threshold =
      max_ignoring_nan(current.font_size, kMinVerticalFontSize) * kVerticalOffsetFraction;
  if (vertical_offset >= vertical_threshold) {
    const float size = max_ignoring_nan(previous.font_size, current.font_size);
    if (gap < -kStackedOverlapFraction * size) return vertical_offset >= kStackedShiftFraction * size;
  }
  if (gap >= threshold) return true;
  if (!word_like) return false;
  const float overlap = max_ignoring_nan(
      kOverlapFontSizeFraction * max_ignoring_nan(previous.font_size, current.font_size), kMinOverlap);
  return gap < -overlap;
}

}  // namespace

std::string join_runs_spaced(std::span<const TextRun> runs) {
  const std::optional<float> statistics = statistics_threshold(runs);
  const std::vector<bool> letter_spaced = letter_spacing_gaps(runs);
  std::size_t length = 0;
  for (const TextRun& run : runs) length += run.text.size() + 1;
  std::string out;
  out.reserve(length);
  const TextRun* previous = nullptr;
  std::size_t previous_start = 0;  // where the previous run's text begins in out
  bool previous_word_sized = false;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const TextRun& run = runs[i];
    if (run.text.empty()) continue;
    if (previous != nullptr && overlap(*previous, run)) {
      // An accent drawn over a letter of the previous run, or before the
      // letter that starts this one: one composed character.
      if (const std::optional<char32_t> accent = lone_accent(run)) {
        const float at = (run.x + 0.5f * run.width - previous->x) / previous->width;
        if (compose_at(out, previous_start, at, *accent)) continue;
      }
      if (const std::optional<char32_t> accent = lone_accent(*previous)) {
        std::string composed = run.text;
        if (compose_at(composed, 0, 0.0f, *accent)) {
          out.resize(previous_start);
          out += composed;
          previous = &run;
          previous_word_sized = has_two_chars(util::trim(run.text));
          continue;
        }
      }
    }
    const bool word_sized = has_two_chars(util::trim(run.text));
    if (previous != nullptr && !letter_spaced[i] &&
        needs_space(out, *previous, run, previous_word_sized, word_sized, statistics)) {
      out.push_back(' ');
    }
    previous_start = out.size();
    out += run.text;
    previous = &run;
    previous_word_sized = word_sized;
  }
  return out;
}

}  // namespace scrivex_core::pdf
