// Where elements close, found for every element of a name in one pass, so
// that text with many more openings than closings costs linear time rather
// than a scan to the end per opening.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace scrivex_core::textual {

// The closing tags of a lower-cased text, by element name. An element whose
// opening tag ends just before `from` closes at the first "</name>" where
// the count of "<name" openings (not self-closing) and closings after `from`
// comes back to zero; an opening tag is searched past as a whole, so
// "</name>" inside one does not count.
class ElementClosings {
 public:
  explicit ElementClosings(std::string_view lowered);

  struct Match {
    std::optional<std::size_t> close;  // where the closing tag starts
    bool none_left = false;            // no "</name>" follows `from` at all
  };
  // `name` is lower-cased and holds no "/".
  Match find(std::string_view name, std::size_t from);

 private:
  enum class Kind { Opening, SelfClosing, Closing };
  // One "<name" opening or "</name>" closing, in text order.
  struct Token {
    std::size_t start;
    std::size_t end;  // just past the token (past the ">" of an opening tag)
    Kind kind;
  };
  struct Name {
    std::vector<Token> tokens;
    std::optional<std::size_t> last_close;  // start of the last "</name>" of all
    // For each token, the index of the closing token that brings depth 1,
    // counted from just before it, to 0; tokens.size() when none does.
    std::vector<std::size_t> match;
    bool counted = false;
  };
  void count(Name& name) const;

  std::string_view lowered_;
  std::unordered_map<std::string_view, Name> names_;
};

}  // namespace scrivex_core::textual
