// The standard security handler: what an encryption dictionary says, and
// the file key a password opens it with (RC4 and AES, revisions 2 to 6).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/pdf/objects/pdf_value.hpp"

namespace scrivex_core::pdf {

// How strings or streams are encrypted: not at all (the /Identity filter),
// RC4 or AES-128 with a key per object, or AES-256 with the file key.
enum class CryptMethod { None, Rc4, Aes128, Aes256 };

// An encryption dictionary the standard handler can use.
struct StandardSecurity {
  int revision = 0;               // /R, 2 to 6
  std::string owner_hash;         // /O: 32 bytes (revisions 2 to 4) or 48
  std::string user_hash;          // /U, the same sizes
  std::string owner_key;          // /OE, 32 bytes (revisions 5 and 6)
  std::string user_key;           // /UE, the same
  std::uint32_t permissions = 0;  // /P as its four bytes
  std::size_t key_bytes = 5;      // the file key's length
  CryptMethod strings = CryptMethod::Rc4;
  CryptMethod streams = CryptMethod::Rc4;
  bool encrypt_metadata = true;
  std::string first_id;  // the first string of the trailer's /ID
};

// The handler's reading of an encryption dictionary and the trailer's
// /ID, or nothing when it cannot use it: another /Filter, an unknown /V or
// /R, hashes of the wrong size, a crypt filter of an unknown kind, or no
// /ID where the key needs one.
std::optional<StandardSecurity> read_standard_security(const PdfValue& dictionary, const PdfValue* id_array);

// The file key that password opens, tried as the user password and then
// as the owner password; nothing when it is neither. Revisions 2 to 4 take
// the bytes as given (at most 32), 5 and 6 UTF-8 (at most 127 bytes).
std::optional<std::string> file_key_for_password(const StandardSecurity& security, std::string_view password);

}  // namespace scrivex_core::pdf
