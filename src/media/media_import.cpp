// Sections, in order:
// - Reading the file: our descriptor behind FFmpeg's custom I/O context, and
//   the owners of what FFmpeg hands out.
// - Sample conversion: each decoded sample type to f32 by the fixed table,
//   and a decoded frame reduced to the output's channels.
// - The importer: probe, decode on the calling thread, convert the rate and
//   write the sample cache and its overview on the pool, one batch ahead.
// - The public entry points: the extension hint and `import_audio_file`.

#include "media/media_import.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <fcntl.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/file_io.hpp"
#include "core/utf8.hpp"
#include "dsp/resampler.hpp"
#include "media/ffmpeg_log.hpp"
#include "model/sample_cache.hpp"

namespace vorlane::media {
using core::CoreError;
using core::is_valid_utf8;
using model::CacheWriter;
using model::create_cache_file;
using model::open_cache_sink;
using model::open_sample_cache;
using model::PeakPyramidBuilder;
using model::SinkOpener;

namespace {

constexpr std::size_t kConverterChunk = 1024;
// Decoded frames handed on at once to the rate conversion and the writing:
// large enough that a hand-over costs nothing next to its work, small enough
// that the two batches in memory stay well under a megabyte each.
constexpr std::size_t kBatchFrames = 32768;
constexpr int kAvioBufferBytes = 65536;

std::string av_error_text(int err) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, buf, sizeof(buf));
  return buf;
}

// ---- reading the file ----------------------------------------------------------

// The file is opened by us and read through a custom I/O context, so the
// decoder reads exactly the file that was opened and a failure to open it is
// an I/O error of its own. FFmpeg's demuxers report the end of a file cut
// short and a failing read alike (often as EIO), so the reader remembers a
// read that failed: only our own record tells a bad disk from a short file.
struct FdReader {
  explicit FdReader(const core::ReadCall& read) : read(read) {}
  ~FdReader() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
  FdReader(const FdReader&) = delete;
  FdReader& operator=(const FdReader&) = delete;

  int fd = -1;
  const core::ReadCall& read;
  int failed_errno = 0;  ///< of the first read that failed; 0 while none did
};

int read_packet(void* opaque, std::uint8_t* buf, int size) {
  auto* r = static_cast<FdReader*>(opaque);
  const ssize_t n = core::read_some(r->fd, buf, static_cast<std::size_t>(size), r->read);
  if (n > 0) {
    return static_cast<int>(n);
  }
  if (n == 0) {
    return AVERROR_EOF;
  }
  const int err = errno;
  if (r->failed_errno == 0) {
    r->failed_errno = err;
  }
  return AVERROR(err);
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

// ---- sample conversion ------------------------------------------------------------

// Converts decoded samples of one sample type to f32 by the fixed table
// (24-bit audio arrives in 32-bit containers).
struct FromU8 {
  using T = std::uint8_t;
  static float f(T x) noexcept { return static_cast<float>(x) * 0.0078125f - 1.0f; }
};
struct FromS16 {
  using T = std::int16_t;
  static float f(T x) noexcept { return static_cast<float>(x) * 3.0517578125e-05f; }
};
struct FromS32 {
  using T = std::int32_t;
  static float f(T x) noexcept {
    return static_cast<float>(static_cast<double>(x) * 4.656612873077393e-10);
  }
};
struct FromS64 {
  using T = std::int64_t;
  static float f(T x) noexcept {
    return static_cast<float>(static_cast<double>(x) * 1.0842021724855044e-19);
  }
};
struct FromFlt {
  using T = float;
  static float f(T x) noexcept { return x; }
};
struct FromDbl {
  using T = double;
  static float f(T x) noexcept { return static_cast<float>(x); }
};

// The frame's samples of channel c: `frames` values `step` apart.
template <typename From>
struct Plane {
  const typename From::T* p;
  std::size_t step;
  float operator[](std::size_t i) const noexcept { return From::f(p[i * step]); }
};

// Fills `out` (interleaved, `out_ch` channels) from a decoded frame of
// `channels` channels: mono output takes the mean of every channel (summed in
// channel order), stereo output takes channels 0 and 1 (channel 0 twice for
// mono input). The layout is decided once per frame, not per sample.
template <typename From>
void convert_frame(const AVFrame& f, int channels, std::size_t out_ch, float* out) {
  const auto frames = static_cast<std::size_t>(f.nb_samples);
  const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(f.format)) != 0;
  auto plane = [&](int c) {
    using T = typename From::T;
    if (planar) {
      return Plane<From>{reinterpret_cast<const T*>(f.extended_data[c]), 1};
    }
    return Plane<From>{reinterpret_cast<const T*>(f.extended_data[0]) + c,
                       static_cast<std::size_t>(channels)};
  };
  if (out_ch == 2) {
    const Plane<From> l = plane(0);
    const Plane<From> r = plane(channels > 1 ? 1 : 0);
    for (std::size_t i = 0; i < frames; ++i) {
      out[2 * i] = l[i];
      out[2 * i + 1] = r[i];
    }
    return;
  }
  const Plane<From> first = plane(0);
  if (channels == 1) {
    for (std::size_t i = 0; i < frames; ++i) {
      out[i] = first[i];
    }
    return;
  }
  // The sum starts at +0, as a running sum would.
  for (std::size_t i = 0; i < frames; ++i) {
    out[i] = 0.0f + first[i];
  }
  for (int c = 1; c < channels; ++c) {
    const Plane<From> p = plane(c);
    for (std::size_t i = 0; i < frames; ++i) {
      out[i] += p[i];
    }
  }
  const auto n = static_cast<float>(channels);
  for (std::size_t i = 0; i < frames; ++i) {
    out[i] /= n;
  }
}

// Converts one decoded frame into `out`; false for a sample format outside
// the conversion table.
bool convert_frame(const AVFrame& f, int channels, std::size_t out_ch, float* out) {
  switch (av_get_packed_sample_fmt(static_cast<AVSampleFormat>(f.format))) {
    case AV_SAMPLE_FMT_U8:
      convert_frame<FromU8>(f, channels, out_ch, out);
      return true;
    case AV_SAMPLE_FMT_S16:
      convert_frame<FromS16>(f, channels, out_ch, out);
      return true;
    case AV_SAMPLE_FMT_S32:
      convert_frame<FromS32>(f, channels, out_ch, out);
      return true;
    case AV_SAMPLE_FMT_S64:
      convert_frame<FromS64>(f, channels, out_ch, out);
      return true;
    case AV_SAMPLE_FMT_FLT:
      convert_frame<FromFlt>(f, channels, out_ch, out);
      return true;
    case AV_SAMPLE_FMT_DBL:
      convert_frame<FromDbl>(f, channels, out_ch, out);
      return true;
    default:
      return false;
  }
}

// ---- the importer -----------------------------------------------------------------

// Decoding runs on the calling thread; converting the rate, writing the cache
// file and building the overview of one batch run on the pool meanwhile, while
// the next batch decodes. At most one batch is in flight, so the converter,
// the writer and the overview see their samples in order.
class Importer {
 public:
  Importer(const std::filesystem::path& path, std::uint32_t target_rate,
           const SinkOpener& open_sink, const core::ReadCall& read_file)
      : path_(path), target_rate_(target_rate), open_sink_(open_sink), reader_(read_file) {}
  // A batch still in flight uses the members below: wait for it, whatever
  // ended the import.
  ~Importer() {
    try {
      settle();
    } catch (...) {  // its failure no longer matters
    }
  }
  Importer(const Importer&) = delete;
  Importer& operator=(const Importer&) = delete;

  CoreResult<AssetHandle> run();

 private:
  CoreResult<void> open_and_probe();
  // The length the container announces, at the target rate, as a hint for
  // the overview's storage; 0 when unknown. Never trusted beyond that.
  std::uint64_t expected_frames() const;
  CoreResult<void> decode_all();
  CoreResult<void> take_frame(const AVFrame& frame);
  // Converts and writes `samples` (source rate): the batch's work.
  CoreResult<void> consume(std::span<const float> samples);
  CoreResult<void> append(std::span<const float> samples);
  // Starts the filled batch on the pool, once the one before it is done.
  CoreResult<void> hand_over();
  // Waits for the batch in flight; its result.
  CoreResult<void> settle();
  // Receives every frame the decoder has ready. Returns false at the end of
  // the stream.
  CoreResult<bool> drain_decoder();
  // A failed read of the file, wherever FFmpeg met it (probing, stream info,
  // packets), fails the import: only the end of the file ends it early.
  CoreResult<void> read_failure() const;

  const std::filesystem::path& path_;
  std::uint32_t target_rate_;
  const SinkOpener& open_sink_;
  FdReader reader_;
  std::unique_ptr<AVIOContext, AvioDeleter> avio_;
  std::unique_ptr<AVFormatContext, FormatDeleter> format_;
  std::unique_ptr<AVCodecContext, CodecDeleter> codec_;
  int stream_index_ = -1;
  std::unique_ptr<AVFrame, FrameDeleter> frame_;
  int out_channels_ = 0;  // 0 until the first decoded buffer
  // Decoded and reduced to the output channels, interleaved: one batch
  // filling (its first `filled_` samples), the other in flight. Their sizes
  // only grow, so a batch is never cleared or zeroed again.
  std::vector<float> batches_[2];
  std::size_t filling_ = 0;
  std::size_t filled_ = 0;

  // Touched only by the batch in flight (or by the calling thread when none
  // is).
  std::optional<CacheWriter> writer_;
  // Built from the samples as they are written, so the cache file is never
  // read back (and never made resident) for the overview.
  std::optional<PeakPyramidBuilder> peaks_;
  std::optional<dsp::Resampler> converter_;
  std::vector<float> converted_;
  std::uint64_t frames_written_ = 0;

  oneapi::tbb::task_group work_;
  bool in_flight_ = false;
  CoreResult<void> consumed_;  // of the batch in flight
};

CoreResult<void> Importer::open_and_probe() {
  reader_.fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (reader_.fd < 0) {
    return std::unexpected(CoreError::io_errno(errno));
  }
  // Read once from start to end: let the system read ahead generously.
  ::posix_fadvise(reader_.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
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

std::uint64_t Importer::expected_frames() const {
  const AVStream* st = format_->streams[stream_index_];
  double seconds = 0.0;
  if (st->duration > 0 && st->time_base.den > 0) {
    seconds = static_cast<double>(st->duration) * av_q2d(st->time_base);
  } else if (format_->duration > 0) {
    seconds = static_cast<double>(format_->duration) / AV_TIME_BASE;
  }
  // A header may claim anything; past four hours the storage just grows.
  seconds = std::clamp(seconds, 0.0, 4.0 * 3600.0);
  return static_cast<std::uint64_t>(seconds * target_rate_) + 1;
}

CoreResult<void> Importer::append(std::span<const float> samples) {
  if (samples.empty()) {
    return {};
  }
  // A batch's samples go to the file as they are, not through the buffer.
  if (auto r = writer_->append_direct(samples); !r) {
    return r;
  }
  peaks_->add(samples);
  frames_written_ += samples.size() / static_cast<std::size_t>(out_channels_);
  return {};
}

CoreResult<void> Importer::consume(std::span<const float> samples) {
  if (converter_) {
    dsp::resampler_process(*converter_, samples, converted_);
    return append(converted_);
  }
  return append(samples);
}

CoreResult<void> Importer::settle() {
  if (!in_flight_) {
    return {};
  }
  in_flight_ = false;
  work_.wait();
  return consumed_;
}

CoreResult<void> Importer::hand_over() {
  if (auto r = settle(); !r) {
    return r;
  }
  if (filled_ == 0) {
    return {};
  }
  const std::span<const float> batch(batches_[filling_].data(), filled_);
  in_flight_ = true;
  work_.run([this, batch] { consumed_ = consume(batch); });
  filling_ ^= 1;
  filled_ = 0;
  return {};
}

CoreResult<void> Importer::take_frame(const AVFrame& frame) {
  const int channels = std::max(frame.ch_layout.nb_channels, 1);
  if (out_channels_ == 0) {
    out_channels_ = std::min(channels, 2);
    peaks_.emplace(static_cast<std::uint16_t>(out_channels_));
    peaks_->reserve(expected_frames());
    if (frame.sample_rate > 0 && static_cast<std::uint32_t>(frame.sample_rate) != target_rate_) {
      converter_.emplace(dsp::resampler_new(
          static_cast<std::size_t>(out_channels_), static_cast<std::uint32_t>(frame.sample_rate),
          target_rate_, kConverterChunk, dsp::ResamplerMode::Quality));
    }
  }
  if (frame.nb_samples <= 0) {
    return {};
  }
  const auto frames = static_cast<std::size_t>(frame.nb_samples);
  const auto out_ch = static_cast<std::size_t>(out_channels_);
  std::vector<float>& batch = batches_[filling_];
  const std::size_t need = filled_ + frames * out_ch;
  if (batch.size() < need) {
    batch.resize(std::max(need, kBatchFrames * out_ch));
  }
  if (!convert_frame(frame, channels, out_ch, batch.data() + filled_)) {
    return std::unexpected(CoreError::decode("unsupported sample format"));
  }
  filled_ = need;
  if (filled_ >= kBatchFrames * out_ch) {
    return hand_over();
  }
  return {};
}

CoreResult<bool> Importer::drain_decoder() {
  AVFrame* frame = frame_.get();
  for (;;) {
    const int err = avcodec_receive_frame(codec_.get(), frame);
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
    av_frame_unref(frame);
    if (!r) {
      return std::unexpected(r.error());
    }
  }
}

CoreResult<void> Importer::read_failure() const {
  if (reader_.failed_errno != 0) {
    return std::unexpected(CoreError::decode(av_error_text(AVERROR(reader_.failed_errno))));
  }
  return {};
}

CoreResult<void> Importer::decode_all() {
  std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
  if (!packet) {
    return std::unexpected(CoreError::io("out of memory"));
  }
  bool more = true;
  while (more) {
    const int err = av_read_frame(format_.get(), packet.get());
    if (auto r = read_failure(); err < 0 && !r) {
      return r;
    }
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
  if (auto r = read_failure(); !r) {
    return r;
  }
  // Decoders hold back frames until told the stream has ended.
  if (avcodec_send_packet(codec_.get(), nullptr) >= 0) {
    if (auto drained = drain_decoder(); !drained) {
      return std::unexpected(drained.error());
    }
  }
  return hand_over();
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
  auto sink = open_sink_(*cache);
  if (!sink) {
    return std::unexpected(sink.error());
  }
  writer_.emplace(std::move(*sink));
  frame_.reset(av_frame_alloc());
  if (!frame_) {
    return std::unexpected(CoreError::io("out of memory"));
  }
  // The batch in flight ends before anything is judged or returned.
  auto decoded = decode_all();
  auto consumed = settle();
  if (!decoded) {
    return std::unexpected(decoded.error());
  }
  if (!consumed) {
    return std::unexpected(consumed.error());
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
                           std::move(*cache), std::move(*peaks_).finish());
}

}  // namespace

// ---- the public entry points -------------------------------------------------------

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
  return import_audio_file(path, target_rate, open_cache_sink);
}

CoreResult<AssetHandle> import_audio_file(const std::filesystem::path& path,
                                          std::uint32_t target_rate, const SinkOpener& open_sink) {
  return import_audio_file(path, target_rate, open_sink, ::read);
}

CoreResult<AssetHandle> import_audio_file(const std::filesystem::path& path,
                                          std::uint32_t target_rate, const SinkOpener& open_sink,
                                          const core::ReadCall& read_file) {
  quiet_ffmpeg_log();
  try {
    // Waiting for its own batch, the import runs only its own batches, never
    // another job the pool holds.
    return oneapi::tbb::this_task_arena::isolate([&] {
      Importer importer(path, target_rate, open_sink, read_file);
      return importer.run();
    });
  } catch (const std::bad_alloc&) {
    return std::unexpected(CoreError::io("out of memory"));
  }
}

}  // namespace vorlane::media
