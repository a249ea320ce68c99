#pragma once
// What a clip drag lands on and what the user sees of it: the naming of a
// snap frame (`describe_snap_target`, ranked clip edges, then markers, the
// playhead and the timeline start), the snap labels in the five languages,
// the flash of a newly reached target, the guide lines through every lane,
// the hover and drag decorations of each handle kind, the readout texts and
// the readout pill (`draw_drag_label`).
//
// UI thread only. Naming and readouts are pure; drawing goes through a
// painter. Readouts are single-language and monospace; labels that name
// things come in the five languages.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/timeline.hpp"
#include "ui/timeline/clip_hit.hpp"
#include "ui/timeline/timeline_parts.hpp"
#include "ui/timeline/timeline_view_state.hpp"
#include "ui/toolkit/color.hpp"
#include "ui/toolkit/language.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::timeline {

// ---- labels ------------------------------------------------------------------

using toolkit::LocalText;

inline constexpr LocalText kSnapButtSplice = {"Nối khít '{}'", "Butt-splice '{}'", "連結「{}」",
                                              "紧贴「{}」", "밀착 연결 '{}'"};
inline constexpr LocalText kSnapStartAligned = {
    "Khớp đầu '{}'", "Align start '{}'", "先頭一致「{}」", "对齐起点「{}」", "시작 맞춤 '{}'"};
inline constexpr LocalText kSnapEndAligned = {"Khớp cuối '{}'", "Align end '{}'", "終端一致「{}」",
                                              "对齐终点「{}」", "끝 맞춤 '{}'"};
inline constexpr LocalText kSnapMarker = {"Khớp Marker '{}'", "Snap Marker '{}'", "マーカー「{}」",
                                          "对齐标记「{}」", "마커 맞춤 '{}'"};
inline constexpr LocalText kSnapPlayhead = {"Khớp Playhead", "Snap Playhead", "再生位置に一致",
                                            "对齐播放头", "플레이헤드 맞춤"};
inline constexpr LocalText kSnapTimelineStart = {"Khớp 00:00", "Snap 00:00", "先頭 00:00",
                                                 "对齐 00:00", "00:00 맞춤"};
inline constexpr LocalText kSnapExactMatch = {"Khớp trọn '{}'", "Exact match '{}'",
                                              "完全一致「{}」", "完全对齐「{}」", "완전 일치 '{}'"};

/// The snap label tables, for the glyph ranges.
std::vector<LocalText> snap_label_texts();

/// Names in clip labels keep this many characters, marker names one less.
inline constexpr std::size_t kSnapClipNameChars = 15;
inline constexpr std::size_t kSnapMarkerNameChars = 14;

/// Which edge of the dragged clip moved onto the frame.
enum class ClipEdge : std::uint8_t { End = 0, Start = 1 };

/// Names the snap frame `c` for the dragged clip (`track_id`, `clip_id`) whose
/// `edge` moved onto it: every other clip edge on `c` becomes a partner, the
/// label is the best-ranked clip label (butt splice on the drag's track, then
/// alignment on the drag's track, then on other tracks; the first found among
/// equals), else the first marker on `c`, else the playhead, else the
/// timeline start; none when nothing lies on `c`.
std::optional<SnapGuide> describe_snap_target(const model::Timeline& project,
                                              std::uint64_t track_id, std::uint64_t clip_id,
                                              ClipEdge edge, std::uint64_t c,
                                              std::uint64_t playhead, toolkit::Language language);

/// The exact-match label naming `name` (cut by the caller).
std::string format_exact_match(toolkit::Language language, std::string_view name);

// ---- flash ----------------------------------------------------------------------

inline constexpr double kSnapFlashSeconds = 0.18;

/// Strength of the flash `seconds` after the target was reached: (1 − t /
/// 0.18)² below 0.18 s, else 0.
float snap_flash(double seconds) noexcept;

// ---- readouts ---------------------------------------------------------------------

/// "mm:ss.mmm" of a frame (two-digit minutes, rounded first, then split).
std::string readout_time(std::uint64_t frame, std::uint32_t rate);
/// The readout of a clip drag of `kind` for the clip as it is now.
std::string clip_drag_readout(ClipDragKind kind, const model::Clip& clip, std::uint32_t rate);
/// "Cut · mm:ss.mmm".
std::string cut_readout(std::uint64_t frame, std::uint32_t rate);
/// A readout with the snap label appended: "{}  ◆ {}".
std::string snapped_readout(std::string_view readout, std::string_view label);

// ---- drawing --------------------------------------------------------------------------

/// The pill of a readout of `codepoints` characters centred at `centre_x` with
/// its top at `top`, kept 4 inside the lane.
struct PillRect {
  ImVec2 min;
  ImVec2 max;
};
PillRect drag_label_rect(const LaneRect& lane, float centre_x, float top,
                         std::size_t codepoints) noexcept;

/// Draws a readout pill: filled with `accent` (white text) when given, else
/// with `text_colour` (lettered in `surface`).
void draw_drag_label(toolkit::Painter& painter, toolkit::Color32 surface,
                     toolkit::Color32 text_colour, const LaneRect& lane, float centre_x, float top,
                     std::string_view text, std::optional<toolkit::Color32> accent);

/// The guides of the view's snap record in the lane of `track`, at flash
/// strength `flash`.
void draw_snap_guides(toolkit::Painter& painter, const model::Track& track,
                      const TimelineViewState& view, const toolkit::ThemePalette& palette,
                      const LaneRect& lane, std::uint32_t rate, float flash);

/// `draw_snap_guides` at the flash of now; keeps frames coming while the
/// flash fades.
void draw_lane_snap_guides(toolkit::Painter& painter, const model::Track& track,
                           const TimelineViewState& view, const toolkit::ThemePalette& palette,
                           const LaneRect& lane, std::uint32_t rate);

/// Asks the frame loop for the next frame soon (a flash fading, an edge
/// auto-scroll going on while the pointer rests).
void keep_frames_coming();

/// What the decorations need besides the track and the view.
struct DecorationInput {
  std::uint64_t playhead = 0;
  bool recording = false;  ///< the playhead is drawn in `danger`
  bool lane_hovered = false;
  std::optional<ImVec2> pointer;  ///< none when the toolkit knows no position
  /// The track's running clip ends (`track_clip_reach`); empty: none, every
  /// clip is a candidate.
  std::span<const std::uint64_t> clip_reach;
  /// The lane's drawn clips (`clips_to_draw`); none: every clip.
  std::optional<std::span<const std::size_t>> drawn_clips;
};

/// Handle dots, then the decoration of the running clip drag of this row, or
/// of the hover hit when none runs here; the playhead grip.
void draw_lane_decorations(toolkit::Painter& painter, const model::Track& track,
                           const TimelineViewState& view, const toolkit::ThemePalette& palette,
                           const LaneRect& lane, std::uint32_t rate, const DecorationInput& in);

}  // namespace vorlane::ui::timeline
