/*
 * Collects, before any page is interpreted, every XObject the pages can reach, by a breadth-first
 * walk. Each page's XObject references seed a queue; each object taken from it is classified from
 * its stream dictionary as an image, a form or neither. A form's own resources add their XObject
 * references to the same queue. A set of queued numbers lets each object in only once, so forms
 * that draw each other still end the walk. Forms naming one indirect resource object share the
 * font and XObject maps resolved from it.
 */
#include "core/pdf/content/xobjects.hpp"

#include <deque>
#include <map>
#include <set>

#include "core/pdf/objects/syntax.hpp"

namespace scrivex_core::pdf {
namespace {

constexpr std::string_view kStreamKeyword = "stream";

// "/Subtype" then any run of white space (or none) and the value.
bool has_subtype(std::string_view text, std::string_view value) {
  constexpr std::string_view kKey = "/Subtype";
  // Every "/Subtype" is tried, not only the first, so a key inside a nested dictionary can also
  // match.
  for (std::size_t key = text.find(kKey); key != std::string_view::npos; key = text.find(kKey, key + 1)) {
    const std::size_t at = skip_pdf_white_space(text, key + kKey.size());
    if (text.substr(at, value.size()) == value) return true;
  }
  return false;
}

// The end of the dictionary opened by "<<" at open: just past its matching
// ">>", or the end of the text when it never closes.
std::size_t dictionary_end(std::string_view text, std::size_t open) {
  // Depth counts "<<" minus ">>", each pair consumed whole. For "<< /A << /B 1 >> >>" from 0 the
  // depth goes 1, 2, 1, 0 and the result is just past the final ">>".
  std::size_t depth = 0;
  for (std::size_t pos = open; pos + 1 < text.size(); ++pos) {
    if (text[pos] == '<' && text[pos + 1] == '<') {
      ++depth;
      ++pos;
    } else if (text[pos] == '>' && text[pos + 1] == '>') {
      ++pos;
      if (--depth == 0) return pos + 1;
    }
  }
  return text.size();
}

Matrix form_matrix(std::string_view dictionary) {
  const auto values = parse_number_array_after(dictionary, "/Matrix");
  // A missing or short /Matrix gives the default Matrix; values past the sixth are ignored.
  if (!values || values->size() < 6) return {};
  const std::vector<float>& m = *values;
  return {m[0], m[1], m[2], m[3], m[4], m[5]};
}

class XObjectReader {
 public:
  explicit XObjectReader(const ObjectIndex& index) : index_(index) {}

  XObjectTable read(const std::vector<PageDictionary>& pages) {
    // Pages sharing one map by pointer are walked once; queued_ would also drop the repeats, this
    // only skips the loop.
    std::set<const NamedRefs*> seen;
    for (const PageDictionary& page : pages) {
      if (seen.insert(page.xobjects.get()).second) enqueue(*page.xobjects);
    }
    while (!pending_.empty()) {
      const std::uint32_t number = pending_.front();
      pending_.pop_front();
      // A number with no indexed object gets no table entry.
      if (const PdfObject* object = index_.find(number)) classify(number, *object);
    }
    // table_ is moved out, so a reader serves one call.
    return std::move(table_);
  }

 private:
  void enqueue(const NamedRefs& refs) {
    for (const auto& [name, number] : refs) {
      if (queued_.insert(number).second) pending_.push_back(number);
    }
  }

  void classify(std::uint32_t number, const PdfObject& object) {
    const std::string_view dictionary = stream_dictionary(object.body());
    XObject xobject;
    if (has_subtype(dictionary, "/Image")) {
      xobject.kind = XObject::Kind::Image;
      xobject.width = parse_number_after(dictionary, "/Width");
      xobject.height = parse_number_after(dictionary, "/Height");
    } else if (has_subtype(dictionary, "/Form")) {
      xobject.kind = XObject::Kind::Form;
      xobject.matrix = form_matrix(dictionary);
      read_form_resources(dictionary, xobject);
    }
    // Neither image nor form still gets a Kind::Other entry, so every indexed number that was
    // queued is in the table.
    table_.emplace(number, std::move(xobject));
  }

  void read_form_resources(std::string_view dictionary, XObject& form) {
    // The shared empty map keeps both fields non-null when the form has no usable resources.
    form.font_refs = empty_;
    form.xobjects = empty_;
    const auto number = parse_direct_ref_after_key(dictionary, "/Resources");
    if (const PdfObject* shared = number ? index_.find(*number) : nullptr) {
      // Forms often share one resource object: read it once.
      auto [at, added] = shared_resources_.try_emplace(shared);
      if (added) at->second = refs_of(shared->text());
      form.has_resources = true;
      std::tie(form.font_refs, form.xobjects) = at->second;
    } else if (const auto inline_text = resources_of(dictionary, index_)) {
      form.has_resources = true;
      std::tie(form.font_refs, form.xobjects) = refs_of(*inline_text);
    }
    // Queuing the form's XObjects here is what carries the walk into nested forms.
    enqueue(*form.xobjects);
  }

  using Refs = std::pair<std::shared_ptr<const NamedRefs>, std::shared_ptr<const NamedRefs>>;
  Refs refs_of(std::string_view resources) const {
    return {std::make_shared<const NamedRefs>(resolve_named_resource_refs(resources, "/Font", index_)),
            std::make_shared<const NamedRefs>(resolve_named_resource_refs(resources, "/XObject", index_))};
  }

  const ObjectIndex& index_;
  XObjectTable table_;
  std::deque<std::uint32_t> pending_;
  std::set<std::uint32_t> queued_;
  std::map<const PdfObject*, Refs> shared_resources_;
  const std::shared_ptr<const NamedRefs> empty_ = std::make_shared<const NamedRefs>();
};

}  // namespace

std::string_view stream_dictionary(std::string_view body) {
  return body.substr(0, body.find(kStreamKeyword));
}

std::optional<std::string_view> resources_of(std::string_view dictionary, const ObjectIndex& index) {
  constexpr std::string_view kKey = "/Resources";
  // Only the first "/Resources" is looked at.
  const std::size_t key = dictionary.find(kKey);
  if (key == std::string_view::npos) return std::nullopt;
  if (const auto number = parse_direct_ref_after_key(dictionary, kKey)) {
    if (const PdfObject* object = index.find(*number)) return object->text();
    // A reference to an object not in the index gives nothing; the text after the key is not tried
    // as inline.
    return std::nullopt;
  }
  const std::size_t open = skip_pdf_white_space(dictionary, key + kKey.size());
  // Anything other than an inline dictionary or a direct reference after the key gives nothing.
  if (dictionary.substr(open, 2) != "<<") return std::nullopt;
  return dictionary.substr(open, dictionary_end(dictionary, open) - open);
}

XObjectTable read_xobjects(const std::vector<PageDictionary>& pages, const ObjectIndex& index) {
  return XObjectReader(index).read(pages);
}

}  // namespace scrivex_core::pdf
