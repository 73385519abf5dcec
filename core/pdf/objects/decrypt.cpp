#include "core/pdf/objects/decrypt.hpp"

#include <algorithm>

#include "core/pdf/objects/crypto.hpp"
#include "core/pdf/objects/pdf_value.hpp"
#include "core/pdf/objects/syntax.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::pdf {
namespace {

constexpr std::string_view kStream = "stream";
constexpr std::string_view kEndStream = "endstream";
// An object key is the file key, three bytes of the object number and two
// of the generation (and "sAlT" for AES) hashed, at most 16 bytes of it.
constexpr std::size_t kObjectNumberBytes = 3;
constexpr std::size_t kGenerationBytes = 2;
constexpr std::size_t kObjectKeyExtraBytes = 5;
constexpr std::size_t kMaxObjectKeyBytes = 16;
constexpr std::string_view kAesSalt = "sAlT";

std::string low_bytes(std::uint32_t value, std::size_t count) {
  std::string out(count, '\0');
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char>(value >> (8 * i) & 0xFF);
  return out;
}

// AES data is the IV and whole blocks, the last ending in its padding. A
// partial last block is dropped and a padding that does not read as one is
// kept, so damaged data still gives its readable part.
std::string aes_decrypt(std::string_view key, std::string_view data) {
  if (data.size() < 2 * crypto::kAesBlockBytes) return {};
  const std::string_view iv = data.substr(0, crypto::kAesBlockBytes);
  std::string_view blocks = data.substr(crypto::kAesBlockBytes);
  blocks.remove_suffix(blocks.size() % crypto::kAesBlockBytes);
  std::string plain = crypto::aes_cbc_decrypt(key, iv, blocks);
  const std::size_t padding = static_cast<unsigned char>(plain.back());
  if (padding >= 1 && padding <= crypto::kAesBlockBytes &&
      std::all_of(plain.end() - static_cast<std::ptrdiff_t>(padding), plain.end(),
                  [&](char c) { return static_cast<unsigned char>(c) == padding; })) {
    plain.resize(plain.size() - padding);
  }
  return plain;
}

// A decrypted string as a token: literal when it is text without control
// characters other than white space (as a writer would have put it), hex
// otherwise, so no reader downstream meets raw binary in a dictionary.
void append_string_token(std::string& out, std::string_view bytes) {
  const bool text = util::is_valid_utf8(bytes) && std::none_of(bytes.begin(), bytes.end(), [](char c) {
                      return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
                    });
  if (!text) {
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    out.push_back('<');
    for (char c : bytes) {
      out.push_back(kHexDigits[static_cast<unsigned char>(c) >> 4]);
      out.push_back(kHexDigits[static_cast<unsigned char>(c) & 0x0F]);
    }
    out.push_back('>');
    return;
  }
  out.push_back('(');
  for (char c : bytes) {
    if (c == '\\' || c == '(' || c == ')') out.push_back('\\');
    if (c == '\r' || c == '\n') {
      out += c == '\r' ? "\\r" : "\\n";
      continue;
    }
    out.push_back(c);
  }
  out.push_back(')');
}

// Whether the "stream" at pos is the keyword that starts stream data.
bool is_stream_keyword(std::string_view body, std::size_t pos) {
  return body.substr(pos, kStream.size()) == kStream &&
         (pos == 0 || is_pdf_white_space(body[pos - 1]) || body[pos - 1] == '>');
}

// The value of a whole-number /Length, written directly or in the object a
// reference names.
std::optional<std::uint64_t> stream_length(const PdfValue& dictionary, const ObjectIndex& objects) {
  const PdfValue* length = dictionary.find("Length");
  if (length != nullptr && length->kind == PdfValue::Kind::Reference) {
    const PdfObject* target = objects.find(length->object_number);
    if (target == nullptr) return std::nullopt;
    std::size_t pos = 0;
    const auto value = read_pdf_value(target->body(), pos);
    return value && value->integer && *value->integer >= 0 ? std::optional<std::uint64_t>(*value->integer)
                                                           : std::nullopt;
  }
  if (length == nullptr || !length->integer || *length->integer < 0) return std::nullopt;
  return static_cast<std::uint64_t>(*length->integer);
}

// Where a stream's data ends: at /Length when only white space lies between
// there and "endstream"; else before the end-of-line marker ahead of the
// first "endstream", or, for AES, at the nearest cut that leaves whole
// blocks. Nothing when the body has no "endstream".
std::optional<std::size_t> stream_data_end(std::string_view body, std::size_t start,
                                           std::optional<std::uint64_t> length, bool aes) {
  if (length && *length <= body.size() - start) {
    const std::size_t end = start + static_cast<std::size_t>(*length);
    const std::size_t keyword = skip_pdf_white_space(body, end);
    if (body.substr(keyword, kEndStream.size()) == kEndStream) return end;
  }
  const std::size_t keyword = body.find(kEndStream, start);
  if (keyword == std::string_view::npos) return std::nullopt;
  std::size_t end = keyword;
  if (end > start && body[end - 1] == '\n') --end;
  if (end > start && body[end - 1] == '\r') --end;
  if (!aes || (end - start) % crypto::kAesBlockBytes == 0) return end;
  for (std::size_t candidate = keyword; candidate > end; --candidate) {
    if ((candidate - start) % crypto::kAesBlockBytes == 0) return candidate;
  }
  return end;
}

}  // namespace

std::string ObjectDecryptor::decrypt(CryptMethod method, std::string_view data, std::uint32_t number,
                                     std::uint16_t generation) const {
  if (method == CryptMethod::None) return std::string(data);
  if (method == CryptMethod::Aes256) return aes_decrypt(file_key_, data);
  const bool aes = method == CryptMethod::Aes128;
  std::string key = crypto::md5({file_key_, low_bytes(number, kObjectNumberBytes),
                                 low_bytes(generation, kGenerationBytes), aes ? kAesSalt : ""});
  key.resize(std::min(file_key_.size() + kObjectKeyExtraBytes, kMaxObjectKeyBytes));
  return aes ? aes_decrypt(key, data) : crypto::rc4(key, data);
}

ObjectHandle ObjectDecryptor::decrypt_object(const PdfObject& object, const ObjectIndex& objects) const {
  const std::string_view body = object.body();
  std::string out;
  out.reserve(body.size());
  std::size_t pos = 0;
  // Everything up to the stream keyword is copied, strings decrypted.
  while (pos < body.size() && !is_stream_keyword(body, pos)) {
    const char c = body[pos];
    if (c == '%') {
      const std::size_t end = std::min(body.find_first_of("\r\n", pos), body.size());
      out.append(body.substr(pos, end - pos));
      pos = end;
    } else if (body.substr(pos, 2) == "<<") {
      out += "<<";
      pos += 2;
    } else if (c == '(' || c == '<') {
      const auto bytes = read_string_token(body, pos);
      append_string_token(out, decrypt_string(*bytes, object.number(), object.generation()));
    } else {
      out.push_back(c);
      ++pos;
    }
  }
  if (pos >= body.size())
    return std::make_shared<PdfObject>(object.number(), object.generation(), std::move(out));

  std::size_t start = pos + kStream.size();
  if (body.substr(start, 2) == "\r\n") {
    start += 2;
  } else if (start < body.size() && (body[start] == '\n' || body[start] == '\r')) {
    ++start;
  }
  std::size_t dictionary_at = skip_white_space_and_comments(body, 0);
  const auto dictionary = read_pdf_value(body, dictionary_at);
  const bool is_dictionary = dictionary && dictionary->kind == PdfValue::Kind::Dictionary;
  const auto length = is_dictionary ? stream_length(*dictionary, objects) : std::nullopt;
  const std::optional<std::size_t> end =
      stream_data_end(body, start, length,
                      security_.streams == CryptMethod::Aes128 || security_.streams == CryptMethod::Aes256);
  const PdfValue* type = is_dictionary ? dictionary->find("Type") : nullptr;
  const bool plain_metadata = !security_.encrypt_metadata && type != nullptr && type->name() == "Metadata";
  if (!end || plain_metadata) {
    out.append(body.substr(pos));
  } else {
    out += "stream\n";
    out += decrypt_stream(body.substr(start, *end - start), object.number(), object.generation());
    out += '\n';
    out.append(body.substr(*end));
  }
  return std::make_shared<PdfObject>(object.number(), object.generation(), std::move(out));
}

}  // namespace scrivex_core::pdf
