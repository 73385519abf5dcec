// The XObjects pages draw with "Do": images and forms, read once for the
// whole document before pages are extracted in parallel.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/pdf/content/graphics_state.hpp"
#include "core/pdf/content/text_runs.hpp"
#include "core/pdf/objects/lookups.hpp"
#include "core/pdf/objects/object.hpp"
#include "core/pdf/objects/page_dictionary.hpp"

namespace scrivex_core::pdf {

struct XObject {
  enum class Kind { Other, Image, Form };
  Kind kind = Kind::Other;
  // Image: /Width and /Height when given.
  std::optional<float> width;
  std::optional<float> height;
  // Form: its matrix and its own resources. Without its own /Resources the
  // form reads the resources of whatever draws it.
  Matrix matrix;
  bool has_resources = false;
  std::shared_ptr<const NamedRefs> font_refs;  // never null
  std::shared_ptr<const NamedRefs> xobjects;   // never null
  // The decoders of font_refs, filled once the document's fonts are built.
  std::shared_ptr<const PageFontMap> fonts;
};

// Every XObject any page can reach, directly or through forms, by object number.
using XObjectTable = std::unordered_map<std::uint32_t, XObject>;

// Reads the XObjects the pages name and, through their resources, the ones
// forms name, each object once (forms drawing each other included). Only
// dictionaries are read; form streams are decoded by the pages that draw them.
XObjectTable read_xobjects(const std::vector<PageDictionary>& pages, const ObjectIndex& index);

// The dictionary of a stream object: its body up to the "stream" keyword
// (all of it for an object without a stream).
std::string_view stream_dictionary(std::string_view body);

// The resource dictionary a dictionary names with /Resources: the indirect
// object's text, or the inline "<< ... >>" (nesting followed); nothing when
// the key is missing or malformed. Lookups for "/Font" or "/XObject" must
// start here, not in the whole dictionary: "/Type /XObject" would match.
std::optional<std::string_view> resources_of(std::string_view dictionary, const ObjectIndex& index);

}  // namespace scrivex_core::pdf
