/*
 * Builds the basic corrections panel from controls the session's binder makes by name. It lays
 * them out in three rows: the curve switches with the log maximum plate and its automatic button,
 * the white balance knobs with the picker and automatic buttons, then a two-column grid of tone
 * bars. A control the binder cannot make is skipped, so each layout step works without it.
 * ShowState copies the model's log input, picker state and maximum colour onto the widgets, at
 * construction and after each final preset edit. FitCaptions sizes the tone bars' caption boxes at
 * construction and again after each language change.
 */
#include "app/pages/basic_corrections_view.h"

#include <QColorDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <string_view>
#include <QVBoxLayout>

#include "app/pages/mixer_grid_box.h"
#include "controls/controller.h"
#include "fileio/file_dialogs.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "session/session_core.h"
#include "widgets/control_binder.h"
#include "widgets/glyph_switch.h"
#include "widgets/glyph_scroll_bar_with_caption.h"
#include "widgets/guarded.h"
#include "widgets/vel_color_controls.h"

namespace kromel {

namespace {

// The log maximum plate: a colour source whose colour the pointer reads;
// a release (not of the right button) opens the colour dialog with the
// global swatches as its custom colours.
class TLogMaximumPlate : public TVelColorPlate {
 public:
  TLogMaximumPlate(TColorPlateControl& Plate, TBasicCorrections& Model, TBasicCorrectionsView& View)
      : TVelColorPlate(Plate, &View), FModel(Model), FView(View) {}

 protected:
  // Overridden empty, so a double click on the plate adds nothing to the press and release
  // handling below.
  void DblClick() override {}
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override {
    // The base plate handles the press first; the model is told afterwards, inside Guarded under
    // the handler's name.
    TVelColorPlate::MouseDown(Button, Shift, X, Y);
    Guarded("LogMaximumColorShapeMouseDown", [&] { FModel.LogMaximumPressed(); });
  }
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override {
    TVelColorPlate::MouseMove(Shift, X, Y);
    // Reports the model's held maximum colour, not a colour read under the pointer. It is sent
    // only while a handler is set.
    if (FView.OnLogMaximumMove)
      FView.OnLogMaximumMove(uint32_t(FModel.LogMaximumColor()), Shift, X, Y);
  }
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override {
    TVelColorPlate::MouseUp(Button, Shift, X, Y);
    // A right-button release ends here, so only other buttons open the dialog.
    if (Button == mbRight) return;
    Guarded("LogMaximumColorShapeMouseUp", [&] {
      const std::vector<uint32_t> Custom = FModel.LogMaximumCustomColors();
      // Copies the swatches into the dialog's custom slots, up to the smaller of the two counts.
      // For example, with 16 slots and 20 swatches only the first 16 are copied.
      for (int I = 0; I < QColorDialog::customCount() && size_t(I) < Custom.size(); ++I)
        QColorDialog::setCustomColor(I, QColorOf(TColor(Custom[size_t(I)])));
      TColor C = TColor(FModel.LogMaximumColor());
      // The colour goes back to the model only when a dialog hook is installed and returns true.
      // In every other case the model keeps its colour, but the plate is still repainted.
      if (ColorDialogHook() && ColorDialogHook()(C)) FModel.SetLogMaximumColor(int32_t(C));
      update();
    });
  }

 private:
  TBasicCorrections& FModel;
  TBasicCorrectionsView& FView;
};

}  // namespace

TBasicCorrectionsView::TBasicCorrectionsView(TBasicCorrections& Model, TKromelSession& Session,
                                             QWidget* Parent)
    : QWidget(Parent), FModel(Model), FSession(Session) {
  setObjectName("BasicCorrectionsPanel");
  TControlBinder Binder(Session);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(4, 2, 4, 2);
  Layout->setSpacing(2);

  // The log curves and the film curve.
  auto* Curves = new QHBoxLayout;
  // Each name's control is made in this order; a name the binder cannot make leaves no gap in the
  // row.
  for (auto [Name, Hint] : {std::pair{"InputLogComboBox", N_("Log decoding of the input")},
                            std::pair{"OutputLogComboBox", N_("Log encoding of the output")},
                            std::pair{"FilmCurveComboBoxController", N_("Film curve")}})
    if (QWidget* W = Binder.Make(Name, this)) {
      SetTranslatedToolTip(W, Hint);
      W->setFixedHeight(22);
      W->setMinimumWidth(80);
      // The log lists as wide as their longest item; the film curve takes
      // the rest.
      auto* Combo = dynamic_cast<TGlyphSwitch*>(W);
      // Pointer-to-text comparison via string_view compares the characters, so only the film curve
      // switch skips the least width and stretches.
      if (Combo != nullptr && std::string_view(Name) != "FilmCurveComboBoxController") Combo->SetLeastWidth(80);
      Curves->addWidget(W, 1);
    }
  // The log input's maximum colour and its automatic switch.
  if (auto* Plate = Session.Controls.Get<TColorPlateControl>("LogMaximumColorShape")) {
    auto* W = new TLogMaximumPlate(*Plate, FModel, *this);
    W->setObjectName("LogMaximumColorShape");
    SetTranslatedToolTip(W, N_("Maximum value of the image where sensor clipping occured"));
    W->setFixedSize(22, 22);
    Curves->addWidget(W);
    FMaximumPlate = W;
    auto* Auto = MakePageButton(this, N_("A"), N_("Automatically find maximum value for current image"),
                                [this] { FModel.AutoMaximum(); });
    Auto->setObjectName("AutomaticallyMaximumGlyphSwitch");
    Auto->setFixedSize(22, 22);
    Curves->addWidget(Auto);
  }
  Layout->addLayout(Curves);

  // White balance with its picker and automatic switches.
  auto* Balance = new QHBoxLayout;
  auto* Knobs = new QVBoxLayout;
  for (auto [Name, Caption] : {std::pair{"TransformWhiteBalanceKnob", N_("Temp.")},
                               std::pair{"TransformTintKnob", N_("Tint")}})
    if (QWidget* W = Binder.Make(Name, this, Caption)) {
      W->setFixedHeight(22);
      Knobs->addWidget(W);
    }
  Balance->addLayout(Knobs, 1);
  // The lambda reads isChecked after the click has toggled the button, which relies on
  // setCheckable below.
  FPicker = MakePageButton(this, N_("P"), N_("White balance picker tool, click on neutral object to make it grey"),
                           [this] { FModel.SetPicker(FPicker->isChecked()); });
  FPicker->setObjectName("WhiteBalancePickerGlyphSwitch");
  FPicker->setCheckable(true);
  auto* Auto = MakePageButton(this, N_("A"), N_("Automatic white balance"), [this] { FModel.AutoWhiteBalance(); });
  Auto->setObjectName("BasicWhiteBalanceAutoGlyphSwitch");
  for (QToolButton* B : {FPicker, Auto}) {
    B->setFixedSize(26, 22);
    Balance->addWidget(B, 0, Qt::AlignTop);
  }
  Layout->addLayout(Balance);

  // Exposure with a log input, brightness without; then the tones.
  auto* Tones = new QGridLayout;
  Tones->setVerticalSpacing(2);
  // A gap between a left bar's value and the caption of the right one.
  Tones->setHorizontalSpacing(14);
  // The table's order fixes the grid positions: apart from brightness, each entry takes the next
  // cell, filling two columns row by row.
  const struct {
    const char* Name;
    const char* Caption;
  } Rows[] = {{"TransformExposureKnob", N_("Exposure")},
              {"TransformBrightnessKnob", N_("Brightness")},
              {"TransformContrastKnob", N_("Contrast")},
              {"TransformSaturationKnob", N_("Saturation")},
              {"TransformPivotKnob", N_("Pivot")},
              {"TransformHueTwistKnob", N_("Hue twist")},
              {"LogRecoveryGlyphScrollBar", N_("Whites")},
              {"BlacksGlyphScrollBar", N_("Blacks")},
              {"ColorRecoveryGlyphScrollBar", N_("Color recover")},
              {"DynamicRangeScrollBar", N_("Dynamic range")}};
  int32_t Cell = 0;
  for (const auto& R : Rows) {
    QWidget* W = Binder.Make(R.Name, this, R.Caption);
    if (W == nullptr) continue;
    W->setFixedHeight(22);
    FTones.push_back(W);
    // Compares the name pointers, which match only for the table's own first and second entries.
    if (R.Name == Rows[0].Name) FExposure = W;
    if (R.Name == Rows[1].Name) {
      FBrightness = W;
      // Brightness leaves Cell unchanged. Exposure takes cell 0 at (0,0), brightness sits on it,
      // and contrast takes cell 1 at (0,1). ShowState then shows exactly one of the two.
      Tones->addWidget(W, 0, 0);  // shares the exposure's place
      continue;
    }
    Tones->addWidget(W, Cell / 2, Cell % 2);
    ++Cell;
  }
  Layout->addLayout(Tones);
  // Returns the path the open dialog yields; File stays empty if the guarded call does not assign
  // it.
  FModel.AskCustomInputLut = [] {
    std::string File;
    Guarded("InputLogComboBoxClick",
            [&] { File = NewOpenFileDialog("CUBE 1D LUT (*.cube)|*.cube|*.*|*.*", {}); });
    return File;
  };
  FitCaptions();
  ShowState();
}

// Works in two passes: first the widest caption among bars that have captions, then one shared
// width for all of them. For example, a widest caption of 90 gives 98, and one of 60 gives the
// minimum of 75.
void TBasicCorrectionsView::FitCaptions() {
  int32_t Widest = 0;
  for (QWidget* W : FTones)
    if (auto* Bar = dynamic_cast<TGlyphScrollBarWithCaption*>(W)) Widest = std::max(Widest, Bar->CaptionTextWidth());
  for (QWidget* W : FTones)
    if (auto* Bar = dynamic_cast<TGlyphScrollBarWithCaption*>(W)) {
      // A gap between the caption and its bar.
      Bar->Bar().LabelBoxWidth = std::max(75, Widest + 8);
      Bar->Arrange();
    }
}

void TBasicCorrectionsView::changeEvent(QEvent* Event) {
  QWidget::changeEvent(Event);
  // The captions are translated by their own handlers: measured after them.
  if (Event->type() == QEvent::LanguageChange) QTimer::singleShot(0, this, [this] { FitCaptions(); });
}

// Clears the callback the constructor installed, so the model holds none once the panel is gone.
TBasicCorrectionsView::~TBasicCorrectionsView() { FModel.AskCustomInputLut = nullptr; }

// Exposure is visible only with a log input and brightness only without one.
void TBasicCorrectionsView::ShowState() {
  const bool Log = FModel.LogInput();
  if (FExposure) FExposure->setVisible(Log);
  if (FBrightness) FBrightness->setVisible(!Log);
  FPicker->setChecked(FModel.PickerOn());
  // "A", a chosen colour, undo and redo: the plate shows the colour now held.
  if (FMaximumPlate) FMaximumPlate->update();
}

void TBasicCorrectionsView::PresetEdited(const TPresetEdit& Edit) {
  // Only a final edit refreshes the panel; edits in progress leave it as it is.
  if (Edit.Final()) ShowState();
}

}  // namespace kromel
