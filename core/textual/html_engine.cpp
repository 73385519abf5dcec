/*
 * Extracts HTML through either an hOCR reading or a plain HTML reading. Text carrying an hOCR
 * class marker is tried as hOCR first: the first "ocr_page" element gives the page box and the
 * content to scan. Line elements become line blocks, and word blocks are used only when no line
 * gives one. When that yields nothing, or the text is not hOCR, the first title before the body is
 * cut out and kept as the title. The rest becomes either structured blocks under an output budget
 * or plain text.
 */
#include "core/textual/html_engine.hpp"

#include "core/engine/text_builders.hpp"
#include "core/textual/hocr.hpp"
#include "core/textual/html_structure.hpp"
#include "core/textual/html_text.hpp"
#include "core/textual/ocr_blocks.hpp"
#include "core/textual/tag_scan.hpp"
#include "core/textual/words.hpp"
#include "core/util/strings.hpp"
#include "core/util/unicode.hpp"

namespace scrivex_core::textual {
namespace {

constexpr std::string_view kEngineName = "html-native";
constexpr std::string_view kMethod = "html_native";

// The classes of hOCR lines: body lines and the headers, footers, captions
// and floating text that OCR programs set apart.
const std::vector<std::string_view> kLineClasses = {"ocr_line",    "ocrx_line",   "ocr_header",
                                                    "ocr_footer",  "ocr_caption", "ocr_textfloat"};

// This is a case-sensitive substring test on the raw text; when it matches but no blocks come out,
// extract still falls back to the plain HTML reading.
bool looks_like_hocr(std::string_view text) {
  return text.find("ocr_page") != std::string_view::npos || text.find("ocr_line") != std::string_view::npos ||
         text.find("ocrx_word") != std::string_view::npos;
}

// The document's title: the first "title" element, when it comes before
// the body (inside the head, or in a page whose head tags are left out),
// with the range of the element, which the body text must not repeat.
struct DocumentTitle {
  std::string text;
  std::size_t begin = 0;
  std::size_t end = 0;
};

std::optional<DocumentTitle> document_title(std::string_view text) {
  const std::string lowered = util::ascii_lowercase(text);
  const std::optional<std::size_t> open = find_tag_start(lowered, "title");
  if (!open) return std::nullopt;
  const std::optional<std::size_t> body = find_tag_start(lowered, "body");
  // A "title" that starts after the body's tag is not the page title and stays in the body text.
  if (body && *body < *open) return std::nullopt;
  const std::size_t tag_end = lowered.find('>', *open);
  const std::size_t close = lowered.find("</title>", *open);
  // The check close < tag_end rejects a "</title>" that lies inside the opening tag itself.
  if (tag_end == std::string::npos || close == std::string::npos || close < tag_end) return std::nullopt;
  DocumentTitle title{util::collapse_white_space(html_to_text(text.substr(tag_end + 1, close - tag_end - 1))),
                      *open, close + std::string_view("</title>").size()};
  if (title.text.empty()) return std::nullopt;
  return title;
}

std::vector<AltoWord> words_of(std::string_view text) {
  std::vector<AltoWord> words;
  for (const Element& element : hocr_elements_with_any_class(text, {"ocrx_word"})) {
    if (auto word = hocr_word_from_element(element)) words.push_back(std::move(*word));
  }
  return words;
}

std::optional<ir::Block> line_block(const Element& line) {
  const std::optional<ir::BBox> line_box = hocr_bbox_from_tag(line.tag);
  const std::vector<AltoWord> words = words_of(line.content);
  // A line with no usable word elements still yields a block from its whole text, at the default
  // confidence.
  if (words.empty()) {
    std::string text = util::collapse_white_space(html_to_text(line.content));
    if (text.empty()) return std::nullopt;
    return ocr_text_line_block(std::move(text), line_box, kDefaultConfidence, kMethod);
  }
  std::vector<std::string> texts;
  for (const AltoWord& word : words) texts.push_back(word.text);
  // The line's own box is preferred, and the union of its word boxes is used when the line tag has
  // none.
  return ocr_line_block(util::join(texts, " "), line_box ? line_box : union_of_word_boxes(words), words, kMethod);
}

std::vector<ir::Block> hocr_blocks(std::string_view text) {
  std::vector<ir::Block> blocks;
  for (const Element& line : hocr_elements_with_any_class(text, kLineClasses)) {
    if (auto block = line_block(line)) blocks.push_back(std::move(*block));
  }
  // Word blocks, all on page 1, are built only when no line element gave a block.
  if (!blocks.empty()) return blocks;
  for (const AltoWord& word : words_of(text)) blocks.push_back(hocr_word_block(word, 1));
  return blocks;
}

// The page holding the blocks: sized by the "ocr_page" box when there is
// one, else by the extent of the block boxes.
ir::Page hocr_page(std::vector<ir::Block> blocks, const std::optional<ir::BBox>& page_box) {
  ir::Page page;
  if (page_box) {
    page.width = page_box->width;
    page.height = page_box->height;
    page.bbox = page_box;
  } else if (const auto extent = block_extent(blocks)) {
    page.width = extent->width;
    page.height = extent->height;
    page.bbox = ir::BBox{0, 0, extent->width, extent->height};
  }
  page.blocks = std::move(blocks);
  return page;
}

std::optional<ir::Document> extract_hocr(const source::Source& source) {
  std::string_view working = source.text;
  std::optional<ir::BBox> page_box;
  const auto pages = hocr_elements_with_any_class(source.text, {"ocr_page"});
  if (!pages.empty()) {
    page_box = hocr_bbox_from_tag(pages.front().tag);
    // Only the first "ocr_page" element is read; the content of any later page lies outside
    // working.
    working = pages.front().content;
  }
  std::vector<ir::Block> blocks = hocr_blocks(working);
  if (blocks.empty()) return std::nullopt;
  return positioned_document(source, kEngineName, hocr_page(std::move(blocks), page_box));
}

}  // namespace

Result<ir::Document> HtmlEngine::extract(const source::Source& source) const {
  if (looks_like_hocr(source.text)) {
    if (auto document = extract_hocr(source)) return std::move(*document);
  }
  const std::optional<DocumentTitle> title = document_title(source.text);
  const std::string_view text = source.text;
  // The body is the text with the title element's byte range cut out, so the title is not repeated
  // as body text.
  std::string body(text.substr(0, title ? title->begin : text.size()));
  if (title) body.append(text.substr(title->end));
  std::optional<std::string> title_text;
  if (title) title_text = title->text;
  if (structure_) {
    util::OutputBudget budget = engine::output_budget_for(source);
    std::vector<ir::Block> blocks = html_structure_blocks(body, kEngineName, budget);
    // When the structured reading builds no document, the plain-text reading below is used
    // instead.
    if (auto document = engine::document_from_blocks(source, kEngineName, title_text, std::move(blocks))) {
      engine::note_output_truncated(*document, budget);
      return std::move(*document);
    }
  }
  return engine::text_document_from_text(source, kEngineName, html_to_text(body), std::move(title_text));
}

}  // namespace scrivex_core::textual
