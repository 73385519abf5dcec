/*
 * Turns PDF bytes into pages and then into an ir::Document. It checks the header, scans indirect
 * objects, decrypts them when the file names /Encrypt, expands object streams, indexes everything
 * and finds the pages. It then builds every document-wide input before any page runs: page
 * dictionaries, the XObject table, one decoder per font object, font maps shared per resource
 * dictionary, and the content plan. Selected pages are extracted in parallel windows of
 * ContentBudget::kWindowPages; each window gets one share of the budget, and its pages are charged
 * in page order after it ends.
 */
#include "core/pdf/extract_pdf.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "core/pdf/document_warnings.hpp"
#include "core/pdf/content/page_contents.hpp"
#include "core/pdf/content/xobjects.hpp"
#include "core/pdf/objects/encryption.hpp"
#include "core/pdf/objects/page_dictionary.hpp"
#include "core/pdf/objects/scanner.hpp"
#include "core/util/limits.hpp"
#include "core/util/parallel_map.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::pdf {
namespace {

constexpr std::string_view kHeader = "%PDF-";

void add_document_warnings(std::string_view data, PdfParseResult& result) {
  // A plain text search: "/Encrypt" anywhere in the file, a stream included, marks the result
  // encrypted.
  if (data.find("/Encrypt") != std::string_view::npos) {
    result.encrypted = true;
    result.warnings.push_back(warning(
        "pdf.encrypted", "warning", "document declares encryption; extraction may be incomplete", false, 0));
  }
  if (data.find("/ObjStm") != std::string_view::npos) {
    result.warnings.push_back(warning(
        "pdf.object_stream", "info", "object streams detected and expanded by the native scanner", false, 0));
  }
}

// The font object numbers named by any page or form, ascending and distinct.
std::vector<std::uint32_t> font_numbers(const std::vector<PageDictionary>& pages, const XObjectTable& xobjects) {
  std::set<const NamedRefs*> seen;
  std::set<std::uint32_t> numbers;
  auto add = [&](const NamedRefs& refs) {
    // Deduplicated by address, so a map shared by many pages and forms is walked once; the number
    // set drops repeats across distinct maps.
    if (!seen.insert(&refs).second) return;  // shared resources: read once
    for (const auto& [name, number] : refs) numbers.insert(number);
  };
  for (const PageDictionary& page : pages) add(*page.fonts);
  for (const auto& [number, xobject] : xobjects) {
    if (xobject.font_refs) add(*xobject.font_refs);
  }
  return {numbers.begin(), numbers.end()};
}

FontDecoderMap build_font_decoders(const std::vector<std::uint32_t>& numbers, const ObjectIndex& index,
                                   std::size_t threads) {
  // Numbers with no indexed object get no decoder; FontMaps later maps their names to an empty
  // decoder.
  std::vector<std::uint32_t> present;
  for (std::uint32_t number : numbers) {
    if (index.find(number) != nullptr) present.push_back(number);
  }
  // CMaps that many fonts name are decoded once, not once per font.
  const SharedFontParts shared = read_shared_font_parts(present, index, threads);
  std::vector<FontDecoderHandle> decoders = util::parallel_map(
      present,
      [&](std::uint32_t number) {
        // The pairing below takes the results to line up with present by position.
        return std::make_shared<const FontDecoder>(font_decoder(*index.find(number), index, &shared));
      },
      threads);
  FontDecoderMap map;
  for (std::size_t i = 0; i < present.size(); ++i) map.emplace(present[i], std::move(decoders[i]));
  return map;
}

// The decoders of the fonts a resource dictionary names (an empty one for
// a missing font object); pages and forms sharing resources share one map.
class FontMaps {
 public:
  explicit FontMaps(const FontDecoderMap& decoders) : decoders_(decoders) {}

  std::shared_ptr<const PageFontMap> of(const NamedRefs& refs) {
    // Keyed by the NamedRefs address: pages and forms holding the same shared refs get the same
    // map, built on first request.
    auto [at, added] = shared_.try_emplace(&refs);
    if (added) {
      auto fonts = std::make_shared<PageFontMap>();
      for (const auto& [name, number] : refs) {
        const auto decoder = decoders_.find(number);
        // Every resource name gets an entry: a missing decoder becomes the shared empty one, never
        // null.
        fonts->emplace(name, decoder != decoders_.end() ? decoder->second : empty_);
      }
      at->second = std::move(fonts);
    }
    return at->second;
  }

 private:
  const FontDecoderMap& decoders_;
  const FontDecoderHandle empty_ = std::make_shared<const FontDecoder>();
  std::map<const NamedRefs*, std::shared_ptr<const PageFontMap>> shared_;
};

std::optional<std::string> pdf_version(std::string_view data) {
  // The version is the rest of the first line after "%PDF-": "%PDF-x.y\r\n" gives "x.y". A line
  // that is not valid UTF-8 or lacks the header gives nothing.
  const std::size_t end = data.find_first_of("\r\n");
  const std::string_view line = data.substr(0, end);
  if (!util::is_valid_utf8(line) || line.substr(0, kHeader.size()) != kHeader) return std::nullopt;
  return std::string(line.substr(kHeader.size()));
}

}  // namespace

Result<PdfParseResult> parse_pdf_pages(std::string_view data, std::size_t threads) {
  // Uses a budget sized from the file length and the default load options.
  return parse_pdf_pages(data, threads, ContentBudget::for_file(data.size()));
}

Result<PdfParseResult> parse_pdf_pages(std::string_view data, std::size_t threads, ContentBudget budget,
                                       const PdfLoadOptions& options) {
  // The header must start at byte 0; nothing is scanned otherwise.
  if (data.size() < kHeader.size() || data.substr(0, kHeader.size()) != kHeader) {
    return ScrivexError::pdf("missing %PDF header");
  }
  std::vector<ObjectHandle> objects = scan_objects(data);
  if (data.find("/Encrypt") != std::string_view::npos) {
    // A failed decryption ends the whole parse with its error.
    Result<bool> decrypted = decrypt_scanned_objects(data, objects, options.password);
    if (!decrypted) return std::move(decrypted).error();
  }
  // Expansion comes after decryption, since object streams are read from the decrypted objects;
  // their objects go after the scanned ones.
  std::vector<ObjectHandle> expanded = expand_object_streams(objects);
  objects.insert(objects.end(), std::make_move_iterator(expanded.begin()),
                 std::make_move_iterator(expanded.end()));
  if (objects.empty()) return ScrivexError::pdf("no indirect objects found");

  PdfParseResult result;
  result.title = find_title(objects);
  ObjectIndex index;
  for (const ObjectHandle& object : objects) index.insert(object);
  const std::vector<PageSeed> pages = find_pages(objects, index);
  if (pages.empty()) return ScrivexError::pdf("no page objects found");
  add_document_warnings(data, result);

  const std::vector<PageDictionary> dictionaries = read_page_dictionaries(pages, index);
  // XObjects are read before fonts because forms' font references join the set of fonts to build.
  XObjectTable xobjects = read_xobjects(dictionaries, index);
  const FontDecoderMap decoders = build_font_decoders(font_numbers(dictionaries, xobjects), index, threads);
  FontMaps font_maps(decoders);
  std::vector<std::shared_ptr<const PageFontMap>> fonts;
  fonts.reserve(dictionaries.size());
  for (const PageDictionary& page : dictionaries) fonts.push_back(font_maps.of(*page.fonts));
  // Forms get their font maps only now that the decoders exist.
  for (auto& [number, xobject] : xobjects) {
    if (xobject.font_refs) xobject.fonts = font_maps.of(*xobject.font_refs);
  }
  // Planned over every page, selected or not, before any page runs.
  const std::vector<PageContents> contents = plan_page_contents(dictionaries, index);
  // Pages left out are never interpreted, so they cost no time and no budget.
  std::vector<std::size_t> wanted;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // page_selected takes the 1-based page number and the page count.
    if (!options.pages || ir::page_selected(*options.pages, i + 1, pages.size())) wanted.push_back(i);
  }
  bool cut = false;
  result.pages.reserve(wanted.size());
  for (std::size_t first = 0; first < wanted.size(); first += ContentBudget::kWindowPages) {
    const std::size_t end = std::min(wanted.size(), first + ContentBudget::kWindowPages);
    const std::vector<std::size_t> window(wanted.begin() + static_cast<std::ptrdiff_t>(first),
                                          wanted.begin() + static_cast<std::ptrdiff_t>(end));
    // The share is fixed before the window starts, so each page in a window reads the same
    // allowance whichever thread finishes first.
    const ContentAllowance share = budget.share();
    std::vector<PageExtraction> extracted = util::parallel_map(
        window,
        [&](std::size_t i) {
          return extract_page(
              PageInput{pages[i].page_number, dictionaries[i], *fonts[i], contents[i], xobjects, share}, index);
        },
        threads);
    for (PageExtraction& page : extracted) {
      // extracted keeps the window's order, so the budget is charged in page order.
      budget.charge(page.bytes_read, page.runs_made);
      // Only the first cut page is reported; later pages are covered by the same warning.
      if (page.content_cut && !cut) {
        cut = true;
        result.warnings.push_back(warning("pdf.content_budget", "warning",
                                          "the document's budget of interpreted content is spent; page " +
                                              std::to_string(page.page.number) + " and later pages are cut",
                                          false, 0));
      }
      result.pages.push_back(std::move(page));
    }
  }
  return result;
}

Result<ir::Document> extract_pdf(std::span<const std::uint8_t> data, const source::Source& source,
                                 std::string_view engine_name, std::size_t threads,
                                 const PdfLoadOptions& options) {
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  Result<PdfParseResult> parsed = parse_pdf_pages(bytes, threads, ContentBudget::for_file(bytes.size()), options);
  if (!parsed) return std::move(parsed).error();
  PdfParseResult& result = parsed.value();

  ir::Document document;
  // The document's text is every page's text followed by a line feed; its
  // characters and words add up page by page.
  std::uint64_t characters = 0;
  std::uint64_t words = 0;
  std::uint64_t blocks = 0;
  for (PageExtraction& extraction : result.pages) {
    // The + 1 counts the line feed after each page's text.
    characters += extraction.character_count + 1;
    words += extraction.word_count;
    // Assets are copied to the document's list and stay on their page too.
    document.assets.insert(document.assets.end(), extraction.page.assets.begin(),
                           extraction.page.assets.end());
    blocks += extraction.page.blocks.size();
    document.pages.push_back(std::move(extraction.page));
  }
  ir::Metadata& metadata = document.metadata;
  metadata.format = "pdf";
  metadata.engine = std::string(engine_name);
  metadata.source = source.path;
  metadata.title = std::move(result.title);
  metadata.character_count = characters;
  metadata.word_count = words;
  metadata.block_count = blocks;
  // The size of the input bytes, as passed in.
  metadata.file_size_bytes = data.size();
  metadata.pdf_version = pdf_version(bytes);
  metadata.encrypted = result.encrypted;
  document.warnings = std::move(result.warnings);
  return document;
}

Result<ir::Document> extract_pdf(const source::Source& source, std::string_view engine_name,
                                 const PdfLoadOptions& options) {
  // Bytes are used when present; otherwise the text is read as its raw bytes. Both calls pass 0
  // for the thread count.
  if (source.bytes)
    return extract_pdf(std::span<const std::uint8_t>(*source.bytes), source, engine_name, 0, options);
  const std::span<const std::uint8_t> text(reinterpret_cast<const std::uint8_t*>(source.text.data()),
                                           source.text.size());
  return extract_pdf(text, source, engine_name, 0, options);
}

}  // namespace scrivex_core::pdf
