/*
 * Finds the encryption dictionary of a file whose objects were found by a scan, checks the
 * password against it and replaces the scanned objects by their decrypted forms.
 * find_file_security looks for the last classic "trailer" dictionary that names /Encrypt and the
 * last cross-reference stream that names it, keeps whichever is written later in the file, and
 * reads the dictionary it names, inline or through the index. decrypt_scanned_objects builds that
 * index from the scanned objects, derives the file key and only then rewrites objects, leaving the
 * encryption dictionary object and cross-reference streams as written.
 */
#include "core/pdf/objects/encryption.hpp"

#include "core/pdf/objects/decrypt.hpp"
#include "core/pdf/objects/pdf_value.hpp"
#include "core/pdf/objects/security_handler.hpp"
#include "core/pdf/objects/syntax.hpp"
#include "core/util/limits.hpp"

namespace scrivex_core::pdf {
namespace {

constexpr std::string_view kTrailer = "trailer";
constexpr std::string_view kWrongPassword = "document is encrypted and the password is missing or wrong";

struct Trailer {
  std::size_t offset = 0;  // where it is written in the file
  PdfValue dictionary;
};

bool names_encryption(const std::optional<PdfValue>& value) {
  return value && value->kind == PdfValue::Kind::Dictionary && value->find("Encrypt") != nullptr;
}

// The last "trailer" dictionary that names /Encrypt, among the last few
// written: a linearized file's first-page trailer names it, the trailer at
// its end may not.
std::optional<Trailer> last_classic_trailer(std::string_view data) {
  std::size_t at = data.size();
  for (std::size_t tries = 0; tries < limits::kMaxPdfTrailersRead; ++tries) {
    // At 0 nothing is left to search; otherwise rfind from at - 1 finds the occurrence before the
    // one found last, so each try moves backward: with "trailer" at 100 and 40, the first try
    // finds 100 and the next searches from 99 and finds 40.
    at = at == 0 ? std::string_view::npos : data.rfind(kTrailer, at - 1);
    if (at == std::string_view::npos) return std::nullopt;
    // substr clamps the window to the end of data, so a trailer near the end reads fewer than
    // kMaxPdfTrailerBytes.
    const std::string_view window = data.substr(at + kTrailer.size(), limits::kMaxPdfTrailerBytes);
    std::size_t pos = 0;
    auto dictionary = read_pdf_value(window, pos);
    // A "trailer" whose value is not a dictionary naming /Encrypt is passed over and the search
    // goes on backward, for at most kMaxPdfTrailersRead tries in all.
    if (names_encryption(dictionary)) return Trailer{at, std::move(*dictionary)};
  }
  return std::nullopt;
}

// The last cross-reference stream that names /Encrypt.
std::optional<Trailer> last_stream_trailer(std::string_view data, const std::vector<ObjectHandle>& scanned) {
  // Walking scanned from its end means the first match is the one written last.
  for (auto it = scanned.rbegin(); it != scanned.rend(); ++it) {
    const std::string_view body = (*it)->body();
    // A cheap text test keeps every other object from being parsed.
    if (!contains_ignoring_white_space(body, "/Type/XRef")) continue;
    std::size_t pos = 0;
    auto dictionary = read_pdf_value(body, pos);
    if (names_encryption(dictionary))
      return Trailer{static_cast<std::size_t>(body.data() - data.data()), std::move(*dictionary)};
  }
  return std::nullopt;
}

// The encryption dictionary the trailer names, inline or by reference.
std::optional<FileSecurity> file_security(const PdfValue& trailer, const ObjectIndex& index) {
  // Both trailer searches accepted only dictionaries where find("Encrypt") is not null, so this
  // dereference has a value.
  const PdfValue& entry = *trailer.find("Encrypt");
  const PdfValue* id = trailer.find("ID");
  if (entry.kind == PdfValue::Kind::Dictionary) {
    auto security = read_standard_security(entry, id);
    if (!security) return std::nullopt;
    // An inline dictionary has no object of its own, so no object is exempt from decryption.
    return FileSecurity{std::move(*security), std::nullopt};
  }
  if (entry.kind != PdfValue::Kind::Reference) return std::nullopt;
  // Only the object number is looked up; the generation of the reference is not compared.
  const PdfObject* object = index.find(entry.object_number);
  if (object == nullptr) return std::nullopt;
  std::size_t pos = 0;
  const auto dictionary = read_pdf_value(object->body(), pos);
  if (!dictionary || dictionary->kind != PdfValue::Kind::Dictionary) return std::nullopt;
  auto security = read_standard_security(*dictionary, id);
  if (!security) return std::nullopt;
  // The number lets decrypt_scanned_objects leave this object as written.
  return FileSecurity{std::move(*security), entry.object_number};
}

}  // namespace

std::optional<FileSecurity> find_file_security(std::string_view data,
                                               const std::vector<ObjectHandle>& scanned,
                                               const ObjectIndex& index) {
  auto classic = last_classic_trailer(data);
  auto stream = last_stream_trailer(data, scanned);
  // When both kinds exist the later one wins: a classic trailer at 5000 and a cross-reference
  // stream at 9000 give the stream.
  if (classic && stream && stream->offset > classic->offset) classic.reset();
  const std::optional<Trailer>& trailer = classic ? classic : stream;
  if (!trailer) return std::nullopt;
  return file_security(trailer->dictionary, index);
}

Result<bool> decrypt_scanned_objects(std::string_view data, std::vector<ObjectHandle>& scanned,
                                     const std::optional<std::string>& password) {
  ObjectIndex index;
  for (const ObjectHandle& object : scanned) index.insert(object);
  const std::optional<FileSecurity> file = find_file_security(data, scanned, index);
  // false means the file is left as it is, which is not an error.
  if (!file) return false;
  std::optional<std::string> key = file_key_for_password(file->security, password.value_or(""));
  if (!key) return ScrivexError::pdf(std::string(kWrongPassword));

  const ObjectDecryptor decryptor(file->security, std::move(*key));
  for (ObjectHandle& object : scanned) {
    // When dictionary_object is empty the comparison is always false, so only cross-reference
    // streams are skipped.
    if (object->number() == file->dictionary_object ||
        contains_ignoring_white_space(object->body(), "/Type/XRef"))
      continue;
    // The handle is replaced in scanned only; index still holds the objects as they were before
    // decryption.
    object = decryptor.decrypt_object(*object, index);
  }
  return true;
}

}  // namespace scrivex_core::pdf
