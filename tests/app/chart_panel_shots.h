// A photographed colour chart for the window tests (the start-up chart's 24
// patches in a grey surround, 900 x 600) and the chart tool's pictures on
// it: the window with grid and panel, the panel alone, the grid with tags
// and marks, the popup; in English, French and Russian. Shared by the tests
// at ratio 1 and 2.
#pragma once
#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <cmath>
#include <string>

#include "app/main_form.h"
#include "app/main_form_shell.h"
#include "app/main_form_wiring.h"
#include "app/pages/chart_panel_view.h"
#include "colour/log_gamma.h"
#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "images/image64.h"
#include "platform/qt/qt_translate.h"
#include "session/session_root.h"
#include "session/session_tools.h"
#include "session/session_view_colour.h"
#include "support/qt_test_support.h"
#include "widgets/image_with_zoom.h"

namespace kromel::testing {

// Patch (c, r) fills 80 x 80 pixels round (210 + 96 c, 156 + 96 r).
constexpr int32_t ChartPhotoLeft = 210, ChartPhotoTop = 156, ChartPhotoStep = 96;

inline void WriteChartPhoto(const std::string& File) {
  TViewColourManagement Colour;
  TColorChartTable Table;
  Table.Init();
  SetStartupColorChart(Table);
  TImage64 I;
  ASSERT_TRUE(I.Alloc(900, 600));
  for (int64_t K = 0; K < 900 * 600; ++K) I.Pixels[K].Init(24000, 23000, 22000, 65535);
  for (int32_t P = 0; P < 24; ++P) {
    const float Lab[3] = {Table.Patches[size_t(P)].LabL, Table.Patches[size_t(P)].LabA,
                          Table.Patches[size_t(P)].LabB};
    float RGB[4] = {};
    cmsDoTransform(Colour.LabToRGBFloatTransform(), Lab, RGB, 1);
    uint16_t W[3];
    for (int32_t K = 0; K < 3; ++K) W[K] = uint16_t(std::nearbyint(std::clamp(RGB[K], 0.0f, 1.0f) * 65535));
    const int32_t CX = ChartPhotoLeft + P % 6 * ChartPhotoStep, CY = ChartPhotoTop + P / 6 * ChartPhotoStep;
    for (int32_t Y = CY - 40; Y < CY + 40; ++Y)
      for (int32_t X = CX - 40; X < CX + 40; ++X) I.Pixels[Y * 900 + X].Init(W[0], W[1], W[2], 65535);
  }
  ASSERT_TRUE(SaveImage64ToFile8bit(I, File, EmptyICCProfile()));
}

inline TChartTool& ChartToolOf(TKromelMainForm& F) { return *F.findChild<TChartTool*>("ChartTool"); }

// The chart tool on, the grid on the photographed chart, a patch chosen.
inline void PlaceChart(TKromelMainForm& F) {
  F.Wiring().SetTool(ToolChartGrid);
  TColourChartPanel& P = ChartToolOf(F).Panel;
  const int32_t L = ChartPhotoLeft, T = ChartPhotoTop, S = ChartPhotoStep;
  P.SetCorners({L, T, L + 5 * S, T, L, T + 3 * S, L + 5 * S, T + 3 * S});
  P.SelectDot(8, false);
}

inline void ShootChartTool(TKromelMainForm& F, const std::string& Suite) {
  TChartTool& Tool = ChartToolOf(F);
  PlaceChart(F);
  Tool.Panel.SetShowTags(true);
  Tool.Panel.SetMarkBigDeltaE(true);
  Tool.Panel.Grid.Dots[3].Enabled = false;
  Tool.Panel.CalculateDeltaE();
  // The popup with its hidden items too.
  F.Shell().Keys.ExperimentalMode = true;
  for (const char* Language : {"EN", "FR", "RU"}) {
    SwitchApplicationLanguage(Language);
    for (int I = 0; I < 5; ++I) QCoreApplication::processEvents();
    const std::string L = Language;
    SaveScreenshot(F, Suite, "window_" + L);
    SaveScreenshot(*Tool.PanelWidget(), Suite, "panel_" + L);
    // Every item of the panel's lists shows whole in its box.
    for (QComboBox* Box : Tool.PanelWidget()->findChildren<QComboBox*>()) {
      QStyleOptionComboBox Option;
      Option.initFrom(Box);
      for (int I = 0; I < Box->count(); ++I) {
        const QString Item = Box->itemText(I);
        const QSize Text(Box->fontMetrics().horizontalAdvance(Item), Box->fontMetrics().height());
        const int Need = Box->style()->sizeFromContents(QStyle::CT_ComboBox, &Option, Text, Box).width();
        EXPECT_LE(Need, Box->width()) << L << " \"" << Item.toStdString() << "\"";
      }
    }
    Tool.PanelWidget()->ShowPopup();
    for (int I = 0; I < 5; ++I) QCoreApplication::processEvents();
    SaveScreenshot(*Tool.PanelWidget()->PopupMenu(), Suite, "popup_" + L);
    Tool.PanelWidget()->PopupMenu()->hide();
  }
  SwitchApplicationLanguage("EN");
  for (int I = 0; I < 5; ++I) QCoreApplication::processEvents();
  SaveScreenshot(F.Preview(), Suite, "grid_with_tags");
}

}  // namespace kromel::testing
