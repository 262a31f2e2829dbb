/*
 * Builds the volume page's widgets and routes their input to the volume page model. The
 * constructor lays out the mode selectors, the reset and menu buttons, the grid box with its mouse
 * handlers, the value label, a hidden bound switch and the bound bars. Then it creates the popup
 * menu and retranslates. Every preset edit and every retranslation runs ShowValues, which reloads
 * the grid from the page and rewrites the label.
 */
#include "app/pages/volume_view.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/menu_bar.h"
#include "engine/kromel_preset.h"
#include "engine/volume_unit.h"
#include "fileio/file_dialogs.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "session/session_core.h"
#include "session/session_presets.h"
#include "widgets/control_binder.h"
#include "widgets/guarded.h"
#include "widgets/vel_combo_box.h"

namespace kromel {

TVolumeView::TVolumeView(TVolumePage& Model, QWidget* Parent)
    : TPageView(Model, Parent), FPage(Model) {
  TControlBinder Binder(Model.PageContext().Session);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(4, 4, 4, 4);
  Layout->setSpacing(3);

  auto* Top = new QHBoxLayout;
  for (const char* Name : {"VolumeModeComboBox", "VolumeLumaModeComboBox"})
    if (QWidget* W = Binder.Make(Name, this)) {
      // Name[6] is 'M' only in "VolumeModeComboBox", which gets 130 pixels;
      // "VolumeLumaModeComboBox" has 'L' there and gets 90.
      W->setFixedSize(Name[6] == 'M' ? 130 : 90, 22);
      Top->addWidget(W);
    }
  Top->addStretch(1);
  auto* Reset = MakePageButton(this, N_("Reset"), N_("Reset Volume settings"), [this] { FPage.Reset(); });
  Reset->setObjectName("VolumeResetGlyphSwitch");
  Top->addWidget(Reset);
  // &FMenu is passed before FMenu is created; the button reads it only when clicked.
  Top->addWidget(MakeMenuButton(this, "VolumePopupMenuGlyphSwitch", &FMenu));
  Layout->addLayout(Top);

  // Drag steps go to GridChanged, the drag's end to GridChangeEnd and a selection to GridSelected.
  FGrid = new TMixerGridBox(
      "VolumeDisplacementGridBox", [this](const T2DEnvelopeDots& G) { FPage.GridChanged(G); },
      [this] { FPage.GridChangeEnd(); }, [this](const T2DEnvelopeDots& G) { FPage.GridSelected(G); }, this);
  // The link is made over the grid box's own model, so Show can put the page's grid into it.
  FGrid->Link(FPage.LinkEditor(FGrid->Model));
  // Option held: the image shows the shadows and highlights weights while
  // the dot drags.
  FGrid->Model.AltDrags = true;
  FGrid->OnMouseDown = [this](QWidget*, TMouseButton, TShiftState Shift, int32_t, int32_t) {
    // The Alt and Shift state at press time go to the page; a release always calls GridRelease.
    Guarded("VolumeDisplacementGridBoxMouseDown",
            [&] { FPage.GridPress((Shift & ssAlt) != 0, (Shift & ssShift) != 0); });
  };
  FGrid->OnMouseUp = [this](QWidget*, TMouseButton, TShiftState, int32_t, int32_t) {
    Guarded("VolumeDisplacementGridBoxMouseUp", [&] { FPage.GridRelease(); });
  };
  Layout->addWidget(FGrid, 1);

  FLabel = new TEntryLabel(this);
  FLabel->setObjectName("VolumeLabelBox");
  FLabel->OnDoubleClick = [this] { EnterValues(); };
  Layout->addWidget(FLabel);
  // The volume switch is kept out of sight; its commands stay reachable.
  if (QWidget* Check = Binder.Make("VolumeCheckBox", this)) {
    Check->setObjectName("VolumeCheckBox");
    Check->hide();
    // The filter is owned by Check; a Control-click on the switch resets the page instead of
    // toggling it.
    new TCommandClick(*Check, "VolumeCheckBoxClick", [this] { FPage.Reset(); });
  }

  // The captions are English keys; bars the binder cannot make are left out.
  AddBoundBars(Model.PageContext().Session, this, Layout,
               {{"VolumeLightenGlyphScrollBar", N_("Lighten")},
                {"VolumeDarkenGlyphScrollBar", N_("Darken")},
                {"VolumeGammaGlyphScrollBar", N_("Gamma")},
                {"VolumeChangeLimitGlyphScrollBar", N_("Limit")}});

  FMenu = new QMenu(this);
  FMenu->setObjectName("VolumePopupMenu");
  AddMenuAction(FMenu, N_("Reset volume"), QKeySequence(), this, [this] { FPage.Reset(); });
  SetTranslatedToolTip(
      AddMenuAction(FMenu, N_("Make Luminance curve"), QKeySequence(), this,
                    [this] { FPage.MakeLuminanceCurve(); }),
      "Create Luminance curve to compensate average brightness changes caused by volume");
  AddMenuAction(FMenu, N_("Save Tab preset to file..."), QKeySequence(), this, [this] {
    std::string FilterName;
    const std::string F =
        NewSaveFileDialog("Kromel preset (*.lux)|*.lux", {}, {}, 1, FilterName);
    // An empty file name writes nothing.
    if (!F.empty()) FPage.PageContext().Presets().SavePagePresetToFile(F, "Volume");
  });
  Retranslate();
}

void TVolumeView::EnterValues() {
  // The entry starts from the page's current text; nothing changes if AskText is empty or the
  // entry is cancelled.
  std::string Text = FPage.EntryText();
  if (AskText && AskText(this, Text)) FPage.SetFromText(Text);
}

void TVolumeView::ShowValues() {
  FGrid->Show();
  // Double tabs in the page's label text become four spaces.
  FLabel->setText(QString::fromStdString(FPage.LabelText()).replace("\t\t", "    "));
  // Repaints the grid after Show loaded the page's values.
  FGrid->update();
}

void TVolumeView::PresetEdited(const TPresetEdit&) { ShowValues(); }

void TVolumeView::Retranslate() {
  // The selectors as wide as their longest item in the language shown.
  for (const auto& [Name, Least] : {std::pair{"VolumeModeComboBox", 130}, std::pair{"VolumeLumaModeComboBox", 90}})
    if (auto* Combo = findChild<TVelComboBoxController*>(Name)) Combo->SetLeastWidth(Least);
  ShowValues();
}

}  // namespace kromel
