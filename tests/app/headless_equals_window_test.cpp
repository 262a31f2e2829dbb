// A root with the catalogue's pages and no window grades every preset as
// the window does: what the pages derive from the preset for the
// calculation (the C/L grid's axis scale) reaches both.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstring>
#include <functional>
#include <memory>

#include "app/test_photo.h"
#include "colour/colour_models.h"
#include "engine/cl_grid.h"
#include "engine/kromel_preset.h"
#include "lut/lut.h"
#include "lut/lut_statistics.h"
#include "app/main_form_shell.h"
#include "session/headless_session.h"
#include "session/pages/page_catalogue.h"
#include "session/pages/switch_steps.h"
#include "session/session_root.h"
#include "support/qt_test_support.h"
#include "support/temp_dir.h"

namespace kromel {
namespace {

// The C/L grid on with one dot of each grid moved, at Model and a rotation
// of Degrees.
std::function<bool(TKromelPreset&)> RotatedCL(int32_t Model, float Degrees) {
  // GridRotation stores (Degrees + 90) / 180, so 45 gives 0.75, -45 gives 0.25, 90 gives 1 and 30
  // gives 120 / 180 ≈ 0.667.
  return [=](TKromelPreset& P) {
    P.ColorModel->Value = Model;
    P.CLGrid->Enabled->SetValue(1);
    P.CLGrid->GridRotation->SetValue((Degrees + 90) / 180);
    for (T2DEnvelopeDots* G : std::initializer_list<T2DEnvelopeDots*>{&P.CLGrid->AL->Grid, &P.CLGrid->BL->Grid}) {
      // Moves the middle dot of each of the two grids by +600 in X and -400 in Y.
      TDotPoint& D = G->Dots[size_t(G->Cols() / 2)][size_t(G->Rows() / 2)];
      D.X += 600;
      D.Y -= 400;
    }
    return true;
  };
}

// Compares the three float arrays of Size³ entries bit for bit; a size mismatch or a missing R
// array counts as different.
bool SameBytes(const T3DLut& A, const T3DLut& B) {
  if (A.Size != B.Size || A.R == nullptr || B.R == nullptr) return false;
  const size_t N = size_t(A.Size) * size_t(A.Size) * size_t(A.Size) * sizeof(float);
  return std::memcmp(A.R, B.R, N) == 0 && std::memcmp(A.G, B.G, N) == 0 && std::memcmp(A.B, B.B, N) == 0;
}

TEST(HeadlessEqualsWindow, EveryPresetGivesTheSameLutWithAndWithoutTheWindow) {
  testing::EnsureQtApplication();
  testing::TTestTempDir Dir("kromel_headless_window");
  // The window keeps its own settings file, apart from the headless root's, and the test waits
  // until its session is ready.
  auto Form = testing::MakeMainForm(std::make_shared<TSettingsFile>(Dir.File("window.xml")));
  Form->resize(1200, 760);
  Form->show();
  ASSERT_TRUE(testing::WaitUntil([&] { return Form->Session().Ready.load(); }));

  // The headless root is built with the same pages and shown without any window.
  TSessionRoot Headless;
  Headless.SettingsFile = std::make_shared<TSettingsFile>(Dir.File("headless.xml"));
  Headless.LoadSettings(false);
  Headless.Build();
  Headless.AddSelectorPages();
  Headless.Session->Show();

  const struct {
    const char* Name;
    std::function<bool(TKromelPreset&)> Change;
    // At 45 and -45 degrees the expected scale is 0.70711 (cos 45°); at 90 degrees and for HSPn it
    // is 1; the last case uses CLGridAxisScale itself.
    float Scale;  // the C/L axis scale the pages derive
  } Cases[] = {
      {"LAB at 45 degrees", RotatedCL(cmLAB, 45), 0.70711f},
      {"model 4 at -45 degrees", RotatedCL(4, -45), 0.70711f},
      {"LAB at 90 degrees", RotatedCL(cmLAB, 90), 1},
      {"HSPn at 45 degrees", RotatedCL(cmHSPn, 45), 1},
      {"LAB at 30 degrees", RotatedCL(cmLAB, 30), CLGridAxisScale(cmLAB, 120.0f / 180)},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    for (TSessionRoot* Root : std::initializer_list<TSessionRoot*>{&Form->Root(), &Headless}) {
      // A new preset first, so each case starts from the default in both roots.
      Root->Presets->NewPreset();
      Root->Presets->Apply(Case.Name, 0, Case.Change);
      EXPECT_NEAR(Root->Session->Pipeline().CLAxisScale, Case.Scale, 1e-4);
    }
    // 17-point LUTs compiled from both roots must match byte for byte.
    const auto InWindow = Form->Session().CompileLut(17, false);
    const auto Alone = Headless.Session->CompileLut(17, false);
    ASSERT_TRUE(InWindow && Alone);
    EXPECT_TRUE(SameBytes(*InWindow, *Alone));
    // Undone, both are back at the default preset's scale and grade.
    for (TSessionRoot* Root : std::initializer_list<TSessionRoot*>{&Form->Root(), &Headless}) {
      // One undo removes the case's change, bringing the scale back to 1.
      ASSERT_TRUE(Root->Presets->UndoStep());
      EXPECT_EQ(Root->Session->Pipeline().CLAxisScale, 1.0f);
    }
    const auto UndoneInWindow = Form->Session().CompileLut(17, false);
    const auto UndoneAlone = Headless.Session->CompileLut(17, false);
    ASSERT_TRUE(UndoneInWindow && UndoneAlone);
    EXPECT_TRUE(SameBytes(*UndoneInWindow, *UndoneAlone));
    // The graded LUT must differ from the undone one, so each case really changes the grade.
    EXPECT_FALSE(SameBytes(*InWindow, *UndoneInWindow));
  }
  Headless.Close();
  testing::CloseWithoutPrompt(*Form);
}

TEST(HeadlessEqualsWindow, PageSwitchesRecordTheSameStepsWithAndWithoutTheWindow) {
  testing::EnsureQtApplication();
  testing::TTestTempDir Dir("kromel_headless_window_switches");
  auto Form = testing::MakeMainForm(std::make_shared<TSettingsFile>(Dir.File("window.xml")));
  Form->show();
  ASSERT_TRUE(testing::WaitUntil([&] { return Form->Session().Ready.load(); }));
  TSessionRoot Root;
  Root.SettingsFile = std::make_shared<TSettingsFile>(Dir.File("headless.xml"));
  Root.LoadSettings(false);
  Root.Build();
  Root.AddSelectorPages();
  Root.Session->Show();
  THeadlessSession CommandLine(Root);
  TSessionPresets& Window = Form->Presets();
  TSessionPresets& Alone = *Root.Presets;
  int32_t Switches = 0;
  // Only catalogue rows with a switch index have a switch to test.
  for (const TPageRow& Row : PageCatalogue()) {
    if (Row.SwitchIndex < 0) continue;
    SCOPED_TRACE(Row.Caption);
    ++Switches;
    // On in both, by the one step that turns a page on.
    TurnPage(Window, Row.Id, true);
    TurnPage(Alone, Row.Id, true);
    ASSERT_TRUE(Form->PageSwitch(Row.Id));
    // Off: the command line's action, the window's switch and its key.
    const int32_t Steps = Alone.CurrentUndoList().Count();
    // The command line's turn-off records exactly one step on the headless presets.
    CommandLine.TurnOffTab(Row.SwitchIndex);
    EXPECT_EQ(Alone.CurrentUndoList().Count(), Steps + 1);
    Form->SetPageSwitch(Row.Id, false);
    EXPECT_FALSE(Form->PageSwitch(Row.Id));
    // The expected caption is SwitchStepName applied to the row's caption plus " tab", and the
    // headless one must be identical.
    EXPECT_EQ(Window.UndoCaption, "Undo " + SwitchStepName(false, std::string(Row.Caption) + " tab"));
    EXPECT_EQ(Alone.UndoCaption, Window.UndoCaption);
    // Undoing turns the switch on again so that the key can be tried from on.
    ASSERT_TRUE(Window.UndoStep());
    ASSERT_TRUE(Form->PageSwitch(Row.Id));
    if (Row.Key != 0) {
      TKeyModifiers Shift;
      Shift.Shift = true;
      // Shift with the row's key switches the page off with the same caption as the headless step;
      // a second press turns it back on.
      Form->Shell().FormKeyDown(uint16_t(Row.Key), Shift);
      EXPECT_FALSE(Form->PageSwitch(Row.Id));
      EXPECT_EQ(Window.UndoCaption, Alone.UndoCaption);
      Form->Shell().FormKeyDown(uint16_t(Row.Key), Shift);
      EXPECT_EQ(Window.UndoCaption, "Undo " + SwitchStepName(true, std::string(Row.Caption) + " tab"));
    }
  }
  // At least seven catalogue pages have switches.
  EXPECT_GE(Switches, 7);
  Root.Close();
  testing::CloseWithoutPrompt(*Form);
}

}  // namespace
}  // namespace kromel
