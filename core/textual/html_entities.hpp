// The named character references of HTML, generated at build time from a
// packaged copy of the list (cmake/html_entities.cmake).
#pragma once

#include <span>
#include <string_view>

namespace scrivex_core::textual::detail {

struct NamedReference {
  std::string_view name;    // without its ";"
  std::u32string_view text;  // one or two code points
};

// Every reference, sorted by name in byte order.
std::span<const NamedReference> named_references();

}  // namespace scrivex_core::textual::detail
