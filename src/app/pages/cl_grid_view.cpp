#include "app/pages/cl_grid_view.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/menu_bar.h"
#include "engine/cl_grid.h"
#include "colour/colour_models.h"
#include "engine/kromel_preset.h"
#include "platform/canvas.h"
#include "session/session_core.h"
#include "widgets/guarded.h"
#include "platform/qt/qt_translate.h"
#include "fileio/file_dialogs.h"
#include "session/pages/cl_grid_page.h"
#include "widgets/control_binder.h"
#include "widgets/dot_grid_editor_widget.h"

namespace kromel {

namespace {

TModifiers HeldKeys() {
  const Qt::KeyboardModifiers M = QGuiApplication::keyboardModifiers();
  TModifiers S = 0;
  if (M & Qt::ShiftModifier) S |= modShift;
  if (M & Qt::AltModifier) S |= modAlt;
  if (M & Qt::ControlModifier) S |= modCtrl;
  return S;
}

}  // namespace

TCLGridView::TCLGridView(TCLGridPage& Model, TKromelSession& Session, QWidget* Parent)
    : TPageView(Model, Parent),
      ColourPlane(Model.PageContext().GridView.ColourPlane),
      ColourDistribution(Model.PageContext().GridView.Distribution),
      FPage(Model),
      FSession(Session) {
  auto* Layout = new QHBoxLayout(this);
  Layout->setContentsMargins(4, 4, 4, 4);

  auto* Tools = new QVBoxLayout;
  Layout->addLayout(Tools);
  auto Button = [&](QLayout* Into, const char* Text, const char* Tip, auto Fn) {
    auto* B = new QToolButton(this);
    SetTranslatedText(B, Text);
    if (Tip != nullptr) SetTranslatedToolTip(B, Tip);
    B->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(B, &QToolButton::clicked, this, Fn);
    Into->addWidget(B);
    return B;
  };
  auto* Resets = new QGridLayout;
  Tools->addLayout(Resets);
  auto Pair = [&](int Row, const char* Reset, const char* Smooth, auto ResetFn, auto SmoothFn) {
    auto* R = new QHBoxLayout;
    Button(R, Reset, Row == 0 ? N_("Reset C/L grid settings") : nullptr, ResetFn);
    Button(R, Smooth, nullptr, SmoothFn);
    Resets->addLayout(R, Row, 0);
  };
  Pair(0, N_("Reset"), N_("Smooth"), [this] { FPage.Reset(HeldKeys()); },
       [this] { FPage.Smooth(HeldKeys(), false); });
  Pair(1, N_("Reset Luma"), N_("Smooth Luma"), [this] { FPage.ResetLuma(HeldKeys()); },
       [this] { FPage.Smooth(HeldKeys(), true); });
  Pair(2, N_("Reset Grid 1"), N_("Smooth Grid 1"), [this] { FPage.ResetChroma(0); },
       [this] { FPage.SmoothGrid(0, HeldKeys()); });
  Pair(3, N_("Reset Grid 2"), N_("Smooth Grid 2"), [this] { FPage.ResetChroma(1); },
       [this] { FPage.SmoothGrid(1, HeldKeys()); });

  auto* Pins = new QHBoxLayout;
  Tools->addLayout(Pins);
  Button(Pins, N_("Pin Neutral"), nullptr, [this] { FPage.PinNeutral(); });
  auto* PinAll = FPinAll = Button(Pins, N_("Pin All"), nullptr, [] {});
  PinAll->setCheckable(true);
  PinAll->setObjectName("GridCLPinAllButton");
  connect(PinAll, &QToolButton::toggled, this, [this](bool On) {
    if (On != FPage.PinAllOn()) FPage.SetPinAll(On);
  });

  auto* SizeRow = new QHBoxLayout;
  Tools->addLayout(SizeRow);
  auto* SizeLabel = new QLabel(this);
  SetTranslatedText(SizeLabel, N_("Grid size"));
  SizeRow->addWidget(SizeLabel);
  FSize = new QComboBox(this);
  FSize->setObjectName("GridCLSizeComboBox");
  for (const QString& Item : QString(CLGridSizeItems).split(';')) FSize->addItem(Item);
  connect(FSize, &QComboBox::activated, this, [this](int Item) { FPage.SetGridSize(Item); });
  SizeRow->addWidget(FSize);

  if (QWidget* Axis = TControlBinder(Session).Make("CLGridRotationGlyphScrollBar", this, N_("Axis angle"))) {
    Axis->setFixedHeight(22);
    Tools->addWidget(Axis);
  }

  FMenu = new QMenu(this);
  FillMenu(FMenu);
  auto* More = Button(Tools, N_("C/L grid menu"), nullptr, [this] {});
  connect(More, &QToolButton::clicked, this,
          [this, More] { FMenu->popup(More->mapToGlobal(QPoint(0, 0))); });
  Tools->addStretch(1);

  TCLGridAdjustments* CL = Session.Preset->CLGrid;
  for (int32_t I = 0; I < 2; ++I) {
    auto* Column = new QVBoxLayout;
    auto* Caption = new QLabel(this);
    SetTranslatedText(Caption, I == 0 ? N_("Grid 1") : N_("Grid 2"));
    Caption->setAlignment(Qt::AlignCenter);
    Column->addWidget(Caption);
    auto* G = new TDotGridEditorWidget(this);
    G->setObjectName(I == 0 ? "DisplacementGridBoxLA" : "DisplacementGridBoxLB");
    G->setMinimumSize(100, 160);
    G->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    G->Model.ConnectToParameter(I == 0 ? CL->AL : CL->BL);
    G->Model.RulerShowCenter = true;
    Column->addWidget(G, 1);
    Layout->addLayout(Column, 1);
    FGrids[size_t(I)] = G;
  }
  Connect();
  Refresh();
  FJob.OnDone = [this](const TCLDistributionResult& R) { Delivered(R); };
  FTimer = new QTimer(this);
  FTimer->setInterval(250);
  connect(FTimer, &QTimer::timeout, this, [this] { CheckBackgrounds(); });
  FTimer->start();
}

void TCLGridView::Connect() {
  for (int32_t I = 0; I < 2; ++I) {
    TDotGridEditor& M = FGrids[size_t(I)]->Model;
    M.OnChange = [this, I](void*) {
      if (FSession.UpdateLockCount > 0) return;
      FPage.ActiveGrid = I;
      FPage.GridChanged();
    };
    M.OnChangeEnd = [this, I](void*) { FPage.GridChangeEnd(I); };
    M.OnMouseDown = [this, I](TEditButton, uint32_t Shift, int32_t, int32_t) {
      FPage.ActiveGrid = I;
      if ((Shift & modAlt) != 0 && (Shift & modShift) == 0)
        Guarded("DisplacementGridBox1MouseDown", [&] { FPage.GridAltPress(I); });
    };
    M.OnMouseUp = [this](TEditButton, uint32_t, int32_t, int32_t) {
      Guarded("DisplacementGridBox1MouseUp", [&] { FPage.EndDragPreview(); });
    };
    FGrids[size_t(I)]->OnMouseMove = [this, I](QWidget*, TShiftState, int32_t X, int32_t Y) {
      const TPoint P = FGrids[size_t(I)]->Model.Calibrate(X, Y, false);
      FPage.GridHover(I, P.X, P.Y);
      for (TDotGridEditorWidget* G : FGrids) G->update();
    };
    FGrids[size_t(I)]->OnOverlay = [this, I](TCanvas& Canvas) {
      const TDotGridEditor& E = FGrids[size_t(I)]->Model;
      PaintGridOverlay(Canvas, FPage.Overlay(I), I == 0 ? TGridOverlayStyle::CL1 : TGridOverlayStyle::CL2,
                       [&E](TPoint P) { return E.Calibrate(P.X, P.Y, true); });
    };
  }
}

void TCLGridView::showEvent(QShowEvent* Event) {
  TPageView::showEvent(Event);
  CheckBackgrounds();
}

void TCLGridView::resizeEvent(QResizeEvent* Event) {
  TPageView::resizeEvent(Event);
  if (isVisible()) CheckBackgrounds();
}

TCLGridView::TShown TCLGridView::Wanted() const {
  TShown W;
  W.Width = FGrids[0]->width();
  W.Height = FGrids[0]->height();
  W.SourceW = FSession.SourceImage().GetWidth();
  W.SourceH = FSession.SourceImage().GetHeight();
  W.Angle = FPage.AxisAngle();
  W.Scale = FPage.AxisScale();
  W.Model = reinterpret_cast<const void*>(CurrentRGBToModel.load());
  W.Chart = FPage.PageContext().GridView.ChartPoints;
  W.Plane = ColourPlane;
  W.Density = ColourDistribution;
  return W;
}

void TCLGridView::RequestDistribution() {
  const TDotGridEditor& E = FGrids[0]->Model;
  FShown = Wanted();
  if (FShown.Width <= 2 || FShown.Height <= 2) return;
  FSession.Dirty.CLDistributionDirty = false;
  TCLDistributionInput In;
  In.Width = FShown.Width;
  In.Height = FShown.Height;
  In.ZoomX = std::max(E.MaxX() - E.MinX(), 1);
  In.ZoomY = std::max(E.MaxY() - E.MinY(), 1);
  In.Angle = FShown.Angle;
  In.Scale = FShown.Scale;
  In.ColourPlane = ColourPlane;
  In.Distribution = ColourDistribution;
  In.BorderPlanes = FSession.Preferences().BorderColorPlanes;
  if (In.Distribution && FShown.SourceW > 0) FSession.SourceImage().CopyToImage32(In.Source);
  In.Stage = FSession.Pipeline().Readouts().Stage(2);
  FStageGeneration = FSession.Pipeline().Readouts().Generation();
  FWaitForStage = true;
  for (int32_t I = 0; I < 2; ++I)
    for (const TPoint& C : FPage.ChartCrosses(I)) {
      const TPoint P = FGrids[size_t(I)]->Model.Calibrate(C.X, C.Y, true);
      In.ChartCrosses.push_back({P.X, P.Y, I == 1});
    }
  for (int32_t I = 0; I < 2; ++I)
    for (const TPoint& C : FPage.SwatchCrosses(I)) {
      const TPoint P = FGrids[size_t(I)]->Model.Calibrate(C.X, C.Y, true);
      In.SwatchCrosses.push_back({P.X, P.Y, I == 1});
    }
  FJob.Request(std::move(In));
}

void TCLGridView::CheckBackgrounds() {
  if (!isVisible()) return;
  // After an edit before the C/L stage, once more when its run published.
  const bool NewStage = FWaitForStage && FSession.Pipeline().Readouts().Generation() != FStageGeneration;
  if (FSession.Dirty.CLDistributionDirty || !(Wanted() == FShown)) {
    RequestDistribution();
  } else if (NewStage) {
    RequestDistribution();
    FWaitForStage = false;
  }
}

void TCLGridView::Delivered(const TCLDistributionResult& R) {
  const TImage32* Pictures[2] = {&R.LA, &R.LB};
  for (int32_t I = 0; I < 2; ++I) {
    TDotGridEditor& E = FGrids[size_t(I)]->Model;
    E.Background = TRawBitmap(Pictures[I]->Width, Pictures[I]->Height, pf32bit);
    Pictures[I]->CopyTo(E.Background);
    FGrids[size_t(I)]->update();
  }
}

void TCLGridView::Refresh() {
  FSize->setCurrentIndex(FPage.GridSizeItem());
  // Undo and redo included: the button shows the model.
  if (FPinAll != nullptr && FPinAll->isChecked() != FPage.PinAllOn()) {
    const QSignalBlocker Quiet(FPinAll);
    FPinAll->setChecked(FPage.PinAllOn());
  }
  for (TDotGridEditorWidget* G : FGrids) {
    // Small dots on the fine grids, which would hide their lines.
    G->Model.DotSize = G->Model.Grid->Cols() > 17 ? 1 : 3;
    G->Model.UpdateCalibration();
    G->update();
  }
}

void TCLGridView::PresetEdited(const TPresetEdit& Edit) {
  (void)Edit;
  Refresh();
}

void TCLGridView::FillMenu(QMenu* Menu) {
  using R = TCLGridPage::TReset;
  const struct {
    const char* Text;
    R Item;
  } Resets[] = {{N_("Reset all"), R::All},
                {N_("Reset Grid 1"), R::Grid1},
                {N_("Reset Grid 1 Chroma"), R::Grid1Chroma},
                {N_("Reset Grid 1 Luma"), R::Grid1Luma},
                {N_("Reset Grid 1 Depth changes"), R::Grid1Depth},
                {N_("Reset Grid 2"), R::Grid2},
                {N_("Reset Grid 2 Chroma"), R::Grid2Chroma},
                {N_("Reset Grid 2 Luma"), R::Grid2Luma},
                {N_("Reset Grid 2 Depth changes"), R::Grid2Depth},
                {N_("Reset Luma changes"), R::Luma}};
  for (const auto& Reset : Resets)
    AddMenuAction(Menu, Reset.Text, QKeySequence(), this, [this, Item = Reset.Item] { FPage.MenuReset(Item); });
  Menu->addSeparator();
  AddMenuAction(Menu, N_("Pin All"), QKeySequence(), this, [this] { FPage.SetPinAll(!FPage.PinAllOn()); });
  auto Active = [this]() -> TDotGridEditor& { return FGrids[size_t(FPage.ActiveGrid)]->Model; };
  AddMenuAction(Menu, N_("Select all pinned dots"), QKeySequence(), this, [this, Active] {
    Active().SelectAllPinnedDots();
    Refresh();
  });
  AddMenuAction(Menu, N_("Select all moved dots"), QKeySequence(), this, [this, Active] {
    Active().SelectAllMovedDots();
    Refresh();
  });
  AddMenuAction(Menu, N_("Expand selection"), QKeySequence(), this, [this, Active] {
    Active().ExpandSelection();
    Refresh();
  });
  Menu->addSeparator();
  AddMenuAction(Menu, N_("Smooth tensions"), QKeySequence(), this, [this] { FPage.SmoothTensions(); });
  AddMenuAction(Menu, N_("Remove overlappings"), QKeySequence(), this, [this] { FPage.RemoveOverlappings(); });
  AddMenuAction(Menu, N_("Save C/L grid preset to file..."), QKeySequence(), this, [this] {
    std::string FilterName;
    const std::string File = NewSaveFileDialog("Text presets|*.lux", {}, "CLGrid.lux", -1, FilterName);
    if (!File.empty()) FPage.SavePagePreset(File);
  });
}

void TCLGridView::AddMenus(QMenuBar* Bar) { FillMenu(FindOrAddMenu(Bar, N_("C/L grid"))); }

}  // namespace kromel
