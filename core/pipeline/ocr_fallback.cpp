/*
 * Adds OCR text to PDF pages that carry images but no text of their own. apply_ocr_fallback reads
 * one OcrFallbackConfig from the environment per document and walks the qualifying pages in order.
 * For each page, recognise_page renders it to a PNG with an external renderer program and reads
 * the picture with an external OCR program, both under the same time and output limits. On success
 * an ocr_text block is put first on the page; a failure, or a page beyond the page cap, becomes a
 * page warning instead. PictureCleanup removes each page's temporary files however recognise_page
 * returns.
 */
#include "core/pipeline/ocr_fallback.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <system_error>

#include "core/engine/text_builders.hpp"
#include "core/pipeline/extract_options.hpp"
#include "core/util/child_process.hpp"
#include "core/util/limits.hpp"
#include "core/util/strings.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::pipeline {
namespace {

// The confidence given to every OCR block.
constexpr float kOcrConfidence = 0.55f;
constexpr const char* kExtractionMethod = "ocr_fallback";
// The resolution the OCR program reads best at, in dots per inch.
constexpr const char* kRenderDpi = "200";

// The variable's value when it is set and valid UTF-8.
std::optional<std::string> environment_text(const char* name) {
  // An unset variable and a non-UTF-8 value are treated alike, so the caller's default applies in
  // both cases.
  const char* value = std::getenv(name);
  if (value == nullptr || !util::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

// A positive whole number from the variable, else the default.
std::uint64_t environment_count(const char* name, std::uint64_t fallback) {
  const auto value = environment_text(name);
  if (!value || value->empty()) return fallback;
  std::uint64_t parsed = 0;
  const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), parsed);
  // from_chars rejects a leading minus and values too large for the type. So "30" gives 30, while
  // "30s", "-3", "0" and an empty value all give the fallback.
  if (ec != std::errc{} || end != value->data() + value->size() || parsed == 0) return fallback;
  return parsed;
}

// Uses the current directory, or the system temp directory if the current directory cannot be
// read, with target/scrivex-ocr appended.
std::filesystem::path default_temp_dir() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::current_path(error);
  if (error) base = std::filesystem::temp_directory_path(error);
  return base / "target" / "scrivex-ocr";
}

// A page qualifies only when it has at least one image and every block other than a figure has
// blank text. A page with images and no blocks at all therefore qualifies.
bool page_qualifies(const ir::Page& page) {
  if (page.images.empty()) return false;
  for (const ir::Block& block : page.blocks) {
    if (std::holds_alternative<ir::FigureBlock>(block)) continue;
    if (!util::is_blank(engine::block_text(block))) return false;
  }
  return true;
}

std::uint64_t nanoseconds_since_epoch() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto count = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  // A clock reading before the epoch is clamped to 0 instead of wrapping around as an unsigned
  // value.
  return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

std::string trimmed_lossy(const std::string& bytes) {
  return std::string(util::trim(util::decode_utf8_lossy(bytes)));
}

// Each line's white space collapsed, empty lines dropped, lines joined by "\n".
std::string clean_ocr_output(const std::string& raw) {
  const std::string text = util::decode_utf8_lossy(raw);
  std::string out;
  for (std::string_view line : util::split_lines(text)) {
    const std::string collapsed = util::collapse_white_space(line);
    if (collapsed.empty()) continue;
    if (!out.empty()) out.push_back('\n');
    out.append(collapsed);
  }
  return out;
}

ir::SourceAnchor page_anchor(const ir::Page& page) {
  return {page.number, {}, page.bbox, kExtractionMethod};
}

// OCR gives no positions, so the block, its single line and its single span all take the whole
// page's box. The span holds the entire text, newlines included.
ir::TextBlock ocr_block(const ir::Page& page, std::string text) {
  ir::TextBlock block;
  block.kind = "ocr_text";
  block.bbox = page.bbox;
  ir::Span span{text, page.bbox, std::nullopt, std::nullopt, false, false};
  block.lines.push_back({text, page.bbox, {std::move(span)}});
  block.source_anchors.push_back(page_anchor(page));
  block.confidence = ir::Confidence{kOcrConfidence, false};
  block.text = std::move(text);
  return block;
}

// Why a page got no OCR text; becomes the page warning's message.
struct OcrFailure {
  std::string message;
};

// Deletes the page picture, and any other file the renderer wrote whose
// name starts with the stem, however the page's work ends (an exception
// included).
class PictureCleanup {
 public:
  PictureCleanup(std::filesystem::path folder, std::string stem)
      : folder_(std::move(folder)), stem_(std::move(stem)) {}
  PictureCleanup(const PictureCleanup&) = delete;
  PictureCleanup& operator=(const PictureCleanup&) = delete;
  // Errors are ignored, and the loop stops at the first iteration error. Removal matches on the
  // name prefix, so the stem must not be a prefix of another page's files.
  ~PictureCleanup() {
    std::error_code ignored;
    for (std::filesystem::directory_iterator it(folder_, ignored), end; !ignored && it != end;
         it.increment(ignored)) {
      if (it->path().filename().string().starts_with(stem_)) std::filesystem::remove(it->path(), ignored);
    }
  }

 private:
  std::filesystem::path folder_;
  std::string stem_;
};

std::string seconds_text(std::chrono::seconds timeout) {
  return std::to_string(timeout.count()) + " s";
}

// Renders and reads one page: the OCR text, or the failure.
Result<std::string, OcrFailure> recognise_page(const OcrFallbackConfig& config, const std::string& pdf_path,
                                                std::uint64_t number) {
  std::error_code created;
  // create_directories reports no error when the folder already exists.
  std::filesystem::create_directories(config.temp_dir, created);
  if (created) {
    return OcrFailure{"could not create OCR temp dir " + config.temp_dir.string() + ": " +
                      error::os_error_text(created.value())};
  }
  // The process id, page number and current nanoseconds make the stem unique across concurrent
  // processes and repeated runs.
  const std::string stem = "page-" + std::to_string(::getpid()) + "-" + std::to_string(number) + "-" +
                           std::to_string(nanoseconds_since_epoch());
  const std::string prefix = (config.temp_dir / stem).string();
  const std::string picture = prefix + ".png";
  const std::string page = std::to_string(number);
  // Constructed before the renderer runs, so the page's files are removed on every return below.
  const PictureCleanup cleanup(config.temp_dir, stem);
  const util::RunLimits run_limits{config.timeout, limits::kMaxOcrOutputBytes};

  // The first and last page are the same, so exactly one page is rendered. With -singlefile the
  // renderer writes prefix.png, which is the path held in picture.
  auto rendered = util::run_program(
      config.renderer, {"-f", page, "-l", page, "-r", kRenderDpi, "-png", "-singlefile", pdf_path, prefix},
      run_limits);
  // Failures are checked in this order: the program could not be started, it timed out, or it ran
  // but did not succeed.
  if (!rendered.ok()) {
    return OcrFailure{"could not run PDF renderer " + config.renderer + ": " +
                      error::os_error_text(rendered.error())};
  }
  if (rendered.value().timed_out) {
    return OcrFailure{"PDF renderer " + config.renderer + " timed out after " + seconds_text(config.timeout)};
  }
  if (!rendered.value().succeeded) {
    return OcrFailure{"PDF renderer " + config.renderer + " failed: " +
                      trimmed_lossy(rendered.value().standard_error)};
  }
  // The output base "stdout" makes the OCR program write its text to standard output. Page
  // segmentation mode 6 reads the picture as one uniform block of text.
  auto read = util::run_program(config.ocr_engine, {picture, "stdout", "--psm", "6"}, run_limits);
  if (!read.ok()) {
    return OcrFailure{"could not run OCR engine " + config.ocr_engine + ": " + error::os_error_text(read.error())};
  }
  if (read.value().timed_out) {
    return OcrFailure{"OCR engine " + config.ocr_engine + " timed out after " + seconds_text(config.timeout)};
  }
  if (!read.value().succeeded) {
    return OcrFailure{"OCR engine " + config.ocr_engine + " failed: " + trimmed_lossy(read.value().standard_error)};
  }
  return clean_ocr_output(read.value().standard_output);
}

}  // namespace

OcrFallbackConfig OcrFallbackConfig::from_environment() {
  OcrFallbackConfig config;
  config.renderer = environment_text("SCRIVEX_PDF_RENDERER").value_or("pdftoppm");
  config.ocr_engine = environment_text("SCRIVEX_OCR_ENGINE").value_or("tesseract");
  const auto temp_dir = environment_text("SCRIVEX_OCR_TEMP_DIR");
  config.temp_dir = temp_dir ? std::filesystem::path(*temp_dir) : default_temp_dir();
  config.timeout =
      std::chrono::seconds(environment_count("SCRIVEX_OCR_TIMEOUT", limits::kDefaultOcrTimeoutSeconds));
  config.max_pages = environment_count("SCRIVEX_OCR_MAX_PAGES", limits::kDefaultOcrMaxPages);
  return config;
}

// Matching ignores ASCII case, so "1", "TRUE", "Yes" and "on" enable the fallback. Any other
// value, including "0" or an empty string, leaves it off.
bool ocr_fallback_enabled() {
  const auto value = environment_text("SCRIVEX_OCR_FALLBACK");
  if (!value) return false;
  const std::string lowered = util::ascii_lowercase(*value);
  return lowered == "1" || lowered == "true" || lowered == "yes" || lowered == "on";
}

void apply_ocr_fallback(ir::Document& document) {
  // Only PDF documents that record a source path are handled. If that path cannot be stat'ed, for
  // instance because the file was removed after loading, the document is left unchanged with no
  // warning.
  if (document.metadata.format != "pdf" || !document.metadata.source) return;
  const std::string& pdf_path = *document.metadata.source;
  struct stat info {};
  if (::stat(pdf_path.c_str(), &info) != 0) return;
  const OcrFallbackConfig config = OcrFallbackConfig::from_environment();
  bool inserted = false;
  std::uint64_t sent = 0;
  for (ir::Page& page : document.pages) {
    if (!page_qualifies(page)) continue;
    // The cap counts pages sent to recognition, including pages that failed. For example, with
    // max_pages 2 and five qualifying pages, the last three each get this warning.
    if (sent == config.max_pages) {
      page.warnings.push_back({"ocr.fallback", "warning",
                               "OCR fallback not run: more than " + std::to_string(config.max_pages) +
                                   " pages of this document qualify",
                               page_anchor(page)});
      continue;
    }
    ++sent;
    auto text = recognise_page(config, pdf_path, page.number);
    if (!text.ok()) {
      page.warnings.push_back({"ocr.fallback", "warning", std::move(text).error().message, page_anchor(page)});
      continue;
    }
    // Empty OCR output adds neither a block nor a warning.
    if (text.value().empty()) continue;
    // Inserted ahead of the page's existing blocks, figures included.
    page.blocks.insert(page.blocks.begin(), ocr_block(page, std::move(text).value()));
    inserted = true;
  }
  // Counts are refreshed once, and only when at least one block was added.
  if (inserted) refresh_document_counts(document);
}

}  // namespace scrivex_core::pipeline
