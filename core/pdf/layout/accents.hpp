// Accents that a producer draws as a glyph of their own over a letter (TeX's
// \accent, old word processors): the pair is composed into the one
// character a reader sees (NFC), from ICU's normalisation data.
#pragma once

#include <optional>
#include <string>

namespace scrivex_core::pdf::detail {

// The combining mark an accent glyph stands for: a combining mark itself, a
// spacing accent (U+00B4 gives U+0301) or one of the modifier letters and
// ASCII signs that fonts name as accents; nothing for any other character.
std::optional<char32_t> combining_accent(char32_t c);

// The precomposed character of a base letter with an accent glyph ("e" and
// U+00B4 give U+00E9); nothing when Unicode has none.
std::optional<char32_t> compose_accent(char32_t base, char32_t accent);

// Composes, inside one run's text, a spacing accent glyph with the letter
// right after it: TeX shows the accent, moves back and shows the letter in
// one string, so the two overlap. The ASCII signs ` ^ ~ count only inside a
// word ("cr`eme"), not where code or quotes put them.
void compose_accents_in_run(std::string& text);

}  // namespace scrivex_core::pdf::detail
