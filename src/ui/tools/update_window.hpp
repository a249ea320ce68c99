#pragma once
// The update window's content: which of five states the App's update fields
// put it in (downloading, checking, error, update available, up to date),
// the rows of each, and the three requests its buttons raise. The frame,
// the scrim and what the requests do belong to the shell's modal layer.
//
// Everything drawn from outside (error texts carrying the HTTP client's and
// the server's words, release notes, versions, the digest) is drawn as
// written, never as a format string or an id; the release notes and the
// error scroll inside an area of bounded height so the buttons stay on the
// screen whatever the manifest holds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/toolkit/language.hpp"
#include "ui/toolkit/theme_palette.hpp"
#include "ui/tools/tool_window_state.hpp"
#include "update/update_check.hpp"

namespace vorlane::ui::tools {

/// What the window reads of the App this frame.
struct UpdateView {
  bool downloading = false;  ///< a download-and-install thread runs
  bool checking = false;     ///< a check thread runs
  const std::optional<std::string>& error;
  const std::optional<update::UpdateCheckResult>& result;
  const std::optional<std::string>& notice;  ///< the last install outcome
  /// A required update holds the program: no "Later" and no "Close".
  bool required = false;
};

enum class UpdateWindowState : std::uint8_t { Downloading, Checking, Error, Available, UpToDate };

/// The first that holds: downloading, checking, an error, an available
/// update, else up to date (also with no result yet).
UpdateWindowState update_window_state(const UpdateView& view) noexcept;

/// " · {:.1f} MB" of `size_bytes` / 1048576; empty for 0.
std::string update_size_text(std::uint64_t size_bytes);

/// "SHA-256: " + the first 12 code points of `sha256` + "…". The cut never
/// falls inside a UTF-8 sequence; a byte that starts none reads as U+FFFD.
std::string digest_preview(std::string_view sha256);

/// The notes for `language`: Vietnamese takes `notes_vi` unless it is empty,
/// every other language (and Vietnamese then) `notes_en`; when those are
/// empty, "Performance improvements and workflow refinements.".
std::string_view release_notes(const update::UpdateCheckResult& result,
                               toolkit::Language language) noexcept;

/// Tallest the release notes (and an error text) may stand before they
/// scroll, in points.
inline constexpr float kUpdateNotesMaxHeight = 240.0f;

/// Draws the content into the current window for one frame. Buttons record
/// their rectangles as "update:<English label>".
UpdateWindowReport show_update_dialog(const UpdateView& view, const toolkit::ThemePalette& palette,
                                      toolkit::Language language);

/// Every text table of the window, for the font atlas.
std::vector<toolkit::LocalText> update_window_texts();

}  // namespace vorlane::ui::tools
