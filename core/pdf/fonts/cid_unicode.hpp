// The Unicode text of CIDs in the Adobe character collections, for
// composite fonts that name a collection and carry no ToUnicode map (CJK
// fonts left unembedded, as dvipdfmx and pTeX write them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace scrivex_core::pdf {

enum class CidCollection : std::uint8_t { None, Cns1, Gb1, Japan1, Korea1 };

// The collection an /Ordering string names ("Japan1"), or None.
CidCollection cid_collection_of(std::string_view ordering);

// The code point of cid in the collection, or 0 when it has none.
char32_t cid_unicode(CidCollection collection, std::uint32_t cid);

namespace detail {
// Generated from packaged data at build time: entry n is CID n's code point.
extern const char32_t kAdobeCNS1Unicode[];
extern const std::size_t kAdobeCNS1Count;
extern const char32_t kAdobeGB1Unicode[];
extern const std::size_t kAdobeGB1Count;
extern const char32_t kAdobeJapan1Unicode[];
extern const std::size_t kAdobeJapan1Count;
extern const char32_t kAdobeKorea1Unicode[];
extern const std::size_t kAdobeKorea1Count;
}  // namespace detail

}  // namespace scrivex_core::pdf
