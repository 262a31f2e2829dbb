// The chart match's debug viewer: set from the command line, it opens on
// the mesh of a photographed chart during the match.
#include <gtest/gtest.h>

#include <QTest>

#include "app/modal_answers.h"
#include "app/chart_match_shots.h"
#include "app/main_form_shell.h"
#include "app/window_opener.h"
#include "app/test_photo.h"
#include "windows/tetrahedralization_form.h"

namespace kromel {
namespace {

class ChartMatchViewer : public testing::TPhotoWindowTest {
 protected:
  ChartMatchViewer() : TPhotoWindowTest("kromel_chart_match_viewer") {}
  void SetUp() override {
    TPhotoWindowTest::SetUp();
    testing::WriteCastChartPhoto(Photo);
  }
};

TEST_F(ChartMatchViewer, TheSwitchOpensTheViewerOnTheChartsMesh) {
  auto F = Open();
  EXPECT_FALSE(F->Shell().Keys.ExtendedCurvesMode);
  EXPECT_EQ(F->RunCommandLine({"kromel", "/EXPERIMENTALG"}), 0);
  EXPECT_TRUE(F->Shell().Keys.ExtendedCurvesMode);
  EXPECT_FALSE(F->Shell().Keys.ExperimentalSteps);
  TChartTool& Tool = testing::ChartToolOf(*F);
  testing::PlaceChart(*F);
  Tool.ConfirmMatch = [](const std::string&) { return true; };
  Tool.Panel.MatchMode = ChartMatch3DLut;
  int Shown = 0;
  size_t Slots = 0, Points = 0;
  bool External = false;
  std::string Probe;
  // The viewer is modal: this answers it in place of its run.
  F->Windows().RunModal = RunModalAs<TTetrahedralizationForm>([&](TTetrahedralizationForm& W) {
    ++Shown;
    Slots = W.View.Tetrahedralization.Tetrahedra.size();
    Points = size_t(W.View.Tetrahedralization.PairCount());
    External = W.View.OnlyExternal;
    W.Redraw();
    if (W.View.TextLines().size() > 3) Probe = W.View.TextLines()[3].second;
    testing::SaveScreenshot(W, "chart_match_viewer", "viewer_on_chart");
    QTest::keyClick(&W, Qt::Key_X);
    QTest::keyClick(&W, Qt::Key_M);
    testing::SaveScreenshot(W, "chart_match_viewer", "viewer_on_chart_all_edges_numbers");
    QTest::keyClick(&W, Qt::Key_Escape);
  });
  EXPECT_TRUE(Tool.Match(false, false, false));
  EXPECT_EQ(Shown, 1);
  // The 24 patches and the black and white anchors.
  EXPECT_GE(Points, 24u);
  EXPECT_GT(Slots, 20u);
  EXPECT_TRUE(External);
  EXPECT_EQ(Probe, "CurColor: (0.500, 0.500, 0.500)");
  F->Session().PresetUnmodified = true;
}

}  // namespace
}  // namespace kromel
