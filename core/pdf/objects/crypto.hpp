// The hashes and ciphers of the standard security handler, over bytes held
// in strings. Thin wrappers over Nettle: no cipher or hash is written here.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace scrivex_core::pdf::crypto {

inline constexpr std::size_t kAesBlockBytes = 16;

// MD5 of the parts, concatenated (16 bytes).
std::string md5(std::initializer_list<std::string_view> parts);
// SHA-256, SHA-384 or SHA-512 of data, chosen by the digest size in bits.
std::string sha2(std::size_t bits, std::string_view data);
// RC4 of data under key (1 to 256 bytes); the same call encrypts and decrypts.
std::string rc4(std::string_view key, std::string_view data);
// AES-CBC with a 16- or 32-byte key and a 16-byte IV over whole blocks (the
// caller trims data to a multiple of 16 bytes); no padding is added or removed.
std::string aes_cbc_decrypt(std::string_view key, std::string_view iv, std::string_view data);
std::string aes_cbc_encrypt(std::string_view key, std::string_view iv, std::string_view data);

}  // namespace scrivex_core::pdf::crypto
