// The token reader of content streams, also used for the title, /Differences
// and /W arrays.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace scrivex_core::pdf {

struct Operand {
  enum class Kind { Number, Name, String, HexString, Array, Empty };
  Kind kind = Kind::Empty;
  float number = 0;
  std::string text;            // name text (lossy UTF-8, no slash) or string bytes
  std::vector<Operand> items;  // array elements

  bool is_number() const { return kind == Kind::Number; }
  bool is_name() const { return kind == Kind::Name; }
  bool is_string() const { return kind == Kind::String || kind == Kind::HexString; }
  bool is_array() const { return kind == Kind::Array; }
};

struct ContentToken {
  enum class Kind { Operand, Operator, End };
  Kind kind = Kind::End;
  Operand operand;  // for Kind::Operand
  // For Kind::Operator: its bytes, a view of the parser's data. Operators
  // are ASCII; other bytes are kept as they are and match no operator.
  std::string_view operator_text;
};

// One lexical token, viewing the data; nothing is decoded or allocated.
struct RawToken {
  enum class Kind { Number, Name, String, HexString, ArrayOpen, ArrayClose, Empty, Operator, End, Malformed };
  Kind kind = Kind::End;
  float number = 0;
  // Name: the bytes after the slash. String: the bytes between the outer
  // parentheses, escapes not applied. HexString: the text between "<" and
  // ">". Operator: its bytes.
  std::string_view bytes;
};

// Reads tokens from a byte buffer. Dictionaries are not parsed: "<<" gives
// an empty operand and then a hex string of the dictionary text. A malformed
// number ("-", "1.2.3") or arrays nested too deeply give the end, which stops
// the reading of the stream. Array items past a budget per operator are
// read and dropped.
class ContentParser {
 public:
  explicit ContentParser(std::string_view data, std::size_t position = 0) : data_(data), pos_(position) {}

  ContentToken next_operand_or_operator();
  std::size_t position() const { return pos_; }

  // The next token alone: "[" and "]" come as tokens of their own, a stray
  // ">" or other lone delimiter as Empty, the end of the data as End and a
  // malformed number as Malformed.
  RawToken next_raw_token();

 private:
  ContentToken token_of(const RawToken& raw, std::size_t depth);
  std::string_view read_literal_string();
  ContentToken read_array(std::size_t depth);

  std::string_view data_;
  std::size_t pos_;
  std::size_t kept_items_ = 0;  // array items kept since the last operator
};

// The bytes of a literal string: raw is RawToken::bytes of a String token.
void append_literal_string(std::string& out, std::string_view raw);

// An operand of an operation, viewing the stream data.
struct OperandView {
  Operand::Kind kind = Operand::Kind::Empty;
  float number = 0;
  std::string_view bytes;      // as in RawToken: names and strings undecoded
  std::size_t first_item = 0;  // Array: its kept items are OperationReader::items() from here
  std::size_t item_count = 0;

  bool is_number() const { return kind == Operand::Kind::Number; }
  bool is_name() const { return kind == Operand::Kind::Name; }
  bool is_string() const { return kind == Operand::Kind::String || kind == Operand::Kind::HexString; }
  bool is_array() const { return kind == Operand::Kind::Array; }
};

// The text of a name operand (lossy UTF-8).
std::string name_text(const OperandView& name);
// The bytes of a string operand: a view of the data when nothing needs
// decoding, else decoded into scratch.
std::string_view string_bytes(const OperandView& string, std::string& scratch);

// Reads a content stream one operation at a time, with the tokens and
// limits of ContentParser: the operands since the last operator (those past
// the limit per operation dropped), then the operator. Only the direct items
// of arrays are kept (a nested array is an item without items). Buffers are
// reused, so an operation allocates nothing once they have grown.
class OperationReader {
 public:
  explicit OperationReader(std::string_view data) : lexer_(data) {}

  // The next operator, or nothing at the end (a malformed number or arrays
  // nested too deeply end the stream; operands after the last operator are
  // dropped). Views of the previous operation are invalid afterwards.
  std::optional<std::string_view> next();
  std::span<const OperandView> operands() const { return operands_; }
  std::span<const OperandView> items(const OperandView& array) const {
    return std::span<const OperandView>(items_).subspan(array.first_item, array.item_count);
  }
  // Operands and array items read past the limit per operation and dropped, so far.
  std::size_t dropped_operands() const { return dropped_; }

 private:
  bool read_array(OperandView& array);

  ContentParser lexer_;
  std::vector<OperandView> operands_;
  std::vector<OperandView> items_;
  std::size_t kept_items_ = 0;  // array items kept since the last operator
  std::size_t dropped_ = 0;
};

}  // namespace scrivex_core::pdf
