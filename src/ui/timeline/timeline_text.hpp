#pragma once
// The timeline's own texts in the five UI languages (order vi, en, ja, zh,
// ko).

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "ui/toolkit/keymap_preset.hpp"
#include "ui/toolkit/language.hpp"

namespace vorlane::ui::timeline {

using toolkit::LocalText;

// ---- texts of the panel and the empty timeline ----
/// "TRACKS ({})" with the track count.
inline constexpr LocalText kTracksLabel = {"TRACKS ({})", "TRACKS ({})", "トラック ({})",
                                           "轨道 ({})", "트랙 ({})"};
inline constexpr LocalText kAddTrackHover = {"Add New Track (⇧⌘N)", "Add New Track (⇧⌘N)",
                                             "Add New Track (⇧⌘N)", "Add New Track (⇧⌘N)",
                                             "Add New Track (⇧⌘N)"};
inline constexpr LocalText kZoomFitHover = {"Zoom Fit All (⌘0)", "Zoom Fit All (⌘0)",
                                            "Zoom Fit All (⌘0)", "Zoom Fit All (⌘0)",
                                            "Zoom Fit All (⌘0)"};
inline constexpr LocalText kSnapOnHover = {
    "Smart Magnetic Snap: ON (N · hold ⌥ while dragging to bypass)",
    "Smart Magnetic Snap: ON (N · hold ⌥ while dragging to bypass)",
    "Smart Magnetic Snap: ON (N · hold ⌥ while dragging to bypass)",
    "Smart Magnetic Snap: ON (N · hold ⌥ while dragging to bypass)",
    "Smart Magnetic Snap: ON (N · hold ⌥ while dragging to bypass)"};
inline constexpr LocalText kSnapOffHover = {
    "Smart Magnetic Snap: OFF (press N to enable)", "Smart Magnetic Snap: OFF (press N to enable)",
    "Smart Magnetic Snap: OFF (press N to enable)", "Smart Magnetic Snap: OFF (press N to enable)",
    "Smart Magnetic Snap: OFF (press N to enable)"};
inline constexpr LocalText kDropAudioHere = {
    "Kéo thả tệp âm thanh vào đây", "Drop audio files here", "ここに音声ファイルをドロップ",
    "将音频文件拖放到此处", "여기에 오디오 파일을 끌어다 놓으세요"};
inline constexpr LocalText kFormatsLine = {
    "WAV, MP3, FLAC, OGG, M4A, AAC, AIFF — streamed directly from disk via mmap",
    "WAV, MP3, FLAC, OGG, M4A, AAC, AIFF — streamed directly from disk via mmap",
    "WAV, MP3, FLAC, OGG, M4A, AAC, AIFF — streamed directly from disk via mmap",
    "WAV, MP3, FLAC, OGG, M4A, AAC, AIFF — streamed directly from disk via mmap",
    "WAV, MP3, FLAC, OGG, M4A, AAC, AIFF — streamed directly from disk via mmap"};
inline constexpr LocalText kOpenAudioFile = {"Mở tệp âm thanh…", "Open Audio File…",
                                             "音声ファイルを開く…", "打开音频文件…",
                                             "오디오 파일 열기…"};
inline constexpr LocalText kLoadDemo = {"Nạp Demo 3-Track", "Load 3-Track Demo",
                                        "3トラックデモを開く", "加载 3 轨演示工程",
                                        "3트랙 데모 열기"};
inline constexpr LocalText kRecordMic = {"Ghi âm Micro", "Record Mic", "マイク録音", "麦克风录音",
                                         "마이크 녹음"};
/// The empty timeline's key line per keymap preset, the same in every
/// language. Each names a key that does it under that preset: the split key
/// is the one the quick tour shows, the Logic keys mark no range (I shows the
/// effects panel there), and no key opens the plug-in browser.
inline constexpr std::array<std::string_view, toolkit::kKeymapPresetCount> kShortcutsLines = {
    "Space: Play/Pause  ·  S: Split  ·  Q/W: Trim  ·  I/O: Range  ·  ?: Shortcuts",
    "Space: Play/Pause  ·  ⌘K: Split  ·  Q/W: Trim  ·  I/O: Range  ·  ?: Shortcuts",
    "Space: Play/Pause  ·  ⌘T: Split  ·  Q/W: Trim  ·  ?: Shortcuts",
    "Space: Play/Pause  ·  ⌘I: Split  ·  Q/W: Trim  ·  I/O: Range  ·  ?: Shortcuts"};

// ---- texts of the final row ----
inline constexpr LocalText kDropHint = {"Kéo thả tệp WAV / FLAC / MP3 / M4A vào đây để thêm track",
                                        "Drop WAV / FLAC / MP3 / M4A files here to add tracks",
                                        "WAV / FLAC / MP3 / M4A をここにドロップしてトラックを追加",
                                        "拖入 WAV / FLAC / MP3 / M4A 文件到此处添加轨道",
                                        "WAV / FLAC / MP3 / M4A 파일을 여기에 놓아 트랙 추가"};
inline constexpr LocalText kAddTrackButton = {"+ Thêm Track", "+ Add Track", "+ トラック",
                                              "+ 新建轨道", "+ 트랙 추가"};
inline constexpr LocalText kOpenFileButton = {"+ Mở tệp…", "+ Open File…", "+ 音声を開く…",
                                              "+ 打开音频…", "+ 파일 열기…"};

/// The empty timeline's key line under `preset`, as shown (⌘ written as
/// this platform's key).
std::string empty_timeline_key_line(toolkit::KeymapPreset preset);

/// Every text table of the timeline, for the font glyph ranges and the
/// glyph-coverage check.
std::vector<LocalText> timeline_texts();

}  // namespace vorlane::ui::timeline
