// Sections, in order:
// - Pulling the render: the source asked for its frames in blocks.
// - WAV: libsndfile over our file descriptor (PCM 16 dithered, PCM 24, float).
// - FLAC: one libFLAC encoder into memory, written out once complete.
// - FLAC in runs: whole frames encoded side by side, joined with their frame
//   numbers and CRCs rewritten and the stream info (MD5 included) filled in.
// - M4A: the float WAV in a locked temporary file the AAC converter reads.
// - The public writers: sample conversions, then one writer per format and
//   `write_export_file` choosing among them.

#include "media/export_writer.hpp"

#include <FLAC/stream_encoder.h>
#include <fcntl.h>
#include <oneapi/tbb/task_group.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/md5.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/file_io.hpp"
#include "core/temp_files.hpp"
#include "dsp/numeric.hpp"
#include "media/aac_converter.hpp"
#include "model/sample_cache.hpp"

namespace vorlane::media {
using core::CoreError;

namespace {

// ---- pulling the render ------------------------------------------------------

// Asks the source for the whole render in blocks of up to 4096 frames and
// hands each block to `take`.
template <typename Take>
CoreResult<void> pull_blocks(std::uint64_t frames, BlockSource& source, Take&& take) {
  std::vector<float> left(kExportBlockFrames, 0.0f);
  std::vector<float> right(kExportBlockFrames, 0.0f);
  std::uint64_t done = 0;
  while (done < frames) {
    const std::size_t k =
        static_cast<std::size_t>(std::min<std::uint64_t>(kExportBlockFrames, frames - done));
    std::fill_n(left.begin(), k, 0.0f);
    std::fill_n(right.begin(), k, 0.0f);
    source.fill(std::span(left.data(), k), std::span(right.data(), k));
    if (auto r =
            take(std::span<const float>(left.data(), k), std::span<const float>(right.data(), k));
        !r) {
      return r;
    }
    done += k;
  }
  return {};
}

// ---- WAV -------------------------------------------------------------------

struct SndfileCloser {
  void operator()(SNDFILE* f) const {
    if (f != nullptr) {
      sf_close(f);
    }
  }
};

CoreResult<void> write_wav(SNDFILE* raw_open, const char* open_error, WavSampleType type,
                           std::uint64_t frames, BlockSource& source) {
  std::unique_ptr<SNDFILE, SndfileCloser> file(raw_open);
  if (!file) {
    return std::unexpected(CoreError::encode(open_error));
  }
  std::uint64_t dither = kDitherSeed;
  std::vector<short> i16;
  std::vector<int> i32;
  std::vector<float> f32;
  auto check = [&](sf_count_t written, std::size_t wanted) -> CoreResult<void> {
    if (written != static_cast<sf_count_t>(wanted)) {
      return std::unexpected(CoreError::encode(sf_strerror(file.get())));
    }
    return {};
  };
  auto r = pull_blocks(frames, source, [&](std::span<const float> l, std::span<const float> rr) {
    const std::size_t n = l.size();
    switch (type) {
      case WavSampleType::Int16Dithered:
        i16.resize(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
          i16[2 * i] = to_int16_dithered(l[i], dither);
          i16[2 * i + 1] = to_int16_dithered(rr[i], dither);
        }
        return check(sf_write_short(file.get(), i16.data(), static_cast<sf_count_t>(2 * n)), 2 * n);
      case WavSampleType::Int24:
        i32.resize(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
          // The library takes 32-bit full scale and keeps the top 24 bits.
          i32[2 * i] = to_int24(l[i]) * 256;
          i32[2 * i + 1] = to_int24(rr[i]) * 256;
        }
        return check(sf_write_int(file.get(), i32.data(), static_cast<sf_count_t>(2 * n)), 2 * n);
      case WavSampleType::Float32:
      default:
        f32.resize(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
          f32[2 * i] = l[i];
          f32[2 * i + 1] = rr[i];
        }
        return check(sf_write_float(file.get(), f32.data(), static_cast<sf_count_t>(2 * n)), 2 * n);
    }
  });
  if (!r) {
    return r;
  }
  sf_write_sync(file.get());
  SNDFILE* f = file.release();
  if (sf_close(f) != 0) {
    return std::unexpected(CoreError::encode(sf_strerror(nullptr)));
  }
  return {};
}

SF_INFO wav_info(WavSampleType type, std::uint32_t rate) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(std::min<std::uint32_t>(rate, INT32_MAX));
  info.channels = 2;
  switch (type) {
    case WavSampleType::Int16Dithered:
      info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
      break;
    case WavSampleType::Int24:
      info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
      break;
    case WavSampleType::Float32:
    default:
      info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
      break;
  }
  return info;
}

// Streams the WAV into a file beside the target that replaces it only when
// complete: a failed or killed export leaves the earlier file as it was.
CoreResult<void> write_wav_path(const std::filesystem::path& path, WavSampleType type,
                                std::uint32_t rate, std::uint64_t frames, BlockSource& source) {
  auto file = core::ReplacingFile::create(path);
  if (!file) {
    // The file could not be made: the WAV writer's failure to create it.
    return std::unexpected(CoreError::encode(file.error().text()));
  }
  SF_INFO info = wav_info(type, rate);
  SNDFILE* f = sf_open_fd(file->fd(), SFM_WRITE, &info, SF_FALSE);
  const std::string err = f == nullptr ? sf_strerror(nullptr) : "";
  if (auto written = write_wav(f, err.c_str(), type, frames, source); !written) {
    return written;
  }
  return file->commit();
}

// ---- FLAC ---------------------------------------------------------------

// The encoded stream, kept in memory until it is complete. Appends copy only
// the new bytes (no zero fill); the encoder's seeks back to the stream info
// overwrite in place.
struct MemoryStream {
  std::vector<std::uint8_t> bytes;
  std::size_t pos = 0;
};

FLAC__StreamEncoderWriteStatus flac_write(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                          size_t n, uint32_t, uint32_t, void* client) {
  auto* s = static_cast<MemoryStream*>(client);
  try {
    const std::size_t overlap = std::min(n, s->bytes.size() - std::min(s->pos, s->bytes.size()));
    std::memcpy(s->bytes.data() + s->pos, buffer, overlap);
    s->bytes.insert(s->bytes.end(), buffer + overlap, buffer + n);
  } catch (const std::bad_alloc&) {
    return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
  }
  s->pos += n;
  return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// Seeking lets the encoder go back and fill in the stream info (length, MD5)
// once the stream is finished.
FLAC__StreamEncoderSeekStatus flac_seek(const FLAC__StreamEncoder*, FLAC__uint64 offset,
                                        void* client) {
  auto* s = static_cast<MemoryStream*>(client);
  if (offset > s->bytes.size()) {
    return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
  }
  s->pos = static_cast<std::size_t>(offset);
  return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

FLAC__StreamEncoderTellStatus flac_tell(const FLAC__StreamEncoder*, FLAC__uint64* offset,
                                        void* client) {
  *offset = static_cast<const MemoryStream*>(client)->pos;
  return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

struct FlacEncoderDeleter {
  void operator()(FLAC__StreamEncoder* e) const { FLAC__stream_encoder_delete(e); }
};

// Writes the parts one after the other as the whole file, which replaces
// the target only once every byte is on disk.
CoreResult<void> write_file(const std::filesystem::path& path,
                            std::span<const std::span<const std::uint8_t>> parts) {
  auto file = core::ReplacingFile::create(path);
  if (!file) {
    return std::unexpected(file.error());
  }
  for (const auto part : parts) {
    if (auto written = core::write_all(file->fd(), std::as_bytes(part)); !written) {
      return written;
    }
  }
  return file->commit();
}

CoreResult<void> write_file(const std::filesystem::path& path, std::span<const std::uint8_t> data) {
  return write_file(path, std::span<const std::span<const std::uint8_t>>(&data, 1));
}

// Each block goes to the encoder as it is rendered, so only the encoded
// stream is held in memory; the file is written only once the stream is
// complete.
CoreResult<void> write_flac_one(const std::filesystem::path& path, std::uint32_t rate,
                                std::uint64_t frames, BlockSource& source) {
  std::unique_ptr<FLAC__StreamEncoder, FlacEncoderDeleter> enc(FLAC__stream_encoder_new());
  if (!enc) {
    return std::unexpected(CoreError::encode("could not create the FLAC encoder"));
  }
  const bool configured = FLAC__stream_encoder_set_channels(enc.get(), 2) &&
                          FLAC__stream_encoder_set_bits_per_sample(enc.get(), 24) &&
                          FLAC__stream_encoder_set_sample_rate(enc.get(), rate) &&
                          FLAC__stream_encoder_set_compression_level(enc.get(), kFlacLevel) &&
                          FLAC__stream_encoder_set_blocksize(enc.get(), kFlacBlockSize) &&
                          FLAC__stream_encoder_set_total_samples_estimate(enc.get(), frames);
  if (!configured) {
    return std::unexpected(CoreError::encode("FLAC encoder rejected its configuration"));
  }
  MemoryStream stream;
  // Room for a typical stream up front (untouched pages cost nothing); a
  // larger one grows as usual.
  stream.bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(frames * 4, 1ull << 30)));
  const auto init = FLAC__stream_encoder_init_stream(enc.get(), flac_write, flac_seek, flac_tell,
                                                     nullptr, &stream);
  if (init != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
    return std::unexpected(CoreError::encode(FLAC__StreamEncoderInitStatusString[init]));
  }
  auto encoder_error = [&] {
    const auto state = FLAC__stream_encoder_get_state(enc.get());
    return std::unexpected(CoreError::encode(FLAC__StreamEncoderStateString[state]));
  };
  std::vector<FLAC__int32> block(2 * kExportBlockFrames);
  auto pulled = pull_blocks(
      frames, source, [&](std::span<const float> l, std::span<const float> r) -> CoreResult<void> {
        for (std::size_t i = 0; i < l.size(); ++i) {
          block[2 * i] = to_int24(l[i]);
          block[2 * i + 1] = to_int24(r[i]);
        }
        if (!FLAC__stream_encoder_process_interleaved(enc.get(), block.data(),
                                                      static_cast<uint32_t>(l.size()))) {
          return encoder_error();
        }
        return {};
      });
  if (!pulled) {
    return pulled;
  }
  if (!FLAC__stream_encoder_finish(enc.get())) {
    return encoder_error();
  }
  return write_file(path, stream.bytes);
}

// ---- FLAC in runs -----------------------------------------------------------

// CRC-8 (polynomial 0x07) of a frame header and CRC-16 (0x8005) of a whole
// frame, both from 0, most significant bit first.
constexpr std::array<std::uint8_t, 256> kCrc8Table = [] {
  std::array<std::uint8_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i;
    for (int k = 0; k < 8; ++k) {
      c = (c & 0x80u) != 0 ? ((c << 1) ^ 0x07u) : (c << 1);
    }
    t[i] = static_cast<std::uint8_t>(c);
  }
  return t;
}();

constexpr std::array<std::uint16_t, 256> kCrc16Table = [] {
  std::array<std::uint16_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned c = i << 8;
    for (int k = 0; k < 8; ++k) {
      c = (c & 0x8000u) != 0 ? ((c << 1) ^ 0x8005u) : (c << 1);
    }
    t[i] = static_cast<std::uint16_t>(c);
  }
  return t;
}();

std::uint8_t crc8(std::span<const std::uint8_t> bytes) noexcept {
  std::uint8_t c = 0;
  for (const std::uint8_t b : bytes) {
    c = kCrc8Table[c ^ b];
  }
  return c;
}

std::uint16_t crc16(std::span<const std::uint8_t> bytes) noexcept {
  std::uint16_t c = 0;
  for (const std::uint8_t b : bytes) {
    c = static_cast<std::uint16_t>((c << 8) ^ kCrc16Table[(c >> 8) ^ b]);
  }
  return c;
}

// Lead bytes of a coded frame number by its count of continuation bytes.
constexpr std::uint8_t kFrameNumberLead[] = {0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};

// Appends a frame number in the header's UTF-8-like coding (up to 31 bits).
void put_frame_number(std::vector<std::uint8_t>& out, std::uint32_t v) {
  if (v < 0x80u) {
    out.push_back(static_cast<std::uint8_t>(v));
    return;
  }
  const int more = v < 0x800u ? 1 : v < 0x10000u ? 2 : v < 0x200000u ? 3 : v < 0x4000000u ? 4 : 5;
  out.push_back(static_cast<std::uint8_t>(kFrameNumberLead[more] | (v >> (6 * more))));
  for (int k = more - 1; k >= 0; --k) {
    out.push_back(static_cast<std::uint8_t>(0x80u | ((v >> (6 * k)) & 0x3Fu)));
  }
}

// Bytes of a coded frame number from its first byte.
std::size_t frame_number_length(std::uint8_t lead) noexcept {
  std::size_t n = 0;
  while (n < 8 && (lead & (0x80u >> n)) != 0) {
    ++n;
  }
  return n == 0 ? 1 : n;
}

// One run of whole frames and what its encoder made of it.
struct FlacRun {
  std::span<const FLAC__int32> samples;  // interleaved, two per frame
  std::uint32_t first_frame = 0;         // number of its first FLAC frame
  bool keep_header = false;              // the first run keeps the stream's metadata
  std::vector<std::uint8_t> header;      // "fLaC" and the metadata blocks
  std::vector<std::uint8_t> frames;      // its FLAC frames, renumbered
  std::uint32_t min_frame_bytes = 0xFFFFFFu;
  std::uint32_t max_frame_bytes = 0;
  std::string error;  // the encoder's state text when it failed
};

// Takes one encoder output: metadata (samples 0) or exactly one frame, which
// is copied with its number moved by the run's first frame.
FLAC__StreamEncoderWriteStatus flac_run_write(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                              size_t n, uint32_t samples, uint32_t current_frame,
                                              void* client) {
  auto* run = static_cast<FlacRun*>(client);
  try {
    if (samples == 0) {
      if (run->keep_header && run->frames.empty()) {
        run->header.insert(run->header.end(), buffer, buffer + n);
      }
      return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    }
    // Header: sync and codes (4 bytes), the frame number, an 8- or 16-bit
    // block size and sample rate where the codes call for them, CRC-8; the
    // frame ends with its CRC-16.
    if (n < 7) {
      return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    const unsigned size_code = buffer[2] >> 4;
    const unsigned rate_code = buffer[2] & 0x0Fu;
    const std::size_t extra = (size_code == 6   ? 1
                               : size_code == 7 ? 2
                                                : 0) +
                              (rate_code == 12 ? 1 : 0) +
                              (rate_code == 13 || rate_code == 14 ? 2 : 0);
    const std::size_t old_number = frame_number_length(buffer[4]);
    const std::size_t body = 4 + old_number + extra + 1;
    if (n < body + 2) {
      return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    std::vector<std::uint8_t>& out = run->frames;
    const std::size_t start = out.size();
    out.insert(out.end(), buffer, buffer + 4);
    put_frame_number(out, run->first_frame + current_frame);
    out.insert(out.end(), buffer + 4 + old_number, buffer + 4 + old_number + extra);
    out.push_back(crc8(std::span(out).subspan(start)));
    out.insert(out.end(), buffer + body, buffer + n - 2);
    const std::uint16_t crc = crc16(std::span(out).subspan(start));
    out.push_back(static_cast<std::uint8_t>(crc >> 8));
    out.push_back(static_cast<std::uint8_t>(crc & 0xFFu));
    const auto bytes = static_cast<std::uint32_t>(out.size() - start);
    run->min_frame_bytes = std::min(run->min_frame_bytes, bytes);
    run->max_frame_bytes = std::max(run->max_frame_bytes, bytes);
  } catch (const std::bad_alloc&) {
    return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
  }
  return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

// Encodes one run with an encoder of its own (no seeking back: the stream
// info is filled in when the runs are joined).
void encode_flac_run(FlacRun& run, std::uint32_t rate) {
  std::unique_ptr<FLAC__StreamEncoder, FlacEncoderDeleter> enc(FLAC__stream_encoder_new());
  if (!enc) {
    run.error = "could not create the FLAC encoder";
    return;
  }
  const bool configured = FLAC__stream_encoder_set_channels(enc.get(), 2) &&
                          FLAC__stream_encoder_set_bits_per_sample(enc.get(), 24) &&
                          FLAC__stream_encoder_set_sample_rate(enc.get(), rate) &&
                          FLAC__stream_encoder_set_compression_level(enc.get(), kFlacLevel) &&
                          FLAC__stream_encoder_set_blocksize(enc.get(), kFlacBlockSize);
  if (!configured) {
    run.error = "FLAC encoder rejected its configuration";
    return;
  }
  const auto init =
      FLAC__stream_encoder_init_stream(enc.get(), flac_run_write, nullptr, nullptr, nullptr, &run);
  if (init != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
    run.error = FLAC__StreamEncoderInitStatusString[init];
    return;
  }
  const auto frames = static_cast<uint32_t>(run.samples.size() / 2);
  // Room for frames stored verbatim, so the copy never grows.
  run.frames.reserve(run.samples.size() * 3 + 64 * (frames / kFlacBlockSize + 1));
  if (!FLAC__stream_encoder_process_interleaved(enc.get(), run.samples.data(), frames) ||
      !FLAC__stream_encoder_finish(enc.get())) {
    run.error = FLAC__StreamEncoderStateString[FLAC__stream_encoder_get_state(enc.get())];
  }
  run.samples = {};
}

struct Md5Deleter {
  void operator()(AVMD5* m) const { av_free(m); }
};

// The MD5 of the samples as FLAC defines it: each sample as three bytes,
// little-endian, channels interleaved.
void md5_add_int24(AVMD5* md5, std::span<const FLAC__int32> samples,
                   std::vector<std::uint8_t>& tmp) {
  tmp.resize(samples.size() * 3);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto v = static_cast<std::uint32_t>(samples[i]);
    tmp[3 * i] = static_cast<std::uint8_t>(v);
    tmp[3 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    tmp[3 * i + 2] = static_cast<std::uint8_t>(v >> 16);
  }
  av_md5_update(md5, tmp.data(), tmp.size());
}

// Fills in the stream info of the first run's header: frame sizes, total
// samples and MD5.
bool finish_stream_info(std::vector<std::uint8_t>& header, std::uint32_t min_frame,
                        std::uint32_t max_frame, std::uint64_t frames,
                        const std::array<std::uint8_t, 16>& md5) {
  // "fLaC", then the stream info block: a 4-byte block header and 34 bytes.
  if (header.size() < 42 || std::memcmp(header.data(), "fLaC", 4) != 0 ||
      (header[4] & 0x7Fu) != 0) {
    return false;
  }
  std::uint8_t* info = header.data() + 8;
  info[4] = static_cast<std::uint8_t>(min_frame >> 16);
  info[5] = static_cast<std::uint8_t>(min_frame >> 8);
  info[6] = static_cast<std::uint8_t>(min_frame);
  info[7] = static_cast<std::uint8_t>(max_frame >> 16);
  info[8] = static_cast<std::uint8_t>(max_frame >> 8);
  info[9] = static_cast<std::uint8_t>(max_frame);
  // Bytes 13-17: the low 4 bits of byte 13 and bytes 14-17 hold 36 bits of
  // total samples.
  info[13] = static_cast<std::uint8_t>((info[13] & 0xF0u) | ((frames >> 32) & 0x0Fu));
  info[14] = static_cast<std::uint8_t>(frames >> 24);
  info[15] = static_cast<std::uint8_t>(frames >> 16);
  info[16] = static_cast<std::uint8_t>(frames >> 8);
  info[17] = static_cast<std::uint8_t>(frames);
  std::memcpy(info + 18, md5.data(), 16);
  return true;
}

CoreResult<void> write_flac_runs(const std::filesystem::path& path, std::uint32_t rate,
                                 std::uint64_t frames, BlockSource& source) {
  if (frames >= (std::uint64_t{1} << 36)) {
    return std::unexpected(CoreError::encode("FLAC encoder rejected its configuration"));
  }
  std::unique_ptr<AVMD5, Md5Deleter> md5(av_md5_alloc());
  if (!md5) {
    throw std::bad_alloc();
  }
  av_md5_init(md5.get());
  const std::uint64_t run_count = (frames + kFlacRunFrames - 1) / kFlacRunFrames;
  std::vector<FlacRun> runs(run_count);
  // At most this many runs wait for or sit in an encoder at a time, each
  // with a sample buffer of its own; the buffers are reused once all of them
  // are encoded, which bounds the samples held (fresh pages cost more than
  // the copy into them).
  const std::size_t most_in_flight = 16;
  std::vector<std::vector<FLAC__int32>> buffers(std::min<std::size_t>(most_in_flight, run_count));
  oneapi::tbb::task_group work;
  std::size_t in_flight = 0;
  std::size_t filled = 0;  // frames of the run being filled
  std::vector<std::uint8_t> md5_bytes;
  std::size_t current = 0;
  auto pulled = [&] {
    try {
      return pull_blocks(
          frames, source,
          [&](std::span<const float> l, std::span<const float> r) -> CoreResult<void> {
            std::vector<FLAC__int32>& buffer = buffers[in_flight];
            if (buffer.empty()) {
              buffer.resize(2 * kFlacRunFrames);
            }
            FLAC__int32* out = buffer.data() + 2 * filled;
            for (std::size_t i = 0; i < l.size(); ++i) {
              out[2 * i] = to_int24(l[i]);
              out[2 * i + 1] = to_int24(r[i]);
            }
            filled += l.size();
            const std::uint64_t run_frames =
                std::min<std::uint64_t>(kFlacRunFrames, frames - current * kFlacRunFrames);
            if (filled < run_frames) {
              return {};
            }
            FlacRun& run = runs[current];
            run.samples = std::span<const FLAC__int32>(buffer.data(), 2 * filled);
            md5_add_int24(md5.get(), run.samples, md5_bytes);
            run.first_frame =
                static_cast<std::uint32_t>(current * (kFlacRunFrames / kFlacBlockSize));
            run.keep_header = current == 0;
            work.run([&run, rate] { encode_flac_run(run, rate); });
            filled = 0;
            ++current;
            if (++in_flight == buffers.size()) {
              work.wait();
              in_flight = 0;
            }
            return {};
          });
    } catch (...) {
      work.wait();
      throw;
    }
  }();
  work.wait();
  if (!pulled) {
    return pulled;
  }
  std::uint32_t min_frame = 0xFFFFFFu;
  std::uint32_t max_frame = 0;
  for (const FlacRun& run : runs) {
    if (!run.error.empty()) {
      return std::unexpected(CoreError::encode(run.error));
    }
    min_frame = std::min(min_frame, run.min_frame_bytes);
    max_frame = std::max(max_frame, run.max_frame_bytes);
  }
  std::array<std::uint8_t, 16> digest{};
  av_md5_final(md5.get(), digest.data());
  if (runs.empty() || !finish_stream_info(runs[0].header, min_frame, max_frame, frames, digest)) {
    return std::unexpected(CoreError::encode("FLAC encoder wrote no stream info"));
  }
  std::vector<std::span<const std::uint8_t>> parts;
  parts.reserve(2 * runs.size());
  for (const FlacRun& run : runs) {
    parts.emplace_back(run.header);
    parts.emplace_back(run.frames);
  }
  return write_file(path, parts);
}

// ---- M4A ----------------------------------------------------------------

struct TempWav {
  std::filesystem::path path;
  int fd = -1;
  ~TempWav() {
    if (fd >= 0) {
      ::close(fd);
    }
    if (!path.empty()) {
      ::unlink(path.c_str());
    }
  }
};

CoreResult<void> make_temp_wav(TempWav& t) {
  // Locked while open, like the sample caches, so a later run removes it
  // when this process is killed before it could.
  auto made = core::create_locked_temp_file(".wav");
  if (!made) {
    return std::unexpected(made.error());
  }
  t.fd = made->fd;
  t.path = std::move(made->path);
  return {};
}

}  // namespace

// ---- the public writers ------------------------------------------------------

std::int32_t to_int24(float x) noexcept {
  // NaN gives 0. The rest is round(clamp(x, -1, 1) * 8388607), half away
  // from zero, written without a library call so whole blocks vectorise: y is
  // within +-2^23, where truncation and y minus its integer part are exact.
  const float c = x != x ? 0.0f : (x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x));
  const float y = c * 8388607.0f;
  const auto t = static_cast<std::int32_t>(y);
  const float frac = y - static_cast<float>(t);
  return t + static_cast<std::int32_t>(frac >= 0.5f) - static_cast<std::int32_t>(frac <= -0.5f);
}

std::int16_t to_int16_dithered(float x, std::uint64_t& state) noexcept {
  const float u1 = dither_step(state);
  const float u2 = dither_step(state);
  float y = x + (u1 - u2) / 32768.0f;
  y = std::fmin(std::fmax(y, -1.0f), 1.0f);
  const float v = std::round(y * 32767.0f);
  return dsp::saturate_cast<std::int16_t>(std::fmin(std::fmax(v, -32768.0f), 32767.0f));
}

std::uint32_t aac_bit_rate(std::uint32_t aac_kbps) noexcept {
  return std::clamp<std::uint32_t>(aac_kbps, 64, 320) * 1000;
}

CoreResult<void> write_m4a_export(const std::filesystem::path& path, std::uint32_t aac_kbps,
                                  std::uint32_t sample_rate, std::uint64_t frames,
                                  BlockSource& source) {
  TempWav temp;
  if (auto r = make_temp_wav(temp); !r) {
    return r;
  }
  {
    SF_INFO info = wav_info(WavSampleType::Float32, sample_rate);
    SNDFILE* f = sf_open_fd(temp.fd, SFM_WRITE, &info, SF_FALSE);
    const std::string err = f == nullptr ? sf_strerror(nullptr) : "";
    if (auto r = write_wav(f, err.c_str(), WavSampleType::Float32, frames, source); !r) {
      return r;
    }
  }
  // The converter's two ways to fail keep their words: it could not be
  // started, or it ran and failed.
  auto converted = convert_wav_to_m4a(temp.fd, path, aac_bit_rate(aac_kbps));
  if (!converted) {
    const AacConvertError& e = converted.error();
    return std::unexpected(CoreError::encode(
        (e.not_started ? "Không thể gọi Apple afconvert: " : "Apple AAC encode thất bại: ") +
        e.text));
  }
  return {};
}

CoreResult<void> write_export_file(const std::filesystem::path& path, const ExportFormat& format,
                                   std::uint32_t sample_rate, std::uint64_t frames,
                                   BlockSource& source) {
  try {
    if (const auto* wav = std::get_if<ExportWav>(&format)) {
      return write_wav_path(path, wav->sample_type, sample_rate, frames, source);
    }
    if (std::holds_alternative<ExportFlac>(format)) {
      return write_flac_export(path, sample_rate, frames, source, FlacEncoders::Parallel);
    }
    const auto& m4a = std::get<ExportM4a>(format);
    return write_m4a_export(path, m4a.aac_kbps, sample_rate, frames, source);
  } catch (const std::bad_alloc&) {
    return std::unexpected(CoreError::encode("out of memory"));
  }
}

CoreResult<void> write_flac_export(const std::filesystem::path& path, std::uint32_t sample_rate,
                                   std::uint64_t frames, BlockSource& source,
                                   FlacEncoders encoders) {
  try {
    // One run is one encoder either way: short exports keep the plain path.
    if (encoders == FlacEncoders::One || frames <= kFlacRunFrames) {
      return write_flac_one(path, sample_rate, frames, source);
    }
    return write_flac_runs(path, sample_rate, frames, source);
  } catch (const std::bad_alloc&) {
    return std::unexpected(CoreError::encode("out of memory"));
  }
}

}  // namespace vorlane::media
