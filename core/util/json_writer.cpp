#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <type_traits>

#include "core/util/byte_words.hpp"
#include "core/util/json.hpp"

namespace scrivex_core::util::json {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// A line break followed by the indentation of the deepest usual nesting.
constexpr std::size_t kMaxFastIndent = 96;
constexpr std::array<char, kMaxFastIndent + 1> kLineBreak = [] {
  std::array<char, kMaxFastIndent + 1> text{};
  text.fill(' ');
  text[0] = '\n';
  return text;
}();

// Longest spelling to_chars gives a float or double ("-2.2250738585072014e-308"),
// with room for the ".0" a whole number gets.
constexpr std::size_t kRealBytes = 32;

// The high bit of the lowest byte of `word` that is below 0x20, a quote or a
// backslash is set; higher flags may be false alarms from a borrow, so only
// the lowest one is trusted.
std::uint64_t escape_flags(std::uint64_t word) {
  const std::uint64_t quote = word ^ (kEveryByte * '"');
  const std::uint64_t backslash = word ^ (kEveryByte * '\\');
  const std::uint64_t flags = (word - kEveryByte * 0x20) | (quote - kEveryByte) | (backslash - kEveryByte);
  // ~word drops bytes of 0x80 and above, which never need escaping.
  return flags & ~word & kHighBits;
}

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// The offset of the first byte of text at or after `from` that needs escaping,
// or text.size(); eight bytes at a time while eight remain.
std::size_t next_escape(std::string_view text, std::size_t from) {
  std::size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    while (i + 8 <= text.size()) {
      if (const std::uint64_t flags = escape_flags(word_at(text, i))) {
        return i + static_cast<std::size_t>(std::countr_zero(flags)) / 8;
      }
      i += 8;
    }
  }
  while (i < text.size() && !needs_escape(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

// Floats of usual page magnitude take a path of exact double arithmetic
// instead of to_chars. Below kFixedMax fixed notation is never longer than
// scientific, and nine significant digits, kMaxPlaces decimals here, always
// identify a float.
constexpr float kFixedMin = 1.0f;
constexpr float kFixedMax = 1e5f;
constexpr int kMaxPlaces = 8;
constexpr std::array<double, kMaxPlaces + 1> kPowersOfTen = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

// How the nearest integer to a float times 10^k relates to the interval of
// reals that round to the float, scaled alike.
enum class Candidate { Inside, Outside, Undecided };

Candidate nearest_candidate(double magnitude, double half_gap, int places, double& nearest) {
  const double center = magnitude * kPowersOfTen[places];
  // Rounds to an integer (ties to even, which are undecided anyway): center
  // is below 2^52, so adding 2^52 leaves no fraction bits.
  constexpr double kTwoToThe52 = 4503599627370496.0;
  nearest = (center + kTwoToThe52) - kTwoToThe52;
  const double distance = std::fabs(nearest - center);
  const double reach = half_gap * kPowersOfTen[places];
  if (distance > reach) return Candidate::Outside;
  // On the interval's bound, or halfway between two candidates: left to to_chars.
  if (distance == reach || distance == 0.5) return Candidate::Undecided;
  return Candidate::Inside;
}

// A float's shortest decimal as digits / 10^places.
struct FixedDecimal {
  std::uint64_t digits = 0;
  int places = 0;
};

// The shortest decimal of a float of magnitude in [kFixedMin, kFixedMax), or
// nothing to leave the float to to_chars. The fewest decimals k for which an
// integer m has m / 10^k strictly inside the float's rounding interval gives
// the fewest characters, and the m nearest to the float is the one to_chars
// prefers; a candidate at k means one at k + 1 (m * 10), so k is found by
// bisection. Every product and difference is exact in a double (a 24-bit
// significand times 5^k, k <= 8); powers of two, whose interval is lopsided,
// go to to_chars.
std::optional<FixedDecimal> fixed_decimal(float magnitude) {
  if (!(magnitude >= kFixedMin && magnitude < kFixedMax)) return std::nullopt;
  if ((std::bit_cast<std::uint32_t>(magnitude) & 0x7FFFFFu) == 0) return std::nullopt;
  const double exact = magnitude;
  // The next float up: its bit pattern is one more.
  const float next = std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) + 1);
  const double half_gap = (static_cast<double>(next) - exact) / 2;
  int low = 0;
  int high = kMaxPlaces;  // nine significant digits: always inside
  double nearest = 0;
  double nearest_at_high = 0;
  bool high_tried = false;
  while (low < high) {
    const int middle = (low + high) / 2;
    switch (nearest_candidate(exact, half_gap, middle, nearest)) {
      case Candidate::Inside:
        high = middle;
        nearest_at_high = nearest;
        high_tried = true;
        break;
      case Candidate::Outside: low = middle + 1; break;
      case Candidate::Undecided: return std::nullopt;
    }
  }
  if (!high_tried) {
    if (nearest_candidate(exact, half_gap, high, nearest_at_high) != Candidate::Inside) return std::nullopt;
  }
  return FixedDecimal{static_cast<std::uint64_t>(nearest_at_high), high};
}

// Writes what spell_real writes for a float fixed_decimal takes, and returns
// its end; nullptr leaves the float to to_chars.
char* spell_fixed_float(char* out, float value) {
  const std::optional<FixedDecimal> decimal = fixed_decimal(std::fabs(value));
  if (!decimal) return nullptr;
  const auto places = static_cast<std::size_t>(decimal->places);
  if (value < 0) *out++ = '-';
  char digits[24];
  const char* const digits_end = std::to_chars(digits, digits + sizeof digits, decimal->digits).ptr;
  // At least one digit before the point: the magnitude is at least 1.
  const auto whole = static_cast<std::size_t>(digits_end - digits) - places;
  std::memcpy(out, digits, whole);
  out += whole;
  *out++ = '.';
  if (places == 0) {
    *out++ = '0';
    return out;
  }
  std::memcpy(out, digits + whole, places);
  return out + places;
}

// Writes the JSON spelling of a finite value at `out` and returns its end:
// to_chars' shortest form with "12" made "12.0", "1e+20" made "1e20" and
// "1e-07" made "1e-7". `out` must hold kRealBytes.
template <class F>
char* spell_real(char* out, F value) {
  if constexpr (std::is_same_v<F, float>) {
    if (char* const end = spell_fixed_float(out, value)) return end;
  }
  char* const last = std::to_chars(out, out + kRealBytes, value).ptr;
  char* exponent = out;
  bool has_point = false;
  while (exponent != last && *exponent != 'e') {
    has_point |= *exponent == '.';
    ++exponent;
  }
  if (exponent == last) {
    if (has_point) return last;
    last[0] = '.';
    last[1] = '0';
    return last + 2;
  }
  // to_chars writes the exponent's sign and at least two digits: "e+20", "e-07", "e+100".
  char* write = exponent + 1;
  const char* read = exponent + 1;
  if (*read == '+') ++read;
  if (*read == '-') *write++ = *read++;
  while (last - read > 1 && *read == '0') ++read;
  while (read != last) *write++ = *read++;
  return write;
}

template <class F>
void append_real(std::string& out, F value) {
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  char buffer[kRealBytes];
  out.append(buffer, spell_real(buffer, value));
}

}  // namespace

void append_float(std::string& out, float value) { append_real(out, value); }

double float32_json_value(float value) {
  if (const std::optional<FixedDecimal> decimal = fixed_decimal(std::fabs(value))) {
    // digits is below 2^53 and 10^places exact, so the one rounding of the
    // division gives the double nearest the decimal, as a reader's does.
    const double magnitude = static_cast<double>(decimal->digits) / kPowersOfTen[decimal->places];
    return value < 0 ? -magnitude : magnitude;
  }
  char buffer[kRealBytes];
  const char* const end = std::to_chars(buffer, buffer + kRealBytes, value).ptr;
  double read = 0;
  std::from_chars(buffer, end, read);
  return read;
}
void append_double(std::string& out, double value) { append_real(out, value); }

void append_escaped_string(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t run_start = 0;
  for (std::size_t i = next_escape(text, 0); i < text.size(); i = next_escape(text, run_start)) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    out.append(text.data() + run_start, i - run_start);
    run_start = i + 1;
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\b': out.append("\\b"); break;
      case '\t': out.append("\\t"); break;
      case '\n': out.append("\\n"); break;
      case '\f': out.append("\\f"); break;
      case '\r': out.append("\\r"); break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 0xF]};
        out.append(escape, sizeof escape);
      }
    }
  }
  out.append(text.data() + run_start, text.size() - run_start);
  out.push_back('"');
}

void Writer::newline_and_indent(std::size_t depth) {
  const std::size_t width = depth * 2;
  if (width < kLineBreak.size()) {
    // The line break and the indentation in one append.
    out_.append(kLineBreak.data(), width + 1);
    return;
  }
  out_.push_back('\n');
  out_.append(width, ' ');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (has_element_.empty()) return;
  if (has_element_.back()) out_.push_back(',');
  has_element_.back() = true;
  if (indented_) newline_and_indent(has_element_.size());
}

void Writer::open(char bracket) {
  before_value();
  out_.push_back(bracket);
  has_element_.push_back(false);
}

void Writer::close(char bracket) {
  const bool had_element = has_element_.back();
  has_element_.pop_back();
  if (indented_ && had_element) newline_and_indent(has_element_.size());
  out_.push_back(bracket);
}

void Writer::key(std::string_view name) {
  before_value();
  append_escaped_string(out_, name);
  out_.append(indented_ ? ": " : ":");
  after_key_ = true;
}

char* Writer::write_plain_key(char* out, std::string_view name) {
  assert(next_escape(name, 0) == name.size());
  assert(!after_key_ && !has_element_.empty());
  if (has_element_.back()) *out++ = ',';
  has_element_.back() = true;
  if (indented_) {
    const std::size_t width = has_element_.size() * 2;
    std::memcpy(out, kLineBreak.data(), width + 1);
    out += width + 1;
  }
  *out++ = '"';
  std::memcpy(out, name.data(), name.size());
  out += name.size();
  *out++ = '"';
  *out++ = ':';
  if (indented_) *out++ = ' ';
  return out;
}

bool Writer::fits_plain_key(std::string_view name) const {
  return name.size() <= kMaxPlainKey && has_element_.size() * 2 < kLineBreak.size();
}

void Writer::plain_key(std::string_view name) {
  if (!fits_plain_key(name)) {
    key(name);
    return;
  }
  char buffer[kMemberPrefixBytes];
  out_.append(buffer, write_plain_key(buffer, name));
  after_key_ = true;
}

void Writer::float32_member(std::string_view name, float value) {
  if (!fits_plain_key(name) || !std::isfinite(value)) {
    plain_key(name);
    float32(value);
    return;
  }
  char buffer[kMemberPrefixBytes + kRealBytes];
  out_.append(buffer, spell_real(write_plain_key(buffer, name), value));
}

void Writer::string(std::string_view text) {
  before_value();
  append_escaped_string(out_, text);
}

void Writer::boolean(bool value) {
  before_value();
  out_.append(value ? "true" : "false");
}

void Writer::null() {
  before_value();
  out_.append("null");
}

void Writer::unsigned_integer(std::uint64_t value) {
  before_value();
  char buffer[24];
  out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void Writer::signed_integer(std::int64_t value) {
  before_value();
  char buffer[24];
  out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void Writer::float32(float value) {
  before_value();
  append_float(out_, value);
}

void Writer::float64(double value) {
  before_value();
  append_double(out_, value);
}

}  // namespace scrivex_core::util::json
