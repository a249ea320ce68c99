#pragma once
// The effects panel in a headless ImGui context with the real fonts: a
// project, the App-side state the panel is handed, and clicks on the
// controls by the names they record ("<card title>/<control>").

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/timeline.hpp"
#include "ui/fx/fx_panel.hpp"
#include "ui/toolkit/headless.hpp"
#include "ui/toolkit/theme_palette.hpp"

namespace vorlane::ui::fx::testing {

inline model::Track make_track(std::uint64_t id, std::string name) {
  model::Track t;
  t.id = id;
  t.name = std::move(name);
  return t;
}

/// Colours of the vertices drawn inside `rect` in the last frame.
inline std::set<ImU32> colours_in(const ImDrawData* data, const ImRect& rect) {
  std::set<ImU32> out;
  for (int l = 0; data != nullptr && l < data->CmdListsCount; ++l) {
    for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
      if (rect.Contains(v.pos)) {
        out.insert(v.col);
      }
    }
  }
  return out;
}

class FxPanelHarness {
 public:
  explicit FxPanelHarness(ImVec2 display = ImVec2(330.0f, 1400.0f), bool dark = false)
      : ui(display, toolkit::Language::En, texts()), palette(toolkit::theme_palette(dark)) {}

  static std::vector<toolkit::LocalText> texts() { return fx_panel_texts(); }

  /// One frame of the panel; its request is kept in `actions`.
  void frame() {
    ui.frame([this](toolkit::FrameInput&) { run(); });
  }
  /// Press and release on a control: three frames.
  void click(const std::string& name) {
    const ImRect* r = rect(name);
    ASSERT_NE(r, nullptr) << name;
    ui.click(r->GetCenter(), [this](toolkit::FrameInput&) { run(); });
  }
  /// Press at `at` and release there.
  void click_at(ImVec2 at) {
    ui.click(at, [this](toolkit::FrameInput&) { run(); });
  }
  /// Press at `from`, move in `steps` frames to `to`, release.
  void drag(ImVec2 from, ImVec2 to, int steps) {
    ui.drag(from, to, steps, [this](toolkit::FrameInput&) { run(); });
  }
  const ImRect* rect(const std::string& name) {
    if (ui.rect_of(name) == nullptr) {
      frame();
    }
    return ui.rect_of(name);
  }
  /// The requests of the frames since the last call.
  std::vector<std::uint8_t> take_codes() {
    std::vector<std::uint8_t> codes;
    for (const FxPanelAction& a : actions) {
      if (a.code != 255) {
        codes.push_back(a.code);
      }
    }
    actions.clear();
    return codes;
  }

  toolkit::HeadlessUi ui;
  toolkit::ThemePalette palette;
  toolkit::Language language = toolkit::Language::En;
  model::Timeline project;
  std::optional<std::uint64_t> selected;
  dsp::SpectrogramSettings spectrogram;
  bool master_tab = false;
  FxPanelSections sections = kFxPanelSectionsAtStart;
  AnalyserSnapshot readings;
  std::vector<FxPanelAction> actions;

 private:
  void run() {
    actions.push_back(show_track_fx_panel(project, palette, language, selected, spectrogram,
                                          master_tab, sections, readings));
  }
};

}  // namespace vorlane::ui::fx::testing
