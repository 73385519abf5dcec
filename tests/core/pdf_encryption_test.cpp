/*
 * Checks PDF decryption against fixture files under SCRIVEX_TEST_DATA_DIR. Each encrypted fixture
 * is extracted with or without a password, and its page text and title are compared with those of
 * an unencrypted reference file. extract passes the password to extract_pdf in PdfLoadOptions with
 * no page selection, and document_text flattens a document so that two extractions compare as
 * strings. Further cases derive file keys directly through find_file_security and
 * file_key_for_password, patch stream lengths, move the /Encrypt dictionary into the trailer,
 * build files whose dictionaries cannot be used, and pass a password through the pipeline loader.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "core/pdf/extract_pdf.hpp"
#include "core/pdf/objects/encryption.hpp"
#include "core/pdf/objects/scanner.hpp"
#include "core/pipeline/load.hpp"
#include "tests/core/pdf_test_writer.hpp"

namespace scrivex_core::pdf {
namespace {

// Fixtures encrypted by qpdf (see data/pdf/make_fixtures.sh): the project's
// sample and a LibreOffice file, user password "user" or empty, owner "owner".
const std::string kDataDir = std::string(SCRIVEX_TEST_DATA_DIR) + "/pdf/";
// The project sample that several fixtures were made from, found three directories above the test
// data directory.
const std::string kSample = std::string(SCRIVEX_TEST_DATA_DIR) + "/../../../samples/sample.pdf";
const std::string kLibreOffice = kDataDir + "libreoffice_statement.pdf";
// The single error expected whenever a password is absent or does not match, whatever the
// revision.
constexpr std::string_view kWrongPassword =
    "PDF error: document is encrypted and the password is missing or wrong";

// Reads the whole file as bytes. A path that cannot be opened yields an empty string rather than
// an error.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Result<ir::Document> extract(std::string_view bytes, const std::optional<std::string>& password) {
  // Views the string's chars as bytes in place, so the span is valid only while `bytes` lives.
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return extract_pdf(data, source::Source{}, "pdf-native", 1, PdfLoadOptions{password, std::nullopt});
}

// The text of every text block, page by page.
std::string document_text(const ir::Document& document) {
  std::string text;
  for (const ir::Page& page : document.pages) {
    for (const ir::Block& block : page.blocks) {
      if (const auto* t = std::get_if<ir::TextBlock>(&block)) text += t->text + "\n";
    }
    text += "\f";
  }
  return text;
}

// Searches document-level warnings only; page warnings are not included.
bool has_warning(const ir::Document& document, std::string_view code) {
  for (const ir::Warning& warning : document.warnings) {
    if (warning.code == code) return true;
  }
  return false;
}

// One fixture tried with one password. `original` is the unencrypted file its text should match,
// and `opens` says whether extraction should succeed.
struct OpenCase {
  std::string fixture;
  std::string original;
  std::optional<std::string> password;
  bool opens;
};

// Opened with the right password, or none where the user password is empty,
// the text and title are those of the unencrypted original; the file stays
// flagged as encrypted.
TEST(PdfEncryption, QpdfFixturesOpenWithTheRightPasswordOnly) {
  // The owner password always opens. Files with an empty user password also open with no password.
  // Files whose user password is "user" need exactly that: "User" fails, and an explicit empty
  // string fails just as no password does.
  const std::vector<OpenCase> cases = {
      {"encrypted_rc4_40.pdf", kSample, std::nullopt, true},
      {"encrypted_rc4_40.pdf", kSample, "owner", true},
      {"encrypted_rc4_40.pdf", kSample, "wrong", false},
      {"encrypted_aes128.pdf", kLibreOffice, std::nullopt, true},
      {"encrypted_aes128.pdf", kLibreOffice, "owner", true},
      {"encrypted_rc4_128_user.pdf", kLibreOffice, std::nullopt, false},
      {"encrypted_rc4_128_user.pdf", kLibreOffice, "user", true},
      {"encrypted_rc4_128_user.pdf", kLibreOffice, "owner", true},
      {"encrypted_rc4_128_user.pdf", kLibreOffice, "User", false},
      {"encrypted_aes256_user.pdf", kSample, std::nullopt, false},
      {"encrypted_aes256_user.pdf", kSample, "user", true},
      {"encrypted_aes256_user.pdf", kSample, "owner", true},
      {"encrypted_aes256_user.pdf", kSample, "", false},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.fixture + " with " + c.password.value_or("no password"));
    const std::string bytes = read_file(kDataDir + c.fixture);
    ASSERT_FALSE(bytes.empty());
    auto opened = extract(bytes, c.password);
    if (!c.opens) {
      ASSERT_FALSE(opened.ok());
      EXPECT_EQ(opened.error().display(), kWrongPassword);
      continue;
    }
    ASSERT_TRUE(opened.ok()) << opened.error().display();
    // Each opened fixture is compared with its reference extracted without a password. Its pages
    // must also carry no warnings of their own.
    auto original = extract(read_file(c.original), std::nullopt);
    ASSERT_TRUE(original.ok());
    EXPECT_EQ(document_text(opened.value()), document_text(original.value()));
    EXPECT_EQ(opened.value().metadata.title, original.value().metadata.title);
    EXPECT_TRUE(opened.value().metadata.encrypted);
    EXPECT_TRUE(has_warning(opened.value(), "pdf.encrypted"));
    for (const ir::Page& page : opened.value().pages) EXPECT_TRUE(page.warnings.empty());
  }
}

TEST(PdfEncryption, LibreOfficeTitleIsDecrypted) {
  // Without a password, both the title and the accented text of this fixture must come out
  // decrypted.
  auto opened = extract(read_file(kDataDir + "encrypted_aes128.pdf"), std::nullopt);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(opened.value().metadata.title, "Account Statement");
  EXPECT_NE(document_text(opened.value()).find("Café payments"), std::string::npos);
}

// Two lowercase hex digits per byte, high nibble first; the byte 0xA1 gives "a1".
std::string hex(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    constexpr char kDigits[] = "0123456789abcdef";
    out += kDigits[c >> 4];
    out += kDigits[c & 0x0F];
  }
  return out;
}

struct KeyCase {
  std::string fixture;
  std::string password;
  std::string key;  // as qpdf --show-encryption-key prints it; empty: the password is wrong
};

// File keys (revisions 2, 3, 4 and 6) as qpdf derives them.
TEST(PdfEncryption, FileKeysMatchQpdf) {
  // The user and owner passwords derive the same key, and a wrong password yields no key, shown as
  // "" through value_or. The keys here are 5, 16 and 32 bytes long.
  const std::vector<KeyCase> cases = {
      {"encrypted_rc4_40.pdf", "", "a1440b59cf"},
      {"encrypted_rc4_40.pdf", "owner", "a1440b59cf"},
      {"encrypted_rc4_40.pdf", "user", ""},
      {"encrypted_rc4_128_user.pdf", "user", "384dbea6f27b02996e69730597291907"},
      {"encrypted_rc4_128_user.pdf", "owner", "384dbea6f27b02996e69730597291907"},
      {"encrypted_rc4_128_user.pdf", "", ""},
      {"encrypted_aes128.pdf", "", "6094f2f2de935d760362f25cfa56aed2"},
      {"encrypted_aes128.pdf", "owner", "6094f2f2de935d760362f25cfa56aed2"},
      {"encrypted_aes256_user.pdf", "user",
       "77fcd0300a331681456c3862cb0955cb326b4a39e259bce23c5006bf80d95b80"},
      {"encrypted_aes256_user.pdf", "owner",
       "77fcd0300a331681456c3862cb0955cb326b4a39e259bce23c5006bf80d95b80"},
      {"encrypted_aes256_user.pdf", "owne", ""},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.fixture + " with \"" + c.password + "\"");
    const std::string bytes = read_file(kDataDir + c.fixture);
    // The scan and an index built from it are passed to find_file_security, which must find a
    // security dictionary in every fixture.
    const std::vector<ObjectHandle> scanned = scan_objects(bytes);
    ObjectIndex index;
    for (const ObjectHandle& object : scanned) index.insert(object);
    const auto file = find_file_security(bytes, scanned, index);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(hex(file_key_for_password(file->security, c.password).value_or("")), c.key);
  }
}

// A stream whose /Length is absurd or names no object is cut by its
// keywords instead, and the file still reads as its original.
// (RC4 data ends before the end-of-line marker, AES data where whole blocks end.)
TEST(PdfEncryption, BadStreamLengthFallsBackToKeywords) {
  // Each fixture is paired with the reference file its text must match, and that reference is
  // extracted once per fixture.
  for (const auto& [fixture, original_path] :
       {std::pair{"encrypted_rc4_40.pdf", kSample}, std::pair{"encrypted_aes128.pdf", kLibreOffice}}) {
    const std::string bytes = read_file(kDataDir + fixture);
    auto original = extract(read_file(original_path), std::nullopt);
    ASSERT_TRUE(original.ok());
    // Three kinds of broken length: too large for any integer, a reference to an object the file
    // lacks, and a negative number.
    for (const std::string replacement : {"/Length 99999999999999999999", "/Length 9999 0 R", "/Length -5"}) {
      SCOPED_TRACE(std::string(fixture) + ": " + replacement);
      // The encryption dictionaries' /Length is patched too: /V 1 and /V 4 do not read it.
      const std::string patched = std::regex_replace(bytes, std::regex("/Length [0-9]+"), replacement);
      ASSERT_NE(patched, bytes);
      auto opened = extract(patched, std::nullopt);
      ASSERT_TRUE(opened.ok()) << opened.error().display();
      EXPECT_EQ(document_text(opened.value()), document_text(original.value()));
    }
  }
}

// The encryption dictionary may be written inside the trailer; then no
// object is left undecrypted for being it.
TEST(PdfEncryption, InlineEncryptionDictionaryInTheTrailer) {
  const std::string bytes = read_file(kDataDir + "encrypted_rc4_40.pdf");
  std::smatch reference;
  // Captures the object number of the trailer's /Encrypt reference; the pattern requires
  // generation 0.
  ASSERT_TRUE(std::regex_search(bytes, reference, std::regex("/Encrypt ([0-9]+) 0 R")));
  const std::string header = "\n" + reference[1].str() + " 0 obj\n";
  const std::size_t start = bytes.find(header);
  ASSERT_NE(start, std::string::npos);
  const std::size_t body = start + header.size();
  // The dictionary text runs from just after the object header to the next endobj, including
  // trailing whitespace.
  const std::string dictionary = bytes.substr(body, bytes.find("endobj", body) - body);
  // The object keeps its place (and number) with an empty body.
  std::string inline_file = bytes.substr(0, body) + "null\n" + bytes.substr(body + dictionary.size());
  // Only the first occurrence of the reference text is replaced by the copied dictionary.
  inline_file.replace(inline_file.find(reference[0].str()), reference[0].length(), "/Encrypt " + dictionary);
  auto opened = extract(inline_file, std::nullopt);
  ASSERT_TRUE(opened.ok()) << opened.error().display();
  auto original = extract(read_file(kSample), std::nullopt);
  ASSERT_TRUE(original.ok());
  EXPECT_EQ(document_text(opened.value()), document_text(original.value()));
}

// Encryption dictionaries the standard handler cannot use leave the file as
// it was read before: flagged and warned about, nothing decrypted (the page's
// plain content still reads), and no password error.
TEST(PdfEncryption, UnusableDictionariesAreFlaggedAndLeftAlone) {
  // Hex strings of 32 and 48 bytes for the hash entries; both strings in the /ID are the same 16
  // bytes.
  const std::string hash32 = "<" + std::string(64, 'A') + ">";
  const std::string hash48 = "<" + std::string(96, 'A') + ">";
  const std::string id = "/ID [<00112233445566778899AABBCCDDEEFF> <00112233445566778899AABBCCDDEEFF>]";
  struct Case {
    std::string name;
    std::string dictionary;
    std::string trailer;
  };
  // Each case breaks one thing: the handler is not /Standard, the revision is 7, /UE is absent, /O
  // is 2 bytes, the trailer has no /ID, /Length exceeds the 32-bit range, the crypt filter method
  // is unknown, or an entry nests 100 arrays deep.
  const std::vector<Case> cases = {
      {"public-key handler", "/Filter /Adobe.PubSec /V 4 /R 4 /O " + hash32 + " /U " + hash32 + " /P -4", id},
      {"unknown revision",
       "/Filter /Standard /V 5 /R 7 /O " + hash48 + " /U " + hash48 + " /OE " + hash32 + " /UE " + hash32 +
           " /P -4",
       id},
      {"V 5 without UE",
       "/Filter /Standard /V 5 /R 6 /O " + hash48 + " /U " + hash48 + " /OE " + hash32 +
           " /P -4 /CF << /StdCF << /CFM /AESV3 >> >> /StmF /StdCF /StrF /StdCF",
       id},
      {"short O", "/Filter /Standard /V 2 /R 3 /Length 128 /O <0011> /U " + hash32 + " /P -4", id},
      {"missing ID", "/Filter /Standard /V 2 /R 3 /Length 128 /O " + hash32 + " /U " + hash32 + " /P -4", ""},
      {"huge key length",
       "/Filter /Standard /V 2 /R 3 /Length 4294967336 /O " + hash32 + " /U " + hash32 + " /P -4", id},
      {"unknown crypt filter",
       "/Filter /Standard /V 4 /R 4 /O " + hash32 + " /U " + hash32 +
           " /P -4 /CF << /StdCF << /CFM /Rot13 >> >> /StmF /StdCF /StrF /StdCF",
       id},
      {"nested too deep", "/Filter /Standard /V 2 /R 3 /X " + std::string(100, '[') + " /O " + hash32, id},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A minimal file with a catalog and one page whose unencrypted content shows "Plain words",
    // plus object 6 named by /Encrypt. Because nothing is decrypted, the text must come out as
    // written.
    const std::string file =
        testing::PdfWriter()
            .object(1, "<< /Type /Catalog /Pages 2 0 R >>")
            .object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
            .object(3,
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                    "/Resources << /Font << /F1 5 0 R >> >> >>")
            .stream(4, "", "BT /F1 12 Tf 20 100 Td (Plain words) Tj ET")
            .object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
            .object(6, "<< " + c.dictionary + " >>")
            .build("/Root 1 0 R /Encrypt 6 0 R " + c.trailer);
    auto opened = extract(file, std::nullopt);
    ASSERT_TRUE(opened.ok()) << opened.error().display();
    EXPECT_TRUE(opened.value().metadata.encrypted);
    EXPECT_TRUE(has_warning(opened.value(), "pdf.encrypted"));
    EXPECT_EQ(document_text(opened.value()), "Plain words\n\f");
  }
}

// The password reaches the reader through the extract options.
TEST(PdfEncryption, PasswordOptionOpensThroughThePipeline) {
  const std::string path = kDataDir + "encrypted_aes256_user.pdf";
  // Without options, the pipeline sees no password and fails with the same error as extract_pdf.
  // Setting ExtractOptions::password to "user" opens the file.
  auto closed = pipeline::load_path(path);
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error().display(), kWrongPassword);
  ir::ExtractOptions options;
  options.password = "user";
  auto opened = pipeline::load_path_with_options(path, options);
  ASSERT_TRUE(opened.ok()) << opened.error().display();
  EXPECT_NE(document_text(opened.value()).find("Field Notes on Document Extraction"), std::string::npos)
      << document_text(opened.value());
}

}  // namespace
}  // namespace scrivex_core::pdf
