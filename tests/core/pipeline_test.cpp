/*
 * Drives the document-loading pipeline with real files. load_path picks a format from the path,
 * reads the source and hands it to an engine, giving an IR document with metadata. load_source,
 * engine_extract, load_many and the facade functions are each checked at their own stage, and
 * error messages are compared whole, so their wording is part of what is pinned down.
 * PipelineFiles gives each test its own temporary directory, and gzip_member builds gzip input in
 * memory with zlib.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine/plain_text.hpp"
#include "core/ir/json_form.hpp"
#include "core/pipeline/dispatch.hpp"
#include "core/pipeline/load.hpp"
#include "core/scrivex.hpp"

namespace scrivex_core::pipeline {
namespace {

using format::InputFormat;

// Window bits of 16 + MAX_WBITS ask zlib for a gzip header and trailer, so the result is a
// complete .gz member. EXPECT is used rather than ASSERT because ASSERT cannot return from a
// function with a value.
std::vector<std::uint8_t> gzip_member(std::string_view text) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY),
            Z_OK);
  // deflateBound plus slack lets the single deflate(Z_FINISH) call finish the stream in one pass.
  std::vector<std::uint8_t> out(deflateBound(&stream, text.size()) + 32);
  // zlib's next_in is a non-const pointer, so the const is cast away to point it at the string's
  // bytes.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  // The buffer is shrunk to the bytes deflate actually wrote.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A fresh directory per test, removed afterwards.
class PipelineFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and test name keep concurrent runs and different tests out of each other's
    // directories. remove_all first clears anything left by an earlier run that ended before
    // TearDown.
    dir_ = std::filesystem::temp_directory_path() /
           ("scrivex-pipeline-" + std::to_string(::getpid()) + "-" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Only builds the path; no file is created, which the tests use for missing files.
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // Binary mode writes the bytes exactly, with no newline translation. The temporary stream is
  // closed at the end of the statement, so the file is complete before its path is returned.
  std::string write(const std::string& name, std::string_view content) {
    std::ofstream(path(name), std::ios::binary)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
    return path(name);
  }
  // Overload for the byte vectors that gzip_member returns.
  std::string write(const std::string& name, const std::vector<std::uint8_t>& content) {
    return write(name, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
  }

  std::filesystem::path dir_;
};

// The blank line splits the text into two blocks, and the second block's surrounding spaces are
// trimmed. The file size is the 24 raw bytes written.
TEST_F(PipelineFiles, LoadsATextFile) {
  const std::string file = write("a.txt", "Hello\nworld\n\n  Second  \n");
  auto document = load_path(file);
  ASSERT_TRUE(document.ok()) << document.error().display();
  const ir::Metadata& metadata = document.value().metadata;
  EXPECT_EQ(metadata.format, "text");
  EXPECT_EQ(metadata.engine, "plain-text");
  EXPECT_EQ(metadata.source, file);
  EXPECT_EQ(metadata.file_size_bytes, 24u);
  EXPECT_EQ(metadata.character_count, 19u);
  EXPECT_EQ(metadata.block_count, 2u);
  ASSERT_EQ(document.value().pages.size(), 1u);
  EXPECT_EQ(std::get<ir::TextBlock>(document.value().pages[0].blocks[1]).text, "Second");
}

TEST_F(PipelineFiles, LoadsGzipTextWithTheCompressedSize) {
  const auto compressed = gzip_member("one\n\ntwo\n");
  const std::string file = write("notes.md.gz", compressed);
  auto document = load_path(file);
  ASSERT_TRUE(document.ok()) << document.error().display();
  EXPECT_EQ(document.value().metadata.format, "text");
  // ".md.gz" is not a Markdown ending, so the text is read as paragraphs.
  EXPECT_EQ(document.value().metadata.engine, "plain-text");
  // The size reported is that of the compressed file on disk, not of the inflated text.
  EXPECT_EQ(document.value().metadata.file_size_bytes, compressed.size());
  EXPECT_EQ(document.value().metadata.block_count, 2u);
  EXPECT_EQ(document.value().metadata.source, file);
}

// The legacy binary formats are refused from the path alone: a missing file
// still says "not implemented" rather than reporting an I/O error.
TEST_F(PipelineFiles, LegacyFormatsAreRefusedWithoutOpeningTheFile) {
  struct Case {
    std::string name;
    std::string display;
  };
  const std::vector<Case> cases = {
      {"old.xls", "excel extraction is planned but not implemented yet"},
      {"old.doc", "word extraction is planned but not implemented yet"},
      {"OLD.DOC", "word extraction is planned but not implemented yet"},
      {"old.ppt", "presentation extraction is planned but not implemented yet"},
      {"old.msg", "email extraction is planned but not implemented yet"},
  };
  // Only old.doc exists, yet every row, missing or not, gets the same refusal. "OLD.DOC" shows
  // that the extension is matched without regard to case.
  write("old.doc", "not really a word file");
  for (const Case& c : cases) {
    auto document = load_path(path(c.name));
    ASSERT_FALSE(document.ok()) << c.name;
    EXPECT_EQ(document.error().kind(), error::ErrorKind::NotImplemented) << c.name;
    EXPECT_EQ(document.error().display(), c.display) << c.name;
  }
}

TEST_F(PipelineFiles, ErrorsOfEachStageAreReturnedAsTheyAre) {
  // The bytes 0xFF 0xFE are not valid UTF-8, so reading the HTML as text fails. missing.pdf shows
  // that binary formats also report the I/O error.
  write("bad.html", "\xFF\xFE");
  struct Case {
    std::string name;
    std::string display;
  };
  const std::vector<Case> cases = {
      {"missing.txt", "I/O error: No such file or directory (os error 2)"},
      {"missing.pdf", "I/O error: No such file or directory (os error 2)"},
      {"bad.html", "I/O error: stream did not contain valid UTF-8"},
      {"notes.xyz", "unsupported or unknown document format for path: " + path("notes.xyz")},
  };
  for (const Case& c : cases) {
    auto document = load_path(path(c.name));
    ASSERT_FALSE(document.ok()) << c.name;
    EXPECT_EQ(document.error().display(), c.display) << c.name;
  }
}

// Each format is read as text (refusing bytes that are not UTF-8) or as raw
// bytes (decoded lossily), and carries its label.
TEST_F(PipelineFiles, LoadSourceReadsEachFormatItsWay) {
  struct Case {
    InputFormat format;
    std::string label;
    bool text;
  };
  const std::vector<Case> cases = {
      {InputFormat::Text, "text", true},         {InputFormat::Html, "html", true},
      {InputFormat::Eml, "email", true},         {InputFormat::Json, "json", true},
      {InputFormat::Csv, "csv", true},           {InputFormat::Xml, "xml", true},
      {InputFormat::Pdf, "pdf", false},          {InputFormat::Xlsx, "excel", false},
      {InputFormat::Xls, "excel", false},        {InputFormat::Docx, "word", false},
      {InputFormat::Doc, "word", false},         {InputFormat::Pptx, "presentation", false},
      {InputFormat::Ppt, "presentation", false}, {InputFormat::OpenDocument, "opendocument", false},
      {InputFormat::Archive, "archive", false},  {InputFormat::Image, "image", false},
      {InputFormat::Msg, "email", false},
  };
  // Both files use a neutral extension, since load_source receives the format explicitly.
  const std::string invalid = write("invalid.bin", "\xFF\xFE");
  const std::string valid = write("valid.bin", "plain");
  for (const Case& c : cases) {
    auto good = load_source(c.format, valid);
    ASSERT_TRUE(good.ok()) << c.label;
    EXPECT_EQ(good.value().format, c.label);
    // Binary engines read only the bytes, so no lossy text is made for them.
    EXPECT_EQ(good.value().text, c.text ? "plain" : "") << c.label;
    EXPECT_EQ(good.value().path, valid);
    EXPECT_EQ(good.value().bytes, (std::vector<std::uint8_t>{'p', 'l', 'a', 'i', 'n'}));

    // Text formats must refuse the invalid bytes, while binary formats accept them with empty text
    // and the raw bytes kept.
    auto bad = load_source(c.format, invalid);
    EXPECT_EQ(bad.ok(), !c.text) << c.label;
    if (bad.ok()) {
      EXPECT_EQ(bad.value().text, "") << c.label;
      EXPECT_EQ(bad.value().bytes, (std::vector<std::uint8_t>{0xFF, 0xFE})) << c.label;
    }
  }
}

// For JSON the gzip member is inflated into text while bytes keeps the compressed form. For an
// archive the bytes are kept and the text is not the inflated content.
TEST_F(PipelineFiles, LoadSourceInflatesGzipOnlyForTextFormats) {
  const auto compressed = gzip_member("{\"a\": 1}");
  auto json = load_source(InputFormat::Json, write("x.json.gz", compressed));
  ASSERT_TRUE(json.ok()) << json.error().display();
  EXPECT_EQ(json.value().text, "{\"a\": 1}");
  EXPECT_EQ(json.value().bytes, compressed);
  auto archive = load_source(InputFormat::Archive, write("x.tar.gz", compressed));
  ASSERT_TRUE(archive.ok());
  EXPECT_EQ(archive.value().bytes, compressed);
  EXPECT_NE(archive.value().text, "{\"a\": 1}");
}

// The legacy binary formats never reach an engine. Formats whose engine has
// not landed yet are refused the same way, naming their own label.
TEST(EngineExtract, LegacyFormatsAreNotImplemented) {
  struct Case {
    InputFormat format;
    std::string label;
  };
  const std::vector<Case> legacy = {{InputFormat::Xls, "excel"},
                                    {InputFormat::Doc, "word"},
                                    {InputFormat::Ppt, "presentation"},
                                    {InputFormat::Msg, "email"}};
  const std::vector<Case> others = {
      {InputFormat::Pdf, "pdf"},
      {InputFormat::Xlsx, "excel"},
      {InputFormat::Docx, "word"},
      {InputFormat::Pptx, "presentation"},
      {InputFormat::OpenDocument, "opendocument"},
      {InputFormat::Archive, "archive"},
      {InputFormat::Html, "html"},
      {InputFormat::Image, "image"},
      {InputFormat::Eml, "email"},
      {InputFormat::Json, "json"},
      {InputFormat::Csv, "csv"},
      {InputFormat::Xml, "xml"},
  };
  // The same text source is fed to every format.
  const source::Source source = source::Source::from_text("text");
  for (const Case& c : legacy) {
    auto document = engine_extract(c.format, source);
    ASSERT_FALSE(document.ok()) << c.label;
    EXPECT_EQ(document.error().kind(), error::ErrorKind::NotImplemented);
    EXPECT_EQ(document.error().display(), c.label + " extraction is planned but not implemented yet");
  }
  // Other formats may succeed or fail in other ways on this input; only a NotImplemented error has
  // its message checked.
  for (const Case& c : others) {
    auto document = engine_extract(c.format, source);
    if (!document.ok() && document.error().kind() == error::ErrorKind::NotImplemented) {
      EXPECT_EQ(document.error().display(), c.label + " extraction is planned but not implemented yet");
    }
  }
  // Dispatching Text must give the same document as calling PlainTextEngine directly.
  auto text = engine_extract(InputFormat::Text, source);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text.value(), engine::PlainTextEngine{}.extract(source).value());
}

// One compact array, entries in input order, every key always written.
TEST_F(PipelineFiles, BatchReportsEachPathInOrder) {
  const std::string a = write("a.txt", "Hello\n");
  const std::string missing = path("missing.pdf");
  // One readable file, one missing file and one relative path with an unknown extension. The third
  // is echoed as given. The counts trace as "Hello" giving 5 characters and 1 word, with the
  // file's 6 bytes including the newline.
  const std::string json = ir::batch_results_json(load_many({a, missing, "b.xyz"}));
  const std::string expected =
      "[{\"path\":\"" + a +
      "\",\"ok\":true,\"document\":{\"schema_version\":\"scrivex.ir.v2\",\"metadata\":{\"format\":\"text\","
      "\"engine\":\"plain-text\",\"source\":\"" +
      a +
      "\",\"title\":null,\"character_count\":5,\"word_count\":1,\"block_count\":1,\"file_size_bytes\":6,"
      "\"encrypted\":false},\"pages\":[{\"number\":1,\"blocks\":[{\"type\":\"text\",\"text\":\"Hello\","
      "\"kind\":\"paragraph\",\"source_anchors\":[{\"page_number\":1,\"extraction_method\":\"plain-text\"}],"
      "\"confidence\":{\"score\":0.9,\"calibrated\":false}}]}]},\"error\":null},"
      "{\"path\":\"" +
      missing +
      "\",\"ok\":false,\"document\":null,\"error\":\"I/O error: No such file or directory (os error 2)\"},"
      "{\"path\":\"b.xyz\",\"ok\":false,\"document\":null,"
      "\"error\":\"unsupported or unknown document format for path: b.xyz\"}]";
  EXPECT_EQ(json, expected);
}

TEST_F(PipelineFiles, BatchLoadsDuplicatesAgainAndReportsLegacyFormats) {
  const std::string a = write("a.txt", "x");
  // Loading the same path twice gives equal documents. A failed entry carries no document, and its
  // error is the display string.
  const auto results = load_many({a, path("old.doc"), a});
  ASSERT_EQ(results.size(), 3u);
  EXPECT_TRUE(results[0].ok && results[2].ok);
  EXPECT_EQ(results[0].document, results[2].document);
  EXPECT_FALSE(results[1].ok);
  EXPECT_FALSE(results[1].document.has_value());
  EXPECT_EQ(results[1].error, "word extraction is planned but not implemented yet");
  // An empty list gives an empty JSON array.
  EXPECT_EQ(ir::batch_results_json(load_many({})), "[]");
}

TEST_F(PipelineFiles, BatchPathsAreDisplayedLossily) {
  // The byte 0xFF is not UTF-8, so it is shown as U+FFFD (EF BF BD) in the reported path.
  const auto results = load_many({"bad\xFF.xyz"});
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].path, "bad\xEF\xBF\xBD.xyz");
}

// Pretty form with two-space indentation. For text given directly, source is null and no
// file_size_bytes key is written, unlike the batch entries.
constexpr std::string_view kEmptyTextJson = R"({
  "schema_version": "scrivex.ir.v2",
  "metadata": {
    "format": "text",
    "engine": "plain-text",
    "source": null,
    "title": null,
    "character_count": 0,
    "word_count": 0,
    "block_count": 0,
    "encrypted": false
  },
  "pages": [
    {
      "number": 1,
      "blocks": []
    }
  ]
})";

TEST(Facade, TextFunctionsUseThePlainTextEngine) {
  // Empty text still yields one page, with no blocks.
  auto json = text_to_json("");
  ASSERT_TRUE(json.ok()) << json.error().display();
  EXPECT_EQ(json.value(), kEmptyTextJson);

  // The single line break inside a paragraph is joined into a space.
  auto markdown = text_to_markdown("Hello\nworld\n\nSecond");
  ASSERT_TRUE(markdown.ok());
  EXPECT_NE(markdown.value().find("Hello world\n\nSecond"), std::string::npos) << markdown.value();
  auto latex = text_to_latex("Body");
  ASSERT_TRUE(latex.ok());
  EXPECT_NE(latex.value().find("Body"), std::string::npos);
}

TEST(Facade, DetectFormat) {
  // The extension is matched without regard to case. A name with no extension is an error.
  auto label = detect_format("report.PDF");
  ASSERT_TRUE(label.ok());
  EXPECT_EQ(label.value(), "pdf");
  auto unknown = detect_format("notes");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().display(), "unsupported or unknown document format for path: notes");
}

TEST_F(PipelineFiles, FacadeLoadPathJsonWithAndWithoutOptions) {
  const std::string file = write("a.txt", "Hello\n\nWorld\n");
  auto plain = load_path_json(file, std::nullopt);
  ASSERT_TRUE(plain.ok()) << plain.error().display();
  EXPECT_NE(plain.value().find("\n  \"metadata\": {\n"), std::string::npos);
  // None of these options changes the output for a plain text file.
  for (std::string_view options : {"{}", R"({"include_geometry": false, "suppress_headers_footers": true})",
                                   R"({"password": "x", "max_parallelism": 4, "include_assets": false})"}) {
    auto with_options = load_path_json(file, options);
    ASSERT_TRUE(with_options.ok()) << options << ": " << with_options.error().display();
    EXPECT_EQ(with_options.value(), plain.value()) << options;
  }
}

// Options are parsed before the path is looked at; the reader's message is
// passed on without the "JSON error: " prefix.
TEST_F(PipelineFiles, FacadeLoadPathJsonFailures) {
  // The bad options fail even though the path is also missing, which shows that option parsing
  // comes first.
  auto bad_options = load_path_json(path("missing.txt"), "[");
  ASSERT_FALSE(bad_options.ok());
  EXPECT_TRUE(bad_options.error().display().starts_with("EOF while parsing"))
      << bad_options.error().display();
  EXPECT_TRUE(bad_options.error().display().ends_with("line 1 column 1")) << bad_options.error().display();

  struct Case {
    std::string path;
    std::string display;
  };
  const std::vector<Case> cases = {
      {"notes.xyz", "unsupported or unknown document format for path: notes.xyz"},
      {path("x.doc"), "word extraction is planned but not implemented yet"},
      {path("missing.txt"), "I/O error: No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    auto json = load_path_json(c.path, std::nullopt);
    ASSERT_FALSE(json.ok()) << c.path;
    EXPECT_EQ(json.error().display(), c.display);
  }
}

TEST_F(PipelineFiles, FacadeLoadManyJson) {
  auto empty = load_many_json({});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.value(), "[]");
  auto one = load_many_json({write("a.txt", "Hi")});
  ASSERT_TRUE(one.ok());
  EXPECT_TRUE(one.value().starts_with("[{\"path\":"));
  // Batch JSON is compact: no newline anywhere.
  EXPECT_EQ(one.value().find('\n'), std::string::npos);
}

TEST(Facade, DocumentJsonRoundTrip) {
  // Input lacking source, title and encrypted is written back with null and false, giving the same
  // text as the empty-text document.
  auto smallest = document_json_to_json(
      R"({"metadata": {"format": "text", "engine": "plain-text", "character_count": 0, "word_count": 0,)"
      R"( "block_count": 0}, "pages": [{"number": 1, "blocks": []}]})");
  ASSERT_TRUE(smallest.ok()) << smallest.error().display();
  EXPECT_EQ(smallest.value(), kEmptyTextJson);

  // An object without metadata fails, and the message names the field.
  auto missing = document_json_to_json("{}");
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().display().starts_with("missing field `metadata`")) << missing.error().display();
}

}  // namespace
}  // namespace scrivex_core::pipeline
