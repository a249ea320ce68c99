/*
 * Builds the application menu tree from a MenuInputs snapshot and publishes it for drawing. A
 * Builder keeps a stack of levels: each add_*_menu function opens a level, adds items and
 * separators, and closes it as a titled submenu in the level below. build_menu_tree runs the eight
 * menu functions in a fixed order, which sets the menu bar's order, and can then disable
 * everything except saving. publish_app_menu swaps the finished tree into a mutex-guarded shared
 * pointer, and readers copy that pointer. Accelerator texts, including those that depend on the
 * keymap preset, come from a shared table.
 */
#include "ui/shell/commands/menu_model.hpp"

// Index: accelerator texts; the builder (levels, items, filter); the eight
// menus and their shared submenus; the published menu.

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <mutex>
#include <utility>

#include "ui/shell/commands/menu_texts.hpp"
#include "ui/toolkit/local_format.hpp"

namespace vorlane::ui::shell {
namespace {

using toolkit::Language;
using C = MenuCode;
using T = MenuText;

// ---- accelerators -----------------------------------------------------------

struct Accel {
  char key = 0;  ///< 0: none
  // A bit set of the kAccel* flags, formatted by accelerator_text.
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

// A key of 0 gives an empty string, so no lone "Ctrl+" appears. Otherwise, for example, ctrl('k')
// gives "Ctrl+K".
std::string text_of(Accel a) {
  return a.key == 0 ? std::string{} : accelerator_text(a.key, a.mods);
}

// Rows: PresetAccelerator; columns: the four presets in their byte order.
constexpr std::array<std::array<Accel, 4>, 7> kPresetAccels{{
    {ctrl('i'), ctrl('i'), ctrl('i'), ctrl_shift('i')},  // ImportAudio
    {ctrl('e'), ctrl('e'), ctrl('e'), ctrl_shift('e')},  // ExportMixdown
    {ctrl('k'), ctrl('k'), ctrl('t'), ctrl('i')},        // SplitAtPlayhead
    {kNoAccel, kNoAccel, ctrl('b'), ctrl('b')},          // AddMarker
    {alt('l'), kNoAccel, alt('l'), ctrl('l')},    // SilenceSelection (⌥L loops under Premiere)
    {kNoAccel, kNoAccel, kNoAccel, ctrl('e')},    // ZoomToSelection
    {ctrl('0'), kNoAccel, ctrl('0'), ctrl('f')},  // ZoomFitAll
}};

// ---- the builder ------------------------------------------------------------

// Builds a tree level by level: a submenu's builder opens a level, pushes its
// entries and closes it under its title into the level below.
class Builder {
 public:
  // A language byte above 4 falls back to English, and a preset byte above 3 falls back to
  // Vorlane. This keeps preset_accel's column index within the table's four columns. The root
  // level is pushed here, so entries can be added before any submenu opens.
  explicit Builder(const MenuInputs& in)
      : in_(in),
        ui_(in.language <= 4 ? static_cast<Language>(in.language) : Language::En),
        preset_(in.keymap_preset <= 3 ? static_cast<KeymapPreset>(in.keymap_preset)
                                      : KeymapPreset::Vorlane) {
    menu_build_stack.emplace_back();
  }

  // The root is the stack's first level. Any level left open by an unmatched begin_submenu is
  // thrown away with the rest of the stack. After this the stack is empty, and later pushes are
  // ignored.
  std::vector<MenuEntry> finish() {
    std::vector<MenuEntry> root = std::move(menu_build_stack.front());
    menu_build_stack.clear();
    return root;
  }

  const MenuInputs& in() const { return in_; }
  Language ui() const { return ui_; }
  KeymapPreset preset() const { return preset_; }
  std::string_view text(MenuText t) const { return menu_text(t, ui_); }

  // Appends to the innermost open level; with no level open the entry is dropped.
  void push_menu_entry(MenuEntry e) {
    if (!menu_build_stack.empty()) {
      menu_build_stack.back().push_back(std::move(e));
    }
  }
  void begin_submenu() { menu_build_stack.emplace_back(); }
  // Moves the innermost level into the children of a new Submenu entry, then adds that entry to
  // the level now on top, its parent. Each begin_submenu therefore needs exactly one end_submenu
  // after its entries.
  void end_submenu(std::string_view title) {
    MenuEntry e;
    e.kind = MenuEntry::Kind::Submenu;
    e.label = title;
    if (!menu_build_stack.empty()) {
      e.children = std::move(menu_build_stack.back());
      menu_build_stack.pop_back();
    }
    push_menu_entry(std::move(e));
  }
  // A separator is a default-constructed entry.
  void separator() { push_menu_entry(MenuEntry{}); }

  // An item; `blank_on_focus` drops its accelerator while a text field has
  // the keyboard (those keys then edit the text, not the project).
  void add_menu_item(std::string_view label, MenuCommand command, Accel accel = kNoAccel,
                     bool enabled = true, bool checked = false, bool blank_on_focus = false) {
    // An item for a command menu_offers rejects is left out quietly, so the menu functions can
    // list every command the same way.
    if (!menu_offers(command)) {
      return;
    }
    MenuEntry e;
    e.kind = MenuEntry::Kind::Item;
    e.label = label;
    // The accelerator is blanked only when the item asks for it and a text field has focus at the
    // moment of building.
    if (!(blank_on_focus && in_.text_input_focused)) {
      e.accelerator = text_of(accel);
    }
    e.command = command;
    e.enabled = enabled;
    e.checked = checked;
    push_menu_entry(std::move(e));
  }
  void add_menu_item(MenuText label, MenuCode code, Accel accel = kNoAccel, bool enabled = true,
                     bool checked = false, bool blank_on_focus = false) {
    // The MenuText overload looks up the label in the builder's UI language and wraps the code
    // with empty payloads.
    add_menu_item(text(label), menu_command(code), accel, enabled, checked, blank_on_focus);
  }

  // Window items skip menu_offers and have no enabled or checked state. Their accelerator text
  // comes from window_action_accelerator, e.g. Quit shows "Alt+F4".
  void add_window_item(MenuText label, WindowAction action) {
    MenuEntry e;
    e.kind = MenuEntry::Kind::WindowItem;
    e.label = text(label);
    e.accelerator = window_action_accelerator(action);
    e.action = action;
    push_menu_entry(std::move(e));
  }

  Accel preset_accel(PresetAccelerator which) const {
    // Example: SplitAtPlayhead with preset byte 2 reads ctrl('t') and shows "Ctrl+T".
    return kPresetAccels[static_cast<std::size_t>(which)][static_cast<std::size_t>(preset_)];
  }

 private:
  // A reference: the inputs must outlive the builder, as they do inside build_menu_tree.
  const MenuInputs& in_;
  Language ui_;
  KeymapPreset preset_;
  std::vector<std::vector<MenuEntry>> menu_build_stack;
};

// ---- shared submenus ---------------------------------------------------------

// The language entries name each language in itself, in every UI language.
constexpr std::array<std::string_view, 5> kLanguageNames{
    "VI  ·  Tiếng Việt", "EN  ·  English", "JA  ·  日本語", "ZH  ·  简体中文", "KO  ·  한국어"};

// Each language item carries its index as the argument byte and is checked when it matches
// in.language. A language byte above 4 checks no item, though the labels fall back to English.
void add_language_menu(Builder& b, std::string_view title) {
  b.begin_submenu();
  for (std::uint8_t i = 0; i < kLanguageNames.size(); ++i) {
    b.add_menu_item(kLanguageNames[i], menu_command(C::SetLanguage, i), kNoAccel, true,
                    b.in().language == i);
  }
  b.separator();
  b.add_menu_item(T::QuickSetupGuide, C::OpenLanguageOnboarding);
  b.add_menu_item(T::QuickTour, C::StartQuickTour);
  b.end_submenu(title);
}

void add_keymap_menu(Builder& b, std::string_view title) {
  b.begin_submenu();
  // One item per keymap preset, with the preset's byte as the argument; the one matching
  // in.keymap_preset is checked.
  for (std::uint8_t i = 0; i < toolkit::kKeymapPresetCount; ++i) {
    b.add_menu_item(toolkit::keymap_preset_name(toolkit::keymap_preset_of(i)),
                    menu_command(C::SetKeymapPreset, i), kNoAccel, true, b.in().keymap_preset == i);
  }
  b.end_submenu(title);
}

// Both selection formats share one enabled flag, which the file menu passes from
// has_time_selection.
void add_export_menu_items(Builder& b, std::string_view title, bool enabled) {
  b.begin_submenu();
  b.add_menu_item("WAV 24-bit…", menu_command(C::ExportSelectionWav24), kNoAccel, enabled);
  b.add_menu_item("FLAC 24-bit…", menu_command(C::ExportSelectionFlac24), kNoAccel, enabled);
  b.end_submenu(title);
}

void add_input_device_menu(Builder& b, std::string_view title) {
  const MenuInputs& in = b.in();
  b.begin_submenu();
  // With no input devices, the submenu holds one disabled placeholder rather than being left
  // empty.
  if (in.input_device_names.empty()) {
    b.add_menu_item(T::NoMicrophone, C::RefreshAudioDevices, kNoAccel, false);
  }
  // At most kMenuDeviceLimit devices are listed. The payload is the position in this snapshot's
  // list. An item is checked by name, so two devices with the same name would both show as
  // checked.
  for (std::size_t i = 0; i < in.input_device_names.size() && i < kMenuDeviceLimit; ++i) {
    const std::string& name = in.input_device_names[i];
    b.add_menu_item(name, menu_command(C::SelectInputDevice, 0, i), kNoAccel, true,
                    in.current_input_device && *in.current_input_device == name);
  }
  b.end_submenu(title);
}

// ---- the eight menus -----------------------------------------------------------

void add_product_menu(Builder& b) {
  b.begin_submenu();
  // The product menu's title is the fixed word "Vorlane", not a translated text.
  b.add_menu_item(T::CheckForUpdates, C::CheckForUpdates);
  b.separator();
  b.add_menu_item(T::AudioDevicesWasapi, C::OpenAudioDevices, ctrl(','));
  add_language_menu(b, b.text(T::Language));
  add_keymap_menu(b, b.text(T::KeymapPresetProduct));
  b.add_menu_item(T::KeyboardShortcutsProduct, C::ToggleShortcutCheatSheet, ctrl('/'));
  b.add_menu_item(T::QuickSetupGuide, C::OpenLanguageOnboarding);
  b.add_menu_item(T::QuickTour, C::StartQuickTour);
  b.separator();
  b.separator();
  b.separator();
  b.add_window_item(T::QuitVorlane, WindowAction::Quit);
  b.end_submenu("Vorlane");
}

void add_file_menu(Builder& b) {
  const MenuInputs& in = b.in();
  const bool tracks = in.has_tracks;
  b.begin_submenu();
  b.add_menu_item(T::NewProject, C::NewProject, ctrl('n'));
  b.add_menu_item(T::NewAudioTrack, C::NewAudioTrack, ctrl_shift('n'));
  b.add_menu_item(T::OpenProject, C::OpenProject, ctrl('o'));
  b.add_menu_item(T::ImportAudio, C::ImportAudio, b.preset_accel(PresetAccelerator::ImportAudio));
  b.add_menu_item(T::LoadDemoSession, C::LoadDemoSession);
  b.separator();
  b.add_menu_item(T::SaveProject, C::SaveProject, ctrl('s'));
  b.add_menu_item(T::SaveProjectAs, C::SaveProjectAs, ctrl_shift('s'));
  b.separator();
  // The mixdown exports, the extra formats and the stems are all disabled when the project has no
  // tracks.
  b.add_menu_item(T::ExportMixdownWav24, C::ExportMixdownWav24,
                  b.preset_accel(PresetAccelerator::ExportMixdown), tracks);

  b.begin_submenu();
  b.add_menu_item("WAV 16-bit (CD Standard)…", menu_command(C::ExportMixdownWav16), kNoAccel,
                  tracks);
  b.add_menu_item("WAV 32-bit Float (Mastering)…", menu_command(C::ExportMixdownWav32), kNoAccel,
                  tracks);
  b.add_menu_item("FLAC 24-bit (Lossless)…", menu_command(C::ExportMixdownFlac24), kNoAccel,
                  tracks);
  b.end_submenu(b.text(T::ExportOtherFormats));

  add_export_menu_items(b, b.text(T::ExportSelection), in.has_time_selection);

  b.begin_submenu();
  b.add_menu_item("Stems → WAV 24-bit…", menu_command(C::ExportStemsWav24), kNoAccel, tracks);
  b.add_menu_item("Stems → FLAC 24-bit…", menu_command(C::ExportStemsFlac24), kNoAccel, tracks);
  b.end_submenu(b.text(T::ExportTrackStems));

  // With markers, the label has the count filled in, e.g. 3 markers put 3 into the
  // ExportByMarkersCount text. Without markers, a plain label is shown disabled.
  if (in.marker_count > 0) {
    b.add_menu_item(toolkit::fill_text(b.text(T::ExportByMarkersCount), in.marker_count),
                    menu_command(C::ExportMarkerSegments));
  } else {
    b.add_menu_item(T::ExportByMarkers, C::ExportMarkerSegments, kNoAccel, false);
  }
  b.end_submenu(b.text(T::File));
}

void add_edit_menu(Builder& b) {
  const MenuInputs& in = b.in();
  const bool tracks = in.has_tracks;
  const bool sel = in.has_time_selection;
  b.begin_submenu();
  // Undo, redo and the clipboard items pass blank_on_focus, so their Ctrl keys are not shown while
  // a text field owns the keyboard.
  b.add_menu_item(T::Undo, C::Undo, ctrl('z'), in.can_undo, false, true);
  b.add_menu_item(T::Redo, C::Redo, ctrl_shift('z'), in.can_redo, false, true);
  b.separator();
  b.add_menu_item(T::Cut, C::CutSelection, ctrl('x'), sel, false, true);
  b.add_menu_item(T::Copy, C::CopySelection, ctrl('c'), sel, false, true);
  // Paste is always enabled, whatever the selection or tracks.
  b.add_menu_item(T::PasteAtPlayhead, C::PasteAtPlayhead, ctrl('v'), true, false, true);
  b.add_menu_item(T::DuplicateClip, C::DuplicateClip, ctrl('d'), tracks, false, true);
  b.add_menu_item(T::DeleteSelection, C::DeleteSelection, kNoAccel, tracks);
  b.add_menu_item(T::RippleDelete, C::RippleDeleteSelection, kNoAccel, sel);
  b.add_menu_item(T::SelectAll, C::SelectAll, ctrl('a'), tracks, false, true);
  b.separator();
  b.add_menu_item(T::SplitAtPlayhead, C::SplitAtPlayhead,
                  b.preset_accel(PresetAccelerator::SplitAtPlayhead), tracks);
  b.add_menu_item(T::TrimStart, C::TrimClipStartToPlayhead, kNoAccel, tracks);
  b.add_menu_item(T::TrimEnd, C::TrimClipEndToPlayhead, kNoAccel, tracks);
  b.add_menu_item(T::FadeInToPlayhead, C::FadeInToPlayhead, kNoAccel, tracks);
  b.add_menu_item(T::FadeOutFromPlayhead, C::FadeOutFromPlayhead, kNoAccel, tracks);
  b.separator();
  b.add_menu_item(T::AddMarker, C::AddMarkerAtPlayhead,
                  b.preset_accel(PresetAccelerator::AddMarker));
  b.add_menu_item(T::ToggleAutomation, C::ToggleVolumeAutomation, kNoAccel, tracks);
  b.separator();
  // The check marks mirror the inputs, so the menu is rebuilt whenever these flags change.
  b.add_menu_item(T::AutoCrossfade, C::ToggleAutoCrossfade, kNoAccel, true, in.auto_crossfade);
  b.add_menu_item(T::SnapZeroCrossing, C::ToggleSnapZeroCrossing, kNoAccel, true,
                  in.snap_zero_crossing);
  b.end_submenu(b.text(T::Edit));
}

void add_effect_menu(Builder& b) {
  const bool tracks = b.in().has_tracks;
  b.begin_submenu();
  b.add_menu_item(T::MasterBus, C::OpenMasterBus, ctrl('2'));
  b.separator();
  b.add_menu_item(T::LoudnessNormalize, C::NormalizeLoudness, kNoAccel, tracks);
  b.add_menu_item(T::TruncateSilence, C::TruncateSilence, kNoAccel, tracks);
  b.separator();
  b.add_menu_item(T::ChangeTempo, C::ChangeTempo, kNoAccel, tracks);
  b.add_menu_item(T::ChangePitch, C::ChangePitch, kNoAccel, tracks);
  b.add_menu_item(T::ChangeSpeed, C::ChangeSpeed, kNoAccel, tracks);
  b.separator();
  b.add_menu_item(T::Amplify, C::Amplify, kNoAccel, tracks);
  b.add_menu_item(T::PeakNormalize, C::NormalizePeak, kNoAccel, tracks);
  b.separator();
  b.add_menu_item(T::FadeInEqualPower, C::EffectFadeIn, kNoAccel, tracks);
  b.add_menu_item(T::FadeOutEqualPower, C::EffectFadeOut, kNoAccel, tracks);
  b.add_menu_item(T::Reverse, C::EffectReverse, kNoAccel, tracks);
  // Silence takes the preset-dependent accelerator, which is blanked while a text field has focus.
  b.add_menu_item(T::SilenceSelection, C::EffectSilence,
                  b.preset_accel(PresetAccelerator::SilenceSelection), tracks, false, true);
  b.add_menu_item(T::InvertPolarity, C::EffectInvert, kNoAccel, tracks);
  b.add_menu_item(T::RemoveDcOffset, C::EffectRemoveDcOffset, kNoAccel, tracks);
  b.separator();
  b.add_menu_item(T::CaptureNoiseProfile, C::CaptureNoiseProfile, kNoAccel, tracks);
  // Noise reduction depends on a captured profile, not on the project having tracks.
  b.add_menu_item(T::ReduceNoise, C::ApplyNoiseReduction, kNoAccel, b.in().has_noise_profile);
  b.end_submenu(b.text(T::Effect));
}

void add_generate_menu(Builder& b) {
  b.begin_submenu();
  b.add_menu_item(T::Tone, C::GenerateTone);
  b.add_menu_item(T::Chirp, C::GenerateChirp);
  b.add_menu_item(T::WhiteNoise, C::GenerateNoise);
  b.add_menu_item(T::Silence2s, C::GenerateSilence);
  b.end_submenu(b.text(T::Generate));
}

void add_audio_menu(Builder& b) {
  const MenuInputs& in = b.in();
  b.begin_submenu();
  b.add_menu_item(T::AudioDevicesSettings, C::OpenAudioDevices);
  b.add_menu_item(T::PlayTestSound, C::PlayTestChime);
  b.add_menu_item(T::RefreshDevices, C::RefreshAudioDevices);
  b.separator();
  b.add_menu_item(T::FollowDefaultOutput, C::UseDefaultOutput, kNoAccel, true,
                  in.follow_default_output);
  for (std::size_t i = 0; i < in.output_device_names.size() && i < kMenuDeviceLimit; ++i) {
    const std::string& name = in.output_device_names[i];
    // An output is checked only while the default output is not being followed. Following the
    // default checks the item above instead.
    const bool checked =
        !in.follow_default_output && in.current_output_device && *in.current_output_device == name;
    // The device name is inserted as a plain format argument, so braces or "%" in a name are shown
    // as they are.
    b.add_menu_item(fmt::format("Output: {}", name), menu_command(C::SelectOutputDevice, 0, i),
                    kNoAccel, true, checked);
  }
  b.separator();
  add_input_device_menu(b, b.text(T::InputDevices));
  b.separator();
  b.add_menu_item(T::MonoCheck, C::ToggleMonoMonitor, kNoAccel, true, in.mono_monitor);
  b.end_submenu(b.text(T::Audio));
}

void add_view_menu(Builder& b) {
  const MenuInputs& in = b.in();
  b.begin_submenu();
  b.add_menu_item(T::ZoomIn, C::ZoomIn, ctrl('='));
  b.add_menu_item(T::ZoomOut, C::ZoomOut, ctrl('-'));
  b.add_menu_item(T::ZoomToSelection, C::ZoomToSelectionOrFit,
                  b.preset_accel(PresetAccelerator::ZoomToSelection));
  b.add_menu_item(T::ZoomFitAll, C::ZoomFitAll, b.preset_accel(PresetAccelerator::ZoomFitAll));
  b.separator();
  b.add_menu_item(T::ShowFxPanel, C::ToggleFxPanel, ctrl('\\'), true, in.fx_panel_open);
  b.add_menu_item(T::AutoScroll, C::ToggleAutoScroll, kNoAccel, true, in.follow_playhead);
  b.add_menu_item(T::SmartSnap, C::ToggleSmartSnap, kNoAccel, true, in.smart_snap);
  b.add_menu_item(T::DarkMode, C::ToggleDarkMode, kNoAccel, true, in.dark_theme);
  b.separator();
  // The language and keymap submenus appear here and in the product menu with the same commands,
  // so both copies show the same check marks.
  add_language_menu(b, b.text(T::Language));
  add_keymap_menu(b, b.text(T::KeymapPresetView));
  b.add_menu_item(T::KeyboardShortcutsView, C::ToggleShortcutCheatSheet);
  b.add_menu_item(T::QuickSetupGuide, C::OpenLanguageOnboarding);
  b.add_menu_item(T::QuickTour, C::StartQuickTour);
  b.end_submenu(b.text(T::View));
}

void add_window_menu(Builder& b) {
  // The window menu holds only window items, which leave their action for the top bar rather than
  // queuing a menu id.
  b.begin_submenu();
  b.add_window_item(T::Minimize, WindowAction::Minimize);
  b.add_window_item(T::WindowZoom, WindowAction::Zoom);
  b.separator();
  b.add_window_item(T::EnterFullScreen, WindowAction::EnterFullScreen);
  b.separator();
  b.end_submenu(b.text(T::Window));
}

// ---- the published menu ----------------------------------------------------------

struct PublishedMenu {
  std::mutex lock;
  // The tree starts as an empty vector rather than null, so a reader may dereference it before the
  // first publish.
  PublishedMenuTree tree = std::make_shared<const std::vector<MenuEntry>>();
};

PublishedMenu& app_menu() {
  // The process-wide published menu, created on first use.
  static PublishedMenu menu;
  return menu;
}

}  // namespace

bool menu_offers(const MenuCommand& command) noexcept {
  // Four commands are never offered; add_menu_item drops them before they reach the tree.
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

// No key gives an empty string. Ctrl comes first, then either Alt or Shift: with both flags set,
// only "Alt+" is shown. Examples: ctrl_shift('z') gives "Ctrl+Shift+Z" and alt('l') gives "Alt+L".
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
    // Bytes 8 and 127 both show as "Del", 27 as "Esc" and 32 as "Space"; any other byte shows in
    // upper case.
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

// Reads the same table as Builder::preset_accel. A row or preset past the table gives an empty
// string rather than indexing out of bounds.
std::string preset_accelerator_text(PresetAccelerator which, KeymapPreset preset) {
  const auto p = static_cast<std::size_t>(preset);
  const auto w = static_cast<std::size_t>(which);
  if (w >= kPresetAccels.size() || p >= 4) {
    return {};
  }
  return text_of(kPresetAccels[w][p]);
}

// Only Quit and EnterFullScreen have accelerator text; every other action shows none.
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

namespace {

// Leaves saving as the one thing the menu's items do (its window entries,
// Quit among them, stay).
void enable_only_saving(std::vector<MenuEntry>& entries) {
  // Walks the whole tree through each entry's children, so nested items are covered too. An item
  // stays enabled only if it was already enabled and it saves. Submenu and window entries keep
  // their state.
  for (MenuEntry& e : entries) {
    if (e.kind == MenuEntry::Kind::Item) {
      e.enabled = e.enabled && (e.command == menu_command(C::SaveProject) ||
                                e.command == menu_command(C::SaveProjectAs));
    }
    enable_only_saving(e.children);
  }
}

}  // namespace

// The order of these calls is the left-to-right order of the menu bar's eight top-level menus.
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
  std::vector<MenuEntry> tree = b.finish();
  // Filtering after the build keeps the labels, accelerators and check marks; only enabled flags
  // change.
  if (inputs.only_save_and_quit) {
    enable_only_saving(tree);
  }
  return tree;
}

void build_app_menu(const MenuInputs& inputs) {
  publish_app_menu(build_menu_tree(inputs));
}

void publish_app_menu(std::vector<MenuEntry> menu) {
  // The new tree is allocated before taking the lock, so the lock covers only the pointer swap.
  PublishedMenuTree fresh = std::make_shared<const std::vector<MenuEntry>>(std::move(menu));
  PublishedMenu& m = app_menu();
  {
    std::lock_guard guard(m.lock);
    m.tree.swap(fresh);
  }
  // `fresh` now holds the old tree; the last reader to let go of it frees it,
  // outside the lock.
}

PublishedMenuTree published_app_menu() {
  PublishedMenu& m = app_menu();
  std::lock_guard guard(m.lock);
  // Returns a copy of the shared pointer made under the lock. The caller keeps a whole, unchanging
  // tree even if a newer one is published while it draws.
  return m.tree;
}

}  // namespace vorlane::ui::shell
