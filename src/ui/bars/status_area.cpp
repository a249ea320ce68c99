/*
 * Draws the transport bar's status area from right to left and turns each click into a Command
 * written to the caller's pending_command slot, where a later write replaces an earlier one.
 * show_status_area places the inspector and theme buttons, sizes and paints the device frame from
 * the output name, has show_device_button fill it and open the device popup, and adds the update
 * badge when a version is given, returning the leftmost edge. Inside the popup,
 * show_device_quick_menu runs the settings row, the tools row and the output and input lists.
 * Device names go through menu_entry, which draws them as plain text under numeric ids.
 */
#include "ui/bars/status_area.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <fmt/format.h>

#include "ui/bars/bar_drawing.hpp"
#include "ui/toolkit/fonts.hpp"
#include "ui/toolkit/painter.hpp"
#include "ui/widgets/icon_row_button.hpp"
#include "ui/widgets/shortcut_text.hpp"
#include "ui/widgets/vector_icons.hpp"
#include "ui/widgets/widget_item.hpp"

namespace vorlane::ui::bars {

namespace {

using toolkit::Color32;
using toolkit::CommandCode;
using toolkit::FontFamily;
using toolkit::ThemePalette;
using widgets::IconKind;

constexpr std::size_t kDeviceNameMaxCodepoints = 16;
constexpr float kDeviceTextSize = 10.8f;
constexpr float kCaptionSize = 9.5f;
constexpr const char* kDeviceMenuId = "##device_quick_menu";
// The badge width is fixed; the version text is cut to fit inside the padding.
constexpr float kBadgeWidth = 68.0f;
constexpr float kBadgePadding = 4.0f;
constexpr float kBadgeTextSize = 9.8f;
constexpr toolkit::LocalText kUpdateBadgeHover{
    "Có bản cập nhật mới · Nhấn để xem chi tiết",
    "New update available · Click for details",
    "新しいアップデートがあります · クリックして詳細を表示",
    "有可用的新更新 · 点击查看详情",
    "새 업데이트가 있습니다 · 클릭하여 자세히 보기",
};

/// A selectable menu entry whose text is drawn as it is (device names are
/// outside text: no format, no "##" handling); its id is its number.
bool menu_entry(int id, std::string_view text, bool selected, bool keep_open,
                std::string_view record_as, std::optional<Color32> colour = std::nullopt) {
  // The numeric id scopes the hidden "##entry" label, so entries with equal texts still get
  // separate ids; callers keep ids distinct within one id scope.
  ImGui::PushID(id);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
  // SpanAvailWidth widens the hit area to the popup's width, while the text sets its height.
  ImGuiSelectableFlags flags = ImGuiSelectableFlags_SpanAvailWidth;
  if (keep_open) {
    // DontClosePopups keeps the menu open after the click.
    flags |= ImGuiSelectableFlags_DontClosePopups;
  }
  const bool clicked = ImGui::Selectable("##entry", selected, flags, size);
  // An explicit colour overrides the theme's text colour.
  const ImU32 col = colour ? toolkit::to_imu32(*colour) : ImGui::GetColorU32(ImGuiCol_Text);
  // Drawn at the position taken before the Selectable, the item's top left.
  ImGui::GetWindowDrawList()->AddText(pos, col, text.data(), text.data() + text.size());
  widgets::record_widget("device_menu", record_as,
                         ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
  ImGui::PopID();
  return clicked;
}

void caption(std::string_view text, Color32 colour) {
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  const ImVec2 size = bar_text_size(FontFamily::Monospace, kCaptionSize, text);
  // Dummy reserves the text's size in the layout so the next item lands below; the text is then
  // drawn into that space.
  ImGui::Dummy(size);
  bar_text(FontFamily::Monospace, kCaptionSize, pos, colour, text);
}

}  // namespace

std::string device_button_text(std::optional<std::string_view> output_name) {
  if (!output_name) {
    // With no chosen output the button shows a generic label.
    return "Audio ▾";
  }
  return toolkit::truncate_codepoints(*output_name, kDeviceNameMaxCodepoints) + " ▾";
}

std::string output_entry_text(const engine::AudioDeviceInfo& d) {
  // The rate in kHz at one decimal: 44100 on the default device gives "<name> (44.1 kHz) ·
  // Default".
  return fmt::format("{} ({:.1f} kHz){}", d.name, static_cast<double>(d.sample_rate) / 1000.0,
                     d.is_default ? " · Default" : "");
}

std::string input_entry_text(const engine::AudioDeviceInfo& d) {
  // 48000 Hz with 2 channels gives "<name> (48.0 kHz, 2ch)".
  return fmt::format("{} ({:.1f} kHz, {}ch)", d.name, static_cast<double>(d.sample_rate) / 1000.0,
                     d.channels);
}

DeviceFrameLook device_frame_look(const ThemePalette& pal, bool devices_window_open,
                                  bool engine_error) {
  DeviceFrameLook look{devices_window_open ? pal.surface : pal.panel_bg, pal.border};
  // The fill follows only the window state; an engine error outlines in danger even while the
  // window is open, ahead of the accent.
  if (engine_error) {
    look.outline = pal.danger;
  } else if (devices_window_open) {
    look.outline = pal.accent;
  }
  return look;
}

Color32 device_dot_colour(const ThemePalette& pal, bool engine_error, bool stream_open) {
  // An engine error wins over the stream state.
  if (engine_error) {
    return pal.danger;
  }
  return stream_open ? pal.success : pal.text_muted;
}

void show_device_settings_entry(const ThemePalette& pal, std::optional<Command>& pending_command) {
  // The gear and a frameless button.
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  // Reserves 14×18 for the gear so SameLine puts the entry after it; the icon is painted into a
  // 12×12 square inside that space.
  ImGui::Dummy(ImVec2(14.0f, 18.0f));
  toolkit::DrawListPainter painter(*ImGui::GetWindowDrawList());
  widgets::paint_icon(
      painter, IconKind::Gear,
      ImRect(ImVec2(pos.x + 1.0f, pos.y + 3.0f), ImVec2(pos.x + 13.0f, pos.y + 15.0f)),
      pal.text_dim);
  ImGui::SameLine();
  // Id 0 in this popup's scope; the tools use 1 and 2 and the follow entry 3. Without keep_open, a
  // click closes the menu.
  if (menu_entry(0, "Audio Devices Settings (Input / Output)…  ⌘,", false, false, "settings")) {
    pending_command = Command{CommandCode::OpenAudioDevices};
  }
}

void show_device_menu_tools(const ThemePalette& pal, std::optional<Command>& pending_command) {
  const std::string_view test = "Test Sound (L → R)";
  const ImVec2 ts = ImGui::CalcTextSize(test.data(), test.data() + test.size());
  ImGui::PushID(1);
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  // Drawn like menu_entry but in the accent colour; the popup stays open so the sound can be
  // played again.
  if (ImGui::Selectable("##test", false, ImGuiSelectableFlags_DontClosePopups, ts)) {
    pending_command = Command{CommandCode::PlayTestChime};
  }
  ImGui::GetWindowDrawList()->AddText(pos, toolkit::to_imu32(pal.accent), test.data(),
                                      test.data() + test.size());
  widgets::record_widget("device_menu", "test_sound",
                         ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax()));
  ImGui::PopID();
  // 12 points between the test and refresh entries on one line.
  ImGui::SameLine(0.0f, 12.0f);
  if (menu_entry(2, "Refresh", false, true, "refresh")) {
    pending_command = Command{CommandCode::RefreshAudioDevices};
  }
}

void show_device_quick_menu(const StatusAreaInputs& in, const ThemePalette& pal,
                            std::optional<Command>& pending_command) {
  show_device_settings_entry(pal, pending_command);
  show_device_menu_tools(pal, pending_command);
  ImGui::Separator();
  caption("OUTPUT", pal.text_muted);
  if (menu_entry(3, "Follow System Default (Auto)", in.follow_default_output, false,
                 "follow_default")) {
    pending_command = Command{CommandCode::UseDefaultOutput, 0, 0};
  }
  // Outputs get their own id scope, so list indices do not clash with the fixed ids 0 to 3 above.
  ImGui::PushID("outputs");
  for (std::size_t n = 0; n < in.output_devices.size(); ++n) {
    const engine::AudioDeviceInfo& d = in.output_devices[n];
    // A device is marked when its name equals the chosen output; with no chosen output none is
    // marked, and devices sharing that name are all marked.
    if (menu_entry(static_cast<int>(n), output_entry_text(d), in.output_device_name == d.name,
                   false, "output" + std::to_string(n))) {
      // The command carries the list index n, not the name.
      pending_command = Command{CommandCode::SelectOutputDevice, 0, n};
    }
  }
  ImGui::PopID();
  ImGui::Separator();
  caption("INPUT", pal.text_muted);
  // With no inputs a muted line replaces the list; the loop below then draws nothing.
  if (in.input_devices.empty()) {
    const std::string_view none = "No Microphone connected";
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 size = bar_text_size(FontFamily::Proportional, 10.5f, none);
    ImGui::Dummy(size);
    bar_text(FontFamily::Proportional, 10.5f, pos, pal.text_muted, none);
  }
  // A scope apart from the outputs', so index 0 in both lists stays distinct.
  ImGui::PushID("inputs");
  for (std::size_t n = 0; n < in.input_devices.size(); ++n) {
    const engine::AudioDeviceInfo& d = in.input_devices[n];
    if (menu_entry(static_cast<int>(n), input_entry_text(d), in.input_device_name == d.name, false,
                   "input" + std::to_string(n))) {
      pending_command = Command{CommandCode::SelectInputDevice, 0, n};
    }
  }
  ImGui::PopID();
}

void show_device_button(const StatusAreaInputs& in, const ThemePalette& pal, const ImRect& frame,
                        float centre_y, std::optional<Command>& pending_command) {
  // [5 | menu button | 4 | dot cell | 5], the dot at the right.
  const std::string text = device_button_text(in.output_device_name);
  // The same measuring as show_status_area, which sized the frame from these values; the two must
  // stay in step.
  const ImVec2 ts = bar_text_size(FontFamily::Proportional, kDeviceTextSize, text);
  const ImVec2 button_size(ts.x + 4.0f, std::max(ts.y + 4.0f, 20.0f));
  // The dot is centred 5 + 3.5 in from the frame's right edge, in the 7-point cell the frame width
  // keeps for it.
  ImGui::GetWindowDrawList()->AddCircleFilled(
      ImVec2(frame.Max.x - 5.0f - 3.5f, centre_y), 3.0f,
      toolkit::to_imu32(device_dot_colour(pal, in.engine_error, in.stream_open)));
  const BarCell button =
      bar_cell(ImVec2(frame.Min.x + 5.0f, frame.Min.y), button_size, "status", "device_button");
  bar_text(FontFamily::Proportional, kDeviceTextSize,
           ImVec2(button.rect.Min.x + 2.0f, centre_y - ts.y * 0.5f), pal.text, text);
  // The hover text is built only while hovered.
  if (button.response.hovered) {
    bar_hover_text(pal, button,
                   widgets::platform_shortcut_text(
                       "Quick-switch Output / Input or open WASAPI Audio Settings (⌘,)"));
  }
  if (button.response.clicked) {
    ImGui::OpenPopup(kDeviceMenuId);
  }
  // The pivot (1,0) puts the popup's top right 2 points below the frame's bottom right, so it
  // opens downwards, right-aligned, and at least 240 wide.
  ImGui::SetNextWindowPos(ImVec2(frame.Max.x, frame.Max.y + 2.0f), ImGuiCond_Always,
                          ImVec2(1.0f, 0.0f));
  ImGui::SetNextWindowSizeConstraints(ImVec2(240.0f, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
  if (ImGui::BeginPopup(kDeviceMenuId)) {
    show_device_quick_menu(in, pal, pending_command);
    ImGui::EndPopup();
  }
}

std::string update_badge_text(std::string_view version, float width,
                              const std::function<float(std::string_view)>& measure) {
  // The whole badge string, arrow and "v" included, is measured and cut as one.
  return toolkit::truncate_to_width(fmt::format("↑ v{}", version), width, measure);
}

std::vector<toolkit::LocalText> status_area_texts() {
  return {kUpdateBadgeHover};
}

float show_status_area(const StatusAreaInputs& in, const ThemePalette& pal,
                       std::optional<Command>& pending_command, float right_x, float centre_y) {
  // A 4-point margin at the right edge.
  float rx = right_x - 4.0f;
  // Inspector, then the theme button to its left.
  const ImVec2 icon_size(26.0f, 22.0f);
  rx -= icon_size.x;
  ImGui::SetCursorScreenPos(ImVec2(rx, centre_y - icon_size.y * 0.5f));
  // The inspector button, 26×22, is highlighted while the panel is open.
  if (widgets::icon_row_button(pal, IconKind::Sliders, icon_size.x, icon_size.y, in.fx_panel_open,
                               std::nullopt, "Toggle DSP Inspector (⌘\\)")
          .clicked) {
    pending_command = Command{CommandCode::ToggleFxPanel};
  }
  // The theme button sits 4 points to its left; in dark mode it shows the sun, the mode a click
  // switches to.
  rx -= 4.0f + icon_size.x;
  const bool dark = in.dark_theme;
  ImGui::SetCursorScreenPos(ImVec2(rx, centre_y - icon_size.y * 0.5f));
  if (widgets::icon_row_button(pal, dark ? IconKind::Sun : IconKind::Moon, icon_size.x, icon_size.y,
                               false, std::nullopt,
                               dark ? "Switch to Light Mode" : "Switch to Dark Mode")
          .clicked) {
    pending_command = Command{CommandCode::ToggleDarkMode};
  }
  // 6 points between the theme button and the device frame.
  rx -= 4.0f + 2.0f;

  // Device frame: its size follows the button text.
  const std::string text = device_button_text(in.output_device_name);
  const ImVec2 ts = bar_text_size(FontFamily::Proportional, kDeviceTextSize, text);
  const ImVec2 button_size(ts.x + 4.0f, std::max(ts.y + 4.0f, 20.0f));
  // The width follows show_device_button's layout [5 | button | 4 | dot 7 | 5]: a 60-point text
  // gives a 64-point button and an 85-point frame.
  const float frame_w = 5.0f + button_size.x + 4.0f + 7.0f + 5.0f;
  const ImRect frame(ImVec2(rx - frame_w, centre_y - button_size.y * 0.5f),
                     ImVec2(rx, centre_y + button_size.y * 0.5f));
  const DeviceFrameLook look = device_frame_look(pal, in.devices_window_open, in.engine_error);
  ImDrawList& dl = *ImGui::GetWindowDrawList();
  // The frame is painted before its content, so the button text and dot lie on it.
  dl.AddRectFilled(frame.Min, frame.Max, toolkit::to_imu32(look.fill), 5.0f);
  dl.AddRect(frame.Min, frame.Max, toolkit::to_imu32(look.outline), 5.0f, 0, 0.8f);
  show_device_button(in, pal, frame, centre_y, pending_command);
  float left_edge = frame.Min.x;

  // Update badge.
  if (in.update_version) {
    // The badge sits 10 points left of the device frame, 22 high and centred on centre_y.
    const ImVec2 pos(left_edge - 4.0f - 2.0f - 4.0f - kBadgeWidth, centre_y - 11.0f);
    const BarCell cell = bar_cell(pos, ImVec2(kBadgeWidth, 22.0f), "status", "update_badge");
    dl.AddRectFilled(cell.rect.Min, cell.rect.Max, toolkit::to_imu32(pal.success), 5.0f);
    // Cut to 68 − 2 × 4 = 60 points, measured at the badge's font size.
    const std::string badge = update_badge_text(
        *in.update_version, kBadgeWidth - 2.0f * kBadgePadding, [](std::string_view t) {
          return bar_text_size(FontFamily::Proportional, kBadgeTextSize, t).x;
        });
    toolkit::DrawListPainter painter(dl);
    widgets::draw_centred_text(painter, FontFamily::Proportional, kBadgeTextSize,
                               cell.rect.GetCenter(), widgets::kWhite, badge);
    bar_hover_text(pal, cell, toolkit::tr(in.language, kUpdateBadgeHover));
    if (cell.response.clicked) {
      // Clicking the badge asks for an update check.
      pending_command = Command{CommandCode::CheckForUpdates};
    }
    left_edge = cell.rect.Min.x;
  }
  // The caller can lay out further items to the left of this edge.
  return left_edge;
}

}  // namespace vorlane::ui::bars
