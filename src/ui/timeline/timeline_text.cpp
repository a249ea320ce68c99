#include "ui/timeline/timeline_text.hpp"

#include "core/utf8.hpp"
#include "ui/timeline/snap_guides.hpp"
#include "ui/timeline/timeline_footer.hpp"
#include "ui/timeline/track_header.hpp"
#include "ui/timeline/volume_envelope.hpp"

namespace vorlane::ui::timeline {

std::string truncate_label(std::string_view text, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t count = 0; count < n && pos < text.size(); ++count) {
    const std::size_t len = core::utf8_sequence_length(text.substr(pos));
    pos += len == 0 ? 1 : len;
  }
  if (pos >= text.size()) {
    return std::string(text);
  }
  std::string out(text.substr(0, pos));
  out += "…";
  return out;
}

std::vector<LocalText> timeline_texts() {
  std::vector<LocalText> texts = {kTracksLabel,    kAddTrackHover, kZoomFitHover,  kSnapOnHover,
                                  kSnapOffHover,   kDropAudioHere, kFormatsLine,   kOpenAudioFile,
                                  kLoadDemo,       kRecordMic,     kShortcutsLine, kDropHint,
                                  kAddTrackButton, kOpenFileButton};
  for (const LocalText& t : track_header_texts()) {
    texts.push_back(t);
  }
  texts.push_back(kFooterRangeHover);
  texts.push_back(kEnvelopeReadoutGlyphs);
  for (const LocalText& t : snap_label_texts()) {
    texts.push_back(t);
  }
  return texts;
}

}  // namespace vorlane::ui::timeline
