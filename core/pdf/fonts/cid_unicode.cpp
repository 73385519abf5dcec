/*
 * Maps an /Ordering string to one of four Adobe collections and looks a CID up in that
 * collection's generated table, giving 0 for no collection or a CID at or past the table's count.
 */
#include "core/pdf/fonts/cid_unicode.hpp"

namespace scrivex_core::pdf {

CidCollection cid_collection_of(std::string_view ordering) {
  if (ordering == "CNS1") return CidCollection::Cns1;
  if (ordering == "GB1") return CidCollection::Gb1;
  if (ordering == "Japan1") return CidCollection::Japan1;
  if (ordering == "Korea1") return CidCollection::Korea1;
  // Any other ordering, the empty one too, is None, for which cid_unicode gives 0 for every CID.
  return CidCollection::None;
}

char32_t cid_unicode(CidCollection collection, std::uint32_t cid) {
  auto at = [cid](const char32_t* table, std::size_t count) { return cid < count ? table[cid] : U'\0'; };
  switch (collection) {
    case CidCollection::Cns1:
      return at(detail::kAdobeCNS1Unicode, detail::kAdobeCNS1Count);
    case CidCollection::Gb1:
      return at(detail::kAdobeGB1Unicode, detail::kAdobeGB1Count);
    case CidCollection::Japan1:
      return at(detail::kAdobeJapan1Unicode, detail::kAdobeJapan1Count);
    case CidCollection::Korea1:
      return at(detail::kAdobeKorea1Unicode, detail::kAdobeKorea1Count);
    case CidCollection::None:
      break;
  }
  return U'\0';
}

}  // namespace scrivex_core::pdf
