// The update window's pure rules: which state it shows, the size and digest
// texts, and which release notes it picks.

#include "ui/tools/update_window.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include "ui/toolkit/headless.hpp"

namespace vorlane::ui::tools {
namespace {

using toolkit::Language;

// Tries all 48 combinations and rebuilds the expected state by priority. Downloading wins over
// checking, checking over an error, and an error over an available update, with up to date last.
// The notice never changes the state.
TEST(UpdateWindowState, DownloadingThenCheckingThenErrorThenAvailable) {
  update::UpdateCheckResult up_to_date;
  update::UpdateCheckResult available;
  available.update_available = true;
  const std::optional<std::string> no_text;
  const std::optional<std::string> some_text = "text";
  const std::optional<update::UpdateCheckResult> results[] = {std::nullopt, up_to_date, available};
  for (const bool downloading : {false, true}) {
    for (const bool checking : {false, true}) {
      for (const bool error : {false, true}) {
        for (const auto& result : results) {
          for (const bool notice : {false, true}) {
            // The fields are, in order: downloading, checking, the error text, the result and the
            // notice text.
            const UpdateView view{downloading, checking, error ? some_text : no_text, result,
                                  notice ? some_text : no_text};
            UpdateWindowState want = UpdateWindowState::UpToDate;
            if (downloading) {
              want = UpdateWindowState::Downloading;
            } else if (checking) {
              want = UpdateWindowState::Checking;
            } else if (error) {
              want = UpdateWindowState::Error;
            } else if (result && result->update_available) {
              want = UpdateWindowState::Available;
            }
            EXPECT_EQ(update_window_state(view), want)
                << downloading << checking << error << result.has_value() << notice;
          }
        }
      }
    }
  }
}

TEST(UpdateWindowTexts, SizeDigestAndNotes) {
  // 5,452,595 / 1,048,576 is about 5.2, shown with one decimal after a separator.
  EXPECT_EQ(update_size_text(5'452'595), " · 5.2 MB");
  EXPECT_EQ(update_size_text(1'048'576), " · 1.0 MB");
  // Zero bytes give an empty string, separator included.
  EXPECT_EQ(update_size_text(0), "");

  const std::string hex = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  // Keeps the first twelve characters. A shorter digest is kept whole and still ends in the
  // ellipsis.
  EXPECT_EQ(digest_preview(hex), "SHA-256: 0123456789ab…");
  EXPECT_EQ(digest_preview("abc"), "SHA-256: abc…");
  EXPECT_EQ(digest_preview(""), "SHA-256: …");
  // Thirteen two-byte characters: twelve kept whole.
  std::string wide;
  for (int i = 0; i < 13; ++i) {
    wide += "é";
  }
  const std::string cut = digest_preview(wide);
  // Counting is by character: twelve two-byte characters keep 24 bytes.
  EXPECT_EQ(cut, "SHA-256: " + wide.substr(0, 24) + "…");
  // A stray byte never leaves half a sequence behind.
  EXPECT_EQ(digest_preview("ab\xC3"), "SHA-256: ab\xEF\xBF\xBD…");

  update::UpdateCheckResult r;
  r.notes_en = "English notes";
  // Any language without notes of its own falls back to the English notes.
  EXPECT_EQ(release_notes(r, Language::Vi), "English notes");
  EXPECT_EQ(release_notes(r, Language::Ja), "English notes");
  r.notes_vi = "Ghi chú";
  EXPECT_EQ(release_notes(r, Language::Vi), "Ghi chú");
  // The Vietnamese notes are picked only for Vietnamese.
  EXPECT_EQ(release_notes(r, Language::En), "English notes");
  r.notes_en.clear();
  // With no English notes, every language except Vietnamese gets the fixed sentence, even when
  // Vietnamese notes exist.
  EXPECT_EQ(release_notes(r, Language::Ko), "Performance improvements and workflow refinements.");
  r.notes_vi.clear();
  for (const Language l : {Language::Vi, Language::En, Language::Ja, Language::Zh, Language::Ko}) {
    EXPECT_EQ(release_notes(r, l), "Performance improvements and workflow refinements.");
  }
}

// This platform saves the verified package to Downloads and shows it: the
// install button and the sentence under the download say so in every
// language, and nothing promises an install or a restart.
TEST(UpdateWindowTexts, TheInstallSaysWhatThisPlatformDoes) {
  // The headless UI runs frames and records the texts and rectangles they draw.
  toolkit::HeadlessUi ui(ImVec2(800.0f, 600.0f));
  const toolkit::ThemePalette pal = toolkit::theme_palette(false);
  update::UpdateCheckResult available;
  available.update_available = true;
  available.latest_version = "0.1.1";
  available.sha256 = std::string(64, 'a');
  const std::optional<update::UpdateCheckResult> result = available;
  const std::optional<std::string> none;
  const std::string_view promises[] = {"Khởi động lại", "mở lại", "Restart",  "restart",
                                       "再起動",        "重启",   "重新启动", "재시작"};
  // Indices 0 to 4 are cast to the five languages.
  for (std::size_t lang = 0; lang < 5; ++lang) {
    for (const bool downloading : {true, false}) {
      // Draws one frame per language, both while downloading and after.
      ui.frame([&](toolkit::FrameInput&) {
        show_update_dialog(UpdateView{downloading, false, none, result, none}, pal,
                           static_cast<Language>(lang));
      });
      std::string all;
      for (const toolkit::DrawnText& t : ui.texts()) {
        all += t.text;
      }
      for (const std::string_view p : promises) {
        EXPECT_EQ(all.find(p), std::string::npos) << lang << " " << downloading << ": " << all;
      }
      // Every frame must mention Downloads, and no text may promise a restart.
      EXPECT_NE(all.find("Downloads"), std::string::npos) << lang << " " << downloading;
    }
  }
  ui.frame([&](toolkit::FrameInput&) {
    show_update_dialog(UpdateView{false, false, none, result, none}, pal, Language::En);
  });
  EXPECT_NE(ui.text_drawn("Save to Downloads"), nullptr);
  // The button's rectangle is looked up by its label with the "update:" prefix.
  EXPECT_NE(ui.rect_of("update:Save to Downloads"), nullptr);
}

}  // namespace
}  // namespace vorlane::ui::tools
