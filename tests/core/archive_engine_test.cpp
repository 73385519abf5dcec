/*
 * Tests the archive layer in three ways: the rules that classify entry names and turn each kind of
 * entry into text, the TAR header reader fed hand-built blocks, and ArchiveEngine::extract over
 * ZIP, TAR, gzip and plain-text input. The local helpers build TAR bytes directly. tar_member lays
 * out one header block plus padded data, tar_file adds a correct octal size, and concat joins
 * members, with end_blocks closing the archive. ZIP and gzip bytes and fixture files come from the
 * testing_zip helpers. extract wraps bytes as a binary source with an optional path, and
 * extract_paragraphs flattens the first page's text blocks so whole results compare in one
 * assertion.
 */
#include "core/archive/archive_engine.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/archive/entry_text.hpp"
#include "core/archive/tar_reader.hpp"
#include "tests/core/zip_test_writer.hpp"

namespace scrivex_core::archive {
namespace {

using testing_zip::Bytes;
using testing_zip::bytes_of;

struct TarHeader {
  // Type defaults to '0', the TAR flag for a regular file, and the prefix to empty, so most
  // members need only a name and a size string.
  TarHeader(std::string name, std::string size_field, char type = '0', std::string prefix = "")
      : name(std::move(name)), size_field(std::move(size_field)), type(type), prefix(std::move(prefix)) {}
  std::string name;
  std::string size_field;  // as written in the 12-byte field
  char type;
  std::string prefix;
};

// One 512-byte header block followed by the data padded to 512 bytes.
Bytes tar_member(const TarHeader& header, std::string_view data) {
  // The block starts as 512 zero bytes, so checksum, mode and magic stay zero. Only name, size,
  // type and prefix give the reader anything to look at.
  Bytes out(512, 0);
  // Offsets follow the ustar layout: name at 0 (100 bytes), size at 124 (12), type flag at 156 and
  // prefix at 345 (155). Longer strings are cut to the field width, and a field filled exactly
  // gets no NUL terminator.
  std::memcpy(out.data(), header.name.data(), std::min<std::size_t>(header.name.size(), 100));
  std::memcpy(out.data() + 124, header.size_field.data(),
              std::min<std::size_t>(header.size_field.size(), 12));
  out[156] = static_cast<std::uint8_t>(header.type);
  std::memcpy(out.data() + 345, header.prefix.data(), std::min<std::size_t>(header.prefix.size(), 155));
  out.insert(out.end(), data.begin(), data.end());
  // Rounds up to a whole block. For example, 3 bytes of data give 515 bytes, and (515 + 511) / 512
  // * 512 = 1024. With no data the size stays at 512.
  out.resize((out.size() + 511) / 512 * 512, 0);
  return out;
}

std::string octal(std::size_t size) {
  char field[12];
  // "%011o" writes 11 zero-padded octal digits plus the NUL, which fills the 12-byte buffer. Size
  // 3 becomes "00000000003" and size 2000 becomes "00000003720".
  std::snprintf(field, sizeof field, "%011o", static_cast<unsigned>(size));
  return field;
}

Bytes tar_file(std::string name, std::string_view data) {
  // Builds a regular-file member whose size field matches the data exactly, for tests that do not
  // probe header parsing.
  return tar_member({std::move(name), octal(data.size())}, data);
}

Bytes concat(std::vector<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes end_blocks() {
  // Two all-zero 512-byte blocks, the TAR end-of-archive marker.
  return Bytes(1024, 0);
}

std::vector<std::string> paragraphs_of(const ir::Document& document) {
  std::vector<std::string> out;
  // Reads only page 0. std::get throws if any block is not a TextBlock, so a table or figure makes
  // the test fail loudly.
  for (const ir::Block& block : document.pages.at(0).blocks)
    out.push_back(std::get<ir::TextBlock>(block).text);
  return out;
}

Result<ir::Document> extract(Bytes data, std::optional<std::string> path) {
  // The source name is always "archive". The optional path is what the container tests vary
  // ("x.tar", "x.tgz", "x.zip") to pick how the bytes are read.
  return ArchiveEngine{}.extract(testing_zip::binary_source(std::move(data), "archive", std::move(path)));
}

std::vector<std::string> extract_paragraphs(Bytes data, std::optional<std::string> path = {}) {
  const auto result = extract(std::move(data), std::move(path));
  EXPECT_TRUE(result.ok()) << result.error().display();
  // On failure the test is marked failed and a one-item "<error>" list is returned, so the
  // caller's equality check fails with a readable difference instead of calling value() on an
  // error.
  return result.ok() ? paragraphs_of(result.value()) : std::vector<std::string>{"<error>"};
}

TEST(ArchiveEntries, LogicalExtensionAndClasses) {
  struct Case {
    std::string name;
    std::optional<std::string> extension;
    int priority;
    bool supported;
  };
  // The extension is lower-cased and taken from the last path component: a trailing slash is
  // ignored and a dot in a directory name does not count ("dir.d/file" has none). ".gz" is looked
  // through, so "a.tar.gz" gives "tar", but neither that nor a bare "data.gz" is supported. "end."
  // gives an empty extension. Priority puts json and ndjson at 0, html, htm and tei at 1, and
  // everything else at 2.
  const std::vector<Case> cases = {
      {"docs/Paper.HTML", "html", 1, true},
      {"notes.txt.gz", "txt", 2, true},
      {"data.gz", std::nullopt, 2, false},
      {"a.tar.gz", "tar", 2, false},
      {"Data.JSON", "json", 0, true},
      {"docs/index.HTM", "htm", 1, true},
      {"x.txt/", "txt", 2, true},
      {".profile", std::nullopt, 2, false},
      {"README", std::nullopt, 2, false},
      {"paper.pdf", "pdf", 2, false},
      {"end.", "", 2, false},
      {"dir.d/file", std::nullopt, 2, false},
      {"x.ndjson", "ndjson", 0, true},
      {"t.tei", "tei", 1, true},
      {"s.TSV", "tsv", 2, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(logical_extension(c.name), c.extension) << c.name;
    EXPECT_EQ(entry_priority(c.name), c.priority) << c.name;
    EXPECT_EQ(is_supported_archive_text_entry(c.name), c.supported) << c.name;
  }
}

TEST(ArchiveEntries, EntryTextByKind) {
  struct Case {
    std::string name, text, expected;
  };
  // In JSON, string values are kept and numbers, null and booleans are dropped, and runs of spaces
  // collapse ("B   C" becomes "B C"). The third case expects "y" before "x" even though "meta"
  // comes first in the source. JSON lines tolerate CRLF, blank lines and leading spaces, and a
  // line that is not JSON is dropped. A .json file that does not parse is returned unchanged. XML
  // loses its tags and decodes entities, and Markdown passes through untouched.
  const std::vector<Case> cases = {
      {"a.json", R"({"title": "A", "body_text": [{"text": "B   C"}]})", "A\n\nB C"},
      {"a.json", R"({"id": 7})", ""},
      {"a.json", R"({"meta": {"note": "x"}, "a": ["y", 3, null, true]})", "y\n\nx"},
      {"a.jsonl", "{\"text\": \"one\"}\r\n\n  {\"text\": \"two\"}\nnot json\n", "one\n\ntwo"},
      {"x.json", "plain prose, not json", "plain prose, not json"},
      {"p.xml", "<doc><p>x &amp; y</p></doc>", "x & y"},
      {"p.md", "# Title *kept*", "# Title *kept*"},
  };
  for (const Case& c : cases) EXPECT_EQ(archive_entry_text(c.name, c.text), c.expected) << c.text;
}

TEST(TarReader, ReadsHeadersFieldByField) {
  // The prefix "docs" is joined to "a.md" with a slash. The directory ('5') and link ('2') members
  // give no entry, and a NUL type counts as a regular file. "+17" is read as octal 1*8 + 7 = 15,
  // which matches the 15 data bytes. An empty size field means zero. The member after the end
  // blocks is never reached.
  const Bytes data = concat({
      tar_member({"a.md", octal(3), '0', "docs"}, "abc"),
      tar_member({"dir/", octal(0), '5'}, ""),
      tar_member({"plus.txt", "+17"}, std::string(15, 'p')),
      tar_member({"blank.txt", ""}, ""),
      tar_member({"nul-type.txt", octal(1), '\0'}, "n"),
      tar_member({"link", octal(0), '2'}, ""),
      end_blocks(),
      tar_file("after-end.txt", "ignored"),
  });
  const auto entries = read_tar_entries(data);
  ASSERT_TRUE(entries.ok()) << entries.error().display();
  std::vector<std::pair<std::string, std::string>> got;
  for (const TarEntry& entry : entries.value()) {
    got.emplace_back(entry.name, std::string(entry.data.begin(), entry.data.end()));
  }
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"docs/a.md", "abc"},
                                                                   {"plus.txt", std::string(15, 'p')},
                                                                   {"blank.txt", ""},
                                                                   {"nul-type.txt", "n"}}));
  // A missing end marker is not an error. The reader stops when the data runs out.
  EXPECT_TRUE(read_tar_entries(tar_file("no-end.txt", "x")).ok());
  // Input shorter than one header block gives an empty list rather than an error.
  EXPECT_TRUE(read_tar_entries(Bytes(511, 'x')).value().empty());
}

// A GNU long-name or pax "path" record names only the member right after
// it; a malformed or oversized one leaves the header's own name.
TEST(TarReader, LongNameRecordsNameTheNextMember) {
  // 120 + 8 = 128 characters, too long for the 100-byte name field, so only a long-name record can
  // carry it.
  const std::string long_path = std::string(120, 'd') + "/leaf.md";
  // Type 'x' marks a pax extended header. Its data is the record text, and the size field gives
  // the record length.
  auto pax = [](const std::string& records) { return tar_member({"PaxHeaders/x", octal(records.size()), 'x'}, records); };
  const std::string path_record = "path=" + long_path + "\n";
  // A pax record's length counts its own digits and the space. "path=" (5) + 128 + "\n" (1) = 134,
  // plus "138 " (4) = 138.
  const std::string record = std::to_string(path_record.size() + 4) + " " + path_record;
  // The 'L' record renames only "truncated-gnu". The first pax header holds a 30-byte mtime record
  // that is skipped, then the path record that renames "truncated-pax". "999 path=broken" claims
  // more bytes than exist, so "own-name.txt" keeps its name. The last path record is used up by
  // the skipped directory, so "after-dir.txt" keeps its name too.
  const Bytes data = concat({
      tar_member({"././@LongLink", octal(long_path.size() + 1), 'L'}, long_path + std::string(1, '\0')),
      tar_member({"truncated-gnu", octal(1)}, "g"),
      tar_member({"plain.txt", octal(1)}, "p"),
      pax("30 mtime=1700000000.123456789\n" + record),
      tar_member({"truncated-pax", octal(1)}, "x"),
      pax("999 path=broken\n"),
      tar_member({"own-name.txt", octal(1)}, "o"),
      pax(record),
      tar_member({"dir/", octal(0), '5'}, ""),
      tar_member({"after-dir.txt", octal(1)}, "a"),
      end_blocks(),
  });
  const auto entries = read_tar_entries(data);
  ASSERT_TRUE(entries.ok()) << entries.error().display();
  std::vector<std::string> names;
  for (const TarEntry& entry : entries.value()) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{long_path, "plain.txt", long_path, "own-name.txt", "after-dir.txt"}));
}

TEST(TarReader, RejectsBadHeaders) {
  struct Case {
    std::string what;
    Bytes data;
    std::string message;
  };
  // The size field holds no text and is then patched by hand.
  Bytes base256 = tar_member({"big.txt", ""}, "");
  // Setting the high bit of the first size byte is the GNU base-256 size marker. The reader must
  // reject it as not octal rather than decode it.
  base256[124] = 0x80;
  base256[135] = 0x01;
  // "7777777777" is octal 8^10 - 1 = 1073741823 bytes. It parses, but it runs far past the input,
  // so it fails as truncated data. The empty-name case shows the name is checked before the size
  // "9" is parsed.
  const std::vector<Case> cases = {
      {"negative size", tar_member({"a.txt", "-1"}, ""), "invalid TAR octal field"},
      {"digit 9", tar_member({"a.txt", "9"}, ""), "invalid TAR octal field"},
      {"lone plus", tar_member({"a.txt", "+"}, ""), "invalid TAR octal field"},
      {"space inside", tar_member({"a.txt", "1 2"}, ""), "invalid TAR octal field"},
      {"base-256 size", base256, "invalid TAR octal field"},
      {"empty name checked before size", tar_member({"", "9"}, ""), "TAR entry missing name"},
      {"data past the end", tar_member({"a.txt", octal(2000)}, "short"), "truncated TAR entry data"},
      {"huge size", tar_member({"a.txt", "7777777777"}, ""), "truncated TAR entry data"},
  };
  for (const Case& c : cases) {
    const auto result = read_tar_entries(c.data);
    ASSERT_FALSE(result.ok()) << c.what;
    EXPECT_EQ(result.error().display(), "archive error: " + c.message) << c.what;
  }
}

TEST(ArchiveEngine, OrdersZipEntriesByKindThenName) {
  // Expected order is priority first, then name: z.json (0) before a.xml, and a.xml before m.txt.
  // The PNG and the directory entry give nothing. A text entry splits into paragraphs at blank
  // lines.
  const Bytes zip = testing_zip::make_zip({
      {"m.txt", "Text para.\n\nSecond text para."},
      {"a.xml", "<doc><p>Markup</p></doc>"},
      {"z.json", R"({"text": "Json"})"},
      {"b.png", "binary"},
      {"sub/", ""},
  });
  EXPECT_EQ(extract_paragraphs(zip),
            (std::vector<std::string>{"Json", "Markup", "Text para.", "Second text para."}));
}

TEST(ArchiveEngine, KeepsTarOrderAndFallsBackToSingleText) {
  // TAR members keep archive order (b before a) rather than being sorted as ZIP entries are, and
  // the PDF member is skipped.
  const Bytes tar =
      concat({tar_file("b.txt", "Bee"), tar_file("a.md", "Ay"), tar_file("c.pdf", "skip"), end_blocks()});
  EXPECT_EQ(extract_paragraphs(tar, "x.tar"), (std::vector<std::string>{"Bee", "Ay"}));

  // Not a TAR: a short text, and text whose header block does not parse.
  EXPECT_EQ(extract_paragraphs(bytes_of("Just prose.\n\nMore.")),
            (std::vector<std::string>{"Just prose.", "More."}));
  // 600 bytes fill a full first block, but that block does not parse as a header, so the bytes
  // still fall back to plain text.
  const std::string long_prose(600, 'w');
  EXPECT_EQ(extract_paragraphs(bytes_of(long_prose)), std::vector<std::string>{long_prose});

  // Empty input under a .tar path is not an error. It gives one empty page with zero words.
  const auto empty = extract({}, "empty.tar");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.value().pages.size(), 1u);
  EXPECT_TRUE(empty.value().pages[0].blocks.empty());
  EXPECT_EQ(empty.value().metadata.word_count, 0u);
  EXPECT_EQ(empty.value().metadata.engine, "archive-native");
}

TEST(ArchiveEngine, GzipDecodesEveryMemberThenReadsTar) {
  // Two gzip members joined back to back: both are decoded, not just the first.
  const Bytes two = concat({testing_zip::gzip_member("First.\n\n"), testing_zip::gzip_member("Second.\n")});
  EXPECT_EQ(extract_paragraphs(two, "notes.txt.gz"), (std::vector<std::string>{"First.", "Second."}));
  // The HTML inside the gzip is not parsed, so its tags come through as text.
  EXPECT_EQ(extract_paragraphs(testing_zip::gzip_member("<p>Kept <b>tags</b></p>"), "page.html.gz"),
            std::vector<std::string>{"<p>Kept <b>tags</b></p>"});
  // A gzip stream holding a TAR is checked under the plain path "x.tar". After decoding, the TAR
  // structure is still found.
  const Bytes tgz = testing_zip::gzip_member([] {
    const Bytes tar = concat({tar_file("in.txt", "Inside."), end_blocks()});
    return std::string(tar.begin(), tar.end());
  }());
  EXPECT_EQ(extract_paragraphs(tgz, "x.tar"), std::vector<std::string>{"Inside."});
}

TEST(ArchiveEngine, ContainerErrors) {
  struct Case {
    std::string what;
    Bytes data;
    std::optional<std::string> path;
    std::string message;
  };
  const Bytes tar_with_bad_size = concat({tar_member({"a.txt", "9"}, "x"), end_blocks()});
  // Each case pairs a path extension with bytes that do not match it. The error comes from the
  // reader the extension selects, and each message starts with "archive error: ".
  const std::vector<Case> cases = {
      {"tgz that is not gzip", bytes_of("plain"), "x.tgz",
       "archive error: gzip decode failed: invalid gzip header"},
      {"zip that is a tar", concat({tar_file("a.txt", "x"), end_blocks()}), "x.zip",
       "archive error: missing ZIP directory"},
      {"tar with bad size", tar_with_bad_size, "x.tar", "archive error: invalid TAR octal field"},
  };
  for (const Case& c : cases) {
    const auto result = extract(c.data, c.path);
    ASSERT_FALSE(result.ok()) << c.what;
    EXPECT_EQ(result.error().display(), c.message) << c.what;
  }
}

// Archives written by Python's zipfile, tarfile and gzip and by the tar and
// zip commands, all holding the same small tree (see make_fixtures.sh).
TEST(ArchiveEngine, ReadsRealArchives) {
  // TAR fixtures keep stored order. ZIP fixtures reorder by priority, so the JSON entries come
  // first and the text entries last.
  const std::vector<std::string> tree_in_tar_order = {"Plain words here.", "Second plain paragraph.",
                                                      "Markup & more", "Json title", "Json body"};
  std::vector<std::string> with_deep_leaf = tree_in_tar_order;
  with_deep_leaf.push_back("Deep leaf text.");
  const std::vector<std::string> tree_in_zip_order = {"Json title", "Json body", "Markup & more",
                                                      "Plain words here.", "Second plain paragraph."};
  struct Case {
    std::string file;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"zip_command.zip", tree_in_zip_order},
      {"python_deflated.zip", tree_in_zip_order},
      {"tar_command.tar.gz", tree_in_tar_order},
      // The long path sits in the prefix field, a GNU long-name record or a
      // pax "path" record.
      {"python_ustar.tar", with_deep_leaf},
      {"python_gnu.tar", with_deep_leaf},
      {"python_pax.tar", with_deep_leaf},
      {"tar_gnu_long.tar", {"Short note.", "Deep leaf text."}},
      {"tar_pax_long.tar", {"Short note.", "Deep leaf text."}},
      {"two_members.txt.gz", {"First member.", "Second member."}},
  };
  for (const Case& c : cases) {
    // The fixture's file name doubles as the source path, so its extension chooses the container
    // handling.
    const auto result = extract(testing_zip::read_fixture("archives/" + c.file), c.file);
    ASSERT_TRUE(result.ok()) << c.file << ": " << result.error().display();
    EXPECT_EQ(paragraphs_of(result.value()), c.expected) << c.file;
  }
}

}  // namespace
}  // namespace scrivex_core::archive
