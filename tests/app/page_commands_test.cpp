// Every command of the adjustment pages, driven by mouse and keyboard on the
// window over the photograph: the undo step each records (or none) and
// whether the preview changes (and, where asked, that undo gives the preset
// back byte for byte). One table a page; its rows run in order, each
// from the state the one before left.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/external_lut_shots.h"
#include "app/pages/basic_corrections_view.h"
#include "app/pages/channel_mixer_view.h"
#include "app/pages/external_lut_view.h"
#include "app/pages/mask_view.h"
#include "app/pages/volume_view.h"
#include "app/main_form_wiring.h"
#include "session/pages/channel_mixer_page.h"
#include "session/pages/mask_page.h"
#include "session/pages/volume_page.h"
#include "widgets/curve_editor_widget.h"
#include "engine/kromel_preset.h"
#include "platform/message_sink.h"
#include "session/session_presets.h"
#include "test_photo.h"
#include "widgets/glyph_scroll_bar.h"
#include "widgets/glyph_scroll_bar_with_caption.h"
#include "windows/color_matrix_dialog.h"

namespace kromel {
namespace {

// One row of a page's command table, filled in aggregate order: Name, Do, Step, Changes, then
// optionally StepNow and UndoExact. When StepNow is set, Run reads Step only for whether it is
// empty, so such rows carry a placeholder such as "?" and take the real caption from StepNow after
// Do has run.
struct TCommandRow {
  const char* Name;
  // Does the command on the form; Run processes pending events right after it, so the action need
  // not wait for its own effects to land.
  std::function<void(TKromelMainForm&)> Do;
  // The step's caption exactly; empty: no step.
  std::string Step;
  // Checked against whether Same finds any pixel more than one code value off between the preview
  // before and after Do.
  bool Changes;  // the preview changes
  // A caption that holds a value shown after the command: read then.
  std::function<std::string()> StepNow = {};
  // Undo gives the preset's bytes back exactly (false: a known fault).
  bool UndoExact = true;
};

// The child of Parent named Name (asserts it is there).
template <class T = QWidget>
T& Child(QWidget& Parent, const char* Name) {
  // findChild searches all descendants and returns the first object of type T with that object
  // name; one of another type counts as absent.
  T* W = Parent.findChild<T*>(Name);
  EXPECT_NE(W, nullptr) << Name;
  // EXPECT_NE only records the failure and lets the test go on, so the throw is what stops it
  // before a null pointer becomes a reference.
  if (W == nullptr) throw std::runtime_error(Name);
  return *W;
}

// The button showing Text among Parent's children.
QToolButton& ButtonWith(QWidget& Parent, const char* Text) {
  // Scans every QToolButton below Parent, however deeply nested, and returns the first whose text
  // matches exactly.
  for (QToolButton* B : Parent.findChildren<QToolButton*>())
    if (B->text() == Text) return *B;
  // With no match nothing can be returned by reference, so the failure is recorded and the test is
  // stopped by the throw.
  ADD_FAILURE() << Text;
  throw std::runtime_error(Text);
}

// A click on Button, which pops a menu up, then a click on its item Text.
void ChooseFromMenu(QWidget& Button, const char* Text) {
  // The click opens the popup; processEvents lets it show before it is looked up as the active
  // popup.
  QTest::mouseClick(&Button, Qt::LeftButton);
  QApplication::processEvents();
  auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  // An ASSERT in a void function returns from it at once, so a row whose button opened no QMenu
  // goes no further here.
  ASSERT_NE(Menu, nullptr) << Text;
  for (QAction* A : Menu->actions())
    if (A->text().remove('&') == Text) {
      // The click lands at the centre of the item's rectangle, as a user's would, so the item
      // triggers through the menu's own mouse handling.
      QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(A).center());
      QApplication::processEvents();
      return;
    }
  // An unmatched item leaves the popup open, so it is closed before the failure is recorded,
  // keeping it from taking the next row's input.
  Menu->close();
  ADD_FAILURE() << "no item " << Text;
}

// Runs Fn on the first visible top-level TWindow, looking until one shows
// (a menu's own events may run before the dialog opens).
template <class TWindow>
void WhenOpen(std::function<void(TWindow&)> Fn) {
  // The timer has qApp as parent and deletes itself, so it outlives this call and keeps polling
  // from whatever event loop runs next, a modal dialog's own included.
  auto* Poll = new QTimer(qApp);
  // Shared because the lambda is copied into the connection and is not mutable; a plain captured
  // int could not be incremented.
  auto Tries = std::make_shared<int>(0);
  QObject::connect(Poll, &QTimer::timeout, qApp, [Poll, Fn, Tries] {
    for (QWidget* W : QApplication::topLevelWidgets())
      if (auto* Window = dynamic_cast<TWindow*>(W); Window != nullptr && Window->isVisible()) {
        // Stopped and scheduled for deletion before Fn runs: Fn may process events itself, and a
        // timer still running could call it a second time.
        Poll->stop();
        Poll->deleteLater();
        Fn(*Window);
        return;
      }
    // At the 10 ms interval set below, 500 tries wait about five seconds before the wait is given
    // up as a failure.
    if (++*Tries > 500) {
      Poll->stop();
      Poll->deleteLater();
      ADD_FAILURE() << "the dialog did not open";
    }
  });
  Poll->start(10);
}

// Ten presses of a key: a bar's step one might not see.
std::vector<Qt::Key> Ten(Qt::Key K) { return std::vector<Qt::Key>(10, K); }

// Keys to a focused control.
void Keys(QWidget& W, const std::vector<Qt::Key>& List) {
  // Focus is given first; processEvents after the presses lets updates they queued land before Run
  // inspects the preview and the undo list.
  W.setFocus(Qt::OtherFocusReason);
  for (Qt::Key K : List) QTest::keyClick(&W, K);
  QApplication::processEvents();
}

// Fixture for the command tables: the base opens the photograph window, the message sink is
// silenced, and each test replays its rows through Run.
class PageCommands : public testing::TPhotoWindowTest {
 protected:
  PageCommands() : TPhotoWindowTest("kromel_page_commands") {}
  void SetUp() override {
    TPhotoWindowTest::SetUp();
    // Messages go only to Sink, not to stderr, so Run can require that each row produces none.
    Sink.EchoToStderr = false;
    SetMessageSink(&Sink);
  }
  // The sink is unset so nothing later writes into this fixture's member once it is destroyed.
  void TearDown() override { SetMessageSink(nullptr); }

  // The time the presets read while Run goes; since Now captures this, each row sees the value Run
  // last set.
  std::chrono::steady_clock::time_point Clock;

  // Within a code value: a grid placed again in another form may round a
  // coefficient.
  static bool Same(const TImage32& A, const TImage32& B) {
    // Images of different size always count as changed.
    if (A.Size != B.Size) return false;
    for (int64_t I = 0; I < A.Size; ++I) {
      // Alpha is not compared; a pixel counts as equal when R, G and B each differ by at most one,
      // so 200 against 201 passes but 200 against 202 does not.
      const TBGRAPixel32 P = A.Pixels[I].BGRA, Q = B.Pixels[I].BGRA;
      if (std::max({std::abs(P.R - Q.R), std::abs(P.G - Q.G), std::abs(P.B - Q.B)}) > 1) return false;
    }
    return true;
  }

  // For each row: snapshot the preview, the undo count and the preset's bytes, run the command,
  // then check messages, the undo step, the preview change and, with UndoEachStep, undo and redo.
  // All rows share one form, so each starts from the state the previous one left.
  void Run(TKromelMainForm& F, const std::vector<TCommandRow>& Rows) {
    // A row's key presses form one burst however slowly the machine runs
    // them; each row comes well after the one before.
    Clock = std::chrono::steady_clock::now();
    // Now is replaced on the form's presets for the rest of the test, reading Clock live through
    // this.
    F.Presets().Now = [this] { return Clock; };
    for (const TCommandRow& R : Rows) {
      SCOPED_TRACE(R.Name);
      // Advanced before the snapshot, so ten seconds separate this row's key presses from the last
      // row's.
      Clock += std::chrono::seconds(10);
      const TImage32 Before = Shown(F);
      // Only the count is compared, so a command that merged into an earlier step instead of
      // adding one fails the plus-one check below.
      const int32_t Steps = F.Presets().CurrentUndoList().Count();
      const std::string Bytes = F.Presets().PresetBytes();
      Sink.Clear();
      R.Do(F);
      QApplication::processEvents();
      // Prints only the first message, if any.
      EXPECT_TRUE(Sink.Messages().empty()) << (Sink.Messages().empty() ? "" : Sink.Messages()[0]);
      if (R.Step.empty()) {
        EXPECT_EQ(F.Presets().CurrentUndoList().Count(), Steps);
      } else {
        EXPECT_EQ(F.Presets().CurrentUndoList().Count(), Steps + 1);
        // Read after Do and processEvents, so StepNow sees the value label as the command left it.
        EXPECT_EQ(F.Presets().CurrentUndoList().GetUndoCaption(), R.StepNow ? R.StepNow() : R.Step);
      }
      EXPECT_EQ(!Same(Before, Shown(F)), R.Changes);
      if (UndoEachStep && !R.Step.empty()) {
        // Undo puts the preset back byte for byte, redo the step again.
        const std::string After = F.Presets().PresetBytes();
        // The redo puts the step back, so the next row begins from the state the command made, as
        // it would without UndoEachStep.
        F.Undo();
        // UndoExact false skips only this comparison; the redo comparison below still runs.
        if (R.UndoExact) EXPECT_TRUE(F.Presets().PresetBytes() == Bytes) << "undo";
        F.Redo();
        EXPECT_TRUE(F.Presets().PresetBytes() == After) << "redo";
        // Lets the preview catch up with the redo before the next row takes its Before image.
        QApplication::processEvents();
      }
    }
  }

  // A drag of the first dot of a page's grid box by By pixels.
  static void DragDot(TMixerGridBox& Grid, QPoint By) {
    // The dot's position in the box's own pixels, taken from the grid model.
    const TPoint P = Grid.Model.CalibrateDot(Grid.Model.Grid->Dots[0][0], true);
    const QPoint From(P.X, P.Y);
    QTest::mousePress(&Grid, Qt::LeftButton, {}, From);
    // A halfway move comes before the final one so the box sees motion between press and release;
    // for By (40, 25) QPoint division rounds the midpoint offset to (20, 13).
    QTest::mouseMove(&Grid, From + By / 2);
    QTest::mouseMove(&Grid, From + By);
    QTest::mouseRelease(&Grid, Qt::LeftButton, {}, From + By);
  }
  // Types Text into the numeric entry question when it shows.
  static void AnswerEntry(const char* Text) {
    // Must be called before the action that opens the question: the poll is armed first and fires
    // once the dialog is visible, inside whatever event loop it runs.
    WhenOpen<QInputDialog>([Text](QInputDialog& D) {
      QLineEdit* Edit = D.findChild<QLineEdit*>();
      ASSERT_NE(Edit, nullptr);
      // Selecting all makes the typed text replace whatever the entry already shows.
      Edit->selectAll();
      QTest::keyClicks(Edit, Text);
      // Return accepts the dialog with the typed text.
      QTest::keyClick(Edit, Qt::Key_Return);
    });
  }

  // Collects every message the window sends during the test; Run clears it before each row.
  THeadlessMessageSink Sink;
  // Each step is undone and redone after its row.
  bool UndoEachStep = false;
};

// Mixer page rows, run without the undo and redo checks.
TEST_F(PageCommands, ChannelMixer) {
  auto F = Open();
  F->SelectPage(TChannelMixerPage::Id);
  auto& V = dynamic_cast<TChannelMixerView&>(*F->PageView(TChannelMixerPage::Id));
  // The popup's button, clicked by every Item row and by the colour matrix row.
  QWidget& Menu = Child(V, "ChannelMixerPopupMenuGlyphSwitch");
  // Item and Bar build row actions capturing Menu and V by reference, which stay valid because the
  // form lives until the close at the end.
  const auto Item = [&Menu](const char* Text) { return [&Menu, Text](TKromelMainForm&) { ChooseFromMenu(Menu, Text); }; };
  const auto Bar = [&V](const char* Name) {
    return [&V, Name](TKromelMainForm&) { Keys(*Child<TGlyphScrollBarWithCaption>(V, Name).ScrollBar, Ten(Qt::Key_Right)); };
  };
  Run(*F, {
              {"grid drag", [&](TKromelMainForm&) { DragDot(V.Grid(), QPoint(40, 25)); }, "Channel mixer move", true},
              {"Hue +", [&](TKromelMainForm&) { QTest::mouseClick(&ButtonWith(V, "Hue +"), Qt::LeftButton); },
               "Channel mixer hue rotate", true},
              {"Hue -", [&](TKromelMainForm&) { QTest::mouseClick(&ButtonWith(V, "Hue -"), Qt::LeftButton); },
               "Channel mixer hue rotate", true},
              {"Sat +", [&](TKromelMainForm&) { QTest::mouseClick(&ButtonWith(V, "Sat +"), Qt::LeftButton); },
               "Channel mixer saturation change", true},
              {"Sat -", [&](TKromelMainForm&) { QTest::mouseClick(&ButtonWith(V, "Sat -"), Qt::LeftButton); },
               "Channel mixer saturation change", true},
              {"Lighten", Bar("ChannelMixerLightenGlyphScrollBar"), "Change Lighten to 110", true},
              {"Darken", Bar("ChannelMixerDarkenGlyphScrollBar"), "Change Darken to 110", true},
              {"display mode", [&](TKromelMainForm&) { Keys(Child(V, "ChannelMixerModeComboBox"), {Qt::Key_Down}); },
               "Switch Channel Mixer mode", false},
              // A brighter red row: a gain and a cast for the commands below.
              {"numeric entry", [&](TKromelMainForm&) {
                 // Armed before the double-click on the first row's label box that opens the
                 // entry.
                 AnswerEntry("R: 1.2 G: 0.1 B: 0.1");
                 QTest::mouseDClick(&Child(V, "ChannelMixerRow0LabelBox"), Qt::LeftButton);
               }, "Change Channel mixer numeric values", true},
              {"luminance mode", [&](TKromelMainForm&) { Keys(Child(V, "ChannelMixerLumaModeComboBox"), {Qt::Key_Down}); },
               "Switch Channel Mixer Luminance mode", true},
              {"Reset white balance", Item("Reset channel mixer white balance"), "Reset channel mixer white balance", true},
              {"numeric entry again", [&](TKromelMainForm&) {
                 AnswerEntry("R: 1.3 G: 0.1 B: 0.1");
                 QTest::mouseDClick(&Child(V, "ChannelMixerRow0LabelBox"), Qt::LeftButton);
               }, "Change Channel mixer numeric values", true},
              {"Reset exposure", Item("Reset exposure"), "Reset channel mixer exposure", true},
              {"Invert matrix", Item("Invert matrix"), "Invert channel mixer matrix", true},
              {"Randomize matrix", Item("Randomize matrix"), "Randomize Channel Mixer", true},
              {"Reset all", Item("Reset all"), "Channel mixer reset", true},
              {"Reset all again", Item("Reset all"), "", false},
              {"colour matrix dialog", [&](TKromelMainForm&) {
                 // The dialog's handler is armed before the menu item is chosen, since choosing
                 // the item is what opens the dialog.
                 WhenOpen<TColorMatrixDialog>([](TColorMatrixDialog& D) {
                   // Two steps down the first primaries box give a matrix that differs from the
                   // current grade, which the row's Changes flag expects.
                   Keys(*D.PrimariesBox[0], {Qt::Key_Down, Qt::Key_Down});
                   QTest::mouseClick(D.OkButton, Qt::LeftButton);
                 });
                 ChooseFromMenu(Menu, "Create color space transform matrix...");
               }, "Create color space transform matrix", true},
          });
  // Closes the form without a save prompt, so no modal question is left waiting at the end of the
  // test.
  testing::CloseWithoutPrompt(*F);
}

// Same pattern as the mixer; the last row expects no step and no change because the Reset button
// has just reset the volume.
TEST_F(PageCommands, Volume) {
  auto F = Open();
  F->SelectPage(TVolumePage::Id);
  auto& V = dynamic_cast<TVolumeView&>(*F->PageView(TVolumePage::Id));
  QWidget& Menu = Child(V, "VolumePopupMenuGlyphSwitch");
  const auto Item = [&Menu](const char* Text) { return [&Menu, Text](TKromelMainForm&) { ChooseFromMenu(Menu, Text); }; };
  const auto Bar = [&V](const char* Name) {
    return [&V, Name](TKromelMainForm&) { Keys(*Child<TGlyphScrollBarWithCaption>(V, Name).ScrollBar, Ten(Qt::Key_Right)); };
  };
  Run(*F, {
              {"grid drag", [&](TKromelMainForm&) { DragDot(V.Grid(), QPoint(30, -45)); }, "Volume move", true},
              {"Lighten", Bar("VolumeLightenGlyphScrollBar"), "Change Lighten to 110", true},
              {"Darken", Bar("VolumeDarkenGlyphScrollBar"), "Change Darken to 110", true},
              {"Gamma", Bar("VolumeGammaGlyphScrollBar"), "Change Gamma to 2.50", true},
              {"luminance mode", [&](TKromelMainForm&) { Keys(Child(V, "VolumeLumaModeComboBox"), {Qt::Key_Up}); },
               "Change Volume Luminance mode", true},
              {"mode", [&](TKromelMainForm&) { Keys(Child(V, "VolumeModeComboBox"), {Qt::Key_Down}); },
               "Change Volume mode", true},
              {"numeric entry", [&](TKromelMainForm&) {
                 // As on the mixer page, armed before the double-click that asks for the values.
                 AnswerEntry("R: 50 G: 30 B: 40");
                 QTest::mouseDClick(&Child(V, "VolumeLabelBox"), Qt::LeftButton);
               }, "Change Volume numeric values", true},
              {"Make Luminance curve", Item("Make Luminance curve"), "Make Luminance curve", true},
              {"Reset button", [&](TKromelMainForm&) { QTest::mouseClick(&Child(V, "VolumeResetGlyphSwitch"), Qt::LeftButton); },
               "Volume Reset", true},
              {"Reset volume item", Item("Reset volume"), "", false},
          });
  testing::CloseWithoutPrompt(*F);
}

// The basic corrections panel is reached directly from the form, without selecting a page.
TEST_F(PageCommands, BasicCorrections) {
  auto F = Open();
  TBasicCorrectionsView& V = F->BasicPanel();
  auto& Temp = Child<TGlyphScrollBarWithCaption>(V, "TransformWhiteBalanceKnob");
  auto& Saturation = Child<TGlyphScrollBarWithCaption>(V, "TransformSaturationKnob");
  const auto Combo = [&V](const char* Name) { return [&V, Name](TKromelMainForm&) { Keys(Child(V, Name), {Qt::Key_Down}); }; };
  const auto Click = [&V](const char* Name) {
    return [&V, Name](TKromelMainForm&) { QTest::mouseClick(&Child(V, Name), Qt::LeftButton); };
  };
  Run(*F, {
              {"Temp. drag", [&](TKromelMainForm&) {
                 TGlyphScrollBar& Bar = *Temp.ScrollBar;
                 // The press lands at the thumb's centre and the drag ends a quarter of the bar's
                 // width to the right, both at mid-height; a thumb at 80 with length 20 on a
                 // 200-wide bar gives From x 90 and To x 140.
                 const int32_t At = Bar.ThumbOffset() + Bar.ThumbLength() / 2;
                 const QPoint From(At, Bar.height() / 2), To(At + Bar.width() / 4, Bar.height() / 2);
                 QTest::mousePress(&Bar, Qt::LeftButton, {}, From);
                 QTest::mouseMove(&Bar, (From + To) / 2);
                 QTest::mouseMove(&Bar, To);
                 QTest::mouseRelease(&Bar, Qt::LeftButton, {}, To);
               }, "?", true,
               [&] { return "Change Temp. to " + Temp.Bar().ValueLabelText; }},
              {"Saturation key", [&](TKromelMainForm&) { Keys(*Saturation.ScrollBar, Ten(Qt::Key_Right)); }, "?", true,
               [&] { return "Change Saturation to " + Saturation.Bar().ValueLabelText; }},
              {"film curve", Combo("FilmCurveComboBoxController"), "Switch Film Curve", true},
              {"log encoding", Combo("OutputLogComboBox"), "Switch Log encoding", true},
              {"log decoding", Combo("InputLogComboBox"), "Switch Log decoding", true},
              {"automatic white balance", Click("BasicWhiteBalanceAutoGlyphSwitch"), "White balance pick", true},
              {"picker on", Click("WhiteBalancePickerGlyphSwitch"), "", false},
              {"picker off", Click("WhiteBalancePickerGlyphSwitch"), "", false},
          });
  testing::CloseWithoutPrompt(*F);
}

TEST_F(PageCommands, Mask) {
  // Every step on this page is also undone and redone by Run.
  UndoEachStep = true;
  auto F = Open();
  F->SelectPage(TMaskPage::Id);
  auto& V = dynamic_cast<TMaskView&>(*F->PageView(TMaskPage::Id));
  // Randomize draws the same every run: a random draw can make a mask that
  // leaves this preview as it was.
  V.Page().Random = [](int32_t N) { return N / 2; };
  const auto Click = [&V](const char* Name) {
    return [&V, Name](TKromelMainForm&) { QTest::mouseClick(&Child(V, Name), Qt::LeftButton); };
  };
  const auto Combo = [&V](const char* Name, Qt::Key K) {
    return [&V, Name, K](TKromelMainForm&) { Keys(Child(V, Name), {K}); };
  };
  // A press on the first curve's middle, dragged down to half.
  const auto CurveDrag = [&V](TKromelMainForm&) {
    // Only the first curve editor is dragged, and x stays fixed, so the drag moves the curve's
    // output value only.
    TCurveEditorWidget& Box = V.Curve(0);
    const QPoint From(Box.Model.CurveToPixelX(16384), Box.Model.CurveToPixelY(32768));
    const QPoint To(From.x(), Box.Model.CurveToPixelY(12000));
    QTest::mousePress(&Box, Qt::LeftButton, {}, From);
    QTest::mouseMove(&Box, (From + To) / 2);
    QTest::mouseMove(&Box, To);
    QTest::mouseRelease(&Box, Qt::LeftButton, {}, To);
  };
  // The on-image painting of the 3D mask across the disc.
  const auto Paint3D = [](TKromelMainForm& F) {
    // The move-point tool is set first, so the presses on the preview go to the 3D mask.
    F.Wiring().SetTool(ToolMovePoint);
    QWidget& Preview = F.Preview();
    const QPoint From(Preview.width() / 4, Preview.height() / 2), To(Preview.width() / 2, Preview.height() / 3);
    // Each event carries its own button state: press and release name the button, while the moves
    // report it held.
    testing::SendMouse(Preview, QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
    testing::SendMouse(Preview, QEvent::MouseMove, (From + To) / 2, Qt::NoButton, Qt::LeftButton);
    testing::SendMouse(Preview, QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton);
    testing::SendMouse(Preview, QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
  };
  // The channel box also pops up a QMenu, which later rows choose entries from, besides taking key
  // presses.
  QWidget& Channel = Child(V, "Mask1ChannelComboBoxController");
  Run(*F, {
              // A grade for the mask to limit: the mixer's hue turned.
              {"mixer hue", [&](TKromelMainForm& F) {
                 // The mixer view is shown and events run before its Hue + button is clicked; the
                 // mask page is selected again for the rows that follow.
                 F.SelectPage(TChannelMixerPage::Id);
                 QApplication::processEvents();
                 QTest::mouseClick(&ButtonWith(*F.PageView(TChannelMixerPage::Id), "Hue +"), Qt::LeftButton);
                 F.SelectPage(TMaskPage::Id);
               }, "Channel mixer hue rotate", true},
              {"curve drag", CurveDrag, "Mask curve change", true},
              {"Invert", Click("MaskInvertGlyphSwitch"), "Change Mask Invert", true},
              {"Invert again", Click("MaskInvertGlyphSwitch"), "Change Mask Invert", true},
              {"Preview", Click("MaskPreviewGlyphSwitch"), "Toggle Mask Preview", true},
              {"Preview off", Click("MaskPreviewGlyphSwitch"), "Toggle Mask Preview", true},
              // Luminance to the wrapping Hue curve: undo gives the first
              // dot back at X 0.
              {"channel", Combo("Mask1ChannelComboBoxController", Qt::Key_Down), "Switch Mask channel", true},
              {"reference channel", [&](TKromelMainForm&) { ChooseFromMenu(Channel, "LAB AB distance"); },
               "Switch Mask channel", true},
              // One nudge (1.8 degrees of hue, 1 % of saturation) moves this
              // mask by less than a code value of the preview.
              {"H+", Click("MaskHuePlusGlyphSwitch"), "Change Mask Reference color", false},
              {"H-", Click("MaskHueMinusGlyphSwitch"), "Change Mask Reference color", false},
              {"S+", Click("MaskSatPlusGlyphSwitch"), "Change Mask Reference color", false},
              {"S-", Click("MaskSatMinusGlyphSwitch"), "Change Mask Reference color", false},
              {"method", Combo("MaskMethodComboBox", Qt::Key_Down), "Switch Mask channel", true},
              // The mixer is all the grade there is: still limited.
              {"destination", Combo("MaskDestinationComboBox", Qt::Key_Down), "Switch Mask channel", false},
              {"picker on", Click("ToolsMask1ColorPickerButton"), "", false},
              {"picker off", Click("ToolsMask1ColorPickerButton"), "", false},
              {"Randomize", Click("MaskRandomizeGlyphSwitch"), "Randomize mask", true},
              {"Reset", Click("MaskCurveResetGlyphSwitch"), "Reset Mask curve", true},
              {"Reset again", Click("MaskCurveResetGlyphSwitch"), "", false},
              {"3D HSL channel", [&](TKromelMainForm&) { ChooseFromMenu(Channel, "3D HSL"); }, "Switch Mask channel",
               true},
              {"Fill", Click("Mask3DFillGlyphSwitch"), "Fill 3D Mask", true},
              {"Fill again", Click("Mask3DFillGlyphSwitch"), "", false},
              {"Invert 3D", Click("Mask3DInvertGlyphSwitch"), "Invert 3D Mask", true},
              {"Clear on an empty mask", Click("Mask3DClearGlyphSwitch"), "", false},
              {"paint on the image", Paint3D, "Change 3D Mask", true},
              {"Expand", Click("Mask3DExpandGlyphSwitch"), "Expand 3D Mask", true},
              {"Contract", Click("Mask3DContractGlyphSwitch"), "Contract 3D Mask", true},
              {"Smooth", Click("Mask3DSmoothGlyphSwitch"), "Smooth 3D Mask", true},
              {"Sharpen", Click("Mask3DSharpenGlyphSwitch"), "Sharpen 3D Mask", true},
              {"Clear", Click("Mask3DClearGlyphSwitch"), "Clear 3D Mask", true},
          });
  testing::CloseWithoutPrompt(*F);
}

// The external LUT and master panel's controls; the popup's items have
// their own tests.
TEST_F(PageCommands, ExternalLutPanel) {
  UndoEachStep = true;
  auto F = Open();
  // The mask page is shown; the LUT view is fetched through the helper rather than through a page
  // id.
  F->SelectPage(TMaskPage::Id);
  // Alone in its folder: browsing finds no other LUT.
  std::filesystem::create_directories(Dir.File("luts"));
  const std::string Cube = Dir.File("luts/warm.cube");
  testing::WriteWarmCube(Cube);
  TExternalLutView& V = testing::ExternalLutViewOf(*F);
  // The file question is replaced, so the Load button takes the cube without opening a dialog.
  V.AskLutFile = [Cube](const std::string&) { return Cube; };
  QWidget& Menu = Child(V, "ExtLUTMenuGlyphSwitch");
  const auto Click = [&V](const char* Name) {
    return [&V, Name](TKromelMainForm&) { QTest::mouseClick(&Child(V, Name), Qt::LeftButton); };
  };
  const auto Combo = [&V](const char* Name) { return [&V, Name](TKromelMainForm&) { Keys(Child(V, Name), {Qt::Key_Down}); }; };
  const auto Bar = [&V](const char* Name) {
    // Left presses here, so each bar ends ten steps down, as in "Change LUT Blend to 90".
    return [&V, Name](TKromelMainForm&) { Keys(*Child<TGlyphScrollBarWithCaption>(V, Name).ScrollBar, Ten(Qt::Key_Left)); };
  };
  Run(*F, {
              {"Load LUT...", Click("LoadUtilityLutButton"), "Load External LUT from warm.cube", true},
              {"switch off", Click("ExternalLUTGlyphSwitch"), "Switch Ext. LUT Off", true},
              {"switch on", Click("ExternalLUTGlyphSwitch"), "Switch Ext. LUT On", true},
              // Before the basic corrections or after them: none are made.
              {"position", Combo("UtilityLUTModeComboBox"), "Switch External LUT Mode", false},
              {"LUT Blend", Bar("ExtLutBlendScrollBar"), "Change LUT Blend to 90", true},
              {"next in the folder", Click("ExtLutNextGlyphSwitch"), "", false},
              {"previous in the folder", Click("ExtLutPrevGlyphSwitch"), "", false},
              // At full strength in the normal mode the master changes nothing.
              {"Master", Click("MasterGlyphSwitch"), "Switch Mask", false},
              {"blend mode", Combo("LutModeComboBox"), "Switch Grand Master mode", true},
              {"colour model", Combo("MasterColorModelComboBox"), "Switch Grand Master mode", false},
              {"Blend", Bar("GrandMasterOpacityScrollBar"), "Change Blend to 90", true},
              {"Luminance", Bar("MasterLuminanceScrollBar"), "Change Luminance to 90", true},
              {"Hue", Bar("MasterHueScrollBar"), "Change Hue to 90", true},
              {"Saturation", Bar("MasterSaturationScrollBar"), "Change Saturation to 90", true},
              {"Smooth", Click("MasterSmoothGlyphSwitch"), "Switch Master Smoothing", true},
              {"master Reset", Click("MasterResetButton"), "Reset Master adjustments", true},
              {"Reset External LUT", [&](TKromelMainForm&) { ChooseFromMenu(Menu, "Reset External LUT"); },
               "Reset External LUT", true},
          });
  testing::CloseWithoutPrompt(*F);
}

// The external LUT panel's popup lists its items in the order the user
// knows, the preset's delete second.
TEST_F(PageCommands, ExternalLutPopupOrder) {
  auto F = Open();
  const std::string Cube = Dir.File("warm.cube");
  testing::WriteWarmCube(Cube);
  TExternalLutView& V = testing::ExternalLutViewOf(*F);
  // A LUT is loaded first so the popup is built as it is while a LUT is in use.
  V.Model().LoadLutFile(Cube);
  QMenu* Menu = V.PopupMenu();
  // Emitting aboutToShow runs the handlers connected to it, which fill the menu, without popping
  // it up.
  emit Menu->aboutToShow();
  std::vector<std::string> Items;
  for (QAction* A : Menu->actions())
    if (!A->isSeparator()) Items.push_back(A->text().remove('&').toStdString());
  // Guards the indexing below; the last item is checked through back() because its index is not
  // fixed.
  ASSERT_GE(Items.size(), 6u);
  EXPECT_EQ(Items[0], "Reset External LUT");
  EXPECT_EQ(Items[1], "Delete External LUT Preset");
  EXPECT_EQ(Items[2], "Recent LUTs");
  EXPECT_EQ(Items[3], "Select next Ext. LUT");
  EXPECT_EQ(Items[4], "Select previous Ext. LUT");
  EXPECT_EQ(Items[5], "Extract RGB Curves from Ext. LUT");
  EXPECT_EQ(Items.back(), "Show LUT Statistics...");
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
