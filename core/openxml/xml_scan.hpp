// Substring scanning of the XML parts of office packages. There is no XML
// parser: elements are found by their opening and closing tag text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace scrivex_core::openxml {

// One element found by the scanners below: its opening tag, "<" to ">", the
// text between that tag and its closing tag (empty for a self-closing tag),
// and the position just after the element.
struct TaggedElement {
  std::string_view tag;
  std::string_view content;
  std::size_t end = 0;
};

// Whether the tag at pos ("<" + name) names the element name whole: the
// next character is white space, "/" or ">", so "w:t" does not match
// "<w:tab/>".
bool opens_element(std::string_view text, std::size_t pos, std::string_view name);

// The element opening at pos, which opens_element has matched: a
// self-closing tag ends there, otherwise the content runs to the closing tag
// that matches it, counting elements of the same name nested inside. Absent
// when the tag or the element does not close.
std::optional<TaggedElement> element_at(std::string_view text, std::size_t pos, std::string_view name);

// The outermost elements named name in document order. The scan stops at
// the first element that does not close.
std::vector<TaggedElement> tagged_elements(std::string_view text, std::string_view name);

// The contents of tagged_elements alone.
std::vector<std::string_view> tagged_ranges(std::string_view text, std::string_view name);

// The value of attribute name in an opening tag, as written.
std::optional<std::string_view> tag_attribute(std::string_view tag, std::string_view name);

// Decodes &amp; &lt; &gt; &quot; &apos; in one pass, so "&amp;lt;" gives
// "&lt;". Numeric references and other "&" sequences stay as they are.
std::string xml_unescape(std::string_view text);

// The character data of markup: every tag removed, each tag named in
// space_tags (opening or self-closing) replaced by a space, and then the
// predefined entities and numeric character references decoded once.
std::string xml_text(std::string_view markup, std::span<const std::string_view> space_tags);

// The slices unescaped and concatenated without separator, then their words
// joined by single spaces; may be empty.
std::string run_list_text(const std::vector<std::string_view>& slices);

}  // namespace scrivex_core::openxml
