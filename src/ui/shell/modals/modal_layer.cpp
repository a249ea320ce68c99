/*
 * Draws whichever window app.overlay.modal holds and applies what it reports, once per frame.
 * show_modals first lets a required update replace any open window, then takes one of three paths:
 * the onboarding wizard over a scrim, the software update window, or a generic centred tool
 * window. The onboarding and tool-window paths work on a copy of the window's state, pass it with
 * a PanelFrame to a hook in app.hooks that draws the content, and only after ImGui::End write the
 * result back or close the window through the apply_* functions. Scrims and windows are raised to
 * the display front by hand, so they sit above the panels drawn before them this frame.
 */
#include "ui/shell/modals/modal_layer.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cfloat>

#include "ui/shell/app/settings_files.hpp"
#include "ui/shell/app/theme_fonts.hpp"
#include "ui/shell/commands/shortcuts.hpp"
#include "ui/shell/jobs/plugin_scan.hpp"
#include "ui/shell/modals/layer_paint.hpp"
#include "ui/shell/modals/modal_actions.hpp"
#include "ui/shell/modals/quick_tour.hpp"
#include "ui/shell/operations/key_actions.hpp"
#include "ui/toolkit/keycodes.hpp"

namespace vorlane::ui::shell {
namespace {

using toolkit::LocalText;

// Shown after a blank start from the onboarding wizard.
constexpr LocalText kReadyText{
    "Sẵn sàng biên tập · Kéo thả tệp âm thanh hoặc bấm R để thu âm.",
    "Ready to edit · Drop audio files or press R to record.",
    "編集準備完了 · ファイルをドロップ、または R キーで録音。",
    "准备就绪 · 拖入音频文件或按 R 开始录音。",
    "편집 준비 완료 · 오디오 파일을 드롭하거나 R 키로 녹음하세요.",
};

// Window titles, in the variant order of ModalState (tool windows, then the
// update window at the end).
constexpr std::array<LocalText, 13> kToolWindowTitles{{
    {"Tạo sóng âm chuẩn (Tone)", "Generate Tone", "トーン生成 (Generate Tone)",
     "生成测试音 (Generate Tone)", "톤 생성 (Generate Tone)"},
    {"Tạo sóng quét tần số (Chirp Sweep)", "Generate Chirp Sweep", "チャープスイープ生成",
     "生成扫频信号 (Chirp Sweep)", "처프 스윕 생성 (Chirp Sweep)"},
    {"Tạo nhiễu trắng (White Noise)", "Generate White Noise", "ホワイトノイズ生成",
     "生成白噪声 (White Noise)", "화이트 노이즈 생성"},
    {"Khuếch đại vùng chọn (Amplify)", "Amplify Selection", "選択範囲の増幅 (Amplify)",
     "选区增益放大 (Amplify)", "선택 영역 증폭 (Amplify)"},
    {"Chuẩn hóa Peak (Peak Normalize)", "Peak Normalize", "ピーク正規化 (Peak Normalize)",
     "峰值标准化 (Peak Normalize)", "피크 노멀라이즈 (Peak Normalize)"},
    {"Chuẩn hóa Loudness (ITU-R BS.1770 LUFS)", "Loudness Normalize (ITU-R BS.1770 LUFS)",
     "ラウドネス正規化 (ITU-R BS.1770 LUFS)", "响度标准化 (ITU-R BS.1770 LUFS)",
     "라우드니스 노멀라이즈 (ITU-R BS.1770 LUFS)"},
    {"Cắt khoảng lặng thừa (Truncate Silence)", "Truncate Silence",
     "無音区間の短縮 (Truncate Silence)", "裁剪静音片段 (Truncate Silence)",
     "무음 구간 자르기 (Truncate Silence)"},
    {"Thiết bị âm thanh WASAPI (Windows)", "WASAPI Audio Devices (Windows)",
     "WASAPI オーディオデバイス設定", "WASAPI 音频设备 (Windows)", "WASAPI 오디오 장치 (Windows)"},
    {"Chỉnh sửa Marker", "Edit Marker", "マーカーを編集", "编辑标记 (Marker)", "마커 편집"},
    {"Xuất nhiều đoạn theo Markers", "Export Multiple by Markers", "マーカー別に一括書き出し",
     "按标记分段批量导出", "마커별 다중 내보내기"},
    {"Tốc độ & Cao độ (WSOLA / Resample)", "Time & Pitch (WSOLA / Resample)",
     "タイム＆ピッチ変更 (WSOLA / Resample)", "变速与变调 (WSOLA / Resample)",
     "템포 및 피치 (WSOLA / Resample)"},
    {"Audio Units — Plugin Phòng Thu macOS", "Audio Units — macOS Studio Plugins",
     "Audio Units — macOS スタジオプラグイン", "Audio Units — macOS 专业音频插件",
     "Audio Units — macOS 스튜디오 플러그인"},
    {"Phím tắt thao tác nhanh — Vorlane Studio", "Keyboard Shortcuts — Vorlane Studio",
     "キーボードショートカット — Vorlane Studio", "快捷操作指南 — Vorlane Studio",
     "단축키 치트시트 — Vorlane Studio"},
}};
constexpr LocalText kSoftwareUpdateTitle{
    "Cập nhật phần mềm Vorlane", "Vorlane Software Update",     "Vorlane ソフトウェアアップデート",
    "Vorlane 软件更新",          "Vorlane 소프트웨어 업데이트",
};
// Three alternatives have no row in the table. modal_title reads row index()-1, so the first tool
// window must be alternative 1 and the rest must follow in table order.
static_assert(kToolWindowTitles.size() == std::variant_size_v<ModalState> - 3);

// Also the cycle length of the wizard's language step and the range language_of accepts.
constexpr std::uint8_t kLanguageCount = 5;

// An out-of-range value restarts from 0 before stepping. With count 5: forward from 4 gives 0,
// back from 0 gives 4, forward from 9 gives 1. count must be above 0.
std::uint8_t step_cyclic(std::uint8_t value, std::uint8_t count, bool forward) {
  const std::uint8_t v = value < count ? value : 0;
  return forward ? static_cast<std::uint8_t>((v + 1) % count)
                 : static_cast<std::uint8_t>((v + count - 1) % count);
}

// Bytes from 5 up map to Vi, so a bad stored byte still yields a language.
toolkit::Language language_of(std::uint8_t byte) {
  return byte < kLanguageCount ? static_cast<toolkit::Language>(byte) : toolkit::Language::Vi;
}

void set_fonts(App& app, std::uint8_t language) {
  if (app.hooks.setup_fonts) {
    app.hooks.setup_fonts(language);
  }
}

// The palette is rebuilt for the flag; nothing is saved here, saving happens only on the accepting
// path of apply_onboarding_result.
void set_theme(App& app, bool dark) {
  app.settings.dark_theme = dark;
  app.settings.palette = build_theme_palette(dark);
}

// ---- window frames -------------------------------------------------------------

constexpr ImGuiWindowFlags kLayerFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing |
    ImGuiWindowFlags_NoNav;

/// A full-screen layer that takes the pointer and is painted `fill`; it
/// leaves what lies above the screen height `top` free.
void full_screen_scrim(const char* id, toolkit::Color32 fill, float top = 0.0f) {
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // The cut keeps the covered area inside the viewport: with the viewport at y 0 and 800 high, top
  // 24 leaves 0..24 free and covers 24..800; a top at or above the viewport's top covers it all.
  const float cut = std::clamp(top - vp->Pos.y, 0.0f, vp->Size.y);
  const ImVec2 pos(vp->Pos.x, vp->Pos.y + cut);
  const ImVec2 size(vp->Size.x, vp->Size.y - cut);
  ImGui::SetNextWindowPos(pos);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
  // A transparent window background, because the fill is painted by hand below with exactly
  // `fill`'s alpha.
  ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(0.0f, 0.0f, 0.0f, 0.0f));
  ImGui::Begin(id, nullptr, kLayerFlags);
  // Raised now, so the scrim draws above every window begun earlier this frame; windows begun and
  // raised after it land above it.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  ImGui::GetWindowDrawList()->AddRectFilled(pos, ImVec2(pos.x + size.x, pos.y + size.y),
                                            toolkit::to_imu32(fill));
  // An item over the whole layer, so that a press here is nobody else's.
  ImGui::SetCursorScreenPos(pos);
  // Held to at least one point each way, since InvisibleButton takes no zero size, which a top at
  // the viewport's bottom would give.
  ImGui::InvisibleButton("##scrim", ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)));
  ImGui::End();
  // Popped only after End, because Begin reads the pushed padding, border and colour as it sets
  // the window up.
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
}

/// Puts the open popups (a menu opened over a layer) in front of every
/// window, so they draw and take the pointer above the layers.
void lift_open_popups() {
  // Reaches through imgui_internal for the open popup stack, which the public ImGui API does not
  // expose.
  ImGuiContext& g = *ImGui::GetCurrentContext();
  for (const ImGuiPopupData& popup : g.OpenPopupStack) {
    if (popup.Window != nullptr) {
      ImGui::BringWindowToDisplayFront(popup.Window);
    }
  }
}

// Shared by push_frame_style and paint_window_frame, so the hand-painted frame uses the same
// rounding, padding, outline and fill as the window's own layout.
struct FrameStyle {
  float rounding;
  ImVec2 padding;
  toolkit::Color32 outline;
  toolkit::Color32 fill;
};

void push_frame_style(const FrameStyle& f) {
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, f.rounding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, f.padding);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
  ImGui::PushStyleColor(ImGuiCol_Border, toolkit::to_imvec4(f.outline));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, toolkit::to_imvec4(f.fill));
}

// Pops exactly the two colours and three vars of push_frame_style; the two calls must pair.
void pop_frame_style() {
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar(3);
}

/// The window just begun goes above everything drawn before it.
void lift_window() {
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
}

/// Paints the frame of the window just begun (drawn without ImGui's
/// background): its shadow, which reaches outside the window, the fill and
/// the outline. All under the screen's clip: the window's own is inset by
/// half its side padding, which would cut off the rounded corners and the
/// outline.
void paint_window_frame(const FrameStyle& f, const Shadow& shadow) {
  ImGuiWindow* w = ImGui::GetCurrentWindow();
  ImDrawList& dl = *w->DrawList;
  const ImVec2 min = w->Pos;
  const ImVec2 max(w->Pos.x + w->Size.x, w->Pos.y + w->Size.y);
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  dl.PushClipRect(vp->Pos, ImVec2(vp->Pos.x + vp->Size.x, vp->Pos.y + vp->Size.y), false);
  // The order is the layering: shadow, then fill over it, then the outline on top.
  paint_shadow(dl, min, max, f.rounding, shadow);
  dl.AddRectFilled(min, max, toolkit::to_imu32(f.fill), f.rounding);
  dl.AddRect(min, max, toolkit::to_imu32(f.outline), f.rounding, 0, 1.0f);
  dl.PopClipRect();
}

// Only the tool window path passes input; the onboarding and update panels get none.
PanelFrame frame_of(const App& app, toolkit::FrameInput* input = nullptr) {
  return PanelFrame{app.settings.palette, app.settings.language, input};
}

// ---- the three kinds of window ---------------------------------------------------

void show_onboarding(App& app, toolkit::FrameInput& input) {
  // A copy: app.overlay.modal is not touched until apply_onboarding_result, which writes the state
  // back only while the wizard stays open.
  OnboardingState state = std::get<LanguageOnboardingModal>(app.overlay.modal).state;
  // Keys are read before drawing, so this frame already shows the step or language they chose; the
  // keymap preset is changed in the settings directly.
  std::uint8_t result = onboarding_keys(state, app.settings.keymap_preset, input);
  // Set at once so the wizard's own texts switch language while the user cycles.
  app.settings.language = language_of(state.language);

  const toolkit::ThemePalette& pal = app.settings.palette;
  const bool dark = pal.dark;
  full_screen_scrim(kOnboardingScrimId,
                    toolkit::Color32{0, 0, 0, dark ? std::uint8_t{112} : std::uint8_t{38}});

  const ImGuiViewport* vp = ImGui::GetMainViewport();
  ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  constexpr float kPadX = 18.0f;
  constexpr float kPadY = 16.0f;
  // Width is fixed by the content width plus padding; height 0 with AlwaysAutoResize lets the
  // height follow the content.
  ImGui::SetNextWindowSize(ImVec2(kOnboardingContentWidth + 2.0f * kPadX, 0.0f));
  const FrameStyle style{12.0f, ImVec2(kPadX, kPadY), pal.border_strong,
                         dark ? pal.chrome_bg : pal.panel_bg};
  push_frame_style(style);
  // NoBackground, because paint_window_frame paints the frame and its shadow instead.
  ImGui::Begin(kOnboardingWindowId, nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                   ImGuiWindowFlags_NoBackground);
  lift_window();
  paint_window_frame(
      style, Shadow{ImVec2(0.0f, 14.0f), 36.0f,
                    toolkit::Color32{0, 0, 0, dark ? std::uint8_t{145} : std::uint8_t{52}}});
  OnboardingReport report;
  if (app.hooks.show_onboarding) {
    report = app.hooks.show_onboarding(state, app, frame_of(app), kOnboardingContentWidth);
  }
  ImGui::End();
  pop_frame_style();

  // Set again after the panel, which may have changed the language by a click.
  app.settings.language = language_of(state.language);
  if (report.theme_request != kThemeChoiceNone) {
    set_theme(app, report.theme_request != 0);
  }
  // A key result wins; the panel's result counts only when the keys left the wizard open.
  if (result == kOnboardingOpen) {
    result = report.result;
  }
  apply_onboarding_result(app, state, result);
}

void show_update_window(App& app) {
  const toolkit::ThemePalette& pal = app.settings.palette;
  // Only a required update gets a scrim; an optional one shows just the window.
  const bool required = update_holds_program(app);
  // While the user may save, the menu bar stays above the scrim.
  const bool saving = update_allows_saving(app);
  if (required) {
    // When saving is allowed the scrim starts at the menu bar's bottom so the menu stays usable;
    // otherwise it covers the whole screen.
    full_screen_scrim(kForceUpdateScrimId, toolkit::Color32{0, 0, 0, 168},
                      saving ? app.overlay.menu_bar_bottom : 0.0f);
  }
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const ImVec2 centre = vp->GetCenter();
  ImGui::SetNextWindowPos(ImVec2(centre.x, centre.y - 20.0f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(ImVec2(420.0f, 0.0f));
  const FrameStyle style{10.0f, ImVec2(18.0f, 16.0f), pal.border, pal.panel_bg};
  push_frame_style(style);
  // The part after "###" keeps the window's id fixed whatever language the title is in.
  const std::string title =
      std::string(toolkit::tr(app.settings.language, kSoftwareUpdateTitle)) + "###vorlane_update";
  ImGui::Begin(title.c_str(), nullptr,
               ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize);
  lift_window();
  UpdateWindowReport report;
  if (app.hooks.show_update_dialog) {
    report = app.hooks.show_update_dialog(app, frame_of(app), required);
  }
  ImGui::End();
  pop_frame_style();
  // Menus opened over the scrim are raised after the update window, so they draw above it.
  if (saving) {
    lift_open_popups();
  }
  apply_update_window_report(app, report);
}

void show_tool_window(App& app, toolkit::FrameInput& input) {
  // The panel edits this clone; apply_tool_window_report decides whether it replaces
  // app.overlay.modal.
  ModalState copy = clone_modal_state(app.overlay.modal);
  const ToolWindowSize size = tool_window_size(copy);
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  // Anchored every frame: the window cannot be dragged away from the centre.
  ImGui::SetNextWindowPos(vp->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse |
                           ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;
  // Fixed windows are pinned both by size and by constraints, so neither content nor the user
  // changes them.
  if (size.fixed) {
    ImGui::SetNextWindowSize(ImVec2(size.width, size.height), ImGuiCond_Always);
    ImGui::SetNextWindowSizeConstraints(ImVec2(size.width, size.height),
                                        ImVec2(size.width, size.height));
  } else {
    // No size of our own: a size set here would win over the fit to the
    // content. The constraint caps the width the fit may take.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0.0f, 0.0f), ImVec2(size.width, FLT_MAX));
    flags |= ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoScrollbar;
  }
  // One id for every tool window, whatever its title's language.
  const std::string title = std::string(modal_title(copy, app.settings.language)) + kToolWindowId;
  bool open = true;
  // The title bar's close button clears `open`, which reaches apply_tool_window_report as
  // close_button.
  ImGui::Begin(title.c_str(), &open, flags);
  lift_window();
  ToolWindowReport report;
  // What was measured for the window since the last frame.
  app.overlay.measures.take_results();
  if (app.hooks.show_dialogs) {
    report = app.hooks.show_dialogs(copy, app, frame_of(app, &input));
  }
  ImGui::End();
  apply_tool_window_report(app, std::move(copy), report, !open);
}

}  // namespace

std::uint8_t onboarding_keys(OnboardingState& state, std::uint8_t& keymap_preset,
                             toolkit::FrameInput& input) {
  // Escape is checked first and gives whatever dismiss_result holds. Enter on steps 0 and 1
  // advances; on step 2 or above it finishes as a blank start.
  if (take_main_row_key(input, key::kEscape)) {
    return state.dismiss_result;
  }
  if (take_main_row_key(input, key::kEnter)) {
    if (state.step >= 2) {
      return kOnboardingBlank;
    }
    ++state.step;
    return kOnboardingOpen;
  }
  const bool down = take_main_row_key(input, key::kDown);
  // Up is read only when Down was not, so Down wins if both arrive in one frame.
  const bool up = !down && take_main_row_key(input, key::kUp);
  if (!down && !up) {
    return kOnboardingOpen;
  }
  // Arrows on step 2 change nothing but still return kOnboardingOpen.
  if (state.step == 0) {
    state.language = step_cyclic(state.language, kLanguageCount, down);
  } else if (state.step == 1) {
    keymap_preset = step_cyclic(keymap_preset, toolkit::kKeymapPresetCount, down);
  }
  return kOnboardingOpen;
}

bool force_required_update(App& app) {
  // While update_holds_program is true the update window replaces whatever window is open;
  // show_modals calls this every frame, so nothing else can stay open.
  if (!update_holds_program(app)) {
    return false;
  }
  open_modal(app, SoftwareUpdateModal{});
  return true;
}

void apply_onboarding_result(App& app, const OnboardingState& state, std::uint8_t result) {
  // Cancel restores the language, theme and keymap the wizard opened with and reloads fonts for
  // that language; nothing is saved.
  if (result == kOnboardingCancel) {
    app.settings.language = language_of(state.language_at_open);
    set_theme(app, state.theme_at_open != 0);
    app.settings.keymap_preset = state.keymap_at_open;
    set_fonts(app, static_cast<std::uint8_t>(app.settings.language));
    close_modal(app);
    return;
  }
  // Any other result, kOnboardingOpen among them, keeps the wizard by writing the edited state
  // back.
  if (result != kOnboardingBlank && result != kOnboardingDemo && result != kOnboardingOpenFiles) {
    app.overlay.modal = LanguageOnboardingModal{state};
    return;
  }
  // Only the three accepting results save language, theme and keymap.
  app.settings.language = language_of(state.language);
  save_language(app.settings.language);
  save_theme(app.settings.dark_theme);
  save_keymap_preset(toolkit::keymap_preset_of(app.settings.keymap_preset));
  set_fonts(app, static_cast<std::uint8_t>(app.settings.language));
  close_modal(app);
  // Open Files shows the import dialog and skips both the ready toast and the tour.
  if (result == kOnboardingOpenFiles) {
    if (app.hooks.show_import_dialog) {
      app.hooks.show_import_dialog(app);
    }
    return;
  }
  if (result == kOnboardingDemo) {
    if (app.hooks.load_demo_clips) {
      app.hooks.load_demo_clips(app);
    }
    // The demo clips changed the project, so the engine gets a fresh snapshot.
    sync_engine_snapshot(app);
  } else {
    set_status(app, toolkit::tr(app.settings.language, kReadyText), kStatusInfo);
  }
  // After a blank or demo start, the tour starts from its first step when the wizard's state asks
  // for it.
  if (state.follow_with_tour != 0) {
    app.overlay.tour_step = 0;
    app.overlay.tour_state = kTourRunning;
  }
}

void apply_tool_window_report(App& app, ModalState copy, const ToolWindowReport& report,
                              bool close_button) {
  // In the frame of the click, before the window's action or its write-back.
  run_tool_window_requests(app, report);
  if (report.refresh_devices) {
    // Into the window's own copy, which is written back below.
    list_devices_into(app.audio.engine, copy);
  }
  // When apply and close arrive in one frame, apply wins and the action runs on the copy.
  if (report.apply) {
    // The window closes first: an action may open another one.
    close_modal(app);
    run_tool_window_action(app, copy);
  } else if (close_button || report.close) {
    close_modal(app);
  } else {
    // Carries the panel's edits and any refreshed device lists into the next frame.
    app.overlay.modal = std::move(copy);
  }
  // Handled after the window's fate is decided, so a plug-in pick is added even when the browser
  // closed this frame.
  if (report.rescan) {
    spawn_au_scan(app);
  }
  if (report.plugin_pick) {
    add_plugin(app, *report.plugin_pick);
  }
}

void apply_update_window_report(App& app, const UpdateWindowReport& report) {
  UpdateGroup& u = app.update;
  // Close takes precedence over everything, and checking again over installing.
  if (report.close) {
    close_modal_on_request(app);
    return;
  }
  if (report.check_again) {
    if (app.hooks.spawn_update_check) {
      app.hooks.spawn_update_check(app, true);
    }
    return;
  }
  // Installation needs a finished check with a download URL and no install already running.
  if (report.install && u.update_check && !u.update_install_in_flight &&
      !u.update_check->download_url.empty()) {
    // Set before the hook, so presses in later frames are ignored while this one runs; the old
    // error and status are cleared so the window shows the new attempt.
    u.update_install_in_flight = true;
    u.update_error.reset();
    u.update_install_status.reset();
    if (app.hooks.start_update_download) {
      app.hooks.start_update_download(app, u.update_check->download_url, u.update_check->sha256,
                                      u.update_check->latest_version);
    }
  }
}

// Unfixed sizes give only a width cap and fit the content's height: the devices window grows to at
// most 540 points wide, other tool windows to 450.
ToolWindowSize tool_window_size(const ModalState& modal) {
  if (std::holds_alternative<AudioDevicesModal>(modal)) {
    return ToolWindowSize{540.0f, 0.0f, false};
  }
  if (std::holds_alternative<AudioUnitBrowserModal>(modal)) {
    return ToolWindowSize{580.0f, 500.0f, true};
  }
  if (std::holds_alternative<ShortcutsCheatSheetModal>(modal)) {
    return ToolWindowSize{720.0f, 560.0f, true};
  }
  return ToolWindowSize{450.0f, 0.0f, false};
}

std::string_view modal_title(const ModalState& modal, toolkit::Language language) {
  if (std::holds_alternative<SoftwareUpdateModal>(modal)) {
    return toolkit::tr(language, kSoftwareUpdateTitle);
  }
  // The onboarding wizard and the empty state have no title.
  if (!is_tool_window(modal)) {
    return {};
  }
  return toolkit::tr(language, kToolWindowTitles[modal.index() - 1]);
}

void show_modals(App& app, toolkit::FrameInput& input) {
  // A required update allows nothing else, every frame.
  force_required_update(app);
  const ModalState& modal = app.overlay.modal;
  // The three paths are exclusive: one window is drawn per frame.
  if (std::holds_alternative<std::monostate>(modal)) {
    return;
  }
  if (std::holds_alternative<LanguageOnboardingModal>(modal)) {
    show_onboarding(app, input);
  } else if (std::holds_alternative<SoftwareUpdateModal>(modal)) {
    show_update_window(app);
  } else {
    show_tool_window(app, input);
  }
}

void install_modal_layer(ShellHooks& hooks) {
  // Both layers are reached only through these hooks; the tour overlay is drawn by
  // show_quick_tour.
  hooks.show_modals = [](App& app, toolkit::FrameInput& input) { show_modals(app, input); };
  hooks.show_tour_overlay = [](App& app, toolkit::FrameInput& input) {
    show_quick_tour(app, input);
  };
}

std::vector<toolkit::LocalText> modal_layer_texts() {
  // Collects the tool window titles, the update title and the ready text, then the action and tour
  // tables, so every text these layers show is in one list.
  std::vector<toolkit::LocalText> all(kToolWindowTitles.begin(), kToolWindowTitles.end());
  all.push_back(kSoftwareUpdateTitle);
  all.push_back(kReadyText);
  for (const auto& t : modal_action_texts()) {
    all.push_back(t);
  }
  for (const auto& t : quick_tour_texts()) {
    all.push_back(t);
  }
  return all;
}

}  // namespace vorlane::ui::shell
