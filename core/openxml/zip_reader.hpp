// The ZIP container reader shared by the office and archive engines.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/error.hpp"
#include "core/util/limits.hpp"

namespace scrivex_core::openxml {

// Entry name to entry bytes, as stored (inflated). Names are decoded as
// UTF-8 with U+FFFD for invalid sequences; contents are left as bytes until
// a reader takes them as text (entry_text). Callers must not rely on the order.
using ZipFiles = std::map<std::string, std::string>;

// Which entries a reader wants inflated, by name; the others are located
// and checked but not inflated, so they cost neither time nor memory.
using ZipEntryFilter = bool (*)(std::string_view name);

// Decompression caps, in uncompressed bytes.
struct ZipLimits {
  std::uint64_t entry_bytes = limits::kMaxArchiveEntryOutputBytes;
  std::uint64_t total_bytes = limits::kMaxZipTotalOutputBytes;
};

// Reads every entry of the central directory (stored or deflated) from the
// whole file. A later entry replaces an earlier one of the same name. Any
// fault fails the whole read with an Archive error; CRC-32 values are not
// checked and ZIP64 is not read.
Result<ZipFiles> read_zip_files(std::span<const std::uint8_t> data, const ZipLimits& limits = {},
                                ZipEntryFilter wanted = nullptr);

// A ZIP read in two steps: opening reads the directory and locates every
// entry's stored data (any fault of structure fails here), then entries are
// inflated one at a time as a reader asks for them, against the same caps;
// a reader that stops early never inflates the rest.
class ZipArchive {
 public:
  struct Entry {
    std::string name;
    std::span<const std::uint8_t> stored;
    std::uint16_t method = 0;
  };

  static Result<ZipArchive> open(std::span<const std::uint8_t> data, const ZipLimits& limits = {});

  // In the order of the directory; names may repeat.
  const std::vector<Entry>& entries() const { return entries_; }
  // The inflated bytes of one entry; fails past the caps or on bad data.
  Result<std::string> inflate(const Entry& entry);

 private:
  ZipArchive(std::vector<Entry> entries, const ZipLimits& limits)
      : entries_(std::move(entries)), limits_(limits) {}

  std::vector<Entry> entries_;
  ZipLimits limits_;
  std::uint64_t inflated_ = 0;
};

// An entry's bytes as UTF-8 text: the bytes themselves when they are valid,
// else their decoding with U+FFFD for invalid sequences.
std::string entry_text(std::string bytes);

}  // namespace scrivex_core::openxml
