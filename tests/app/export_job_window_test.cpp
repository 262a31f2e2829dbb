// Exports run off the window's thread: the window paints and answers
// meanwhile, the progress dialog offers Cancel, a cancelled export writes
// nothing and changes nothing, and the export writes the preset as it was
// when it began.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "app/main_form_commands.h"
#include "engine/ab_grid.h"
#include "engine/external_lut.h"
#include "engine/kromel_preset.h"
#include "platform/message_sink.h"
#include "session/external_lut_commands.h"
#include "support/hang_guard.h"
#include "support/test_support.h"
#include "held_progress.h"
#include "test_photo.h"
#include "windows/progress_dialog.h"

namespace kromel {
namespace {

namespace fs = std::filesystem;
using testing::WaitUntil;

using testing::THeldProgress;

class ExportJobWindow : public testing::TPhotoWindowTest {
 protected:
  ExportJobWindow() : TPhotoWindowTest("kromel_export_job_window") {}
  void TearDown() override { WaitUntil([] { return DrainMainThreadCalls() == 0; }); }

  // Runs Command with the jobs held; OnShown runs once, on the main thread,
  // when the progress dialog shows, then the job goes on. Counts the
  // window's timer ticks meanwhile.
  void RunHeld(TKromelMainForm& F, const std::function<void()>& Command,
               const std::function<void(THeldProgress&)>& OnShown) {
    THeldProgress Held(&F);
    TJobProgress* Own = F.Session().Progress;
    F.Session().Progress = &Held;
    Ticks = 0;
    Label.clear();
    bool Done = false;
    int HeldTicks = 0;
    QTimer Tick;
    QObject::connect(&Tick, &QTimer::timeout, [&] {
      ++Ticks;
      F.repaint();
      if (Held.Release.load() || !Held.Held.load()) return;
      if (!Done) {
        if (!Held.isVisible()) return;
        Done = true;
        Label = Held.LabelText()->text().toStdString();
        OnShown(Held);
      }
      // The job stays held for a few of the window's ticks, however slow
      // the machine.
      if (++HeldTicks >= 4) Held.Release = true;
    });
    Tick.start(10);
    // Only against a hang; Tick as context: the shot dies with Held if the
    // job ends first.
    QTimer::singleShot(testing::StallLimitMs(), &Tick, [&] { Held.Release = true; });
    Command();
    Tick.stop();
    F.Session().Progress = Own;
    EXPECT_TRUE(Done) << "the progress dialog never showed";
  }
  // Triggers A with its job held, presses Cancel once the progress dialog
  // shows: the window ticked meanwhile, and nothing changed or was said.
  void CancelChangesNothing(TKromelMainForm& F, QAction* A, const std::string& JobLabel) {
    const std::string Preset = PresetBytes(F);
    const std::string Step = F.Presets().CurrentUndoList().GetUndoCaption();
    DefaultHeadlessSink().Clear();
    RunHeld(F, [A] { A->trigger(); },
            [](THeldProgress& D) { QTest::mouseClick(D.CancelButton(), Qt::LeftButton); });
    WaitUntil([] { return DrainMainThreadCalls() == 0; });
    EXPECT_GT(Ticks, 3);
    EXPECT_EQ(Label, JobLabel);
    EXPECT_TRUE(DefaultHeadlessSink().Messages().empty());
    EXPECT_TRUE(PresetBytes(F) == Preset);
    EXPECT_EQ(F.Presets().CurrentUndoList().GetUndoCaption(), Step);
  }
  // The names in the photograph's folder.
  std::set<std::string> Files() const {
    std::set<std::string> Names;
    for (const auto& E : fs::directory_iterator(Dir.Path)) Names.insert(E.path().filename().string());
    return Names;
  }
  static std::string PresetBytes(TKromelMainForm& F) {
    std::string Bytes = F.Presets().PresetBytes();
    EXPECT_FALSE(Bytes.empty());
    return Bytes;
  }
  static void SetExposure(TKromelMainForm& F, float Value) {
    ASSERT_TRUE(F.Presets().Apply("Exposure", 1, [Value](TKromelPreset& P) {
      P.Basic->Exposure->SetValue(Value);
      return true;
    }));
  }
  int Ticks = 0;
  std::string Label;
};

// Every export that compiles a LUT or processes the image: while it runs
// the window's timers fire and it repaints; the dialog names the job and
// its Cancel leaves no file, no message, the preset and the image as they
// were.
TEST_F(ExportJobWindow, WindowAnswersDuringExportsAndCancelWritesNothing) {
  auto F = Open();
  SetExposure(*F, 0.4f);
  const struct {
    const char* Name;
    const char* Label;  // before the file name
    std::function<bool(TKromelMainForm&, const std::string&)> Run;
  } Cases[] = {
      {"look.cube", "Exporting LUT ", [](TKromelMainForm& W, const std::string& T) { return W.ExportLut(T); }},
      {"look.3dl", "Exporting LUT ", [](TKromelMainForm& W, const std::string& T) { return W.ExportLut(T); }},
      {"hald.png", "Exporting LUT ", [](TKromelMainForm& W, const std::string& T) { return W.ExportLut(T); }},
      {"look.icc", "Exporting LUT ", [](TKromelMainForm& W, const std::string& T) { return W.ExportLut(T); }},
      {"graded.tif", "Saving image ", [](TKromelMainForm& W, const std::string& T) { return W.SaveImageAs(T); }},
      {"baked", "Processing image with the LUT",
       [](TKromelMainForm& W, const std::string&) { return W.Commands().ProcessImageWithLut(); }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Target = Dir.File(C.Name);
    const std::set<std::string> Before = Files();
    const std::string Preset = PresetBytes(*F);
    const std::string Step = F->Presets().CurrentUndoList().GetUndoCaption();
    const uint64_t Image = F->Session().ImageGeneration();
    bool Result = true;
    DefaultHeadlessSink().Clear();
    RunHeld(*F, [&] { Result = C.Run(*F, Target); },
            [](THeldProgress& D) { QTest::mouseClick(D.CancelButton(), Qt::LeftButton); });
    WaitUntil([] { return DrainMainThreadCalls() == 0; });
    EXPECT_FALSE(Result);
    EXPECT_GT(Ticks, 3);
    EXPECT_EQ(Label, std::string(C.Label) + (std::string(C.Label).back() == ' ' ? Target : ""));
    EXPECT_EQ(Files(), Before);
    EXPECT_TRUE(DefaultHeadlessSink().Messages().empty());
    EXPECT_EQ(PresetBytes(*F), Preset);
    EXPECT_EQ(F->Presets().CurrentUndoList().GetUndoCaption(), Step);
    EXPECT_EQ(F->Session().ImageGeneration(), Image);
  }
  // Uncancelled, the same commands write and bake.
  EXPECT_TRUE(F->ExportLut(Dir.File("look.cube")));
  EXPECT_TRUE(F->SaveImageAs(Dir.File("graded.tif")));
  EXPECT_TRUE(F->Commands().ProcessImageWithLut());
  EXPECT_EQ(F->Presets().CurrentUndoList().GetUndoCaption(), "Start new preset");
  testing::CloseWithoutPrompt(*F);
}

// An export writes the preset as it stood when the command ran: an edit
// while the LUT compiles goes to the preset, not to the file.
TEST_F(ExportJobWindow, AnEditDuringAnExportLeavesTheExport) {
  auto F = Open();
  SetExposure(*F, 0.4f);
  const std::string First = Dir.File("first.cube"), Held = Dir.File("held.cube"),
                    After = Dir.File("after.cube");
  ASSERT_TRUE(F->ExportLut(First));
  bool Result = false;
  RunHeld(*F, [&] { Result = F->ExportLut(Held); }, [&](THeldProgress& D) {
    testing::SaveScreenshotImage(testing::GrabWidget(D), "export_job", "progress");
    SetExposure(*F, 0.8f);
  });
  EXPECT_TRUE(Result);
  EXPECT_FLOAT_EQ(F->Session().Preset().Basic->Exposure->Value, 0.8f);
  EXPECT_EQ(testing::ReadText(Held), testing::ReadText(First));
  ASSERT_TRUE(F->ExportLut(After));
  EXPECT_NE(testing::ReadText(After), testing::ReadText(First));
  testing::CloseWithoutPrompt(*F);
}

// Baking refuses an image that was edited while the LUT was applied: the
// edit stays and the preset too.
TEST_F(ExportJobWindow, BakingGivesWayToAnImageEditMeanwhile) {
  auto F = Open();
  SetExposure(*F, 0.4f);
  bool Result = true;
  uint64_t Flipped = 0;
  RunHeld(*F, [&] { Result = F->Commands().ProcessImageWithLut(); }, [&](THeldProgress&) {
    F->Session().FlipImage(true);
    Flipped = F->Session().ImageGeneration();
  });
  EXPECT_FALSE(Result);
  EXPECT_EQ(F->Session().ImageGeneration(), Flipped);
  EXPECT_FLOAT_EQ(F->Session().Preset().Basic->Exposure->Value, 0.4f);
  testing::CloseWithoutPrompt(*F);
}

// The Edit menu's compiles to the external LUT and the swap run off the
// window's thread too: the window answers meanwhile and Cancel leaves the
// preset, its history and the messages as they were. An edit made while
// the LUT compiles is kept and the command refused once; left alone, the
// grading goes into the external LUT.
TEST_F(ExportJobWindow, CompilesToTheExternalLutLeaveTheWindowAnswering) {
  auto F = Open();
  SetExposure(*F, 0.4f);
  const auto Item = [&](const char* Name) {
    QAction* A = F->findChild<QAction*>(Name);
    EXPECT_NE(A, nullptr) << Name;
    return A;
  };
  QAction* const CompileAndReset = Item("CompileLUTandloaditasexternalLUT1andReset");
  QAction* const CompileAndCopy = Item("CompileLUTloaditasexternalLUT1");
  QAction* const Swap = Item("MenuEditSwitchcurrentandExtLut");
  ASSERT_TRUE(CompileAndReset && CompileAndCopy && Swap);
  for (QAction* A : {CompileAndReset, CompileAndCopy, Swap}) {
    SCOPED_TRACE(A->objectName().toStdString());
    CancelChangesNothing(*F, A, "Compiling LUT");
  }
  const std::string NoLut = F->Session().Preset().ExternalLUT->ExternalLUT->Name;
  DefaultHeadlessSink().Clear();
  RunHeld(*F, [&] { CompileAndReset->trigger(); }, [&](THeldProgress& D) {
    testing::SaveScreenshot(*F, "external_lut_job", "window");
    testing::SaveScreenshotImage(testing::GrabWidget(D), "external_lut_job", "progress");
    SetExposure(*F, 0.8f);
  });
  EXPECT_EQ(DefaultHeadlessSink().Messages(),
            std::vector<std::string>{TExternalLutCommands::EditedMeanwhileText()});
  EXPECT_FLOAT_EQ(F->Session().Preset().Basic->Exposure->Value, 0.8f);
  EXPECT_EQ(F->Presets().CurrentUndoList().GetUndoCaption(), "Exposure");
  EXPECT_EQ(F->Session().Preset().ExternalLUT->ExternalLUT->Name, NoLut);
  DefaultHeadlessSink().Clear();
  CompileAndReset->trigger();
  EXPECT_TRUE(DefaultHeadlessSink().Messages().empty());
  EXPECT_EQ(F->Presets().CurrentUndoList().GetUndoCaption(), "Compile 3DLUT to external LUT");
  EXPECT_EQ(F->Session().Preset().ExternalLUT->ExternalLUT->Name, CompiledExtLutName);
  EXPECT_NE(F->Session().Preset().Basic->Exposure->Value, 0.8f);
  testing::CloseWithoutPrompt(*F);
}

// The A/B grids fitted to the external LUT: the fit runs while the window
// answers, Cancel changes nothing, and a fit left alone is one step.
TEST_F(ExportJobWindow, TheABGridFitLeavesTheWindowAnswering) {
  auto F = Open();
  SetExposure(*F, 0.4f);
  QAction* const Compile = F->findChild<QAction*>("CompileLUTandloaditasexternalLUT1andReset");
  QAction* const Extract = F->findChild<QAction*>("ExtractABgridfromExtLUT1");
  ASSERT_TRUE(Compile && Extract);
  Compile->trigger();
  ASSERT_EQ(F->Presets().CurrentUndoList().GetUndoCaption(), "Compile 3DLUT to external LUT");
  CancelChangesNothing(*F, Extract, "Optimize A/B approximation");
  Extract->trigger();
  EXPECT_TRUE(DefaultHeadlessSink().Messages().empty());
  EXPECT_EQ(F->Presets().CurrentUndoList().GetUndoCaption(), "Extract A/B grid from Ext. LUT");
  EXPECT_EQ(F->Session().Preset().ABGrid->Enabled->Value, 1);
  EXPECT_EQ(F->Session().Preset().ExternalLUT->ExtLUTSwitch->Value, 0);
  testing::CloseWithoutPrompt(*F);
}

// Quit during a compile to the external LUT closes the window at once; the
// compiled LUT goes nowhere and nothing is said.
TEST_F(ExportJobWindow, QuitDuringACompileToTheExternalLutTakesNothing) {
  auto F = Open();
  QAction* Quit = nullptr;
  for (QAction* A : F->findChildren<QAction*>())
    if (A->text() == "Quit") Quit = A;
  QAction* Compile = F->findChild<QAction*>("CompileLUTloaditasexternalLUT1");
  ASSERT_TRUE(Quit && Compile);
  const std::string Preset = PresetBytes(*F);
  const std::string Step = F->Presets().CurrentUndoList().GetUndoCaption();
  DefaultHeadlessSink().Clear();
  bool ClosedWhileHeld = false;
  RunHeld(*F, [&] { Compile->trigger(); }, [&](THeldProgress&) {
    Quit->trigger();
    ClosedWhileHeld = !F->isVisible();
  });
  EXPECT_TRUE(ClosedWhileHeld);
  EXPECT_TRUE(DefaultHeadlessSink().Messages().empty());
  EXPECT_TRUE(PresetBytes(*F) == Preset);
  EXPECT_EQ(F->Presets().CurrentUndoList().GetUndoCaption(), Step);
}

// Quit during an export closes the window at once; the export, working on
// its own copies, still writes its file.
TEST_F(ExportJobWindow, QuitDuringAnExportClosesTheWindow) {
  auto F = Open();
  QAction* Quit = nullptr;
  for (QAction* A : F->findChildren<QAction*>())
    if (A->text() == "Quit") Quit = A;
  ASSERT_NE(Quit, nullptr);
  const std::string Target = Dir.File("look.cube");
  bool Result = false, ClosedWhileHeld = false;
  RunHeld(*F, [&] { Result = F->ExportLut(Target); }, [&](THeldProgress&) {
    Quit->trigger();
    ClosedWhileHeld = !F->isVisible();
  });
  EXPECT_TRUE(ClosedWhileHeld);
  EXPECT_TRUE(Result);
  EXPECT_GT(fs::file_size(Target), 1000u);
}

}  // namespace
}  // namespace kromel
