#pragma once
// The 24 vector icons. Each is a few lines, paths, circles and rectangles,
// scaled to the rectangle it is given and tinted in one colour, so it stays
// sharp at any display scale and follows the theme.
//
// `icon_shapes` lays the shapes out (pure, testable); `paint_icon` hands them
// to a painter.

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "ui/toolkit/color.hpp"

namespace vorlane::ui::toolkit {
class Painter;
}  // namespace vorlane::ui::toolkit

namespace vorlane::ui::widgets {

/// One byte, numbered in this order (the control each stands for).
enum class IconKind : std::uint8_t {
  RewindToStart = 0,
  Play = 1,
  Pause = 2,
  Stop = 3,
  Record = 4,
  Loop = 5,
  TextCursor = 6,   ///< Smart Select tool
  DoubleArrow = 7,  ///< Move tool
  Razor = 8,
  Sliders = 9,  ///< DSP inspector toggle
  Plus = 10,    ///< add new track
  ZoomFit = 11,
  Gear = 12,   ///< audio device menu
  Cross = 13,  ///< delete track
  ChevronUp = 14,
  ChevronDown = 15,
  Waveform = 16,
  Spectrogram = 17,
  SplitView = 18,
  Undo = 19,
  Redo = 20,
  Sun = 21,     ///< theme switch, shown in the dark theme
  Moon = 22,    ///< theme switch, shown in the light theme
  Magnet = 23,  ///< smart snap
};
inline constexpr std::size_t kIconKindCount = 24;

/// The icon's unit D = 0.42 * the shorter side, its centre and its base
/// stroke width w = clamp(0.22 * D, 1.2, 1.8).
struct IconMetrics {
  ImVec2 centre;
  float unit = 0.0f;
  float stroke = 0.0f;
};
IconMetrics icon_metrics(const ImRect& rect);

enum class IconShapeType : std::uint8_t {
  Line,            ///< points[0]-points[1], stroked
  OpenPath,        ///< stroked, not closed
  FilledTriangle,  ///< clockwise on screen
  FilledRect,      ///< points[0] min, points[1] max, `rounding`
  StrokedRect,     ///< points[0] min, points[1] max, `rounding`, stroked
  FilledCircle,    ///< points[0] centre, `radius`
  StrokedCircle,   ///< points[0] centre, `radius`, stroked
};

inline constexpr std::size_t kIconMaxPoints = 17;
inline constexpr std::size_t kIconMaxShapes = 10;

struct IconShape {
  IconShapeType type = IconShapeType::Line;
  toolkit::Color32 colour{};
  float width = 0.0f;     ///< stroke width, points (strokes only)
  float radius = 0.0f;    ///< circles, points
  float rounding = 0.0f;  ///< rectangles, points
  std::array<ImVec2, kIconMaxPoints> points{};
  std::size_t count = 0;
};

struct IconShapes {
  std::array<IconShape, kIconMaxShapes> shapes{};
  std::size_t count = 0;
};

/// The shapes of `kind` in the rectangle, in drawing order, in colour `c`.
IconShapes icon_shapes(IconKind kind, const ImRect& rect, toolkit::Color32 c);

/// Paints one icon into the rectangle in colour `c`.
void paint_icon(toolkit::Painter& painter, IconKind kind, const ImRect& rect, toolkit::Color32 c);

}  // namespace vorlane::ui::widgets
