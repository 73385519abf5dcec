/*
 * Finds elements in office XML parts by searching for tag text, then turns their content into
 * plain text. tagged_elements walks the text with find_opening and element_at, and element_at
 * pairs an opening tag with its closing tag through find_matching_close, which counts nested
 * elements of the same name. Every result is a view into the caller's text, so that text must
 * outlive it. Attribute values come from tag_attribute on an opening tag, and character data comes
 * from xml_text or run_list_text, which decode entities only after the tags are removed.
 */
#include "core/openxml/xml_scan.hpp"

#include <array>

#include "core/textual/char_reference.hpp"
#include "core/util/strings.hpp"
#include "core/util/unicode.hpp"

namespace scrivex_core::openxml {
namespace {

struct Entity {
  std::string_view reference;
  char character;
};

// No reference here is a prefix of another, so the order xml_unescape tries them in does not
// change its result.
constexpr std::array<Entity, 5> kEntities{{
    {"&amp;", '&'},
    {"&lt;", '<'},
    {"&gt;", '>'},
    {"&quot;", '"'},
    {"&apos;", '\''},
}};

bool is_name_end(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/' || c == '>'; }

// The tag runs from "<" to ">" inclusive, so "/>" leaves "/" second from last: "<a/>" matches and
// "<a>" does not.
bool is_self_closing(std::string_view tag) { return tag.size() >= 2 && tag[tag.size() - 2] == '/'; }

// The next "<" + name at or after pos that names the element whole.
std::size_t find_opening(std::string_view text, std::string_view name, std::size_t pos) {
  // Each "<" that does not open name, such as a closing tag or a longer name, is stepped past by
  // one byte; npos comes back when none remains.
  while (true) {
    pos = text.find('<', pos);
    if (pos == std::string_view::npos || opens_element(text, pos, name)) return pos;
    ++pos;
  }
}

// The "</name>" that closes an element whose content starts at pos. The
// next nested opening is kept between rounds, so each byte is searched once.
std::size_t find_matching_close(std::string_view text, std::string_view name, std::size_t pos) {
  const std::string close = "</" + std::string(name) + ">";
  std::size_t depth = 1;
  // nested and closing are the next candidate opening and closing tags, and whichever comes first
  // is handled; an npos nested compares above any closing, so running out of openings needs no
  // special case.
  std::size_t nested = find_opening(text, name, pos);
  std::size_t closing = text.find(close, pos);
  while (closing != std::string_view::npos) {
    if (nested < closing) {
      const std::size_t nested_end = text.find('>', nested);
      // A self-closing nested element opens and closes at once and leaves depth unchanged.
      if (!is_self_closing(text.substr(nested, nested_end + 1 - nested))) ++depth;
      pos = nested_end + 1;
      nested = find_opening(text, name, pos);
      // The closing found earlier is searched again only when it lay inside the nested tag just
      // skipped.
      if (closing < pos) closing = text.find(close, pos);
      continue;
    }
    // For "<a><a></a></a>" after the first tag, the inner opening raises depth to 2, the first
    // close lowers it to 1, and the second close is returned.
    if (--depth == 0) return closing;
    pos = closing + close.size();
    closing = text.find(close, pos);
    if (nested < pos) nested = find_opening(text, name, pos);
  }
  return closing;
}

}  // namespace

bool opens_element(std::string_view text, std::size_t pos, std::string_view name) {
  // after is just past the name; requiring it inside text means a name ending exactly at the end
  // of text never matches.
  const std::size_t after = pos + 1 + name.size();
  return after < text.size() && text[pos] == '<' && text.substr(pos + 1, name.size()) == name &&
         is_name_end(text[after]);
}

std::optional<TaggedElement> element_at(std::string_view text, std::size_t pos, std::string_view name) {
  const std::size_t tag_end = text.find('>', pos);
  if (tag_end == std::string_view::npos) return std::nullopt;
  const std::string_view tag = text.substr(pos, tag_end + 1 - pos);
  if (is_self_closing(tag)) return TaggedElement{tag, {}, tag_end + 1};
  const std::size_t close = find_matching_close(text, name, tag_end + 1);
  if (close == std::string_view::npos) return std::nullopt;
  // end skips the closing tag, which is name.size() + 3 bytes long counting "</" and ">".
  return TaggedElement{tag, text.substr(tag_end + 1, close - tag_end - 1), close + name.size() + 3};
}

std::vector<TaggedElement> tagged_elements(std::string_view text, std::string_view name) {
  std::vector<TaggedElement> elements;
  std::size_t pos = 0;
  while (true) {
    const std::size_t start = find_opening(text, name, pos);
    if (start == std::string_view::npos) break;
    std::optional<TaggedElement> element = element_at(text, start, name);
    // An unclosed element stops the scan, but the elements found before it are still returned.
    if (!element) break;
    // Resuming at the element's end skips its whole content, so same-name elements nested inside a
    // match are never returned by themselves.
    pos = element->end;
    elements.push_back(*element);
  }
  return elements;
}

std::vector<std::string_view> tagged_ranges(std::string_view text, std::string_view name) {
  std::vector<std::string_view> ranges;
  for (const TaggedElement& element : tagged_elements(text, name)) ranges.push_back(element.content);
  return ranges;
}

std::optional<std::string_view> tag_attribute(std::string_view tag, std::string_view name) {
  std::size_t pos = 0;
  while ((pos = tag.find(name, pos)) != std::string_view::npos) {
    const std::size_t after = pos + name.size();
    // The name must follow white space, so a search for "id" skips "r:id" and "xid"; position 0
    // holds "<" and never qualifies.
    const bool starts_name = pos > 0 && (tag[pos - 1] == ' ' || tag[pos - 1] == '\t' || tag[pos - 1] == '\n' ||
                                         tag[pos - 1] == '\r');
    // Only name="value" or name='value' with no space around "=" is accepted; any other occurrence
    // moves the search on.
    if (starts_name && after + 1 < tag.size() && tag[after] == '=' && (tag[after + 1] == '"' || tag[after + 1] == '\'')) {
      const std::size_t end = tag.find(tag[after + 1], after + 2);
      if (end == std::string_view::npos) return std::nullopt;
      return tag.substr(after + 2, end - after - 2);
    }
    pos = after;
  }
  return std::nullopt;
}

std::string xml_unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    bool decoded = false;
    if (text[pos] == '&') {
      for (const Entity& entity : kEntities) {
        // An "&" that starts none of the five references is copied as is, so "&#65;" and "&nbsp;"
        // survive.
        if (text.substr(pos, entity.reference.size()) == entity.reference) {
          out.push_back(entity.character);
          pos += entity.reference.size();
          decoded = true;
          break;
        }
      }
    }
    if (!decoded) out.push_back(text[pos++]);
  }
  return out;
}

std::string xml_text(std::string_view markup, std::span<const std::string_view> space_tags) {
  std::string characters;
  characters.reserve(markup.size());
  std::size_t pos = 0;
  while (pos < markup.size()) {
    if (markup[pos] != '<') {
      characters.push_back(markup[pos++]);
      continue;
    }
    const std::size_t tag_end = markup.find('>', pos);
    // A "<" with no ">" ends the text, and everything after it is dropped.
    if (tag_end == std::string_view::npos) break;
    for (std::string_view name : space_tags) {
      // A closing tag has "/" right after "<" and never matches, so only opening and self-closing
      // tags add a space.
      if (opens_element(markup, pos, name)) characters.push_back(' ');
    }
    pos = tag_end + 1;
  }
  std::string out;
  out.reserve(characters.size());
  pos = 0;
  while (pos < characters.size()) {
    if (characters[pos] == '&' && pos + 1 < characters.size() && characters[pos + 1] == '#') {
      if (auto reference = textual::detail::decode_character_reference(characters, pos)) {
        out += reference->text;
        pos = reference->end;
        continue;
      }
    }
    // Otherwise the bytes up to the next "&" are unescaped as one chunk; searching from pos + 1
    // keeps a named entity or an undecodable "&#" at pos inside its chunk. Each chunk is decoded
    // once, so what one reference produces is never read again as part of another.
    const std::size_t amp = characters.find('&', pos + 1);
    const std::size_t stop = amp == std::string::npos ? characters.size() : amp;
    out += xml_unescape(std::string_view(characters).substr(pos, stop - pos));
    pos = stop;
  }
  return out;
}

std::string run_list_text(const std::vector<std::string_view>& slices) {
  std::string joined;
  // Each slice is unescaped by itself, so a reference split across two slices stays undecoded.
  for (std::string_view slice : slices) joined += xml_unescape(slice);
  return util::collapse_white_space(joined);
}

}  // namespace scrivex_core::openxml
