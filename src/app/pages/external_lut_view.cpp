/*
 * Builds the external LUT and grand master panel as a vertical stack: a row for loading, browsing
 * and placing the external LUT, its blend bar, a master panel of switches, combos and four bars,
 * and a popup menu. Most controls come from TControlBinder by object name, so their values live in
 * the session. The plain buttons and menu items call the TExternalLutPanel model directly. The
 * constructor installs the model's KeyState callback and the destructor clears it again.
 * Retranslate rewrites the glyph switch captions, once at the end of construction and again on
 * every language change.
 */
#include "app/pages/external_lut_view.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/menu_bar.h"
#include "app/pages/mixer_grid_box.h"
#include "fileio/file_dialogs.h"
#include "foundation/recent_files.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "session/session_core.h"
#include "widgets/control_binder.h"
#include "widgets/glyph_switch.h"
#include "widgets/guarded.h"

namespace kromel {

namespace {

// Descriptions and patterns alternate between the bars, so each pair makes one filter entry; the
// first entry joins the patterns of the named types and also adds *.dcp.
const char* const LutDialogFilter =
    "All LUT types (*.3dl;*.cube;*.png;*.tif;*.tiff;*.icc;*.icm;*.dcp)|*.3dl;*.cube;*.png;*.tif;*.tiff;"
    "*.icc;*.icm;*.dcp|3DL files (*.3dl)|*.3dl|Cube files (*.cube)|*.cube|Abstract and Input ICC "
    "profiles (*.icc; *.icm)|*.icc;*.icm|HALD images (*.png;*.tif;*.tiff)|*.png;*.tif;*.tiff|*.*|*.*";

// The bound switches and their captions.
const std::pair<const char*, const char*> SwitchCaptions[] = {
    {"ExternalLUTGlyphSwitch", N_("Ext. LUT")},
    {"MasterGlyphSwitch", N_("Master")},
    {"MasterSmoothGlyphSwitch", N_("Smooth")}};

}  // namespace

TExternalLutView::TExternalLutView(TExternalLutPanel& Model, TKromelSession& Session, QWidget* Parent)
    : QWidget(Parent), FModel(Model), FSession(Session) {
  setObjectName("ExternalLutVelPanel");
  // Only Control is reported: modCtrl while it is held, otherwise no modifiers, whatever other
  // keys are down.
  FModel.KeyState = [] {
    return QApplication::keyboardModifiers().testFlag(Qt::ControlModifier) ? modCtrl : TModifiers(0);
  };
  // LoadLutClick calls through this member, so replacing it after construction changes which
  // dialog runs; the folder comes from the model each time.
  AskLutFile = [](const std::string& Folder) { return NewOpenFileDialog(LutDialogFilter, Folder); };
  TControlBinder Binder(Session);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(4, 2, 4, 2);
  Layout->setSpacing(3);
  // Every control is fixed at 22 pixels high. Glyph switches get Width only as a least width, so a
  // longer translated caption can still widen them; other controls get exactly Width. A null
  // widget is handed back unchanged.
  auto Sized = [](QWidget* W, int Width) {
    if (W == nullptr) return W;
    W->setFixedHeight(22);
    // Wider where a language's caption needs it.
    if (auto* Glyph = dynamic_cast<TGlyphSwitch*>(W))
      Glyph->SetLeastWidth(Width);
    else
      W->setFixedWidth(Width);
    return W;
  };

  // The external LUT: load, browse, switch, position, menu.
  auto* Lut = new QHBoxLayout;
  Lut->setSpacing(3);
  auto* Load = MakePageButton(this, N_("Load LUT..."), nullptr, [this] { LoadLutClick(); });
  Load->setObjectName("LoadUtilityLutButton");
  Lut->addWidget(Load);
  using B = TExternalLutPanel::TBrowse;
  const struct {
    const char* Name;
    const char* Caption;
    const char* Hint;
    B Direction;
  } Browsers[] = {{"ExtLutPrevGlyphSwitch", "<", N_("Select previous Ext. LUT"), B::Previous},
                  {"ExtLutNextGlyphSwitch", ">", N_("Select next Ext. LUT"), B::Next},
                  {"ExtCurveRandomizeGlyphSwitch", N_("Random"), N_("Load a random 3DLUT from the folder"),
                   B::Random}};
  for (const auto& R : Browsers) {
    // Copied into a local so each button's lambda captures its own direction rather than the loop
    // variable.
    const B Direction = R.Direction;
    auto* Button = MakePageButton(this, R.Caption, R.Hint, [this, Direction] { FModel.Browse(Direction); });
    Button->setObjectName(R.Name);
    Lut->addWidget(Button);
  }
  Lut->addWidget(Sized(Binder.Make("ExternalLUTGlyphSwitch", this), 64));
  // The position combo is added, and given its tooltip, only when the binder could make it.
  if (QWidget* Position = Sized(Binder.Make("UtilityLUTModeComboBox", this), 96)) {
    SetTranslatedToolTip(Position, N_("Where the external LUT acts in the chain"));
    Lut->addWidget(Position);
  }
  // The stretch pushes the menu button to the row's right end.
  Lut->addStretch(1);
  // FMenu is still null at this point; the button gets the member's address, and the menu itself
  // is created further down.
  Lut->addWidget(MakeMenuButton(this, "ExtLUTMenuGlyphSwitch", &FMenu));
  Layout->addLayout(Lut);
  AddBoundBars(Session, this, Layout, {{"ExtLutBlendScrollBar", N_("LUT Blend")}});

  // The master.
  auto* MasterPanel = new QWidget(this);
  MasterPanel->setObjectName("MasterPanel");
  auto* Master = new QVBoxLayout(MasterPanel);
  Master->setContentsMargins(0, 4, 0, 0);
  Master->setSpacing(3);
  auto* Modes = new QHBoxLayout;
  Modes->setSpacing(3);
  Modes->addWidget(Sized(Binder.Make("MasterGlyphSwitch", MasterPanel), 64));
  Modes->addWidget(Sized(Binder.Make("LutModeComboBox", MasterPanel), 104));
  Modes->addWidget(Sized(Binder.Make("MasterColorModelComboBox", MasterPanel), 56));
  Modes->addWidget(Sized(Binder.Make("MasterSmoothGlyphSwitch", MasterPanel), 64));
  Modes->addStretch(1);
  auto* Reset = MakePageButton(MasterPanel, N_("Reset"), N_("Reset Master adjustments"),
                               [this] { FModel.ResetMaster(); });
  Reset->setObjectName("MasterResetButton");
  Modes->addWidget(Reset);
  Master->addLayout(Modes);
  auto* Bars = new QGridLayout;
  Bars->setVerticalSpacing(2);
  Bars->setHorizontalSpacing(14);
  const std::pair<const char*, const char*> MasterBars[] = {
      {"GrandMasterOpacityScrollBar", N_("Blend")},
      {"MasterLuminanceScrollBar", N_("Luminance")},
      {"MasterHueScrollBar", N_("Hue")},
      {"MasterSaturationScrollBar", N_("Saturation")}};
  // The four bars fill a two-column grid row by row: I=0 goes to (0,0), 1 to (0,1), 2 to (1,0) and
  // 3 to (1,1). A bar the binder cannot make leaves its cell empty.
  for (int32_t I = 0; I < 4; ++I)
    if (QWidget* W = Binder.Make(MasterBars[I].first, MasterPanel, MasterBars[I].second)) {
      W->setFixedHeight(22);
      Bars->addWidget(W, I / 2, I % 2);
    }
  Master->addLayout(Bars);
  Layout->addWidget(MasterPanel);

  // The popup menu.
  FMenu = new QMenu(this);
  FMenu->setObjectName("ExternalLutPopupMenu");
  AddMenuAction(FMenu, N_("Reset External LUT"), QKeySequence(), this, [this] { FModel.ResetExternalLut(); })
      ->setObjectName("ResetExternalLUT1");
  // Created with an empty title; the visible caption comes from SetTranslatedText.
  FRecent = FMenu->addMenu(QString());
  FRecent->setObjectName("ExtLutMenuRecentLuts");
  SetTranslatedText(FRecent->menuAction(), N_("Recent LUTs"));
  // The submenu is rebuilt each time it opens, so it lists the model's recent LUTs as they are at
  // that moment. Each action captures its name by value, and the load runs inside Guarded.
  QObject::connect(FRecent, &QMenu::aboutToShow, this, [this] {
    FRecent->clear();
    TRecentFiles& List = FModel.RecentLuts();
    for (int32_t I = 0; I < List.Names.GetCount(); ++I) {
      const std::string Name = List.Names.Get(I);
      QObject::connect(FRecent->addAction(QString::fromStdString(Name)), &QAction::triggered, this,
                       [this, Name] { Guarded("RecentExtLutOpen", [&] { FModel.LoadExternalLut(Name); }); });
    }
  });
  // These repeat the Edit menu's browse items, but without shortcuts.
  AddMenuAction(FMenu, N_("Select next Ext. LUT"), QKeySequence(), this, [this] { FModel.Browse(B::Next); });
  AddMenuAction(FMenu, N_("Select previous Ext. LUT"), QKeySequence(), this,
                [this] { FModel.Browse(B::Previous); });
  Retranslate();
}

// Clears the callback the constructor installed.
TExternalLutView::~TExternalLutView() { FModel.KeyState = nullptr; }

// Each call appends another separator and both items, with the [ and ] keys as shortcuts.
void TExternalLutView::AddMenus(QMenuBar* Bar) {
  QMenu* Edit = FindOrAddMenu(Bar, N_("&Edit"));
  Edit->addSeparator();
  using B = TExternalLutPanel::TBrowse;
  AddMenuAction(Edit, N_("Select previous Ext. LUT"), QKeySequence(Qt::Key_BracketLeft), this,
                [this] { FModel.Browse(B::Previous); })
      ->setObjectName("MenuSelectpreviousExtLUT");
  AddMenuAction(Edit, N_("Select next Ext. LUT"), QKeySequence(Qt::Key_BracketRight), this,
                [this] { FModel.Browse(B::Next); })
      ->setObjectName("MenuSelectNextExtLUT");
}

void TExternalLutView::LoadLutClick() {
  // With no dialog set, LoadLutFile receives an empty name; what an empty name means is up to the
  // model.
  const std::string File = AskLutFile ? AskLutFile(FModel.DialogFolder()) : std::string();
  FModel.LoadLutFile(File);
}

void TExternalLutView::Retranslate() {
  // Switches are found by object name, and a name the binder did not create is skipped.
  for (const auto& [Name, Caption] : SwitchCaptions)
    if (auto* W = findChild<TGlyphSwitch*>(Name)) W->SetCaption(_(Caption));
}

void TExternalLutView::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  // The base handler runs first, then a language change rewrites the captions.
  if (Event->type() == QEvent::LanguageChange) Retranslate();
}

}  // namespace kromel
