#include "app/pages/chart_panel_view.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "app/chart_panel_shots.h"
#include "app/main_form_commands.h"
#include "app/main_form_shell.h"
#include "app/test_photo.h"
#include "platform/message_sink.h"
#include "session/headless_session.h"
#include <QClipboard>
#include <fstream>
#include <sstream>
#include "fileio/image_metadata.h"
#include "session/session_files.h"
#include "support/test_support.h"

namespace kromel {
namespace {

using testing::WaitUntil;

class ChartPanelView : public testing::TPhotoWindowTest {
 protected:
  ChartPanelView() : TPhotoWindowTest("kromel_chart_panel_view") {}
  void SetUp() override {
    TPhotoWindowTest::SetUp();
    testing::WriteChartPhoto(Photo);
  }
  static void Events() {
    for (int I = 0; I < 5; ++I) QCoreApplication::processEvents();
  }
};

// I shows grid and panel on the photographed chart; Space hides the grid
// while held; dragging a corner moves the grid and the readouts follow.
TEST_F(ChartPanelView, TheKeyShowsTheToolSpaceHidesTheGridACornerDragMovesIt) {
  auto F = Open();
  TChartTool& Tool = testing::ChartToolOf(*F);
  EXPECT_FALSE(Tool.Overlay()->isVisible());
  QTest::keyClick(F.get(), Qt::Key_I);
  Events();
  EXPECT_EQ(F->Root().Tools.Code(), ToolChartGrid);
  EXPECT_TRUE(Tool.Overlay()->isVisible());
  EXPECT_TRUE(Tool.PanelWidget()->isVisible());
  QTest::keyPress(F.get(), Qt::Key_Space);
  Events();
  EXPECT_FALSE(Tool.Overlay()->isVisible());
  EXPECT_TRUE(Tool.PanelWidget()->isVisible());
  QTest::keyRelease(F.get(), Qt::Key_Space);
  Events();
  EXPECT_TRUE(Tool.Overlay()->isVisible());

  // The grid lies in the middle (reset layout); its last corner dragged by
  // mouse onto the chart's last patch, the first three placed as well.
  TColourChartPanel& P = Tool.Panel;
  const int32_t L = testing::ChartPhotoLeft, T = testing::ChartPhotoTop, S = testing::ChartPhotoStep;
  P.SetCorners({L, T, L + 5 * S, T, L, T + 3 * S, 600, 400});
  const std::string Before = P.Readouts.DeltaE;
  const QPointF From = Tool.Overlay()->ToWidget(600, 400), To = Tool.Overlay()->ToWidget(L + 5 * S, T + 3 * S);
  QTest::mousePress(Tool.Overlay(), Qt::LeftButton, {}, From.toPoint());
  QMouseEvent Move(QEvent::MouseMove, To, Tool.Overlay()->mapToGlobal(To), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(Tool.Overlay(), &Move);
  QTest::mouseRelease(Tool.Overlay(), Qt::LeftButton, {}, To.toPoint());
  const TChartDot& Last = P.Grid.Dots[23];
  EXPECT_NEAR(Last.X, L + 5 * S, 3);
  EXPECT_NEAR(Last.Y, T + 3 * S, 3);
  EXPECT_NE(P.Readouts.DeltaE, Before);
  const std::string& A = P.Readouts.DeltaE;
  EXPECT_LT(std::stof(A.substr(A.find(": ") + 2)), 3.0f) << A;
  EXPECT_EQ(Tool.PanelWidget()->DeltaELabel()->text().toStdString(), A);
  // The label's click moves the formula on; no chart action is a step.
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  QTest::mouseClick(Tool.PanelWidget()->DeltaELabel(), Qt::LeftButton);
  EXPECT_EQ(Tool.PanelWidget()->DeltaELabel()->text().left(7), "AvgDE94");
  Tool.PanelWidget()->findChild<QToolButton*>("ColorCheckerRotateCWGlyphSwitch")->click();
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps);
  // Close hands the mouse back to the first tool.
  Tool.PanelWidget()->findChild<QToolButton*>("ColorCheckerGridEditDoneGlyphSwitch")->click();
  Events();
  EXPECT_EQ(F->Root().Tools.Code(), ToolMovePoint);
  EXPECT_FALSE(Tool.Overlay()->isVisible());
  EXPECT_FALSE(Tool.PanelWidget()->isVisible());
  F->Session().PresetUnmodified = true;
}

// A chart file given to the window shows the chart tool with it; a broken
// one says so once and keeps the chart and the selector.
TEST_F(ChartPanelView, ChartFilesThroughTheDispatcher) {
  auto F = Open();
  TChartTool& Tool = testing::ChartToolOf(*F);
  const std::string Good = Dir.File("mine.cie");
  Tool.Panel.Table.SetCount(24);
  ASSERT_TRUE(Tool.Panel.Table.SaveColorChart(Good, "test"));
  const std::string Bad = Dir.File("broken.txt");
  testing::WriteText(Bad, "NUMBER_OF_SETS 2\n");
  EXPECT_FALSE(F->LoadAnyFile(Bad));
  EXPECT_EQ(Tool.Panel.ChartType, 0);
  EXPECT_EQ(Tool.Panel.Table.Count, 24);
  EXPECT_NE(F->Root().Tools.Code(), ToolChartGrid);
  ASSERT_TRUE(F->LoadAnyFile(Good));
  Events();
  EXPECT_EQ(Tool.Panel.ChartType, ChartItemCustom);
  EXPECT_EQ(F->Root().Tools.Code(), ToolChartGrid);
  EXPECT_TRUE(Tool.PanelWidget()->isVisible());
  EXPECT_EQ(Tool.PanelWidget()->TypeCombo()->currentIndex(), ChartItemCustom);
}

// The hidden dumps: rule 8 writes one line per patch of the placed chart;
// dump 3 shows the corners and puts the command line on the clipboard,
// which places the same corners again.
TEST_F(ChartPanelView, DumpsReadThePlacedChart) {
  testing::TScopedEnv Config{"XDG_CONFIG_HOME", Dir.File("config")};
  auto F = Open();
  testing::PlaceChart(*F);
  TChartTool& Tool = testing::ChartToolOf(*F);
  Tool.Panel.MoveDot(23, 700, 450);
  F->Shell().Keys.ExperimentalMode = true;
  // The photograph's EXIF data: ISO 200, 1/100 s at f/4.
  FIBITMAP* Exif = FreeImage_Allocate(10, 10, 24);
  ASSERT_NE(Exif, nullptr);
  FreeImage_AddShortTag(Exif, FIMD_EXIF_EXIF, "ISOSpeedRatings", 200);
  FreeImage_AddRationalTag(Exif, FIMD_EXIF_EXIF, "ExposureTime", 0.01);
  FreeImage_AddRationalTag(Exif, FIMD_EXIF_EXIF, "FNumber", 4);
  F->Session().ImageBitmap.reset(Exif);
  TKeyModifiers CS;
  CS.Ctrl = CS.Shift = true;
  DefaultHeadlessSink().Clear();
  F->Shell().FormKeyDown('B', CS);
  std::ifstream In(Dir.File("config/kromel/CheckerMeasurements.txt"));
  std::vector<std::vector<std::string>> Lines;
  for (std::string L; std::getline(In, L);) {
    Lines.emplace_back();
    std::stringstream Fields(L);
    for (std::string Field; std::getline(Fields, Field, '\t');) Lines.back().push_back(Field);
  }
  ASSERT_EQ(Lines.size(), 24u);
  // The exposure figure (ISO x time / f-number squared), four decimals, on
  // the first line only.
  ASSERT_GE(Lines[0].size(), 3u);
  EXPECT_EQ(Lines[0][2], "0,1250");
  ASSERT_GE(Lines[1].size(), 3u);
  EXPECT_EQ(Lines[1][2], "");
  DefaultHeadlessSink().Clear();
  F->Shell().FormKeyDown('C', CS);
  const std::string Corners = Tool.Panel.CornerText();
  // The grey-level table, the knob list, then the chart's corners.
  ASSERT_EQ(DefaultHeadlessSink().Messages().size(), 3u);
  EXPECT_EQ(DefaultHeadlessSink().Messages()[0].rfind("RGB: 0 -> L: 0.0 -> RGB: 0", 0), 0u);
  EXPECT_EQ(DefaultHeadlessSink().Messages()[2], Corners);
  const std::string Clip = QApplication::clipboard()->text().toStdString();
  EXPECT_EQ(Clip, "/CHART:0 /CHARTMATCHMODE:6 /CHARTXY:" + Corners + " \"" + Photo + "\"");
  // The grid elsewhere, then the clipboard's options place it again.
  Tool.Panel.ResetLayout();
  F->Wiring().SetTool(ToolMovePoint);
  ASSERT_NE(Tool.Panel.CornerText(), Corners);
  F->RunCommandLine({"kromel", "/CHART:0", "/CHARTXY:" + Corners});
  Events();
  EXPECT_EQ(Tool.Panel.CornerText(), Corners);
  EXPECT_EQ(F->Root().Tools.Code(), ToolChartGrid);
  EXPECT_TRUE(Tool.Overlay()->isVisible());
  F->Session().PresetUnmodified = true;
}

// The "Cur:" and "Ref:" plates are colour sources: Alt+Shift makes a
// swatch of the selected patch's sampled and reference colours.
TEST_F(ChartPanelView, ThePlatesAreColourSources) {
  auto F = Open();
  testing::PlaceChart(*F);
  Events();
  TChartTool& Tool = testing::ChartToolOf(*F);
  auto* Cur = Tool.PanelWidget()->findChild<QLabel*>("ColorCheckerSelectedColorWatchColor2");
  auto* Ref = Tool.PanelWidget()->findChild<QLabel*>("ColorCheckerSelectedColorWatchColor1");
  ASSERT_NE(Cur, nullptr);
  ASSERT_NE(Ref, nullptr);
  ASSERT_TRUE(Cur->isVisible());
  const size_t Before = F->Root().Swatches.Items.size();
  QTest::mouseClick(Cur, Qt::LeftButton, Qt::AltModifier | Qt::ShiftModifier);
  QTest::mouseClick(Ref, Qt::LeftButton, Qt::AltModifier | Qt::ShiftModifier);
  ASSERT_EQ(F->Root().Swatches.Items.size(), Before + 2);
  // The sampled patch and its reference are the same red within rounding.
  const uint32_t A = F->Root().Swatches.Items[Before].Color1, B = F->Root().Swatches.Items[Before + 1].Color1;
  for (int32_t Shift : {0, 8, 16})
    EXPECT_NEAR(int32_t((A >> Shift) & 255), int32_t((B >> Shift) & 255), 3) << Shift;
  EXPECT_GT(A & 255, 150u);
  F->Session().PresetUnmodified = true;
}

// The grid lies on the work image: choosing the chart tool ends the
// comparison.
TEST_F(ChartPanelView, TheChartToolEndsTheComparison) {
  auto F = Open();
  F->Commands().SetCompare(true);
  Events();
  ASSERT_TRUE(F->Commands().Compare());
  F->Wiring().SetTool(ToolChartGrid);
  Events();
  EXPECT_FALSE(F->Commands().Compare());
  EXPECT_EQ(F->ViewMode(), TViewMode::Result);
  EXPECT_TRUE(testing::ChartToolOf(*F).Overlay()->isVisible());
  // Compare asked again while the tool stays: the next grid update ends it.
  F->Commands().SetCompare(true);
  testing::ChartToolOf(*F).UpdateColorChartGrid();
  EXPECT_FALSE(F->Commands().Compare());
}

// "Apply Black/White compensation to image" is shown in experimental mode
// only; on a chart without a black and white frame it says so once and
// leaves the photograph as it was.
TEST_F(ChartPanelView, TheCompensationItemIsExperimentalAndSaysWhenItCannot) {
  auto F = Open();
  testing::PlaceChart(*F);
  Events();
  TChartPanelWidget& W = *testing::ChartToolOf(*F).PanelWidget();
  QAction* Item = W.PopupMenu()->findChild<QAction*>("ChartApplyBlackWhitecompensationtoimage");
  if (Item == nullptr)
    for (QAction* A : W.PopupMenu()->actions())
      if (A->objectName() == "ChartApplyBlackWhitecompensationtoimage") Item = A;
  ASSERT_NE(Item, nullptr);
  F->Shell().Keys.ExperimentalMode = false;
  W.ShowPopup();
  Events();
  EXPECT_FALSE(Item->isVisible());
  W.PopupMenu()->hide();
  F->Shell().Keys.ExperimentalMode = true;
  W.ShowPopup();
  Events();
  EXPECT_TRUE(Item->isVisible());
  EXPECT_EQ(Item->text(), "Apply Black/White compensation to image");
  W.PopupMenu()->hide();
  const TImage64& I = F->Session().Image;
  const std::vector<TPixel64> Before(I.Pixels, I.Pixels + I.Size);
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  DefaultHeadlessSink().Clear();
  Item->trigger();
  EXPECT_EQ(DefaultHeadlessSink().Messages(),
            std::vector<std::string>{"Black/white compensation data is unavailable for this chart. Can not continue."});
  EXPECT_TRUE(std::equal(Before.begin(), Before.end(), I.Pixels, [](const TPixel64& A, const TPixel64& B) {
    return A.R == B.R && A.G == B.G && A.B == B.B;
  }));
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps);
  F->Session().PresetUnmodified = true;
}

// Without a chart (the swatches in its place) each experimental item of
// the popup says once why it cannot act, and the photograph, the preset
// and the undo list stay.
TEST_F(ChartPanelView, TheExperimentalItemsWithoutAChartSayWhy) {
  auto F = Open();
  testing::PlaceChart(*F);
  Events();
  TChartTool& Tool = testing::ChartToolOf(*F);
  TChartPanelWidget& W = *Tool.PanelWidget();
  ASSERT_TRUE(Tool.Panel.SelectChartType(ChartItemSwatches, {}));
  F->Shell().Keys.ExperimentalMode = true;
  W.ShowPopup();
  Events();
  W.PopupMenu()->hide();
  const TImage64& I = F->Session().Image;
  const std::vector<TPixel64> Before(I.Pixels, I.Pixels + I.Size);
  const std::string Bytes = F->Presets().PresetBytes();
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  const struct {
    const char* Item;
    const char* Said;
  } Cases[] = {{"MenuChartSampleblacks", "No color samples for matching."},
               {"MenuChartSamplewhites", "No color samples for matching."},
               {"ChartApplyBlackWhitecompensationtoimage",
                "Black/white compensation data is unavailable for this chart. Can not continue."}};
  for (const auto& C : Cases) {
    QAction* Item = nullptr;
    for (QAction* A : W.PopupMenu()->actions())
      if (A->objectName() == C.Item) Item = A;
    ASSERT_NE(Item, nullptr) << C.Item;
    EXPECT_TRUE(Item->isVisible()) << C.Item;
    DefaultHeadlessSink().Clear();
    Item->trigger();
    EXPECT_EQ(DefaultHeadlessSink().Messages(), std::vector<std::string>{C.Said}) << C.Item;
    EXPECT_EQ(F->Presets().PresetBytes(), Bytes) << C.Item;
    EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps) << C.Item;
    EXPECT_TRUE(std::equal(Before.begin(), Before.end(), I.Pixels, [](const TPixel64& A, const TPixel64& B) {
      return A.R == B.R && A.G == B.G && A.B == B.B;
    })) << C.Item;
  }
  F->Session().PresetUnmodified = true;
}

TEST_F(ChartPanelView, Pictures) {
  auto F = Open();
  Settle(*F);
  testing::ShootChartTool(*F, "chart_panel_view");
  F->Session().PresetUnmodified = true;
}

}  // namespace
}  // namespace kromel
