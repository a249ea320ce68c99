/*
 * Turns FFmpeg's logging off for the whole process, setting the level once however many callers
 * race.
 */
#include "media/ffmpeg_log.hpp"

extern "C" {
#include <libavutil/log.h>
}

#include <mutex>

namespace vorlane::media {

void quiet_ffmpeg_log() {
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace vorlane::media
