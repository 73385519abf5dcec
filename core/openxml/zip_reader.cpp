/*
 * Reads a ZIP archive held whole in memory. ZipArchive::open searches backwards for the end
 * record, reads every central header, and locates each entry's stored bytes through its local
 * header, keeping spans into the input. inflate then decompresses one entry at a time and adds its
 * output to inflated_, so the caps apply across all calls on one archive. read_zip_files runs both
 * steps and gathers the wanted entries into a map by name.
 */
#include "core/openxml/zip_reader.hpp"

#include <algorithm>
#include <vector>

#include "core/openxml/raw_inflate.hpp"
#include "core/util/byte_view.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::openxml {
namespace {

using util::ByteView;

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
// A comment of up to kMaxCommentBytes may follow the fixed end record, so the record starts at
// most 22 + 65535 bytes before the end of the file.
constexpr std::uint64_t kEndRecordBytes = 22;
constexpr std::uint64_t kMaxCommentBytes = 65535;
constexpr std::uint64_t kCentralHeaderBytes = 46;
constexpr std::uint64_t kLocalHeaderBytes = 30;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflate = 8;

// One central directory record.
struct ZipEntry {
  std::string name;
  // Both the size and the offset come from the central header, not from the local one.
  std::uint64_t compressed_size = 0;
  std::uint64_t local_header_offset = 0;
  std::uint16_t method = 0;
};

struct Directory {
  std::uint64_t entry_count = 0;
  std::uint64_t offset = 0;
};

ScrivexError zip_error(std::string message) {
  return ScrivexError::archive(std::move(message));
}
ScrivexError unexpected_end() {
  return zip_error("unexpected end of ZIP data");
}

std::string_view as_chars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string limit_text(std::uint64_t bytes) {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  // Whole GiB are printed as GiB: 2^31 gives "2 GiB", 1000 gives "1000 byte", and 0 gives "0
  // byte".
  if (bytes != 0 && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GiB";
  return std::to_string(bytes) + " byte";
}

// The end record nearest the end of the file, looked for only where a
// record with the longest comment could start.
Result<Directory> find_directory(const ByteView& data) {
  const std::uint64_t n = data.size();
  const std::uint64_t last = n >= kEndRecordBytes ? n - kEndRecordBytes : 0;
  const std::uint64_t first =
      n >= kEndRecordBytes + kMaxCommentBytes ? n - kEndRecordBytes - kMaxCommentBytes : 0;
  // pos walks from last down to first inclusive, and the post-decrement test stops at first
  // without wrapping when first is 0; a file shorter than 22 bytes is searched only at 0.
  for (std::uint64_t pos = last + 1; pos-- > first;) {
    if (data.u32le(pos) != kEndSignature) continue;
    // Reached only when the file is shorter than one whole end record, since every other pos
    // leaves 22 bytes.
    if (!data.has(pos, kEndRecordBytes)) return zip_error("truncated ZIP directory");
    // End record: entries in total (10), directory size (12), directory offset (16).
    const std::uint64_t count = *data.u16le(pos + 10);
    const std::uint64_t size = *data.u32le(pos + 12);
    const std::uint64_t offset = *data.u32le(pos + 16);
    // The fields are widened to 64 bits, so this sum cannot overflow.
    if (offset + size > n) return zip_error("ZIP directory exceeds file size");
    return Directory{count, offset};
  }
  return zip_error("missing ZIP directory");
}

Result<std::vector<ZipEntry>> read_central_headers(const ByteView& data, const Directory& directory) {
  std::vector<ZipEntry> entries;
  std::uint64_t pos = directory.offset;
  for (std::uint64_t i = 0; i < directory.entry_count; ++i) {
    // This bounds check also covers the fixed-field reads below, so their dereferences stay inside
    // the data.
    if (!data.has(pos, kCentralHeaderBytes) || data.u32le(pos) != kCentralSignature) {
      return zip_error("malformed ZIP central header");
    }
    // Central header: method (10), compressed size (20), name length (28),
    // extra length (30), comment length (32), local header offset (42), name (46).
    const std::uint16_t name_length = *data.u16le(pos + 28);
    const std::uint16_t extra_length = *data.u16le(pos + 30);
    const std::uint16_t comment_length = *data.u16le(pos + 32);
    const auto name = data.slice(pos + kCentralHeaderBytes, name_length);
    if (!name) return zip_error("truncated ZIP entry name");
    entries.push_back(ZipEntry{util::decode_utf8_lossy(as_chars(*name)), *data.u32le(pos + 20),
                               *data.u32le(pos + 42), *data.u16le(pos + 10)});
    // The next header follows the name, extra and comment fields; if they run past the data, the
    // next round's check fails.
    pos += kCentralHeaderBytes + name_length + extra_length + comment_length;
  }
  return entries;
}

Result<std::span<const std::uint8_t>> entry_data(const ByteView& data, const ZipEntry& entry) {
  const std::uint64_t header = entry.local_header_offset;
  if (!data.has(header, kLocalHeaderBytes) || data.u32le(header) != kLocalSignature) {
    return zip_error("malformed ZIP local header");
  }
  // Local header: name length (26), extra length (28); the data follows both.
  const auto name_length = data.u16le(header + 26);
  const auto extra_length = data.u16le(header + 28);
  if (!name_length || !extra_length) return unexpected_end();
  // The data start uses the local header's own name and extra lengths, which may differ from those
  // in the central header.
  const std::uint64_t start = header + kLocalHeaderBytes + *name_length + *extra_length;
  // A slice that runs past the data fails rather than being cut short.
  const auto bytes = data.slice(start, entry.compressed_size);
  if (!bytes) return zip_error("truncated ZIP entry data");
  return *bytes;
}

std::string limit_error(const ZipLimits& limits, std::uint64_t used) {
  // Names whichever cap was smaller for this entry: with entry_bytes 100, total_bytes 250 and 200
  // used, 50 remain, which is below 100, so the total limit is named. The min keeps the
  // subtraction from wrapping.
  if (limits.total_bytes - std::min(used, limits.total_bytes) < limits.entry_bytes) {
    return "ZIP archive exceeds the " + limit_text(limits.total_bytes) + " total decompression limit";
  }
  return "ZIP entry exceeds the " + limit_text(limits.entry_bytes) + " decompression limit";
}

}  // namespace

Result<ZipArchive> ZipArchive::open(std::span<const std::uint8_t> bytes, const ZipLimits& limits) {
  const ByteView data(bytes);
  auto directory = find_directory(data);
  if (!directory) return std::move(directory).error();
  // Every central header is read before any entry data.
  auto headers = read_central_headers(data, directory.value());
  if (!headers) return std::move(headers).error();
  std::vector<Entry> entries;
  entries.reserve(headers.value().size());
  for (ZipEntry& header : headers.value()) {
    auto stored = entry_data(data, header);
    if (!stored) return std::move(stored).error();
    // stored views the input bytes, so those bytes must outlive the archive.
    entries.push_back(Entry{std::move(header.name), stored.value(), header.method});
  }
  return ZipArchive(std::move(entries), limits);
}

Result<std::string> ZipArchive::inflate(const Entry& entry) {
  // The most this entry may produce: the entry cap, or what the read has left.
  const std::uint64_t cap =
      std::min(limits_.entry_bytes, limits_.total_bytes - std::min(inflated_, limits_.total_bytes));
  std::string bytes;
  if (entry.method == kMethodStored) {
    if (entry.stored.size() > cap) return zip_error(limit_error(limits_, inflated_));
    bytes.assign(as_chars(entry.stored));
  } else if (entry.method == kMethodDeflate) {
    auto inflated = inflate_raw(entry.stored, cap);
    if (!inflated) {
      // An over_limit failure gets the same limit message as an oversized stored entry, while
      // other failures keep the inflater's message.
      if (inflated.error().over_limit) return zip_error(limit_error(limits_, inflated_));
      return zip_error("Deflate failed: " + inflated.error().message);
    }
    bytes = std::move(inflated).value();
  } else {
    return zip_error("unsupported ZIP compression method " + std::to_string(entry.method));
  }
  // Only successful output counts toward the total, so a failed entry leaves inflated_ unchanged.
  inflated_ += bytes.size();
  return bytes;
}

Result<ZipFiles> read_zip_files(std::span<const std::uint8_t> bytes, const ZipLimits& limits,
                                ZipEntryFilter wanted) {
  auto archive = ZipArchive::open(bytes, limits);
  if (!archive) return std::move(archive).error();
  ZipFiles files;
  for (const ZipArchive::Entry& entry : archive.value().entries()) {
    // Entries skipped here are never inflated and use none of the total cap.
    if (wanted != nullptr && !wanted(entry.name)) continue;
    auto content = archive.value().inflate(entry);
    // The first entry that fails ends the whole read, and the entries inflated before it are
    // discarded.
    if (!content) return std::move(content).error();
    // insert_or_assign lets a later entry of the same name replace the earlier one.
    files.insert_or_assign(entry.name, std::move(content).value());
  }
  return files;
}

std::string entry_text(std::string bytes) {
  // Valid text comes back as the same string, moved out of the parameter rather than decoded.
  if (util::is_valid_utf8(bytes)) return bytes;
  return util::decode_utf8_lossy(bytes);
}

}  // namespace scrivex_core::openxml
