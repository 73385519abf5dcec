// Key derivation and password checks of the standard security handler:
// MD5 and RC4 up to revision 4, SHA-2 and AES from revision 5.
#include <array>

#include "core/pdf/objects/crypto.hpp"
#include "core/pdf/objects/security_handler.hpp"
#include "core/util/limits.hpp"

namespace scrivex_core::pdf {
namespace {

// Passwords up to revision 4 are padded to 32 bytes with these.
constexpr std::array<unsigned char, 32> kPasswordPadding = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
constexpr std::size_t kPaddedPasswordBytes = kPasswordPadding.size();
// From revision 3 the key hash is repeated, and the RC4 passes over /O
// and /U use the key XORed with each pass number.
constexpr int kKeyHashRepeats = 50;
constexpr int kRc4Passes = 20;
constexpr std::size_t kUserCheckBytes = 16;  // revision 3 and 4 compare this much of /U
// Revisions 5 and 6: UTF-8 passwords of at most 127 bytes; /O and /U hold
// the hash, then the validation salt, then the key salt.
constexpr std::size_t kMaxUtf8PasswordBytes = 127;
constexpr std::size_t kHashBytes = 32;
constexpr std::size_t kSaltBytes = 8;
// The hardened hash of revision 6 runs at least this many rounds, and its
// input is the password, the last digest and the extra data repeated.
constexpr std::size_t kMinHashRounds = 64;
constexpr std::size_t kHashInputRepeats = 64;
constexpr std::size_t kHashExtraRoundBias = 32;

std::string_view padding_view() {
  return {reinterpret_cast<const char*>(kPasswordPadding.data()), kPasswordPadding.size()};
}

std::string padded_password(std::string_view password) {
  std::string padded(password.substr(0, kPaddedPasswordBytes));
  padded.append(padding_view().substr(0, kPaddedPasswordBytes - padded.size()));
  return padded;
}

std::string little_endian(std::uint32_t value) {
  std::string out(4, '\0');
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(value >> (8 * i) & 0xFF);
  return out;
}

std::string xor_key(std::string_view key, int pass) {
  std::string out(key);
  for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) ^ pass);
  return out;
}

// The file key a padded user password gives, up to revision 4.
std::string rc4_file_key(const StandardSecurity& security, std::string_view padded) {
  const bool skip_metadata = security.revision >= 4 && !security.encrypt_metadata;
  std::string hash = crypto::md5({padded, security.owner_hash, little_endian(security.permissions),
                                  security.first_id, skip_metadata ? "\xFF\xFF\xFF\xFF" : ""});
  const std::size_t n = security.key_bytes;
  if (security.revision >= 3) {
    for (int i = 0; i < kKeyHashRepeats; ++i) hash = crypto::md5({std::string_view(hash).substr(0, n)});
  }
  return hash.substr(0, n);
}

// The key opens the file when it re-creates /U.
bool matches_user_hash(const StandardSecurity& security, const std::string& key) {
  if (security.revision == 2) return crypto::rc4(key, padding_view()) == security.user_hash;
  std::string check = crypto::rc4(key, crypto::md5({padding_view(), security.first_id}));
  for (int pass = 1; pass < kRc4Passes; ++pass) check = crypto::rc4(xor_key(key, pass), check);
  return check == std::string_view(security.user_hash).substr(0, kUserCheckBytes);
}

std::optional<std::string> rc4_user_key(const StandardSecurity& security, std::string_view padded) {
  std::string key = rc4_file_key(security, padded);
  if (!matches_user_hash(security, key)) return std::nullopt;
  return key;
}

// The owner password decrypts /O into the padded user password.
std::optional<std::string> rc4_owner_key(const StandardSecurity& security, std::string_view owner) {
  std::string hash = crypto::md5({padded_password(owner)});
  if (security.revision >= 3) {
    for (int i = 0; i < kKeyHashRepeats; ++i) hash = crypto::md5({hash});
  }
  const std::string key = hash.substr(0, security.key_bytes);
  std::string user = security.owner_hash;
  if (security.revision == 2) {
    user = crypto::rc4(key, user);
  } else {
    for (int pass = kRc4Passes - 1; pass >= 0; --pass) user = crypto::rc4(xor_key(key, pass), user);
  }
  return rc4_user_key(security, user);
}

// Revision 5 hashes once with SHA-256; revision 6 hardens it with rounds
// of AES-128 and SHA-256/384/512 chosen by the data, at least 64 rounds
// and then until the last byte of the round's cipher text allows a stop.
std::string password_hash(int revision, std::string_view password, std::string_view salt,
                          std::string_view extra) {
  std::string input = std::string(password).append(salt).append(extra);
  std::string digest = crypto::sha2(256, input);
  if (revision == 5) return digest;
  for (std::size_t round = 1; round <= limits::kMaxPdfPasswordHashRounds; ++round) {
    std::string block = std::string(password).append(digest).append(extra);
    std::string repeated;
    repeated.reserve(block.size() * kHashInputRepeats);
    for (std::size_t i = 0; i < kHashInputRepeats; ++i) repeated += block;
    const std::string_view key = std::string_view(digest).substr(0, crypto::kAesBlockBytes);
    const std::string_view iv =
        std::string_view(digest).substr(crypto::kAesBlockBytes, crypto::kAesBlockBytes);
    const std::string cipher = crypto::aes_cbc_encrypt(key, iv, repeated);
    unsigned sum = 0;
    for (std::size_t i = 0; i < crypto::kAesBlockBytes; ++i) sum += static_cast<unsigned char>(cipher[i]);
    constexpr std::size_t kDigestBits[] = {256, 384, 512};
    digest = crypto::sha2(kDigestBits[sum % 3], cipher);
    const auto last = static_cast<unsigned char>(cipher.back());
    if (round >= kMinHashRounds && last + kHashExtraRoundBias <= round) break;
  }
  return digest.substr(0, kHashBytes);
}

// Checks the password against /U or /O (hash, validation salt, key salt)
// and unwraps /UE or /OE with the key-salt hash.
std::optional<std::string> aes_key(const StandardSecurity& security, std::string_view password,
                                   std::string_view hashes, std::string_view wrapped,
                                   std::string_view extra) {
  const std::string_view validation_salt = hashes.substr(kHashBytes, kSaltBytes);
  const std::string_view key_salt = hashes.substr(kHashBytes + kSaltBytes, kSaltBytes);
  if (password_hash(security.revision, password, validation_salt, extra) != hashes.substr(0, kHashBytes))
    return std::nullopt;
  const std::string unwrap = password_hash(security.revision, password, key_salt, extra);
  return crypto::aes_cbc_decrypt(unwrap, std::string(crypto::kAesBlockBytes, '\0'), wrapped);
}

}  // namespace

std::optional<std::string> file_key_for_password(const StandardSecurity& security,
                                                 std::string_view password) {
  if (security.revision <= 4) {
    if (auto key = rc4_user_key(security, padded_password(password))) return key;
    return rc4_owner_key(security, password);
  }
  password = password.substr(0, kMaxUtf8PasswordBytes);
  if (auto key = aes_key(security, password, security.user_hash, security.user_key, {})) return key;
  return aes_key(security, password, security.owner_hash, security.owner_key, security.user_hash);
}

}  // namespace scrivex_core::pdf
