#include "media/export_writer.hpp"

#include <FLAC/stream_encoder.h>
#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/utf8.hpp"
#include "dsp/numeric.hpp"
#include "model/sample_cache.hpp"

extern char** environ;

namespace vorlane::media {
using core::CoreError;
using core::utf8_sequence_length;

namespace {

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

CoreResult<void> write_wav_path(const std::filesystem::path& path, WavSampleType type,
                                std::uint32_t rate, std::uint64_t frames, BlockSource& source) {
  SF_INFO info = wav_info(type, rate);
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  const std::string err = f == nullptr ? sf_strerror(nullptr) : "";
  return write_wav(f, err.c_str(), type, frames, source);
}

// ---- FLAC ---------------------------------------------------------------

struct MemoryStream {
  std::vector<std::uint8_t> bytes;
  std::size_t pos = 0;
};

FLAC__StreamEncoderWriteStatus flac_write(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                          size_t n, uint32_t, uint32_t, void* client) {
  auto* s = static_cast<MemoryStream*>(client);
  try {
    if (s->pos + n > s->bytes.size()) {
      s->bytes.resize(s->pos + n);
    }
  } catch (const std::bad_alloc&) {
    return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
  }
  std::memcpy(s->bytes.data() + s->pos, buffer, n);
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

CoreResult<void> write_all(const std::filesystem::path& path, std::span<const std::uint8_t> data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return std::unexpected(CoreError::io_errno(errno));
  }
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t w = ::write(fd, data.data() + done, data.size() - done);
    if (w < 0) {
      if (errno == EINTR) {
        continue;
      }
      const int err = errno;
      ::close(fd);
      return std::unexpected(CoreError::io_errno(err));
    }
    done += static_cast<std::size_t>(w);
  }
  if (::close(fd) != 0) {
    return std::unexpected(CoreError::io_errno(errno));
  }
  return {};
}

CoreResult<void> write_flac(const std::filesystem::path& path, std::uint32_t rate,
                            std::uint64_t frames, BlockSource& source) {
  std::vector<FLAC__int32> samples;
  samples.reserve(static_cast<std::size_t>(frames) * 2);
  auto pulled = pull_blocks(
      frames, source, [&](std::span<const float> l, std::span<const float> r) -> CoreResult<void> {
        for (std::size_t i = 0; i < l.size(); ++i) {
          samples.push_back(to_int24(l[i]));
          samples.push_back(to_int24(r[i]));
        }
        return {};
      });
  if (!pulled) {
    return pulled;
  }
  std::unique_ptr<FLAC__StreamEncoder, FlacEncoderDeleter> enc(FLAC__stream_encoder_new());
  if (!enc) {
    return std::unexpected(CoreError::encode("could not create the FLAC encoder"));
  }
  const bool configured = FLAC__stream_encoder_set_channels(enc.get(), 2) &&
                          FLAC__stream_encoder_set_bits_per_sample(enc.get(), 24) &&
                          FLAC__stream_encoder_set_sample_rate(enc.get(), rate) &&
                          FLAC__stream_encoder_set_compression_level(enc.get(), 5) &&
                          FLAC__stream_encoder_set_blocksize(enc.get(), 4096) &&
                          FLAC__stream_encoder_set_total_samples_estimate(enc.get(), frames);
  if (!configured) {
    return std::unexpected(CoreError::encode("FLAC encoder rejected its configuration"));
  }
  MemoryStream stream;
  const auto init = FLAC__stream_encoder_init_stream(enc.get(), flac_write, flac_seek, flac_tell,
                                                     nullptr, &stream);
  if (init != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
    return std::unexpected(CoreError::encode(FLAC__StreamEncoderInitStatusString[init]));
  }
  constexpr std::size_t kChunkFrames = 4096 * 16;
  for (std::size_t off = 0; off < frames; off += kChunkFrames) {
    const std::size_t n = std::min<std::size_t>(kChunkFrames, frames - off);
    if (!FLAC__stream_encoder_process_interleaved(enc.get(), samples.data() + 2 * off,
                                                  static_cast<uint32_t>(n))) {
      const auto state = FLAC__stream_encoder_get_state(enc.get());
      return std::unexpected(CoreError::encode(FLAC__StreamEncoderStateString[state]));
    }
  }
  if (!FLAC__stream_encoder_finish(enc.get())) {
    const auto state = FLAC__stream_encoder_get_state(enc.get());
    return std::unexpected(CoreError::encode(FLAC__StreamEncoderStateString[state]));
  }
  samples = {};
  return write_all(path, stream.bytes);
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
  const char* base = std::getenv("TMPDIR");
  std::string tmpl =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/.tmpXXXXXX.wav";
  const int fd = ::mkstemps(tmpl.data(), 4);
  if (fd < 0) {
    return std::unexpected(CoreError::io_errno(errno));
  }
  ::fchmod(fd, 0600);
  t.fd = fd;
  t.path = tmpl;
  return {};
}

std::string utf8_lossy(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = utf8_sequence_length(std::string_view(s).substr(i));
    if (len > 0) {
      out.append(s, i, len);
      i += len;
    } else {
      out += "\xEF\xBF\xBD";  // U+FFFD
      ++i;
    }
  }
  return out;
}

}  // namespace

std::int32_t to_int24(float x) noexcept {
  if (std::isnan(x)) {
    return 0;
  }
  const float c = std::clamp(x, -1.0f, 1.0f);
  return static_cast<std::int32_t>(std::round(c * 8388607.0f));
}

std::int16_t to_int16_dithered(float x, std::uint64_t& state) noexcept {
  const float u1 = dither_step(state);
  const float u2 = dither_step(state);
  float y = x + (u1 - u2) / 32768.0f;
  y = std::fmin(std::fmax(y, -1.0f), 1.0f);
  const float v = std::round(y * 32767.0f);
  return dsp::saturate_cast<std::int16_t>(std::fmin(std::fmax(v, -32768.0f), 32767.0f));
}

std::string aac_bitrate_argument(std::uint32_t aac_kbps) {
  return std::to_string(std::clamp<std::uint32_t>(aac_kbps, 64, 320) * 1000);
}

CoreResult<void> write_m4a_export(const std::filesystem::path& path, std::uint32_t aac_kbps,
                                  std::uint32_t sample_rate, std::uint64_t frames,
                                  BlockSource& source, const std::string& converter) {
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
  const std::string bitrate = aac_bitrate_argument(aac_kbps);
  const std::vector<std::string> args = {
      converter, "-f", "m4af", "-d", "aac", "-b", bitrate, temp.path.string(), path.string()};
  std::vector<char*> argv;
  for (const auto& a : args) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  int err_pipe[2];
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    return std::unexpected(
        CoreError::encode(std::string("Không thể gọi Apple afconvert: ") + std::strerror(errno)));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, converter.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(err_pipe[1]);
  if (rc != 0) {
    ::close(err_pipe[0]);
    return std::unexpected(
        CoreError::encode(std::string("Không thể gọi Apple afconvert: ") + std::strerror(rc)));
  }
  std::string err_text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(err_pipe[0], buf, sizeof(buf));
    if (n > 0) {
      err_text.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(err_pipe[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::unexpected(CoreError::encode("Apple AAC encode thất bại: " + utf8_lossy(err_text)));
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
      return write_flac(path, sample_rate, frames, source);
    }
    const auto& m4a = std::get<ExportM4a>(format);
    return write_m4a_export(path, m4a.aac_kbps, sample_rate, frames, source, kAacConverterPath);
  } catch (const std::bad_alloc&) {
    return std::unexpected(CoreError::encode("out of memory"));
  }
}

}  // namespace vorlane::media
