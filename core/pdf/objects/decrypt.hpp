// Decrypting the strings and streams of an encrypted file's objects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/pdf/objects/object.hpp"
#include "core/pdf/objects/security_handler.hpp"

namespace scrivex_core::pdf {

// Decrypts with the file key, each object under its own number and
// generation. Damaged cipher text never fails: it decrypts to whatever it
// gives, and the readers downstream judge that as any other bad data.
class ObjectDecryptor {
 public:
  ObjectDecryptor(const StandardSecurity& security, std::string file_key)
      : security_(security), file_key_(std::move(file_key)) {}

  // One string or one stream's data of object (number, generation).
  std::string decrypt_string(std::string_view data, std::uint32_t number, std::uint16_t generation) const {
    return decrypt(security_.strings, data, number, generation);
  }
  std::string decrypt_stream(std::string_view data, std::uint32_t number, std::uint16_t generation) const {
    return decrypt(security_.streams, data, number, generation);
  }

  // The object with every string and its stream data decrypted; strings are
  // written back as literal strings when they read as text, else in hex.
  // A stream's data is cut by its /Length (a reference is looked up in
  // objects) when that ends at "endstream", else by the keywords.
  ObjectHandle decrypt_object(const PdfObject& object, const ObjectIndex& objects) const;

 private:
  std::string decrypt(CryptMethod method, std::string_view data, std::uint32_t number,
                      std::uint16_t generation) const;

  StandardSecurity security_;
  std::string file_key_;
};

}  // namespace scrivex_core::pdf
