/*
 * Converts a stereo WAV, read from a caller's descriptor with libsndfile, into AAC in an M4A
 * container, with libavcodec encoding and libavformat muxing into a temporary file that replaces
 * `out` only at the end. The work runs in a fixed order. The WAV is opened, the encoder is
 * configured, and the muxer opens over the temporary descriptor. The encoder is then opened, the
 * stream is added and the header is written. Each block of `frame_size` frames is split into
 * planar left and right and passed to `encode`, which writes every packet ready. A null frame
 * drains the encoder, then the trailer, a flush and the commit follow. `Muxer` owns the format and
 * AVIO contexts, and the AVIO context holds a pointer to the local `temp_fd`.
 */
#include "media/aac_converter.hpp"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "core/file_io.hpp"
#include "media/ffmpeg_log.hpp"

namespace vorlane::media {

namespace {

using Failure = std::unexpected<AacConvertError>;

// Marks a failure of a converter that did run (`not_started` false); only the missing-encoder case
// sets it true.
Failure failed(std::string text) {
  return Failure(AacConvertError{false, std::move(text)});
}

// Appends FFmpeg's text for `code` to the label, as "M4A container: <text>"; the zeroed buffer
// keeps the string terminated.
Failure failed_av(const char* what, int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof(buf));
  return failed(std::string(what) + ": " + buf);
}

// The deleters hand each handle to its library's free call; the av_*_free ones take the address of
// their own copy, which the library sets to null.
struct SndfileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};
struct CodecContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// The muxer writes through the descriptor of the temporary output file; the
// M4A muxer seeks back to fill in sizes, so the sink can seek too.
int sink_write(void* opaque, std::uint8_t* buf, int size) {
  // `opaque` is the address of the int holding the descriptor, as passed to `avio_alloc_context`,
  // not the descriptor itself.
  const int fd = *static_cast<int*>(opaque);
  const auto written = core::write_all(
      fd, std::as_bytes(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(size))));
  // Reports the full `size` when `write_all` succeeds; any failure reaches libavformat as EIO.
  return written ? size : AVERROR(EIO);
}

std::int64_t sink_seek(void* opaque, std::int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  // AVSEEK_SIZE asks for the total size rather than a move; it is answered from fstat and leaves
  // the offset alone.
  if ((whence & AVSEEK_SIZE) != 0) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : AVERROR(errno);
  }
  // AVSEEK_FORCE is only a flag, so it is masked off to leave a plain SEEK_SET, SEEK_CUR or
  // SEEK_END for lseek.
  const off_t pos = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return pos < 0 ? AVERROR(errno) : static_cast<std::int64_t>(pos);
}

// The output file's muxer with its I/O over a descriptor; frees both.
class Muxer {
 public:
  ~Muxer() {
    if (ctx_ != nullptr) {
      // The AVIO buffer is freed first because `avio_context_free` leaves it to the caller;
      // `ctx_->pb->buffer` is the buffer libavformat currently holds.
      if (ctx_->pb != nullptr) {
        av_freep(&ctx_->pb->buffer);
        avio_context_free(&ctx_->pb);
      }
      avformat_free_context(ctx_);
    }
  }
  /// The muxer writes to `fd`; `name` is the file's name, for the muxer's
  /// checks only.
  std::expected<void, AacConvertError> open(int* fd, const std::string& name) {
    if (const int rc = avformat_alloc_output_context2(&ctx_, nullptr, "ipod", name.c_str());
        rc < 0 || ctx_ == nullptr) {
      // A null context with no negative code is reported as muxer-not-found.
      return failed_av("M4A container", rc < 0 ? rc : AVERROR_MUXER_NOT_FOUND);
    }
    constexpr int kBufferSize = 1 << 16;
    // The buffer comes from `av_malloc` because libavformat may reallocate it and frees it with
    // its own allocator.
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferSize));
    if (buffer == nullptr) {
      return failed("out of memory");
    }
    // Write flag 1 makes this an output context with no read callback; `fd` becomes the opaque
    // pointer, so the int it points to must outlive the muxer.
    ctx_->pb = avio_alloc_context(buffer, kBufferSize, 1, fd, nullptr, sink_write, sink_seek);
    if (ctx_->pb == nullptr) {
      // No context owns the buffer yet, so it is freed here; `ctx_` is freed by the destructor.
      av_free(buffer);
      return failed("out of memory");
    }
    return {};
  }
  AVFormatContext* get() const { return ctx_; }

 private:
  AVFormatContext* ctx_ = nullptr;
};

// Sends one frame (null: the end) and writes every packet the encoder has
// ready.
std::expected<void, AacConvertError> encode(AVCodecContext* codec, AVFormatContext* format,
                                            AVStream* stream, AVFrame* frame, AVPacket* packet) {
  // A null frame starts draining; after that, receive returns EOF once every buffered packet is
  // out.
  if (const int rc = avcodec_send_frame(codec, frame); rc < 0) {
    return failed_av("AAC encoder", rc);
  }
  for (;;) {
    const int rc = avcodec_receive_packet(codec, packet);
    // EAGAIN means the encoder wants more input and EOF means draining is done; both end this call
    // successfully.
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
      return {};
    }
    if (rc < 0) {
      return failed_av("AAC encoder", rc);
    }
    // The encoder counts in samples (1/sample rate), and the header step may have changed the
    // stream's time base, so packets are converted.
    av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    // The write takes the packet's data and leaves `packet` blank, so the same packet serves the
    // next receive.
    if (const int w = av_interleaved_write_frame(format, packet); w < 0) {
      return failed_av("M4A container", w);
    }
  }
}

}  // namespace

std::expected<void, AacConvertError> convert_wav_to_m4a(int wav_fd,
                                                        const std::filesystem::path& out,
                                                        std::uint32_t bit_rate) {
  quiet_ffmpeg_log();
  const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (aac == nullptr) {
    // The only not-started failure: without an AAC encoder nothing can be converted.
    return Failure(AacConvertError{true, "no AAC encoder in libavcodec"});
  }

  // The render, as the export wrote it.
  if (::lseek(wav_fd, 0, SEEK_SET) < 0) {
    // The descriptor's offset is wherever the WAV writer left it, so it is rewound to read the WAV
    // from its header.
    return failed(std::strerror(errno));
  }
  SF_INFO info{};
  // SF_FALSE keeps `wav_fd` open when `sf_close` runs, leaving it with the caller.
  std::unique_ptr<SNDFILE, SndfileCloser> wav(sf_open_fd(wav_fd, SFM_READ, &info, SF_FALSE));
  if (!wav) {
    return failed(sf_strerror(nullptr));
  }
  // The encoder layout below is fixed at stereo, and the split loop reads left/right pairs.
  if (info.channels != 2) {
    return failed("the render is not stereo");
  }

  std::unique_ptr<AVCodecContext, CodecContextFree> codec(avcodec_alloc_context3(aac));
  if (!codec) {
    return failed("out of memory");
  }
  // Planar float input with a 1/samplerate time base makes pts a sample count: at 48000 Hz, frames
  // of 1024 samples advance pts by 1024.
  codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
  codec->sample_rate = info.samplerate;
  codec->bit_rate = bit_rate;
  codec->time_base = AVRational{1, info.samplerate};
  av_channel_layout_default(&codec->ch_layout, 2);

  // The output replaces the target only when complete.
  auto temp = core::ReplacingFile::create(out);
  if (!temp) {
    return failed(temp.error().text());
  }
  int temp_fd = temp->fd();
  Muxer muxer;
  // `temp_fd` is declared before `muxer`, so it outlives the AVIO context that points at it.
  if (auto r = muxer.open(&temp_fd, out.filename().string()); !r) {
    return r;
  }
  AVFormatContext* format = muxer.get();
  // The container keeps the codec's setup in its header, so the encoder must produce it out of
  // band; this has to be set before `avcodec_open2`.
  if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
    codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  if (const int rc = avcodec_open2(codec.get(), aac, nullptr); rc < 0) {
    return failed_av("AAC encoder", rc);
  }
  AVStream* stream = avformat_new_stream(format, nullptr);
  if (stream == nullptr) {
    return failed("out of memory");
  }
  // This is a starting value; `avformat_write_header` may replace it, which is why `encode`
  // rescales timestamps.
  stream->time_base = codec->time_base;
  if (const int rc = avcodec_parameters_from_context(stream->codecpar, codec.get()); rc < 0) {
    return failed_av("M4A container", rc);
  }
  if (const int rc = avformat_write_header(format, nullptr); rc < 0) {
    return failed_av("M4A container", rc);
  }

  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  if (!frame || !packet) {
    return failed("out of memory");
  }
  // 1024 applies only when the encoder reports no fixed frame size.
  const int frame_size = codec->frame_size > 0 ? codec->frame_size : 1024;
  frame->format = codec->sample_fmt;
  frame->sample_rate = codec->sample_rate;
  if (av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout) < 0) {
    return failed("out of memory");
  }
  // Holds one block of interleaved pairs: 1024 frames take 2048 floats.
  std::vector<float> interleaved(2 * static_cast<std::size_t>(frame_size));
  std::int64_t pts = 0;
  for (;;) {
    const sf_count_t got = sf_readf_float(wav.get(), interleaved.data(), frame_size);
    // Zero means the end of the WAV; the last block may be shorter than `frame_size`.
    if (got <= 0) {
      break;
    }
    // The encoder keeps the frame it was given: each one gets its own buffers.
    av_frame_unref(frame.get());
    // Unreferencing clears format, rate and layout, so they are set again before
    // `av_frame_get_buffer` sizes the planes.
    frame->format = codec->sample_fmt;
    frame->sample_rate = codec->sample_rate;
    frame->nb_samples = static_cast<int>(got);
    if (av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout) < 0 ||
        av_frame_get_buffer(frame.get(), 0) < 0) {
      return failed("out of memory");
    }
    // For FLTP, `data[0]` and `data[1]` are the left and right planes.
    auto* left = reinterpret_cast<float*>(frame->data[0]);
    auto* right = reinterpret_cast<float*>(frame->data[1]);
    for (sf_count_t i = 0; i < got; ++i) {
      left[i] = interleaved[2 * static_cast<std::size_t>(i)];
      right[i] = interleaved[2 * static_cast<std::size_t>(i) + 1];
    }
    // With 1024-frame blocks the pts values run 0, 1024, 2048, and so on.
    frame->pts = pts;
    pts += got;
    if (auto r = encode(codec.get(), format, stream, frame.get(), packet.get()); !r) {
      return r;
    }
  }
  // The null frame drains the samples the encoder still holds.
  if (auto r = encode(codec.get(), format, stream, nullptr, packet.get()); !r) {
    return r;
  }
  if (const int rc = av_write_trailer(format); rc < 0) {
    return failed_av("M4A container", rc);
  }
  // Buffered bytes reach `sink_write` only on flush, and a write failure is recorded in
  // `pb->error` rather than returned, hence the check.
  avio_flush(format->pb);
  if (format->pb->error < 0) {
    return failed_av("M4A container", format->pb->error);
  }
  // `out` is replaced only after every step has succeeded; any earlier return leaves the earlier
  // file in place.
  if (auto committed = temp->commit(); !committed) {
    return failed(committed.error().text());
  }
  return {};
}

}  // namespace vorlane::media
