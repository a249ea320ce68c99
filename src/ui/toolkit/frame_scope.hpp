#pragma once
// A frame drawn behind a group of items: fill, outline, corner radius and
// four inner margins. ImGui 1.86 has no such container; the scope splits the
// window's draw list in two channels, lays the content out in a group on the
// upper one, and paints the frame on the lower one once the group's size is
// known. Scopes nest (each has its own splitter).
//
//   {
//     toolkit::FrameScope box(spec);
//     toolkit::label(text, style);
//   }  // the frame is painted here, behind the label

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/toolkit/color.hpp"

namespace vorlane::ui::toolkit {

struct FrameMargins {
  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
};

struct FrameSpec {
  Color32 fill{0, 0, 0, 0};
  float stroke_width = 0.0f;  ///< 0: no outline
  Color32 stroke{0, 0, 0, 0};
  float rounding = 0.0f;
  FrameMargins margins;
};

/// The frame's rectangle around content that occupies `content`.
ImRect frame_rect_around(const ImRect& content, const FrameMargins& margins);

class FrameScope {
 public:
  /// Starts the frame at the cursor of the current window. With a `width`
  /// above 0 the frame is that wide whatever its content, and inside it the
  /// available width ends at the right margin, so rows, columns and wrapped
  /// text fill the frame and stop there; else it is as wide as its content.
  explicit FrameScope(const FrameSpec& spec, float width = 0.0f);
  /// Ends it when `end` was not called.
  ~FrameScope();
  FrameScope(const FrameScope&) = delete;
  FrameScope& operator=(const FrameScope&) = delete;

  /// Ends the content, paints the frame behind it and lays the whole frame
  /// out as one item; gives the frame's rectangle. Only the first call acts.
  ImRect end();

 private:
  FrameSpec spec_;
  float width_ = 0.0f;
  ImGuiWindow* window_ = nullptr;
  float saved_content_max_x_ = 0.0f;
  float saved_work_max_x_ = 0.0f;
  ImDrawList* draw_list_ = nullptr;
  ImDrawListSplitter splitter_;
  ImVec2 origin_{};
  ImRect rect_{};
  bool open_ = false;
};

}  // namespace vorlane::ui::toolkit
