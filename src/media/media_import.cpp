#include "media/media_import.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/utf8.hpp"
#include "dsp/resampler.hpp"
#include "model/sample_cache.hpp"

namespace vorlane::media {
using core::CoreError;
using core::is_valid_utf8;
using model::CacheWriter;
using model::create_cache_file;
using model::open_cache_sink;
using model::open_sample_cache;

namespace {

constexpr std::size_t kConverterChunk = 1024;
constexpr int kAvioBufferBytes = 65536;

std::string av_error_text(int err) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, buf, sizeof(buf));
  return buf;
}

// The file is opened by us and read through a custom I/O context, so the
// decoder reads exactly the file that was opened and a failure to open it is
// an I/O error of its own.
struct FdReader {
  int fd = -1;
  ~FdReader() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
};

int read_packet(void* opaque, std::uint8_t* buf, int size) {
  auto* r = static_cast<FdReader*>(opaque);
  for (;;) {
    const ssize_t n = ::read(r->fd, buf, static_cast<std::size_t>(size));
    if (n > 0) {
      return static_cast<int>(n);
    }
    if (n == 0) {
      return AVERROR_EOF;
    }
    if (errno != EINTR) {
      return AVERROR(errno);
    }
  }
}

std::int64_t seek_packet(void* opaque, std::int64_t offset, int whence) {
  auto* r = static_cast<FdReader*>(opaque);
  if ((whence & AVSEEK_SIZE) != 0) {
    struct stat st {};
    if (::fstat(r->fd, &st) != 0) {
      return AVERROR(errno);
    }
    return st.st_size;
  }
  const off_t pos = ::lseek(r->fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return pos < 0 ? AVERROR(errno) : pos;
}

struct AvioDeleter {
  void operator()(AVIOContext* ctx) const {
    if (ctx != nullptr) {
      av_freep(&ctx->buffer);
      avio_context_free(&ctx);
    }
  }
};
struct FormatDeleter {
  void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};
struct CodecDeleter {
  void operator()(AVCodecContext* ctx) const { avcodec_free_context(&ctx); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// Value of sample i of channel c in a decoded frame, as f32 by the fixed
// conversion table (24-bit audio arrives in 32-bit containers).
class SampleReader {
 public:
  SampleReader(const AVFrame& f, int channels)
      : f_(f), fmt_(static_cast<AVSampleFormat>(f.format)), channels_(channels) {}

  bool supported() const noexcept {
    switch (av_get_packed_sample_fmt(fmt_)) {
      case AV_SAMPLE_FMT_U8:
      case AV_SAMPLE_FMT_S16:
      case AV_SAMPLE_FMT_S32:
      case AV_SAMPLE_FMT_S64:
      case AV_SAMPLE_FMT_FLT:
      case AV_SAMPLE_FMT_DBL:
        return true;
      default:
        return false;
    }
  }

  float at(int frame, int channel) const noexcept {
    const bool planar = av_sample_fmt_is_planar(fmt_) != 0;
    const std::uint8_t* base = planar ? f_.extended_data[channel] : f_.extended_data[0];
    const std::size_t index = planar ? static_cast<std::size_t>(frame)
                                     : static_cast<std::size_t>(frame) * channels_ + channel;
    switch (av_get_packed_sample_fmt(fmt_)) {
      case AV_SAMPLE_FMT_U8: {
        const float x = static_cast<float>(base[index]);
        return x * 0.0078125f - 1.0f;
      }
      case AV_SAMPLE_FMT_S16: {
        const float x = static_cast<float>(reinterpret_cast<const std::int16_t*>(base)[index]);
        return x * 3.0517578125e-05f;
      }
      case AV_SAMPLE_FMT_S32: {
        const double x = reinterpret_cast<const std::int32_t*>(base)[index];
        return static_cast<float>(x * 4.656612873077393e-10);
      }
      case AV_SAMPLE_FMT_S64: {
        const double x = static_cast<double>(reinterpret_cast<const std::int64_t*>(base)[index]);
        return static_cast<float>(x * 1.0842021724855044e-19);
      }
      case AV_SAMPLE_FMT_FLT:
        return reinterpret_cast<const float*>(base)[index];
      case AV_SAMPLE_FMT_DBL:
        return static_cast<float>(reinterpret_cast<const double*>(base)[index]);
      default:
        return 0.0f;
    }
  }

 private:
  const AVFrame& f_;
  AVSampleFormat fmt_;
  std::size_t channels_;
};

class Importer {
 public:
  Importer(const std::filesystem::path& path, std::uint32_t target_rate)
      : path_(path), target_rate_(target_rate) {}

  CoreResult<AssetHandle> run();

 private:
  CoreResult<void> open_and_probe();
  CoreResult<void> take_frame(const AVFrame& frame);
  CoreResult<void> append(std::span<const float> samples);
  // Receives every frame the decoder has ready. Returns false at the end of
  // the stream.
  CoreResult<bool> drain_decoder();

  const std::filesystem::path& path_;
  std::uint32_t target_rate_;
  FdReader reader_;
  std::unique_ptr<AVIOContext, AvioDeleter> avio_;
  std::unique_ptr<AVFormatContext, FormatDeleter> format_;
  std::unique_ptr<AVCodecContext, CodecDeleter> codec_;
  int stream_index_ = -1;
  std::optional<CacheWriter> writer_;
  std::optional<dsp::Resampler> converter_;
  int out_channels_ = 0;  // 0 until the first decoded buffer
  std::vector<float> block_;
  std::vector<float> converted_;
  std::uint64_t frames_written_ = 0;
};

CoreResult<void> Importer::open_and_probe() {
  reader_.fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (reader_.fd < 0) {
    return std::unexpected(CoreError::io_errno(errno));
  }
  auto* buffer = static_cast<unsigned char*>(av_malloc(kAvioBufferBytes));
  if (buffer == nullptr) {
    return std::unexpected(CoreError::io("out of memory"));
  }
  avio_.reset(
      avio_alloc_context(buffer, kAvioBufferBytes, 0, &reader_, read_packet, nullptr, seek_packet));
  if (!avio_) {
    av_free(buffer);
    return std::unexpected(CoreError::io("out of memory"));
  }
  AVFormatContext* fmt = avformat_alloc_context();
  if (fmt == nullptr) {
    return std::unexpected(CoreError::io("out of memory"));
  }
  fmt->pb = avio_.get();
  fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Only the extension guides the probe; the name is never opened.
  const std::string hint = "input." + import_extension_hint(path_);
  int err = avformat_open_input(&fmt, hint.c_str(), nullptr, nullptr);
  if (err < 0) {
    // avformat_open_input frees the context on failure.
    return std::unexpected(CoreError::decode("probe failed: " + av_error_text(err)));
  }
  format_.reset(fmt);
  // Fills in parameters some containers only know after a few packets; a
  // failure here still leaves the streams usable.
  avformat_find_stream_info(format_.get(), nullptr);

  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    const AVCodecParameters* par = format_->streams[i]->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->codec_id != AV_CODEC_ID_NONE) {
      stream_index_ = static_cast<int>(i);
      break;
    }
  }
  if (stream_index_ < 0) {
    return std::unexpected(CoreError::decode("No supported audio track found"));
  }
  const AVCodecParameters* par = format_->streams[stream_index_]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  if (codec == nullptr) {
    return std::unexpected(
        CoreError::decode(std::string("unsupported codec: ") + avcodec_get_name(par->codec_id)));
  }
  codec_.reset(avcodec_alloc_context3(codec));
  if (!codec_) {
    return std::unexpected(CoreError::decode("could not allocate the decoder"));
  }
  if ((err = avcodec_parameters_to_context(codec_.get(), par)) < 0 ||
      (err = avcodec_open2(codec_.get(), codec, nullptr)) < 0) {
    return std::unexpected(CoreError::decode(av_error_text(err)));
  }
  return {};
}

CoreResult<void> Importer::append(std::span<const float> samples) {
  if (samples.empty()) {
    return {};
  }
  if (auto r = writer_->append(samples); !r) {
    return r;
  }
  frames_written_ += samples.size() / static_cast<std::size_t>(out_channels_);
  return {};
}

CoreResult<void> Importer::take_frame(const AVFrame& frame) {
  const int channels = std::max(frame.ch_layout.nb_channels, 1);
  if (out_channels_ == 0) {
    out_channels_ = std::min(channels, 2);
    if (frame.sample_rate > 0 && static_cast<std::uint32_t>(frame.sample_rate) != target_rate_) {
      converter_.emplace(dsp::resampler_new(
          static_cast<std::size_t>(out_channels_), static_cast<std::uint32_t>(frame.sample_rate),
          target_rate_, kConverterChunk, dsp::ResamplerMode::Quality));
    }
  }
  if (frame.nb_samples <= 0) {
    return {};
  }
  const SampleReader in(frame, channels);
  if (!in.supported()) {
    return std::unexpected(CoreError::decode("unsupported sample format"));
  }
  const auto frames = static_cast<std::size_t>(frame.nb_samples);
  const auto out_ch = static_cast<std::size_t>(out_channels_);
  block_.resize(frames * out_ch);
  for (std::size_t i = 0; i < frames; ++i) {
    const int fi = static_cast<int>(i);
    if (out_ch == 1) {
      if (channels == 1) {
        block_[i] = in.at(fi, 0);
      } else {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c) {
          sum += in.at(fi, c);
        }
        block_[i] = sum / static_cast<float>(channels);
      }
    } else {
      block_[2 * i] = in.at(fi, 0);
      block_[2 * i + 1] = in.at(fi, channels > 1 ? 1 : 0);
    }
  }
  if (converter_) {
    dsp::resampler_process(*converter_, block_, converted_);
    return append(converted_);
  }
  return append(block_);
}

CoreResult<bool> Importer::drain_decoder() {
  std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
  if (!frame) {
    return std::unexpected(CoreError::io("out of memory"));
  }
  for (;;) {
    const int err = avcodec_receive_frame(codec_.get(), frame.get());
    if (err == AVERROR(EAGAIN)) {
      return true;
    }
    if (err == AVERROR_EOF) {
      return false;
    }
    if (err == AVERROR_INVALIDDATA) {
      continue;  // a malformed packet is skipped
    }
    if (err < 0) {
      return std::unexpected(CoreError::decode(av_error_text(err)));
    }
    auto r = take_frame(*frame);
    av_frame_unref(frame.get());
    if (!r) {
      return std::unexpected(r.error());
    }
  }
}

CoreResult<AssetHandle> Importer::run() {
  if (auto r = open_and_probe(); !r) {
    return std::unexpected(r.error());
  }
  auto cache = create_cache_file();
  if (!cache) {
    return std::unexpected(cache.error());
  }
  // From here on every early return drops `cache`, which deletes the file.
  auto sink = open_cache_sink(*cache);
  if (!sink) {
    return std::unexpected(sink.error());
  }
  writer_.emplace(std::move(*sink));

  std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
  if (!packet) {
    return std::unexpected(CoreError::io("out of memory"));
  }
  bool more = true;
  while (more) {
    const int err = av_read_frame(format_.get(), packet.get());
    if (err == AVERROR_EOF || err == AVERROR(EIO)) {
      break;  // the end of the stream, or a file cut short: keep what came before
    }
    if (err < 0) {
      return std::unexpected(CoreError::decode(av_error_text(err)));
    }
    if (packet->stream_index != stream_index_) {
      av_packet_unref(packet.get());
      continue;
    }
    const int sent = avcodec_send_packet(codec_.get(), packet.get());
    av_packet_unref(packet.get());
    if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
      if (sent == AVERROR_EOF) {
        break;
      }
      return std::unexpected(CoreError::decode(av_error_text(sent)));
    }
    auto drained = drain_decoder();
    if (!drained) {
      return std::unexpected(drained.error());
    }
    more = *drained;
  }
  // Decoders hold back frames until told the stream has ended.
  if (avcodec_send_packet(codec_.get(), nullptr) >= 0) {
    if (auto drained = drain_decoder(); !drained) {
      return std::unexpected(drained.error());
    }
  }
  if (converter_) {
    dsp::resampler_flush(*converter_, converted_);
    if (auto r = append(converted_); !r) {
      return std::unexpected(r.error());
    }
  }
  if (auto r = writer_->finish(); !r) {
    return std::unexpected(r.error());
  }
  if (frames_written_ == 0) {
    return std::unexpected(CoreError::no_frames());
  }
  std::string name = path_.filename().string();
  if (name.empty() || !is_valid_utf8(name)) {
    name = "Audio";
  }
  return open_sample_cache(std::move(name), path_, target_rate_,
                           static_cast<std::uint16_t>(out_channels_), frames_written_,
                           std::move(*cache));
}

}  // namespace

std::string import_extension_hint(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    return {};
  }
  std::string ext = name.substr(dot + 1);
  return is_valid_utf8(ext) ? ext : std::string();
}

CoreResult<AssetHandle> import_audio_file(const std::filesystem::path& path,
                                          std::uint32_t target_rate) {
  // The decoder's own chatter about damaged packets would only reach a
  // console nobody sees; failures come back as errors.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  try {
    Importer importer(path, target_rate);
    return importer.run();
  } catch (const std::bad_alloc&) {
    return std::unexpected(CoreError::io("out of memory"));
  }
}

}  // namespace vorlane::media
