#pragma once
// FFmpeg's own log: its chatter (warnings about damaged packets, encoder
// statistics) would only reach a console nobody sees; failures come back to
// us as error codes and become our errors.

namespace vorlane::media {

/// Turns FFmpeg's log off, once per process; safe from any thread.
void quiet_ffmpeg_log();

}  // namespace vorlane::media
