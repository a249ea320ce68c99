/*
 * Draws wrapped labels, a height-capped scrolling text area and two kinds of button on top of
 * ImGui's internal item API. Each item reserves its size at the window cursor with ItemSize,
 * registers its rectangle with ItemAdd, and only then draws into the window's draw list.
 * wrapped_text_height is the single measure behind both the label and the scroll area, and
 * look_button_width sizes the custom button for it and for callers laying out rows. Drawn label
 * texts and button rectangles go to the toolkit's test log. Every call needs a current ImGui
 * window.
 */
#include "ui/tools/card_items.hpp"

#include <algorithm>
#include <cfloat>
#include <string>

#include "ui/toolkit/fonts.hpp"

namespace vorlane::ui::tools {

AccentShades accent_shades(const toolkit::ThemePalette& palette) noexcept {
  // Only the palette's dark flag picks between the two fixed pairs; no other palette field is
  // read.
  if (palette.dark) {
    return AccentShades{toolkit::Color32{245, 108, 34, 255}, toolkit::Color32{212, 78, 10, 255}};
  }
  return AccentShades{toolkit::Color32{194, 62, 12, 255}, toolkit::Color32{172, 54, 10, 255}};
}

float wrapped_text_height(const toolkit::LabelStyle& style, std::string_view text,
                          float wrap_width) {
  // An empty text still measures as one line holding a space, so an empty label keeps a line's
  // height instead of collapsing to zero.
  if (text.empty()) {
    return toolkit::measure_text(toolkit::label_family(style), style.size, " ").y;
  }
  ImFont* font = toolkit::font_for(toolkit::label_family(style), style.size);
  // ImGui wraps only for a wrap width above zero, so the clamp to 1 keeps a zero or negative width
  // wrapping rather than laying the text out on one line.
  return font
      ->CalcTextSizeA(style.size, FLT_MAX, std::max(wrap_width, 1.0f), text.data(),
                      text.data() + text.size())
      .y;
}

ImRect wrapped_label(std::string_view text, const toolkit::LabelStyle& style, float wrap_width) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImVec2 pos = window->DC.CursorPos;
  const ImVec2 size(wrap_width, wrapped_text_height(style, text, wrap_width));
  const ImRect rect(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  // The item is always as wide as the wrap width, not the text, and the rectangle is returned even
  // when nothing is drawn, so callers can lay out by it.
  ImGui::ItemSize(size);
  // A clipped item or an empty text keeps its reserved space but is neither drawn nor logged.
  if (window->SkipItems || !ImGui::ItemAdd(rect, 0) || text.empty()) {
    return rect;
  }
  ImFont* font = toolkit::font_for(toolkit::label_family(style), style.size);
  const ImU32 col = toolkit::to_imu32(style.colour);
  // Drawn with the same clamped wrap width as the measure, so the lines drawn fill exactly the
  // height reserved.
  window->DrawList->AddText(font, style.size, pos, col, text.data(), text.data() + text.size(),
                            std::max(wrap_width, 1.0f));
  // What tests read back, as for every other label.
  if (toolkit::ToolkitContext* tc = toolkit::toolkit_context();
      tc != nullptr && tc->rect_log != nullptr) {
    // The log holds its own copy of the text with the position, colour and size it was drawn at.
    tc->rect_log->texts.push_back(toolkit::DrawnText{std::string(text), pos, col, style.size});
  }
  return rect;
}

void bounded_text(std::string_view id, std::string_view text, const toolkit::LabelStyle& style,
                  float width, float max_height) {
  // ImGui reserves four vertices per byte of text it lays out, in a list of
  // 16-bit indices: a text of the size a server may send would overflow it.
  // Beyond this length nobody reads it in a scroll area anyway.
  constexpr std::size_t kMaxDrawnBytes = 8192;
  std::string cut;
  if (text.size() > kMaxDrawnBytes) {
    std::size_t end = kMaxDrawnBytes;
    // text[end] is the first byte dropped; stepping back over continuation bytes (10xxxxxx) makes
    // the cut land on a lead or ASCII byte, e.g. if byte 8192 is the second of a two-byte
    // character, end becomes 8191 and the whole character goes.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
      --end;  // never inside a UTF-8 sequence
    }
    cut = std::string(text.substr(0, end)) + "…";
    // text now views `cut`, which lives until the function returns.
    text = cut;
  }
  float height = wrapped_text_height(style, text, width);
  float wrap = width;
  // E.g. a text 300 px high with max_height 200: the area is 200 high and the text wraps narrower
  // by the scroll bar's width plus 2 px; the height is not measured again, since it is capped
  // anyway.
  if (height > max_height) {
    // The scroll bar takes its width from the text.
    wrap = std::max(width - ImGui::GetStyle().ScrollbarSize - 2.0f, 1.0f);
    height = max_height;
  }
  // Transparent background and no padding make the child look like plain text; both pushes are
  // popped in reverse order after EndChild.
  ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  const std::string child_id(id);
  ImGui::BeginChild(child_id.c_str(), ImVec2(width, height), false);
  wrapped_label(text, style, wrap);
  ImGui::EndChild();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();
}

float look_button_width(const ButtonLook& look, std::string_view text) {
  // E.g. a 60 px label with pad_x 12 gives 84; with min_width 100 it gives 100.
  return std::max(look.min_width, toolkit::label_size(look.text, text).x + 2.0f * look.pad_x);
}

toolkit::PointerResponse look_button(std::string_view name, const ButtonLook& look,
                                     std::string_view text) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImVec2 size(look_button_width(look, text), look.height);
  const ImVec2 pos = window->DC.CursorPos;
  const ImRect rect(pos, ImVec2(pos.x + size.x, pos.y + size.y));
  ImGui::ItemSize(size);
  const ImGuiID id = window->GetID(name.data(), name.data() + name.size());
  // A clipped button returns a default response, draws nothing and records no rectangle.
  if (!ImGui::ItemAdd(rect, id)) {
    return {};
  }
  const toolkit::PointerResponse r = toolkit::pointer_response(id, rect);
  ImDrawList& dl = *window->DrawList;
  // Pressed wins over hovered, hovered over the plain fill.
  const toolkit::Color32 fill = r.held      ? look.fill_pressed
                                : r.hovered ? look.fill_hovered
                                            : look.fill;
  // A fully transparent fill or stroke is not drawn at all.
  if (fill.a != 0) {
    dl.AddRectFilled(rect.Min, rect.Max, toolkit::to_imu32(fill), look.rounding);
  }
  if (look.stroke_width > 0.0f && look.stroke.a != 0) {
    dl.AddRect(rect.Min, rect.Max, toolkit::to_imu32(look.stroke), look.rounding, 0,
               look.stroke_width);
  }
  const ImVec2 extent = toolkit::label_size(look.text, text);
  // Centred in the box: e.g. a 84x28 button with a 60x14 label puts the text at offset (12, 7).
  toolkit::add_label_text(
      dl, ImVec2(rect.Min.x + (size.x - extent.x) * 0.5f, rect.Min.y + (size.y - extent.y) * 0.5f),
      look.text, text);
  toolkit::record_widget_rect(name, rect);
  return r;
}

bool plain_button(std::string_view name, std::string_view text) {
  // The id scope by name keeps two buttons with the same text apart.
  ImGui::PushID(name.data(), name.data() + name.size());
  // The label is this program's own text; "##" keeps the id apart from it.
  std::string label(text);
  label += "##b";
  const bool clicked = ImGui::Button(label.c_str());
  ImGui::PopID();
  // Recorded after PopID from the last item's rectangle, whether or not the button was clipped.
  toolkit::record_widget_rect(name, ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
  return clicked;
}

float plain_button_width(std::string_view text) {
  // The width ImGui gives a button for this text: text width plus the frame padding on both sides;
  // the "##b" suffix is not drawn, so it is not measured.
  return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x +
         2.0f * ImGui::GetStyle().FramePadding.x;
}

}  // namespace vorlane::ui::tools
