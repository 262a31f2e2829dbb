// The chart match in the window: the start-up chart photographed under a
// cast (reds up, blues down) and the window and chart panel before and
// after a 3DLUT match, in English, French and Russian. Shared by the tests
// at ratio 1 and 2.
#pragma once
#include <QCoreApplication>
#include <cmath>
#include <string>

#include "fileio/image_files.h"
#include "app/chart_panel_shots.h"
#include "platform/main_thread.h"
#include "session/pages/chart_match.h"

namespace kromel::testing {

// Writes a 900x600 8-bit picture of the start-up chart's 24 patches on a grey ground, each channel
// scaled by Gain to make a cast. For example, a patch transformed to RGB 0.5, 0.5, 0.5 becomes
// 0.56, 0.5, 0.4, that is 36700, 32768, 26214 in 16 bits before the 8-bit save.
inline void WriteCastChartPhoto(const std::string& File) {
  TViewColourManagement Colour;
  TColorChartTable Table;
  Table.Init();
  SetStartupColorChart(Table);
  TImage64 I;
  // ASSERT in a void helper returns only from this helper, so the calling test goes on after a
  // failure here.
  ASSERT_TRUE(I.Alloc(900, 600));
  for (int64_t K = 0; K < 900 * 600; ++K) I.Pixels[K].Init(24000, 23000, 22000, 65535);
  const float Gain[3] = {1.12f, 1.0f, 0.8f};
  for (int32_t P = 0; P < 24; ++P) {
    const float Lab[3] = {Table.Patches[size_t(P)].LabL, Table.Patches[size_t(P)].LabA,
                          Table.Patches[size_t(P)].LabB};
    float RGB[4] = {};
    cmsDoTransform(Colour.LabToRGBFloatTransform(), Lab, RGB, 1);
    uint16_t W[3];
    for (int32_t K = 0; K < 3; ++K)
      W[K] = uint16_t(std::nearbyint(std::clamp(RGB[K] * Gain[K], 0.0f, 1.0f) * 65535));
    // Patches run six to a row over four rows: P = 7 gives column 1, row 1. Each 80x80 square is
    // centred on CX, CY, so the chart constants must keep CX and CY at least 40 from every edge.
    const int32_t CX = ChartPhotoLeft + P % 6 * ChartPhotoStep, CY = ChartPhotoTop + P / 6 * ChartPhotoStep;
    for (int32_t Y = CY - 40; Y < CY + 40; ++Y)
      for (int32_t X = CX - 40; X < CX + 40; ++X) I.Pixels[Y * 900 + X].Init(W[0], W[1], W[2], 65535);
  }
  ASSERT_TRUE(SaveImage64ToFile8bit(I, File, EmptyICCProfile()));
}

// The forced update, then the wait until no main-thread calls remain, then ten event passes let
// events posted by those calls be handled before a screenshot.
inline void SettleChartMatch(TKromelMainForm& F) {
  F.Session().UpdateImage(true, true);
  WaitUntil([] { return DrainMainThreadCalls() == 0; });
  for (int I = 0; I < 10; ++I) QCoreApplication::processEvents();
}

inline void ShootChartMatch(TKromelMainForm& F, const std::string& Suite) {
  TChartTool& Tool = ChartToolOf(F);
  PlaceChart(F);
  // Every confirmation is answered yes, so the match runs without a question stopping it.
  Tool.ConfirmMatch = [](const std::string&) { return true; };
  Tool.Panel.MatchMode = ChartMatch3DLut;
  Tool.PanelWidget()->Refresh();
  const auto Shoot = [&](const std::string& When) {
    // The settle after each language switch lets the relabelled window redraw before both shots;
    // English is restored last for the steps that follow.
    for (const char* Language : {"EN", "FR", "RU"}) {
      SwitchApplicationLanguage(Language);
      SettleChartMatch(F);
      SaveScreenshot(F, Suite, "match_window_" + When + "_" + Language);
      SaveScreenshot(*Tool.PanelWidget(), Suite, "match_panel_" + When + "_" + Language);
    }
    SwitchApplicationLanguage("EN");
  };
  Shoot("before");
  EXPECT_TRUE(Tool.Match(false, false, false));
  Shoot("after");
}

}  // namespace kromel::testing
