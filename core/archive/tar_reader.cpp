#include "core/archive/tar_reader.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "core/util/byte_view.hpp"
#include "core/util/limits.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::archive {
namespace {

constexpr std::uint64_t kBlockBytes = 512;

// Header fields: offset and length within the 512-byte block.
constexpr std::size_t kNameOffset = 0;
constexpr std::size_t kNameBytes = 100;
constexpr std::size_t kSizeOffset = 124;
constexpr std::size_t kSizeBytes = 12;
constexpr std::size_t kTypeOffset = 156;
constexpr std::size_t kPrefixOffset = 345;
constexpr std::size_t kPrefixBytes = 155;

bool all_zero(std::span<const std::uint8_t> block) {
  return std::all_of(block.begin(), block.end(), [](std::uint8_t byte) { return byte == 0; });
}

// An unsigned octal number with an optional leading "+"; the empty text is 0.
std::optional<std::uint64_t> parse_octal(std::string_view text) {
  if (text.empty()) return 0;
  if (text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '7') return std::nullopt;
    if (value > (UINT64_MAX >> 3)) return std::nullopt;
    value = (value << 3) | static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

Result<std::string> entry_name(std::span<const std::uint8_t> header) {
  std::string name = trim_nul_string(header.subspan(kNameOffset, kNameBytes));
  const std::string prefix = trim_nul_string(header.subspan(kPrefixOffset, kPrefixBytes));
  if (!prefix.empty()) name = prefix + "/" + name;
  if (name.empty()) return ScrivexError::archive("TAR entry missing name");
  return name;
}

bool is_regular_file(std::uint8_t type_flag) {
  return type_flag == 0 || type_flag == '0';
}

// Records that name the member after them: GNU's "././@LongLink" entry and
// a pax extended header.
constexpr std::uint8_t kGnuLongName = 'L';
constexpr std::uint8_t kPaxHeader = 'x';

std::string_view text_of(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The "path" of pax records, each "<length> <key>=<value>\n" with the
// length counting the whole record. Reading stops at a malformed record.
std::optional<std::string> pax_path(std::string_view records) {
  std::optional<std::string> path;
  while (!records.empty()) {
    const std::size_t space = records.find(' ');
    if (space == std::string_view::npos || space == 0) break;
    std::uint64_t length = 0;
    for (char c : records.substr(0, space)) {
      if (c < '0' || c > '9' || length > records.size()) return path;
      length = length * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (length <= space + 1 || length > records.size() || records[length - 1] != '\n') break;
    const std::string_view record = records.substr(space + 1, length - space - 2);
    if (record.starts_with("path=")) path = std::string(record.substr(5));
    records.remove_prefix(length);
  }
  return path;
}

// The name that a long-name record gives the member after it, when the
// record is one and its name is usable.
std::optional<std::string> long_name(std::uint8_t type_flag, std::span<const std::uint8_t> data) {
  if (data.size() > limits::kMaxTarLongNameBytes) return std::nullopt;
  std::optional<std::string> name;
  if (type_flag == kGnuLongName) name = trim_nul_string(data);
  if (type_flag == kPaxHeader) {
    if (auto path = pax_path(text_of(data))) name = std::string(util::trim(util::decode_utf8_lossy(*path)));
  }
  if (name && name->empty()) return std::nullopt;
  return name;
}

}  // namespace

std::string trim_nul_string(std::span<const std::uint8_t> bytes) {
  const auto nul = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<std::size_t>(nul - bytes.begin()));
  return std::string(util::trim(util::decode_utf8_lossy(raw)));
}

Result<std::vector<TarEntry>> read_tar_entries(std::span<const std::uint8_t> bytes) {
  const util::ByteView data(bytes);
  std::vector<TarEntry> entries;
  std::optional<std::string> pending_name;
  std::uint64_t offset = 0;
  while (const auto header = data.slice(offset, kBlockBytes)) {
    // One zero block ends the archive; whatever follows is ignored.
    if (all_zero(*header)) break;
    auto name = entry_name(*header);
    if (!name) return std::move(name).error();
    const std::optional<std::uint64_t> size =
        parse_octal(trim_nul_string(header->subspan(kSizeOffset, kSizeBytes)));
    if (!size) return ScrivexError::archive("invalid TAR octal field");
    const auto content = data.slice(offset + kBlockBytes, *size);
    if (!content) return ScrivexError::archive("truncated TAR entry data");
    const std::uint8_t type_flag = (*header)[kTypeOffset];
    if (is_regular_file(type_flag)) {
      entries.push_back(TarEntry{pending_name ? std::move(*pending_name) : std::move(name).value(), *content});
    }
    // A long name applies to the one member right after its record.
    pending_name = long_name(type_flag, *content);
    // The size is at most the bytes left, so the padded step cannot overflow.
    offset += kBlockBytes + (*size + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
  }
  return entries;
}

}  // namespace scrivex_core::archive
