/*
 * Lays a group of items out inside margins and paints a fill and outline behind them once their
 * size is known. The constructor splits the window's draw list, sends content to the upper channel
 * and, with a fixed width, pulls the window's right edges in; end closes the inner group, measures
 * it, restores the edges, pads the outer group out to the full frame, then paints on the lower
 * channel and merges.
 */
#include "ui/toolkit/frame_scope.hpp"

#include <algorithm>

namespace vorlane::ui::toolkit {

ImRect frame_rect_around(const ImRect& content, const FrameMargins& margins) {
  return ImRect(ImVec2(content.Min.x - margins.left, content.Min.y - margins.top),
                ImVec2(content.Max.x + margins.right, content.Max.y + margins.bottom));
}

FrameScope::FrameScope(const FrameSpec& spec, float width) : spec_(spec), width_(width) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  window_ = window;
  draw_list_ = window->DrawList;
  // Channel 1 takes everything drawn while the scope is open; channel 0 is painted in end and
  // merged beneath it.
  splitter_.Split(draw_list_, 2);
  splitter_.SetCurrentChannel(draw_list_, 1);
  ImGui::BeginGroup();
  origin_ = window->DC.CursorPos;
  if (width_ > 0.0f) {
    // ImGui measures the available width against these two edges.
    saved_content_max_x_ = window->ContentRegionRect.Max.x;
    saved_work_max_x_ = window->WorkRect.Max.x;
    // With origin x 100, width 200 and a right margin of 8, content may reach x 292.
    const float inner_right = origin_.x + width_ - spec_.margins.right;
    window->ContentRegionRect.Max.x = inner_right;
    window->WorkRect.Max.x = inner_right;
  }
  ImGui::SetCursorScreenPos(ImVec2(origin_.x + spec_.margins.left, origin_.y + spec_.margins.top));
  ImGui::BeginGroup();
  open_ = true;
}

FrameScope::~FrameScope() {
  end();
}

ImRect FrameScope::end() {
  if (!open_) {
    return rect_;
  }
  open_ = false;
  ImGui::EndGroup();
  ImRect content(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  // An empty content still has its margins.
  content.Max.x = std::max(content.Max.x, content.Min.x);
  content.Max.y = std::max(content.Max.y, content.Min.y);
  rect_ = frame_rect_around(content, spec_.margins);
  // The frame starts where the outer group began, not at content minus margins.
  rect_.Min = origin_;
  if (width_ > 0.0f) {
    rect_.Max.x = origin_.x + width_;
    window_->ContentRegionRect.Max.x = saved_content_max_x_;
    window_->WorkRect.Max.x = saved_work_max_x_;
  }
  // The outer group ends exactly at the frame's far corner.
  ImGui::SetCursorScreenPos(ImVec2(origin_.x, content.Max.y));
  // This item spans the frame's width and the bottom margin below the content, so the outer group
  // ends at the frame's bottom right corner.
  ImGui::Dummy(ImVec2(rect_.Max.x - origin_.x, spec_.margins.bottom));
  ImGui::EndGroup();

  splitter_.SetCurrentChannel(draw_list_, 0);
  if (spec_.fill.a != 0) {
    draw_list_->AddRectFilled(rect_.Min, rect_.Max, to_imu32(spec_.fill), spec_.rounding);
  }
  if (spec_.stroke_width > 0.0f && spec_.stroke.a != 0) {
    draw_list_->AddRect(rect_.Min, rect_.Max, to_imu32(spec_.stroke), spec_.rounding, 0,
                        spec_.stroke_width);
  }
  // Merging after painting channel 0 puts the frame behind the content.
  splitter_.Merge(draw_list_);
  return rect_;
}

}  // namespace vorlane::ui::toolkit
