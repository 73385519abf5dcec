// Every bound the library puts on hostile input, in one place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace scrivex_core::limits {

// JSON nesting deeper than this is an error, so a hostile "[[[[..." cannot
// exhaust the stack of the recursive reader.
inline constexpr std::size_t kMaxJsonDepth = 128;

// A gzip text source may not inflate past this; a small file that claims
// gigabytes is a decompression bomb, not a document.
inline constexpr std::uint64_t kMaxGzipOutputBytes = std::uint64_t{1} << 30;

// Row indices of table cells come from the input, so one cell at row 10^18
// would ask for that many empty rows in an HTML table. Empty rows past this
// many per table are not written; real tables never come near it.
inline constexpr std::uint64_t kMaxEmptyHtmlRows = 10000;

// Arrays in a PDF content stream nested deeper than this end the reading of
// the stream, so "[[[[..." cannot exhaust the stack of the token reader.
inline constexpr std::size_t kMaxPdfArrayDepth = 256;

// The trailer and the encryption dictionary are read as trees nested at
// most this deep; real ones nest three levels, and "<<<<<<..." must not
// exhaust the stack of the recursive reader.
inline constexpr std::size_t kMaxPdfValueDepth = 32;

// The hardened password hash of revision 6 encrypted PDFs runs at least 64
// rounds and stops by itself before this many; the bound only makes that
// visible.
inline constexpr std::size_t kMaxPdfPasswordHashRounds = 64 + 256;

// An encrypted PDF's trailer is looked for among the last this many
// "trailer" keywords, each read within this many bytes; real trailers
// take a few hundred, and stray keywords must not each read to the end.
inline constexpr std::size_t kMaxPdfTrailersRead = 16;
inline constexpr std::size_t kMaxPdfTrailerBytes = std::size_t{64} << 10;

// No single PDF stream may inflate past this (decompression bombs).
inline constexpr std::uint64_t kMaxPdfStreamOutputBytes = std::uint64_t{1} << 30;

// Object streams are expanded into objects only up to this many decoded
// bytes per file, so many small bombs cannot add up to exhaust memory.
inline constexpr std::uint64_t kMaxPdfObjectStreamTotalBytes = std::uint64_t{1} << 30;
// Each object taken out of an object stream is charged its bytes plus this
// much (its record and index entry) against that same total.
inline constexpr std::uint64_t kPdfObjectStreamObjectCostBytes = 256;

// A content stream named more than once (on one page or across pages) is
// decoded once, and its mentions together may read at most this much per
// document; one small file naming one 256 MiB stream on every page would
// otherwise cost its size once per page.
inline constexpr std::uint64_t kMaxPdfRepeatedContentBytes = std::uint64_t{256} << 20;

// At most this many /Contents references are read per document, so an
// inherited array of references cannot multiply by the page count.
inline constexpr std::size_t kMaxPdfContentReferences = std::size_t{1} << 20;

// LaTeX commands nested deeper than this inside each other's braced
// arguments are stripped flat rather than cleaned recursively, so hostile
// "\a{\a{\a{..." neither exhausts the stack nor costs quadratic time.
inline constexpr std::size_t kMaxLatexInlineDepth = 32;

// No single ZIP entry or gzip archive stream may inflate past this: a small
// container that claims gigabytes is a decompression bomb, not a document.
inline constexpr std::uint64_t kMaxArchiveEntryOutputBytes = std::uint64_t{1} << 30;

// One ZIP read inflates at most this much in all, so many entries just under
// the entry limit cannot add up to exhaust memory.
inline constexpr std::uint64_t kMaxZipTotalOutputBytes = std::uint64_t{2} << 30;

// A TAR member name given by a GNU long-name record or a pax "path" record
// is taken up to this length; a longer one is ignored and the header's own
// name stands (paths of real file systems stay far below it).
inline constexpr std::uint64_t kMaxTarLongNameBytes = std::uint64_t{1} << 16;

// Operands kept for one content-stream operator, nested array items
// included; more are read and dropped, so a stream of bare numbers cannot
// grow a list without bound.
inline constexpr std::size_t kMaxPdfOperandsPerOperation = std::size_t{1} << 20;

// Per page, at most this many text runs, ruling segments (path segments
// included) and images are kept, and "q" nests at most this deep; a 1 GiB
// content stream of tiny operations would otherwise expand many times over.
inline constexpr std::size_t kMaxPdfRunsPerPage = std::size_t{1} << 20;
inline constexpr std::size_t kMaxPdfSegmentsPerPage = std::size_t{1} << 20;
inline constexpr std::size_t kMaxPdfImagesPerPage = std::size_t{1} << 16;
inline constexpr std::size_t kMaxPdfGraphicsStateDepth = 4096;

// Form XObjects drawn inside forms are entered this deep at most; real
// files nest two or three, and forms that draw each other would otherwise
// recurse without end.
inline constexpr std::size_t kMaxPdfFormDepth = 12;

// Content bytes interpreted per document, page streams and every entry
// into a form counted anew: a small form drawn 10^5 times, or pages of
// highly compressed streams, would otherwise cost minutes.
inline constexpr std::uint64_t kMaxPdfContentBytesPerDocument = std::uint64_t{256} << 20;

// Text runs made per document: a fixed allowance plus one run per
// kPdfInputBytesPerRun bytes of the file, never more than the ceiling.
// Real files spend several compressed bytes per run; tiny operations
// repeated by compression or by forms would otherwise turn a few megabytes
// into gigabytes of output.
inline constexpr std::uint64_t kPdfRunsPerDocumentAllowance = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kPdfInputBytesPerRun = 4;
inline constexpr std::uint64_t kMaxPdfRunsPerDocument = std::uint64_t{4} << 20;

// A ToUnicode CMap maps at most this many codes (two-byte fonts need 65536);
// bfrange lines could otherwise make hundreds of entries per input byte.
inline constexpr std::size_t kMaxPdfCmapEntries = std::size_t{1} << 17;
// Reading a CMap stops after this many mappings written, repeats included:
// ranges that map the same codes again and again never fill the map, yet
// would cost hundreds of writes per input byte.
inline constexpr std::size_t kMaxPdfCmapWrites = 4 * kMaxPdfCmapEntries;
// One bfrange maps at most the codes of two bytes: longer codes are rare and
// a range over four-byte codes would otherwise fill the whole map by itself.
inline constexpr std::size_t kMaxPdfBfrangeCodes = std::size_t{1} << 16;
// A CMap names at most this many code-space ranges; real ones have a handful.
inline constexpr std::size_t kMaxPdfCmapCodeSpaceRanges = 256;

// A file is read up to the size the system gave for it plus this much, so
// one that grows while it is read (a log being written) still ends.
inline constexpr std::uint64_t kMaxFileGrowthWhileReadBytes = std::uint64_t{1} << 16;

// Rendering pads the short rows of a table with empty cells to its widest
// row only while that adds at most this many cells beyond the table's own;
// one wide row over many empty ones would otherwise render as their product.
inline constexpr std::size_t kMaxTablePaddingCells = std::size_t{1} << 16;

// What one load of a format other than PDF may produce, counted as the text
// bytes it keeps plus a cost per block, row, cell or record that carries
// them: a fixed allowance plus a multiple of the input as read (compressed
// bytes for compressed inputs), never more than the ceiling. Ordinary
// documents stay far below it; a small input that names one long text many
// times, or a compressed text of millions of one-letter paragraphs, would
// otherwise cost gigabytes. The engine stops there and warns.
inline constexpr std::uint64_t kOutputBudgetFixedBytes = std::uint64_t{64} << 20;
inline constexpr std::uint64_t kOutputBudgetPerInputByte = 64;
inline constexpr std::uint64_t kMaxOutputBudgetBytes = std::uint64_t{4} << 30;
// The cost of one item: about what a block or a cell with its anchors and
// JSON form takes beyond its text.
inline constexpr std::uint64_t kOutputItemCostBytes = 256;

// The OCR fallback runs external programs on scanned pages: each run may
// take this long by default (SCRIVEX_OCR_TIMEOUT, in seconds, overrides),
// at most this many pages of one document are sent (SCRIVEX_OCR_MAX_PAGES
// overrides), and at most this much of each output stream is kept, so a
// program that hangs or prints without end cannot hold the load.
inline constexpr std::uint64_t kDefaultOcrTimeoutSeconds = 120;
inline constexpr std::uint64_t kDefaultOcrMaxPages = 100;
inline constexpr std::size_t kMaxOcrOutputBytes = std::size_t{64} << 20;

// The reading order cuts a page at gutters and gaps at most this deep, then
// reads what is left top down: each level sorts its lines again.
inline constexpr std::size_t kMaxPdfLayoutCutDepth = 32;

}  // namespace scrivex_core::limits
