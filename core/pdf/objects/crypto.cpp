/*
 * Wraps Nettle's MD5, SHA-2, RC4 and AES-CBC routines behind calls that take and return bytes held
 * in strings, so callers never handle a context. The byte-pointer overloads bridge std::string and
 * Nettle's uint8_t buffers.
 */
#include "core/pdf/objects/crypto.hpp"

#include <nettle/aes.h>
#include <nettle/arcfour.h>
#include <nettle/cbc.h>
#include <nettle/md5.h>
#include <nettle/nettle-meta.h>
#include <nettle/sha2.h>

#include <cassert>
#include <cstdint>

namespace scrivex_core::pdf::crypto {
namespace {

const std::uint8_t* bytes(std::string_view data) {
  return reinterpret_cast<const std::uint8_t*>(data.data());
}

std::uint8_t* bytes(std::string& data) {
  return reinterpret_cast<std::uint8_t*>(data.data());
}

// AES-CBC through Nettle's cipher table, which picks the key size and
// gives both directions without casting function types.
std::string aes_cbc(std::string_view key, std::string_view iv, std::string_view data, bool encrypt) {
  assert(key.size() == AES128_KEY_SIZE || key.size() == AES256_KEY_SIZE);
  assert(iv.size() == kAesBlockBytes && data.size() % kAesBlockBytes == 0);
  const nettle_cipher& aes = key.size() == AES128_KEY_SIZE ? nettle_aes128 : nettle_aes256;
  // One context of the larger type holds either key schedule, and the cipher table's functions
  // take it untyped.
  aes256_ctx context;  // the larger of the two schedules
  static_assert(sizeof(aes128_ctx) <= sizeof(aes256_ctx));
  (encrypt ? aes.set_encrypt_key : aes.set_decrypt_key)(&context, bytes(key));
  // Nettle's CBC calls overwrite the IV buffer with the last ciphertext block, so a copy is
  // chained and the caller's IV is left as it was.
  std::string chain(iv);
  std::string out(data.size(), '\0');
  (encrypt ? cbc_encrypt : cbc_decrypt)(&context, encrypt ? aes.encrypt : aes.decrypt, kAesBlockBytes,
                                        bytes(chain), out.size(), bytes(out), bytes(data));
  return out;
}

}  // namespace

std::string md5(std::initializer_list<std::string_view> parts) {
  md5_ctx context;
  md5_init(&context);
  // The parts are hashed in order as one message, so md5({a, b}) equals the MD5 of a followed by
  // b.
  for (std::string_view part : parts) md5_update(&context, part.size(), bytes(part));
  std::string digest(MD5_DIGEST_SIZE, '\0');
  md5_digest(&context, digest.size(), bytes(digest));
  return digest;
}

std::string sha2(std::size_t bits, std::string_view data) {
  // The digest is bits / 8 bytes long: 32, 48 or 64.
  std::string digest(bits / 8, '\0');
  if (bits == 256) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, data.size(), bytes(data));
    sha256_digest(&context, digest.size(), bytes(digest));
  } else {
    assert(bits == 384 || bits == 512);
    sha512_ctx context;
    // SHA-384 runs on the SHA-512 context, with its own initial values and a shorter output.
    bits == 384 ? sha384_init(&context) : sha512_init(&context);
    sha512_update(&context, data.size(), bytes(data));
    bits == 384 ? sha384_digest(&context, digest.size(), bytes(digest))
                : sha512_digest(&context, digest.size(), bytes(digest));
  }
  return digest;
}

std::string rc4(std::string_view key, std::string_view data) {
  assert(key.size() >= ARCFOUR_MIN_KEY_SIZE && key.size() <= ARCFOUR_MAX_KEY_SIZE);
  arcfour_ctx context;
  arcfour_set_key(&context, key.size(), bytes(key));
  // RC4 XORs a key stream into the data, so encrypting and decrypting are one call. Each call
  // starts from a fresh key schedule.
  std::string out(data.size(), '\0');
  arcfour_crypt(&context, out.size(), bytes(out), bytes(data));
  return out;
}

std::string aes_cbc_decrypt(std::string_view key, std::string_view iv, std::string_view data) {
  return aes_cbc(key, iv, data, false);
}

std::string aes_cbc_encrypt(std::string_view key, std::string_view iv, std::string_view data) {
  return aes_cbc(key, iv, data, true);
}

}  // namespace scrivex_core::pdf::crypto
