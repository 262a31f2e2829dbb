// The channel mixer page, the volume page and the basic corrections panel
// in the window, on the photograph: a drag changes the preview and records
// one step that undo takes back; numeric entry and its cancel; screenshots;
// what a 2D curves drag repaints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStatusBar>
#include <QColorDialog>
#include <QMenuBar>
#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/modal_answers.h"
#include "app/window_opener.h"
#include "windows/color_matrix_dialog.h"
#include "app/pages/basic_corrections_view.h"
#include "app/pages/channel_mixer_view.h"
#include "app/pages/curves2d_view.h"
#include "app/pages/volume_view.h"
#include "controls/dot_grid_editor.h"
#include "engine/channel_mixer_unit.h"
#include "engine/kromel_preset.h"
#include "engine/volume_unit.h"
#include "platform/main_thread.h"
#include "platform/message_sink.h"
#include "session/pages/channel_mixer_page.h"
#include "session/pages/curves2d_page.h"
#include "session/pages/volume_page.h"
#include "test_photo.h"
#include "widgets/dot_grid_editor_widget.h"
#include "widgets/glyph_scroll_bar.h"
#include "widgets/glyph_scroll_bar_with_caption.h"
#include "widgets/vel_color_controls.h"
#include "widgets/vel_combo_box.h"

namespace kromel {
namespace {

using testing::SendMouse;
using testing::WaitUntil;

class AdjustmentPages : public testing::TPhotoWindowTest {
 protected:
  AdjustmentPages() : TPhotoWindowTest("kromel_adjustment_pages") {}
  void SetUp() override {
    TPhotoWindowTest::SetUp();
    Sink.EchoToStderr = false;
    SetMessageSink(&Sink);
  }
  void TearDown() override { SetMessageSink(nullptr); }

  // The preview now, to compare later renders with.
  static std::vector<uint32_t> Pixels(const TImage32& I) {
    std::vector<uint32_t> V;
    for (int64_t K = 0; K < I.Size; ++K) V.push_back(I.Pixels[K].Value);
    return V;
  }
  // Once a render of the preset as it stands has been shown: a drag's last
  // render may land after the drag has ended.
  std::vector<uint32_t> Shown(TKromelMainForm& F) { return Pixels(TPhotoWindowTest::Shown(F)); }
  // Page Id on show, its layout settled and the preview calculated.
  void ShowPage(TKromelMainForm& F, TPageId Id) {
    F.SelectPage(Id);
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
    Settle(F);
  }
  // Waits for the preview to differ from (or, Same, equal) Before.
  bool Preview(TKromelMainForm& F, const std::vector<uint32_t>& Before, bool Same) {
    return WaitUntil([&] { return (Pixels(F.Preview().AfterPane()) == Before) == Same; });
  }
  // A drag of dot Col of a grid box by (DX, DY) pixels.
  void DragDot(TMixerGridBox& Grid, int32_t Col, QPoint By) {
    const TPoint P = Grid.Model.CalibrateDot(Grid.Model.Grid->Dots[size_t(Col)][0], true);
    const QPoint From(P.X, P.Y);
    SendMouse(Grid, QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
    SendMouse(Grid, QEvent::MouseMove, From + By / 2, Qt::NoButton, Qt::LeftButton);
    SendMouse(Grid, QEvent::MouseMove, From + By, Qt::NoButton, Qt::LeftButton);
    SendMouse(Grid, QEvent::MouseButtonRelease, From + By, Qt::LeftButton, Qt::NoButton);
  }
  THeadlessMessageSink Sink;
  int32_t Steps(TKromelMainForm& F) { return F.Presets().CurrentUndoList().Count(); }
  std::string LastStep(TKromelMainForm& F) { return F.Presets().CurrentUndoList().GetUndoCaption(); }
};

TEST_F(AdjustmentPages, AChannelMixerDotDragIsOneStepThatUndoTakesBack) {
  auto F = Open();
  ShowPage(*F, TChannelMixerPage::Id);
  auto& View = dynamic_cast<TChannelMixerView&>(*F->PageView(TChannelMixerPage::Id));
  const std::vector<uint32_t> Before = Shown(*F);
  const int32_t Steps0 = Steps(*F);
  DragDot(View.Grid(), 0, QPoint(40, 25));
  EXPECT_EQ(Steps(*F), Steps0 + 1);
  EXPECT_EQ(LastStep(*F), "Channel mixer move");
  EXPECT_TRUE(F->PageSwitch(TChannelMixerPage::Id));
  EXPECT_TRUE(Preview(*F, Before, false));
  testing::SaveScreenshot(*F->PageView(TChannelMixerPage::Id), "adjustment_pages", "channel_mixer_page");
  F->Undo();
  EXPECT_FALSE(F->PageSwitch(TChannelMixerPage::Id));
  EXPECT_TRUE(Preview(*F, Before, true));
  testing::CloseWithoutPrompt(*F);
}

TEST_F(AdjustmentPages, MixerNumericEntryAppliesAnAnswerAndCancelChangesNothing) {
  auto F = Open();
  F->SelectPage(TChannelMixerPage::Id);
  auto& View = dynamic_cast<TChannelMixerView&>(*F->PageView(TChannelMixerPage::Id));
  const int32_t Steps0 = Steps(*F);
  std::string Offered;
  View.AskText = [&](QWidget*, std::string& Text) {
    Offered = Text;
    return false;
  };
  View.EnterRow(1);
  EXPECT_EQ(Offered, "R: 0.0%    G: 100.0%    B: 0.0%");
  EXPECT_EQ(Steps(*F), Steps0);
  View.AskText = [](QWidget*, std::string& Text) {
    Text = "R: 0.5 G: 0.3 B: 0.2";
    return true;
  };
  View.EnterRow(0);
  EXPECT_EQ(LastStep(*F), "Change Channel mixer numeric values");
  const QLabel* Row = View.findChild<QLabel*>("ChannelMixerRow0LabelBox");
  ASSERT_NE(Row, nullptr);
  EXPECT_TRUE(Row->text().contains("R: 50.0%")) << Row->text().toStdString();
  // The window connects the item to the colour matrix dialog; Shift starts
  // it from the grid's matrix.
  EXPECT_TRUE(View.OnCreateColorSpaceMatrix);
  // It opens the catalogue's colour matrix row over the window; Cancel
  // records nothing and the form goes with its run.
  int32_t Runs = 0;
  const int32_t Steps1 = Steps(*F);
  F->Windows().RunModal = RunModalAs<TColorMatrixDialog>([&](TColorMatrixDialog& D) {
    ++Runs;
    EXPECT_EQ(D.parentWidget(), F.get());
    return false;
  });
  EXPECT_FALSE(View.OnCreateColorSpaceMatrix(&View, true));
  F->Windows().RunModal = nullptr;
  EXPECT_EQ(Runs, 1);
  EXPECT_EQ(Steps(*F), Steps1);
  EXPECT_EQ(F->Windows().Made("ColourMatrix"), nullptr);
  bool Asked = false, FromGrid = false;
  View.OnCreateColorSpaceMatrix = [&](QWidget*, bool Base) {
    Asked = true;
    FromGrid = Base;
    return true;
  };
  View.CreateColorSpaceMatrix(true);
  EXPECT_TRUE(Asked && FromGrid);
  testing::CloseWithoutPrompt(*F);
}

TEST_F(AdjustmentPages, AVolumeDotDragIsOneStepAndTypedValuesReadBack) {
  auto F = Open();
  ShowPage(*F, TVolumePage::Id);
  auto& View = dynamic_cast<TVolumeView&>(*F->PageView(TVolumePage::Id));
  const std::vector<uint32_t> Before = Shown(*F);
  const int32_t Steps0 = Steps(*F);
  DragDot(View.Grid(), 0, QPoint(30, -45));
  EXPECT_EQ(Steps(*F), Steps0 + 1);
  EXPECT_EQ(LastStep(*F), "Volume move");
  EXPECT_TRUE(F->PageSwitch(TVolumePage::Id));
  EXPECT_TRUE(Preview(*F, Before, false));
  F->Undo();
  EXPECT_TRUE(Preview(*F, Before, true));
  // Cancel changes nothing; an answer reads back as typed.
  const std::string Undone = LastStep(*F);
  View.AskText = [](QWidget*, std::string&) { return false; };
  View.EnterValues();
  EXPECT_EQ(LastStep(*F), Undone);
  EXPECT_FALSE(F->PageSwitch(TVolumePage::Id));
  View.AskText = [](QWidget*, std::string& Text) {
    Text = "R: 50 G: 30 B: 40";
    return true;
  };
  View.EnterValues();
  EXPECT_EQ(LastStep(*F), "Change Volume numeric values");
  EXPECT_EQ(View.Label().text().toStdString(), "Red:   50%    Green: 30%    Blue:  40%");
  testing::SaveScreenshot(*F->PageView(TVolumePage::Id), "adjustment_pages", "volume_page");
  testing::CloseWithoutPrompt(*F);
}

TEST_F(AdjustmentPages, ATemperatureDragOnTheBasicPanelIsOneStepThatUndoTakesBack) {
  auto F = Open();
  TBasicCorrectionsView& Panel = F->BasicPanel();
  // Without a log input the brightness knob stands where exposure would.
  ASSERT_NE(Panel.findChild<QWidget*>("TransformBrightnessKnob"), nullptr);
  EXPECT_TRUE(Panel.findChild<QWidget*>("TransformBrightnessKnob")->isVisible());
  EXPECT_FALSE(Panel.findChild<QWidget*>("TransformExposureKnob")->isVisible());
  Settle(*F);
  const std::vector<uint32_t> Before = Shown(*F);
  const int32_t Steps0 = Steps(*F);
  auto* Knob = Panel.findChild<TGlyphScrollBarWithCaption*>("TransformWhiteBalanceKnob");
  ASSERT_NE(Knob, nullptr);
  TGlyphScrollBar& Bar = *Knob->ScrollBar;
  const int32_t At = Bar.ThumbOffset() + Bar.ThumbLength() / 2;
  const QPoint From(At, Bar.height() / 2), To(At + Bar.width() / 4, Bar.height() / 2);
  SendMouse(Bar, QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
  SendMouse(Bar, QEvent::MouseMove, (From + To) / 2, Qt::NoButton, Qt::LeftButton);
  SendMouse(Bar, QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton);
  SendMouse(Bar, QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(Steps(*F), Steps0 + 1);
  EXPECT_EQ(LastStep(*F).rfind("Change Temp. to ", 0), 0u) << LastStep(*F);
  EXPECT_TRUE(Preview(*F, Before, false));
  testing::SaveScreenshot(Panel, "adjustment_pages", "basic_corrections_panel");
  // On a short screen the tools column scrolls: show the panel as the user
  // who dragged its knob sees it.
  auto* Tools = F->findChild<QScrollArea*>("ToolsScroll");
  ASSERT_NE(Tools, nullptr);
  Tools->ensureWidgetVisible(&Panel);
  QApplication::processEvents();
  testing::SaveScreenshot(*F, "adjustment_pages", "main_window_basic_panel");
  // The drag's calculations ended in a LUT shown: no word of a failure stays.
  for (const QLabel* L : F->statusBar()->findChildren<QLabel*>())
    EXPECT_NE(L->text().toStdString(), "The LUT could not be calculated");
  F->Undo();
  EXPECT_TRUE(Preview(*F, Before, true));
  // The picker: a press on the preview makes its colour neutral.
  QApplication::processEvents();
  Panel.PickerSwitch().click();
  EXPECT_TRUE(F->Root().Tools.WhiteBalancePicker);
  QWidget& P = F->Preview();
  testing::Click(P, QPoint(P.width() / 3, P.height() / 2));
  EXPECT_EQ(LastStep(*F), "White balance pick");
  Panel.PickerSwitch().click();
  EXPECT_FALSE(F->Root().Tools.WhiteBalancePicker);
  testing::CloseWithoutPrompt(*F);
}

TEST_F(AdjustmentPages, TheLogMaximumPlateAndItsAutomaticSwitchRecordTheirSteps) {
  auto F = Open();
  TBasicCorrectionsView& Panel = F->BasicPanel();
  auto* Plate = Panel.findChild<QWidget*>("LogMaximumColorShape");
  auto* Auto = Panel.findChild<QToolButton*>("AutomaticallyMaximumGlyphSwitch");
  ASSERT_TRUE(Plate && Auto);
  EXPECT_TRUE(Plate->isVisible() && Auto->isVisible());
  const int32_t Steps0 = Steps(*F);
  Auto->click();
  EXPECT_EQ(Steps(*F), Steps0 + 1);
  EXPECT_EQ(LastStep(*F), "Calculate maximum RAW brightness point");
  EXPECT_NE(Panel.Model().LogMaximumColor(), 0xFFFFFF);
  // A release on the plate opens the colour dialog with the global
  // swatches as its custom colours; a cancel changes nothing.
  F->Root().Swatches.Add(0x3080F0, true, nullptr);
  TColor Offered = 0;
  bool Answer = false;
  auto Saved = ColorDialogHook();
  ColorDialogHook() = [&](TColor& C) {
    Offered = C;
    C = 0x204060;
    return Answer;
  };
  const QPoint Mid(Plate->width() / 2, Plate->height() / 2);
  testing::Click(*Plate, Mid);
  EXPECT_EQ(Steps(*F), Steps0 + 1);
  EXPECT_EQ(Offered, TColor(Panel.Model().LogMaximumColor()));
  EXPECT_EQ(QColorDialog::customColor(0), QColorOf(0x3080F0));
  Answer = true;
  testing::Click(*Plate, Mid);
  ColorDialogHook() = Saved;
  EXPECT_EQ(Steps(*F), Steps0 + 2);
  EXPECT_EQ(LastStep(*F), "Set LOG clipping color");
  EXPECT_EQ(Panel.Model().LogMaximumColor(), 0x204060);
  // The film curve selector names its step.
  auto* Film = Panel.findChild<TVelComboBoxController*>("FilmCurveComboBoxController");
  ASSERT_NE(Film, nullptr);
  Film->Combo().SetSelectorPosition(1);
  EXPECT_EQ(LastStep(*F), "Switch Film Curve");
  Settle(*F);
  testing::SaveScreenshot(Panel, "adjustment_pages", "basic_corrections_log_maximum");
  testing::CloseWithoutPrompt(*F);
}

// Counts the paints a widget receives.
class TPaintCounter : public QObject {
 public:
  explicit TPaintCounter(QWidget& W) { W.installEventFilter(this); }
  int32_t Paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* E) override {
    if (E->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

TEST_F(AdjustmentPages, TheLogMaximumPlateRepaintsOnEveryChangeAndValueEditsKeepCtrlA) {
  auto F = Open();
  TBasicCorrectionsView& Panel = F->BasicPanel();
  auto* Plate = Panel.findChild<QWidget*>("LogMaximumColorShape");
  auto* Auto = Panel.findChild<QToolButton*>("AutomaticallyMaximumGlyphSwitch");
  ASSERT_TRUE(Plate && Auto);
  Settle(*F);
  TPaintCounter Counter(*Plate);
  const auto Paints = [&] {
    Counter.Paints = 0;
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
    return Counter.Paints;
  };
  // Where the platform paints the window at all, each change repaints the plate.
  Plate->update();
  const bool Painting = Paints() > 0;
  Auto->click();
  ASSERT_EQ(LastStep(*F), "Calculate maximum RAW brightness point");
  const int32_t AfterAuto = Paints();
  F->Undo();
  const int32_t AfterUndo = Paints();
  F->Redo();
  const int32_t AfterRedo = Paints();
  if (Painting) {
    EXPECT_GT(AfterAuto, 0);
    EXPECT_GT(AfterUndo, 0);
    EXPECT_GT(AfterRedo, 0);
  }

  // Ctrl+A in a bar's value edit selects its text; the edit stays open
  // (the window is active, so its own Ctrl+A shortcut could take the key).
  F->activateWindow();
  QApplication::processEvents();
  auto* Knob = Panel.findChild<TGlyphScrollBarWithCaption*>("TransformWhiteBalanceKnob");
  ASSERT_NE(Knob, nullptr);
  QTest::mouseClick(Knob->ValueLabel, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  ASSERT_TRUE(Knob->ValueEdit->isVisible());
  Knob->ValueEdit->setCursorPosition(0);
  QTest::keyClick(Knob->ValueEdit, Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(Knob->ValueEdit->isVisible());
  EXPECT_EQ(Knob->ValueEdit->selectedText(), Knob->ValueEdit->text());
  QTest::keyClick(Knob->ValueEdit, Qt::Key_Escape);
  testing::CloseWithoutPrompt(*F);
}

// Counts a grid's repaints, and those that showed nothing new: the same
// dots and the same picker mark as the paint before.
class TGridPaintCounter : public QObject {
 public:
  explicit TGridPaintCounter(TDotGridEditorWidget& W) : FWidget(W) { W.installEventFilter(this); }
  int32_t Paints = 0, Idle = 0;
  void Reset() { Paints = Idle = 0; }

 protected:
  bool eventFilter(QObject*, QEvent* E) override {
    if (E->type() != QEvent::Paint) return false;
    const TDotGridEditor& M = FWidget.Model;
    TShown Now{M.Grid != nullptr ? M.Grid->Dots : TDotColumns{}, M.PickerVisible, M.PickerX,
               M.PickerY};
    if (FLast && *FLast == Now) ++Idle;
    FLast = std::move(Now);
    ++Paints;
    return false;
  }

 private:
  struct TShown {
    TDotColumns Dots;
    bool Mark;
    int32_t X, Y;
    bool operator==(const TShown&) const = default;
  };
  TDotGridEditorWidget& FWidget;
  std::optional<TShown> FLast;
};

// A dot drag on one of the 2D curves' grids repaints that grid alone while
// it goes on (the others only when the picker's mark on them moves, as the
// picked colour's result does); undo repaints all three.
TEST_F(AdjustmentPages, A2DCurvesDotDragRepaintsOnlyItsOwnGrid) {
  auto F = Open();
  ShowPage(*F, TCurves2DPage::Id);
  auto& View = dynamic_cast<TCurves2DView&>(*F->PageView(TCurves2DPage::Id));
  TGridPaintCounter C0(View.Box(0)), C1(View.Box(1)), C2(View.Box(2));
  const auto Serve = [] {
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
  };
  const auto Reset = [&] {
    C0.Reset();
    C1.Reset();
    C2.Reset();
  };
  TDotGridEditorWidget& W = View.Box(0);
  W.update();
  Serve();
  // Where the platform paints the window at all.
  const bool Painting = C0.Paints > 0;
  const T2DEnvelopeDots& G = *W.Model.Grid;
  const size_t Col = G.Dots.size() / 2, Row = G.Dots[Col].size() / 2;
  const TDotPoint Was = G.Dots[Col][Row];
  const TPoint P = W.Model.CalibrateDot(Was, true);
  const QPoint From(P.X, P.Y);
  const int32_t Steps0 = Steps(*F);
  SendMouse(W, QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
  // The first move takes the picker's marks to the dragged dot.
  SendMouse(W, QEvent::MouseMove, From + QPoint(1, -2), Qt::NoButton, Qt::LeftButton);
  Serve();
  Reset();
  constexpr int Moves = 8;
  for (int K = 2; K < 2 + Moves; ++K) {
    SendMouse(W, QEvent::MouseMove, From + QPoint(K % 5, -2 * (K % 5)), Qt::NoButton, Qt::LeftButton);
    Serve();
  }
  EXPECT_NE(G.Dots[Col][Row].Y, Was.Y);
  if (Painting) {
    EXPECT_GT(C0.Paints, 0);
    EXPECT_EQ(C1.Idle, 0) << C1.Paints << " paints";
    EXPECT_EQ(C2.Idle, 0) << C2.Paints << " paints";
  }
  SendMouse(W, QEvent::MouseButtonRelease, From + QPoint(4, -8), Qt::LeftButton, Qt::NoButton);
  Settle(*F);
  EXPECT_EQ(Steps(*F), Steps0 + 1);
  Serve();
  Reset();
  F->Undo();
  Serve();
  EXPECT_EQ(G.Dots[Col][Row].Y, Was.Y);
  if (Painting) {
    EXPECT_GT(C0.Paints, 0);
    EXPECT_GT(C1.Paints, 0);
    EXPECT_GT(C2.Paints, 0);
  }
}

TEST_F(AdjustmentPages, MixerAutoGammaHidesTheGammaBarAndTheMenuBarHasThePagesCommands) {
  auto F = Open();
  ShowPage(*F, TChannelMixerPage::Id);
  auto& View = dynamic_cast<TChannelMixerView&>(*F->PageView(TChannelMixerPage::Id));
  auto* Gamma = View.findChild<QWidget*>("ChannelMixerGammaGlyphScrollBar");
  auto* AutoLabel = View.findChild<QLabel*>("ChannelMixerAutoGammaLabel");
  auto* AutoSwitch = View.findChild<QWidget*>("ChannelMixerAutoGammaGlyphSwitch");
  auto* ClipMask = View.findChild<QWidget*>("ChannelMixerClipMaskGlyphSwitch");
  ASSERT_TRUE(Gamma && AutoLabel && AutoSwitch && ClipMask);
  EXPECT_FALSE(ClipMask->isVisible());
  // Automatic gamma is on by default: the profile's gamma shows instead.
  EXPECT_FALSE(Gamma->isVisible());
  EXPECT_TRUE(AutoLabel->isVisible());
  EXPECT_EQ(AutoLabel->text().toStdString(), "sRGB (2.4)");
  testing::SaveScreenshot(View, "adjustment_pages", "channel_mixer_auto_gamma");
  const int32_t Steps0 = Steps(*F);
  testing::Click(*AutoSwitch, QPoint(AutoSwitch->width() / 2, AutoSwitch->height() / 2));
  EXPECT_EQ(Steps(*F), Steps0 + 1);
  EXPECT_EQ(LastStep(*F), "Switch Channel Mixer Auto gamma");
  EXPECT_TRUE(Gamma->isVisible() && Gamma->isEnabled());
  EXPECT_FALSE(AutoLabel->isVisible());
  F->Undo();
  EXPECT_FALSE(Gamma->isVisible());
  // The page's commands in the menu bar too.
  QMenu* Menu = nullptr;
  for (QAction* A : F->menuBar()->actions())
    if (A->menu() != nullptr && A->text().remove('&') == "Channel mixer") Menu = A->menu();
  ASSERT_NE(Menu, nullptr);
  QStringList Items;
  for (QAction* A : Menu->actions()) Items << A->text();
  EXPECT_EQ(Items, (QStringList{"Reset all", "Reset exposure", "Reset channel mixer white balance",
                                "Invert matrix", "Randomize matrix", "Auto offset",
                                "Create color space transform matrix...", "Load channel mixer settings...",
                                "Save channel mixer settings...", "Recent channel mixer presets"}));
  Menu->actions()[4]->trigger();  // the identity inverts to itself
  Menu->actions()[3]->trigger();
  EXPECT_EQ(LastStep(*F), "Invert channel mixer matrix");
  testing::CloseWithoutPrompt(*F);
}

TEST_F(AdjustmentPages, VolumeOptionPressPreviewsAndTheSecondDotShowsInShadowsHighlights) {
  auto F = Open();
  ShowPage(*F, TVolumePage::Id);
  auto& View = dynamic_cast<TVolumeView&>(*F->PageView(TVolumePage::Id));
  auto* Mode = View.findChild<TVelComboBoxController*>("VolumeModeComboBox");
  ASSERT_NE(Mode, nullptr);
  Mode->Combo().SetSelectorPosition(1);
  EXPECT_EQ(LastStep(*F), "Change Volume mode");
  const T2DEnvelopeDots& Grid = *View.Grid().Model.Grid;
  ASSERT_EQ(Grid.Cols(), 2);
  EXPECT_TRUE(Grid.Dots[1][0].Active);
  DragDot(View.Grid(), 1, QPoint(-40, 30));
  EXPECT_EQ(LastStep(*F), "Volume move");
  const std::vector<uint32_t> Before = Shown(*F);
  const int32_t Steps0 = Steps(*F);
  const TPoint P = View.Grid().Model.CalibrateDot(Grid.Dots[0][0], true);
  SendMouse(View.Grid(), QEvent::MouseButtonPress, QPoint(P.X, P.Y), Qt::LeftButton, Qt::LeftButton,
            Qt::AltModifier);
  EXPECT_TRUE(View.Page().Previewing());
  EXPECT_TRUE(Preview(*F, Before, false));
  testing::SaveScreenshot(*F, "adjustment_pages", "volume_option_preview");
  SendMouse(View.Grid(), QEvent::MouseButtonRelease, QPoint(P.X, P.Y), Qt::LeftButton, Qt::NoButton,
            Qt::AltModifier);
  EXPECT_FALSE(View.Page().Previewing());
  EXPECT_TRUE(Preview(*F, Before, true));
  EXPECT_EQ(Steps(*F), Steps0);
  testing::SaveScreenshot(View, "adjustment_pages", "volume_shadows_highlights");
  testing::CloseWithoutPrompt(*F);
}

TEST_F(AdjustmentPages, TheLogMaximumPlateIsReadAsAnUnprocessedColourAndItsPressRecordsNothing) {
  auto F = Open();
  TBasicCorrectionsView& Panel = F->BasicPanel();
  // A warm white balance: the main LUT moves every colour.
  ASSERT_TRUE(Panel.Model().SetWhiteBalanceFromSource(0.8f, 0.5f, 0.3f));
  Panel.Model().SetLogMaximumColor(0x204060);
  Settle(*F);
  auto* Plate = Panel.findChild<QWidget*>("LogMaximumColorShape");
  auto* Label = F->findChild<QLabel*>("PickerLabel");
  ASSERT_TRUE(Plate && Label);
  const int32_t Steps0 = Steps(*F);
  const QPoint Mid(Plate->width() / 2, Plate->height() / 2);
  SendMouse(*Plate, QEvent::MouseMove, Mid, Qt::NoButton, Qt::NoButton);
  const TPickerState& Picker = F->Root().Picker;
  EXPECT_EQ(Picker.PickerColor, 0xFF604020u);
  EXPECT_TRUE(Picker.PickerUnprocessed);
  EXPECT_EQ(Picker.PickerColorAfter, Picker.PickerColor);
  // The readout shows the plate's colour before and after alike.
  const QStringList Halves = Label->text().split("    ");
  ASSERT_EQ(Halves.size(), 2) << Label->text().toStdString();
  EXPECT_EQ(Halves[0].mid(Halves[0].indexOf(':')), Halves[1].mid(Halves[1].indexOf(':')));
  // A press and a cancelled dialog change nothing.
  auto Saved = ColorDialogHook();
  ColorDialogHook() = [](TColor&) { return false; };
  SendMouse(*Plate, QEvent::MouseButtonPress, Mid, Qt::LeftButton, Qt::LeftButton);
  SendMouse(*Plate, QEvent::MouseButtonRelease, Mid, Qt::LeftButton, Qt::NoButton);
  ColorDialogHook() = Saved;
  EXPECT_EQ(Steps(*F), Steps0);
  EXPECT_EQ(Panel.Model().LogMaximumColor(), 0x204060);
  testing::CloseWithoutPrompt(*F);
}

TEST_F(AdjustmentPages, AnOptionDragMovesTheVolumeDotAndACommandClickOnTheSwitchResets) {
  auto F = Open();
  ShowPage(*F, TVolumePage::Id);
  auto& View = dynamic_cast<TVolumeView&>(*F->PageView(TVolumePage::Id));
  const T2DEnvelopeDots& Grid = *View.Grid().Model.Grid;
  const TDotPoint Start = Grid.Dots[0][0];
  const int32_t Steps0 = Steps(*F);
  // The press shows the weights, the drag moves the dot, the release is
  // one step and ends the weights' view.
  const TPoint P = View.Grid().Model.CalibrateDot(Start, true);
  const QPoint From(P.X, P.Y), By(30, -20);
  SendMouse(View.Grid(), QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
  SendMouse(View.Grid(), QEvent::MouseMove, From + By / 2, Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
  SendMouse(View.Grid(), QEvent::MouseMove, From + By, Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
  EXPECT_TRUE(View.Page().Previewing());
  EXPECT_TRUE(Grid.Dots[0][0].X != Start.X || Grid.Dots[0][0].Y != Start.Y);
  SendMouse(View.Grid(), QEvent::MouseButtonRelease, From + By, Qt::LeftButton, Qt::NoButton, Qt::AltModifier);
  EXPECT_FALSE(View.Page().Previewing());
  EXPECT_EQ(Steps(*F), Steps0 + 1);
  EXPECT_EQ(LastStep(*F), "Volume move");
  // The hidden switch: a plain click switches, a Command-click resets.
  auto* Check = View.findChild<QWidget*>("VolumeCheckBox");
  ASSERT_NE(Check, nullptr);
  EXPECT_FALSE(Check->isVisible());
  const QPoint Mid(Check->width() / 2, Check->height() / 2);
  testing::Click(*Check, Mid);
  EXPECT_EQ(Steps(*F), Steps0 + 2);
  EXPECT_EQ(LastStep(*F), "Switch Volume");
  testing::Click(*Check, Mid, Qt::ControlModifier);
  EXPECT_EQ(Steps(*F), Steps0 + 3);
  EXPECT_EQ(LastStep(*F), "Volume Reset");
  EXPECT_EQ(Grid.Dots[0][0].X, Grid.DefaultDots[0][0].X);
  EXPECT_EQ(Grid.Dots[0][0].Y, Grid.DefaultDots[0][0].Y);
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
