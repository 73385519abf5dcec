#include "core/pdf/content/content_parser.hpp"

#include <array>
#include <cstdint>
#include <utility>

#include "core/pdf/objects/stream_decode.hpp"
#include "core/pdf/objects/syntax.hpp"
#include "core/util/limits.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::pdf {
namespace {

constexpr bool is_number_char(char c) {
  return is_digit(c) || c == '+' || c == '-' || c == '.';
}
constexpr bool is_octal(char c) {
  return c >= '0' && c <= '7';
}

// Byte classes of the lexer, so that each byte costs one table lookup.
constexpr std::uint8_t kWhiteSpace = 1;
constexpr std::uint8_t kDelimiter = 2;  // white space or a token delimiter
constexpr std::uint8_t kNumberChar = 4;
constexpr std::array<std::uint8_t, 256> kByteClasses = [] {
  std::array<std::uint8_t, 256> classes{};
  for (std::size_t byte = 0; byte < classes.size(); ++byte) {
    const char c = static_cast<char>(byte);
    classes[byte] = static_cast<std::uint8_t>((is_pdf_white_space(c) ? kWhiteSpace : 0) |
                                              (is_token_delimiter(c) ? kDelimiter : 0) |
                                              (is_number_char(c) ? kNumberChar : 0));
  }
  return classes;
}();
constexpr bool has_class(char c, std::uint8_t byte_class) {
  return (kByteClasses[static_cast<unsigned char>(c)] & byte_class) != 0;
}

// Numbers of at most this many digits, one optional sign and one optional
// dot are read while they are scanned: the digits as an exact integer (below
// 2^24) divided by an exact power of ten, the float parse_pdf_float gives.
// Anything else goes to parse_pdf_float.
constexpr std::size_t kMaxExactDigits = 7;
constexpr float kPowersOfTen[kMaxExactDigits + 1] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};

ContentToken end_token() {
  return ContentToken{};
}

// Tokens are built in place and returned by value (no moves of the operand's
// string and vector on the way out).
ContentToken operand_token(Operand::Kind kind) {
  ContentToken token;
  token.kind = ContentToken::Kind::Operand;
  token.operand.kind = kind;
  return token;
}

ContentToken operand_token(Operand::Kind kind, std::string text) {
  ContentToken token = operand_token(kind);
  token.operand.text = std::move(text);
  return token;
}

RawToken raw_token(RawToken::Kind kind, std::string_view bytes = {}) {
  RawToken token;
  token.kind = kind;
  token.bytes = bytes;
  return token;
}

}  // namespace

ContentToken ContentParser::next_operand_or_operator() {
  return token_of(next_raw_token(), 0);
}

RawToken ContentParser::next_raw_token() {
  // White space and comments are skipped here, not in a call: most tokens
  // follow one space.
  char c = 0;
  while (true) {
    if (pos_ >= data_.size()) return raw_token(RawToken::Kind::End);
    c = data_[pos_];
    if (has_class(c, kWhiteSpace)) {
      ++pos_;
    } else if (c == '%') {
      while (pos_ < data_.size() && data_[pos_] != '\n' && data_[pos_] != '\r') ++pos_;
    } else {
      break;
    }
  }
  if (c == '(') {
    ++pos_;
    return raw_token(RawToken::Kind::String, read_literal_string());
  }
  if (has_class(c, kNumberChar)) {
    const std::size_t start = pos_;
    bool exact = true;
    std::uint32_t digits = 0;
    std::size_t count = 0;
    std::size_t fraction = 0;
    // An optional sign, digits, an optional dot and digits; any other
    // number character (a second dot or sign) makes the token inexact.
    auto read_digits = [&](bool after_dot) {
      for (; pos_ < data_.size() && is_digit(data_[pos_]); ++pos_) {
        if (count == kMaxExactDigits) {
          exact = false;
          continue;
        }
        digits = digits * 10 + static_cast<std::uint32_t>(data_[pos_] - '0');
        ++count;
        fraction += after_dot ? 1 : 0;
      }
    };
    if (c == '+' || c == '-') ++pos_;
    read_digits(false);
    if (pos_ < data_.size() && data_[pos_] == '.') {
      ++pos_;
      read_digits(true);
    }
    for (; pos_ < data_.size() && has_class(data_[pos_], kNumberChar); ++pos_) exact = false;
    RawToken token = raw_token(RawToken::Kind::Number);
    if (exact && count > 0) {
      const float value = static_cast<float>(digits) / kPowersOfTen[fraction];
      token.number = c == '-' ? -value : value;
      return token;
    }
    const auto value = parse_pdf_float(data_.substr(start, pos_ - start));
    if (!value) return raw_token(RawToken::Kind::Malformed);
    token.number = *value;
    return token;
  }
  if (c == '/') {
    const std::size_t start = ++pos_;
    while (pos_ < data_.size() && !has_class(data_[pos_], kDelimiter)) ++pos_;
    return raw_token(RawToken::Kind::Name, data_.substr(start, pos_ - start));
  }
  if (c == '<' && (pos_ + 1 >= data_.size() || data_[pos_ + 1] != '<')) {
    const std::size_t start = ++pos_;
    const std::size_t close = data_.find('>', start);
    const std::size_t stop = close == std::string_view::npos ? data_.size() : close;
    pos_ = close == std::string_view::npos ? data_.size() : close + 1;
    return raw_token(RawToken::Kind::HexString, data_.substr(start, stop - start));
  }
  if (c == '[' || c == ']') {
    ++pos_;
    return raw_token(c == '[' ? RawToken::Kind::ArrayOpen : RawToken::Kind::ArrayClose);
  }
  const std::size_t start = pos_;
  while (pos_ < data_.size() && !has_class(data_[pos_], kDelimiter)) ++pos_;
  if (pos_ == start) {
    ++pos_;
    return raw_token(RawToken::Kind::Empty);
  }
  return raw_token(RawToken::Kind::Operator, data_.substr(start, pos_ - start));
}

ContentToken ContentParser::token_of(const RawToken& raw, std::size_t depth) {
  switch (raw.kind) {
    case RawToken::Kind::Number: {
      ContentToken token = operand_token(Operand::Kind::Number);
      token.operand.number = raw.number;
      return token;
    }
    case RawToken::Kind::Name:
      return operand_token(Operand::Kind::Name, util::decode_utf8_lossy(raw.bytes));
    case RawToken::Kind::String: {
      std::string text;
      append_literal_string(text, raw.bytes);
      return operand_token(Operand::Kind::String, std::move(text));
    }
    case RawToken::Kind::HexString:
      return operand_token(Operand::Kind::HexString, decode_hex(raw.bytes));
    case RawToken::Kind::ArrayOpen:
      return read_array(depth + 1);
    case RawToken::Kind::ArrayClose:  // outside an array, a lone delimiter
    case RawToken::Kind::Empty:
      return operand_token(Operand::Kind::Empty);
    case RawToken::Kind::Operator: {
      kept_items_ = 0;
      ContentToken token;
      token.kind = ContentToken::Kind::Operator;
      token.operator_text = raw.bytes;
      return token;
    }
    case RawToken::Kind::End:
    case RawToken::Kind::Malformed:
      break;
  }
  return end_token();
}

ContentToken ContentParser::read_array(std::size_t depth) {
  if (depth > limits::kMaxPdfArrayDepth) return end_token();
  ContentToken array = operand_token(Operand::Kind::Array);
  std::vector<Operand>& items = array.operand.items;
  while (true) {
    const RawToken raw = next_raw_token();
    // An unclosed array ends with the data.
    if (raw.kind == RawToken::Kind::End || raw.kind == RawToken::Kind::ArrayClose) break;
    ContentToken item = token_of(raw, depth);
    if (item.kind == ContentToken::Kind::End) return item;
    if (item.kind == ContentToken::Kind::Operand && kept_items_ < limits::kMaxPdfOperandsPerOperation) {
      items.push_back(std::move(item.operand));
      ++kept_items_;
    }
  }
  return array;
}

// Only finds the end: the bytes an escape consumes after the backslash
// (octal digits, a line feed after a carriage return) are never parentheses.
std::string_view ContentParser::read_literal_string() {
  const std::size_t start = pos_;
  std::size_t nesting = 1;
  while (pos_ < data_.size()) {
    const char c = data_[pos_++];
    if (c == '(') {
      ++nesting;
    } else if (c == ')') {
      if (--nesting == 0) return data_.substr(start, pos_ - 1 - start);
    } else if (c == '\\') {
      if (pos_ >= data_.size()) break;
      ++pos_;
    }
  }
  return data_.substr(start);  // unterminated: the string ends with the data
}

void append_literal_string(std::string& out, std::string_view raw) {
  std::size_t pos = 0;
  while (pos < raw.size()) {
    const std::size_t escape = raw.find('\\', pos);
    out.append(raw.substr(pos, escape == std::string_view::npos ? std::string_view::npos : escape - pos));
    if (escape == std::string_view::npos) return;
    pos = escape + 1;
    if (pos >= raw.size()) return;  // a lone backslash at the end is dropped
    const char e = raw[pos++];
    switch (e) {
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case '\n':
        break;  // a line continuation
      case '\r':
        if (pos < raw.size() && raw[pos] == '\n') ++pos;
        break;
      default:
        if (is_octal(e)) {
          unsigned value = static_cast<unsigned>(e - '0');
          for (int digit = 1; digit < 3 && pos < raw.size() && is_octal(raw[pos]); ++digit) {
            value = value * 8 + static_cast<unsigned>(raw[pos++] - '0');
          }
          out.push_back(static_cast<char>(value > 255 ? 255 : value));
        } else {
          out.push_back(e);
        }
    }
  }
}

std::string name_text(const OperandView& name) {
  return util::decode_utf8_lossy(name.bytes);
}

std::string_view string_bytes(const OperandView& string, std::string& scratch) {
  if (string.kind == Operand::Kind::String && string.bytes.find('\\') == std::string_view::npos)
    return string.bytes;
  scratch.clear();
  if (string.kind == Operand::Kind::HexString) {
    append_hex_bytes(scratch, string.bytes);
  } else {
    append_literal_string(scratch, string.bytes);
  }
  return scratch;
}

namespace {

// The operand of a token that is neither an operator, an array bracket nor
// the end: a number, a name, a string, or Empty for a lone delimiter.
OperandView leaf_operand(const RawToken& raw) {
  OperandView operand;
  switch (raw.kind) {
    case RawToken::Kind::Number:
      operand.kind = Operand::Kind::Number;
      operand.number = raw.number;
      return operand;
    case RawToken::Kind::Name:
      operand.kind = Operand::Kind::Name;
      break;
    case RawToken::Kind::String:
      operand.kind = Operand::Kind::String;
      break;
    case RawToken::Kind::HexString:
      operand.kind = Operand::Kind::HexString;
      break;
    default:
      return operand;
  }
  operand.bytes = raw.bytes;
  return operand;
}

}  // namespace

std::optional<std::string_view> OperationReader::next() {
  operands_.clear();
  items_.clear();
  while (true) {
    const RawToken raw = lexer_.next_raw_token();
    OperandView operand;
    switch (raw.kind) {
      case RawToken::Kind::End:
      case RawToken::Kind::Malformed:
        return std::nullopt;
      case RawToken::Kind::Operator:
        kept_items_ = 0;
        return raw.bytes;
      case RawToken::Kind::ArrayOpen:
        if (!read_array(operand)) return std::nullopt;
        break;
      default:  // outside an array, "]" is a lone delimiter
        operand = leaf_operand(raw);
    }
    if (operands_.size() < limits::kMaxPdfOperandsPerOperation) {
      operands_.push_back(operand);
    } else {
      ++dropped_;
    }
  }
}

// Nested arrays are followed by depth alone; each counts as an item of its
// parent when it closes, as ContentParser counts them.
bool OperationReader::read_array(OperandView& array) {
  static_assert(limits::kMaxPdfArrayDepth >= 1);
  array.kind = Operand::Kind::Array;
  array.first_item = items_.size();
  std::size_t depth = 1;
  auto complete_item = [&](const OperandView& item) {
    if (kept_items_ >= limits::kMaxPdfOperandsPerOperation) {
      ++dropped_;
      return;
    }
    ++kept_items_;
    if (depth == 1) items_.push_back(item);
  };
  OperandView nested;
  nested.kind = Operand::Kind::Array;
  while (true) {
    const RawToken raw = lexer_.next_raw_token();
    switch (raw.kind) {
      case RawToken::Kind::Malformed:
        return false;
      case RawToken::Kind::End:  // unclosed arrays end with the data, innermost first
        while (depth > 1) {
          --depth;
          complete_item(nested);
        }
        array.item_count = items_.size() - array.first_item;
        return true;
      case RawToken::Kind::ArrayClose:
        if (depth == 1) {
          array.item_count = items_.size() - array.first_item;
          return true;
        }
        --depth;
        complete_item(nested);
        break;
      case RawToken::Kind::ArrayOpen:
        if (++depth > limits::kMaxPdfArrayDepth) return false;
        break;
      case RawToken::Kind::Operator:
        kept_items_ = 0;
        break;
      default:
        complete_item(leaf_operand(raw));
    }
  }
}

}  // namespace scrivex_core::pdf
