#pragma once
// Fonts: which system font files make up the proportional and the monospace
// family for a language (a pure plan), loading them into an ImGui atlas at a
// few baked sizes, drawing text at any size, and small text helpers.
//
// Memory: a font file is read whole once per set-up and shared by every baked
// size without a copy; once the glyphs are rasterised the files are let go
// (ImGui never holds them). Each language bakes only the glyphs its texts use, and the caller drops
// the atlas pixels after the upload, so a language holds a few MB.
//
// An atlas is replaced only between frames: callers ask for new fonts with
// request_fonts and the frame loop applies the request before the next frame
// (apply_pending_fonts), then uploads the new texture. The program bakes the
// new atlas on a thread of its own while the old one stays in use (a CJK
// atlas takes about a second) and swaps it in at the start of the first frame
// after it is ready; the old atlas is released then.
//
// Threads: the bake thread reads the font files and rasterises the glyphs
// (font_raster.hpp) on copies of what it needs and touches no ImGui state;
// the UI thread makes ImGui's atlas from its result. The toolkit context owns
// the bake: stop_font_bake asks it to stop and waits for it, which the
// program does before its ImGui context goes.
//
// Text from outside (names, file names, device names) can hold any
// character: the glyphs a language's texts lack are asked for as such text
// is drawn (want_glyphs) and baked in by the next atlas.

#include "ui/platform/cursors.hpp"
#include "ui/toolkit/font_raster.hpp"
#include "ui/toolkit/language.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

namespace vorlane::ui::toolkit {

/// The two families, each in a regular and a strong (bold) face. A strong
/// face falls back to its family's regular fonts for the glyphs it lacks.
enum class FontFamily : std::uint8_t {
  Proportional = 0,
  Monospace = 1,
  ProportionalStrong = 2,
  MonospaceStrong = 3,
};
inline constexpr std::size_t kFontFamilyCount = 4;

/// The strong face of a family.
constexpr FontFamily strong_family(FontFamily family) {
  return family == FontFamily::Monospace || family == FontFamily::MonospaceStrong
             ? FontFamily::MonospaceStrong
             : FontFamily::ProportionalStrong;
}

struct TextStyle {
  float size;  // in points
  FontFamily family;
};

inline constexpr TextStyle kTextSmall{10.5f, FontFamily::Proportional};
inline constexpr TextStyle kTextBody{12.5f, FontFamily::Proportional};
inline constexpr TextStyle kTextButton{12.0f, FontFamily::Proportional};
inline constexpr TextStyle kTextHeading{15.0f, FontFamily::Proportional};
inline constexpr TextStyle kTextMonospace{11.5f, FontFamily::Monospace};

/// Sizes (in points) each family is baked at. Text is drawn with the largest
/// baked size not above its own, scaled up from it (`font_for`): a glyph
/// scaled down can fall between pixel centres and vanish (a one-pixel dash
/// baked at 10.5 and drawn at 8.2 is 0.78 pixels high). The sizes sit close
/// enough that the scale-up stays small; the style's text sizes are baked
/// exactly. Monospace text is only drawn small (readouts, time display).
inline constexpr std::array<float, 12> kProportionalSizes = {
    7.0f, 8.0f, 9.0f, 10.0f, 10.5f, 11.5f, 12.5f, 13.5f, 15.0f, 17.0f, 20.0f, 24.0f};
inline constexpr std::array<float, 7> kMonospaceSizes = {7.0f,  8.0f,  9.0f, 10.0f,
                                                         11.5f, 13.0f, 15.0f};

/// Strong text is rare (titles, the master meters' values): a few sizes.
inline constexpr std::array<float, 3> kStrongSizes = {9.0f, 12.0f, 15.0f};

/// The baked sizes of a family, smallest first.
std::span<const float> baked_sizes(FontFamily family);

// ---- plan -------------------------------------------------------------------

/// One font file (a face of it) registered under a key.
struct FontSource {
  std::string key;   // "sf_pro", "sf_mono", "macos_cjk", "macos_ko", "win_ko"
  std::string path;  // the file that was found
  int face_index = 0;

  friend bool operator==(const FontSource&, const FontSource&) = default;
};

struct FontPlan {
  std::vector<FontSource> sources;
  std::vector<std::string> proportional;  // keys, first wins per glyph
  std::vector<std::string> monospace;
  /// The bold faces drawn first for strong text ("sf_pro_bold",
  /// "sf_mono_bold"); empty when none was found (the regular face then).
  std::vector<std::string> proportional_strong;
  std::vector<std::string> monospace_strong;

  const FontSource* find(std::string_view key) const;
};

/// Whether a file can be read whole (used for both "exists" and "readable").
using FontFileProbe = std::function<bool(const std::string& path)>;

/// The families for `lang` given which files can be read. Unset asks for the
/// fonts of every script. Pure apart from the probe.
FontPlan plan_fonts(Language lang, const FontFileProbe& can_read);

// ---- glyph ranges -------------------------------------------------------------

/// Glyph ranges (ImGui's zero-terminated pairs) for the atlas of `lang`:
/// Latin with the Vietnamese letters, the symbols the panels draw, and every
/// code point of the variants `lang` draws of every text: its own for a CJK
/// language, both Latin ones for Vietnamese and English (they share an
/// atlas), all five when no language is chosen (the onboarding).
/// `extra` adds single code points (glyphs text from outside needs).
std::vector<ImWchar> build_glyph_ranges(Language lang, std::span<const LocalText> texts,
                                        std::span<const ImWchar> extra = {});

/// Whether `c` lies in `ranges` (ImGui's zero-terminated pairs).
bool ranges_contain(std::span<const ImWchar> ranges, ImWchar c);

// ---- loaded fonts ---------------------------------------------------------------

/// Reads a font file whole; none when it cannot be read. Replaceable in tests.
using FontFileReader = std::function<std::shared_ptr<const FontBytes>(const std::string& path)>;
std::shared_ptr<const FontBytes> read_font_file(const std::string& path);

struct FontSet {
  FontPlan plan;
  Language language = Language::Unset;
  /// How many of the context's extra glyphs it was baked with.
  std::size_t extra_glyphs = 0;
  std::vector<ImWchar> ranges;
  /// Baked fonts by family, in the order of `baked_sizes`.
  std::array<std::vector<ImFont*>, kFontFamilyCount> fonts;

  /// The baked font to draw `family` at `size` with (scaled by AddText).
  ImFont* font_for(FontFamily family, float size) const;
};

/// Clears `atlas`, adds the families of the plan for `lang` at every baked
/// size over the glyphs `lang` draws of `texts`, and builds the atlas's
/// pixels (Alpha8). The font files are read for this call only: the atlas
/// keeps the baked glyphs, not the files.
FontSet load_fonts(ImFontAtlas& atlas, Language lang, std::span<const LocalText> texts,
                   const FontFileReader& reader = read_font_file,
                   std::span<const ImWchar> extra = {});

/// Fonts baked away from ImGui: the rasterised atlas and what the font set
/// keeps of the bake (everything but the ImFont pointers, which exist once
/// the UI thread assembles the atlas).
struct FontBake {
  RasterAtlas atlas;
  FontSet set;
  /// False when the bake was stopped before it was done.
  bool complete = false;
  std::chrono::milliseconds took{};  ///< reading and rasterising
};

/// What a bake reads, copied so that its thread shares nothing.
struct FontBakeRequest {
  Language language = Language::Unset;
  std::vector<LocalText> texts;
  FontFileReader reader = read_font_file;
  std::vector<ImWchar> extra;
  /// From the UI thread: ImGui's built-in font (when no file can be read)
  /// and the rectangles ImGui keeps in every atlas.
  RasterSource builtin;
  std::vector<AtlasRect> reserved;
};

/// The body of a bake: reads the files, plans the families and rasterises
/// every baked size. Any thread; touches no ImGui state. Stops early (an
/// incomplete bake) once `stop` is asked for.
FontBake bake_fonts(const FontBakeRequest& request, const std::stop_token& stop = {});

// ---- per-context toolkit state ------------------------------------------------------

/// A text drawn by `add_text`, as a test sees it.
struct DrawnText {
  std::string text;
  ImVec2 pos;  ///< top left
  ImU32 colour = 0;
  float size = 0.0f;  ///< in points
  FontFamily family = FontFamily::Proportional;
};

/// What widgets record for tests (the headless harness): rectangles by id,
/// and the texts drawn through `add_text` in the current frame.
struct WidgetRectLog {
  std::unordered_map<std::string, ImRect> rects;
  std::vector<DrawnText> texts;
};

/// The toolkit's state for one ImGui context, reached through io.UserData.
/// It owns the background bake: going, it stops the bake and waits for it.
struct ToolkitContext {
  ToolkitContext() = default;
  ToolkitContext(const ToolkitContext&) = delete;
  ToolkitContext& operator=(const ToolkitContext&) = delete;
  ~ToolkitContext();

  FontSet fonts;
  std::optional<Language> pending_fonts;
  /// Bake new atlases on a thread and keep drawing with the old one until the
  /// new one is ready (the program); else bake between frames (tests).
  bool bake_in_background = false;
  std::future<FontBake> bake;  // valid while a bake runs on its thread
  std::stop_source bake_stop;  // asks the running bake to stop
  /// Code points outside text asked for that the language's texts lack, in
  /// the order asked (each once, also when no font has it).
  std::vector<ImWchar> extra_glyphs;
  std::vector<LocalText> ui_texts;  // every UI text table, for the glyph ranges
  FontFileReader reader = read_font_file;
  WidgetRectLog* rect_log = nullptr;
  std::optional<platform::CursorIcon> cursor;  // asked for this frame (cursor.hpp)
  bool animation_running = false;              // set by animate_bool, taken by the frame loop
  bool redraw = false;                         // asked for this frame (redraw.hpp)
};

/// Attaches `ctx` to the current ImGui context (io.UserData).
void attach_toolkit_context(ToolkitContext& ctx);
/// The toolkit state of the current ImGui context; null when none.
ToolkitContext* toolkit_context();

/// Asks for the fonts of `lang` from the next frame on (in the background:
/// from the first frame after their bake).
void request_fonts(Language lang);
/// Whether fonts of another language than the one in place were asked for
/// (this frame's text then lacks glyphs the next fonts will have).
bool fonts_pending();
/// Whether an atlas is being baked on its thread.
bool fonts_baking();
/// Asks a running bake of `ctx` to stop and waits for it; its atlas is
/// dropped and the fonts in place stay (a later apply bakes again). Call it
/// before the ImGui context goes.
void stop_font_bake(ToolkitContext& ctx);
/// Between frames: puts the asked-for fonts in place, releasing the old
/// glyphs, with their pixels built (Alpha8). In the background it starts a
/// bake and returns at once, and swaps a finished bake's atlas in for the
/// current one. True when the atlas changed: upload it again (then its
/// pixels may be dropped).
bool apply_pending_fonts();
/// Asks for the glyphs of `text` (text from outside: names, file names)
/// that the fonts in place lack; the next atlas bakes them in.
void want_glyphs(std::string_view text);

/// Records a widget's rectangle under `name` when a test asked for them.
void record_widget_rect(std::string_view name, const ImRect& rect);
/// The same under "<kind>:<label>"; builds the name only when recording.
void record_widget_rect(std::string_view kind, std::string_view label, const ImRect& rect);

// ---- drawing and measuring text ------------------------------------------------------

/// The baked font for family and size in the current context (ImGui's
/// default font when the toolkit has none).
ImFont* font_for(FontFamily family, float size);

/// Size of `text` on one line.
ImVec2 measure_text(FontFamily family, float size, std::string_view text);

/// Draws `text` at `pos` (top left) in the family at `size` points.
void add_text(ImDrawList& dl, FontFamily family, float size, ImVec2 pos, ImU32 col,
              std::string_view text);

// ---- text helpers ---------------------------------------------------------------------

/// Number of UTF-8 code points (an invalid byte counts as one).
std::size_t codepoint_count(std::string_view text);

/// At most `max_codepoints` code points; a cut text ends in "…" (counted).
std::string truncate_codepoints(std::string_view text, std::size_t max_codepoints);

/// The longest prefix that, with "…" appended, fits `max_width` as measured by
/// `measure`; the text itself when it fits whole; "" when not even "…" fits.
std::string truncate_to_width(std::string_view text, float max_width,
                              const std::function<float(std::string_view)>& measure);

/// `text` broken into lines no wider than `max_width`, a line's width being
/// the sum of its code points' widths as measured by `measure`. A line ends at
/// a newline, after a space, or between two characters where either is
/// Chinese or Japanese script (written without spaces between words), but
/// never before a closing mark ("、", "。", "）"...) nor after an opening one; a
/// word wider than the whole line is cut where the line is full. The spaces at
/// a break belong to neither line.
std::vector<std::string_view> wrap_to_width(std::string_view text, float max_width,
                                            const std::function<float(std::string_view)>& measure);

}  // namespace vorlane::ui::toolkit
