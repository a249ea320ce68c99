#pragma once
// A framed group: a fill and a stroke around content whose height is only
// known once the content is drawn. The content goes into the draw list's
// upper channel and the frame into the lower one (ImDrawListSplitter), so
// the frame shows under this frame's content at this frame's height, with no
// one-frame lag. Inside the frame the available width ends at its right
// margin, so rows, columns and wrapped text stay within it.

#include <imgui.h>
#include <imgui_internal.h>

#include <optional>

#include "ui/toolkit/color.hpp"

namespace vorlane::ui::toolkit {

/// Fill, stroke, corner radius and inner margins of a frame, in points.
struct FrameStyle {
  std::optional<Color32> fill{};
  std::optional<Color32> stroke{};
  float stroke_width = 1.0f;
  float rounding = 0.0f;
  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
};

/// The frame at the cursor of the current window from construction to
/// destruction: `width` points wide (the available width when 0 or less),
/// as high as the content plus the top and bottom margins. Afterwards the
/// cursor is below the frame, as after any item.
class FrameScope {
 public:
  explicit FrameScope(const FrameStyle& style, float width = 0.0f);
  ~FrameScope();
  FrameScope(const FrameScope&) = delete;
  FrameScope& operator=(const FrameScope&) = delete;

  /// Ends the frame now (the destructor then does nothing) and gives its
  /// rectangle.
  ImRect end();

  /// The rectangle, once ended.
  const ImRect& rect() const { return rect_; }

 private:
  FrameStyle style_;
  ImGuiWindow* window_ = nullptr;
  ImDrawListSplitter splitter_;
  ImVec2 origin_;
  float width_ = 0.0f;
  float saved_content_max_x_ = 0.0f;
  float saved_work_max_x_ = 0.0f;
  ImRect rect_;
  bool open_ = false;
};

}  // namespace vorlane::ui::toolkit
