// Hostile inputs built in memory, shared by the resource-bound tests and the
// benchmark that times them: decompression bombs, claimed sizes and counts
// that the bytes do not back, and documents with very many parts.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tests/core/pdf_test_writer.hpp"
#include "tests/core/zip_test_writer.hpp"

namespace scrivex_core::adversarial {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// zlib framings of deflate data, as inflateInit2/deflateInit2 window bits.
enum class Framing : int { Zlib = 15, Raw = -15, Gzip = 16 + 15 };

// Deflate data that inflates to `total` bytes of `pattern` repeated (cut
// at the end), made in steps of about 1 MiB so that building a gigabyte
// bomb needs only a megabyte of input.
inline Bytes deflated_repeat(std::string_view pattern, std::uint64_t total, Framing framing) {
  const std::size_t copies = ((std::size_t{1} << 20) + pattern.size() - 1) / pattern.size();
  std::vector<Bytef> chunk;
  chunk.reserve(copies * pattern.size());
  for (std::size_t i = 0; i < copies; ++i) chunk.insert(chunk.end(), pattern.begin(), pattern.end());
  const std::size_t kStep = chunk.size();
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, static_cast<int>(framing), 9, Z_DEFAULT_STRATEGY);
  Bytes out;
  Bytef buffer[1 << 16];
  std::uint64_t left = total;
  int flush = Z_NO_FLUSH;
  do {
    const std::size_t take = left < kStep ? static_cast<std::size_t>(left) : kStep;
    left -= take;
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    stream.next_in = const_cast<Bytef*>(chunk.data());
    stream.avail_in = static_cast<uInt>(take);
    do {
      stream.next_out = buffer;
      stream.avail_out = sizeof buffer;
      deflate(&stream, flush);
      out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
    } while (stream.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&stream);
  return out;
}

// Deflate data that inflates to `zeros` zero bytes.
inline Bytes deflated_zeros(std::uint64_t zeros, Framing framing) {
  return deflated_repeat(std::string_view("\0", 1), zeros, framing);
}

inline std::string as_string(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A ZIP holding one deflated entry of `zeros` zero bytes.
inline Bytes zip_bomb(std::uint64_t zeros, std::string name = "zeros.txt") {
  return testing_zip::make_zip({{std::move(name), "", 8, deflated_zeros(zeros, Framing::Raw)}});
}

// A ZIP of `entries` deflated entries of `zeros` zero bytes each, every one
// under the per-entry cap; together they pass the per-read cap.
inline Bytes zip_of_many_bombs(int entries, std::uint64_t zeros) {
  const Bytes data = deflated_zeros(zeros, Framing::Raw);
  std::vector<testing_zip::ZipTestEntry> list;
  for (int i = 0; i < entries; ++i) list.emplace_back("part" + std::to_string(i) + ".txt", "", 8, data);
  return testing_zip::make_zip(list);
}

// An end-of-central-directory record without a comment.
inline void put_end_record(Bytes& out, std::uint16_t count, std::uint32_t size, std::uint32_t offset) {
  testing_zip::put_u32(out, 0x06054b50);
  testing_zip::put_u16(out, 0);      // this disk
  testing_zip::put_u16(out, 0);      // directory disk
  testing_zip::put_u16(out, count);  // entries on this disk
  testing_zip::put_u16(out, count);  // entries in total
  testing_zip::put_u32(out, size);   // directory size
  testing_zip::put_u32(out, offset);  // directory offset
  testing_zip::put_u16(out, 0);      // comment length
}

// Only an end-of-central-directory record that claims `count` entries of a
// directory at offset 0 with size 0: 22 bytes in all.
inline Bytes zip_claiming_entries(std::uint16_t count) {
  Bytes out;
  put_end_record(out, count, 0, 0);
  return out;
}

// One TAR header block named `name` whose 12-byte size field holds `size_field`
// exactly (no terminator is added when it fills the field), then end blocks.
inline Bytes tar_with_size_field(std::string_view name, const std::string& size_field) {
  Bytes out(512 * 3, 0);
  std::memcpy(out.data(), name.data(), std::min<std::size_t>(name.size(), 100));
  std::memcpy(out.data() + 124, size_field.data(), std::min<std::size_t>(size_field.size(), 12));
  out[156] = '0';  // regular file
  return out;
}

// The 12-byte base-256 spelling of a size: a leading 0x80 flag, then the
// number big-endian in the other 11 bytes.
inline std::string base256_size(std::uint64_t size) {
  std::string field(12, '\0');
  field[0] = static_cast<char>(0x80);
  for (int i = 11; i >= 4; --i, size >>= 8) field[i] = static_cast<char>(size & 0xFF);
  return field;
}

// A writer holding the catalog (1), a one-page tree (2) and the page (3),
// whose dictionary gets `page_entries` besides its parent and media box.
inline pdf::testing::PdfWriter one_page_writer(std::string_view page_entries) {
  pdf::testing::PdfWriter writer;
  writer.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  writer.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  writer.object(3,
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + std::string(page_entries) + " >>");
  return writer;
}

// A PDF page whose only content stream is a FlateDecode bomb of `zeros` bytes.
inline std::string pdf_stream_bomb(std::uint64_t zeros) {
  pdf::testing::PdfWriter writer = one_page_writer("/Contents 4 0 R");
  writer.stream(4, "/Filter /FlateDecode", as_string(deflated_zeros(zeros, Framing::Zlib)));
  return writer.build("/Root 1 0 R");
}

// A page whose /Contents names one FlateDecode stream of `zeros` zero bytes
// `references` times: each reference is decoded and read again.
inline std::string pdf_repeated_contents(std::uint64_t zeros, std::size_t references) {
  std::string contents;
  for (std::size_t i = 0; i < references; ++i) contents += "4 0 R ";
  pdf::testing::PdfWriter writer;
  writer.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  writer.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  writer.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents [" + contents + "] >>");
  writer.stream(4, "/Filter /FlateDecode", as_string(deflated_zeros(zeros, Framing::Zlib)));
  return writer.build("/Root 1 0 R");
}

// One page whose content is `content`; font F1 is Helvetica.
inline std::string pdf_page(std::string_view content, std::string_view media_box = "0 0 612 792") {
  pdf::testing::PdfWriter writer;
  writer.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  writer.object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  writer.object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [" + std::string(media_box) +
                       "] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>");
  writer.stream(4, "", content);
  writer.object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  return writer.build("/Root 1 0 R");
}

// A word of lower-case letters that names n (a, b, ..., z, ba, bb, ...):
// text repair leaves such words alone, so they survive to the output.
inline std::string letters_word(std::size_t n) {
  std::string word;
  do {
    word.insert(word.begin(), static_cast<char>('a' + n % 26));
    n /= 26;
  } while (n > 0);
  return "w" + word;
}

// A page of `lines` lines with `runs_per_line` words each, every word shown
// by its own Tj (one text run each), 10-point type on 12-point lines, on a
// page large enough to hold them all.
inline std::string pdf_page_of_runs(std::size_t lines, std::size_t runs_per_line) {
  constexpr double kLeading = 12;
  const double height = static_cast<double>(lines) * kLeading + 72;
  std::string content =
      "BT /F1 10 Tf " + std::to_string(kLeading) + " TL 36 " + std::to_string(height - 36) + " Td\n";
  std::size_t word = 0;
  for (std::size_t line = 0; line < lines; ++line) {
    for (std::size_t run = 0; run < runs_per_line; ++run) content += "(" + letters_word(word++) + " ) Tj ";
    content += "T*\n";
  }
  content += "ET\n";
  const double width = 72 + static_cast<double>(runs_per_line) * 60;
  return pdf_page(content, "0 0 " + std::to_string(width) + " " + std::to_string(height));
}

// A writer holding the catalog (1), one /Pages node (2) over the pages
// 10, 12, 14, ... with font F1 (3, Helvetica) for them all.
inline pdf::testing::PdfWriter page_tree_writer(std::size_t pages) {
  pdf::testing::PdfWriter writer;
  std::string kids;
  for (std::size_t page = 0; page < pages; ++page) kids += std::to_string(10 + 2 * page) + " 0 R ";
  writer.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  writer.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                       " /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> >>");
  writer.object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  return writer;
}

// A document of `pages` one-line pages under one /Pages node whose /Kids
// lists them all: 2 * pages + 3 objects.
inline std::string pdf_of_pages(std::size_t pages) {
  pdf::testing::PdfWriter writer = page_tree_writer(pages);
  for (std::size_t page = 0; page < pages; ++page) {
    const auto number = static_cast<std::uint32_t>(10 + 2 * page);
    writer.object(number, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(number + 1) + " 0 R >>");
    writer.stream(number + 1, "", "BT /F1 12 Tf 72 700 Td (" + letters_word(page) + ") Tj ET");
  }
  return writer.build("/Root 1 0 R");
}

// `pages` pages under one /Pages node; page i names the streams
// `contents(i)` (written inside "/Contents [...]"), and object 4 is a
// FlateDecode stream of `zeros` zero bytes that any page may name. The
// /Pages node carries `padding` bytes of padding and an /Extra entry
// that every page inherits; a page whose `contents` are empty has no
// /Contents of its own.
template <typename Contents>
std::string pdf_pages_naming(std::size_t pages, Contents contents, std::uint64_t zeros,
                             std::size_t padding = 0, std::string_view extra = "") {
  pdf::testing::PdfWriter writer;
  std::string kids;
  for (std::size_t page = 0; page < pages; ++page) kids += std::to_string(10 + 2 * page) + " 0 R ";
  writer.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  writer.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " /Padding (" +
                       std::string(padding, ' ') + ") /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> " +
                       std::string(extra) + " >>");
  writer.object(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  writer.stream(4, "/Filter /FlateDecode", as_string(deflated_zeros(zeros, Framing::Zlib)));
  for (std::size_t page = 0; page < pages; ++page) {
    const auto number = static_cast<std::uint32_t>(10 + 2 * page);
    const std::string named = contents(page, number + 1);
    writer.object(number,
                  "<< /Type /Page /Parent 2 0 R" + (named.empty() ? "" : " /Contents [" + named + "]") + " >>");
    writer.stream(number + 1, "", "BT /F1 12 Tf 72 700 Td (" + letters_word(page) + ") Tj ET");
  }
  return writer.build("/Root 1 0 R");
}

// An XLSX whose one shared string, `string_bytes` long, is named by
// `cells` cells of one row: each cell would copy the string.
inline Bytes xlsx_shared_string_cells(std::size_t string_bytes, std::size_t cells) {
  std::string sheet = "<worksheet><sheetData><row r=\"1\">";
  for (std::size_t i = 0; i < cells; ++i) sheet += "<c t=\"s\"><v>0</v></c>";
  sheet += "</row></sheetData></worksheet>";
  return testing_zip::make_zip(
      {{"xl/sharedStrings.xml", "<sst><si><t>" + std::string(string_bytes, 'x') + "</t></si></sst>"},
       {"xl/worksheets/sheet1.xml", sheet}});
}

// A COCO file whose one category, named by `name_bytes` letters, is the
// category of `annotations` annotations of one image.
inline std::string coco_shared_category(std::size_t name_bytes, std::size_t annotations) {
  std::string json =
      "{\"images\":[{\"id\":1,\"width\":100,\"height\":100}],\"categories\":[{\"id\":1,\"name\":\"" +
      std::string(name_bytes, 'c') + "\"}],\"annotations\":[";
  for (std::size_t i = 0; i < annotations; ++i) {
    if (i) json += ',';
    json += "{\"image_id\":1,\"category_id\":1,\"bbox\":[1,1,2,2]}";
  }
  return json + "]}";
}

// A ZIP whose `entries` directory records, named 0.txt, 1.txt, ..., all
// point at one deflated stream of `bytes` bytes of "a b " text.
inline Bytes zip_entries_sharing_one_stream(std::size_t entries, std::uint64_t bytes) {
  const Bytes data = deflated_repeat("a b ", bytes, Framing::Raw);
  Bytes out = testing_zip::make_zip({{"0.txt", "", 8, data}});
  // Keep the local header and data; write the directory again with more records.
  const std::size_t local_end = 30 + 5 + data.size();
  out.resize(local_end);
  const auto directory_offset = static_cast<std::uint32_t>(out.size());
  for (std::size_t i = 0; i < entries; ++i) {
    const std::string name = std::to_string(i % 10) + std::string(i / 10, 'x') + ".txt";
    testing_zip::put_u32(out, 0x02014b50);
    testing_zip::put_u16(out, 20);  // version made by
    testing_zip::put_u16(out, 20);  // version needed
    testing_zip::put_u16(out, 0);   // flags
    testing_zip::put_u16(out, 8);   // deflate
    testing_zip::put_u32(out, 0);   // time and date
    testing_zip::put_u32(out, 0);   // CRC-32
    testing_zip::put_u32(out, static_cast<std::uint32_t>(data.size()));
    testing_zip::put_u32(out, static_cast<std::uint32_t>(bytes));
    testing_zip::put_u16(out, static_cast<std::uint32_t>(name.size()));
    testing_zip::put_u16(out, 0);  // extra length
    testing_zip::put_u16(out, 0);  // comment length
    testing_zip::put_u16(out, 0);  // disk number
    testing_zip::put_u16(out, 0);  // internal attributes
    testing_zip::put_u32(out, 0);  // external attributes
    testing_zip::put_u32(out, 0);  // the one local header
    testing_zip::put_text(out, name);
  }
  put_end_record(out, static_cast<std::uint16_t>(entries),
                 static_cast<std::uint32_t>(out.size()) - directory_offset, directory_offset);
  return out;
}

// A one-page PDF with an object stream whose header, before /First, is
// `header_bytes` bytes of "0 " (pairs naming object 0 at offset 0).
inline std::string pdf_object_stream_header(std::uint64_t header_bytes) {
  pdf::testing::PdfWriter writer = one_page_writer("");
  const std::string count = std::to_string(header_bytes);
  writer.stream(4, "/Type /ObjStm /N " + count + " /First " + count + " /Filter /FlateDecode",
                as_string(deflated_repeat("0 ", header_bytes, Framing::Zlib)));
  return writer.build("/Root 1 0 R");
}

// Text of `paragraphs` one-letter paragraphs.
inline std::string one_letter_paragraphs(std::size_t paragraphs) {
  std::string text;
  text.reserve(paragraphs * 3);
  for (std::size_t i = 0; i < paragraphs; ++i) text += "a\n\n";
  return text;
}

// `pages` pages that each show one image XObject and no text: every page
// qualifies for the OCR fallback.
inline std::string pdf_image_pages(std::size_t pages) {
  pdf::testing::PdfWriter writer;
  std::string kids;
  for (std::size_t page = 0; page < pages; ++page) kids += std::to_string(10 + page) + " 0 R ";
  writer.object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  writer.object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                       " /MediaBox [0 0 612 792] /Resources << /XObject << /Im0 4 0 R >> >> >>");
  writer.stream(3, "", "q 200 0 0 100 50 60 cm /Im0 Do Q");
  writer.object(4, "<< /Type /XObject /Subtype /Image /Width 640 /Height 480 >>");
  for (std::size_t page = 0; page < pages; ++page) {
    writer.object(static_cast<std::uint32_t>(10 + page), "<< /Type /Page /Parent 2 0 R /Contents 3 0 R >>");
  }
  return writer.build("/Root 1 0 R");
}

// An hOCR text of `openings` line openings and `closings` closings after them.
inline std::string hocr_unclosed_lines(std::size_t openings, std::size_t closings) {
  std::string text = "<html><body><div class='ocr_page' title='bbox 0 0 100 100'>";
  for (std::size_t i = 0; i < openings; ++i) text += "<span class='ocr_line' title='bbox 0 0 9 9'>";
  for (std::size_t i = 0; i < closings; ++i) text += "w</span>";
  return text + "</div></body></html>";
}

// A layout-detection JSON whose one table's HTML row holds `cells` cells.
inline std::string layout_table_row(std::size_t cells) {
  std::string html = "<table><tr>";
  for (std::size_t i = 0; i < cells; ++i) html += "<td>x</td>";
  html += "</tr></table>";
  return "[{\"layout_dets\":[{\"category_type\":\"table\",\"poly\":[0,0,9,0,9,9,0,9],\"html\":\"" + html +
         "\"}]}]";
}

// An IR document with one table: a row of `width` cells over `empty_rows`
// empty rows, so padding every row to the widest would make their product.
inline std::string ir_ragged_table(std::size_t width, std::size_t empty_rows) {
  std::string rows = "[[";
  for (std::size_t i = 0; i < width; ++i) rows += i ? ",\"x\"" : "\"x\"";
  rows += "]";
  for (std::size_t i = 0; i < empty_rows; ++i) rows += ",[]";
  rows += "]";
  return "{\"schema_version\":\"scrivex.ir.v2\",\"metadata\":{\"format\":\"text\",\"engine\":\"t\","
         "\"character_count\":0,\"word_count\":0,\"block_count\":1},"
         "\"pages\":[{\"number\":1,\"blocks\":[{\"type\":\"table\",\"headers\":[],\"rows\":" +
         rows + "}]}]}";
}

// As bytes of a gzip member.
inline std::string gzipped(std::string_view text) {
  return as_string(testing_zip::gzip_member(text));
}

// `pages` pages under one /Pages node with font F1, page i drawing its own
// FlateDecode content stream holding `deflated` (the same bytes each time),
// or, when `shared`, every page drawing one such stream.
inline std::string pdf_pages_naming_text(std::size_t pages, const Bytes& deflated, bool shared = false) {
  pdf::testing::PdfWriter writer = page_tree_writer(pages);
  const std::string stream = as_string(deflated);
  for (std::size_t page = 0; page < pages; ++page) {
    const auto number = static_cast<std::uint32_t>(10 + 2 * page);
    const std::uint32_t contents = shared ? 4 : number + 1;
    writer.object(number, "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(contents) + " 0 R >>");
    if (!shared) writer.stream(number + 1, "/Filter /FlateDecode", stream);
  }
  if (shared) writer.stream(4, "/Filter /FlateDecode", stream);
  return writer.build("/Root 1 0 R");
}

// One page whose font F1 has a FlateDecode ToUnicode stream of `cmap`, and
// whose text uses the font; `fonts` fonts in all share that one stream.
inline std::string pdf_fonts_sharing_cmap(const Bytes& deflated_cmap, std::size_t fonts) {
  std::string names;
  for (std::size_t i = 0; i < fonts; ++i)
    names += "/F" + std::to_string(i + 1) + " " + std::to_string(10 + i) + " 0 R ";
  pdf::testing::PdfWriter writer =
      one_page_writer("/Resources << /Font << " + names + ">> >> /Contents 4 0 R");
  writer.stream(4, "", "BT /F1 12 Tf 72 700 Td <0041> Tj ET");
  writer.stream(5, "/Filter /FlateDecode", as_string(deflated_cmap));
  for (std::size_t i = 0; i < fonts; ++i) {
    writer.object(static_cast<std::uint32_t>(10 + i),
                  "<< /Type /Font /Subtype /Type0 /BaseFont /F /Encoding /Identity-H /ToUnicode 5 0 R >>");
  }
  return writer.build("/Root 1 0 R");
}

// A CMap whose `lines` bfrange lines each map a range of source codes
// `code_bytes` long (PDF codes are 1 to 4 bytes).
inline Bytes cmap_long_codes(std::size_t code_bytes, std::size_t lines) {
  const std::string low(2 * code_bytes, '0');
  const std::string high = std::string(2 * code_bytes - 2, '0') + "FF";
  const std::string line = "<" + low + "> <" + high + "> <0041>\n";
  std::string cmap = "begincmap\n" + std::to_string(lines) + " beginbfrange\n";
  for (std::size_t i = 0; i < lines; ++i) cmap += line;
  cmap += "endbfrange\nendcmap\n";
  return deflated_repeat(cmap, cmap.size(), Framing::Zlib);
}

// A CMap of `lines` two-byte bfrange lines of 256 codes each, cycling over
// the 256 high bytes: the map fills after 512 lines, the rest still insert.
inline Bytes cmap_full_map(std::size_t lines) {
  std::string body;
  for (int high = 0; high < 256; ++high) {
    char line[40];
    std::snprintf(line, sizeof line, "<%02X00> <%02XFF> <0041>\n", high, high);
    body += line;
  }
  const std::string head = "begincmap\n" + std::to_string(lines) + " beginbfrange\n";
  std::string cmap = head;
  for (std::size_t i = 0; i < lines / 256; ++i) cmap += body;
  cmap += "endbfrange\nendcmap\n";
  return deflated_repeat(cmap, cmap.size(), Framing::Zlib);
}

// A page that draws a form XObject, whose content is `form_bytes` bytes of
// path operations (not compressed), `draws` times.
inline std::string pdf_form_drawn_often(std::size_t form_bytes, std::uint64_t draws) {
  std::string form;
  while (form.size() < form_bytes) form += "1 1 m 2 2 l S\n";
  pdf::testing::PdfWriter writer =
      one_page_writer("/Resources << /XObject << /Fm0 5 0 R >> >> /Contents 4 0 R");
  writer.stream(4, "/Filter /FlateDecode", as_string(deflated_repeat("/Fm0 Do ", 8 * draws, Framing::Zlib)));
  writer.stream(5, "/Type /XObject /Subtype /Form /BBox [0 0 612 792]", form);
  return writer.build("/Root 1 0 R");
}

// `pages` pages, each with a content stream of its own: FlateDecode of
// `stream_bytes` bytes of text-showing operations.
inline std::string pdf_pages_of_own_text_streams(std::size_t pages, std::uint64_t stream_bytes) {
  const Bytes text = deflated_repeat("BT /F1 12 Tf 72 700 Td (words) Tj ET\n", stream_bytes, Framing::Zlib);
  return pdf_pages_naming_text(pages, text);
}

// JSON arrays nested `depth` deep.
inline std::string nested_json(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

}  // namespace scrivex_core::adversarial
