#include "core/source/source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "core/format/format.hpp"
#include "core/util/gzip.hpp"
#include "core/util/limits.hpp"
#include "core/util/unicode.hpp"
#include "core/util/utf8.hpp"

namespace scrivex_core::source {
namespace {

constexpr const char* kInvalidUtf8 = "stream did not contain valid UTF-8";

// Closes the descriptor on every path out of read_file.
struct FileDescriptor {
  int fd;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

std::string_view as_chars(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool has_gzip_extension(std::string_view path) {
  const std::string_view name = format::file_name(path);
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot != 0 && util::ascii_lowercase(name.substr(dot + 1)) == "gz";
}

}  // namespace

Result<std::vector<std::uint8_t>> read_file(const std::string& path) {
  // A NUL would cut the name short: "/etc/passwd\0.txt" must not open /etc/passwd.
  if (path.find('\0') != std::string::npos) {
    return ScrivexError::io("file name contained an unexpected NUL byte");
  }
  // Non-blocking, so a FIFO without a writer cannot hold the open forever;
  // the flag is cleared once the descriptor is known to be a regular file.
  FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0) return ScrivexError::os(errno);
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return ScrivexError::os(errno);
  // Devices and pipes have no end a document could promise: /dev/zero would
  // be read until memory runs out.
  if (!S_ISREG(info.st_mode)) return ScrivexError::io("not a regular file");
  const int flags = ::fcntl(file.fd, F_GETFL);
  if (flags < 0 || ::fcntl(file.fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return ScrivexError::os(errno);
  // A file that grows while it is read is read up to the size it had, plus
  // a little; the size it had is what its reader budgets for.
  const auto size = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
  const std::uint64_t most = size + limits::kMaxFileGrowthWhileReadBytes;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  std::uint8_t buffer[1 << 16];
  while (bytes.size() < most) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, most - bytes.size()));
    const ssize_t got = ::read(file.fd, buffer, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return ScrivexError::os(errno);
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

Source Source::from_text(std::string_view text) {
  return Source{std::string(text), "text", std::nullopt, std::nullopt};
}

Result<Source> Source::from_binary_path(const std::string& path, std::string label) {
  auto bytes = read_file(path);
  if (!bytes.ok()) return std::move(bytes).error();
  std::string text = util::decode_utf8_lossy(as_chars(bytes.value()));
  return Source{std::move(text), std::move(label), std::move(bytes).value(), util::decode_utf8_lossy(path)};
}

Result<Source> Source::from_binary_path_bytes_only(const std::string& path, std::string label) {
  auto bytes = read_file(path);
  if (!bytes.ok()) return std::move(bytes).error();
  return Source{std::string(), std::move(label), std::move(bytes).value(), util::decode_utf8_lossy(path)};
}

Result<Source> Source::from_text_or_gzip_path(const std::string& path, std::string label) {
  auto bytes = read_file(path);
  if (!bytes.ok()) return std::move(bytes).error();
  std::string text;
  if (has_gzip_extension(path)) {
    auto inflated = util::gunzip(bytes.value(), limits::kMaxGzipOutputBytes);
    if (!inflated.ok()) return ScrivexError::io(std::move(inflated).error().message);
    text = std::move(inflated).value();
  } else {
    text.assign(as_chars(bytes.value()));
  }
  if (!util::is_valid_utf8(text)) return ScrivexError::io(kInvalidUtf8);
  return Source{std::move(text), std::move(label), std::move(bytes).value(), util::decode_utf8_lossy(path)};
}

}  // namespace scrivex_core::source
