// The A/B page in the window on the photograph: a dot dragged on the grid
// moves that hue in the preview, as one undo step that undo takes back bit
// for bit; the backgrounds arrive from their worker.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSet>
#include <QStatusBar>
#include <cmath>

#include "app/ab_grid_shots.h"
#include "platform/qt/qt_translate.h"
#include "app/menu_bar.h"
#include "app/pages/basic_corrections_view.h"
#include "platform/message_sink.h"
#include "session/pages/ab_grid_page.h"
#include "session/session_presets.h"
#include "fileio/image_files.h"
#include "app/test_photo.h"
#include "colour/colour_models.h"
#include "engine/ab_grid.h"
#include "engine/kromel_preset.h"
#include "widgets/dot_grid_editor_widget.h"
#include "widgets/glyph_scroll_bar.h"
#include "widgets/label_box.h"
#include "session/session_root.h"
#include "session/session_tools.h"
#include <QToolButton>
#include <QTest>
#include "support/grid_test_support.h"
#include "app/pages/cl_grid_view.h"
#include "session/pages/cl_grid_page.h"

namespace kromel {
namespace {

class ABGridView : public testing::TPhotoWindowTest {
 protected:
  // The name passed to TPhotoWindowTest. The fixture supplies the Open, Photo and Dir used by the
  // tests below.
  ABGridView() : TPhotoWindowTest("kromel_ab_grid_view") {}
};

// The highlights grid's dot nearest the warm disc's colour (Col -1: none)
// and its pixel on the box.
TPoint WarmDot(TABGridView& V, int32_t& Col, int32_t& Row) {
  float L = 0, A = 0, B = 0;
  // load() reads the current converter, so the colour is taken into whichever colour model is
  // current; the disc's red and blue are given as fractions of 65535.
  CurrentRGBToModel.load()(56000 / 65535.0f, 0.45f, 12000 / 65535.0f, L, A, B);
  const T2DEnvelopeDots& G = V.Page().Grid(0);
  // Grid coordinates are A and B times ten, rounded: A = 12.34 gives 123.
  G.GetDotAt(int32_t(std::lround(A * 10)), int32_t(std::lround(B * 10)), Col, Row);
  if (Col < 0) return {0, 0};
  // The dot's grid position is mapped to a pixel on the upper box, where the mouse events are then
  // sent.
  return V.Box(0).Model.CalibrateDot(G.Dots[size_t(Col)][size_t(Row)], true);
}

// Largest channel difference of the pixels for which Pick holds.
template <class TPick>
int32_t MaxDifference(const TImage32& A, const TImage32& B, TPick Pick) {
  int32_t Max = 0;
  // Pixels are compared up to the length of the shorter image. Pick is applied to A's pixel only,
  // so a pixel that leaves the picked range in B still counts.
  for (int32_t I = 0; I < A.Size && I < B.Size; ++I) {
    const TBGRAPixel32 P = A.Pixels[I].BGRA, Q = B.Pixels[I].BGRA;
    if (!Pick(P)) continue;
    // Only R, G and B are compared, not alpha. P = (200, 120, 40) against Q = (185, 121, 40) gives
    // 15.
    Max = std::max({Max, std::abs(P.R - Q.R), std::abs(P.G - Q.G), std::abs(P.B - Q.B)});
  }
  return Max;
}

TEST_F(ABGridView, DraggingADotMovesItsHueInThePreviewAsOneUndoStep) {
  auto F = Open();
  ASSERT_EQ(F->CurrentPage(), TABGridPage::Id);
  TABGridView& V = testing::ABGridViewOf(*F);
  // The backgrounds must arrive before the dot's pixel is computed and before the first picture is
  // taken.
  ASSERT_TRUE(testing::WaitForABBackgrounds(V));
  const TImage32 Before = Shown(*F);
  // More than 1000 pixels, so the pixel counts below have a picture to work on.
  ASSERT_GT(Before.Size, 1000);

  // The dot nearest the warm disc's colour.
  TDotGridEditorWidget& Box = V.Box(0);
  int32_t Col = -1, Row = -1;
  const TPoint At = WarmDot(V, Col, Row);
  ASSERT_GE(Col, 0);
  // The press, the six moves and the release together must add exactly one undo step.
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  testing::SendMouse(Box, QEvent::MouseButtonPress, QPoint(At.X, At.Y), Qt::LeftButton, Qt::LeftButton);
  // Each move goes 8 pixels left and 6 down, ending at (-48, +36), where the release lands.
  for (int32_t K = 1; K <= 6; ++K)
    testing::SendMouse(Box, QEvent::MouseMove, QPoint(At.X - 8 * K, At.Y + 6 * K), Qt::NoButton,
                       Qt::LeftButton);
  testing::SendMouse(Box, QEvent::MouseButtonRelease, QPoint(At.X - 48, At.Y + 36), Qt::LeftButton,
                     Qt::NoButton);
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps + 1);
  // The caption names the dragged dot's column and row, such as "A/B Grid: move point 3,5".
  EXPECT_EQ(F->Presets().UndoCaption.find("A/B Grid: move point " + std::to_string(Col) + "," +
                                          std::to_string(Row)) != std::string::npos,
            true)
      << F->Presets().UndoCaption;
  EXPECT_TRUE(F->PageSwitch(TABGridPage::Id));

  const TImage32 After = Shown(*F);
  // Warm and Blue pick pixels of the photograph's warm and blue areas by channel ranges. Both are
  // counted on the picture before the drag, so each comparison covers more than 1000 pixels.
  auto Warm = [](const TBGRAPixel32& P) { return P.R > 180 && P.B < 90 && P.G > 90 && P.G < 150; };
  auto Blue = [](const TBGRAPixel32& P) { return P.B > 120 && P.R < 110 && P.G < 70; };
  int32_t WarmCount = 0, BlueCount = 0;
  for (int32_t I = 0; I < Before.Size; ++I) {
    WarmCount += Warm(Before.Pixels[I].BGRA);
    BlueCount += Blue(Before.Pixels[I].BGRA);
  }
  ASSERT_GT(WarmCount, 1000);
  ASSERT_GT(BlueCount, 1000);
  // The warm area must change by more than 12 in some channel, while the blue area moves by at
  // most 1: the dot acts only on hues near it.
  EXPECT_GT(MaxDifference(Before, After, Warm), 12);
  EXPECT_LE(MaxDifference(Before, After, Blue), 1);
  testing::SaveScreenshot(*F, "ab_grid_view", "after_drag");

  // Undo must give back the original preview exactly, with no channel off even by 1.
  F->Undo();
  const TImage32 Undone = Shown(*F);
  ASSERT_EQ(Undone.Size, Before.Size);
  EXPECT_EQ(MaxDifference(Before, Undone, [](const TBGRAPixel32&) { return true; }), 0);
  testing::CloseWithoutPrompt(*F);
}

TEST_F(ABGridView, HueBoxFollowsTheCurrentDotAndTheBackgroundsShowThePhotograph) {
  auto F = Open();
  TABGridView& V = testing::ABGridViewOf(*F);
  TABGridPage& Page = V.Page();
  // Dot (1,1) is selected and made current through Select; UpdateHueSat then refreshes the hue box
  // from it.
  F->Presets().Select([&](TPresetSelection& Pr) {
    TGridSelection G = Pr.Of(Page.Grid(0));
    G.SetSelected(1, 1, true);
    G.SetCurrent(1, 1);
  });
  Page.UpdateHueSat();
  // A current dot enables the hue box, and its caption shows the default and the current hue.
  EXPECT_TRUE(V.HueBox().isEnabled());
  EXPECT_EQ(V.HueBox().Caption, HueCaption(Page.HueSat.HueDefault, Page.HueSat.Hue));
  // With nothing selected and the current dot at (-1,-1), the box is disabled and its caption
  // shows a dash.
  F->Presets().Select([&](TPresetSelection& Pr) {
    TGridSelection G = Pr.Of(Page.Grid(0));
    G.DeselectAll();
    G.SetCurrent(-1, -1);
  });
  Page.UpdateHueSat();
  EXPECT_FALSE(V.HueBox().isEnabled());
  EXPECT_EQ(V.HueBox().Caption, "Hue -");

  ASSERT_TRUE(testing::WaitForABBackgrounds(V));
  const TRawBitmap& Bg = V.Box(0).Model.Background;
  // The background is laid out at the box's width.
  EXPECT_EQ(Bg.Width(), V.Box(0).width());
  testing::ShootABGridPage(*F, "ab_grid_view");
  testing::CloseWithoutPrompt(*F);
}

// The A/B grid menu's item Text (also inside its submenu).
QAction* GridMenuItem(TKromelMainForm& F, const QString& Text) {
  QMenu* Menu = FindOrAddMenu(F.menuBar(), "A/B grid");
  for (QAction* A : Menu->actions()) {
    if (A->text() == Text) return A;
    // One level of submenu is searched; deeper items are not found.
    if (A->menu() != nullptr)
      for (QAction* B : A->menu()->actions())
        if (B->text() == Text) return B;
  }
  // A missing item fails the test without stopping it, and the caller gets null.
  ADD_FAILURE() << "no item " << Text.toStdString();
  return nullptr;
}

int32_t Selected(const T2DEnvelopeDots& G) {
  // Counts dots whose Selected flag is set; each flag adds 0 or 1.
  int32_t N = 0;
  for (const auto& Column : G.Dots)
    for (const auto& D : Column) N += D.Selected;
  return N;
}

TEST_F(ABGridView, GridMenuItemsReachTheOperations) {
  // A headless sink collects the messages instead of showing boxes, and EchoToStderr off keeps
  // them off the console. The sink is unset again at the end of the test.
  THeadlessMessageSink Sink;
  Sink.EchoToStderr = false;
  SetMessageSink(&Sink);
  {
    // A picture without colour: Equalize Hue says so and records nothing.
    TImage64 Grey;
    ASSERT_TRUE(Grey.Alloc(120, 80));
    // Every pixel is the same grey, 30000 in each channel, so Equalize Hue has no colour to work
    // on.
    for (int32_t I = 0; I < 120 * 80; ++I) Grey.Pixels[I].Init(30000, 30000, 30000, 65535);
    const std::string File = Dir.File("grey.png");
    ASSERT_TRUE(SaveImage64ToFile8bit(Grey, File, EmptyICCProfile()));
    // A separate window with its own settings file, released at the end of this block.
    auto G = testing::OpenWindowOn(File, std::make_shared<TSettingsFile>(Dir.File("grey.xml")));
    const int32_t Steps = G->Presets().CurrentUndoList().Count();
    GridMenuItem(*G, "Equalize Hue")->trigger();
    ASSERT_EQ(Sink.Messages().size(), 1u);
    EXPECT_NE(Sink.Messages()[0].find("no coloured pixels"), std::string::npos) << Sink.Messages()[0];
    // Nothing is recorded when there is nothing to equalize.
    EXPECT_EQ(G->Presets().CurrentUndoList().Count(), Steps);
    Sink.Clear();
  }

  auto F = Open();
  TABGridView& V = testing::ABGridViewOf(*F);
  TSessionPresets& P = F->Presets();
  const struct {
    const char* Item;
    const char* Step;     // the step recorded, or none
    const char* Message;  // the message shown, or none
  } Cases[] = {
      {"Randomize A/B grid", "Randomize A/B grid", nullptr},
      {"Smooth tensions", "A/B grid smooth tensions", nullptr},
      {"Remove overlappings", "Remove overlappings on A/B grid", nullptr},
      {"Reset Luma changes", "Reset Luma changes on AB grid", nullptr},
      {"Reset all", "Reset grid", nullptr},
      {"Equalize Hue", "A/B Hues Equalize", nullptr},
      {"Match A/B to Reference", nullptr, "No reference image for processing. Can't continue."},
  };
  // Each case gives the menu item, the caption it must record and the message it must show; a null
  // means none.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Item);
    const int32_t Steps = P.CurrentUndoList().Count();
    // Comparing the preset's bytes from before the item shows whether the item changed anything.
    const std::string Before = P.PresetBytes();
    // Cleared so that any caption found below belongs to this item.
    P.UndoCaption.clear();
    GridMenuItem(*F, C.Item)->trigger();
    // A step exactly when the grade changed (the luma reset finds none to reset).
    const bool Changed = P.PresetBytes() != Before;
    // Changed must be true for every case with a Step except the luma reset. The reference match
    // has no Step and only shows its message, because no reference image is loaded.
    EXPECT_EQ(Changed, C.Step != nullptr && std::string(C.Item) != "Reset Luma changes");
    EXPECT_EQ(P.CurrentUndoList().Count(), Steps + (Changed ? 1 : 0));
    if (Changed) {
      EXPECT_NE(P.UndoCaption.find(C.Step), std::string::npos) << P.UndoCaption;
    }
    // The messages must be exactly the expected one, or none at all.
    EXPECT_EQ(Sink.Messages(), C.Message != nullptr ? std::vector<std::string>{C.Message} : std::vector<std::string>{});
    Sink.Clear();
  }

  // Selections act on the boxes' grids and record nothing.
  GridMenuItem(*F, "Reset all")->trigger();
  const T2DEnvelopeDots& Grid = V.Page().Grid(0);
  const auto DeselectAll = [&] {
    P.Select([&](TPresetSelection& Pr) { Pr.Of(Grid).DeselectAll(); });
  };
  const int32_t Steps = P.CurrentUndoList().Count();
  DeselectAll();
  int32_t Near = 0;
  for (const auto& Column : Grid.DefaultDots)
    for (const auto& D : Column) Near += int64_t(D.X) * D.X + int64_t(D.Y) * D.Y < 22500;
  GridMenuItem(*F, "Neutrals")->trigger();
  ASSERT_GT(Near, 0);
  // Neutrals selects exactly those dots near the centre.
  EXPECT_EQ(Selected(Grid), Near);
  // Save, expand, restore: the expanded selection is larger, and the restore gives back exactly
  // the saved one.
  GridMenuItem(*F, "Save selection")->trigger();
  GridMenuItem(*F, "Expand selection")->trigger();
  EXPECT_GT(Selected(Grid), Near);
  GridMenuItem(*F, "Restore selection")->trigger();
  EXPECT_EQ(Selected(Grid), Near);
  // None of the selection items so far added an undo step.
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps);
  GridMenuItem(*F, "Pin All Selected Points")->trigger();
  EXPECT_NE(P.UndoCaption.find("Pin all selected dots"), std::string::npos) << P.UndoCaption;
  int32_t Pinned = 0, PinnedNear = 0;
  for (const auto& Column : Grid.Dots)
    for (const auto& D : Column) {
      Pinned += D.Pinned;
      PinnedNear += D.Pinned && D.Selected;
    }
  // Every selected dot is now pinned. Pinned also counts dots that were pinned before, and Select
  // All Pinned must select all of them.
  EXPECT_EQ(PinnedNear, Near);
  DeselectAll();
  GridMenuItem(*F, "Select All Pinned Points")->trigger();
  EXPECT_EQ(Selected(Grid), Pinned);
  // No item in this part showed a message.
  EXPECT_TRUE(Sink.Messages().empty());
  SetMessageSink(nullptr);
  testing::CloseWithoutPrompt(*F);
}

// Mean of R - B over the picture: how warm it is.
double Warmth(const TImage32& I) {
  double Sum = 0;
  // R − B is summed as signed ints, so bluer pixels count as negative.
  for (int32_t K = 0; K < I.Size; ++K) Sum += int32_t(I.Pixels[K].BGRA.R) - int32_t(I.Pixels[K].BGRA.B);
  // An empty picture gives 0 instead of a division by zero.
  return I.Size > 0 ? Sum / I.Size : 0;
}

TEST_F(ABGridView, MatchToAWarmerReferenceWarmsThePreviewAsOneStepWithoutWindows) {
  THeadlessMessageSink Sink;
  Sink.EchoToStderr = false;
  SetMessageSink(&Sink);
  auto F = Open();
  TSessionPresets& P = F->Presets();
  const TImage32 Before = Shown(*F);
  // The reference: the photograph itself, warmer.
  TImage64 Ref;
  ASSERT_TRUE(Ref.Alloc(F->Session().Image.Width, F->Session().Image.Height));
  // Each reference pixel is the photograph's pixel with 9000 added to red and taken from blue,
  // clamped to 0..65535. Green stays as it is, and alpha is made opaque.
  for (int32_t K = 0; K < Ref.Size; ++K) {
    const TPixel64 Q = F->Session().Image.Pixels[K];
    Ref.Pixels[K].Init(uint16_t(std::min(65535, Q.R + 9000)), Q.G, uint16_t(std::max(0, Q.B - 9000)), 65535);
  }
  F->Session().ReferenceImage = std::move(Ref);
  const int32_t Steps = P.CurrentUndoList().Count();
  // Counted so the test can see that the match opened no dialog or other top-level window.
  const int32_t Windows = QApplication::topLevelWidgets().size();
  GridMenuItem(*F, "Match A/B to Reference")->trigger();
  EXPECT_TRUE(Sink.Messages().empty()) << (Sink.Messages().empty() ? "" : Sink.Messages()[0]);
  EXPECT_EQ(QApplication::topLevelWidgets().size(), Windows);
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 1);
  EXPECT_NE(P.UndoCaption.find("A/B equalize"), std::string::npos) << P.UndoCaption;
  // The match also turns the A/B grid on, within the same single step.
  EXPECT_EQ(F->Session().Preset().ABGrid->Enabled->Value, 1);
  const TImage32 After = Shown(*F);
  // The preview's mean R − B must rise by more than 3.
  EXPECT_GT(Warmth(After), Warmth(Before) + 3) << Warmth(Before) << " -> " << Warmth(After);
  F->Undo();
  const TImage32 Undone = Shown(*F);
  EXPECT_EQ(MaxDifference(Before, Undone, [](const TBGRAPixel32&) { return true; }), 0);
  SetMessageSink(nullptr);
  testing::CloseWithoutPrompt(*F);
}

TEST_F(ABGridView, ColourModelPullPushAndSelectionKeysWorkFromTheWindow) {
  auto F = Open();
  TABGridView& V = testing::ABGridViewOf(*F);
  TSessionPresets& P = F->Presets();
  auto All = [](const TBGRAPixel32&) { return true; };
  const TImage32 Before = Shown(*F);

  // The colour model selector: 16 items at HSPe, one step, undo restores.
  auto* Model = F->findChild<QComboBox*>("ColorModelComboBox");
  ASSERT_NE(Model, nullptr);
  // 16 colour models. HSPe, at index 10, is the starting one, as the check after Undo shows.
  EXPECT_EQ(Model->count(), 16);
  EXPECT_EQ(Model->currentText(), "HSPe");
  EXPECT_TRUE(Model->isVisible());
  const int32_t Steps = P.CurrentUndoList().Count();
  // setCurrentIndex alone does not emit activated, so the test emits it the way a user's choice
  // would.
  Model->setCurrentIndex(0);
  emit Model->activated(0);
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 1);
  EXPECT_EQ(P.UndoCaption.find("Set Color model to LAB") != std::string::npos, true) << P.UndoCaption;
  // Index 0 is LAB, as the caption shows, and the preset's ColorModel follows it.
  EXPECT_EQ(F->Session().Preset().ColorModel->Value, 0);
  F->Undo();
  EXPECT_EQ(Model->currentIndex(), 10);
  EXPECT_EQ(MaxDifference(Before, Shown(*F), All), 0);

  // Pull and push tools on a press on the upper grid box.
  TToolState& T = F->Root().PageContext->Tools;
  // A tool code packs the item and the sub-tool: item = code % 32 and sub-tool = code / 32, so
  // code 70 gives item 6 and sub-tool 2.
  for (int32_t Code : {ToolPullIn, ToolPushOut}) {
    SCOPED_TRACE(Code);
    T.ToolItem = Code % 32;
    T.ToolSubTool = Code / 32;
    T.ToolChanged();
    TDotGridEditorWidget& Box = V.Box(0);
    // Beside the warm disc's dot: its colour moves.
    int32_t Col = -1, Row = -1;
    WarmDot(V, Col, Row);
    ASSERT_GE(Col, 0);
    const TDotPoint& D = V.Page().Grid(0).Dots[size_t(Col)][size_t(Row)];
    // Pull In presses 250 grid units right of the dot and Push Out only 60, both on the dot's row.
    const TPoint At = Box.Model.Calibrate(D.X + (Code == ToolPullIn ? 250 : 60), D.Y, true);
    const std::string Bytes = P.PresetBytes();
    testing::SendMouse(Box, QEvent::MouseButtonPress, QPoint(At.X, At.Y), Qt::LeftButton, Qt::LeftButton);
    testing::SendMouse(Box, QEvent::MouseButtonRelease, QPoint(At.X, At.Y), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(P.PresetBytes() != Bytes);
    EXPECT_EQ(P.UndoCaption.find(Code == ToolPullIn ? "AB Grid Pull In" : "AB Grid Push Out") != std::string::npos,
              true)
        << P.UndoCaption;
    // MovedDots counts dots moved by the tool. The preview must differ too, and Undo must restore
    // it exactly.
    EXPECT_GT(testing::MovedDots(V.Page().Grid(0)), 0);
    EXPECT_GT(MaxDifference(Before, Shown(*F), All), 0);
    F->Undo();
    EXPECT_EQ(MaxDifference(Before, Shown(*F), All), 0);
  }
  // The move tool is put back before the key checks.
  T.ToolItem = ToolMovePoint;
  T.ToolSubTool = 0;
  T.ToolChanged();

  // The Edit menu's keys on the C/L page act on its grids; Ctrl+D clears
  // all four.
  F->SelectPage(TCLGridPage::Id);
  // The window must be active for QTest's key clicks to reach its shortcuts.
  F->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(F.get()));
  auto* CL = dynamic_cast<TCLGridView*>(F->PageView(TCLGridPage::Id));
  ASSERT_NE(CL, nullptr);
  const int32_t Active = CL->Page().ActiveGrid;
  const T2DEnvelopeDots& CLGrid = *CL->Page().Grid(Active);
  F->Presets().Select([&](TPresetSelection& Pr) { Pr.Of(CLGrid).DeselectAll(); });
  // Ctrl+A selects every dot of the active C/L grid.
  QTest::keyClick(F.get(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Selected(CLGrid), CLGrid.Cols() * CLGrid.Rows());
  F->Presets().Select([&](TPresetSelection& Pr) { Pr.Of(CLGrid).SetSelected(0, 0, false); });
  QTest::keyClick(F.get(), Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Selected(CLGrid), 1);
  // The A/B grid is selected too, so Ctrl+D is seen to clear grids on both pages.
  F->Presets().Select([&](TPresetSelection& Pr) { Pr.Of(V.Page().Grid(0)).SelectAll(); });
  QTest::keyClick(F.get(), Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(Selected(CLGrid), 0);
  EXPECT_EQ(Selected(V.Page().Grid(0)), 0);
  testing::CloseWithoutPrompt(*F);
}

// Widgets of Page whose text is cut: a button, label or switch narrower
// than its text needs, or reaching past the page's right edge.
std::vector<std::string> CutTexts(QWidget& Page) {
  std::vector<std::string> Cut;
  for (QWidget* W : Page.findChildren<QWidget*>()) {
    // Visibility is judged relative to the page; hidden widgets are skipped.
    if (!W->isVisibleTo(&Page)) continue;
    // The widget's rectangle in page coordinates.
    const QRect R(W->mapTo(&Page, QPoint(0, 0)), W->size());
    QString Text;
    // Only tool buttons and labels supply text. Other widgets, and those with empty text, get only
    // the right-edge check.
    if (auto* B = qobject_cast<QToolButton*>(W)) Text = B->text();
    if (auto* L = qobject_cast<QLabel*>(W)) Text = L->text();
    if (R.right() > Page.width()) Cut.push_back("past the edge: " + W->objectName().toStdString() + " " + Text.toStdString());
    if (Text.isEmpty()) continue;
    // A tool button needs 6 pixels more than its text: text 80 pixels wide fits a button at least
    // 86 wide.
    const int Need = W->fontMetrics().horizontalAdvance(Text) + (qobject_cast<QToolButton*>(W) ? 6 : 0);
    if (Need > W->width()) Cut.push_back(Text.toStdString() + " " + std::to_string(Need) + ">" + std::to_string(W->width()));
  }
  return Cut;
}

TEST_F(ABGridView, BothGridPagesFitInEveryLanguage) {
  // A fixed 1280 × 800 window with its own settings file, so every language is measured at the
  // same size.
  auto F = testing::OpenWindowOn(Photo, std::make_shared<TSettingsFile>(Dir.File("fit.xml")), 1280, 800);
  for (const char* Language : {"EN", "FR", "RU"}) {
    SCOPED_TRACE(Language);
    SwitchApplicationLanguage(Language);
    for (TPageId Id : {TABGridPage::Id, TCLGridPage::Id}) {
      F->SelectPage(Id);
      // Events are processed so the page lays out the new language's texts before they are
      // measured.
      for (int I = 0; I < 5; ++I) QCoreApplication::processEvents();
      QWidget& Page = *F->PageView(Id);
      const std::vector<std::string> Cut = CutTexts(Page);
      EXPECT_TRUE(Cut.empty()) << (Cut.empty() ? "" : Cut[0]) << " (" << Cut.size() << ")";
      testing::SaveScreenshot(Page, "grid_pages_fit",
                              std::string(Id == TABGridPage::Id ? "ab_" : "cl_") + Language);
    }
  }
  // English is switched back on before the window closes.
  SwitchApplicationLanguage("EN");
  testing::CloseWithoutPrompt(*F);
}

// Alt held on a dot: the preview shows what the dot moves; the release
// gives the preview back bit for bit. Alt on the balance bar: the split.
TEST_F(ABGridView, AltOnADotOrTheBalanceBarVisualisesUntilTheRelease) {
  auto F = Open();
  TABGridView& V = testing::ABGridViewOf(*F);
  const TImage32 Before = Shown(*F);
  TDotGridEditorWidget& Box = V.Box(0);
  const T2DEnvelopeDots& G = V.Page().Grid(0);
  int32_t Col = -1, Row = -1;
  const TPoint At = WarmDot(V, Col, Row);
  ASSERT_GE(Col, 0);
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  auto All = [](const TBGRAPixel32&) { return true; };

  // The press with Alt makes the dot current, as CurCol shows.
  testing::SendMouse(Box, QEvent::MouseButtonPress, QPoint(At.X, At.Y), Qt::LeftButton, Qt::LeftButton,
                     Qt::AltModifier);
  EXPECT_EQ(G.CurCol, Col);
  // A render from before the press may still be on its way.
  auto ShowsDifference = [&](int32_t Least) {
    return testing::WaitUntil([&] { return MaxDifference(Before, Shown(*F), All) > Least; });
  };
  auto ShowsBefore = [&] {
    return testing::WaitUntil([&] { return MaxDifference(Before, Shown(*F), All) == 0; });
  };
  // A difference above 60 in some channel shows that the visualisation is on screen.
  EXPECT_TRUE(ShowsDifference(60));
  testing::SaveScreenshot(*F, "ab_grid_view", "alt_dot_influence");
  testing::SendMouse(Box, QEvent::MouseButtonRelease, QPoint(At.X, At.Y), Qt::LeftButton, Qt::NoButton,
                     Qt::AltModifier);
  EXPECT_TRUE(ShowsBefore());
  // Looking at a dot records nothing.
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps) << F->Presets().UndoCaption;

  // A press on the bar's thumb, which leaves the threshold as it is.
  auto& Bar = static_cast<TGlyphScrollBar&>(V.BalanceBar());
  const TRect Thumb = Bar.ScrollBar().CalcLayout().Thumb;
  // The middle of the thumb's rectangle, in the bar's own coordinates.
  const QPoint Middle((Thumb.Left + Thumb.Right) / 2, (Thumb.Top + Thumb.Bottom) / 2);
  testing::SendMouse(Bar, QEvent::MouseButtonPress, Middle, Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
  EXPECT_TRUE(ShowsDifference(60));
  testing::SaveScreenshot(*F, "ab_grid_view", "alt_balance_split");
  testing::SendMouse(Bar, QEvent::MouseButtonRelease, Middle, Qt::LeftButton, Qt::NoButton, Qt::AltModifier);
  EXPECT_TRUE(ShowsBefore());
  testing::CloseWithoutPrompt(*F);
}

TEST_F(ABGridView, ReplaceTypeButtonsAndTheToolBarSelectorShowOneState) {
  auto F = Open();
  TABGridView& V = testing::ABGridViewOf(*F);
  auto* Bar = F->findChild<QComboBox*>("ABGridTATTypeRadioGroup");
  ASSERT_NE(Bar, nullptr);
  TToolState& T = F->Root().PageContext->Tools;
  // The button at index 2 sets the tat type to 2, drops the tool (Code -1) and moves the selector
  // to index 3. The selector's index 0 is "No replace", so its index is one above the button's.
  V.TatTypeButton(2).click();
  EXPECT_EQ(T.ABTatType, 2);
  EXPECT_EQ(T.Code(), -1);
  EXPECT_EQ(Bar->currentIndex(), 3);
  EXPECT_TRUE(V.TatTypeButton(2).isChecked());
  EXPECT_FALSE(V.TatTypeButton(0).isChecked());
  // The tool bar's "No replace" brings the tool back; the buttons follow.
  Bar->setCurrentIndex(0);
  EXPECT_GE(T.Code(), 0);
  QCoreApplication::processEvents();
  // The buttons follow after later events, so the test waits for them.
  EXPECT_TRUE(testing::WaitUntil([&] { return !V.TatTypeButton(2).isChecked(); }));
  testing::SaveScreenshot(V, "ab_grid_view", "replace_type_buttons");
}

// One picking tool at a time: the white balance picker (P) and the page's
// Color button, or the tool bar's selector, each turn the other off, in the
// tool state and on screen, and a click on the picture then does what the
// one left on does.
TEST_F(ABGridView, ThePickerAndTheReplaceButtonsTurnEachOtherOff) {
  auto F = Open();
  TABGridView& V = testing::ABGridViewOf(*F);
  auto* Bar = F->findChild<QComboBox*>("ABGridTATTypeRadioGroup");
  ASSERT_NE(Bar, nullptr);
  QToolButton& Picker = F->BasicPanel().PickerSwitch();
  TToolState& T = F->Root().PageContext->Tools;
  QWidget& Preview = F->Preview();
  // A point a third of the way across and halfway down the preview, used for every click.
  const QPoint On(Preview.width() / 3, Preview.height() / 2);
  const auto LastStep = [&] { return F->Presets().CurrentUndoList().GetUndoCaption(); };

  // The picker switch turns the white balance picker on.
  Picker.click();
  EXPECT_TRUE(T.WhiteBalancePicker);
  V.TatTypeButton(1).click();
  EXPECT_FALSE(T.WhiteBalancePicker);
  EXPECT_EQ(T.ABTatType, 1);
  EXPECT_FALSE(Picker.isChecked());
  EXPECT_TRUE(V.TatTypeButton(1).isChecked());
  EXPECT_EQ(Bar->currentIndex(), 2);
  testing::SaveScreenshot(*F, "ab_grid_view", "color_after_picker");
  testing::Click(Preview, On);
  // With Color on, a click on the preview records the Color replace step.
  EXPECT_EQ(LastStep(), "Color Replace in Color mode");

  Picker.click();
  EXPECT_TRUE(T.WhiteBalancePicker);
  EXPECT_TRUE(Picker.isChecked());
  // A negative tat type means that no replace button is on.
  EXPECT_LT(T.ABTatType, 0);
  EXPECT_FALSE(V.TatTypeButton(1).isChecked());
  EXPECT_EQ(Bar->currentIndex(), 0);
  testing::Click(Preview, On);
  EXPECT_EQ(LastStep(), "White balance pick");

  // The tool bar's Color turns the picker off too.
  Bar->setCurrentIndex(2);
  EXPECT_FALSE(T.WhiteBalancePicker);
  EXPECT_FALSE(Picker.isChecked());
  EXPECT_TRUE(V.TatTypeButton(1).isChecked());
  testing::CloseWithoutPrompt(*F);
}

// A chart cross is 7 box pixels on the A/B box and 9 on each C/L grid;
// the test at ratio 2 expects twice as many device pixels.
TEST_F(ABGridView, ChartCrossesHaveTheirBoxSize) {
  auto F = Open();
  const testing::TChartCrossSizes S = testing::ChartCrossSizes(*F, "ab_grid_view");
  // Every other check assumes one device pixel per box pixel.
  ASSERT_EQ(S.Ratio, 1.0);
  EXPECT_EQ(S.AB, std::pair(7, 7));
  EXPECT_EQ(S.CL1, std::pair(9, 9));
  EXPECT_EQ(S.CL2, std::pair(9, 9));
  testing::CloseWithoutPrompt(*F);
}

// The pointer over the photograph: the arrow, its mark and the frame on the
// A/B grid, the chart lines; the C/L page's overlay over its backgrounds.
TEST_F(ABGridView, OverlaysFollowThePointerOverThePhotograph) {
  auto F = Open();
  TABGridView& V = testing::ABGridViewOf(*F);
  testing::ShootGridOverlays(*F, "ab_grid_view");
  F->SelectPage(TABGridPage::Id);
  // Read after returning to the A/B page; the shots left the pointer over the warm disc.
  const TGridOverlay O = V.Page().Overlay(0);
  EXPECT_TRUE(O.Arrow);
  EXPECT_EQ(O.Frames.size(), 1u);
  EXPECT_EQ(O.ChartLines.size(), 3u);
  // The pointer sent over the preview is still recorded as being there.
  EXPECT_TRUE(F->Root().PageContext->Picker.PointerOverPreview);
  // The target mark's white square round the picked colour's pixel.
  const QImage Shot = testing::GrabWidget(V.Box(0));
  const TPoint S = V.Box(0).Model.Calibrate(O.Picked.X, O.Picked.Y, true);
  ASSERT_TRUE(Shot.rect().contains(S.X - 5, S.Y - 5));
  // The pixel 5 up and 5 left of the picked colour's pixel lies on the mark's white square.
  EXPECT_EQ(Shot.pixel(S.X - 5, S.Y - 5) & 0xFFFFFFu, 0xFFFFFFu);
  const TPoint Fr = V.Box(0).Model.Calibrate(O.Frames[0].X, O.Frames[0].Y, true);
  // The pixel 7 up and 7 left of the frame's point must be the grey 0xD0D0D0.
  EXPECT_EQ(Shot.pixel(Fr.X - 7, Fr.Y - 7) & 0xFFFFFFu, 0xD0D0D0u);
  // The arrow item off: no mark.
  F->Root().PageContext->GridView.ChangeArrow = false;
  const QImage Plain = testing::GrabWidget(V.Box(0));
  // With ChangeArrow off, the next grab no longer has the mark.
  EXPECT_NE(Plain.pixel(S.X - 5, S.Y - 5) & 0xFFFFFFu, 0xFFFFFFu);
  F->Root().PageContext->GridView.ChangeArrow = true;
  testing::CloseWithoutPrompt(*F);
}

// The lightness strip beside the grids shows the page's ramp pixel for
// pixel, the mark's row aside.
TEST_F(ABGridView, TheStripShowsThePagesRampAsItIs) {
  auto F = Open();
  F->SelectPage(TABGridPage::Id);
  TABGridView& V = testing::ABGridViewOf(*F);
  QWidget& Strip = V.Strip();
  // At least two rows, so some row other than the mark's is left to compare.
  ASSERT_GE(Strip.height(), 2);
  const QImage Shot = testing::GrabWidget(Strip).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(Shot.size(), Strip.size());
  TImage32 Ramp;
  ASSERT_TRUE(Ramp.Alloc(Strip.width(), Strip.height()));
  V.Page().DrawGradient(Ramp);
  // The mark's row: L 100 is row 0 and L 0 is the bottom row. With height 256 and L 50, round(255
  // × 0.5) = round(127.5) = 128, since nearbyint rounds a half to the even value.
  const float L = std::clamp(F->Root().PageContext->Picker.GridL, 0.0f, 100.0f);
  const int Mark = int(std::nearbyint((Strip.height() - 1) * (1 - L / 100)));
  int32_t Differ = 0;
  for (int Y = 0; Y < Shot.height(); ++Y)
    for (int X = 0; Y != Mark && X < Shot.width(); ++X)
      Differ += Shot.pixel(X, Y) != (Ramp.Pixels[int64_t(Y) * Ramp.Width + X].Value | 0xFF000000u);
  EXPECT_EQ(Differ, 0);
  testing::CloseWithoutPrompt(*F);
}

TEST_F(ABGridView, HoveringAGridBoxReadsItsColourOutInTheStatusBar) {
  auto F = Open();
  TABGridView& V = testing::ABGridViewOf(*F);
  F->SelectPage(TABGridPage::Id);
  auto* Label = F->findChild<QLabel*>("PickerLabel");
  ASSERT_NE(Label, nullptr);
  const TPickerState& Pk = F->Root().Picker;
  QStringList Texts;
  // Two points in grid units, one to the right and up from the centre and one to the left and
  // down.
  for (TPoint At : {TPoint{300, -200}, TPoint{-300, 200}}) {
    const TPoint P = V.Box(0).Model.Calibrate(At.X, At.Y, true);
    testing::SendMouse(V.Box(0), QEvent::MouseMove, QPoint(P.X, P.Y), Qt::NoButton, Qt::NoButton);
    // A box is not the preview, so the readout comes from the grid.
    EXPECT_FALSE(Pk.PointerOverPreview);
    EXPECT_TRUE(Pk.GridReadout);
    // Grid A must come back within 20 grid units of the point, and L stays at 50 on the box.
    EXPECT_NEAR(Pk.GridA * 10, float(At.X), 20);
    EXPECT_FLOAT_EQ(Pk.GridL, 50);
    Texts << Label->text();
  }
  EXPECT_FALSE(Texts[0].isEmpty());
  // The two points must read differently, and the second must begin with "Before: ".
  EXPECT_NE(Texts[0], Texts[1]);
  EXPECT_TRUE(Texts[1].startsWith("Before: ")) << Texts[1].toStdString();
  testing::CloseWithoutPrompt(*F);
}

// The readout follows the pointer without laying the status bar out again
// at every move (which would paint it all again and move the readout), and
// always shows whole.
TEST_F(ABGridView, TheReadoutChangesWithoutLayingTheStatusBarOut) {
  auto F = Open();
  TABGridView& V = testing::ABGridViewOf(*F);
  F->SelectPage(TABGridPage::Id);
  auto* Label = F->findChild<QLabel*>("PickerLabel");
  ASSERT_NE(Label, nullptr);
  // Counts the layout requests sent to the status bar without stopping them.
  struct TLayouts : QObject {
    int32_t Count = 0;
    bool eventFilter(QObject*, QEvent* E) override {
      Count += E->type() == QEvent::LayoutRequest;
      return false;
    }
  } Layouts;
  F->statusBar()->installEventFilter(&Layouts);
  QSet<QString> Texts;
  for (int32_t K = 0; K < 24; ++K) {
    // 24 points starting at (-600, 300) and stepping by (50, -25), so the readout's text changes
    // on most moves; at least 12 different texts are expected.
    const TPoint P = V.Box(0).Model.Calibrate(-600 + 50 * K, 300 - 25 * K, true);
    testing::SendMouse(V.Box(0), QEvent::MouseMove, QPoint(P.X, P.Y), Qt::NoButton, Qt::NoButton);
    QCoreApplication::processEvents();
    Texts << Label->text();
    // The label must never be narrower than its text needs.
    EXPECT_GE(Label->width(), Label->sizeHint().width()) << Label->text().toStdString();
  }
  F->statusBar()->removeEventFilter(&Layouts);
  testing::SaveScreenshot(*F, "ab_grid_view", "readout");
  EXPECT_GE(Texts.size(), 12);
  // A longer readout may widen it once.
  EXPECT_LE(Layouts.Count, 1);
  testing::CloseWithoutPrompt(*F);
}

TEST_F(ABGridView, GlobalSwatchesAreCrossedOnTheUpperBackground) {
  auto F = Open();
  TABGridView& V = testing::ABGridViewOf(*F);
  testing::ShootSwatchCrossesAndGridReadout(*F, "ab_grid_view", "swatch_crosses_grid_readout");
  const TRawBitmap& Back = V.Box(0).Model.Background;
  ASSERT_GT(Back.Width(), 0);
  // A null scan line counts as not black.
  auto Black = [&Back](int32_t X, int32_t Y) {
    const uint8_t* Row = Back.ScanLine(Y);
    // Alpha, red, green, blue.
    return Row != nullptr && Row[X * 4 + 1] == 0 && Row[X * 4 + 2] == 0 && Row[X * 4 + 3] == 0;
  };
  for (const TPoint& C : V.Page().SwatchCrosses()) {
    const TPoint P = V.Box(0).Model.Calibrate(C.X, C.Y, true);
    SCOPED_TRACE(std::to_string(P.X) + "," + std::to_string(P.Y));
    // The cross reaches 3 pixels left and up and 4 right and down, so all four arm tips must lie
    // on the background.
    ASSERT_TRUE(P.X >= 3 && P.Y >= 3 && P.X + 4 < Back.Width() && P.Y + 4 < Back.Height());
    for (TPoint D : {TPoint{-3, 0}, TPoint{4, 0}, TPoint{0, -3}, TPoint{0, 4}})
      EXPECT_TRUE(Black(P.X + D.X, P.Y + D.Y));
  }
  // Exactly the three added swatches are crossed.
  EXPECT_EQ(V.Page().SwatchCrosses().size(), 3u);
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
