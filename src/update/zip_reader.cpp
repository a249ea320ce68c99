#include "update/zip_reader.hpp"

#include <zlib.h>

#include <algorithm>
#include <new>

#include <fmt/format.h>

namespace vorlane::update {

namespace {

constexpr std::uint32_t kEocdSignature = 0x06054B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kLocalSignature = 0x04034B50;
constexpr std::uint64_t kEocdSize = 22;
constexpr std::uint64_t kCentralSize = 46;
constexpr std::uint64_t kLocalSize = 30;
constexpr std::uint64_t kMaxComment = 65535;

// The output is made in steps of this size inside its one reservation, so
// only what the stream really produces is ever written.
constexpr std::size_t kInflateStep = std::size_t{1} << 20;

using Bytes = std::span<const std::uint8_t>;
using Extracted = std::expected<std::vector<std::uint8_t>, std::string>;

// Callers check `at + width <= size` first.
std::uint16_t le16(Bytes b, std::uint64_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t le32(Bytes b, std::uint64_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

char ascii_lower(std::uint8_t c) {
  return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// Whether the name, its ASCII letters lower-cased, ends with the suffix.
// Comparing raw bytes equals comparing the UTF-8-decoded name with invalid
// sequences replaced: a replacement never swallows or yields an ASCII byte,
// and the suffix is ASCII.
bool name_matches(Bytes name, std::string_view lower_suffix) {
  if (name.size() < lower_suffix.size()) {
    return false;
  }
  const std::size_t start = name.size() - lower_suffix.size();
  for (std::size_t i = 0; i < lower_suffix.size(); ++i) {
    if (ascii_lower(name[start + i]) != lower_suffix[i]) {
      return false;
    }
  }
  return true;
}

std::unexpected<std::string> deflate_error(std::string_view what) {
  return std::unexpected(fmt::format("ZIP DEFLATE decompression failed: {}", what));
}

}  // namespace

Extracted inflate_raw_bounded(Bytes payload, std::uint64_t limit) {
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) {
    return deflate_error(zs.msg != nullptr ? zs.msg : "cannot initialise the decompressor");
  }
  struct End {
    z_stream* s;
    ~End() { inflateEnd(s); }
  } end{&zs};

  // One reservation of exactly `limit` bytes; every resize below stays within
  // it, so the buffer never moves or grows. (Letting the vector grow would at
  // the end hold the old buffer and a new one twice its size at once.)
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(limit));
  // The payload length comes from a 32-bit field, so it fits zlib's counter.
  zs.next_in = const_cast<Bytef*>(payload.data());
  zs.avail_in = static_cast<uInt>(payload.size());
  while (out.size() < limit) {
    const std::size_t old = out.size();
    const std::size_t step =
        static_cast<std::size_t>(std::min<std::uint64_t>(limit - old, kInflateStep));
    out.resize(old + step);  // within the reservation
    zs.next_out = out.data() + old;
    zs.avail_out = static_cast<uInt>(step);
    const int rc = inflate(&zs, Z_NO_FLUSH);
    out.resize(old + step - zs.avail_out);
    if (rc == Z_STREAM_END) {
      return out;
    }
    if (rc == Z_OK) {
      continue;
    }
    if (rc == Z_BUF_ERROR && zs.avail_in == 0) {
      return deflate_error("unexpected end of the compressed data");
    }
    return deflate_error(zs.msg != nullptr ? zs.msg : zError(rc));
  }
  // More than the caller wants: stop here; its size check reports it.
  return out;
}

namespace {

Extracted extract(Bytes zip, std::string_view lower_suffix) {
  const std::uint64_t len = zip.size();
  if (len < kEocdSize) {
    return std::unexpected("Archive is too small to be a valid ZIP.");
  }

  // The record sits behind a comment of up to 65,535 bytes; the first hit
  // from the end wins.
  const std::uint64_t lowest = len > kEocdSize + kMaxComment ? len - kEocdSize - kMaxComment : 0;
  std::uint64_t eocd = len - kEocdSize;
  bool found = false;
  for (;;) {
    if (le32(zip, eocd) == kEocdSignature) {
      found = true;
      break;
    }
    if (eocd == lowest) {
      break;
    }
    --eocd;
  }
  if (!found) {
    return std::unexpected("ZIP End-of-Central-Directory signature not found.");
  }
  const std::uint16_t entries = le16(zip, eocd + 10);
  std::uint64_t at = le32(zip, eocd + 16);

  bool matched = false;
  std::uint64_t header = 0;
  for (std::uint32_t i = 0; i < entries; ++i) {
    if (at + kCentralSize > len || le32(zip, at) != kCentralSignature) {
      return std::unexpected("Corrupt ZIP Central Directory header.");
    }
    const std::uint64_t name_len = le16(zip, at + 28);
    const std::uint64_t extra_len = le16(zip, at + 30);
    const std::uint64_t comment_len = le16(zip, at + 32);
    if (at + kCentralSize + name_len > len) {
      return std::unexpected("Truncated ZIP entry filename.");
    }
    if (name_matches(zip.subspan(at + kCentralSize, name_len), lower_suffix)) {
      matched = true;
      header = at;
      break;
    }
    at += kCentralSize + name_len + extra_len + comment_len;
  }
  if (!matched) {
    return std::unexpected(
        fmt::format("Entry ending with '{}' not found in update ZIP.", lower_suffix));
  }

  const std::uint16_t method = le16(zip, header + 10);
  const std::uint32_t crc = le32(zip, header + 16);
  const std::uint64_t compressed = le32(zip, header + 20);
  const std::uint32_t declared = le32(zip, header + 24);
  const std::uint64_t local = le32(zip, header + 42);
  if (local + kLocalSize > len || le32(zip, local) != kLocalSignature) {
    return std::unexpected("Invalid ZIP Local File Header.");
  }
  const std::uint64_t payload_at =
      local + kLocalSize + le16(zip, local + 26) + std::uint64_t{le16(zip, local + 28)};
  if (payload_at + compressed > len) {
    return std::unexpected("Truncated ZIP compressed payload.");
  }
  const Bytes payload = zip.subspan(payload_at, compressed);
  if (declared > zip_entry_size_cap) {
    return std::unexpected(fmt::format("ZIP entry is too large ({} bytes; at most {}).", declared,
                                       zip_entry_size_cap));
  }

  std::vector<std::uint8_t> out;
  if (method == 0) {
    // A stored entry's output is its payload; a differing size is known
    // without copying anything.
    if (compressed != declared) {
      return std::unexpected("ZIP uncompressed size mismatch.");
    }
    out.assign(payload.begin(), payload.end());
  } else if (method == 8) {
    // One byte more than declared is enough to know the size check fails.
    auto inflated = inflate_raw_bounded(payload, std::uint64_t{declared} + 1);
    if (!inflated) {
      return inflated;
    }
    out = std::move(*inflated);
  } else {
    return std::unexpected(fmt::format("Unsupported ZIP compression method: {}", method));
  }

  if (out.size() != declared) {
    return std::unexpected("ZIP uncompressed size mismatch.");
  }
  if (crc32_z(0L, out.data(), out.size()) != crc) {
    return std::unexpected("ZIP entry CRC-32 checksum mismatch.");
  }
  return out;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> extract_zip_entry_by_suffix(
    std::span<const std::uint8_t> archive, std::string_view lower_suffix) {
  try {
    return extract(archive, lower_suffix);
  } catch (const std::bad_alloc&) {
    return std::unexpected("Not enough memory to extract the update ZIP entry.");
  }
}

}  // namespace vorlane::update
