// The Spectrogram card's rows in the panel: chips that always report,
// sliders within their ranges, and the request they lead to.

#include <gtest/gtest.h>

#include "fx_harness.hpp"
#include "ui/fx/spectrogram_rows.hpp"

namespace vorlane::ui::fx::testing {
namespace {

class SpectrogramRows : public ::testing::Test {
 protected:
  void SetUp() override {
    h.project.tracks = {make_track(1, "A")};
    section_flag(h.sections, FxSection::Spectrogram) = true;
    h.frame();
  }
  FxPanelHarness h;
};

TEST_F(SpectrogramRows, TheSelectedChipStillAsksForNewTiles) {
  const ImU32 selected_fill = toolkit::to_imu32(h.palette.text);
  EXPECT_TRUE(
      colours_in(h.ui.draw_data(), *h.ui.rect_of("Spectrogram/1024")).contains(selected_fill));
  EXPECT_FALSE(
      colours_in(h.ui.draw_data(), *h.ui.rect_of("Spectrogram/512")).contains(selected_fill));
  EXPECT_TRUE(
      colours_in(h.ui.draw_data(), *h.ui.rect_of("Spectrogram/Magma")).contains(selected_fill));
  h.take_codes();
  h.click("Spectrogram/1024");
  EXPECT_EQ(h.spectrogram.fft_size, 1024u);
  EXPECT_EQ(h.take_codes(), (std::vector<std::uint8_t>{13}));
  h.click("Spectrogram/Mono");
  EXPECT_EQ(h.spectrogram.color_map, dsp::ColorMap::Mono);
  EXPECT_EQ(h.take_codes(), (std::vector<std::uint8_t>{13}));
  h.click("Spectrogram/Mono");
  EXPECT_EQ(h.take_codes(), (std::vector<std::uint8_t>{13}));
}

TEST_F(SpectrogramRows, DoubleClicksRestoreAndDragsStayInRange) {
  const ImRect floor = *h.ui.rect_of("Spectrogram/Floor");
  const ImRect ceil = *h.ui.rect_of("Spectrogram/Ceil");
  auto body = [this](toolkit::FrameInput&) {
    h.actions.push_back(show_track_fx_panel(h.project, h.palette, h.language, h.selected,
                                            h.spectrogram, h.master_tab, h.sections, h.readings));
  };
  // Past either end of the track (on the right, short of the value text,
  // where the slider ignores the pointer).
  // A pause between gestures, so no press makes a double-click.
  auto pause = [&] {
    h.ui.set_delta_time(0.5f);
    h.frame();
    h.ui.set_delta_time(1.0f / 60.0f);
  };
  const float y = floor.GetCenter().y;
  h.ui.drag(ImVec2(floor.Min.x + 20.0f, y), ImVec2(-400.0f, y), 3, body);
  EXPECT_EQ(h.spectrogram.floor_db, -120.0f);
  pause();
  h.ui.drag(ImVec2(floor.Min.x + 20.0f, y), ImVec2(floor.Max.x - 46.0f + 3.0f, y), 3, body);
  EXPECT_EQ(h.spectrogram.floor_db, -30.0f);
  pause();
  const float cy = ceil.GetCenter().y;
  h.ui.drag(ImVec2(ceil.Min.x + 20.0f, cy), ImVec2(-400.0f, cy), 3, body);
  EXPECT_EQ(h.spectrogram.ceiling_db, -30.0f);
  pause();
  h.ui.drag(ImVec2(ceil.Min.x + 20.0f, cy), ImVec2(ceil.Max.x - 46.0f + 3.0f, cy), 3, body);
  EXPECT_EQ(h.spectrogram.ceiling_db, 0.0f);

  // Two quick clicks: the default.
  pause();
  h.click("Spectrogram/Floor");
  h.click("Spectrogram/Floor");
  EXPECT_EQ(h.spectrogram.floor_db, -90.0f);
  pause();
  h.click("Spectrogram/Ceil");
  h.click("Spectrogram/Ceil");
  EXPECT_EQ(h.spectrogram.ceiling_db, -5.0f);
  EXPECT_EQ(h.project.revision, 1u);  // view settings only
  EXPECT_FALSE(h.project.modified);
}

TEST_F(SpectrogramRows, SliderWidthAndValueText) {
  // The card's content: 302 − 6 (the scroll frame's margin) − 20 (card).
  const float available = 302.0f - 6.0f - 20.0f;
  const float track = spectrogram_slider_width(available);
  EXPECT_EQ(track, available - 96.0f);
  EXPECT_EQ(h.ui.rect_of("Spectrogram/Floor")->GetWidth(), track + 46.0f);
  EXPECT_EQ(h.ui.rect_of("Spectrogram/Ceil")->GetWidth(), track + 46.0f);
  EXPECT_EQ(spectrogram_slider_width(150.0f), 80.0f);
  EXPECT_EQ(spectrogram_db_text(-90.0f), "-90 dB");
  EXPECT_EQ(spectrogram_db_text(-4.6f), "-5 dB");
  EXPECT_EQ(spectrogram_db_text(-0.2f), "0 dB");
}

}  // namespace
}  // namespace vorlane::ui::fx::testing
