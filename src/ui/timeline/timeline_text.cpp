/*
 * Picks the empty timeline's key line for a keymap preset and gathers every timeline text table
 * into one list, adding the header, footer, envelope and snap label tables to this file's own.
 */
#include "ui/timeline/timeline_text.hpp"

#include "ui/timeline/snap_guides.hpp"
#include "ui/timeline/timeline_footer.hpp"
#include "ui/timeline/track_header.hpp"
#include "ui/timeline/volume_envelope.hpp"
#include "ui/widgets/shortcut_text.hpp"

namespace vorlane::ui::timeline {

std::string empty_timeline_key_line(toolkit::KeymapPreset preset) {
  const auto i = static_cast<std::size_t>(preset);
  return widgets::platform_shortcut_text(kShortcutsLines[i < kShortcutsLines.size() ? i : 0]);
}

std::vector<LocalText> timeline_texts() {
  std::vector<LocalText> texts = {kTracksLabel,   kAddTrackHover, kZoomFitHover, kSnapOnHover,
                                  kSnapOffHover,  kDropAudioHere, kFormatsLine,  kOpenAudioFile,
                                  kLoadDemo,      kRecordMic,     kDropHint,     kAddTrackButton,
                                  kOpenFileButton};
  for (const std::string_view line : kShortcutsLines) {
    // Key lines are not translated, so each fills all five language slots itself.
    texts.push_back({line, line, line, line, line});
  }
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
