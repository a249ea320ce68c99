/*
 * Builds the application's menu tree from a MenuInputs snapshot and publishes it for readers to
 * copy. A Builder keeps a stack of entry levels. Each menu function opens a level, pushes items,
 * separators and nested submenus, then closes the level into the one below under its title.
 * build_menu_tree runs the eight menu functions in bar order and takes the root level. Items whose
 * command menu_offers rejects are dropped, and shortcut texts come from fixed keys, a per-preset
 * table or window actions. The finished tree is swapped into a process-wide slot guarded by a
 * mutex.
 */
#include "ui/shell/menu_model.hpp"

// Index: accelerator texts; the builder (levels, items, filter); the eight
// menus and their shared submenus; the published menu.

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <mutex>
#include <utility>

#include "ui/shell/menu_texts.hpp"

namespace vorlane::ui::shell {
namespace {

using toolkit::Language;
using C = MenuCode;
using T = MenuText;

// ---- accelerators -----------------------------------------------------------

struct Accel {
  char key = 0;  ///< 0: none
  std::uint8_t mods = 0;
};
constexpr Accel kNoAccel{};
constexpr Accel ctrl(char k) {
  return {k, kAccelCtrl};
}
constexpr Accel ctrl_shift(char k) {
  return {k, kAccelCtrl | kAccelShift};
}
constexpr Accel alt(char k) {
  return {k, kAccelAlt};
}

// A key of zero gives an empty text; any other key goes through accelerator_text, so
// ctrl_shift('s') becomes "Ctrl+Shift+S".
std::string text_of(Accel a) {
  return a.key == 0 ? std::string{} : accelerator_text(a.key, a.mods);
}

// Rows: PresetAccelerator; columns: the four presets in their byte order.
constexpr std::array<std::array<Accel, 4>, 7> kPresetAccels{{
    {ctrl('i'), ctrl('i'), ctrl('i'), ctrl_shift('i')},  // ImportAudio
    {ctrl('e'), ctrl('e'), ctrl('e'), ctrl_shift('e')},  // ExportMixdown
    {ctrl('k'), ctrl('k'), ctrl('t'), ctrl('i')},        // SplitAtPlayhead
    {kNoAccel, kNoAccel, ctrl('b'), ctrl('b')},          // AddMarker
    {alt('l'), alt('l'), alt('l'), ctrl('l')},           // SilenceSelection
    {kNoAccel, kNoAccel, kNoAccel, ctrl('e')},           // ZoomToSelection
    {ctrl('0'), kNoAccel, ctrl('0'), ctrl('f')},         // ZoomFitAll
}};

// ---- the builder ------------------------------------------------------------

// Builds a tree level by level: a submenu's builder opens a level, pushes its
// entries and closes it under its title into the level below.
class Builder {
 public:
  // Out-of-range bytes fall back instead of being cast through: a language byte above 4 builds the
  // English menu, and a keymap byte above 3 uses the Vorlane preset, which keeps preset_ a valid
  // column of kPresetAccels. The root level is pushed here so that the first submenus have a level
  // to close into.
  explicit Builder(const MenuInputs& in)
      : in_(in),
        ui_(in.language <= 4 ? static_cast<Language>(in.language) : Language::En),
        preset_(in.keymap_preset <= 3 ? static_cast<KeymapPreset>(in.keymap_preset)
                                      : KeymapPreset::Vorlane) {
    levels_.emplace_back();
  }

  // Moves out the root level, which holds the top-level submenus. Clearing the stack afterwards
  // makes later pushes do nothing, so the builder is single-use.
  std::vector<MenuEntry> finish() {
    std::vector<MenuEntry> root = std::move(levels_.front());
    levels_.clear();
    return root;
  }

  const MenuInputs& in() const { return in_; }
  Language ui() const { return ui_; }
  KeymapPreset preset() const { return preset_; }
  std::string_view text(MenuText t) const { return menu_text(t, ui_); }

  // With no level open (after finish), the entry is discarded rather than pushed onto a missing
  // vector.
  void push(MenuEntry e) {
    if (!levels_.empty()) {
      levels_.back().push_back(std::move(e));
    }
  }
  void begin_submenu() { levels_.emplace_back(); }
  // Pops the innermost level as the new entry's children and pushes the entry into the level that
  // is now innermost. For example, opening File on the root gives two levels, and closing it
  // leaves the root with one more Submenu entry.
  void end_submenu(std::string_view title) {
    MenuEntry e;
    e.kind = MenuEntry::Kind::Submenu;
    e.label = title;
    if (!levels_.empty()) {
      e.children = std::move(levels_.back());
      levels_.pop_back();
    }
    push(std::move(e));
  }
  // A default-constructed entry stands for a separator.
  void separator() { push(MenuEntry{}); }

  // An item; `blank_on_focus` drops its accelerator while a text field has
  // the keyboard (those keys then edit the text, not the project).
  void item(std::string_view label, MenuCommand command, Accel accel = kNoAccel,
            bool enabled = true, bool checked = false, bool blank_on_focus = false) {
    // Commands this platform does not offer (the M4a exports and the plug-in browser) are left out
    // entirely, not shown disabled.
    if (!menu_offers(command)) {
      return;
    }
    MenuEntry e;
    e.kind = MenuEntry::Kind::Item;
    e.label = label;
    // While a text field has focus, a blank_on_focus item keeps its label, command and state but
    // shows an empty accelerator.
    if (!(blank_on_focus && in_.text_focus)) {
      e.accelerator = text_of(accel);
    }
    e.command = command;
    e.enabled = enabled;
    e.checked = checked;
    push(std::move(e));
  }
  // Looks the label up in the builder's UI language and builds a command with zero payloads.
  void item(MenuText label, MenuCode code, Accel accel = kNoAccel, bool enabled = true,
            bool checked = false, bool blank_on_focus = false) {
    item(text(label), menu_command(code), accel, enabled, checked, blank_on_focus);
  }

  // Window items carry a window action instead of a command. They skip the menu_offers filter and
  // take their shortcut text from window_action_accelerator, which is empty except for Quit and
  // full screen.
  void window_item(MenuText label, WindowAction action) {
    MenuEntry e;
    e.kind = MenuEntry::Kind::WindowItem;
    e.label = text(label);
    e.accelerator = window_action_accelerator(action);
    e.action = action;
    push(std::move(e));
  }

  // The row is the PresetAccelerator and the column is the active preset. For example,
  // SplitAtPlayhead with preset byte 3 gives ctrl('i'), shown as "Ctrl+I".
  Accel preset_accel(PresetAccelerator which) const {
    return kPresetAccels[static_cast<std::size_t>(which)][static_cast<std::size_t>(preset_)];
  }

 private:
  const MenuInputs& in_;
  Language ui_;
  KeymapPreset preset_;
  // Stack of open levels: the front is the root, and the back is the submenu being filled.
  std::vector<std::vector<MenuEntry>> levels_;
};

// ---- shared submenus ---------------------------------------------------------

// The language entries name each language in itself, in every UI language.
constexpr std::array<std::string_view, 5> kLanguageNames{
    "VI  ·  Tiếng Việt", "EN  ·  English", "JA  ·  日本語", "ZH  ·  简体中文", "KO  ·  한국어"};

// Entry i sends SetLanguage with payload byte i and is checked when the snapshot's language byte
// equals i, so the check mark follows the order of kLanguageNames.
void add_language_menu(Builder& b, std::string_view title) {
  b.begin_submenu();
  for (std::uint8_t i = 0; i < kLanguageNames.size(); ++i) {
    b.item(kLanguageNames[i], menu_command(C::SetLanguage, i), kNoAccel, true,
           b.in().language == i);
  }
  b.separator();
  b.item(T::QuickSetupGuide, C::OpenLanguageOnboarding);
  b.item(T::QuickTour, C::StartQuickTour);
  b.end_submenu(title);
}

// Entry i carries preset byte i as its payload and is checked when it equals the snapshot's preset
// byte.
void add_keymap_menu(Builder& b, std::string_view title) {
  b.begin_submenu();
  for (std::uint8_t i = 0; i < toolkit::kKeymapPresetCount; ++i) {
    b.item(toolkit::keymap_preset_name(toolkit::keymap_preset_of(i)),
           menu_command(C::SetKeymapPreset, i), kNoAccel, true, b.in().keymap_preset == i);
  }
  b.end_submenu(title);
}

// Both selection exports share one enabled flag chosen by the caller; the File menu passes the
// time-selection state.
void add_export_menu_items(Builder& b, std::string_view title, bool enabled) {
  b.begin_submenu();
  b.item("WAV 24-bit…", menu_command(C::ExportSelectionWav24), kNoAccel, enabled);
  b.item("FLAC 24-bit…", menu_command(C::ExportSelectionFlac24), kNoAccel, enabled);
  b.end_submenu(title);
}

void add_input_device_menu(Builder& b, std::string_view title) {
  const MenuInputs& in = b.in();
  b.begin_submenu();
  // With no input devices, a single disabled placeholder fills the submenu instead of leaving it
  // empty.
  if (in.input_device_names.empty()) {
    b.item(T::NoMicrophone, C::RefreshAudioDevices, kNoAccel, false);
  }
  // At most kMenuDeviceLimit devices are listed. Each item carries its list position in the 64-bit
  // payload, and its check mark comes from comparing names with the current input device.
  for (std::size_t i = 0; i < in.input_device_names.size() && i < kMenuDeviceLimit; ++i) {
    const std::string& name = in.input_device_names[i];
    b.item(name, menu_command(C::SelectInputDevice, 0, i), kNoAccel, true,
           in.input_device && *in.input_device == name);
  }
  b.end_submenu(title);
}

// ---- the eight menus -----------------------------------------------------------

void add_product_menu(Builder& b) {
  b.begin_submenu();
  b.item(T::CheckForUpdates, C::CheckForUpdates);
  b.separator();
  b.item(T::AudioDevicesWasapi, C::OpenAudioDevices, ctrl(','));
  add_language_menu(b, b.text(T::Language));
  add_keymap_menu(b, b.text(T::KeymapPresetProduct));
  b.item(T::KeyboardShortcutsProduct, C::ToggleShortcutCheatSheet, ctrl('/'));
  b.item(T::QuickSetupGuide, C::OpenLanguageOnboarding);
  b.item(T::QuickTour, C::StartQuickTour);
  b.separator();
  b.separator();
  b.separator();
  b.window_item(T::QuitVorlane, WindowAction::Quit);
  b.end_submenu("Vorlane");
}

// Mixdown and stem exports are enabled only when the project has tracks, and their extra formats
// sit in nested submenus.
void add_file_menu(Builder& b) {
  const MenuInputs& in = b.in();
  const bool tracks = in.has_tracks;
  b.begin_submenu();
  b.item(T::NewProject, C::NewProject, ctrl('n'));
  b.item(T::NewAudioTrack, C::NewAudioTrack, ctrl_shift('n'));
  b.item(T::OpenProject, C::OpenProject, ctrl('o'));
  b.item(T::ImportAudio, C::ImportAudio, b.preset_accel(PresetAccelerator::ImportAudio));
  b.item(T::LoadDemoSession, C::LoadDemoSession);
  b.separator();
  b.item(T::SaveProject, C::SaveProject, ctrl('s'));
  b.item(T::SaveProjectAs, C::SaveProjectAs, ctrl_shift('s'));
  b.separator();
  b.item(T::ExportMixdownWav24, C::ExportMixdownWav24,
         b.preset_accel(PresetAccelerator::ExportMixdown), tracks);

  b.begin_submenu();
  b.item("WAV 16-bit (CD Standard)…", menu_command(C::ExportMixdownWav16), kNoAccel, tracks);
  b.item("WAV 32-bit Float (Mastering)…", menu_command(C::ExportMixdownWav32), kNoAccel, tracks);
  b.item("FLAC 24-bit (Lossless)…", menu_command(C::ExportMixdownFlac24), kNoAccel, tracks);
  b.end_submenu(b.text(T::ExportOtherFormats));

  add_export_menu_items(b, b.text(T::ExportSelection), in.has_time_selection);

  b.begin_submenu();
  b.item("Stems → WAV 24-bit…", menu_command(C::ExportStemsWav24), kNoAccel, tracks);
  b.item("Stems → FLAC 24-bit…", menu_command(C::ExportStemsFlac24), kNoAccel, tracks);
  b.end_submenu(b.text(T::ExportTrackStems));

  // With markers present, the label is a translated format string filled with the count, which is
  // why fmt::runtime is needed. Without markers, the plain label is shown disabled.
  if (in.marker_count > 0) {
    b.item(fmt::format(fmt::runtime(b.text(T::ExportByMarkersCount)), in.marker_count),
           menu_command(C::ExportMarkerSegments));
  } else {
    b.item(T::ExportByMarkers, C::ExportMarkerSegments, kNoAccel, false);
  }
  b.end_submenu(b.text(T::File));
}

void add_edit_menu(Builder& b) {
  const MenuInputs& in = b.in();
  const bool tracks = in.has_tracks;
  const bool sel = in.has_time_selection;
  b.begin_submenu();
  // Items passing true for blank_on_focus use keys a text field also needs, such as Ctrl+Z and
  // Ctrl+C, so their shortcut text is hidden while typing.
  b.item(T::Undo, C::Undo, ctrl('z'), in.can_undo, false, true);
  b.item(T::Redo, C::Redo, ctrl_shift('z'), in.can_redo, false, true);
  b.separator();
  b.item(T::Cut, C::CutSelection, ctrl('x'), sel, false, true);
  b.item(T::Copy, C::CopySelection, ctrl('c'), sel, false, true);
  b.item(T::PasteAtPlayhead, C::PasteAtPlayhead, ctrl('v'), true, false, true);
  b.item(T::DuplicateClip, C::DuplicateClip, ctrl('d'), tracks, false, true);
  b.item(T::DeleteSelection, C::DeleteSelection, kNoAccel, tracks);
  b.item(T::RippleDelete, C::RippleDeleteSelection, kNoAccel, sel);
  b.item(T::SelectAll, C::SelectAll, ctrl('a'), tracks, false, true);
  b.separator();
  b.item(T::SplitAtPlayhead, C::SplitAtPlayhead, b.preset_accel(PresetAccelerator::SplitAtPlayhead),
         tracks);
  b.item(T::TrimStart, C::TrimClipStartToPlayhead, kNoAccel, tracks);
  b.item(T::TrimEnd, C::TrimClipEndToPlayhead, kNoAccel, tracks);
  b.item(T::FadeInToPlayhead, C::FadeInToPlayhead, kNoAccel, tracks);
  b.item(T::FadeOutFromPlayhead, C::FadeOutFromPlayhead, kNoAccel, tracks);
  b.separator();
  // The marker shortcut comes from the preset table and is empty for the first two presets.
  b.item(T::AddMarker, C::AddMarkerAtPlayhead, b.preset_accel(PresetAccelerator::AddMarker));
  b.item(T::ToggleAutomation, C::ToggleVolumeAutomation, kNoAccel, tracks);
  b.separator();
  b.item(T::AutoCrossfade, C::ToggleAutoCrossfade, kNoAccel, true, in.auto_crossfade);
  b.item(T::SnapZeroCrossing, C::ToggleSnapZeroCrossing, kNoAccel, true, in.snap_zero_crossing);
  b.end_submenu(b.text(T::Edit));
}

void add_effect_menu(Builder& b) {
  const bool tracks = b.in().has_tracks;
  b.begin_submenu();
  b.item(T::MasterBus, C::OpenMasterBus, ctrl('2'));
  b.separator();
  b.item(T::LoudnessNormalize, C::NormalizeLoudness, kNoAccel, tracks);
  b.item(T::TruncateSilence, C::TruncateSilence, kNoAccel, tracks);
  b.separator();
  b.item(T::ChangeTempo, C::ChangeTempo, kNoAccel, tracks);
  b.item(T::ChangePitch, C::ChangePitch, kNoAccel, tracks);
  b.item(T::ChangeSpeed, C::ChangeSpeed, kNoAccel, tracks);
  b.separator();
  b.item(T::Amplify, C::Amplify, kNoAccel, tracks);
  b.item(T::PeakNormalize, C::NormalizePeak, kNoAccel, tracks);
  b.separator();
  b.item(T::FadeInEqualPower, C::EffectFadeIn, kNoAccel, tracks);
  b.item(T::FadeOutEqualPower, C::EffectFadeOut, kNoAccel, tracks);
  b.item(T::Reverse, C::EffectReverse, kNoAccel, tracks);
  b.item(T::SilenceSelection, C::EffectSilence, b.preset_accel(PresetAccelerator::SilenceSelection),
         tracks, false, true);
  b.item(T::InvertPolarity, C::EffectInvert, kNoAccel, tracks);
  b.item(T::RemoveDcOffset, C::EffectRemoveDcOffset, kNoAccel, tracks);
  b.separator();
  b.item(T::CaptureNoiseProfile, C::CaptureNoiseProfile, kNoAccel, tracks);
  // Noise reduction stays disabled until a noise profile exists, which the capture item above
  // produces.
  b.item(T::ReduceNoise, C::ApplyNoiseReduction, kNoAccel, b.in().has_noise_profile);
  b.end_submenu(b.text(T::Effect));
}

void add_generate_menu(Builder& b) {
  b.begin_submenu();
  b.item(T::Tone, C::GenerateTone);
  b.item(T::Chirp, C::GenerateChirp);
  b.item(T::WhiteNoise, C::GenerateNoise);
  b.item(T::Silence2s, C::GenerateSilence);
  b.end_submenu(b.text(T::Generate));
}

void add_audio_menu(Builder& b) {
  const MenuInputs& in = b.in();
  b.begin_submenu();
  b.item(T::AudioDevicesSettings, C::OpenAudioDevices);
  b.item(T::PlayTestSound, C::PlayTestChime);
  b.item(T::RefreshDevices, C::RefreshAudioDevices);
  b.separator();
  // Following the default output is its own checkable item. A named output is checked only when
  // following is off and its name matches the current output device.
  b.item(T::FollowDefaultOutput, C::UseDefaultOutput, kNoAccel, true, in.follow_default_output);
  for (std::size_t i = 0; i < in.output_device_names.size() && i < kMenuDeviceLimit; ++i) {
    const std::string& name = in.output_device_names[i];
    const bool checked = !in.follow_default_output && in.output_device && *in.output_device == name;
    b.item(fmt::format("Output: {}", name), menu_command(C::SelectOutputDevice, 0, i), kNoAccel,
           true, checked);
  }
  b.separator();
  add_input_device_menu(b, b.text(T::InputDevices));
  b.separator();
  b.item(T::MonoCheck, C::ToggleMonoMonitor, kNoAccel, true, in.mono_monitor);
  b.end_submenu(b.text(T::Audio));
}

void add_view_menu(Builder& b) {
  const MenuInputs& in = b.in();
  b.begin_submenu();
  b.item(T::ZoomIn, C::ZoomIn, ctrl('='));
  b.item(T::ZoomOut, C::ZoomOut, ctrl('-'));
  b.item(T::ZoomToSelection, C::ZoomToSelectionOrFit,
         b.preset_accel(PresetAccelerator::ZoomToSelection));
  b.item(T::ZoomFitAll, C::ZoomFitAll, b.preset_accel(PresetAccelerator::ZoomFitAll));
  b.separator();
  b.item(T::ShowFxPanel, C::ToggleFxPanel, ctrl('\\'), true, in.fx_panel_open);
  b.item(T::AutoScroll, C::ToggleAutoScroll, kNoAccel, true, in.follow_playhead);
  b.item(T::SmartSnap, C::ToggleSmartSnap, kNoAccel, true, in.smart_snap);
  b.item(T::DarkMode, C::ToggleDarkMode, kNoAccel, true, in.dark_theme);
  b.separator();
  add_language_menu(b, b.text(T::Language));
  add_keymap_menu(b, b.text(T::KeymapPresetView));
  b.item(T::KeyboardShortcutsView, C::ToggleShortcutCheatSheet);
  b.item(T::QuickSetupGuide, C::OpenLanguageOnboarding);
  b.item(T::QuickTour, C::StartQuickTour);
  b.end_submenu(b.text(T::View));
}

void add_window_menu(Builder& b) {
  b.begin_submenu();
  b.window_item(T::Minimize, WindowAction::Minimize);
  b.window_item(T::WindowZoom, WindowAction::Zoom);
  b.separator();
  b.window_item(T::EnterFullScreen, WindowAction::EnterFullScreen);
  b.separator();
  b.end_submenu(b.text(T::Window));
}

// ---- the published menu ----------------------------------------------------------

struct PublishedMenu {
  std::mutex lock;
  std::vector<MenuEntry> entries;
};

// The function-local static is constructed once, on first call, with thread-safe initialization,
// so every publisher and reader uses the same instance.
PublishedMenu& app_menu() {
  // The process-wide published menu, created on first use.
  static PublishedMenu menu;
  return menu;
}

}  // namespace

// Decides by the command code alone; the payloads are ignored.
bool menu_offers(const MenuCommand& command) noexcept {
  switch (static_cast<C>(command.code)) {
    case C::ExportMixdownM4a:
    case C::ExportSelectionM4a:
    case C::ExportStemsM4a:
    case C::OpenAudioUnitBrowser:
      return false;  // the encoder and the plug-in format are not on this platform
    default:
      return true;
  }
}

// Builds "Ctrl+", then either "Alt+" or "Shift+" (Alt wins when both bits are set), then the key.
// Bytes 8 and 127 read "Del", 27 reads "Esc", 32 reads "Space", and any other key is upper-cased,
// so '=' with Ctrl gives "Ctrl+=".
std::string accelerator_text(std::optional<char> key, std::uint8_t modifiers) {
  if (!key) {
    return {};
  }
  std::string out;
  if ((modifiers & kAccelCtrl) != 0) {
    out += "Ctrl+";
  }
  if ((modifiers & kAccelAlt) != 0) {
    out += "Alt+";
  } else if ((modifiers & kAccelShift) != 0) {
    out += "Shift+";
  }
  const auto byte = static_cast<unsigned char>(*key);
  switch (byte) {
    case 8:
    case 127:
      out += "Del";
      break;
    case 27:
      out += "Esc";
      break;
    case 32:
      out += "Space";
      break;
    default:
      out += static_cast<char>(std::toupper(byte));
      break;
  }
  return out;
}

// Unlike the builder's own lookup, an out-of-range row or preset returns an empty string instead
// of indexing the table.
std::string preset_accelerator_text(PresetAccelerator which, KeymapPreset preset) {
  const auto p = static_cast<std::size_t>(preset);
  const auto w = static_cast<std::size_t>(which);
  if (w >= kPresetAccels.size() || p >= 4) {
    return {};
  }
  return text_of(kPresetAccels[w][p]);
}

std::string_view window_action_accelerator(WindowAction action) noexcept {
  switch (action) {
    case WindowAction::Quit:
      return "Alt+F4";
    case WindowAction::EnterFullScreen:
      return "F11";
    default:
      return {};
  }
}

// Returns the root level, whose eight Submenu entries keep the order of these calls.
std::vector<MenuEntry> build_menu_tree(const MenuInputs& inputs) {
  Builder b(inputs);
  add_product_menu(b);
  add_file_menu(b);
  add_edit_menu(b);
  add_effect_menu(b);
  add_generate_menu(b);
  add_audio_menu(b);
  add_view_menu(b);
  add_window_menu(b);
  return b.finish();
}

void build_app_menu(const MenuInputs& inputs) {
  publish_app_menu(build_menu_tree(inputs));
}

// Readers holding the lock see either the whole old tree or the whole new one, never a mix.
void publish_app_menu(std::vector<MenuEntry> menu) {
  PublishedMenu& m = app_menu();
  {
    std::lock_guard guard(m.lock);
    m.entries.swap(menu);
  }
  // `menu` now holds the old tree; it is freed here, outside the lock.
}

// Returns a copy made under the lock, so the caller can walk it while a newer tree is being
// published.
std::vector<MenuEntry> copy_app_menu() {
  PublishedMenu& m = app_menu();
  std::lock_guard guard(m.lock);
  return m.entries;
}

}  // namespace vorlane::ui::shell
