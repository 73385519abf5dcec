/*
 * Reads each page's entries, inherited ones included, using one DictionaryReader for all pages, so
 * values read from shared ancestors and resource objects are kept and reused. For each key,
 * holder_of picks the text that answers it: the page itself, or else the first ancestor whose text
 * has the key. value_of then parses that text, and memoised keeps the parse for each shared holder
 * object. Fonts and XObjects come from the page's indirect /Resources object when there is one,
 * and otherwise from whichever text holds /Font or /XObject.
 */
#include "core/pdf/objects/page_dictionary.hpp"

#include <array>
#include <map>
#include <utility>

namespace scrivex_core::pdf {
namespace {

// The Key values index kKeyText and form half of the holds_ and chain_holders_ map keys; kKeyCount
// sizes the array, so a new key needs an entry in both the enum and the array.
enum Key : std::size_t { kMediaBox, kRotate, kResources, kFont, kXObject, kContents, kKeyCount };
constexpr std::array<std::string_view, kKeyCount> kKeyText = {"/MediaBox", "/Rotate", "/Resources",
                                                              "/Font",     "/XObject", "/Contents"};

using SharedRefs = std::shared_ptr<const NamedRefs>;
using SharedNumbers = std::shared_ptr<const std::vector<std::uint32_t>>;

// Memos keyed by the object whose text a value was read from.
template <typename T>
using ByObject = std::map<const PdfObject*, T>;

class DictionaryReader {
 public:
  explicit DictionaryReader(const ObjectIndex& index) : index_(index) {}

  PageDictionary read(const PageSeed& seed) {
    PageDictionary page;
    // The trim to four numbers happens inside the parse, so every page sharing a memoised box gets
    // the same trimmed array.
    page.media_box = value_of(seed, kMediaBox, media_boxes_, [](std::string_view text) {
      auto values = parse_number_array_after(text, kKeyText[kMediaBox]);
      if (values && values->size() > 4) values->resize(4);  // the rest is never read
      return values;
    });
    page.rotate = value_of(seed, kRotate, rotations_, [](std::string_view text) {
      return parse_number_after(text, kKeyText[kRotate]);
    });
    page.contents = value_of(seed, kContents, contents_, [](std::string_view text) {
      return std::make_shared<const std::vector<std::uint32_t>>(parse_refs_after_key(text, kKeyText[kContents]));
    });
    // A page with /Contents nowhere gets the one shared empty vector, which keeps the header's
    // never-null promise.
    if (!page.contents) page.contents = empty_numbers_;
    const PdfObject* resources = resource_object(seed);
    page.fonts = resource_refs(seed, resources, kFont);
    page.xobjects = resource_refs(seed, resources, kXObject);
    return page;
  }

 private:
  // The object whose text answers key for this page: the page itself when
  // its own text holds the key, else the nearest ancestor that does.
  const PdfObject* holder_of(const PageSeed& seed, Key key) {
    // A page's own text is read by that page only: nothing to remember.
    if (seed.page->text().find(kKeyText[key]) != std::string_view::npos) return seed.page.get();
    // Pages under one parent share one AncestorChain pointer, so the walk runs once per chain and
    // key. A chain where no ancestor holds the key keeps null, so later pages skip the walk as
    // well.
    auto [at, added] = chain_holders_.try_emplace({seed.ancestors.get(), key}, nullptr);
    if (added) {
      for (const ObjectHandle& ancestor : *seed.ancestors) {
        if (!holds(*ancestor, key)) continue;
        at->second = ancestor.get();
        break;
      }
    }
    return at->second;
  }

  // Caches, for each object and key, whether the key appears in its text, so an ancestor that sits
  // in several chains (the root, say) is searched only once for each key.
  bool holds(const PdfObject& object, Key key) {
    auto [at, added] = holds_.try_emplace({&object, key}, false);
    if (added) at->second = object.text().find(kKeyText[key]) != std::string_view::npos;
    return at->second;
  }

  // parse applied to the holder's text; read once per shared holder.
  template <typename T, typename Parse>
  T value_of(const PageSeed& seed, Key key, ByObject<T>& memo, Parse parse) {
    // A missing key gives T{}, which is an empty optional or a null pointer for the types read
    // here. The page's own text is parsed each time without a memo, since no other page reads it.
    const PdfObject* holder = holder_of(seed, key);
    if (holder == nullptr) return T{};
    if (holder == seed.page.get()) return parse(holder->text());
    return memoised(*holder, memo, parse);
  }

  template <typename T, typename Parse>
  T memoised(const PdfObject& object, ByObject<T>& memo, Parse parse) {
    // try_emplace creates the slot before parsing, so an empty parse result is remembered too and
    // is never retried.
    auto [at, added] = memo.try_emplace(&object);
    if (added) at->second = parse(object.text());
    return at->second;
  }

  // The page's indirect /Resources object, or null when its resources are
  // inline or absent (then the dictionary itself is the resource text).
  const PdfObject* resource_object(const PageSeed& seed) {
    const auto number = value_of(seed, kResources, resource_numbers_, [](std::string_view text) {
      return parse_direct_ref_after_key(text, kKeyText[kResources]);
    });
    // A reference to an object missing from the index also gives null, so that page falls back to
    // reading /Font and /XObject from the dictionary text.
    return number ? index_.find(*number) : nullptr;
  }

  SharedRefs resource_refs(const PageSeed& seed, const PdfObject* resources, Key key) {
    // Fonts and XObjects need separate memos: one holder object yields different refs for each
    // key, so a shared memo would return the font refs for the XObject lookup.
    ByObject<SharedRefs>& memo = key == kFont ? fonts_ : xobjects_;
    auto parse = [&](std::string_view text) {
      return std::make_shared<const NamedRefs>(resolve_named_resource_refs(text, kKeyText[key], index_));
    };
    // With an indirect resource object, the memo is keyed by that object, so every page that
    // points at it shares one parse.
    SharedRefs refs = resources != nullptr ? memoised(*resources, memo, parse) : value_of(seed, key, memo, parse);
    return refs != nullptr ? refs : empty_refs_;
  }

  const ObjectIndex& index_;
  std::map<std::pair<const PdfObject*, Key>, bool> holds_;
  std::map<std::pair<const AncestorChain*, Key>, const PdfObject*> chain_holders_;
  ByObject<std::optional<std::vector<float>>> media_boxes_;
  ByObject<std::optional<float>> rotations_;
  ByObject<std::optional<std::uint32_t>> resource_numbers_;
  ByObject<SharedNumbers> contents_;
  ByObject<SharedRefs> fonts_;
  ByObject<SharedRefs> xobjects_;
  const SharedRefs empty_refs_ = std::make_shared<const NamedRefs>();
  const SharedNumbers empty_numbers_ = std::make_shared<const std::vector<std::uint32_t>>();
};

}  // namespace

std::vector<PageDictionary> read_page_dictionaries(const std::vector<PageSeed>& pages,
                                                   const ObjectIndex& index) {
  DictionaryReader reader(index);
  std::vector<PageDictionary> dictionaries;
  dictionaries.reserve(pages.size());
  // Pages are read in seed order, and each page's result lands at the same index.
  for (const PageSeed& seed : pages) dictionaries.push_back(reader.read(seed));
  return dictionaries;
}

}  // namespace scrivex_core::pdf
