/*
 * Extracts one page: extract_page reads the MediaBox and /Rotate, runs every content stream of the
 * page through a single ContentInterpreter, then rotates the results, lays out the runs into
 * blocks and counts the characters and words of the block text. Streams named more than once
 * arrive already decoded as mention.shared. Other streams are decoded here, capped by the bytes
 * the interpreter may still read. Stream problems become page warnings rather than failures, so
 * the page is still built from whatever content was read.
 */
#include "core/pdf/page.hpp"

#include <algorithm>
#include <array>

#include "core/engine/text_builders.hpp"
#include "core/pdf/document_warnings.hpp"
#include "core/pdf/content/interpreter.hpp"
#include "core/pdf/layout/page_layout.hpp"
#include "core/pdf/content/rotation.hpp"
#include "core/pdf/objects/stream_decode.hpp"
#include "core/pdf/objects/syntax.hpp"
#include "core/util/limits.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::pdf {
namespace {

// The US Letter MediaBox, entry by entry, for entries a page does not give.
constexpr std::array<float, 4> kDefaultMediaBox = {0, 0, 612, 792};
constexpr float kFigureConfidence = 0.6f;

// A short array fills only its leading entries. For example, [0 0 595] keeps the default 792 as
// the fourth entry.
std::array<float, 4> media_box(const PageDictionary& dictionary) {
  std::array<float, 4> box = kDefaultMediaBox;
  if (const auto& values = dictionary.media_box) {
    for (std::size_t i = 0; i < box.size() && i < values->size(); ++i) box[i] = (*values)[i];
  }
  return box;
}

void warn(ContentExtraction& content, std::string code, std::string message, std::uint64_t page_number) {
  content.warnings.push_back(warning(std::move(code), "warning", std::move(message), true, page_number));
}

// StreamData has three outcomes: a decode error, success with no "stream" keyword (reported as
// missing content), or data to run. The source label always uses generation 0.
void interpret_stream(const StreamData& data, std::uint32_t number, ContentInterpreter& interpreter,
                      std::uint64_t page_number, ContentExtraction& content) {
  if (!data) {
    warn(content, "pdf.stream_decode", data.error().display(), page_number);
    return;
  }
  if (!data.value()) {
    warn(content, "pdf.missing_content", "page content stream is missing", page_number);
    return;
  }
  interpreter.run(*data.value(), std::to_string(number) + " 0 R");
}

void interpret_mention(const ContentMention& mention, const PageResources& resources,
                       ContentInterpreter& interpreter, ContentExtraction& content) {
  const std::uint64_t page_number = resources.page_number;
  // The limit appears in the message in MiB by shifting the byte count right by 20.
  if (mention.over_budget) {
    warn(content, "pdf.stream_decode",
         ScrivexError::pdf("content stream not read again: streams named more than once exceed the " +
                           std::to_string(limits::kMaxPdfRepeatedContentBytes >> 20) + " MiB read per document")
             .display(),
         page_number);
    return;
  }
  // Objects are looked up by number alone.
  const PdfObject* object = resources.index.find(mention.number);
  if (object == nullptr) {
    warn(content, "pdf.missing_content", "page content stream is missing", page_number);
    return;
  }
  // Pre-decoded data is reused rather than decoded again.
  if (mention.shared != nullptr) {
    interpret_stream(*mention.shared, mention.number, interpreter, page_number, content);
  } else if (interpreter.bytes_left() == 0) {
    interpreter.cut();
  } else {
    // Never decoded past what the page may still read.
    const std::uint64_t max_output = std::min(limits::kMaxPdfStreamOutputBytes, interpreter.bytes_left());
    interpret_stream(decode_stream_object(object->body(), max_output), mention.number, interpreter, page_number,
                     content);
  }
}

// The page's streams are one content stream: state carries over between them.
void interpret_contents(const PageContents& contents, const PageResources& resources,
                        ContentExtraction& content) {
  ContentInterpreter interpreter(resources, content);
  for (const ContentMention& mention : contents.mentions)
    interpret_mention(mention, resources, interpreter, content);
  // References past the per-document limit were already dropped by the caller; only their count is
  // reported here, once per page.
  if (contents.dropped > 0) {
    warn(content, "pdf.stream_decode",
         ScrivexError::pdf(std::to_string(contents.dropped) + " content stream references past the " +
                           std::to_string(limits::kMaxPdfContentReferences) + " read per document were skipped")
             .display(),
         resources.page_number);
  }
  // Called once, after every stream has been run, so state built across the streams is handled
  // together.
  interpreter.finish();
}

ir::FigureBlock figure_of(const ir::ImageObject& image, std::uint64_t page_number) {
  ir::FigureBlock figure;
  // The alt text and image_ref both come from the image id. The anchor lists the object id only
  // when the image has one.
  figure.alt_text = "Image " + image.id;
  figure.bbox = image.bbox;
  figure.image_ref = image.id;
  std::vector<std::string> ids;
  if (image.object_id) ids.push_back(*image.object_id);
  figure.source_anchors.push_back(anchor(page_number, image.bbox, std::move(ids)));
  figure.confidence = ir::Confidence{kFigureConfidence, false};
  return figure;
}

std::string page_text_of(const std::vector<ir::Block>& blocks) {
  std::string text;
  bool first = true;
  // Block texts are joined with newlines; empty ones are skipped, so they add no blank lines.
  for (const ir::Block& block : blocks) {
    const std::string part = engine::block_text(block);
    if (part.empty()) continue;
    if (!first) text.push_back('\n');
    text += part;
    first = false;
  }
  return text;
}

}  // namespace

PageExtraction extract_page(const PageInput& input, const ObjectIndex& index) {
  const std::uint64_t page_number = input.page_number;
  const std::array<float, 4> box = media_box(input.dictionary);
  // For the default box [0 0 612 792] this gives 612 by 792.
  float width = box[2] - box[0];
  float height = box[3] - box[1];
  std::optional<std::int32_t> rotation;
  if (const auto rotate = input.dictionary.rotate) rotation = saturating_i32(*rotate);
  // input.dictionary.xobjects is dereferenced, so it must hold a value here.
  const PageResources resources{page_number, input.fonts, *input.dictionary.xobjects, index, &input.xobjects,
                                input.allowance};

  ContentExtraction content;
  interpret_contents(input.contents, resources, content);
  // These values are copied first because content.runs is moved into the layout below.
  const std::uint64_t bytes_read = content.bytes_read;
  const std::uint64_t runs_made = content.runs.size();
  const bool content_cut = content.cut;

  ir::Page page;
  page.number = page_number;
  page.rotation = rotation;
  ir::BBox page_box{box[0], box[1], width, height};
  // A rotation of 0 or no /Rotate keeps the MediaBox origin. Any other rotation rebases the box at
  // 0,0.
  if (rotation && *rotation != 0) {
    normalize_rotation(content, *rotation, width, height);
    // Folds negative and large angles into 0 to 359. For example, -90 becomes 270, and a 612 by
    // 792 page becomes 792 by 612.
    const std::int32_t degrees = ((*rotation % 360) + 360) % 360;
    if (degrees == 90 || degrees == 270) std::swap(width, height);
    page_box = ir::BBox{0, 0, width, height};
  }
  page.width = width;
  page.height = height;
  page.bbox = page_box;
  page.blocks = layout_page_blocks(std::move(content.runs), content.segments, page_number);
  // Images become figure blocks only when layout found no text blocks, as on an image-only page.
  if (page.blocks.empty()) {
    for (const ir::ImageObject& image : content.images)
      page.blocks.emplace_back(figure_of(image, page_number));
  }
  page.images = std::move(content.images);
  page.assets = std::move(content.assets);
  page.warnings = std::move(content.warnings);
  PageExtraction extraction;
  const std::string text = page_text_of(page.blocks);
  // Characters and words are counted over the joined block text, including any figure alt text.
  extraction.character_count = util::count_scalars(text);
  extraction.word_count = util::count_words(text);
  extraction.page = std::move(page);
  extraction.bytes_read = bytes_read;
  extraction.runs_made = runs_made;
  extraction.content_cut = content_cut;
  return extraction;
}

}  // namespace scrivex_core::pdf
