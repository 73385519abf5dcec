/*
 * Tests read_zip_files against archives built in memory by the test writer, byte-patched copies of
 * them, and real fixture archives. The helpers find the end-of-central-directory record and the
 * first central header so that single fields can be rewritten. error_of turns a result into its
 * display string, or "no error", so failures compare as text. The cases cover stored and deflated
 * reading, duplicate names, selective inflation through a name filter, how far back the end record
 * is searched for, structural damage, decompression caps, and damage applied to a real archive.
 */
#include "core/openxml/zip_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/zip_test_writer.hpp"

namespace scrivex_core::openxml {
namespace {

using testing_zip::Bytes;
using testing_zip::make_zip;
using testing_zip::ZipTestEntry;

// Overwrites a little-endian field of `width` bytes.
void patch(Bytes& data, std::size_t offset, std::uint32_t value, int width) {
  // Writes the low byte first; for example, value 0x0102 with width 2 puts 0x02 at offset and 0x01
  // at offset + 1.
  for (int i = 0; i < width; ++i) data.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

// Treats the fixed 22-byte end record as the file's last bytes, which holds only when the archive
// has no trailing comment.
std::size_t end_record_offset(const Bytes& zip) {
  return zip.size() - 22;
}

std::size_t first_central_header(const Bytes& zip) {
  const std::size_t end = end_record_offset(zip);
  // Reads the 4-byte little-endian central directory offset at byte 16 of the end record; the top
  // byte is widened first so a value of 0x80 or more is not shifted into an int's sign bit.
  return zip[end + 16] | zip[end + 17] << 8 | zip[end + 18] << 16 |
         static_cast<std::size_t>(zip[end + 19]) << 24;
}

std::string error_of(const Bytes& data, const ZipLimits& limits = {}) {
  const auto result = read_zip_files(data, limits);
  return result.ok() ? "no error" : result.error().display();
}

TEST(ZipReader, ReadsStoredAndDeflatedEntries) {
  // Method 8 deflates and 0 stores. The repeated a.txt checks that a later entry with the same
  // name replaces the earlier one, and bad-crc.txt checks that its content is still returned.
  const Bytes zip = make_zip({
      {"a.txt", "deflated text", 8},
      {"dir/", "", 0},
      {"empty.txt", "", 0},
      {"bad-crc.txt", "read anyway", 0, std::nullopt, 0xFFFF},
      {"binary.bin", std::string("\xFF\xFEok", 4), 8},
      {"a.txt", "later twin wins", 0},
  });
  const auto files = read_zip_files(zip);
  ASSERT_TRUE(files.ok()) << files.error().display();
  // Five entries are expected for six written, because the two a.txt entries collapse into one.
  const ZipFiles expected = {
      {"a.txt", "later twin wins"},
      {"dir/", ""},
      {"empty.txt", ""},
      {"bad-crc.txt", "read anyway"},
      {"binary.bin", std::string("\xFF\xFEok", 4)},
  };
  EXPECT_EQ(files.value(), expected);
  // Each byte of 0xFF and 0xFE becomes U+FFFD (EF BF BD), while valid UTF-8 such as the é below
  // passes unchanged.
  EXPECT_EQ(entry_text(files.value().at("binary.bin")), "\xEF\xBF\xBD\xEF\xBF\xBDok");
  EXPECT_EQ(entry_text("caf\xC3\xA9"), "caf\xC3\xA9");
}

// Entries a reader does not want are located but never inflated: a bomb or
// a broken stream among them costs nothing and fails nothing.
TEST(ZipReader, InflatesOnlyWantedEntries) {
  // Entry cap 4096 and total cap 8000; zeros.bin inflates to 100000 bytes and broken.bin cannot
  // inflate at all.
  const ZipLimits small{4096, 8000};
  const Bytes zip = make_zip({
      {"keep.txt", "kept", 8},
      {"zeros.bin", std::string(100000, '\0'), 8},
      {"broken.bin", "x", 8, Bytes{0xFF, 0xFF, 0xFF}},
  });
  const auto files = read_zip_files(zip, small, [](std::string_view name) { return name.ends_with(".txt"); });
  ASSERT_TRUE(files.ok()) << files.error().display();
  EXPECT_EQ(files.value(), (ZipFiles{{"keep.txt", "kept"}}));
  // Without the filter, the same archive fails on one of the unwanted entries.
  EXPECT_FALSE(read_zip_files(zip, small).ok());
}

TEST(ZipReader, FindsEndRecordOnlyWithinTheLongestComment) {
  // 65535 is the largest comment the 16-bit length field allows, so the record sits 22 + 65535
  // bytes from the end and must still be found.
  const Bytes commented = make_zip({{"a.txt", "x", 0}}, std::string(65535, 'c'));
  EXPECT_TRUE(read_zip_files(commented).ok());

  Bytes trailing = make_zip({{"a.txt", "x", 0}});
  // 65536 junk bytes push the record one byte beyond that search window.
  trailing.insert(trailing.end(), 65536, 'j');
  EXPECT_EQ(error_of(trailing), "archive error: missing ZIP directory");
}

TEST(ZipReader, EmptyArchiveGivesEmptyMap) {
  const auto files = read_zip_files(make_zip({}));
  ASSERT_TRUE(files.ok());
  EXPECT_TRUE(files.value().empty());
}

struct BrokenZip {
  std::string what;
  Bytes data;
  std::string message;
};

// Damaged structures fail the whole read with the archive error naming the fault.
TEST(ZipReader, RejectsDamagedStructures) {
  // Two entries, so patching the entry count to 3 runs the reader past the last central header.
  const Bytes good = make_zip({{"a.txt", "alpha", 8}, {"b.txt", "beta", 0}});
  const std::size_t central = first_central_header(good);
  const std::size_t end = end_record_offset(good);
  auto patched = [&](std::size_t offset, std::uint32_t value, int width) {
    Bytes copy = good;
    patch(copy, offset, value, width);
    return copy;
  };
  // Half of a real deflate stream, stored as a.txt's raw data, so the inflater runs out of input
  // mid-stream.
  Bytes cut = testing_zip::raw_deflate("alpha beta gamma delta epsilon");
  cut.resize(cut.size() / 2);
  const Bytes truncated_deflate = make_zip({{"a.txt", "alpha", 8, cut}});
  // Offsets follow the ZIP layout: end + 10 is the entry count, end + 16 the directory offset,
  // central + 20 the compressed size, central + 28 the name length, and central + 42 the local
  // header offset.
  const std::vector<BrokenZip> cases = {
      {"empty file", {}, "missing ZIP directory"},
      {"no signature", testing_zip::bytes_of("just some text, no archive"), "missing ZIP directory"},
      {"signature at the very end", Bytes{'P', 'K', 5, 6}, "truncated ZIP directory"},
      {"directory offset past the end", patched(end + 16, 0xFFFFFF00u, 4), "ZIP directory exceeds file size"},
      {"more entries than headers", patched(end + 10, 3, 2), "malformed ZIP central header"},
      {"central signature wrong", patched(central, 0x12345678u, 4), "malformed ZIP central header"},
      {"name longer than the file", patched(central + 28, 0xFFFF, 2), "truncated ZIP entry name"},
      {"local header offset wrong", patched(central + 42, 1, 4), "malformed ZIP local header"},
      {"local header past the end", patched(central + 42, 0xFFFFFFF0u, 4), "malformed ZIP local header"},
      {"compressed size past the end", patched(central + 20, 0xFFFFFFF0u, 4), "truncated ZIP entry data"},
      {"bzip2 entry", make_zip({{"a.txt", "fine", 0}, {"b.bin", "x", 12}}),
       "unsupported ZIP compression method 12"},
      {"corrupt deflate", make_zip({{"a.txt", "alpha", 8, Bytes{0xFF, 0xFF, 0xFF}}}),
       "Deflate failed: invalid block type"},
      {"deflate cut short", truncated_deflate, "Deflate failed: unexpected end of deflate stream"},
  };
  for (const BrokenZip& c : cases) {
    EXPECT_EQ(error_of(c.data), "archive error: " + c.message) << c.what;
  }
}

// Decompression bombs: caps per entry and per read, checked while inflating.
TEST(ZipReader, StopsAtDecompressionLimits) {
  const ZipLimits small{4096, 8000};
  const Bytes bomb = make_zip({{"zeros.txt", std::string(100000, '\0'), 8}});
  // 100000 zeros compress to under 1000 bytes, so the cap must be enforced on inflated output
  // rather than on input size.
  EXPECT_LT(bomb.size(), 1000u);
  EXPECT_EQ(error_of(bomb, small), "archive error: ZIP entry exceeds the 4096 byte decompression limit");

  const Bytes stored = make_zip({{"zeros.txt", std::string(5000, 'z'), 0}});
  // Stored entries are held to the same per-entry cap.
  EXPECT_EQ(error_of(stored, small), "archive error: ZIP entry exceeds the 4096 byte decompression limit");

  const std::string part(3000, 'x');
  // Each 3000-byte part is under the entry cap, but three of them make 9000, which exceeds the
  // 8000 total; two make 6000 and pass.
  const Bytes many = make_zip({{"1.txt", part}, {"2.txt", part}, {"3.txt", part}});
  EXPECT_EQ(error_of(many, small),
            "archive error: ZIP archive exceeds the 8000 byte total decompression limit");
  EXPECT_TRUE(read_zip_files(make_zip({{"1.txt", part}, {"2.txt", part}}), small).ok());

  // The defaults are 1 GiB per entry and 2 GiB in total.
  EXPECT_EQ(ZipLimits{}.entry_bytes, std::uint64_t{1} << 30);
  EXPECT_EQ(ZipLimits{}.total_bytes, std::uint64_t{2} << 30);
}

// Archives written by the zip command and by Python's zipfile.
TEST(ZipReader, ReadsRealArchives) {
  for (const char* name : {"archives/zip_command.zip", "archives/python_deflated.zip"}) {
    const auto files = read_zip_files(testing_zip::read_fixture(name));
    ASSERT_TRUE(files.ok()) << name << ": " << files.error().display();
    EXPECT_EQ(files.value().at("notes.txt"), "Plain words here.\n\nSecond plain paragraph.\n") << name;
    EXPECT_EQ(files.value().at("docs/page.html").substr(0, 12), "<html><body>") << name;
    EXPECT_EQ(files.value().at("logo.png").substr(0, 4), "\x89PNG") << name;
  }
}

// Every prefix and every single-byte change of a real archive either reads
// or fails cleanly.
TEST(ZipReader, DamagedRealArchiveNeverCrashes) {
  const Bytes zip = testing_zip::read_fixture("archives/python_deflated.zip");
  ASSERT_FALSE(zip.empty());
  // Results are discarded; these loops only require that no prefix or byte change crashes the
  // reader.
  for (std::size_t length = 0; length < zip.size(); ++length) {
    (void)read_zip_files(std::span<const std::uint8_t>(zip.data(), length));
  }
  for (std::size_t i = 0; i < zip.size(); ++i) {
    Bytes copy = zip;
    // XOR with 0xA5 flips four bits of the byte at each position in turn.
    copy[i] ^= 0xA5;
    (void)read_zip_files(copy);
  }
}

}  // namespace
}  // namespace scrivex_core::openxml
