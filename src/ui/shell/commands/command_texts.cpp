/*
 * Gathers the command text tables declared in command_texts.hpp into one list.
 */
#include "ui/shell/commands/command_texts.hpp"

namespace vorlane::ui::shell {

// Returns copies of the tables in a fixed order. A table added to the header is in this list only
// if it is also named here.
std::vector<toolkit::LocalText> key_action_texts() {
  return {kSplitText,
          kRippleTrimStartText,
          kTrimStartText,
          kRippleTrimEndText,
          kTrimEndText,
          kMarkInText,
          kMarkOutText,
          kSelectedClipText,
          kFadeInText,
          kFadeOutText,
          kSilenceNeedsRangeText,
          kNudgedText,
          kLoopSelectionText,
          kFollowOnText,
          kFollowOffText,
          kSnapOnText,
          kSnapOffText,
          kMonoOnText,
          kMonoOffText,
          kArmedText,
          kDisarmedText,
          kCreatedTrackText,
          kUndoText,
          kRedoText,
          kCopiedText,
          kCutText,
          kPastedText,
          kDuplicatedText,
          kRippleDeletedText,
          kDeletedSelectionText,
          kDeletedClipText,
          kMarkerAddedText,
          kAutomationText,
          kAutomationShownWord,
          kAutomationHiddenWord,
          kGeneratedText};
}

}  // namespace vorlane::ui::shell
