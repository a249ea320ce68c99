#include "ui/toolkit/frame_scope.hpp"

#include <algorithm>

namespace vorlane::ui::toolkit {

FrameScope::FrameScope(const FrameStyle& style, float width) : style_(style) {
  window_ = ImGui::GetCurrentWindow();
  if (window_->SkipItems) {
    return;
  }
  origin_ = window_->DC.CursorPos;
  width_ = width > 0.0f ? width : std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  ImDrawList* dl = window_->DrawList;
  splitter_.Split(dl, 2);
  splitter_.SetCurrentChannel(dl, 1);
  // ImGui measures the available width against these two edges.
  saved_content_max_x_ = window_->ContentRegionRect.Max.x;
  saved_work_max_x_ = window_->WorkRect.Max.x;
  const float inner_right = origin_.x + width_ - style_.right;
  window_->ContentRegionRect.Max.x = inner_right;
  window_->WorkRect.Max.x = inner_right;
  ImGui::SetCursorScreenPos(ImVec2(origin_.x + style_.left, origin_.y + style_.top));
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
  const float content_bottom = std::max(ImGui::GetItemRectMax().y, origin_.y + style_.top);
  rect_ = ImRect(origin_, ImVec2(origin_.x + width_, content_bottom + style_.bottom));
  window_->ContentRegionRect.Max.x = saved_content_max_x_;
  window_->WorkRect.Max.x = saved_work_max_x_;

  ImDrawList* dl = window_->DrawList;
  splitter_.SetCurrentChannel(dl, 0);
  if (style_.fill) {
    dl->AddRectFilled(rect_.Min, rect_.Max, to_imu32(*style_.fill), style_.rounding);
  }
  if (style_.stroke && style_.stroke_width > 0.0f) {
    dl->AddRect(rect_.Min, rect_.Max, to_imu32(*style_.stroke), style_.rounding, 0,
                style_.stroke_width);
  }
  splitter_.Merge(dl);

  // The frame is one item: the cursor goes below it.
  ImGui::SetCursorScreenPos(origin_);
  ImGui::ItemSize(rect_.GetSize());
  return rect_;
}

}  // namespace vorlane::ui::toolkit
