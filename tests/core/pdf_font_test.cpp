#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/pdf/extract_pdf.hpp"
#include "core/pdf/font_programs/builtin_encoding.hpp"
#include "core/pdf/fonts/cmap.hpp"
#include "core/pdf/fonts/font_decoder.hpp"
#include "core/pdf/fonts/font_tables.hpp"
#include "core/pdf/fonts/glyph_names.hpp"
#include "core/pdf/fonts/glyphs.hpp"
#include "core/util/limits.hpp"
#include "core/util/utf8.hpp"
#include "pdf_test_writer.hpp"

namespace scrivex_core::pdf {
namespace {

ObjectIndex index_of(std::vector<std::pair<std::uint32_t, std::string>> objects) {
  ObjectIndex index;
  for (auto& [number, body] : objects) index.insert(std::make_shared<PdfObject>(number, 0, std::move(body)));
  return index;
}

std::string cmap_text(std::string_view blocks) {
  return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n1 begincodespacerange\n<00> <FF>\n"
         "endcodespacerange\n" +
         std::string(blocks) + "\nendcmap\nend\nend\n";
}

TEST(PdfCmap, BfcharAndBfrange) {
  const CodeMap map =
      parse_to_unicode_cmap(
          cmap_text("2 beginbfchar\n<01> <0041>\n<02> <D835DC00>\nendbfchar\n"
                    "2 beginbfrange\n<0003> <0005> <0041>\n<10> <12> [<0058>\n<0059> <005A>]\nendbfrange"))
          .codes;
  EXPECT_EQ(map.at(std::string("\x01")), "A");
  EXPECT_EQ(map.at(std::string("\x02")), "\xF0\x9D\x90\x80");  // U+1D400 from a surrogate pair
  EXPECT_EQ(map.at(std::string("\x00\x03", 2)), "A");
  EXPECT_EQ(map.at(std::string("\x00\x05", 2)), "C");
  EXPECT_EQ(map.at(std::string("\x10")), "X");  // an array split over two lines
  EXPECT_EQ(map.at(std::string("\x12")), "Z");
  EXPECT_EQ(map.size(), 8u);
}

// Entries are read by tokens: line breaks mean nothing.
TEST(PdfCmap, OneLineCmap) {
  const CMapCodes cmap = parse_to_unicode_cmap(
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /X def 1 begincodespacerange "
      "<0000> <FFFF> endcodespacerange 2 beginbfchar <0001> <0041> <0002> /alpha endbfchar 1 beginbfrange "
      "<0003> <0004> [<0043> <0044>] endbfrange endcmap end end");
  EXPECT_EQ(cmap.codes.size(), 4u);
  EXPECT_EQ(cmap.codes.at(std::string("\x00\x01", 2)), "A");
  EXPECT_EQ(cmap.codes.at(std::string("\x00\x02", 2)), "\u03B1");  // a glyph-name destination
  EXPECT_EQ(cmap.codes.at(std::string("\x00\x04", 2)), "D");
  EXPECT_EQ(cmap.fixed, 2u);
  ASSERT_EQ(cmap.code_space.size(), 1u);
  EXPECT_EQ(cmap.code_space[0].length, 2u);
}

TEST(PdfCmap, DestinationRules) {
  struct Case {
    std::string blocks;
    std::string code;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"1 beginbfchar\n<0000660069> <00660069>\nendbfchar", "", ""},  // a key longer than 4 bytes is refused
      {"1 beginbfchar\n<0066> <00660069>\nendbfchar", std::string("\x00\x66", 2), "fi"},
      // A range's UTF-16 destination counts up in its last unit, a one-code range is its destination.
      {"1 beginbfrange\n<01> <01> <00660069>\nendbfrange", "\x01", "fi"},
      {"1 beginbfrange\n<01> <03> <D835DC00>\nendbfrange", "\x03", "\U0001D402"},
      {"1 beginbfchar\n<0025> <E025>\nendbfchar", std::string("\x00\x25", 2), "A"},  // private use: 0x25 + 28
      {"1 beginbfchar\n<01> <D800>\nendbfchar", "\x01", ""},                         // not a scalar value
  };
  for (const Case& c : cases) {
    const CodeMap map = parse_to_unicode_cmap(cmap_text(c.blocks)).codes;
    if (c.code.empty()) {
      EXPECT_TRUE(map.empty()) << c.blocks;
      continue;
    }
    ASSERT_TRUE(map.count(c.code)) << c.blocks;
    EXPECT_EQ(map.at(c.code), c.expected) << c.blocks;
  }
}

// A range covers the codes of its length, up to two bytes' worth.
TEST(PdfCmap, RangesCoverTheirCodeSpace) {
  const CodeMap two =
      parse_to_unicode_cmap(cmap_text("1 beginbfrange\n<0000> <FFFF> <0020>\nendbfrange")).codes;
  EXPECT_EQ(two.size(), 65536u);
  EXPECT_EQ(two.at(std::string("\x02\x00", 2)), "\xC8\xA0");  // U+0220
  EXPECT_EQ(two.at(std::string("\xFF\xDF", 2)), "\uFFFF");
  const CodeMap one =
      parse_to_unicode_cmap(cmap_text("1 beginbfrange\n<F0> <FFFF> <0041>\nendbfrange")).codes;
  EXPECT_EQ(one.size(), 16u);  // one-byte codes end at FF
}

TEST(PdfCmap, EntryCountIsBounded) {
  std::string blocks = "300 beginbfrange\n";
  char line[64];
  for (unsigned i = 0; i < 300; ++i) {
    std::snprintf(line, sizeof line, "<%08X> <%08X> <0041>\n", i * 1024, i * 1024 + 1000);
    blocks += line;
  }
  // Reading stops when the map is full: the later mapping of a code already in it is not read.
  blocks += "endbfrange 1 beginbfchar <00000000> <0042> endbfchar";
  const CodeMap map = parse_to_unicode_cmap(cmap_text(blocks)).codes;
  EXPECT_EQ(map.size(), limits::kMaxPdfCmapEntries);
  EXPECT_EQ(map.at(std::string(4, '\0')), "A");
}

// Ranges that map the same codes over and over never fill the map; reading
// stops after a bounded number of writes all the same.
TEST(PdfCmap, RepeatedRangesStopAfterTheWriteBound) {
  const std::size_t lines = limits::kMaxPdfCmapWrites / 256 + 2;
  std::string blocks = std::to_string(lines) + " beginbfrange\n";
  for (std::size_t i = 0; i < lines; ++i) blocks += "<0000> <00FF> <0041>\n";
  blocks += "endbfrange 1 beginbfchar <0000> <0042> endbfchar";
  const CodeMap map = parse_to_unicode_cmap(cmap_text(blocks)).codes;
  EXPECT_EQ(map.size(), 256u);
  EXPECT_EQ(map.at(std::string(2, '\0')), "A");  // the bfchar after the bound is not read
}

// Source codes of hundreds of kilobytes are refused before any key is made of them.
TEST(PdfCmap, LongCodesAreRefused) {
  const std::string low = "<" + std::string(40000, '0') + ">";
  const std::string high = "<" + std::string(40000, 'F') + ">";
  std::string blocks = "3 beginbfrange\n";
  for (int i = 0; i < 3; ++i) blocks += low + " " + high + " <0041>\n";
  blocks += "endbfrange\n1 beginbfchar\n" + low + " <0041>\nendbfchar";
  EXPECT_TRUE(parse_to_unicode_cmap(cmap_text(blocks)).codes.empty());
}

TEST(PdfGlyphNames, Resolution) {
  struct Case {
    std::string name;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"alpha", "\u03B1"},
      {"quoteleft", "'"},
      {"reflexsubset", "\u2287"},
      {"ffi", "ffi"},
      {"A", "A"},
      {"uni0041", "A"},
      {"uni00410042", "AB"},
      {"uniD800", std::nullopt},
      {"u1F600", "\U0001F600"},
      {"u+0041", "A"},
      {"uni004", std::nullopt},
      // Names the fixed table lacks resolve by the Adobe Glyph List and its rules.
      {"theta", "\u03B8"},
      {"endash", "\u2013"},
      {"Delta", "\u2206"},
      {"f_f_i", "ffi"},
      {"a.sc", "a"},
      {"uni0066_uni0069.liga", "fi"},
      {"T_h", "Th"},
      {"g123", std::nullopt},
      {".notdef", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_glyph_name(c.name), c.expected) << c.name;
}

TEST(PdfFontDecoder, Differences) {
  const auto differences =
      parse_encoding_differences("/Differences [65 /alpha /beta 97 /a /uni0041 /u1F600 /theta]");
  const std::map<std::uint8_t, std::string> expected = {{65, "\u03B1"}, {66, "\u03B2"},     {97, "a"},
                                                        {98, "A"},      {99, "\U0001F600"}, {100, "\u03B8"}};
  EXPECT_EQ(differences, expected);
  EXPECT_TRUE(parse_encoding_differences("/Differences [/a /b]").empty());  // names before a code are ignored
}

// The named encodings, with /Differences on top; without one, bytes stay ISO 8859-1.
TEST(PdfFontDecoder, NamedEncodings) {
  struct Case {
    std::string font;
    std::string bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"<< /Encoding /WinAnsiEncoding >>", "\x93Hi\x94\x80", "\u201CHi\u201D\u20AC"},
      {"<< /Encoding /MacRomanEncoding >>", "\x80\xD0", "\u00C4\u2013"},
      {"<< /Encoding /StandardEncoding >>", "\xAE`'", "fi''"},  // the fixed table's quirks hold
      {"<< /Encoding /PDFDocEncoding >>", "\x18\x93", "\u02D8fi"},
      {"<< /Encoding << /BaseEncoding /WinAnsiEncoding /Differences [147 /bullet] >> >>", "\x93\x94",
       "\u2022\u201D"},
      {"<< /Encoding 8 0 R >>", "\x93\x41", "\u201C\u03B1"},
      {"<< /Subtype /Type1 >>", "\x93", "\u0093"},
  };
  const ObjectIndex index = index_of({{8, "<< /BaseEncoding /WinAnsiEncoding /Differences [65 /alpha] >>"}});
  for (const Case& c : cases) {
    const FontDecoder decoder = font_decoder(PdfObject(5, 0, c.font), index);
    EXPECT_EQ(decode_pdf_text(c.bytes, &decoder), c.text) << c.font;
  }
}

// Simple fonts that name no encoding use their embedded program's.
TEST(PdfFontDecoder, BuiltInEncodings) {
  const std::string type1 =
      "%!PS-AdobeFont-1.0: CMR10\n/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
      "dup 12 /fi put\ndup 13 /fl put\ndup 65 /Gamma put\nreadonly def\ncurrentfile eexec\ndup 66 /B put";
  struct Case {
    std::string font;
    std::string program;  // object 9, named by the descriptor
    std::string bytes;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"<< /Subtype /Type1 /FontDescriptor 7 0 R >>", type1,
       "\x0C"
       "eld\x0D"
       "A B",
       "fieldfl\u0393 B"},
      {"<< /Subtype /Type1 /FontDescriptor 7 0 R >>", "/Encoding StandardEncoding def", "\xAE", "fi"},
      // A named encoding wins over the program's; /Differences go on top of the program's.
      {"<< /Subtype /Type1 /Encoding /WinAnsiEncoding /FontDescriptor 7 0 R >>", type1, "\x0C", "\x0C"},
      {"<< /Subtype /Type1 /Encoding << /Differences [13 /a] >> /FontDescriptor 7 0 R >>", type1, "\x0C\x0D",
       "fia"},
      {"<< /Subtype /Type1 /FontDescriptor 7 0 R >>", "garbage /Encoding 12", "\x0C", "\x0C"},
      // A ToUnicode map that leaves glyphs of the font out: those read through the program.
      {"<< /Subtype /Type1 /FirstChar 12 /Widths [500 500] /ToUnicode 8 0 R /FontDescriptor 7 0 R >>", type1,
       "\x0C\x0D"
       "A",
       "fiflX"},
  };
  const std::string to_unicode = testing::stream_body("", cmap_text("1 beginbfchar\n<41> <0058>\nendbfchar"));
  for (const Case& c : cases) {
    const ObjectIndex index = index_of({{7, "<< /Type /FontDescriptor /FontFile 9 0 R >>"},
                                        {8, to_unicode},
                                        {9, testing::stream_body("/Length1 10", c.program)}});
    const FontDecoder decoder = font_decoder(PdfObject(5, 0, c.font), index);
    EXPECT_EQ(decode_pdf_text(c.bytes, &decoder), c.text) << c.font << c.program;
    // The same through the parts a document shares.
    const ObjectIndex document =
        index_of({{5, c.font},
                  {7, "<< /FontFile 9 0 R >>"},
                  {8, to_unicode},
                  {9, testing::stream_body("", c.program)}});
    const SharedFontParts shared = read_shared_font_parts({5}, document, 1);
    const FontDecoder from_shared = font_decoder(*document.find(5), document, &shared);
    EXPECT_EQ(decode_pdf_text(c.bytes, &from_shared), c.text) << c.font << c.program;
  }
}

// A bare CFF program: glyphs .notdef, "f_i" (a string of its own), A and
// endash at codes 12, 65 and 150, and the space added as a supplement.
std::string small_cff() {
  auto sid = [](std::string_view name) {
    const auto strings = font_tables::cff_standard_strings();
    return static_cast<int>(std::find(strings.begin(), strings.end(), name) - strings.begin());
  };
  auto u16 = [](int value) {
    return std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
  };
  auto index = [&](const std::vector<std::string>& items) {
    std::string out = u16(static_cast<int>(items.size())) + "\x01";
    int offset = 1;
    out.push_back(static_cast<char>(offset));
    for (const std::string& item : items)
      out.push_back(static_cast<char>(offset += static_cast<int>(item.size())));
    for (const std::string& item : items) out += item;
    return out;
  };
  const std::string header("\x01\x00\x04\x01", 4);
  const std::string names = index({"A"});
  const std::string strings = index({"f_i"});
  const std::string char_strings = index({"\x0E", "\x0E", "\x0E", "\x0E"});
  const std::string charset = std::string(1, '\0') + u16(391) + u16(sid("A")) + u16(sid("endash"));
  const std::string encoding = std::string("\x80\x03\x0C\x41\x96\x01\x20", 7) + u16(sid("space"));
  const int top_dict_size = 2 + 1 + 2 + 12;
  const int char_strings_at =
      static_cast<int>(header.size() + names.size()) + top_dict_size + static_cast<int>(strings.size()) + 2;
  const int charset_at = char_strings_at + static_cast<int>(char_strings.size());
  const int encoding_at = charset_at + static_cast<int>(charset.size());
  const std::string top_dict =
      "\x1C" + u16(charset_at) + "\x0F\x1C" + u16(encoding_at) + "\x10\x1C" + u16(char_strings_at) + "\x11";
  return header + names + index({top_dict}) + strings + std::string(2, '\0') + char_strings + charset +
         encoding;
}

TEST(PdfFontDecoder, CffBuiltInEncoding) {
  const std::string cff = small_cff();
  const ObjectIndex index = index_of({{7, "<< /Type /FontDescriptor /FontFile3 9 0 R >>"},
                                      {9, testing::stream_body("/Subtype /Type1C", cff)}});
  const FontDecoder decoder =
      font_decoder(PdfObject(5, 0, "<< /Subtype /Type1 /FontDescriptor 7 0 R >>"), index);
  EXPECT_EQ(decode_pdf_text("\x0C\x41\x96\x20\x42", &decoder), "fiA\u2013 B");
  // A cut program gives what it can, never more than it holds.
  for (std::size_t size = 0; size < cff.size(); ++size) {
    const auto cut = cff_builtin_encoding(std::string_view(cff).substr(0, size));
    if (cut) {
      EXPECT_TRUE((*cut)[150].empty() || (*cut)[150] == "endash") << size;
    }
  }
}

TEST(PdfFontDecoder, StyleFromNameFlagsAndAngle) {
  struct Case {
    std::string font;
    std::string descriptor;
    bool bold;
    bool italic;
  };
  const std::vector<Case> cases = {
      {"/BaseFont /ABCDEF+Helvetica-BoldOblique", "", true, true},
      {"/BaseFont /Arial-Black", "", true, false},
      {"/BaseFont /Times-Roman /FontDescriptor 9 0 R", "/Flags 64", false, true},
      {"/BaseFont /Times-Roman /FontDescriptor 9 0 R", "/Flags 262144", true, false},
      {"/BaseFont /Times-Roman /FontDescriptor 9 0 R", "/Flags 32 /ItalicAngle -12", false, true},
      {"/BaseFont /Bold+Times-Roman", "", false, false},  // the subset prefix is not the name
  };
  for (const Case& c : cases) {
    const ObjectIndex index = index_of({{9, "<< " + c.descriptor + " >>"}});
    const PdfObject font(5, 0, "<< /Type /Font " + c.font + " >>");
    const FontDecoder decoder = font_decoder(font, index);
    EXPECT_EQ(decoder.bold, c.bold) << c.font << c.descriptor;
    EXPECT_EQ(decoder.italic, c.italic) << c.font << c.descriptor;
  }
}

// Each glyph of a string as (code, length, text, width, word space).
std::string glyphs_of(std::string_view bytes, const FontDecoder* font) {
  std::string out;
  for_each_glyph(bytes, font, [&](const Glyph& glyph) {
    out += std::to_string(glyph.code) + "/" + std::to_string(glyph.length) + " '" + std::string(glyph.text) +
           "' " + std::to_string(static_cast<int>(glyph.width)) + (glyph.word_space ? " w" : "") + "; ";
  });
  return out;
}

TEST(PdfFontDecoder, SimpleFontWidthsKeyedByCode) {
  // /Widths written as a reference; two codes read as the same letter keep their own widths.
  const ObjectIndex index = index_of({{9, "<< /Ascent 900 /Descent 0 >>"},
                                      {8, "<< /Type /Encoding /Differences [66 /alpha 67 /A] >>"},
                                      {7, "[600 700 650 0]"}});
  const PdfObject font(
      5, 0, "<< /FirstChar 65 /LastChar 68 /Widths 7 0 R /Encoding 8 0 R /FontDescriptor 9 0 R >>");
  const FontDecoder decoder = font_decoder(font, index);
  EXPECT_EQ(glyphs_of("ABCDE ", &decoder),
            "65/1 'A' 600; 66/1 '\u03B1' 700; 67/1 'A' 650; 68/1 'D' 0; 69/1 'E' 650; 32/1 ' ' 250 w; ");
  EXPECT_FLOAT_EQ(decoder.ascent, 0.9f);
  EXPECT_FLOAT_EQ(decoder.descent, kDefaultDescent);  // 0 means missing
  EXPECT_EQ(decode_pdf_text("AB", &decoder), "A\u03B1");
}

TEST(PdfFontDecoder, WidthsArrayIsTheKeys) {
  struct Case {
    std::string font;
    std::string glyphs;
  };
  const std::vector<Case> cases = {
      // The array after /Widths, not the first "[" after the key.
      {"<< /FirstChar 65 /Widths 7 0 R /FontBBox [0 0 900 900] >>", "65/1 'A' 400; 66/1 'B' 500; "},
      {"<< /FirstChar 65 /Widths 99 0 R /FontBBox [1 1 1 1] >>", "65/1 'A' 650; 66/1 'B' 650; "},
      {"<< /FirstChar 65 /Widths [300] >>", "65/1 'A' 300; 66/1 'B' 650; "},
      {"<< /FirstChar 65 /Widths [300] /FontDescriptor 6 0 R >>", "65/1 'A' 300; 66/1 'B' 111; "},
      // A Type 3 font's widths are in glyph space.
      {"<< /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FirstChar 65 /Widths [30 40] >>",
       "65/1 'A' 300; 66/1 'B' 400; "},
  };
  const ObjectIndex index = index_of({{7, "[400 500]"}, {6, "<< /MissingWidth 111 >>"}});
  for (const Case& c : cases) {
    const FontDecoder decoder = font_decoder(PdfObject(5, 0, c.font), index);
    EXPECT_EQ(glyphs_of("AB", &decoder), c.glyphs) << c.font;
  }
}

TEST(PdfFontDecoder, SpaceWidthIsTheSpaceGlyphsOwn) {
  struct Case {
    std::string font;
    float space_width;  // NaN: the font has no space
  };
  const std::vector<Case> cases = {
      {"<< /FirstChar 32 /Widths [278 500] /FontDescriptor 6 0 R >>", 278},
      // A subset without the space: the missing width is no space's width.
      {"<< /FirstChar 46 /Widths [250 296] /FontDescriptor 6 0 R >>", NAN},
      {"<< /FontDescriptor 6 0 R >>", NAN},
  };
  const ObjectIndex index = index_of({{6, "<< /MissingWidth 1000 >>"}});
  for (const Case& c : cases) {
    const FontDecoder decoder = font_decoder(PdfObject(5, 0, c.font), index);
    if (std::isnan(c.space_width)) {
      EXPECT_TRUE(std::isnan(decoder.space_width)) << c.font;
    } else {
      EXPECT_FLOAT_EQ(decoder.space_width, c.space_width) << c.font;
    }
  }
}

// A font without a space whose glyphs share one width is fixed-pitch; figures
// share one width in most fonts, so they alone do not tell.
TEST(PdfFontDecoder, FixedPitchFromOneCommonWidth) {
  const auto repeated = [](int count, std::string_view width) {
    std::string widths;
    for (int i = 0; i < count; ++i) widths += " " + std::string(width);
    return widths;
  };
  struct Case {
    std::string font;
    float fixed_pitch;  // NaN: not fixed-pitch
  };
  const std::vector<Case> cases = {
      {"<< /FirstChar 97 /Widths [" + repeated(8, "600") + "] >>", 600},
      {"<< /FirstChar 97 /Widths [" + repeated(7, "600") + " 500] >>", NAN},
      {"<< /FirstChar 48 /Widths [" + repeated(10, "500") + "] >>", NAN},
      {"<< /FirstChar 48 /Widths [" + repeated(10, "500") + repeated(39, "0") + repeated(8, "500") + "] >>", 500},
      {"<< /Subtype /Type0 /DescendantFonts [6 0 R] >>", 480},
      {"<< /Subtype /Type0 /DescendantFonts [7 0 R] >>", NAN},  // full-width ideographs
  };
  const ObjectIndex index = index_of({{6, "<< /Subtype /CIDFontType2 /W [1 [" + repeated(8, "480") + "]] >>"},
                                      {7, "<< /Subtype /CIDFontType0 /W [1 [" + repeated(8, "1000") + "]] >>"}});
  for (const Case& c : cases) {
    const FontDecoder decoder = font_decoder(PdfObject(5, 0, c.font), index);
    if (std::isnan(c.fixed_pitch)) {
      EXPECT_TRUE(std::isnan(decoder.fixed_pitch)) << c.font;
    } else {
      EXPECT_FLOAT_EQ(decoder.fixed_pitch, c.fixed_pitch) << c.font;
    }
  }
}

TEST(PdfFontDecoder, CompositeFontWidthsByCid) {
  const std::string cmap = cmap_text(
      "3 beginbfchar\n<0041> <0058>\n<41> <0061>\n<0007> <0041>\nendbfchar\n1 beginbfrange\n<0003> <0005> "
      "<0041>\nendbfrange");
  const ObjectIndex index = index_of({
      {6, testing::stream_body("", cmap)},
      {7, "<< /Type /Font /Subtype /CIDFontType2 /WMode 0 /W 8 0 R >>"},
      {8, "[3 [500 600] 5 5 700 65 65 900 4 4 550]"},
      {9, "<< /Subtype /CIDFontType2 /DW 300 /W [16706 [100]] >>"},
  });
  const PdfObject font(5, 0, "<< /Type /Font /Subtype /Type0 /DescendantFonts [7 0 R] /ToUnicode 6 0 R >>");
  const FontDecoder decoder = font_decoder(font, index);
  EXPECT_EQ(decoder.code_bytes, 2u);
  // CID 7 reads as "A" like CID 3 but has no width of its own: /DW, 1000 by default.
  EXPECT_EQ(glyphs_of(std::string("\x00\x03\x00\x04\x00\x05\x00\x41\x00\x07", 10), &decoder),
            "3/2 'A' 500; 4/2 'B' 550; 5/2 'C' 700; 65/2 'X' 900; 7/2 'A' 1000; ");
  // Composite codes are two bytes: one the map lacks reads as nothing, not as two one-byte codes.
  EXPECT_EQ(decode_pdf_text(std::string("\x01\x41\x00\x03", 4), &decoder), "A");
  // Widths come without a ToUnicode map, by two-byte codes.
  const FontDecoder bare =
      font_decoder(PdfObject(5, 0, "<< /Subtype /Type0 /DescendantFonts [9 0 R] >>"), index);
  EXPECT_EQ(glyphs_of("ABCD", &bare), "16706/2 'AB' 100; 17220/2 'CD' 300; ");
}

// Unembedded CJK fonts without a map (dvipdfmx): Identity codes are CIDs of
// the collection the descendant names, and the collection gives their text.
TEST(PdfFontDecoder, CidCollectionText) {
  const ObjectIndex index = index_of({
      {7, "<< /Subtype /CIDFontType0 /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 6 >> >>"},
      {8, "<< /Subtype /CIDFontType0 /CIDSystemInfo 9 0 R >>"},
      {9, "<< /Registry (Adobe) /Ordering (GB1) /Supplement 5 >>"},
      {10, "<< /Subtype /CIDFontType0 /CIDSystemInfo << /Registry (Adobe) /Ordering (Unknown) >> >>"},
  });
  struct Case {
    std::string font;
    std::string text;
  };
  // CID 34 is "A" in both collections; the next two are a hiragana and a kanji in Japan1; 65535 is past the end.
  const std::string cids("\x00\x22\x03\x4B\x04\x65\xFF\xFF", 8);
  // An unknown collection, or codes that are not CIDs, read as a composite font without one does.
  const FontDecoder bare = font_decoder(PdfObject(5, 0, "<< /Subtype /Type0 >>"), index);
  const std::string plain = decode_pdf_text(cids, &bare);
  const std::vector<Case> cases = {
      {"<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [7 0 R] >>", "A\u3042\u4E9C"},
      {"<< /Subtype /Type0 /Encoding /Identity-V /DescendantFonts [8 0 R] >>", "A\uFF1E\u79C9"},
      {"<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [10 0 R] >>", plain},
      {"<< /Subtype /Type0 /Encoding /UniJIS-UCS2-H /DescendantFonts [7 0 R] >>", plain},
  };
  for (const Case& c : cases) {
    const FontDecoder decoder = font_decoder(PdfObject(5, 0, c.font), index);
    EXPECT_EQ(decode_pdf_text(cids, &decoder), c.text) << c.font;
  }
}

TEST(PdfFontDecoder, CodeLengths) {
  struct Case {
    std::string font;
    std::string blocks;  // of the ToUnicode map
    std::string bytes;
    std::string glyphs;
  };
  const std::string two_byte_map = "2 beginbfchar\n<0041> <0058>\n<0042> <0059>\nendbfchar";
  const std::vector<Case> cases = {
      // A two-byte map: an unmapped code still takes two bytes and gives no text.
      {"<< /Subtype /Type0 /ToUnicode 6 0 R >>", two_byte_map, std::string("\x00\x41\x00\x02\x00\x42", 6),
       "65/2 'X' 650; 2/2 '' 0; 66/2 'Y' 650; "},
      // Keys of several lengths: the longest match, else the code-space range's length.
      {"<< /Subtype /Type0 /Encoding 8 0 R /ToUnicode 8 0 R >>", "",
       "A\x81\x40\x81\x42"
       "B",
       "65/1 'a' 500; 33088/2 '\u3000' 500; 33090/2 '' 0; 66/1 'B' 650; "},
      // A simple font's codes are one byte, also where its map writes them with two.
      {"<< /ToUnicode 6 0 R >>", "1 beginbfrange <008B> <008C> [<0066006C> <0066>] endbfrange",
       "\x8B"
       "A\x8C",
       "139/1 'fl' 583; 65/1 'A' 650; 140/1 'f' 333; "},
      // A composite font's embedded encoding with one-byte codes.
      {"<< /Subtype /Type0 /Encoding 7 0 R /ToUnicode 6 0 R >>", "1 beginbfchar <41> <0061> endbfchar", "AB",
       "65/1 'a' 500; 66/1 'B' 650; "},
  };
  for (const Case& c : cases) {
    const ObjectIndex index =
        index_of({{6, testing::stream_body("", cmap_text(c.blocks))},
                  {7, testing::stream_body("", "1 begincodespacerange <00> <FF> endcodespacerange")},
                  {8, testing::stream_body("",
                                           "2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange "
                                           "2 beginbfchar <41> <0061> <8140> <3000> endbfchar")}});
    const FontDecoder decoder = font_decoder(PdfObject(5, 0, c.font), index);
    EXPECT_EQ(glyphs_of(c.bytes, &decoder), c.glyphs) << c.blocks;
  }
}

// Fonts naming one ToUnicode stream share the one map read from it.
TEST(PdfFontDecoder, SharedCmapIsReadOnce) {
  const ObjectIndex index = index_of({
      {6, testing::stream_body("", cmap_text("1 beginbfchar\n<01> <0041>\nendbfchar"))},
      {10, "<< /Type /Font /ToUnicode 6 0 R >>"},
      {11, "<< /Type /Font /ToUnicode 6 0 R >>"},
  });
  const SharedFontParts shared = read_shared_font_parts({10, 11, 12}, index, 1);
  ASSERT_EQ(shared.cmaps.size(), 1u);
  const FontDecoder first = font_decoder(*index.find(10), index, &shared);
  const FontDecoder second = font_decoder(*index.find(11), index, &shared);
  EXPECT_EQ(first.to_unicode.get(), shared.cmaps.at(6).get());
  EXPECT_EQ(second.to_unicode.get(), shared.cmaps.at(6).get());
  EXPECT_EQ(decode_pdf_text("\x01", &second), "A");
}

// Many fonts naming one large ToUnicode stream: the document reads it once
// (a load that decoded it per font would take minutes at full scale).
TEST(PdfFontDecoder, ManyFontsShareOneCmapInADocument) {
  constexpr int kFonts = 1500;
  constexpr int kEntries = 2000;
  std::string blocks;
  char entry[32];
  for (int start = 0; start < kEntries; start += 100) {
    blocks += "100 beginbfchar\n";
    for (int code = start; code < start + 100; ++code) {
      std::snprintf(entry, sizeof entry, "<%04X> <%04X>\n", code, 0x4E00 + code);
      blocks += entry;
    }
    blocks += "endbfchar\n";
  }
  testing::PdfWriter writer;
  std::string fonts;
  std::string content = "BT";
  for (int i = 0; i < kFonts; ++i) {
    const std::uint32_t number = 100 + static_cast<std::uint32_t>(i);
    writer.object(number, "<< /Type /Font /Subtype /Type0 /ToUnicode 3 0 R >>");
    fonts += "/F" + std::to_string(i) + " " + std::to_string(number) + " 0 R ";
    content += " /F" + std::to_string(i) + " 12 Tf <0001> Tj";
  }
  writer.object(1, "<< /Type /Page /MediaBox [0 0 600 800] /Contents 2 0 R /Resources << /Font << " + fonts +
                       ">> >> >>");
  writer.stream(2, "", content + " ET");
  writer.stream(3, "", cmap_text(blocks));
  auto result = parse_pdf_pages(writer.build(), 1);
  ASSERT_TRUE(result.ok());
  std::string text;
  for (const ir::Block& block : result.value().pages.at(0).page.blocks) {
    if (const auto* t = std::get_if<ir::TextBlock>(&block)) text += t->text;
  }
  EXPECT_EQ(util::count_scalars(text), static_cast<std::uint64_t>(kFonts));
  EXPECT_EQ(text.substr(0, 3), "\u4E01");
}

TEST(PdfFontDecoder, WordSpaceIsTheSingleByteCode32) {
  const std::string cmap = cmap_text("2 beginbfchar\n<0020> <0020>\n<20> <0020>\nendbfchar");
  const ObjectIndex index = index_of({{6, testing::stream_body("", cmap)}});
  const FontDecoder composite =
      font_decoder(PdfObject(5, 0, "<< /Subtype /Type0 /ToUnicode 6 0 R >>"), index);
  EXPECT_EQ(glyphs_of(std::string("\x00\x20", 2), &composite), "32/2 ' ' 250; ");
  const FontDecoder simple = font_decoder(PdfObject(5, 0, "<< /ToUnicode 6 0 R >>"), index);
  EXPECT_EQ(glyphs_of(" ", &simple), "32/1 ' ' 250 w; ");
  EXPECT_EQ(glyphs_of(" ", nullptr), "32/1 ' ' 250 w; ");
}

TEST(PdfFontDecoder, TextWithoutDecoder) {
  EXPECT_EQ(decode_pdf_text(std::string("\xFE\xFF\x00\x48\x00\x69", 6), nullptr), "Hi");
  EXPECT_EQ(decode_pdf_text("\xE9", nullptr), "\u00E9");
  EXPECT_EQ(decode_pdf_text(std::string("\xFE\xFF\xD8\x00\x00", 5), nullptr),
            "\uFFFD");  // unpaired, odd byte dropped
  const FontDecoder empty;
  EXPECT_EQ(decode_pdf_text(std::string("\xFE\xFF\x00\x41", 4), &empty), "A");
}

TEST(PdfFontDecoder, BrokenPartsLeaveDefaults) {
  const ObjectIndex index = index_of({{6, "<< /Filter /LZWDecode >>\nstream\nxx\nendstream"}});
  const PdfObject font(5, 0, "<< /ToUnicode 6 0 R /FontDescriptor 99 0 R /Encoding 98 0 R /FirstChar 0 >>");
  const FontDecoder decoder = font_decoder(font, index);
  EXPECT_EQ(decoder.to_unicode, nullptr);
  EXPECT_TRUE(decoder.widths.empty());
  EXPECT_TRUE(std::isnan(decoder.space_width));
  EXPECT_EQ(decoder.code_bytes, 1u);
  EXPECT_FLOAT_EQ(decoder.ascent, kDefaultAscent);
}

}  // namespace
}  // namespace scrivex_core::pdf
