#include "core/pdf/objects/security_handler.hpp"

namespace scrivex_core::pdf {
namespace {

// Key lengths in bits that revisions 2 to 4 allow: 40 to 128 in steps of 8.
constexpr std::int64_t kMinKeyBits = 40;
constexpr std::int64_t kMaxKeyBits = 128;
constexpr std::size_t kRc4OnlyKeyBytes = 5;  // revision 2 and /V 1: always 40 bits
constexpr std::size_t kAes128KeyBytes = 16;
constexpr std::size_t kAes256KeyBytes = 32;
// /O and /U: a 32-byte hash up to revision 4; from revision 5 a 32-byte
// hash, an 8-byte validation salt and an 8-byte key salt.
constexpr std::size_t kShortHashBytes = 32;
constexpr std::size_t kLongHashBytes = 48;
constexpr std::size_t kWrappedKeyBytes = 32;  // /OE and /UE

std::optional<std::int64_t> integer_entry(const PdfValue& dictionary, std::string_view key) {
  const PdfValue* value = dictionary.find(key);
  if (value == nullptr || value->kind != PdfValue::Kind::Number) return std::nullopt;
  return value->integer;
}

// The first size bytes of a string entry at least that long.
std::optional<std::string> hash_entry(const PdfValue& dictionary, std::string_view key, std::size_t size) {
  const PdfValue* value = dictionary.find(key);
  if (value == nullptr || value->kind != PdfValue::Kind::String || value->text.size() < size)
    return std::nullopt;
  return value->text.substr(0, size);
}

// The method of the crypt filter that /StmF or /StrF names; a missing name
// is the /Identity filter.
std::optional<CryptMethod> crypt_filter_method(const PdfValue& dictionary, std::string_view key) {
  const PdfValue* name = dictionary.find(key);
  if (name == nullptr || name->name() == "Identity") return CryptMethod::None;
  const PdfValue* filters = dictionary.find("CF");
  const PdfValue* filter = filters != nullptr ? filters->find(name->name()) : nullptr;
  if (filter == nullptr) return std::nullopt;
  const PdfValue* method = filter->find("CFM");
  const std::string_view method_name = method != nullptr ? method->name() : "None";
  if (method_name == "None") return CryptMethod::None;
  if (method_name == "V2") return CryptMethod::Rc4;
  if (method_name == "AESV2") return CryptMethod::Aes128;
  if (method_name == "AESV3") return CryptMethod::Aes256;
  return std::nullopt;
}

// Key length and methods by /V: 1 and 2 are RC4 alone, 4 names crypt
// filters with 128-bit keys, 5 names crypt filters with the 256-bit key.
bool read_algorithm(const PdfValue& dictionary, std::int64_t version, StandardSecurity& security) {
  if (version == 1 || version == 2) {
    const std::int64_t bits =
        version == 1 ? kMinKeyBits : integer_entry(dictionary, "Length").value_or(kMinKeyBits);
    if (bits < kMinKeyBits || bits > kMaxKeyBits || bits % 8 != 0) return false;
    security.key_bytes = security.revision == 2 ? kRc4OnlyKeyBytes : static_cast<std::size_t>(bits / 8);
    security.strings = security.streams = CryptMethod::Rc4;
    return true;
  }
  if (version != 4 && version != 5) return false;
  const auto strings = crypt_filter_method(dictionary, "StrF");
  const auto streams = crypt_filter_method(dictionary, "StmF");
  if (!strings || !streams) return false;
  // AES-256 goes with /V 5 only, RC4 and AES-128 with /V 4 only.
  for (CryptMethod method : {*strings, *streams}) {
    if (method != CryptMethod::None && (method == CryptMethod::Aes256) != (version == 5)) return false;
  }
  security.strings = *strings;
  security.streams = *streams;
  security.key_bytes = version == 5 ? kAes256KeyBytes : kAes128KeyBytes;
  if (const PdfValue* flag = dictionary.find("EncryptMetadata");
      flag && flag->kind == PdfValue::Kind::Boolean)
    security.encrypt_metadata = flag->boolean;
  return true;
}

}  // namespace

std::optional<StandardSecurity> read_standard_security(const PdfValue& dictionary, const PdfValue* id_array) {
  const PdfValue* filter = dictionary.find("Filter");
  if (filter == nullptr || filter->name() != "Standard") return std::nullopt;
  const std::int64_t version = integer_entry(dictionary, "V").value_or(0);
  const std::int64_t revision = integer_entry(dictionary, "R").value_or(0);
  const bool long_hashes = revision == 5 || revision == 6;
  if (revision < 2 || revision > 6 || long_hashes != (version == 5)) return std::nullopt;
  StandardSecurity security;
  security.revision = static_cast<int>(revision);
  if (!read_algorithm(dictionary, version, security)) return std::nullopt;
  const std::size_t hash_bytes = long_hashes ? kLongHashBytes : kShortHashBytes;
  auto owner = hash_entry(dictionary, "O", hash_bytes);
  auto user = hash_entry(dictionary, "U", hash_bytes);
  if (!owner || !user) return std::nullopt;
  security.owner_hash = std::move(*owner);
  security.user_hash = std::move(*user);
  if (long_hashes) {
    auto owner_key = hash_entry(dictionary, "OE", kWrappedKeyBytes);
    auto user_key = hash_entry(dictionary, "UE", kWrappedKeyBytes);
    if (!owner_key || !user_key) return std::nullopt;
    security.owner_key = std::move(*owner_key);
    security.user_key = std::move(*user_key);
    return security;
  }
  // Up to revision 4 the key is made of /P and the first /ID string.
  const auto permissions = integer_entry(dictionary, "P");
  if (!permissions || id_array == nullptr || id_array->kind != PdfValue::Kind::Array ||
      id_array->items.empty() || id_array->items.front().kind != PdfValue::Kind::String)
    return std::nullopt;
  security.permissions = static_cast<std::uint32_t>(*permissions);
  security.first_id = id_array->items.front().text;
  return security;
}

}  // namespace scrivex_core::pdf
