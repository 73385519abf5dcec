/*
 * Tests how Source values are built from in-memory text, from text-or-gzip files and from binary
 * files, and tests the util::gunzip routine those files rely on. File tests use the SourceFiles
 * fixture, which gives each test its own temporary directory and write helpers. gzip_member and
 * concat build compressed input with zlib, so decoding is checked against a real encoder. On
 * success the assertions compare the text, bytes, format and path fields; on failure they compare
 * the error kind and the exact display string, so any change to error wording must be mirrored
 * here.
 */
#include "core/source/source.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/gzip.hpp"

namespace scrivex_core::source {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies each char of text into the byte vector unchanged; no encoding or validation is applied,
// so invalid sequences such as a lone 0xFF survive as written.
Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// One complete gzip member holding text, as a gzip writer would produce it.
Bytes gzip_member(std::string_view text) {
  // Value-initialised so zalloc, zfree and opaque are null and zlib uses its default allocator.
  z_stream stream{};
  // Window bits of 16 + MAX_WBITS ask zlib for a gzip header and trailer instead of a zlib
  // wrapper, and 8 is the memory level. EXPECT_EQ is used because gtest's ASSERT macros cannot
  // appear in a function that returns a value.
  EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY),
            Z_OK);
  // deflateBound gives the worst-case compressed size for this input under these settings; the
  // extra 32 bytes are spare room so a single Z_FINISH call has space to finish.
  Bytes out(deflateBound(&stream, text.size()) + 32);
  // zlib's input pointer is non-const, hence the casts; deflate only reads through it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  // With all input supplied and enough output space, one Z_FINISH call must emit the whole member
  // and return Z_STREAM_END.
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  // Shrinks the buffer to what was written, so the result is exactly one member with no padding;
  // the tests that flip trailer bytes count back from this end.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Joins the parts in order into one buffer, used to build multi-member gzip files and files with
// trailing bytes.
Bytes concat(std::vector<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A fresh directory per test, removed afterwards.
class SourceFiles : public ::testing::Test {
 protected:
  // The directory name combines the process id and the test name, so concurrent runs and separate
  // tests do not share files; anything left from an earlier run under the same name is removed
  // before the directory is created.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("scrivex-source-" + std::to_string(::getpid()) + "-" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  // Removes the directory and everything in it, including the FIFO and symlink some tests create
  // there.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes content in binary mode to a file in the test directory and returns its full path; the
  // temporary ofstream is destroyed at the end of the statement, so the file is flushed and closed
  // before the path is used.
  std::string write(const std::string& name, const Bytes& content) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    return path;
  }
  // Overload for literal text, converted byte for byte by bytes_of.
  std::string write(const std::string& name, std::string_view content) {
    return write(name, bytes_of(content));
  }

  std::filesystem::path dir_;
};

// from_text keeps the string as given and labels it text; it has neither bytes nor a path because
// nothing was read from disk.
TEST(SourceFromText, HasTextLabelAndNoBytesOrPath) {
  const Source source = Source::from_text("Hello");
  EXPECT_EQ(source.text, "Hello");
  EXPECT_EQ(source.format, "text");
  EXPECT_FALSE(source.bytes.has_value());
  EXPECT_FALSE(source.path.has_value());
}

TEST_F(SourceFiles, TextFileKeepsItsContentAsTextAndBytes) {
  // The content mixes a multibyte sequence with CRLF and LF line ends, so this checks that reading
  // does no line-ending conversion or other normalisation.
  const std::string path = write("a.txt", "caf\xC3\xA9\r\nline\n");
  auto source = Source::from_text_or_gzip_path(path, "text");
  ASSERT_TRUE(source.ok()) << source.error().display();
  EXPECT_EQ(source.value().text, "caf\xC3\xA9\r\nline\n");
  EXPECT_EQ(source.value().bytes, bytes_of("caf\xC3\xA9\r\nline\n"));
  EXPECT_EQ(source.value().format, "text");
  EXPECT_EQ(source.value().path, path);
}

// Text formats refuse bytes that are not UTF-8; binary formats decode them lossily.
TEST_F(SourceFiles, InvalidUtf8IsRefusedForTextButDecodedLossilyForBinary) {
  // Two bytes that cannot begin any valid UTF-8 sequence.
  const std::string text_path = write("bad.txt", "\xFF\xFE");
  auto text = Source::from_text_or_gzip_path(text_path, "text");
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().kind(), error::ErrorKind::Io);
  EXPECT_EQ(text.error().display(), "I/O error: stream did not contain valid UTF-8");

  const std::string binary_path = write("bad.pdf", "\xFF\xFE");
  auto binary = Source::from_binary_path(binary_path, "pdf");
  ASSERT_TRUE(binary.ok()) << binary.error().display();
  // Each of the two invalid bytes becomes its own replacement sequence EF BF BD, while bytes keeps
  // the original two bytes.
  EXPECT_EQ(binary.value().text, "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(binary.value().bytes, bytes_of("\xFF\xFE"));
  EXPECT_EQ(binary.value().format, "pdf");
  EXPECT_EQ(binary.value().path, binary_path);
}

TEST_F(SourceFiles, UnreadablePathsReportTheOperatingSystemError) {
  const std::string missing = (dir_ / "missing.txt").string();
  // Both readers must report a missing file the same way: the operating system's message followed
  // by its error code in parentheses.
  for (bool binary : {false, true}) {
    auto source =
        binary ? Source::from_binary_path(missing, "pdf") : Source::from_text_or_gzip_path(missing, "text");
    ASSERT_FALSE(source.ok());
    EXPECT_EQ(source.error().kind(), error::ErrorKind::Io);
    EXPECT_EQ(source.error().display(), "I/O error: No such file or directory (os error 2)");
  }
}

// Only regular files are read: a device never ends and a FIFO without a
// writer would block the open; a link to a regular file is followed.
TEST_F(SourceFiles, OnlyRegularFilesAreRead) {
  const std::string fifo = (dir_ / "pipe.txt").string();
  // 0600 gives owner read and write only; the ASSERT stops the test if a FIFO cannot be created
  // here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A directory, a FIFO with no writer and a character device must each be refused with the same
  // message by both readers.
  for (const std::string& path : {dir_.string(), fifo, std::string("/dev/zero")}) {
    for (bool binary : {false, true}) {
      auto source =
          binary ? Source::from_binary_path(path, "pdf") : Source::from_text_or_gzip_path(path, "text");
      ASSERT_FALSE(source.ok()) << path;
      EXPECT_EQ(source.error().display(), "I/O error: not a regular file") << path;
    }
  }
  const std::string target = write("target.txt", "linked");
  // The link is made only after the refusal loop, and reading through it must return the target's
  // content.
  std::filesystem::create_symlink(target, dir_ / "link.txt");
  auto linked = Source::from_text_or_gzip_path((dir_ / "link.txt").string(), "text");
  ASSERT_TRUE(linked.ok()) << linked.error().display();
  EXPECT_EQ(linked.value().text, "linked");
}

// The operating system sees a path only up to its first NUL byte; such a path
// must fail rather than read the file named by its prefix.
TEST_F(SourceFiles, PathWithNulByteDoesNotReadItsPrefix) {
  const std::string real = write("a.txt", "secret");
  // std::string keeps the embedded NUL, so the full path reaches the reader while its prefix
  // before the NUL names a real file.
  const std::string path = real + std::string(1, '\0') + ".pdf";
  for (bool binary : {false, true}) {
    auto source =
        binary ? Source::from_binary_path(path, "pdf") : Source::from_text_or_gzip_path(path, "text");
    ASSERT_FALSE(source.ok());
    EXPECT_EQ(source.error().display(), "I/O error: file name contained an unexpected NUL byte");
  }
}

TEST_F(SourceFiles, EmptyFilesAreEmptySources) {
  // An empty file is still a valid source, with empty text and a bytes vector that is present but
  // empty.
  auto text = Source::from_text_or_gzip_path(write("empty.txt", ""), "text");
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text.value().text, "");
  EXPECT_EQ(text.value().bytes, Bytes{});
  auto binary = Source::from_binary_path(write("empty.pdf", ""), "pdf");
  ASSERT_TRUE(binary.ok());
  EXPECT_EQ(binary.value().bytes, Bytes{});
}

// A gzip text source carries the inflated text but the compressed bytes, so
// file_size_bytes later reports the size on disk.
TEST_F(SourceFiles, GzipTextIsInflatedAndKeepsCompressedBytes) {
  const std::string body = "# Notes\n\nSome \xE2\x80\x9Cquoted\xE2\x80\x9D text.\n";
  const Bytes compressed = gzip_member(body);
  // The same compressed bytes are written under three names, so gzip handling is chosen by a .gz
  // suffix in any letter case.
  for (std::string name : {"notes.md.gz", "NOTES.MD.GZ", "data.json.Gz"}) {
    const std::string path = write(name, compressed);
    auto source = Source::from_text_or_gzip_path(path, "text");
    ASSERT_TRUE(source.ok()) << name << ": " << source.error().display();
    EXPECT_EQ(source.value().text, body) << name;
    // bytes holds the compressed file content, not the inflated text.
    EXPECT_EQ(source.value().bytes, compressed) << name;
    EXPECT_EQ(source.value().format, "text");
    EXPECT_EQ(source.value().path, path);
  }
}

TEST_F(SourceFiles, GzipFailuresAreIoErrorsWithTheDecoderMessage) {
  Bytes bad_crc = gzip_member("hello world");
  // A gzip member ends with an 8-byte trailer: the CRC-32 of the data, then ISIZE, the input
  // length modulo 2^32, both little-endian.
  bad_crc[bad_crc.size() - 8] ^= 0xFF;  // first byte of the CRC-32 trailer
  Bytes bad_length = gzip_member("hello world");
  bad_length[bad_length.size() - 1] ^= 0x01;  // last byte of the ISIZE trailer
  Bytes bad_method = gzip_member("hello world");
  bad_method[2] = 7;  // compression method: only 8 (deflate) exists
  Bytes truncated = gzip_member("hello world");
  // Dropping the last four bytes removes the ISIZE field, so the member has no complete trailer.
  truncated.resize(truncated.size() - 4);

  struct Case {
    std::string name;
    Bytes content;
    std::string display;
  };
  // Every name ends in .gz, so the gzip path is taken even for content that is not gzip at all. A
  // damaged CRC and a damaged length produce the same checksum message.
  const std::vector<Case> cases = {
      {"plain.json.gz", bytes_of("{\"not\": \"gzip\"}"), "I/O error: invalid gzip header"},
      {"empty.txt.gz", {}, "I/O error: invalid gzip header"},
      {"method.txt.gz", bad_method, "I/O error: invalid gzip header"},
      {"crc.txt.gz", bad_crc, "I/O error: corrupt gzip stream does not have a matching checksum"},
      {"length.txt.gz", bad_length, "I/O error: corrupt gzip stream does not have a matching checksum"},
      {"latin1.txt.gz", gzip_member("caf\xE9"), "I/O error: stream did not contain valid UTF-8"},
  };
  // The latin1 case is a well-formed member whose inflated bytes are not UTF-8, so the UTF-8 check
  // runs on the inflated text and fails after gzip decoding succeeds.
  for (const Case& c : cases) {
    auto source = Source::from_text_or_gzip_path(write(c.name, c.content), "text");
    ASSERT_FALSE(source.ok()) << c.name;
    EXPECT_EQ(source.error().kind(), error::ErrorKind::Io) << c.name;
    EXPECT_EQ(source.error().display(), c.display) << c.name;
  }
  // Only the kind is checked for the truncated stream, so its message is not fixed by this test.
  auto cut = Source::from_text_or_gzip_path(write("cut.txt.gz", truncated), "text");
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().kind(), error::ErrorKind::Io);
}

// Every member of a concatenated file is decoded in turn; what follows the
// last member without starting another one is ignored.
TEST_F(SourceFiles, ConcatenatedGzipMembersAreAllDecoded) {
  // The empty member in the middle contributes no text, and the four junk bytes after the last
  // member do not begin a gzip header, so they are dropped.
  const Bytes content =
      concat({gzip_member("first\n"), gzip_member(""), gzip_member("second\n"), bytes_of("junk")});
  auto source = Source::from_text_or_gzip_path(write("joined.txt.gz", content), "text");
  ASSERT_TRUE(source.ok()) << source.error().display();
  EXPECT_EQ(source.value().text, "first\nsecond\n");
  // bytes is the whole file, junk included.
  EXPECT_EQ(source.value().bytes, content);
}

TEST(Gunzip, MembersAndTrailingBytes) {
  struct Case {
    std::string name;
    Bytes data;
    std::string expected;
  };
  // Trailing zeros and a single 0x1F (the first of the two magic bytes, with no second) after a
  // complete member are ignored. The 1 << 20 cap allows up to 1 MiB of output.
  const std::vector<Case> cases = {
      {"one member", gzip_member("abc"), "abc"},
      {"empty member", gzip_member(""), ""},
      {"three members", concat({gzip_member("a"), gzip_member("b"), gzip_member("c")}), "abc"},
      {"trailing zeros", concat({gzip_member("abc"), Bytes(16, 0)}), "abc"},
      {"trailing lone magic byte", concat({gzip_member("abc"), Bytes{0x1F}}), "abc"},
  };
  for (const Case& c : cases) {
    auto out = util::gunzip(c.data, 1 << 20);
    ASSERT_TRUE(out.ok()) << c.name << ": " << out.error().message;
    EXPECT_EQ(out.value(), c.expected) << c.name;
  }
}

TEST(Gunzip, TruncatedSecondMemberFails) {
  const Bytes second = gzip_member("second");
  // The second member loses its last six bytes, which cuts into its trailer; unlike trailing junk,
  // a member that has started but does not end is an error.
  const Bytes data = concat({gzip_member("first"), Bytes(second.begin(), second.end() - 6)});
  EXPECT_FALSE(util::gunzip(data, 1 << 20).ok());
}

// The output cap counts the inflated bytes of all members together; reaching
// it exactly is allowed, one byte past it is not.
TEST(Gunzip, OutputPastTheLimitFails) {
  // The input compresses to very little but inflates to 204800 bytes: twice the 102400-byte cap of
  // one case and exactly the cap of the other.
  const std::string big(200 * 1024, 'x');
  struct Case {
    std::string name;
    Bytes data;
    std::uint64_t max_output;
    bool ok;
  };
  // Traces: ten letters against a cap of 10 pass and against a cap of 9 fail; two members of 6
  // bytes each total 12, which exceeds 10 even though neither member does alone.
  const std::vector<Case> cases = {
      {"exactly at the limit", gzip_member("abcdefghij"), 10, true},
      {"one byte past", gzip_member("abcdefghij"), 9, false},
      {"members add up", concat({gzip_member("abcdef"), gzip_member("ghijkl")}), 10, false},
      {"past the limit across chunks", gzip_member(big), 100 * 1024, false},
      {"large output within the limit", gzip_member(big), big.size(), true},
  };
  for (const Case& c : cases) {
    auto out = util::gunzip(c.data, c.max_output);
    EXPECT_EQ(out.ok(), c.ok) << c.name;
    // The message is compared only when failure was both expected and observed, so a wrong ok
    // result is reported once by the check above and not again here.
    if (!c.ok && !out.ok()) {
      EXPECT_EQ(out.error().message,
                "gzip stream exceeds the " + std::to_string(c.max_output) + " byte decompression limit")
          << c.name;
    }
  }
}

}  // namespace
}  // namespace scrivex_core::source
