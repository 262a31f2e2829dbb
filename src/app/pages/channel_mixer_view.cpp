/*
 * Builds the channel mixer page: the mode list, luma switch, reset and menu button, the
 * displacement grid box linked to the page's editor, three text rows of the matrix with their
 * totals, step buttons and bound switches, and the bound bars. Every action calls into the page
 * model. ShowMatrix reads the page state back onto the widgets; it runs through Retranslate at the
 * end of construction and after each preset edit. FillMenu fills both the popup menu and the menu
 * bar's Channel mixer menu. Each of those menus' recent submenus is kept in FRecent, so
 * RebuildRecentMenu refreshes all of them after a load or save.
 */
#include "app/pages/channel_mixer_view.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <string_view>
#include <tuple>

#include "app/menu_bar.h"
#include "app/view_context.h"
#include "session/window_models.h"
#include "colour/log_gamma.h"
#include "engine/channel_mixer_unit.h"
#include "engine/kromel_preset.h"
#include "fileio/file_dialogs.h"
#include "foundation/recent_files.h"
#include "platform/message_sink.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "session/session_core.h"
#include "widgets/control_binder.h"
#include "widgets/glyph_switch.h"
#include "widgets/guarded.h"

namespace kromel {

namespace {

const char* const ChaFilter = "Photoshop Channel Mixer Preset (*.cha)|*.cha|*.*|*.*";

// Reads the modifiers at the moment an action runs, not from the triggering event; the page uses
// it for the Shift variants.
bool ShiftHeld() { return QApplication::keyboardModifiers().testFlag(Qt::ShiftModifier); }

}  // namespace

TChannelMixerView::TChannelMixerView(TChannelMixerPage& Model, TViewContext& Context, QWidget* Parent)
    : TPageView(Model, Parent), FPage(Model) {
  // Context is captured by reference, so it has to outlive this view. Base becomes FromMixer, and
  // the result is whatever Taken the opened window left in Args.
  OnCreateColorSpaceMatrix = [&Context](QWidget*, bool Base) {
    TColorMatrixArgs Args;
    Args.FromMixer = Base;
    Context.OpenWindow("ColourMatrix", &Args);
    return Args.Taken;
  };
  TControlBinder Binder(Model.PageContext().Session);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(4, 4, 4, 4);
  Layout->setSpacing(3);

  // Modes, switches, reset and the menu.
  auto* Top = new QHBoxLayout;
  FMode = new QComboBox(this);
  FMode->setObjectName("ChannelMixerModeComboBox");
  AddTranslatedItem(FMode, "RGB Matrix");
  AddTranslatedItem(FMode, "Camera calibration");
  SetTranslatedToolTip(FMode, "Mode of channel mixer points display");
  // Qt emits activated only for user picks, so the setCurrentIndex in ShowMatrix does not call
  // back into SetMode.
  QObject::connect(FMode, &QComboBox::activated, this, [this](int Index) {
    Guarded("ChannelMixerModeComboBoxChange", [&] { FPage.SetMode(Index); });
  });
  Top->addWidget(FMode);
  if (QWidget* Luma = Binder.Make("ChannelMixerLumaModeComboBox", this)) {
    Luma->setFixedHeight(22);
    if (auto* Combo = dynamic_cast<TGlyphSwitch*>(Luma)) Combo->SetLeastWidth(90);
    SetTranslatedToolTip(Luma, "Type of curve applied to color channel when brightness of channel is changed");
    Top->addWidget(Luma);
  }
  Top->addStretch(1);
  auto* Reset = MakePageButton(this, N_("Reset"), N_("Reset channel mixer; Shift: a tenth of the way back"),
                               [this] { FPage.Reset(ShiftHeld()); });
  Reset->setObjectName("ChannelMixerResetGlyphSwitch");
  Top->addWidget(Reset);
  // FMenu is passed by address because the menu is only created further down.
  Top->addWidget(MakeMenuButton(this, "ChannelMixerPopupMenuGlyphSwitch", &FMenu));
  Layout->addLayout(Top);

  // The three callbacks carry grid changes during a drag, the end of a drag, and selection changes
  // to the page.
  FGrid = new TMixerGridBox(
      "ChannelMixerDisplacementGridBox", [this](const T2DEnvelopeDots& G) { FPage.GridChanged(G); },
      [this] { FPage.GridChangeEnd(); }, [this](const T2DEnvelopeDots& G) { FPage.GridSelected(G); }, this);
  FGrid->Link(FPage.LinkEditor(FGrid->Model));
  Layout->addWidget(FGrid, 1);

  // The matrix as text.
  auto* Matrix = new QGridLayout;
  Matrix->setSpacing(1);
  for (int32_t Row = 0; Row < 3; ++Row) {
    FRows[size_t(Row)] = new TEntryLabel(this);
    FRows[size_t(Row)]->setObjectName(QString("ChannelMixerRow%1LabelBox").arg(Row));
    // Row is captured by value, so each label opens its own row.
    FRows[size_t(Row)]->OnDoubleClick = [this, Row] { EnterRow(Row); };
    FTotals[size_t(Row)] = new QLabel(this);
    Matrix->addWidget(FRows[size_t(Row)], Row, 0);
    Matrix->addWidget(FTotals[size_t(Row)], Row, 1, Qt::AlignRight);
  }
  Layout->addLayout(Matrix);

  // Hue and saturation steps, automatic gamma and clip protection.
  auto* Steps = new QHBoxLayout;
  Steps->addWidget(MakePageButton(this, N_("Hue -"), nullptr, [this] { FPage.RotateHue(false, ShiftHeld()); }));
  Steps->addWidget(MakePageButton(this, N_("Hue +"), nullptr, [this] { FPage.RotateHue(true, ShiftHeld()); }));
  Steps->addWidget(MakePageButton(this, N_("Sat -"), nullptr, [this] { FPage.ChangeSaturation(false); }));
  Steps->addWidget(MakePageButton(this, N_("Sat +"), nullptr, [this] { FPage.ChangeSaturation(true); }));
  Steps->addStretch(1);
  for (auto [Name, Caption, Hint] :
       {std::tuple{"ChannelMixerAutoGammaGlyphSwitch", N_("Auto"),
                   N_("Automatically use gamma from image color profile")},
        std::tuple{"ChannelMixerClipProtectGlyphSwitch", N_("Clip protect"), static_cast<const char*>(nullptr)},
        std::tuple{"ChannelMixerClipMaskGlyphSwitch", N_("Clip mask"), static_cast<const char*>(nullptr)}})
    if (auto* W = dynamic_cast<TGlyphSwitch*>(Binder.Make(Name, this))) {
      FollowCaption(W, Caption);
      if (Hint != nullptr) SetTranslatedToolTip(W, Hint);
      W->setFixedHeight(22);
      // Only the "Auto" caption starts with 'A', so it gets 44 while "Clip protect" and "Clip
      // mask" get 84.
      W->SetLeastWidth(Caption[0] == 'A' ? 44 : 84);
      Steps->addWidget(W);
      // The clip mask stays out of sight; presets still switch it.
      if (std::string_view(Name) == "ChannelMixerClipMaskGlyphSwitch") W->hide();
    }
  Layout->addLayout(Steps);

  AddBoundBars(Model.PageContext().Session, this, Layout,
               {{"ChannelMixerLightenGlyphScrollBar", N_("Lighten")},
                {"ChannelMixerDarkenGlyphScrollBar", N_("Darken")}});
  // The gamma bar, or the image profile's gamma while automatic gamma is on.
  auto* Gamma = new QHBoxLayout;
  FAutoGammaHeader = new QLabel(this);
  FAutoGammaHeader->setObjectName("ChannelMixerAutoGammaHeaderLabel");
  FAutoGamma = new QLabel(this);
  FAutoGamma->setObjectName("ChannelMixerAutoGammaLabel");
  FAutoGamma->setFixedHeight(22);
  Gamma->addWidget(FAutoGammaHeader);
  Gamma->addWidget(FAutoGamma, 1);
  Layout->addLayout(Gamma);
  AddBoundBars(Model.PageContext().Session, this, Layout,
               {{"ChannelMixerGammaGlyphScrollBar", N_("Gamma")},
                {"ChannelMixerSaturationLimitGlyphScrollBar", N_("Saturation limit")},
                {"ChannelMixerRedOffsetLabelBox", N_("Red offset:")},
                {"ChannelMixerGreenOffsetLabelBox", N_("Green offset:")},
                {"ChannelMixerBlueOffsetLabelBox", N_("Blue offset:")}});

  // Found by object name among the children; it stays null when no gamma bar was made, and
  // ShowMatrix checks for that.
  FGamma = findChild<QWidget*>("ChannelMixerGammaGlyphScrollBar");
  FMenu = new QMenu(this);
  FMenu->setObjectName("ChannelMixerPopupMenu");
  FillMenu(FMenu);
  Retranslate();
}

// Fills the menu bar's menu with the same actions, adding another recent submenu to FRecent.
void TChannelMixerView::AddMenus(QMenuBar* Bar) { FillMenu(FindOrAddMenu(Bar, N_("Channel mixer"))); }

void TChannelMixerView::FillMenu(QMenu* Menu) {
  auto Add = [this, Menu](const char* Text, auto Fn) {
    return AddMenuAction(Menu, Text, QKeySequence(), this, Fn);
  };
  Add(N_("Reset all"), [this] { FPage.ResetAll(ShiftHeld()); });
  SetTranslatedToolTip(Add(N_("Reset exposure"), [this] { FPage.ResetExposure(); }),
                       "Remove exposure change from channel mixer settings, retaining color effect");
  Add(N_("Reset channel mixer white balance"), [this] { FPage.ResetWhiteBalance(); });
  SetTranslatedToolTip(Add(N_("Invert matrix"), [this] { FPage.Invert(); }),
                       "Invert channel mixer matrix. Inverse matrix will produce backward color space conversion.");
  Add(N_("Randomize matrix"), [this] { FPage.Randomize(ShiftHeld()); });
  Add(N_("Auto offset"), [this] { FPage.AutoOffset(); });
  Add(N_("Create color space transform matrix..."), [this] { CreateColorSpaceMatrix(ShiftHeld()); });
  Add(N_("Load channel mixer settings..."), [this] {
    const std::string F = NewOpenFileDialog(ChaFilter, {});
    // The recent lists are rebuilt only when a path was chosen and the load succeeded; Save below
    // follows the same rule.
    if (!F.empty() && FPage.LoadPreset(F)) RebuildRecentMenu();
  });
  Add(N_("Save channel mixer settings..."), [this] {
    std::string FilterName;
    const std::string F = NewSaveFileDialog(ChaFilter, {}, {}, 1, FilterName);
    if (!F.empty() && FPage.SavePreset(F)) RebuildRecentMenu();
  });
  FRecent.push_back(AddTranslatedMenu(Menu, "Recent channel mixer presets"));
  RebuildRecentMenu();
}

// Clears and refills every collected recent submenu from the page's list, and disables any that
// ends up empty.
void TChannelMixerView::RebuildRecentMenu() {
  const TRecentFiles& Recent = FPage.RecentPresets();
  for (QMenu* Menu : FRecent) {
    Menu->clear();
    for (int32_t I = 0; I < Recent.Names.GetCount(); ++I) {
      const std::string Name = Recent.Names.Get(I);
      QAction* A = Menu->addAction(QString::fromStdString(Name));
      // Name is copied into the lambda, so the action keeps its path whatever the list holds
      // later.
      QObject::connect(A, &QAction::triggered, this, [this, Name] {
        Guarded("RecentChannelMixerOpen", [&] {
          if (FPage.LoadPreset(Name)) RebuildRecentMenu();
        });
      });
    }
    Menu->setEnabled(!Menu->isEmpty());
  }
}

void TChannelMixerView::CreateColorSpaceMatrix(bool Base) {
  // Without a handler the user gets a message instead of the matrix window.
  if (!OnCreateColorSpaceMatrix) {
    PlatformShowMessage(_("The color matrix dialog is not available yet"));
    return;
  }
  OnCreateColorSpaceMatrix(this, Base);
}

void TChannelMixerView::EnterRow(int32_t Row) {
  std::string Text = FPage.RowEntryText(Row);
  // The row's current text is offered for editing; the row changes only when a text prompt exists
  // and returns true.
  if (AskText && AskText(this, Text)) FPage.SetRowFromText(Row, Text);
}

void TChannelMixerView::ShowMatrix() {
  FGrid->Show();
  for (int32_t Row = 0; Row < 3; ++Row) {
    FRows[size_t(Row)]->setText(QString::fromStdString(FPage.RowText(Row)).simplified());
    FTotals[size_t(Row)]->setText(QString::fromStdString(FPage.TotalText(Row)));
  }
  // Only a CameraCalibration value of exactly 1 selects the second mode; any other value shows the
  // first.
  FMode->setCurrentIndex(FPage.Unit().CameraCalibration->Value == 1 ? 1 : 0);
  const bool Auto = FPage.Unit().AutoGamma->Value != 0;
  if (FGamma != nullptr) {
    // With automatic gamma on, the gamma bar is hidden and disabled, and the two labels show the
    // image profile instead.
    FGamma->setVisible(!Auto);
    FGamma->setEnabled(!Auto);
  }
  FAutoGammaHeader->setVisible(Auto);
  FAutoGamma->setVisible(Auto);
  FAutoGammaHeader->setText(TranslatedText(N_("Gamma:")));
  const TPageContext& C = FPage.PageContext();
  FAutoGamma->setText(QString::fromStdString(
      ImageProfileName(TImageProfile(C.ImageColorSpace ? C.ImageColorSpace() : 0))));
  FGrid->update();
}

void TChannelMixerView::PresetEdited(const TPresetEdit&) { ShowMatrix(); }

void TChannelMixerView::Retranslate() { ShowMatrix(); }

}  // namespace kromel
