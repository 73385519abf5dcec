#include <zlib.h>

#include <algorithm>

#include "core/pdf/objects/filters.hpp"

namespace scrivex_core::pdf {
namespace {

// Output grows by rooms of at most kChunk bytes. The first room guesses
// the output at kFirstRoomPerInputByte times the input (content streams
// inflate a few times over); later rooms match the output so far. Small
// streams then neither allocate nor clear a whole chunk.
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kMinRoom = 1024;
constexpr std::size_t kFirstRoomPerInputByte = 4;

// The zlib header: CMF (method and window size), then FLG (check bits and
// the preset-dictionary flag), then with that flag a four-byte dictionary id.
constexpr std::size_t kHeaderBytes = 2;
constexpr std::size_t kDictionaryIdBytes = 4;
constexpr unsigned kHeaderCheckDivisor = 31;
constexpr unsigned kMaxWindowBits = 15;
constexpr unsigned kPresetDictionaryFlag = 0x20;

// Owns one zlib stream set up for raw deflate data (the framing is read
// here: the trailing Adler-32 checksum never decides anything, as output
// survives a wrong or missing one, so it is not computed).
class ZlibInflater {
 public:
  ZlibInflater() { ok_ = inflateInit2(&stream_, -static_cast<int>(kMaxWindowBits)) == Z_OK; }
  ~ZlibInflater() {
    if (ok_) inflateEnd(&stream_);
  }
  ZlibInflater(const ZlibInflater&) = delete;
  ZlibInflater& operator=(const ZlibInflater&) = delete;

  bool ok() const { return ok_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

ScrivexError flate_error(std::string_view detail) {
  return ScrivexError::pdf("FlateDecode failed: " + std::string(detail));
}

// Checks the header as zlib does, in zlib's words. Data too short for the
// header (or the dictionary id) decodes to nothing, as zlib waits for more.
enum class HeaderCheck { Deflate, TooShort };
Result<HeaderCheck> check_header(std::string_view data) {
  if (data.size() < kHeaderBytes) return HeaderCheck::TooShort;
  const unsigned cmf = static_cast<unsigned char>(data[0]);
  const unsigned flg = static_cast<unsigned char>(data[1]);
  if ((cmf << 8 | flg) % kHeaderCheckDivisor != 0) return flate_error("incorrect header check");
  if ((cmf & 0x0F) != Z_DEFLATED) return flate_error("unknown compression method");
  if ((cmf >> 4) + 8 > kMaxWindowBits) return flate_error("invalid window size");
  if ((flg & kPresetDictionaryFlag) != 0) {
    if (data.size() < kHeaderBytes + kDictionaryIdBytes) return HeaderCheck::TooShort;
    return flate_error("a preset dictionary is required");
  }
  return HeaderCheck::Deflate;
}

}  // namespace

std::string decompression_limit_text(std::uint64_t max_output) {
  if (max_output != 0 && max_output % (std::uint64_t{1} << 30) == 0) {
    return "output exceeds the " + std::to_string(max_output >> 30) + " GiB decompression limit";
  }
  return "output exceeds the " + std::to_string(max_output) + " byte decompression limit";
}

Result<std::string> inflate_flate(std::string_view data, std::uint64_t max_output) {
  ZlibInflater inflater;
  if (!inflater.ok()) return flate_error("could not start the decompressor");
  const Result<HeaderCheck> header = check_header(data);
  if (!header) return header.error();
  if (header.value() == HeaderCheck::TooShort) return std::string();
  data.remove_prefix(kHeaderBytes);
  z_stream& stream = inflater.stream();
  std::string out;
  std::size_t consumed = 0;
  std::size_t next_room =
      std::clamp(data.size() < kChunk ? data.size() * kFirstRoomPerInputByte : kChunk, kMinRoom, kChunk);
  while (true) {
    // avail_in is 32 bits wide: feed at most that much at a time.
    const std::size_t remaining = data.size() - consumed;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + consumed));
    stream.avail_in = static_cast<uInt>(remaining > 0xFFFFFFFFu ? 0xFFFFFFFFu : remaining);
    const std::size_t fed = stream.avail_in;
    // The output never grows past the cap; at the cap, one probe byte
    // outside it tells whether the stream wants to go further.
    const std::size_t old_size = out.size();
    const std::size_t room =
        static_cast<std::size_t>(std::min<std::uint64_t>(next_room, max_output - old_size));
    next_room = std::clamp(old_size + room, kMinRoom, kChunk);
    char probe = 0;
    if (room > 0) {
      out.resize(old_size + room);
      stream.next_out = reinterpret_cast<Bytef*>(out.data() + old_size);
      stream.avail_out = static_cast<uInt>(room);
    } else {
      stream.next_out = reinterpret_cast<Bytef*>(&probe);
      stream.avail_out = 1;
    }
    const int status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = (room > 0 ? room : 1) - stream.avail_out;
    if (room == 0 && produced > 0) return flate_error(decompression_limit_text(max_output));
    out.resize(old_size + (room > 0 ? produced : 0));
    consumed += fed - stream.avail_in;
    if (status == Z_STREAM_END) return out;
    if (status == Z_DATA_ERROR) return flate_error(stream.msg != nullptr ? stream.msg : "invalid data");
    if (status == Z_MEM_ERROR) return flate_error("out of memory");
    // The data ends before the stream does: keep what was decoded.
    const bool starved = consumed >= data.size() && stream.avail_out != 0;
    if (status == Z_BUF_ERROR || starved) return out;
  }
}

}  // namespace scrivex_core::pdf
