#pragma once
// Builds ZIP archives in memory for the updater tests, with knobs to write
// the wrong sizes, CRCs, methods and payloads a broken or hostile package
// would hold. Header-only; used by the ZIP reader and install tests.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorlane::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes bytes_of(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

/// Raw DEFLATE (no wrapper) of `data`.
inline Bytes deflate_raw(std::span<const std::uint8_t> data) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  Bytes out(deflateBound(&zs, static_cast<uLong>(data.size())));
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) {
    throw std::runtime_error("deflate");
  }
  out.resize(zs.total_out);
  return out;
}

inline std::uint32_t crc_of(std::span<const std::uint8_t> data) {
  return static_cast<std::uint32_t>(crc32_z(0L, data.data(), data.size()));
}

struct ZipEntry {
  std::string name;
  Bytes data;
  /// 0 stores the data, 8 deflates it; any other value stores the data
  /// under that method number.
  std::uint16_t method = 0;
  std::optional<std::uint32_t> crc;                ///< written instead of the true CRC
  std::optional<std::uint32_t> compressed_size;    ///< written instead of the payload size
  std::optional<std::uint32_t> uncompressed_size;  ///< written instead of data.size()
  std::optional<Bytes> payload;                    ///< written instead of the encoded data
  Bytes local_extra;
  Bytes central_extra;
  std::string comment;
  /// Leave sizes and CRC zero in the local header, as a writer using a data
  /// descriptor does.
  bool zero_local_sizes = false;
};

/// An entry with every knob at its honest value.
inline ZipEntry zip_entry(std::string name, Bytes data, std::uint16_t method = 0) {
  ZipEntry e;
  e.name = std::move(name);
  e.data = std::move(data);
  e.method = method;
  return e;
}

struct BuiltZip {
  Bytes bytes;
  std::vector<std::size_t> local_offsets;
  std::vector<std::size_t> central_offsets;
  std::size_t eocd_offset = 0;
};

namespace detail {
inline void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void put(Bytes& b, std::span<const std::uint8_t> s) {
  b.insert(b.end(), s.begin(), s.end());
}
inline void put(Bytes& b, std::string_view s) {
  b.insert(b.end(), s.begin(), s.end());
}
}  // namespace detail

inline BuiltZip build_zip(const std::vector<ZipEntry>& entries, std::string_view comment = {}) {
  using namespace detail;
  BuiltZip z;
  Bytes& b = z.bytes;
  struct Written {
    std::uint32_t crc, csize, usize;
  };
  std::vector<Written> written;
  for (const ZipEntry& e : entries) {
    const Bytes payload = e.payload ? *e.payload : (e.method == 8 ? deflate_raw(e.data) : e.data);
    const Written w{e.crc.value_or(crc_of(e.data)),
                    e.compressed_size.value_or(static_cast<std::uint32_t>(payload.size())),
                    e.uncompressed_size.value_or(static_cast<std::uint32_t>(e.data.size()))};
    written.push_back(w);
    z.local_offsets.push_back(b.size());
    put32(b, 0x04034B50);
    put16(b, 20);                          // version needed
    put16(b, e.zero_local_sizes ? 8 : 0);  // flags
    put16(b, e.method);
    put16(b, 0);  // time
    put16(b, 0);  // date
    put32(b, e.zero_local_sizes ? 0 : w.crc);
    put32(b, e.zero_local_sizes ? 0 : w.csize);
    put32(b, e.zero_local_sizes ? 0 : w.usize);
    put16(b, static_cast<std::uint32_t>(e.name.size()));
    put16(b, static_cast<std::uint32_t>(e.local_extra.size()));
    put(b, e.name);
    put(b, e.local_extra);
    put(b, payload);
  }
  const std::size_t central = b.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ZipEntry& e = entries[i];
    z.central_offsets.push_back(b.size());
    put32(b, 0x02014B50);
    put16(b, 20);  // version made by
    put16(b, 20);  // version needed
    put16(b, e.zero_local_sizes ? 8 : 0);
    put16(b, e.method);
    put16(b, 0);
    put16(b, 0);
    put32(b, written[i].crc);
    put32(b, written[i].csize);
    put32(b, written[i].usize);
    put16(b, static_cast<std::uint32_t>(e.name.size()));
    put16(b, static_cast<std::uint32_t>(e.central_extra.size()));
    put16(b, static_cast<std::uint32_t>(e.comment.size()));
    put16(b, 0);  // disk
    put16(b, 0);  // internal attributes
    put32(b, 0);  // external attributes
    put32(b, static_cast<std::uint32_t>(z.local_offsets[i]));
    put(b, e.name);
    put(b, e.central_extra);
    put(b, e.comment);
  }
  const std::size_t central_size = b.size() - central;
  z.eocd_offset = b.size();
  put32(b, 0x06054B50);
  put16(b, 0);
  put16(b, 0);
  put16(b, static_cast<std::uint32_t>(entries.size()));
  put16(b, static_cast<std::uint32_t>(entries.size()));
  put32(b, static_cast<std::uint32_t>(central_size));
  put32(b, static_cast<std::uint32_t>(central));
  put16(b, static_cast<std::uint32_t>(comment.size()));
  put(b, comment);
  return z;
}

/// Overwrites a little-endian field of `width` bytes at `at`.
inline void poke(Bytes& b, std::size_t at, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) {
    b.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

}  // namespace vorlane::test
