#include "app/pages/cl_grid_view.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/menu_bar.h"
#include "engine/cl_grid.h"
#include "engine/kromel_preset.h"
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
    : TPageView(Model, Parent), FPage(Model), FSession(Session) {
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
  auto* PinAll = Button(Pins, N_("Pin All"), nullptr, [] {});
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
    M.OnMouseDown = [this, I](TEditButton, uint32_t, int32_t, int32_t) { FPage.ActiveGrid = I; };
  }
}

void TCLGridView::Refresh() {
  FSize->setCurrentIndex(FPage.GridSizeItem());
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
