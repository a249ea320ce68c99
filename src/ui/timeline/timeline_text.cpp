#include "ui/timeline/timeline_text.hpp"

#include "ui/timeline/snap_guides.hpp"
#include "ui/timeline/timeline_footer.hpp"
#include "ui/timeline/track_header.hpp"
#include "ui/timeline/volume_envelope.hpp"

namespace vorlane::ui::timeline {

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
