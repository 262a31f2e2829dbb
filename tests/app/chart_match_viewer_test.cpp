// The chart match's debug viewer: set from the command line, it opens on
// the mesh of a photographed chart during the match.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <functional>

#include "app/modal_answers.h"
#include "app/chart_match_shots.h"
#include "app/main_form_shell.h"
#include "app/window_opener.h"
#include "app/test_photo.h"
#include "foundation/messages.h"
#include "session/window_models.h"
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

// What the viewer raises is shown as it is raised, whether the match came
// from the chart tool's Match button or from the command line (whose match
// keeps its own messages to the end); none is shown twice.
TEST_F(ChartMatchViewer, TheViewersMessagesShowWhileItIsOpen) {
  auto F = Open();
  TChartTool& Tool = testing::ChartToolOf(*F);
  testing::PlaceChart(*F);
  const std::string Corners = Tool.Panel.CornerText();
  Tool.ConfirmMatch = [](const std::string&) { return true; };
  Tool.Panel.MatchMode = ChartMatch3DLut;
  const std::string Range = "Color range is 0-1!";
  std::vector<std::string> WhileOpen;
  F->Windows().RunModal = RunModalAs<TTetrahedralizationForm>([&](TTetrahedralizationForm& W) {
    // A probe beyond the range, then a key: its drawing says so.
    W.View.ProbeR = 2.5f;
    DefaultHeadlessSink().Clear();
    QTest::keyClick(&W, Qt::Key_Escape);
    WhileOpen = DefaultHeadlessSink().Messages();
  });
  const struct {
    const char* Name;
    std::function<bool()> Match;
  } Paths[] = {
      {"the Match button", [&] { return Tool.Match(false, false, false); }},
      {"the command line",
       [&] {
         return F->RunCommandLine({"kromel", "/EXPERIMENTALG", "/CHART:0", "/CHARTMATCHMODE:6",
                                   "/CHARTXY:" + Corners}) == 0;
       }},
  };
  F->Shell().Keys.ExtendedCurvesMode = true;
  for (const auto& Path : Paths) {
    SCOPED_TRACE(Path.Name);
    WhileOpen.clear();
    EXPECT_TRUE(Path.Match());
    EXPECT_EQ(WhileOpen, std::vector<std::string>{Range});
    const std::vector<std::string> After = DefaultHeadlessSink().Messages();
    EXPECT_EQ(std::count(After.begin(), After.end(), Range), 1);
  }
  F->Session().PresetUnmodified = true;
}

// A probe out of range at the opening is said before the viewer runs, even
// inside a command that gathers its messages.
TEST_F(ChartMatchViewer, TheFirstDrawingsWordComesBeforeTheViewerRuns) {
  auto F = Open();
  std::vector<std::string> BeforeRun;
  F->Windows().RunModal = RunModalAs<TTetrahedralizationForm>([&](TTetrahedralizationForm&) {
    BeforeRun = DefaultHeadlessSink().Messages();
  });
  TTetrahedralization Mesh;
  TTetrahedralizationArgs Args;
  Args.Prepared = &Mesh;
  Args.R = 2.5f;
  DefaultHeadlessSink().Clear();
  {
    const TMessageCommand Match;
    F->Windows().Open("Tetrahedralization", &Args);
  }
  EXPECT_EQ(BeforeRun, std::vector<std::string>{"Color range is 0-1!"});
  EXPECT_EQ(DefaultHeadlessSink().Messages(), BeforeRun);
}

}  // namespace
}  // namespace kromel
