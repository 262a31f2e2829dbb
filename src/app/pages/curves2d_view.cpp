/*
 * Shows the 2D curves page: three dot-grid editors, each with an on/off switch, and below them a
 * blend bar, the Proportional and Pin all switches, a row of command buttons and a popup menu.
 * Editor callbacks and controls send their changes to the TCurves2DPage. Each command runs
 * guarded, after which Sync copies the page's state back into the switches and repaints the boxes
 * whose dots moved. The page draws distributions on demand when the view is shown, resized or the
 * Update button is clicked, and the view copies them into the editors' backgrounds. Arrange places
 * everything from the view's size.
 */
#include "app/pages/curves2d_view.h"
#include "app/pages/curves_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>
#include <QResizeEvent>
#include <cstring>

#include "app/menu_bar.h"
#include "app/pages/mixer_grid_box.h"
#include "engine/kromel_preset.h"
#include "fileio/file_dialogs.h"
#include "session/session_presets.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "widgets/control_binder.h"
#include "widgets/dot_grid_editor_widget.h"
#include "widgets/guarded.h"

namespace kromel {

namespace {

// The ground colour DrawDistributions paints behind the plots.
constexpr TColor DistributionGround = 0x202020;

}  // namespace

// Every box spans 1000 units each way with a margin of 3 and has a link to the page's grid I.
// OnPickerMoved is set last and cleared in the destructor, so the page never calls into a view
// that is being destroyed.
TCurves2DView::TCurves2DView(TCurves2DPage& Page, QWidget* Parent) : TPageView(Page, Parent), FPage(Page) {
  TKromelSession& S = FPage.Session();
  static const char* const Names[3] = {"CurvesRBDisplacementGridBox", "CurvesRGDisplacementGridBox",
                                       "CurvesGBDisplacementGridBox"};
  for (int32_t I = 0; I < 3; ++I) {
    auto* Box = new TDotGridEditorWidget(this);
    Box->setObjectName(Names[I]);
    Box->Model.ZoomX = Box->Model.ZoomY = 1000;
    Box->Model.SetMargin(3);
    Box->Model.RulerShowCenter = true;
    Box->Model.RulerShowDiagonal = true;
    FLinks[size_t(I)] = FPage.LinkEditor(I, Box->Model);
    TDotGridEditor& E = Box->Model;
    E.OnChange = [this, I, &E](void*) { FPage.GridChanged(I, E.Proposal()); };
    E.OnSelectionChange = E.OnSelectDots = [this, I, &E](void*) { FPage.GridSelected(I, E.Proposal()); };
    Box->Model.OnChangeEnd = [this, I](void*) {
      FPage.GridChangeEnd(I);
      // The update button appears once an edit has left the distributions stale.
      FUpdate->setVisible(FPage.DistributionsStale);
    };
    Box->OnMouseDown = [this, I](QWidget*, TMouseButton, TShiftState Shift, int32_t, int32_t) {
      // Only an Alt press without Shift on a visible view highlights the grid; any release ends
      // the highlight.
      if ((Shift & modAlt) != 0 && (Shift & modShift) == 0 && isVisible()) FPage.HighlightGrid(I);
    };
    Box->OnMouseUp = [this](QWidget*, TMouseButton, TShiftState, int32_t, int32_t) { FPage.EndHighlight(); };
    Box->OnMouseMove = [this, I](QWidget*, TShiftState, int32_t X, int32_t Y) {
      Guarded("CurvesRGDisplacementGridBoxMouseMove", [&] {
        const TDotGridEditor& M = FBoxes[size_t(I)]->Model;
        const T2DEnvelopeDots& G = *M.Grid;
        // A dragged dot reads at its default place.
        const bool Dragged = M.Dragging && G.CurCol >= 0 && G.CurRow >= 0 && G.CurCol < G.Cols() &&
                             G.CurRow < G.Rows();
        TPoint P = M.Calibrate(X, Y, false);
        if (Dragged) {
          const TDotPoint& D = G.DefaultDots[size_t(G.CurCol)][size_t(G.CurRow)];
          P = {D.X, D.Y};
        }
        FPage.Hover(I, P.X, P.Y, Dragged);
        // Hovering may move the marks, so ShowMarks repaints the boxes whose mark changed.
        ShowMarks();
      });
    };
    Box->Model.PickerCross = true;
    FBoxes[size_t(I)] = Box;
    auto* Switch = new QCheckBox(QString::fromLatin1(TCurves2DPage::GridName(I)), this);
    Switch->setObjectName(QString::fromLatin1(TCurves2DPage::GridName(I)));
    SetTranslatedToolTip(Switch,
                         "Switch 2D Curve on/off. Ctrl-click to reset grid, shift-ctrl-click for partial reset.");
    QObject::connect(Switch, &QCheckBox::clicked, this, [this, I](bool On) {
      Guarded("Curves2DRBGlyphSwitchClick", [&] {
        // Passes the held modifiers, so Ctrl and Shift-Ctrl clicks reach the page's resets; Sync
        // then shows the result.
        FPage.GridSwitchClick(I, KeyboardModifiers(), On);
        Sync();
      });
    });
    FSwitches[size_t(I)] = Switch;
  }
  TControlBinder Binder(S);
  // May be null; Arrange places it only when present.
  FBlend = Binder.Make("Curves2DDepthScrollBar", this, "Blend");
  FProportional = new QCheckBox(this);
  SetTranslatedText(FProportional, "Proportional");
  SetTranslatedToolTip(FProportional, "Automatically adjust 3rd (invisible) channel in 2D curves to maintain "
                                      "color when changing brightness");
  QObject::connect(FProportional, &QCheckBox::clicked, this, [this](bool On) {
    Guarded("Curves2DProportionalGlyphSwitchClick", [&] { FPage.SetProportional(On); });
    Sync();
  });
  FPinAll = new QCheckBox(this);
  SetTranslatedText(FPinAll, "Pin all");
  QObject::connect(FPinAll, &QCheckBox::clicked, this,
                   [this](bool On) { Guarded("Curves2DPinAllGlyphSwitchChange", [&] { FPage.PinAll(On); }); });
  AddCommand(N_("Pin neutrals"), nullptr, [this] { FPage.PinNeutrals(); });
  AddCommand(N_("Reset Luma"), N_("Reset luminance changes of 2D grids. Shift-click for partial reset."),
             [this] { FPage.ResetLuma((KeyboardModifiers() & modShift) != 0); });
  AddCommand(N_("Reset Neutral"), nullptr, [this] { FPage.ResetNeutrals(); });
  AddCommand(N_("Smooth"),
             N_("Smooth 2D grids. Shift-click to smooth only depth changes. Alt click to smooth only the luminance."),
             [this] {
               const TModifiers M = KeyboardModifiers();
               FPage.Smooth((M & modShift) != 0, (M & modAlt) != 0);
             });
  AddCommand(N_("Randomize"), N_("Randomize 2D Curves. Shift-Click or Alt-Click for alternative methods"), [this] {
    const TModifiers M = KeyboardModifiers();
    FPage.Randomize((M & modShift) != 0, (M & modAlt) != 0);
  });
  AddCommand(N_("Reset"), nullptr, [this] { FPage.Reset((KeyboardModifiers() & modShift) != 0); });
  // Kept apart from the other commands for its visibility and for its double-width cell in
  // Arrange.
  FUpdate = AddCommand(N_("Update Distributions"), nullptr, [this] { UpdateDistributions(); });
  FMenu = new QMenu(this);
  FMenu->setObjectName("Curves2DPopupMenu");
  AddMenuAction(FMenu, N_("Reset All"), QKeySequence(), this, [this] {
    FPage.Reset(false);
    Sync();
  });
  AddMenuAction(FMenu, N_("Save Tab preset to file..."), QKeySequence(), this, [this] {
    std::string FilterName;
    const std::string F = NewSaveFileDialog("Kromel preset (*.lux)|*.lux", {}, {}, 1, FilterName);
    if (!F.empty()) FPage.PageContext().Presets().SavePagePresetToFile(F, "2DCurves");
  });
  FMenuButton = MakeMenuButton(this, "Curves2DMenuGlyphSwitch", &FMenu);
  Sync();
  FPage.OnPickerMoved = [this] { ShowMarks(); };
}

TCurves2DView::~TCurves2DView() {
  FPage.OnPickerMoved = nullptr;
}

// For each box, asks the page for its mark and repaints only when the mark's visibility or place
// differs from before the call.
void TCurves2DView::ShowMarks() {
  for (int32_t I = 0; I < 3; ++I) {
    TDotGridEditor& M = FBoxes[size_t(I)]->Model;
    const bool Visible = M.PickerVisible;
    const int32_t X = M.PickerX, Y = M.PickerY;
    M.PickerVisible = FPage.MarkOf(I, M.PickerX, M.PickerY);
    if (M.PickerVisible != Visible || M.PickerX != X || M.PickerY != Y) FBoxes[size_t(I)]->update();
  }
}

// Each button takes no focus; a click runs Fn under Guarded, labelled with the untranslated
// caption, and then Syncs. The button joins FCommands, whose order decides its cell in Arrange.
QPushButton* TCurves2DView::AddCommand(const char* Caption, const char* Hint, std::function<void()> Fn) {
  auto* B = new QPushButton(this);
  SetTranslatedText(B, Caption);
  if (Hint != nullptr) SetTranslatedToolTip(B, Hint);
  B->setFocusPolicy(Qt::NoFocus);
  QObject::connect(B, &QPushButton::clicked, this, [this, Caption, Fn] {
    Guarded(Caption, Fn);
    Sync();
  });
  FCommands.push_back(B);
  return B;
}

// The captions' new lengths decide the columns.
void TCurves2DView::Retranslate() {
  // Skipped while no command exists yet.
  if (!FCommands.empty()) Arrange();
}

// FShownDots holds each box's dots as last shown; a box repaints when its dots differ from them or
// when AllBoxes is set. A box without a grid counts as moved but leaves its copy alone. setChecked
// does not emit clicked, so the switches do not write back.
void TCurves2DView::Sync(bool AllBoxes) {
  TKromelSession& S = FPage.Session();
  const T2DCurvesAdjustments& C = *S.Preset().Curves2D;
  const TControlledParameterInteger* On[3] = {C.RBEnabled, C.RGEnabled, C.GBEnabled};
  for (const auto& Link : FLinks)
    if (Link) Link->Show();
  for (size_t I = 0; I < 3; ++I) {
    FSwitches[I]->setChecked(On[I]->Value > 0);
    const T2DEnvelopeDots* G = FBoxes[I]->Model.Grid;
    const bool Moved = G == nullptr || G->Dots != FShownDots[I];
    if (Moved && G != nullptr) FShownDots[I] = G->Dots;
    if (AllBoxes || Moved) FBoxes[I]->update();
  }
  FProportional->setChecked(C.Proportional->Value > 0);
  FPinAll->setChecked(FPage.AllPinned());
  FUpdate->setVisible(FPage.DistributionsStale);
}

void TCurves2DView::PresetEdited(const TPresetEdit& Edit) {
  // A drag's steps repaint only the grids whose dots they moved.
  Sync(Edit.Final());
}

void TCurves2DView::UpdateDistributions() {
  // In device pixels: a 2x screen gets distributions of its own density.
  const TPaintScale Scale = FBoxes[1]->PaintScale();
  // Box 1 is measured for all three, as Arrange gives every box the same side.
  const int32_t W = Scale.Length(FBoxes[1]->width()), H = Scale.Length(FBoxes[1]->height());
  // Copied into the boxes only when the page reports that it drew them.
  if (FPage.DrawDistributions(W, H, DistributionGround)) ShowDistributions();
  Sync();
}

void TCurves2DView::ShowDistributions() {
  for (size_t I = 0; I < 3; ++I) {
    TRawBitmap& Plot = FPage.Distributions[I];
    TRawBitmap& Ground = FBoxes[I]->Model.Background;
    Ground.SetPixelFormat(pf32bit);
    Ground.SetSize(Plot.Width(), Plot.Height());
    // Copied a row at a time through ScanLine, Width * 4 bytes of 32-bit pixels per row.
    for (int32_t Y = 0; Y < Plot.Height(); ++Y)
      std::memcpy(Ground.ScanLine(Y), Plot.ScanLine(Y), size_t(Plot.Width()) * 4);
    FBoxes[I]->update();
  }
}

void TCurves2DView::showEvent(QShowEvent* Event) {
  TPageView::showEvent(Event);
  // Drawn again when the session marks them dirty, or when box 1's plot still has width 0 because
  // none was ever drawn.
  if (FPage.Session().Dirty.Curves2DDistributionDirty || FPage.Distributions[1].Width() == 0)
    UpdateDistributions();
}

void TCurves2DView::resizeEvent(QResizeEvent* Event) {
  TPageView::resizeEvent(Event);
  // Laid out on every resize; distributions are redrawn only while the view is visible.
  Arrange();
  if (isVisible()) UpdateDistributions();
}

void TCurves2DView::Arrange() {
  // Below the grids: the blend bar, the switches and the command rows.
  // As many columns (four at most) as keep every command's caption whole.
  const int32_t W = width();
  // Tests a column count: with W = 410 and 4 columns each cell is 100 wide and leaves 96 of room,
  // so a wider caption hint drops the layout to 3 columns with room 129. Two columns is the least,
  // even if a caption still does not fit.
  const auto Fits = [&](int32_t Columns) {
    const int32_t Room = std::max((W - 10) / Columns, 40) - 4;
    for (QWidget* B : FCommands)
      if (B->sizeHint().width() > Room) return false;
    return true;
  };
  int32_t Cols = 4;
  while (Cols > 2 && !Fits(Cols)) --Cols;
  const int32_t CellW = std::max((W - 10) / Cols, 40);
  const int32_t Rows = (int32_t(FCommands.size()) + Cols - 1) / Cols;
  // The side S fits two boxes across and two rows of boxes plus the tool rows down, never below
  // 40. Example: W 410, height 700 and 7 commands in 4 columns give 2 rows, so S = min((700 - 100
  // - 56) / 2, 380 / 2) = 190 and D = 95.
  const int32_t S = std::max(std::min((height() - 100 - Rows * 28) / 2, (W - 30) / 2), 40), D = S / 2;
  FBoxes[0]->setGeometry(8, 26, S, S);
  FBoxes[1]->setGeometry(S + 16, 26, S, S);
  // The third box sits a row lower and half a side in, centred under the first two: with S = 190
  // they span 8 to 396 and it spans 107 to 297.
  FBoxes[2]->setGeometry(D + 12, S + 30, S, S);
  FSwitches[0]->setGeometry(8 + D - 25, 4, 60, 20);
  FSwitches[1]->setGeometry(S + 16 + D - 25, 4, 60, 20);
  FSwitches[2]->setGeometry(std::max(D + 12 - 64, 2), S + 30, 60, 20);
  int32_t Top = 2 * S + 40;
  if (FBlend != nullptr) FBlend->setGeometry(8, Top, std::min(W - 16, 380), 22);
  Top += 28;
  const int32_t ProportionalW = std::max(110, FProportional->sizeHint().width());
  FProportional->setGeometry(8, Top, ProportionalW, 22);
  FPinAll->setGeometry(14 + ProportionalW, Top, std::max(100, FPinAll->sizeHint().width()), 22);
  FMenuButton->setGeometry(W - 34, Top, 26, 22);
  Top += 28;
  for (size_t I = 0; I < FCommands.size(); ++I)
    FCommands[I]->setGeometry(5 + int32_t(I % Cols) * CellW, Top + int32_t(I / Cols) * 28, CellW - 4, 24);
  // The update button takes two cells.
  const QRect U = FUpdate->geometry();
  // Held to the view's right edge less 4, for when the button falls in the last column.
  FUpdate->setGeometry(U.x(), U.y(), std::min(2 * CellW - 4, W - U.x() - 4), U.height());
}

}  // namespace kromel
