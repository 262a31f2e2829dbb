/*
 * Google Test cases that open the main window on a test photograph through a shared fixture and
 * drive it the way a user would. They cover the graded preview and its view modes, page wrapping
 * and page switches, undo and redo through the Edit menu, the close prompt, exports and saves,
 * refusal of damaged image files, and stored window placement. Checks read the session behind the
 * window: its main 3D LUT, preset bytes, undo list, loaded image and settings. Prompts get answers
 * queued in advance on a headless prompt, and messages are read back from a headless sink.
 */
#include "app/main_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMenuBar>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/kromel_preset.h"
#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "platform/main_thread.h"
#include "platform/message_sink.h"
#include "platform/prompt.h"
#include "app/test_photo.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/curves2d_page.h"
#include "session/pages/curves_page.h"
#include "session/pages/page_catalogue.h"
#include "support/qt_test_support.h"
#include "support/temp_dir.h"
#include "widgets/image_with_zoom.h"
#include "windows/progress_dialog.h"

namespace kromel {
namespace {

using testing::WaitUntil;

// Returns the largest absolute gap over every R, G and B entry of two LUTs. For example, entries
// of 0.2 and 0.5 give 0.3. A Count mismatch returns 1e9, so any tolerance check fails.
float MaxDifference(const T3DLut& A, const T3DLut& B) {
  if (A.Count != B.Count) return 1e9f;
  float D = 0;
  for (int32_t k = 0; k < A.Count; ++k)
    D = std::max({D, std::fabs(A.R[k] - B.R[k]), std::fabs(A.G[k] - B.G[k]), std::fabs(A.B[k] - B.B[k])});
  return D;
}

// Passes kromel_main_form to the photo-window base fixture. MainLut fills a fresh heap LUT from
// the session, so a snapshot keeps its values while later edits change the window.
class MainForm : public testing::TPhotoWindowTest {
protected:
  MainForm() : TPhotoWindowTest("kromel_main_form") {}

  std::unique_ptr<T3DLut> MainLut(TKromelMainForm& F) {
    auto L = std::make_unique<T3DLut>();
    F.Session().CopyMainLut(*L);
    return L;
  }
};

TEST_F(MainForm, OpensOnAPhotographAndShowsItGraded) {
  auto F = Open();
  // rfind with position 0 only matches at the start, so this checks that the title begins with the
  // prefix and the photo name.
  EXPECT_EQ(F->windowTitle().toStdString().rfind("Kromel Pro - " + Photo, 0), 0u)
      << F->windowTitle().toStdString();
  // The preview holds the picture: the disc's warm colour and the bars.
  const QImage Shot = testing::GrabWidget(*F);
  testing::SaveScreenshotImage(Shot, "main_window", "result");
  const TImage32& After = F->Preview().AfterPane();
  ASSERT_GT(After.Width, 100);
  int32_t Warm = 0;
  for (int32_t I = 0; I < After.Size; ++I) {
    const TBGRAPixel32 P = After.Pixels[I].BGRA;
    // A warm pixel has red above 180 and blue below 90. The check below needs more than one pixel
    // in fifty: a 10000-pixel pane needs over 200 warm ones.
    if (P.R > 180 && P.B < 90) ++Warm;
  }
  EXPECT_GT(Warm, After.Size / 50);
  // Every view mode shows something and leaves a picture.
  const struct {
    TViewMode Mode;
    const char* Name;
  } Modes[] = {{TViewMode::Before, "before"},
               {TViewMode::Reference, "reference"},
               {TViewMode::CompareSideBySide, "compare_side_by_side"},
               {TViewMode::CompareStacked, "compare_stacked"},
               {TViewMode::CompareSplit, "compare_split"},
               {TViewMode::Result, "result_again"}};
  for (const auto& M : Modes) {
    F->SetViewMode(M.Mode);
    // Waits for the new mode's render to finish before grabbing, so each screenshot shows a
    // completed picture.
    WaitUntil([&] { return F->Preview().Layout.ResultReady; });
    testing::SaveScreenshotImage(testing::GrabWidget(*F), "main_window", M.Name);
  }
  testing::CloseWithoutPrompt(*F);
}

TEST_F(MainForm, PagesWrapAndAPageSwitchTurnsItsUnitOff) {
  auto F = Open();
  EXPECT_EQ(F->CurrentPage(), TABGridPage::Id);
  // From the catalogue's last page to its first and back.
  F->SelectPage(PageCatalogue().back().Id);
  // Forward from the last catalogue page wraps to the first, and backward from the first wraps to
  // the last.
  F->NextPage(true);
  EXPECT_EQ(F->CurrentPage(), PageCatalogue().front().Id);
  F->NextPage(false);
  EXPECT_EQ(F->CurrentPage(), PageCatalogue().back().Id);

  // Settled before the copy so the plain snapshot reflects the preset as applied.
  Settle(*F);
  const auto Plain = MainLut(*F);
  // A master curve flat at half height, with the curves page on.
  ASSERT_TRUE(F->Presets().Apply("Curves", 0, [](TKromelPreset& P) {
    P.RGBCurves->MasterEnabled->SetValue(1);
    // A flat master curve at half height sends every input towards the middle, so the LUT must
    // move by more than 0.3 from the plain one.
    P.RGBCurves->Master->Curve.SetDefault(cdtHorizontalMiddle);
    return true;
  }));
  F->SetPageSwitch(TCurvesPage::Id, true);
  Settle(*F);
  EXPECT_GT(MaxDifference(*MainLut(*F), *Plain), 0.3f);
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  // Turning the page off must bring the LUT back within 1e-5 of the plain one and add exactly one
  // undo step.
  F->SetPageSwitch(TCurvesPage::Id, false);
  Settle(*F);
  EXPECT_LT(MaxDifference(*MainLut(*F), *Plain), 1e-5f);
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps + 1);
  EXPECT_FALSE(F->PageSwitch(TCurvesPage::Id));
  testing::CloseWithoutPrompt(*F);
}

// Command-click on a page's switch in the page list resets the page and
// leaves it off, one step; a plain click only turns it off.
TEST_F(MainForm, CommandClickOnAPageSwitchResetsThePage) {
  auto F = Open();
  const struct {
    TPageId Id;
    const char* Step;
  } Cases[] = {{TCurvesPage::Id, "Curves Reset"}, {TCurves2DPage::Id, "Reset 2D curves"}};
  for (const auto& C : Cases) {
    ASSERT_TRUE(F->Presets().Apply("Bend", 0, [](TKromelPreset& P) {
      P.RGBCurves->Master->Curve.SetDefault(cdtHorizontalMiddle);
      P.ModelCurves->Luminance->Curve.SetDefault(cdtHorizontalMiddle);
      // Raising one grid dot bends the 2D curves, so resetting that page changes the preset bytes
      // too.
      P.Curves2D->RB->Grid.Dots[1][1].Z += 500;
      return true;
    }));
    F->SetPageSwitch(C.Id, true);
    // Taken after the switch is on, so undoing the reset must restore exactly this state, switch
    // included.
    const std::string Bent = F->Presets().PresetBytes();
    // The switch is found by its object name, PageSwitch followed by the page id as an integer.
    auto* Switch = F->findChild<QCheckBox*>(QString("PageSwitch%1").arg(int(C.Id)));
    ASSERT_NE(Switch, nullptr);
    ASSERT_TRUE(Switch->isChecked());
    const int32_t Steps = F->Presets().CurrentUndoList().Count();
    // Qt maps ControlModifier to the Command key on macOS, so this is the command-click named in
    // the heading.
    QTest::mouseClick(Switch, Qt::LeftButton, Qt::ControlModifier, Switch->rect().center());
    EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps + 1) << C.Step;
    EXPECT_NE(F->Presets().UndoCaption.find(C.Step), std::string::npos) << F->Presets().UndoCaption;
    EXPECT_FALSE(F->PageSwitch(C.Id)) << C.Step;
    EXPECT_FALSE(Switch->isChecked()) << C.Step;
    EXPECT_NE(F->Presets().PresetBytes(), Bent);
    F->Undo();
    EXPECT_EQ(F->Presets().PresetBytes(), Bent) << C.Step;
    EXPECT_TRUE(Switch->isChecked()) << C.Step;
  }
  testing::CloseWithoutPrompt(*F);
}

TEST_F(MainForm, UndoAndRedoRestoreThePresetAndClosingAsks) {
  auto F = Open();
  // Reads the live preset on each call, so the value is current after every undo or redo.
  auto Exposure = [&] { return F->Session().Preset().Basic->Exposure->Value; };
  const float Was = Exposure();
  ASSERT_TRUE(F->Presets().Apply("Exposure", 1, [](TKromelPreset& P) {
    P.Basic->Exposure->SetValue(0.8f);
    return true;
  }));
  EXPECT_FLOAT_EQ(Exposure(), 0.8f);
  // An asterisk in the title marks the preset as changed and unsaved.
  EXPECT_NE(F->windowTitle().toStdString().find('*'), std::string::npos);
  // Through the Edit menu as the user reaches it.
  QAction* Undo = nullptr;
  QAction* Redo = nullptr;
  // Walks every top-level menu. Redo must carry both Ctrl+Y and Ctrl+Shift+Z, and if several
  // actions match, the last one found wins.
  for (QAction* Menu : F->menuBar()->actions())
    for (QAction* A : Menu->menu()->actions()) {
      if (A->shortcut() == QKeySequence::Undo) Undo = A;
      if (A->shortcuts().contains(QKeySequence("Ctrl+Y")) && A->shortcuts().contains(QKeySequence("Ctrl+Shift+Z"))) Redo = A;
    }
  ASSERT_TRUE(Undo && Redo);
  Undo->trigger();
  EXPECT_FLOAT_EQ(Exposure(), Was);
  Redo->trigger();
  EXPECT_FLOAT_EQ(Exposure(), 0.8f);

  // Closing with the change unsaved asks; Cancel keeps the window.
  DefaultHeadlessPrompt().QueueAnswers({TPromptAnswer::Cancel});
  EXPECT_FALSE(F->close());
  EXPECT_TRUE(F->isVisible());
  ASSERT_EQ(DefaultHeadlessPrompt().Questions().size(), 1u);
  EXPECT_NE(DefaultHeadlessPrompt().Questions()[0].Text.find("Kromel Pro"), std::string::npos);
  DefaultHeadlessPrompt().QueueAnswers({TPromptAnswer::OK});
  EXPECT_TRUE(F->close());
}

TEST_F(MainForm, ExportsAndSavesFromTheWindow) {
  auto F = Open();
  ASSERT_TRUE(F->ExportLut(Dir.File("look.cube")));
  ASSERT_TRUE(F->SavePresetAs(Dir.File("look.lux")));
  ASSERT_TRUE(F->SavePresetAs(Dir.File("look.luc")));
  ASSERT_TRUE(F->SaveImageAs(Dir.File("graded.png")));
  // More than 1000 bytes is taken as a sign that a real table and picture were written, not an
  // empty file.
  EXPECT_TRUE(std::filesystem::file_size(Dir.File("look.cube")) > 1000);
  EXPECT_TRUE(std::filesystem::file_size(Dir.File("graded.png")) > 1000);
  EXPECT_TRUE(F->LoadAnyFile(Dir.File("look.lux")));
  EXPECT_TRUE(F->LoadAnyFile(Dir.File("look.luc")));
  // The jobs reported to the window's progress dialog, gone with them.
  auto* Progress = dynamic_cast<TProgressDialog*>(F->Session().Progress);
  ASSERT_NE(Progress, nullptr);
  EXPECT_EQ(Progress->parentWidget(), F.get());
  EXPECT_FALSE(Progress->isVisible());
}

// Hostile OpenEXR files are refused with a message and the photograph
// stays: their headers once kept the window's image probe busy for good.
TEST_F(MainForm, HostileOpenExrFilesAreRefusedAndThePhotographStays) {
  auto F = Open();
  for (const char* Name : {"exr_channel_list_hides_attribute", "exr_long_name_hides_attribute",
                           "exr_multipart_huge_attribute", "exr_header_slice_repeated"}) {
    SCOPED_TRACE(Name);
    const std::string File = Dir.File(std::string(Name) + ".exr");
    // Copied into the temporary directory so the refusal message names the copy's path.
    std::filesystem::copy_file(std::filesystem::path(KROMEL_FUZZ_CORPUS) / "image_file" / Name, File);
    // Cleared for each file so the search below only sees messages from this load.
    DefaultHeadlessSink().Clear();
    EXPECT_FALSE(F->LoadAnyFile(File));
    // The decoder's message reaches the main thread after the load.
    DrainMainThreadCalls();
    const std::vector<std::string> Shown = DefaultHeadlessSink().Messages();
    EXPECT_NE(std::find(Shown.begin(), Shown.end(), "Can't load file " + File + ": the picture's data is damaged"),
              Shown.end());
    // The photograph must survive the refused load, with the same file name and its width of 900.
    EXPECT_EQ(F->Session().ImageFileName, Photo);
    EXPECT_EQ(F->Session().Image.Width, 900);
  }
}

// A picture opened in the window whose strip does not hold the rows it
// declares is refused with the reason, the photograph staying; a JPEG with
// damaged scan data, which viewers show, loads and is said once.
TEST_F(MainForm, DamagedPicturesAreRefusedWithTheReasonOrLoadAndAreSaid) {
  auto F = Open();
  const std::filesystem::path Corpus = std::filesystem::path(KROMEL_FUZZ_CORPUS) / "image_file";
  const std::string Tiff = Dir.File("tiff_rows_beyond_strip.tif"), Jpeg = Dir.File("jpeg_nul_in_scan.jpg");
  std::filesystem::copy_file(Corpus / "tiff_rows_beyond_strip.tif", Tiff);
  std::filesystem::copy_file(Corpus / "jpeg_nul_in_scan.jpg", Jpeg);
  DefaultHeadlessSink().Clear();
  EXPECT_FALSE(F->LoadAnyFile(Tiff));
  DrainMainThreadCalls();
  // Compared as a whole vector, so the reason must appear exactly once and alone.
  EXPECT_EQ(DefaultHeadlessSink().Messages(),
            std::vector<std::string>{"Can't load file " + Tiff +
                                     ": the picture's strips or tiles do not hold the 65535 rows its header declares"});
  EXPECT_EQ(F->Session().ImageFileName, Photo);
  EXPECT_EQ(F->Session().Image.Width, 900);
  DefaultHeadlessSink().Clear();
  // The damaged JPEG still loads and replaces the photograph: the name changes and the width
  // becomes 96.
  EXPECT_TRUE(F->LoadAnyFile(Jpeg));
  DrainMainThreadCalls();
  EXPECT_EQ(DefaultHeadlessSink().Messages(),
            std::vector<std::string>{"The picture's data in " + Jpeg +
                                     " is damaged: it is loaded, but it may show wrongly."});
  EXPECT_EQ(F->Session().ImageFileName, Jpeg);
  EXPECT_EQ(F->Session().Image.Width, 96);
}

}  // namespace
}  // namespace kromel

namespace kromel {
namespace {

TEST_F(MainForm, StoredPlacementIsClampedToTheScreenAndKeptAtClose) {
  // Both windows use the same settings file, so the second one starts from what the first stored
  // at close.
  auto F = testing::MakeMainForm(std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  TWindowPlacement& P = F->Session().SessionSettings().Placements[0];
  // The stored placement lies far right and is wider than any screen. Showing the window clamps
  // its width to the available width and its x position to 0.
  P.Left = 100000;
  P.Top = 0;
  P.Width = 30000;
  P.Height = 500;
  F->show();
  const QRect Screen = F->screen()->availableGeometry();
  EXPECT_EQ(F->width(), Screen.width());
  // As wide as the screen, so it starts at its left edge.
  EXPECT_EQ(F->geometry().x(), 0);
  EXPECT_EQ(F->geometry().y(), 15);
  F->resize(640, 480);
  EXPECT_TRUE(F->close());
  // Closing stores the current size, so the resized width of 640 replaces the stored 30000.
  EXPECT_EQ(F->Session().SessionSettings().Placements[0].Width, 640);
  // The recent images list names the photograph once it was opened.
  auto G = testing::MakeMainForm(std::make_shared<TSettingsFile>(Dir.File("settings.xml")));
  G->show();
  ASSERT_TRUE(G->LoadAnyFile(Photo));
  // Entry 0 of the recent images list is the photograph just loaded.
  EXPECT_EQ(G->Session().RecentImages.Names.Get(0), Photo);
  testing::CloseWithoutPrompt(*G);
}

}  // namespace
}  // namespace kromel
