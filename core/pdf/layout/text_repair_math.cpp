// Mathematics in PDF text: detection, rewriting as LaTeX, subscripts, and the
// character-level tests the line and block stages share.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/pdf/layout/text_repair.hpp"
#include "core/util/byte_words.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::pdf {
namespace {

struct Replacement {
  std::string_view from;
  std::string_view to;
};

// Any one of these signs makes a text mathematical.
constexpr std::array<std::string_view, 20> kMathSigns = {
    "\u2192", "\u2205", "\u2206", "\u2208", "\u2211", "\u2212", "\u222A", "\u223C", "\u2260", "\u2264",
    "\u2265", "\u2286", "\u00B1", "\u00B7", "\u0394", "\u03B8", "\u03BB", "\u03C1", "\u03C4", "\u2113",
};

// An ellipsis is mathematical beside one of these signs.
constexpr std::array<std::string_view, 13> kEllipsisCompanions = {
    "+", "=", "\\", "^", "_", "\u03B8", "\u03BB", "\u03C1", "\u03C4", "\u2260", "\u2264", "\u2265", "\u2208",
};

// Ellipses in index lists, as seen once white space is removed.
constexpr std::array<std::string_view, 3> kListEllipses = {",...,", "),...", "...,("};

// "Fq" is a finite field; " 6 =" is how a struck-through equals sign extracts.
constexpr std::array<std::string_view, 2> kMathMarkers = {"Fq", " 6 ="};

// Operators whose two operands make a line mathematics.
constexpr std::u32string_view kMathOperators =
    U"=+<>^_\u00B1\u00B7\u00D7\u2192\u2208\u2212\u2260\u2264\u2265\u2286\u222A\u223C";
// An operand looks like mathematics with at most this many letters and
// digits, or with a digit, a Greek letter, a TeX command or a TeX glyph.
constexpr std::size_t kMaxShortOperandChars = 3;
// A line with more words of prose than this is prose that holds a formula
// or a sign; a word of prose has at least kMinProseWordLetters ASCII letters
// and is not the name of a function or of a common subscript.
constexpr std::size_t kMaxMathProseWords = 2;
constexpr std::size_t kMinProseWordLetters = 3;
constexpr std::array<std::string_view, 17> kMathNames = {
    "max", "min", "log", "sin", "cos", "tan", "exp", "lim",  "sup",
    "inf", "det", "mod", "arg", "ker", "dim", "gcd", "init",
};

// Mojibake the token pass may not have seen (a run split inside it).
constexpr std::array<Replacement, 2> kMathMojibake = {{
    {"\u00C2\u00B7", "\u00B7"},
    {"\u00E2\u0084\u0093", "\u2113"},
}};

// Multi-character notation, rewritten in this order.
constexpr std::array<Replacement, 7> kMathPhrases = {{
    {"\u0338 =", "\u2260"},
    {"\u0338=", "\u2260"},
    {"=\u0338", "\u2260"},
    {"\u00B7 \u00B7 \u00B7", "\\cdots"},
    {"...", "\\ldots"},
    {"6 =", "\\neq"},
    {"Fq", "\\mathbb{F}_q"},
}};

std::optional<std::string_view> latex_for(char32_t c) {
  switch (c) {
    case 0x0003: return "\\Lambda";  // TeX fonts put Lambda at code point 3
    case 0x00B1: return "\\pm";
    case 0x00B7: return "\\cdot";
    case 0x00D7: return "\\times";
    case 0x0393: return "\\Gamma";
    case 0x0394: return "\\Delta";
    case 0x0398: return "\\Theta";
    case 0x039B: return "\\Lambda";
    case 0x03A0: return "\\Pi";
    case 0x03A3: return "\\Sigma";
    case 0x03A6: return "\\Phi";
    case 0x03A9: return "\\Omega";
    case 0x03B8: return "\\theta";
    case 0x03BB: return "\\lambda";
    case 0x03C1: return "\\rho";
    case 0x03C4: return "\\tau";
    case 0x2113: return "\\ell";
    case 0x2192: return "\\to";
    case 0x2205: return "\\varnothing";
    case 0x2206: return "\\Delta";
    case 0x2208: return "\\in";
    case 0x2211: return "\\sum";
    case 0x2212: return "-";
    case 0x222A: return "\\cup";
    case 0x223C: return "\\sim";
    case 0x2260: return "\\neq";
    case 0x2264: return "\\leq";
    case 0x2265: return "\\geq";
    case 0x2286: return "\\subseteq";
    default: return std::nullopt;
  }
}

// Tokens that take a following subscript token ("x i" gives "x_i").
constexpr std::array<std::string_view, 15> kSubscriptBases = {
    "C", "N", "T", "V", "g", "h", "i", "k", "m", "n", "t", "x", "\\rho", "\\theta", "\\lambda",
};

// Prefixes split off a token that carries its subscript ("N10" gives "N_10").
constexpr std::array<std::string_view, 15> kSubscriptPrefixes = {
    "m", "n", "N", "T", "V", "C", "x", "t", "i", "k", "h", "g", "\\lambda", "\\theta", "\\rho",
};

// Subscripts that are whole names rather than one letter or a number.
constexpr std::array<std::string_view, 6> kNamedSubscripts = {"\\ell", "\\lambda", "\\theta", "\\rho", "init", "cl"};
constexpr std::string_view kLetterSubscripts = "ijklnrs";

bool contains(std::string_view text, std::string_view what) { return text.find(what) != std::string_view::npos; }

template <std::size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& needles) {
  for (const std::string_view needle : needles) {
    if (contains(text, needle)) return true;
  }
  return false;
}

bool is_control(char32_t c) {
  if (c == '\t' || c == '\n' || c == '\r') return false;
  return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

// Whether strip_pdf_control_glyphs would change the text: a control
// character, or white space that is not a single inner ASCII space.
bool needs_stripping(std::string_view text) {
  // Plain ASCII (most lines) is answered byte by byte without decoding.
  bool ascii_after_space = true;
  std::size_t ascii_prefix = 0;
  for (; ascii_prefix < text.size(); ++ascii_prefix) {
    const auto byte = static_cast<unsigned char>(text[ascii_prefix]);
    if (byte >= 0x80) break;
    const bool space = util::is_ascii_white_space(byte);
    if (is_control(byte) || (space && (byte != ' ' || ascii_after_space))) return true;
    ascii_after_space = space;
  }
  if (ascii_prefix == text.size()) return ascii_after_space && !text.empty();
  bool needs = false;
  bool after_space = true;  // a space at the start is already wrong
  util::for_each_char(text, [&](char32_t c) {
    if (needs) return;
    const bool space = util::is_white_space(c);
    needs = is_control(c) || (space && (c != ' ' || after_space));
    after_space = space;
  });
  return needs || (!text.empty() && after_space);
}

std::string strip_control_glyphs_owned(std::string text) {
  if (!needs_stripping(text)) return text;
  std::string spaced;
  spaced.reserve(text.size());
  const std::string_view view = text;
  std::size_t pos = 0;
  while (pos < view.size()) {
    const util::DecodedChar decoded = util::decode_utf8_at(view, pos);
    if (decoded.valid && is_control(decoded.value)) {
      spaced.push_back(' ');
    } else {
      spaced.append(view.substr(pos, decoded.length));
    }
    pos += decoded.length;
  }
  std::string out;
  out.reserve(spaced.size());
  for (const std::string_view token : util::split_whitespace(spaced)) {
    if (!out.empty()) out.push_back(' ');
    out.append(token);
  }
  return out;
}

std::string replace_latex_chars(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const util::DecodedChar decoded = util::decode_utf8_at(text, pos);
    const std::optional<std::string_view> latex = decoded.valid ? latex_for(decoded.value) : std::nullopt;
    out.append(latex ? *latex : text.substr(pos, decoded.length));
    pos += decoded.length;
  }
  return out;
}

bool is_subscript_base(std::string_view token) {
  for (const std::string_view base : kSubscriptBases) {
    if (token == base) return true;
  }
  return false;
}

bool is_long_letter_word(std::string_view token) {
  std::size_t count = 0;
  bool letters = true;
  util::for_each_char(token, [&](char32_t c) {
    ++count;
    letters = letters && detail::is_letter(c);
  });
  return letters && count > 2;
}

void append_subscript(std::string& out, const MathSubscriptSplit& split) {
  if (split.subscript == "init") {
    out.append("_{\\text{init}}");
  } else {
    out.push_back('_');
    out.append(split.subscript);
  }
  out.append(split.rest);
}

// A token that carries its own subscript after a known prefix, or nothing.
std::optional<std::string> prefixed_subscript(std::string_view token) {
  for (const std::string_view prefix : kSubscriptPrefixes) {
    if (!token.starts_with(prefix) || token.size() <= prefix.size()) continue;
    if (token[prefix.size()] == '_') continue;
    const auto split = split_math_subscript_token(token.substr(prefix.size()));
    if (!split) continue;
    std::string out(prefix);
    append_subscript(out, *split);
    return out;
  }
  return std::nullopt;
}

// Joins subscripts to their bases and re-spaces the text singly.
std::string attach_subscripts(std::string_view text) {
  const std::vector<std::string_view> tokens = util::split_whitespace(text);
  std::string out;
  out.reserve(text.size() + tokens.size() * 2);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (!out.empty()) out.push_back(' ');
    const std::string_view token = tokens[i];
    if (is_subscript_base(token) && i + 1 < tokens.size()) {
      const std::string_view next = tokens[i + 1];
      const auto split = split_math_subscript_token(next);
      if (next.starts_with('_') || split) {
        out.append(token);
        if (next.starts_with('_')) {
          out.append(next);
        } else {
          append_subscript(out, *split);
        }
        ++i;
        continue;
      }
    }
    if (is_long_letter_word(token)) {
      out.append(token);
      continue;
    }
    const std::optional<std::string> prefixed = prefixed_subscript(token);
    out.append(prefixed ? std::string_view(*prefixed) : token);
  }
  return out;
}

bool is_script_char(char32_t c) {
  return util::is_alphabetic(c) || util::is_numeric(c) || c == '+' || c == ',' || c == '-' || c == '.' ||
         c == '=' || c == '\\' || c == 0x2212;
}

bool is_script_bracket(char c) { return c == '(' || c == ')' || c == '[' || c == ']'; }

// Whether eight bytes are all printable ASCII (space to tilde) with no two
// spaces side by side among them.
bool plain_word(std::uint64_t word) {
  using util::kEveryByte, util::kHighBits, util::kLowSevenBits, util::zero_bytes;
  // A byte's low seven bits plus 0x60 reach the high bit exactly when they are 0x20 or more.
  const std::uint64_t high_or_low = (word | ~((word & kLowSevenBits) + kEveryByte * 0x60)) & kHighBits;
  const std::uint64_t spaces = zero_bytes(word ^ (kEveryByte * ' '));
  return high_or_low == 0 && zero_bytes(word ^ (kEveryByte * 0x7F)) == 0 && (spaces & (spaces >> 8)) == 0;
}

// What can still make a plain ASCII line mathematical: an ellipsis or one
// of the markers "Fq" and " 6 =". The last is looked for from its rare
// digit rather than from its space, which every line has many of.
bool has_ascii_math_trigger(std::string_view text) {
  static_assert(kMathMarkers[0] == "Fq" && kMathMarkers[1] == " 6 =");
  if (contains(text, "...") || contains(text, "Fq")) return true;
  for (std::size_t pos = text.find("6 ="); pos != std::string_view::npos; pos = text.find("6 =", pos + 1)) {
    if (pos > 0 && text[pos - 1] == ' ') return true;
  }
  return false;
}

}  // namespace

namespace detail {

bool is_plain_ascii_line(std::string_view text) {
  if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    if (!plain_word(util::word_at(text, i))) return false;
    // The pair that straddles this word and the next.
    if (i + 8 < text.size() && text[i + 7] == ' ' && text[i + 8] == ' ') return false;
  }
  char previous = i > 0 ? text[i - 1] : 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (static_cast<unsigned char>(c - ' ') > static_cast<unsigned char>('~' - ' ') || (c == ' ' && previous == ' '))
      return false;
    previous = c;
  }
  return true;
}

std::string repair_pdf_math_notation_owned(std::string text) {
  // Most lines are plain words; the full repair leaves them as they are.
  if (is_plain_ascii_line(text) && !has_ascii_math_trigger(text)) return text;
  // Every mojibake pattern starts with the byte C3.
  if (text.find('\xC3') != std::string::npos) {
    for (const Replacement& r : kMathMojibake) replace_all(text, r.from, r.to);
  }
  if (!is_pdf_math_text(text)) return strip_control_glyphs_owned(std::move(text));
  for (const Replacement& r : kMathPhrases) replace_all(text, r.from, r.to);
  return strip_control_glyphs_owned(attach_subscripts(replace_latex_chars(text)));
}

}  // namespace detail

std::string repair_pdf_math_notation(std::string_view text) {
  return detail::repair_pdf_math_notation_owned(std::string(text));
}

std::string strip_pdf_control_glyphs(std::string_view text) { return strip_control_glyphs_owned(std::string(text)); }

namespace {

// Bytes that can start whatever makes a line mathematics: an operator, an
// ellipsis, the marker "Fq", or the lead byte of a math sign.
constexpr std::array<bool, 256> kMathTriggerBytes = [] {
  std::array<bool, 256> table{};
  for (const char c : std::string_view("=+<>^_.F")) table[static_cast<unsigned char>(c)] = true;
  for (const std::string_view sign : kMathSigns) table[static_cast<unsigned char>(sign.front())] = true;
  return table;
}();

// Whether the text holds anything that can make it mathematics: one pass
// that lets most lines, prose outside ASCII included, skip the finer tests.
bool has_math_trigger(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!kMathTriggerBytes[static_cast<unsigned char>(c)]) continue;
    if (c == '.') {
      if (text.substr(i, 3) == "...") return true;
    } else if (c == 'F') {
      if (text.substr(i, 2) == "Fq") return true;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      const std::string_view rest = text.substr(i);
      if (std::any_of(kMathSigns.begin(), kMathSigns.end(),
                      [&](std::string_view sign) { return rest.starts_with(sign); }))
        return true;
    } else {
      return true;
    }
  }
  return false;
}

}  // namespace

bool has_pdf_math_hint(std::string_view text) {
  // Normalizing turns text outside ASCII into signs, so any such byte may be one.
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) ||
         has_math_trigger(text);
}

bool looks_like_pdf_math_notation(std::string_view text) {
  if (!has_math_trigger(text)) return false;
  // Every math sign is outside ASCII.
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii && contains_any(text, kMathSigns)) return true;
  if (contains(text, "...")) {
    std::string compact;
    compact.reserve(text.size());
    for (const std::string_view token : util::split_whitespace(text)) compact.append(token);
    if (contains_any(compact, kListEllipses) || contains_any(text, kEllipsisCompanions)) return true;
  }
  return contains_any(text, kMathMarkers);
}

namespace {

bool is_math_operator(char32_t c) {
  return kMathOperators.find(c) != std::u32string_view::npos;
}

bool is_operand_bracket(char32_t c) {
  return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}' || c == ',' || c == '.' ||
         c == ';' || c == ':' || c == '\'' || c == '"';
}

// Whether an operand (its characters, operators excluded) looks like
// mathematics rather than a word of prose.
bool is_math_name(std::u32string_view operand) {
  for (const std::string_view name : kMathNames) {
    if (operand.size() == name.size() && std::equal(name.begin(), name.end(), operand.begin())) return true;
  }
  return false;
}

bool is_math_operand(std::u32string_view operand) {
  if (is_math_name(operand)) return true;
  std::size_t chars = 0;
  bool marked = false;
  for (const char32_t c : operand) {
    if (is_operand_bracket(c)) continue;
    ++chars;
    marked = marked || (c >= '0' && c <= '9') || (c >= 0x0370 && c <= 0x03FF) || c == '\\' || c == 0x2113 ||
             c < 0x20;
  }
  return chars > 0 && (chars <= kMaxShortOperandChars || marked);
}

// The operand that ends before position `end` (white space skipped).
std::u32string_view operand_before(std::u32string_view text, std::size_t end) {
  while (end > 0 && util::is_white_space(text[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 && !util::is_white_space(text[start - 1]) && !is_math_operator(text[start - 1])) --start;
  return text.substr(start, end - start);
}

std::u32string_view operand_after(std::u32string_view text, std::size_t start) {
  while (start < text.size() && util::is_white_space(text[start])) ++start;
  std::size_t end = start;
  while (end < text.size() && !util::is_white_space(text[end]) && !is_math_operator(text[end])) ++end;
  return text.substr(start, end - start);
}

bool has_operator_between_operands(std::u32string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!is_math_operator(text[i])) continue;
    if (is_math_operand(operand_before(text, i)) && is_math_operand(operand_after(text, i + 1))) return true;
  }
  return false;
}

bool is_prose_word(std::string_view token) {
  while (!token.empty() && std::string_view(",.;:!?)").find(token.back()) != std::string_view::npos) {
    token.remove_suffix(1);
  }
  if (token.size() < kMinProseWordLetters) return false;
  const bool letters = std::all_of(token.begin(), token.end(),
                                   [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
  return letters && std::find(kMathNames.begin(), kMathNames.end(), token) == kMathNames.end();
}

}  // namespace

bool is_pdf_prose_text(std::string_view text) {
  std::size_t prose = 0;
  for (const std::string_view token : util::split_whitespace(text)) {
    if (is_prose_word(token) && ++prose > kMaxMathProseWords) return true;
  }
  return false;
}

bool is_pdf_math_text(std::string_view text) {
  if (!has_math_trigger(text)) return false;
  const bool has_operator = std::any_of(text.begin(), text.end(), [](char c) {
    return c == '=' || c == '+' || c == '<' || c == '>' || c == '^' || c == '_';
  });
  if (!has_operator && !looks_like_pdf_math_notation(text)) return false;
  if (is_pdf_prose_text(text)) return false;
  std::u32string chars;
  chars.reserve(text.size());
  // U+0338 strikes the sign next to it through; the sign stays the operator.
  util::for_each_char(text, [&](char32_t c) {
    if (c != 0x0338) chars.push_back(c);
  });
  return has_operator_between_operands(chars);
}

std::optional<MathSubscriptSplit> split_math_subscript_token(std::string_view text) {
  for (const std::string_view name : kNamedSubscripts) {
    if (text.starts_with(name)) return MathSubscriptSplit{name, text.substr(name.size())};
  }
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits > 0) return MathSubscriptSplit{text.substr(0, digits), text.substr(digits)};
  if (!text.empty() && contains(kLetterSubscripts, text.substr(0, 1))) {
    return MathSubscriptSplit{text.substr(0, 1), text.substr(1)};
  }
  return std::nullopt;
}

bool is_math_script_text(std::string_view text) {
  while (!text.empty() && is_script_bracket(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_script_bracket(text.back())) text.remove_suffix(1);
  if (text.empty()) return false;
  bool all = true;
  util::for_each_char(text, [&](char32_t c) { all = all && is_script_char(c); });
  return all;
}

bool starts_with_lowercase(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const util::DecodedChar decoded = util::decode_utf8_at(text, pos);
    if (decoded.valid && detail::is_letter(decoded.value)) return util::is_lowercase(decoded.value);
    pos += decoded.length;
  }
  return false;
}

}  // namespace scrivex_core::pdf
