#pragma once
// Taking a widget's rectangle from the current ImGui window's layout, with an
// id that stays the same across frames while the layout does: the widget's
// place in the window's content (scrolling aside), under the id stack's top.
// Callers that move widgets around between frames PushID a number around them.

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <string_view>

#include "ui/toolkit/color.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/pointer.hpp"

namespace vorlane::ui::toolkit {
class Painter;
}  // namespace vorlane::ui::toolkit

namespace vorlane::ui::widgets {

struct WidgetItem {
  ImGuiID id = 0;
  ImRect rect;
};

/// Lays out `size` at the cursor; none when the window skips its items
/// (collapsed or hidden).
std::optional<WidgetItem> take_widget_item(ImVec2 size, std::string_view kind);

/// Records the rectangle under `kind` + ":" + `label` for tests (the
/// headless harness); costs nothing when no test listens.
void record_widget(std::string_view kind, std::string_view label, const ImRect& rect);

/// Text centred on `centre`.
void draw_centred_text(toolkit::Painter& painter, toolkit::FontFamily family, float size,
                       ImVec2 centre, toolkit::Color32 colour, std::string_view text);

inline constexpr toolkit::Color32 kWhite{255, 255, 255, 255};

/// A widget's pointer response plus whether it changed its value this frame.
struct WidgetResponse : toolkit::PointerResponse {
  bool changed = false;
};

}  // namespace vorlane::ui::widgets
