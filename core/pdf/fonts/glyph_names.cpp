/*
 * Turns a glyph name into the UTF-8 text it stands for. resolve_glyph_name tries these steps in
 * order: a binary search of a fixed table sorted at compile time, a name that is itself one
 * character, the "uni" and "u" hex forms, and the glyph-list rules. Under those rules the name is
 * cut at the first "." and split on "_", and each part goes through the same listed-name, "uni"
 * and "u" checks. The first step that yields text wins, so a table entry shadows any glyph-list
 * reading of the same name.
 */
#include "core/pdf/fonts/glyph_names.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "core/pdf/fonts/font_tables.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::pdf {
namespace {

// The text may be several characters, as for the ligature names, where "ffi" gives three.
struct GlyphName {
  std::string_view name;
  std::string_view text;  // UTF-8
};

// The names TeX and office fonts use most, mapped to the text they stand for.
constexpr std::array<GlyphName, 125> kGlyphNames = {{
    {"space", " "},
    {"exclam", "!"},
    {"quotedbl", "\""},
    {"numbersign", "#"},
    {"dollar", "$"},
    {"percent", "%"},
    {"ampersand", "&"},
    {"quoteleft", "'"},
    {"quoteright", "'"},
    {"quotesingle", "'"},
    {"parenleft", "("},
    {"parenleftbig", "("},
    {"parenleftBig", "("},
    {"parenleftbigg", "("},
    {"parenleftBigg", "("},
    {"parenright", ")"},
    {"parenrightbig", ")"},
    {"parenrightBig", ")"},
    {"parenrightbigg", ")"},
    {"parenrightBigg", ")"},
    {"asterisk", "*"},
    {"asteriskmath", "*"},
    {"plus", "+"},
    {"comma", ","},
    {"hyphen", "-"},
    {"period", "."},
    {"slash", "/"},
    {"zero", "0"},
    {"one", "1"},
    {"two", "2"},
    {"three", "3"},
    {"four", "4"},
    {"five", "5"},
    {"six", "6"},
    {"seven", "7"},
    {"eight", "8"},
    {"nine", "9"},
    {"colon", ":"},
    {"semicolon", ";"},
    {"less", "<"},
    {"equal", "="},
    {"greater", ">"},
    {"question", "?"},
    {"at", "@"},
    {"bracketleft", "["},
    {"backslash", "\\"},
    {"bracketright", "]"},
    {"hatwide", "^"},
    {"hatwider", "^"},
    {"hatwidest", "^"},
    {"circumflex", "^"},
    {"underscore", "_"},
    {"braceleft", "{"},
    {"bracelefttp", "{"},
    {"braceleftbt", "{"},
    {"braceleftBig", "{"},
    {"braceleftmid", "{"},
    {"braceleftBigg", "{"},
    {"bar", "|"},
    {"braceex", "|"},
    {"vextendsingle", "|"},
    {"braceright", "}"},
    {"bracerightBig", "}"},
    {"tilde", "~"},
    {"tildewide", "~"},
    {"ff", "ff"},
    {"fi", "fi"},
    {"fl", "fl"},
    {"ffi", "ffi"},
    {"ffl", "ffl"},
    {"plusminus", "\u00B1"},
    {"periodcentered", "\u00B7"},
    {"multiply", "\u00D7"},
    {"negationslash", "\u0338"},
    {"Gamma", "\u0393"},
    {"Theta", "\u0398"},
    {"Lambda", "\u039B"},
    {"Pi", "\u03A0"},
    {"Sigma", "\u03A3"},
    {"Phi", "\u03A6"},
    {"Omega", "\u03A9"},
    {"alpha", "\u03B1"},
    {"beta", "\u03B2"},
    {"gamma", "\u03B3"},
    {"delta", "\u03B4"},
    {"epsilon", "\u03B5"},
    {"zeta", "\u03B6"},
    {"lambda", "\u03BB"},
    {"mu", "\u03BC"},
    {"pi", "\u03C0"},
    {"pi1", "\u03C0"},
    {"rho", "\u03C1"},
    {"sigma", "\u03C3"},
    {"tau", "\u03C4"},
    {"phi", "\u03C6"},
    {"chi", "\u03C7"},
    {"omega", "\u03C9"},
    {"bullet", "\u2022"},
    {"openbullet", "\u2022"},
    {"prime", "\u2032"},
    {"arrowright", "\u2192"},
    {"mapsto", "\u21A6"},
    {"universal", "\u2200"},
    {"partialdiff", "\u2202"},
    {"element", "\u2208"},
    {"productdisplay", "\u220F"},
    {"summationtext", "\u2211"},
    {"summationdisplay", "\u2211"},
    {"minus", "\u2212"},
    {"infinity", "\u221E"},
    {"intersection", "\u2229"},
    {"intersectiontext", "\u2229"},
    {"intersectiondisplay", "\u2229"},
    {"union", "\u222A"},
    {"uniontext", "\u222A"},
    {"uniondisplay", "\u222A"},
    {"integraldisplay", "\u222B"},
    {"similar", "\u223C"},
    {"lessequal", "\u2264"},
    {"greaterequal", "\u2265"},
    {"reflexsuperset", "\u2286"},
    {"reflexsubset", "\u2287"},
    {"unionsqdisplay", "\u2294"},
    {"circleplusdisplay", "\u2295"},
    {"circlemultiply", "\u2297"},
}};

// The table in name order, for a binary search; names are distinct.
constexpr auto kGlyphNamesByName = [] {
  // Sorting a copy inside a constexpr lambda costs nothing at run time and lets the source table
  // stay grouped by meaning.
  auto sorted = kGlyphNames;
  std::sort(sorted.begin(), sorted.end(),
            [](const GlyphName& a, const GlyphName& b) { return a.name < b.name; });
  return sorted;
}();
// lower_bound finds only the first of equal names, so a duplicate would leave the later entry
// unreachable; this check fails the build instead.
static_assert(std::adjacent_find(kGlyphNamesByName.begin(), kGlyphNamesByName.end(),
                                 [](const GlyphName& a, const GlyphName& b) { return a.name == b.name; }) ==
              kGlyphNamesByName.end());

// Parses digits as one hexadecimal number in either case; empty input or any non-hex character
// gives nothing. Callers pass at most six digits, so the 32-bit value cannot overflow: "20AC"
// gives 0x20AC.
std::optional<std::uint32_t> hex_value(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    std::uint32_t nibble = 0;
    if (c >= '0' && c <= '9') {
      nibble = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      nibble = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      nibble = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value << 4 | nibble;
  }
  return value;
}

// Surrogates D800 to DFFF and anything above 10FFFF are refused.
bool is_scalar_value(std::uint32_t value) {
  return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

// "uni" and groups of four hex digits, one character per group.
std::optional<std::string> resolve_uni_name(std::string_view digits) {
  // Example: "00660069" is two groups and gives "fi", while seven digits fail. A surrogate group
  // fails the whole name, so a pair such as "D835DC00" is not combined.
  if (digits.empty() || digits.size() % 4 != 0) return std::nullopt;
  std::string text;
  for (std::size_t i = 0; i < digits.size(); i += 4) {
    const auto value = hex_value(digits.substr(i, 4));
    if (!value || !is_scalar_value(*value)) return std::nullopt;
    util::append_utf8(text, *value);
  }
  return text;
}

// "u" or "u+" and hex digits, the whole name 5 to 7 characters long.
std::optional<std::string> resolve_u_name(std::string_view name) {
  // "u1F600" (6) and "u+1F600" (7) pass, and "u12" is too short. With at least five characters,
  // something always follows the "u" for front() to read.
  if (name.size() < 5 || name.size() > 7 || name.front() != 'u') return std::nullopt;
  std::string_view digits = name.substr(1);
  if (digits.front() == '+') digits.remove_prefix(1);
  const auto value = hex_value(digits);
  if (!value || !is_scalar_value(*value)) return std::nullopt;
  std::string text;
  util::append_utf8(text, *value);
  return text;
}

// A glyph-list name's code points, or nothing when the list lacks it.
std::optional<std::u32string_view> glyph_list_text(std::string_view name) {
  const std::span<const font_tables::GlyphListEntry> list = font_tables::glyph_list();
  const auto entry =
      std::lower_bound(list.begin(), list.end(), name,
                       [](const font_tables::GlyphListEntry& a, std::string_view b) { return a.name < b; });
  // Relies on glyph_list() being sorted in the byte order that string_view's < uses. lower_bound
  // gives the first name not less than the key, so the equality check rejects near misses.
  if (entry == list.end() || entry->name != name) return std::nullopt;
  return entry->text;
}

// One part of a name by the glyph list's rules: a listed name, "uniXXXX...",
// or "uXXXX" to "uXXXXXX"; nothing otherwise.
std::optional<std::string> resolve_component(std::string_view component) {
  if (const auto listed = glyph_list_text(component)) {
    std::string text;
    for (char32_t c : *listed) util::append_utf8(text, c);
    return text;
  }
  // The part must be longer than "uni" itself; when the uni form fails, the part still gets the
  // "u" check.
  if (component.size() > 3 && component.substr(0, 3) == "uni") {
    if (auto text = resolve_uni_name(component.substr(3))) return text;
  }
  return resolve_u_name(component);
}

// A name by the glyph list's rules: the part before the first "." (a
// variant such as "a.sc" reads as "a"), each of its "_"-joined parts
// resolved and joined ("f_f_i" is "ffi").
std::optional<std::string> resolve_by_glyph_list(std::string_view name) {
  // With no ".", find gives npos and the whole name is kept. A name that starts with "." leaves
  // nothing and resolves to nothing.
  name = name.substr(0, name.find('.'));
  std::string text;
  while (!name.empty()) {
    const std::size_t cut = name.find('_');
    // A part that does not resolve adds nothing, and the parts that do resolve are still joined.
    // The result is empty only when every part fails.
    if (auto part = resolve_component(name.substr(0, cut))) text += *part;
    // A trailing "_" leaves an empty rest and ends the loop. Trace "f_f_i": cut 1 gives "f" with
    // rest "f_i", then "f" with rest "i", then "i", where cut is npos and the walk ends.
    name = cut == std::string_view::npos ? std::string_view() : name.substr(cut + 1);
  }
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<std::string> resolve_glyph_name(std::string_view name) {
  const auto entry = std::lower_bound(kGlyphNamesByName.begin(), kGlyphNamesByName.end(), name,
                                      [](const GlyphName& a, std::string_view b) { return a.name < b; });
  // Example: "parenleftBig" is in the table and gives "(".
  if (entry != kGlyphNamesByName.end() && entry->name == name) return std::string(entry->text);
  // A name of exactly one character, such as "A" or a single non-ASCII letter, is taken as its own
  // text.
  if (util::count_scalars(name) == 1) return std::string(name);
  if (name.size() > 3 && name.substr(0, 3) == "uni") {
    if (auto text = resolve_uni_name(name.substr(3))) return text;
  }
  if (auto text = resolve_u_name(name)) return text;
  return resolve_by_glyph_list(name);
}

}  // namespace scrivex_core::pdf
