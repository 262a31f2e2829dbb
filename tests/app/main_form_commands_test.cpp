/*
 * Drives the main window through its keys, menu items and tools bar on a test photograph, and
 * checks the state each command leaves behind. SetUp installs a file dialog factory whose dialogs
 * all share the fixture's Dialogs script, so a test queues file names in Dialogs.Answers before a
 * command and reads the recorded filters and proposals afterwards. Several tests use a table of
 * rows run in order, where each row acts and then reads, and each row starts from the state the
 * earlier rows left. TearDown removes the factory and clears queued prompt answers, so nothing
 * outlives the fixture's Dialogs.
 */
#include "app/main_form_commands.h"
#include "app/window_opener.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QAbstractButton>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>

#include "app/ab_grid_shots.h"
#include "app/main_form.h"
#include "session/pages/ab_grid_page.h"
#include "windows/lut_manager_window.h"
#include "app/main_form_wiring.h"
#include "app/test_photo.h"
#include "engine/kromel_preset.h"
#include "fileio/file_dialogs.h"
#include "platform/message_sink.h"
#include "platform/prompt.h"
#include "platform/ui_state.h"
#include "session/session_presets.h"
#include "session/session_tools.h"
#include "support/qt_test_support.h"
#include "widgets/image_with_zoom.h"
#include "windows/analyzer_window.h"
#include "windows/batch_window.h"

namespace kromel {
namespace {

using testing::WaitUntil;

// A save or open dialog that answers with the next queued name (none:
// cancelled) and remembers the filters it was shown with.
struct TDialogScript {
  // Consumed front first, one name per Execute; once it is empty, every further dialog reports a
  // cancel.
  std::deque<std::string> Answers;
  // Each Execute pushes a filter before it looks at Answers, so cancelled dialogs are counted too;
  // the menu walk's second SaveImage1 row relies on a size of 1 to prove no second dialog opened.
  std::vector<std::string> Filters;
  // InitialDir joined with FileName as the command set them before Execute, e.g.
  // Dir.File("photo+.png") for the first image save.
  std::vector<std::string> Proposals;  // folder / name the dialog opened with
};

// A file dialog whose Execute records what it was shown and answers from the shared script instead
// of asking anyone.
class TScriptedDialog : public TFileDialog {
public:
  // Holds a reference to the script, so the script must outlive every dialog the factory makes;
  // the fixture's Dialogs member does.
  TScriptedDialog(TFileDialogKind Kind, TDialogScript& Script) : TFileDialog(Kind), FScript(Script) {}
  bool Execute() override {
    FScript.Filters.push_back(Filter);
    FScript.Proposals.push_back((std::filesystem::path(InitialDir) / FileName).string());
    // Returning false leaves FileName as proposed, which callers treat as a cancelled dialog.
    if (FScript.Answers.empty()) return false;
    FileName = FScript.Answers.front();
    FScript.Answers.pop_front();
    return true;
  }

private:
  // Not owned; the fixture owns the script.
  TDialogScript& FScript;
};

class MainFormCommands : public testing::TPhotoWindowTest {
protected:
  MainFormCommands() : TPhotoWindowTest("kromel_main_form_commands") {}
  // The sink is cleared so Said only sees messages raised during this test.
  void SetUp() override {
    TPhotoWindowTest::SetUp();
    DefaultHeadlessSink().Clear();
    // The factory captures this, so every dialog any command opens records into and answers from
    // the same Dialogs.
    SetFileDialogFactory(
        [this](TFileDialogKind Kind) { return std::make_unique<TScriptedDialog>(Kind, Dialogs); });
  }
  void TearDown() override {
    // Resetting to nullptr keeps dialogs made after this fixture is destroyed from referring to
    // its Dialogs; clearing the prompt drops answers a test queued but no prompt used.
    SetFileDialogFactory(nullptr);
    DefaultHeadlessPrompt().Clear();
  }
  // Looks the action up by object name and returns nullptr when no child has it, which the menu
  // walk asserts against.
  static QAction* Item(TKromelMainForm& F, const char* Name) { return F.findChild<QAction*>(Name); }
  static std::string LastStep(TKromelMainForm& F) {
    TUndoRedoList& L = F.Presets().CurrentUndoList();
    // The caption of the state the current version's list stands on at Current, so an undone step
    // no longer counts.
    return L.State(L.Current).Caption;
  }
  // Substring match over every message since SetUp, e.g. "Image Width: 900" inside a longer
  // information text.
  static bool Said(const std::string& Part) {
    for (const std::string& M : DefaultHeadlessSink().Messages())
      if (M.find(Part) != std::string::npos) return true;
    return false;
  }
  TDialogScript Dialogs;
};

int32_t ToolOf(TKromelMainForm& F) { return F.Root().Tools.Code(); }

int32_t Saturation(TKromelMainForm& F) {
  // Reads the knob by its control name on each call, so it always reflects the session's current
  // controls.
  return F.Session().Controls.Find("TransformSaturationKnob")->GetControllerValue();
}

// The A/B page's saturation through the edit path, the A/B page on.
void SetSaturation(TKromelMainForm& F, int32_t Value) {
  // The A/B page is switched on before the edit; Apply runs under the caption "Saturation", and
  // its lambda ignores the preset argument, sets the knob and returns true.
  F.SetPageSwitch(TABGridPage::Id, true);
  ASSERT_TRUE(F.Presets().Apply("Saturation", 0, [&](TKromelPreset&) {
    F.Session().Controls.Find("TransformSaturationKnob")->SetControllerValue(Value);
    return true;
  }));
}

// The keys of the window as a table: key, modifiers, what to read, the
// value read after the key. Ctrl is Command as well (Linux).
TEST_F(MainFormCommands, KeyTableThroughTheWindow) {
  auto F = Open();
  // Keys are sent to the window itself, so it is activated first to make sure they reach it.
  ASSERT_TRUE(testing::ActivateAndWait(*F));
  TKromelMainForm& W = *F;
  using TRead = std::function<int64_t()>;
  const TRead Tool = [&] { return int64_t(ToolOf(W)); };
  const TRead Mode = [&] { return int64_t(W.ViewMode()); };
  const TRead Swap = [&] { return int64_t(W.Preview().Layout.CompareSwap); };
  const TRead Mask = [&] { return int64_t(W.Commands().MaskPreview()); };
  const TRead Format = [&] { return int64_t(W.Wiring().PickerFormat); };
  auto Check = [&](QAbstractButton* C) { return TRead([C] { return int64_t(C->isChecked()); }); };
  TAnalyzerWindow& A = W.Wiring().Analyzer();
  // The zoom is scaled by 1000 to fit the table's integer readers, e.g. a zoom of 0.5 reads 500.
  const TRead Zoomed = [&] { return int64_t(W.Preview().Layout.MainZoom.Zoom * 1000); };
  const struct {
    const char* What;
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
    TRead Read;
    int64_t Expected;
  } Keys[] = {
      {"W: four points", Qt::Key_W, {}, Tool, ToolMoveFour},
      {"Q: single point", Qt::Key_Q, {}, Tool, ToolMovePoint},
      {"E: pull in", Qt::Key_E, {}, Tool, ToolPullIn},
      {"Shift+E: push out", Qt::Key_E, Qt::ShiftModifier, Tool, ToolPushOut},
      {"Shift+E again: pull in", Qt::Key_E, Qt::ShiftModifier, Tool, ToolPullIn},
      {"R: marquee", Qt::Key_R, {}, Tool, ToolMarquee},
      {"T: swatch", Qt::Key_T, {}, Tool, ToolAddSwatch},
      {"Y: zoom in", Qt::Key_Y, {}, Tool, ToolZoomIn},
      {"Shift+Y: zoom out", Qt::Key_Y, Qt::ShiftModifier, Tool, ToolZoomOut},
      {"Shift+Y: zoom window", Qt::Key_Y, Qt::ShiftModifier, Tool, ToolZoomWindow},
      {"U: alpha marquee", Qt::Key_U, {}, Tool, ToolAlphaMarquee},
      {"I: chart grid", Qt::Key_I, {}, Tool, ToolChartGrid},
      {"Ctrl+U is no tool key", Qt::Key_U, Qt::ControlModifier, Tool, ToolChartGrid},
      {"Alt+Q is no tool key", Qt::Key_Q, Qt::AltModifier, Tool, ToolChartGrid},
      {"Super+E is no tool key", Qt::Key_E, Qt::MetaModifier, Tool, ToolChartGrid},
      {"Q", Qt::Key_Q, {}, Tool, ToolMovePoint},
      {"\\: before", Qt::Key_Backslash, {}, Mode, int64_t(TViewMode::Before)},
      {"\\: result", Qt::Key_Backslash, {}, Mode, int64_t(TViewMode::Result)},
      {"C: compare", Qt::Key_C, {}, Mode, int64_t(TViewMode::CompareSideBySide)},
      {"V: compare vertical", Qt::Key_V, {}, Mode, int64_t(TViewMode::CompareStacked)},
      {"X: split compare", Qt::Key_X, {}, Mode, int64_t(TViewMode::CompareSplit)},
      {"A: swap", Qt::Key_A, {}, Swap, 1},
      {"A: swap back", Qt::Key_A, {}, Swap, 0},
      {"C: compare off", Qt::Key_C, {}, Mode, int64_t(TViewMode::Result)},
      {"/: mask preview", Qt::Key_Slash, {}, Mask, 1},
      {"/: mask preview off", Qt::Key_Slash, {}, Mask, 0},
      {"M: picker format", Qt::Key_M, {}, Format, 1},
      {"M: next format", Qt::Key_M, {}, Format, 2},
      {"F8: histogram", Qt::Key_F8, {}, Check(A.HistogramCheck), !A.HistogramCheck->isChecked()},
      {"F9: waveform", Qt::Key_F9, {}, Check(A.WaveformCheck), !A.WaveformCheck->isChecked()},
      {"F10: vectorscope", Qt::Key_F10, {}, Check(A.VectorscopeCheck), !A.VectorscopeCheck->isChecked()},
      {"F11: averages", Qt::Key_F11, {}, Check(A.AveragesCheck), !A.AveragesCheck->isChecked()},
      {"F9 again: waveform back", Qt::Key_F9, {}, Check(A.WaveformCheck), A.WaveformCheck->isChecked()},
      {"F9..F11 left the view alone", Qt::Key_F10, {}, Mode, int64_t(TViewMode::Result)},
  };
  // Each key goes to the window, the row's reader runs at once, and What labels any failure.
  for (const auto& K : Keys) {
    QTest::keyClick(F.get(), K.Key, K.Mods);
    EXPECT_EQ(K.Read(), K.Expected) << K.What;
  }
  // While a modal dialog is open the compare keys do nothing.
  {
    // While Modal lives, C, V and X must leave the view at Result, the mode the table ended in,
    // and Compare1 stays unchecked.
    TModalScope Modal;
    for (Qt::Key K : {Qt::Key_C, Qt::Key_V, Qt::Key_X}) {
      QTest::keyClick(F.get(), K);
      EXPECT_EQ(W.ViewMode(), TViewMode::Result) << K;
    }
    EXPECT_FALSE(Item(W, "Compare1")->isChecked());
  }
  // Ctrl+= zooms in (fewer image pixels to a screen pixel), Ctrl+- back
  // out; Ctrl with the keypad's + as well.
  W.Preview().ZoomFit();
  // Zooming in lowers the stored zoom, so Ctrl+= must bring it under 80% of the fit value; a fit
  // of 500 must drop below 400.
  const int64_t Fit = Zoomed();
  QTest::keyClick(F.get(), Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_LT(Zoomed(), Fit * 8 / 10);
  QTest::keyClick(F.get(), Qt::Key_Minus, Qt::ControlModifier);
  // Ctrl+- must come back to the fit value within 1%.
  EXPECT_NEAR(double(Zoomed()), double(Fit), Fit / 100.0);
  QTest::keyClick(F.get(), Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_LT(Zoomed(), Fit * 8 / 10);
  // Ctrl+Alt+S saves the preset, Ctrl+S the image.
  Dialogs.Answers = {Dir.File("saved.luc"), Dir.File("saved.tif")};
  QTest::keyClick(F.get(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_TRUE(std::filesystem::exists(Dir.File("saved.luc")));
  QTest::keyClick(F.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(std::filesystem::exists(Dir.File("saved.tif")));
  // The key was found in the menus where the user looks for it.
  EXPECT_EQ(Item(W, "Switchpickerformat1")->shortcut(), QKeySequence("M"));
  // Shortcuts are read from the actions themselves, by object name and through ViewAction.
  EXPECT_EQ(W.ViewAction(TViewMode::Before)->shortcut(), QKeySequence("\\"));
  testing::CloseWithoutPrompt(W);
}

// Every item: it exists, is enabled as the window's state says, and does
// what it says on the photograph.
TEST_F(MainFormCommands, MenuWalkOnThePhotograph) {
  auto F = Open();
  TKromelMainForm& W = *F;
  TKromelSession& S = W.Session();
  const std::string Second = Dir.File("second.png");
  // A second photo in the same folder gives the next and previous file items an image to step to.
  testing::WriteTestPhoto(Second, {true, false});
  auto Size = [&] { return std::pair{S.Image.Width, S.Image.Height}; };
  // Row-major index in size_t, e.g. (0, 599) on a 900-wide image is 599 * 900 = 539100.
  auto Pixel = [&](int32_t X, int32_t Y) { return S.Image.Pixels[size_t(Y) * size_t(S.Image.Width) + size_t(X)]; };
  TPixel64 Saved{};
  bool Was = false;
  bool BatchShown = false;
  uint64_t Requested = 0;
  // Queues exactly one answer for the next prompt the command raises.
  auto Prompted = [&](TPromptAnswer A) { DefaultHeadlessPrompt().QueueAnswers({A}); };
  // Counts pixels whose alpha is fully opaque at 65535.
  auto Opaque = [&] {
    int64_t N = 0;
    for (int64_t K = 0; K < S.Image.Size; ++K) N += S.Image.Pixels[K].A == 65535;
    return N;
  };
  // Before runs before the item is triggered and Done is checked afterwards; rows with a null Done
  // are only checked for existence and enabled state. Sizes chain through the rows: resizing
  // 200x100 to 50% is refused on Cancel and gives 100x50 on OK; the next file brings 900x600 back,
  // and the splits give 900x300, then 450x300, and the centre crop gives 225x150.
  const struct {
    const char* Name;
    std::function<void()> Before;
    std::function<bool()> Done;
  } Items[] = {
      // File
      {"MenuFileNew1",
       [&] {
         // Flips the A/B page switch, then queues OK for the prompt the new preset command raises.
         W.SetPageSwitch(TABGridPage::Id, !W.PageSwitch(TABGridPage::Id));
         Prompted(TPromptAnswer::OK);
       },
       [&] { return LastStep(W) == "Start new preset" && W.Presets().PresetName == "Empty preset"; }},
      // The first time it asks, proposing the photograph's name with "+" in its own format.
      {"SaveImage1", [&] { Dialogs.Answers = {Dir.File("out.tif")}; },
       [&] {
         // The first save must propose the photograph's folder with "photo+.png" as the name.
         return std::filesystem::exists(Dir.File("out.tif")) && !Dialogs.Proposals.empty() &&
                Dialogs.Proposals.back() == Dir.File("photo+.png");
       }},
      {"SaveImage1", [&] { std::filesystem::remove(Dir.File("out.tif")); },
       // The second time without a dialog, to the same name.
       [&] { return std::filesystem::exists(Dir.File("out.tif")) && Dialogs.Filters.size() == 1; }},
      {"mnuCopyprocessedimage", [] { QApplication::clipboard()->clear(); },
       [&] { return QApplication::clipboard()->image().size() == QSize(900, 600); }},
      {"FileInformation1", nullptr, [&] { return Said("Image Width: 900"); }},
      {"MenuFileLoadNextFile", nullptr,
       [&] { return std::filesystem::path(S.ImageFileName).filename() == "second.png"; }},
      {"MenuFileLoadPrevFile", nullptr,
       [&] { return std::filesystem::path(S.ImageFileName).filename() == "photo.png"; }},
      // The batch window, modal, closed by its own button.
      {"MenuFileBatchprocessing",
       [&] {
         // Registers a callback for the next TBatchWindow shown; it notes the showing and closes
         // the window with its own button.
         testing::WhenShown<TBatchWindow>([&](TBatchWindow& B) {
           BatchShown = true;
           B.CloseButton->click();
         });
       },
       [&] { return BatchShown; }},
      // Edit
      {"MenuEditVersion2", nullptr, [&] { return W.Presets().CurrentVersion == 1; }},
      // The copy takes version 1's state (a step only when that differs).
      {"CopyFromVersion1", nullptr, [&] {
         // Version 1 is UndoLists[0]; the copy must leave the current preset's bytes equal to the
         // data of that list's current state.
         const TUndoRedoList& V1 = W.Presets().UndoLists[0];
         // This S shadows the session S inside this lambda.
         const TUndoRecord& S = V1.State(V1.Current);
         return W.Presets().PresetBytes() == S.Data.Joined();
       }},
      {"MenuEditVersion1", nullptr, [&] { return W.Presets().CurrentVersion == 0; }},
      // Image
      {"TurnCW1", nullptr, [&] { return Size() == std::pair{600, 900}; }},
      {"MenuImageTurnCCW", nullptr, [&] { return Size() == std::pair{900, 600}; }},
      {"FlipVertical1", [&] { Saved = Pixel(0, 599); }, [&] { return Pixel(0, 0) == Saved; }},
      {"FlipHorizontal1", [&] { Saved = Pixel(899, 0); }, [&] { return Pixel(0, 0) == Saved; }},
      {"MenuImageUseAlphaChannel", nullptr, [&] { return !W.Preview().UseAlphaChannel; }},
      {"MenuImageUseAlphaChannel", nullptr, [&] { return W.Preview().UseAlphaChannel; }},
      {"Croptoalphachannelselection1",
       [&] {
         // Alpha is cleared everywhere, then the inclusive rectangle 100..299 by 50..149 is made
         // opaque; that is 200 by 100 pixels, the size the crop must give.
         S.Image.SetAlpha(0);
         S.Image.FillAlphaRect(100, 50, 299, 149, 65535);
       },
       [&] { return Size() == std::pair{200, 100}; }},
      {"Filltransparentareas1", [&] { S.Image.FillAlphaRect(0, 0, 9, 9, 0); },
       [&] { return Pixel(0, 0).R == 65535 && Pixel(0, 0).A == 0 && Pixel(10, 10).R != 65535; }},
      {"FillAlphaChannel1", nullptr, [&] { return Opaque() == S.Image.Size; }},
      {"Resizeimageto501", [&] { Prompted(TPromptAnswer::Cancel); }, [&] { return Size() == std::pair{200, 100}; }},
      {"Resizeimageto501", [&] { Prompted(TPromptAnswer::OK); }, [&] { return Size() == std::pair{100, 50}; }},
      {"MenuFileLoadNextFile", nullptr, [&] { return Size() == std::pair{900, 600}; }},
      {"ProcessimagewithcurrentLUTandresetsettings1",
       [&] {
         // Saturation is set to 180 through the edit path and a pixel is sampled; the item must
         // bake the change into the pixels, start a new preset and move the knob off 180.
         SetSaturation(W, 180);
         Saved = Pixel(0, 0);
       },
       [&] { return LastStep(W) == "Start new preset" && !(Pixel(0, 0) == Saved) && Saturation(W) != 180; }},
      {"Splitimagetoimageandreference1", nullptr,
       [&] { return Size() == std::pair{900, 300} && S.ReferenceImage.Height == 300; }},
      {"SplitimagetoimageandreferenceHorizontally", nullptr,
       [&] { return Size() == std::pair{450, 300} && S.ReferenceImage.Width == 450; }},
      {"Cropcenterpartonimageandreference1", nullptr,
       [&] { return Size() == std::pair{225, 150} && S.ReferenceImage.Width == 225; }},
      // View
      {"Compare1", nullptr, [&] { return W.ViewMode() == TViewMode::CompareSideBySide; }},
      {"Comparevertical1", nullptr, [&] { return W.ViewMode() == TViewMode::CompareStacked; }},
      {"Splitcompare1", nullptr, [&] { return W.ViewMode() == TViewMode::CompareSplit; }},
      {"ViewSwapBeforeAfter1", nullptr, [&] { return W.Preview().Layout.CompareSwap; }},
      {"Compare1", nullptr, [&] { return W.ViewMode() == TViewMode::Result; }},
      {"Showmaskpreview1", nullptr, [&] { return W.Commands().MaskPreview(); }},
      {"Showmaskpreview1", nullptr, [&] { return !W.Commands().MaskPreview(); }},
      // The shown grid page asks for its distribution anew. Its timer
      // clears the stale flag when it asks, so the request is what counts.
      {"Updatehistograms1",
       [&] {
         // The grid page is selected and its backgrounds awaited before the request counter is
         // sampled, so only a request made by the item can raise it.
         W.SelectPage(TABGridPage::Id);
         ASSERT_TRUE(testing::WaitForABBackgrounds(testing::ABGridViewOf(W)));
         Requested = testing::ABGridViewOf(W).Distribution().Latest();
       },
       [&] {
         // Polls until the latest request passes the sampled one and returns WaitUntil's result.
         return WaitUntil([&] { return testing::ABGridViewOf(W).Distribution().Latest() > Requested; });
       }},
      {"Switchpickerformat1", nullptr, [&] { return W.Wiring().PickerFormat == 1; }},
      // Window
      {"MenuViewHistogram", [&] { Was = W.Wiring().Analyzer().HistogramCheck->isChecked(); },
       [&] { return W.Wiring().Analyzer().HistogramCheck->isChecked() != Was; }},
      {"MenuViewWaveform", [&] { Was = W.Wiring().Analyzer().WaveformCheck->isChecked(); },
       [&] { return W.Wiring().Analyzer().WaveformCheck->isChecked() != Was; }},
      {"MenuViewVectorscope", [&] { Was = W.Wiring().Analyzer().VectorscopeCheck->isChecked(); },
       [&] { return W.Wiring().Analyzer().VectorscopeCheck->isChecked() != Was; }},
      {"MenuViewAverages", [&] { Was = W.Wiring().Analyzer().AveragesCheck->isChecked(); },
       [&] { return W.Wiring().Analyzer().AveragesCheck->isChecked() != Was; }},
      {"ViewAnalyzerwindow", [&] { Was = W.Wiring().Analyzer().isVisible(); },
       [&] { return W.Wiring().Analyzer().isVisible() != Was; }},
      {"MenuViewColorSort", [&] { Was = W.Wiring().Analyzer().Switches[size_t(TAnalyzerView::ColorSort)]->isChecked(); },
       [&] { return W.Wiring().Analyzer().Switches[size_t(TAnalyzerView::ColorSort)]->isChecked() != Was; }},
      {"MenuViewGradientAnalyzer",
       [&] { Was = W.Wiring().Analyzer().Switches[size_t(TAnalyzerView::GradientAnalyzer)]->isChecked(); },
       [&] { return W.Wiring().Analyzer().Switches[size_t(TAnalyzerView::GradientAnalyzer)]->isChecked() != Was; }},
      {"MenuLookmanager", [&] { setenv("XDG_DATA_HOME", Dir.File("data").c_str(), 1); },
       [&] {
         // Made returns the window already created under that name, or nullptr when none was made.
         QWidget* M = W.Windows().Made("LookManager");
         return M != nullptr && M->isVisible();
       }},
      // Profiles: convert changes the pixels, assign only the profile.
      {"Assigncolorprofile1", nullptr, nullptr},
      {"Converttoprofile1", nullptr, nullptr},
  };
  for (const auto& I : Items) {
    QAction* A = Item(W, I.Name);
    ASSERT_NE(A, nullptr) << I.Name;
    // Enabled state is checked for every row, including those with a null Done.
    EXPECT_TRUE(A->isEnabled()) << I.Name;
    if (!I.Done) continue;
    if (I.Before) I.Before();
    A->trigger();
    // Waits until no calls are left queued for the main thread, so work the item posted is
    // finished before Done reads the state.
    WaitUntil([] { return DrainMainThreadCalls() == 0; });
    EXPECT_TRUE(I.Done()) << I.Name;
  }
  // Convert to and assign AdobeRGB from the submenus.
  auto ProfileItem = [&](const char* Menu, const char* Caption) -> QAction* {
    for (QAction* A : Item(W, Menu)->menu()->actions())
      if (A->text() == Caption) return A;
    return nullptr;
  };
  // Assign must change only the profile description and keep the pixel; convert must change the
  // pixel.
  const TPixel64 Before = Pixel(10, 10);
  ProfileItem("Assigncolorprofile1", "AdobeRGB (1998)")->trigger();
  EXPECT_NE(S.ImageProfileDescription.find("Adobe"), std::string::npos) << S.ImageProfileDescription;
  EXPECT_EQ(Pixel(10, 10), Before);
  ProfileItem("Converttoprofile1", "sRGB")->trigger();
  EXPECT_EQ(S.ImageProfileDescription.find("Adobe"), std::string::npos) << S.ImageProfileDescription;
  EXPECT_NE(Pixel(10, 10), Before);
  // The reference zoom is there only while the reference is shown.
  QAction* ZoomRef = Item(W, "Zoomreferencein1");
  W.Wiring().ShowReference(false);
  // Showing the reference does not update the items alone; SyncViewItems must run before the
  // enabled state is read.
  W.Commands().SyncViewItems();
  EXPECT_FALSE(ZoomRef->isEnabled());
  W.Wiring().ShowReference(true);
  W.Commands().SyncViewItems();
  EXPECT_TRUE(ZoomRef->isEnabled());
  // Compared beside the work image, the reference still zooms.
  W.SetViewMode(TViewMode::CompareSideBySide);
  W.Commands().SyncViewItems();
  EXPECT_TRUE(W.ShowReference());
  EXPECT_TRUE(ZoomRef->isEnabled());
  W.SetViewMode(TViewMode::Reference);
  W.Commands().SyncViewItems();
  // Zooming the reference in lowers the stored value; the full item must restore the exact
  // starting value.
  const float RefZoom = W.Preview().Layout.ReferenceZoom.Zoom;
  ZoomRef->trigger();
  EXPECT_LT(W.Preview().Layout.ReferenceZoom.Zoom, RefZoom);
  Item(W, "Zoomreferencefull1")->trigger();
  EXPECT_FLOAT_EQ(W.Preview().Layout.ReferenceZoom.Zoom, RefZoom);
  W.Wiring().ShowReference(false);
  // Paste: the clipboard's picture is the work image.
  QImage Clip(40, 30, QImage::Format_ARGB32);
  // The picture is 40x30, filled with (200, 100, 50).
  Clip.fill(QColor(200, 100, 50));
  QApplication::clipboard()->setImage(Clip);
  Item(W, "Pasteimage1")->trigger();
  EXPECT_EQ(Size(), (std::pair{40, 30}));
  // 8-bit 200 widened to 16 bits is 200 << 8 = 51200.
  EXPECT_EQ(Pixel(5, 5).R, 200 << 8);
  EXPECT_EQ(S.ImageFileName, " *** Image from clipboard ***");
  testing::CloseWithoutPrompt(W);
}

// Every command a user looks for is in a menu, with the key it is known by.
TEST_F(MainFormCommands, EveryCommandIsInTheMenusWithItsKey) {
  auto F = Open();
  std::map<std::string, QKeySequence> Found;
  for (QAction* A : F->menuBar()->findChildren<QAction*>())
    if (!A->text().isEmpty()) Found[A->text().remove('&').toStdString()] = A->shortcut();
  const struct {
    const char* Caption;
    const char* Key;
  } Commands[] = {
      {"New preset (Reset all)", "Ctrl+N"}, {"Open image...", "Ctrl+O"}, {"Open preset...", ""},
      {"Save preset as...", "Ctrl+Alt+S"}, {"Save Image", "Ctrl+S"}, {"Save image as...", "Ctrl+Shift+S"},
      {"Export 3DLUT...", "Ctrl+E"}, {"Copy processed image", "Ctrl+C"}, {"Paste image", "Ctrl+V"},
      {"File Information...", "Ctrl+Alt+I"}, {"Load next image in folder", "Alt+Right"},
      {"Load previous image in folder", "Alt+Left"}, {"Batch processing...", "Ctrl+B"},
      {"Version 1", "Ctrl+Alt+1"}, {"Version 2", "Ctrl+Alt+2"}, {"Version 3", "Ctrl+Alt+3"},
      {"From version 1", ""}, {"From version 2", ""}, {"From Version 3", ""},
      {"Turn CW", "Ctrl+]"}, {"Turn CCW", "Ctrl+["}, {"Flip Vertical", ""}, {"Flip Horizontal", ""},
      {"Resize image to 50%", ""}, {"Use Alpha Channel", ""}, {"Fill Alpha Channel", ""},
      {"Fill transparent areas with white", ""}, {"Process image with current LUT and reset settings", ""},
      {"Split image to image and reference vertically", ""},
      {"Split image to image and reference horizontally", ""}, {"Crop to alpha channel selection", ""},
      {"Crop center part on image and reference", ""}, {"Convert to profile", ""},
      {"Assign color profile", ""}, {"Zoom to fit", "Ctrl+0"}, {"Zoom 100%", "Ctrl+1"},
      {"Zoom in", "Ctrl+="}, {"Zoom out", "Ctrl+-"}, {"Zoom reference in", "Ctrl+Shift+="},
      {"Zoom reference out", "Ctrl+Shift+-"}, {"Zoom reference full", "Ctrl+Shift+0"},
      {"Before", "\\"}, {"Show Reference", "="}, {"Show mask preview", ""}, {"Compare", "C"},
      {"   Compare vertical", "V"}, {"   Split compare", "X"}, {"   Swap Before/After", "A"},
      {"Show clip warnings", "J"}, {"Update histograms", "F5"}, {"Color plane", "F6"},
      {"Switch picker format", "M"}, {"Analyzer window", "F7"}, {"  Histogram", "F8"},
      {"  Waveform", "F9"}, {"  Vectorscope", "F10"}, {"  Averages", "F11"}, {"  Color Swatches", "F12"},
      {"  Color sort", "Alt+F11"}, {"  Color circle", "Alt+F12"}, {"  3DLUT Curves", ""},
      {"  3DLUT Statistics", ""}, {"  Gradient Analyzer", ""}, {"Look manager", "F3"},
      {"Separate image window", "F4"}, {"Next tab", "Ctrl+PgDown"}, {"Prev. tab", "Ctrl+PgUp"},
  };
  for (const auto& C : Commands) {
    const auto It = Found.find(C.Caption);
    ASSERT_NE(It, Found.end()) << C.Caption;
    // An empty Key only checks that the item exists.
    if (*C.Key != '\0') EXPECT_EQ(It->second, QKeySequence(QString::fromLatin1(C.Key))) << C.Caption;
  }
  // No two items share a key (Qt would run neither).
  std::map<QString, std::string> Keys;
  for (QAction* A : F->menuBar()->findChildren<QAction*>())
    for (const QKeySequence& K : A->shortcuts()) {
      const auto [It, New] = Keys.emplace(K.toString(), A->text().toStdString());
      EXPECT_TRUE(New) << K.toString().toStdString() << ": " << It->second << " and " << A->text().toStdString();
    }
  testing::CloseWithoutPrompt(*F);
}

// The alpha marquee begun on the reference's pane edits the reference, as
// one undo step; the work image keeps its alpha.
TEST_F(MainFormCommands, AlphaMarqueeOnTheReferenceEditsTheReference) {
  auto F = Open();
  const std::string Second = Dir.File("second.png");
  testing::WriteTestPhoto(Second, {true, false});
  TMainFormWiring& W = F->Wiring();
  // The second photo is loaded as the reference and shown, so the drag starts on the reference's
  // pane.
  ASSERT_TRUE(W.LoadReference(Second));
  W.ShowReference(true);
  W.SetTool(ToolAlphaMarquee);
  TImageWithZoom& P = F->Preview();
  const QPoint Mid(P.width() / 2, P.height() / 2);
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  using testing::SendMouse;
  const QPoint To = Mid + QPoint(60, 40);
  SendMouse(P, QEvent::MouseButtonPress, Mid, Qt::LeftButton, Qt::LeftButton);
  // Eight moves step linearly from Mid to To with the button held; move 4 lands at Mid + (30, 20).
  for (int I = 1; I <= 8; ++I) SendMouse(P, QEvent::MouseMove, Mid + (To - Mid) * I / 8, Qt::NoButton, Qt::LeftButton);
  SendMouse(P, QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
  auto OpaqueOf = [](const TImage64& I) {
    int64_t N = 0;
    for (int64_t K = 0; K < I.Size; ++K) N += I.Pixels[K].A == 65535;
    return N;
  };
  const TImage64& Ref = F->Session().ReferenceImage;
  EXPECT_GT(OpaqueOf(Ref), 0);
  // Some of the reference but less than a quarter of it must end up opaque, while the work image
  // stays fully opaque.
  EXPECT_LT(OpaqueOf(Ref), Ref.Size / 4);
  EXPECT_EQ(OpaqueOf(F->Session().Image), F->Session().Image.Size);
  // The alpha channel is the picture's, not the grade's: no undo step.
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps);
  testing::CloseWithoutPrompt(*F);
}

// "Open preset..." offers the presets LUT files carry and loads them as
// presets, not as the external LUT.
// Ctrl+O opens in the loaded image's folder, not the working folder.
TEST_F(MainFormCommands, OpenImageStartsInTheLoadedImagesFolder) {
  auto F = Open();
  const std::filesystem::path Cwd = std::filesystem::current_path();
  std::filesystem::create_directories(Dir.File("elsewhere"));
  // The working folder is moved elsewhere, so a dialog that started in the working folder would
  // propose the wrong parent.
  std::filesystem::current_path(Dir.File("elsewhere"));
  testing::ActivateAndWait(*F);
  QTest::keyClick(F.get(), Qt::Key_O, Qt::ControlModifier);
  // The working folder is restored before any assertion can stop the test.
  std::filesystem::current_path(Cwd);
  ASSERT_EQ(Dialogs.Proposals.size(), 1u);
  EXPECT_EQ(std::filesystem::path(Dialogs.Proposals[0]).parent_path(), std::filesystem::path(Photo).parent_path());
  testing::CloseWithoutPrompt(*F);
}

TEST_F(MainFormCommands, OpenPresetTakesThePresetOfALutFile) {
  auto F = Open();
  TKromelMainForm& W = *F;
  SetSaturation(W, 170);
  const std::string Cube = Dir.File("look.cube");
  // The cube is exported while saturation is 170, then a new preset resets it, so only loading
  // from the file can bring 170 back.
  ASSERT_TRUE(W.ExportLut(Cube));
  W.Presets().NewPreset();
  ASSERT_NE(Saturation(W), 170);
  Dialogs.Answers = {Cube};
  // The first menu of the bar is searched, and the item is found by its Ctrl+Shift+O shortcut
  // rather than by its caption.
  for (QAction* A : W.menuBar()->actions()[0]->menu()->actions())
    if (A->shortcut() == QKeySequence("Ctrl+Shift+O")) A->trigger();
  ASSERT_FALSE(Dialogs.Filters.empty());
  EXPECT_NE(Dialogs.Filters.back().find("*.3dl;*.cube"), std::string::npos);
  EXPECT_EQ(Saturation(W), 170);
  // The preset name becomes the full path of the LUT file.
  EXPECT_EQ(W.Presets().PresetName, Cube);
  testing::CloseWithoutPrompt(W);
}

// The tools bar draws its glyphs at 1x and 2x, with their hints.
TEST_F(MainFormCommands, ToolsBarShowsGlyphsWithHints) {
  auto F = Open();
  auto* Bar = F->findChild<QToolBar*>("ToolsPanel");
  ASSERT_NE(Bar, nullptr);
  int32_t Glyphs = 0;
  for (QAction* A : Bar->actions()) {
    // Only actions that carry data count as glyphs; every other action is skipped.
    if (!A->data().isValid()) continue;
    ++Glyphs;
    EXPECT_FALSE(A->icon().isNull()) << A->toolTip().toStdString();
    EXPECT_FALSE(A->toolTip().isEmpty());
    // 20x20 at device pixel ratio 2 must give a 40x40 pixmap.
    const QPixmap Dense = A->icon().pixmap(QSize(20, 20), 2.0);
    EXPECT_EQ(Dense.size(), QSize(40, 40)) << A->toolTip().toStdString();
  }
  EXPECT_EQ(Glyphs, 11);
  // A dark palette: the glyphs turn light.
  QPalette Dark = Bar->palette();
  Dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
  Bar->setPalette(Dark);
  // The first action's glyph is drawn at 1x after the palette changes; more than 10 pixels must be
  // mostly opaque with red above 200.
  const QImage Glyph = Bar->actions()[0]->icon().pixmap(QSize(20, 20), 1.0).toImage();
  int32_t Light = 0;
  for (int Y = 0; Y < Glyph.height(); ++Y)
    for (int X = 0; X < Glyph.width(); ++X) Light += qAlpha(Glyph.pixel(X, Y)) > 128 && qRed(Glyph.pixel(X, Y)) > 200;
  EXPECT_GT(Light, 10);
  // The default palette is restored before the screenshots.
  Bar->setPalette(QPalette());
  testing::SaveScreenshot(*Bar, "main_window", "tools_bar");
  const QImage Bar1 = testing::GrabWidget(*Bar);
  testing::SaveScreenshotImage(Bar1.scaled(Bar1.size() * 2), "main_window", "tools_bar_x2_view");
  for (const char* Menu : {"&File", "&Edit", "&Image", "&View", "&Window"})
    for (QAction* A : F->menuBar()->actions())
      if (A->menu() && A->text() == Menu) {
        A->menu()->adjustSize();
        // Menu + 1 skips the leading '&', so "&File" is saved as "menu_File".
        testing::SaveScreenshot(*A->menu(), "main_window", std::string("menu_") + (Menu + 1));
      }
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
