// Opening an encrypted file: finding its encryption dictionary, checking the
// password and decrypting the objects found by the scan.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/error.hpp"
#include "core/pdf/objects/object.hpp"
#include "core/pdf/objects/security_handler.hpp"

namespace scrivex_core::pdf {

// What the standard handler reads from a file: the encryption dictionary
// named by the last trailer (a "trailer" dictionary or a cross-reference
// stream) that names one, with the trailer's /ID.
struct FileSecurity {
  StandardSecurity security;
  std::optional<std::uint32_t> dictionary_object;  // when the trailer refers to it
};

// Nothing when no trailer names /Encrypt, or the dictionary it names is
// missing or one the standard handler cannot use. index holds scanned.
std::optional<FileSecurity> find_file_security(std::string_view data,
                                               const std::vector<ObjectHandle>& scanned,
                                               const ObjectIndex& index);

// When the last trailer (a "trailer" dictionary or a cross-reference stream)
// that names /Encrypt names one the standard handler can use, replaces every
// object of scanned (objects viewing data, in file order) by its decrypted
// form, except the encryption dictionary and cross-reference streams; object
// streams are expanded afterwards from the decrypted data. The password, or
// the empty one without it, is tried as the user and then as the owner
// password; when it opens neither, fails with "document is encrypted and the
// password is missing or wrong". Files without a usable standard handler are
// left as they are.
[[nodiscard]] Result<bool> decrypt_scanned_objects(std::string_view data, std::vector<ObjectHandle>& scanned,
                                                   const std::optional<std::string>& password);

}  // namespace scrivex_core::pdf
