/*
 * Builds the mask page view. It holds channel, method and destination selectors, switches and
 * commands, and a reference-colour row with a picker and hue and saturation steps. Below these are
 * three single-envelope curve editors linked to the page's curves, and a 3D HSL mask picture with
 * seven commands. User edits go to the TMaskPage, mostly wrapped in Guarded. The page reports
 * layout changes through OnLayoutChanged, which the constructor sets and the destructor clears.
 * Sync reads the page's TMaskLayout to show or hide rows and to size the first curve.
 * UpdateBackgrounds and UpdateHSLImage ask the page to draw the histograms and the HSL picture in
 * device pixels. Showing, resizing and final preset edits trigger these redraws.
 */
#include "app/pages/mask_view.h"

#include <cmath>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/menu_bar.h"
#include "app/pages/mixer_grid_box.h"
#include "engine/kromel_preset.h"
#include "engine/mask_unit.h"
#include "fileio/file_dialogs.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "session/session_presets.h"
#include "widgets/control_binder.h"
#include "widgets/curve_editor_widget.h"
#include "widgets/glyph_switch.h"
#include "widgets/guarded.h"
#include "widgets/vel_image.h"

namespace kromel {

namespace {

// Object names of the three curve boxes and their enable switches, indexed by curve number.
const char* const CurveNames[3] = {"Mask1CurveEnvelopeGraphBox", "Mask2CurveEnvelopeGraphBox",
                                   "Mask3CurveEnvelopeGraphBox"};
const char* const CurveSwitchNames[3] = {"Mask1EnableCurveGlyphSwitch", "Mask2EnableCurveGlyphSwitch",
                                         "Mask3EnableCurveGlyphSwitch"};

struct TCommandButton {
  const char* Name;
  const char* Caption;
};

}  // namespace

// Build must come before Sync and before the layout callback is set, because Sync dereferences
// FReferenceRow, FPicker, FPanel3D, FCurveRows and FCurves, all of which Build creates.
TMaskView::TMaskView(TMaskPage& Page, QWidget* Parent) : TPageView(Page, Parent), FPage(Page) {
  Build();
  // A layout change can bring the 3D panel into view, so the picture is redrawn after the rows are
  // updated.
  FPage.OnLayoutChanged = [this] {
    Sync();
    UpdateHSLImage();
  };
  Retranslate();
  Sync();
}

TMaskView::~TMaskView() { FPage.OnLayoutChanged = nullptr; }

void TMaskView::Build() {
  TKromelSession& S = FPage.Session();
  TControlBinder Binder(S);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(4, 4, 4, 4);
  Layout->setSpacing(3);

  // Channel, method and destination.
  auto* Selectors = new QGridLayout;
  Selectors->setHorizontalSpacing(4);
  Selectors->setVerticalSpacing(3);
  const struct {
    const char* Name;
    const char* Caption;
  } Rows[3] = {{"Mask1ChannelComboBoxController", N_("Channel")},
               {"MaskMethodComboBox", N_("Method")},
               {"MaskDestinationComboBox", N_("Destination")}};
  // Every row gets a label even when the binder fails, and the label is kept with its untranslated
  // caption for Retranslate. Row 1, the method, is remembered so Sync can hide both the combo and
  // its label.
  for (int32_t R = 0; R < 3; ++R) {
    auto* Label = new QLabel(this);
    FLabels.emplace_back(Label, Rows[R].Caption);
    Selectors->addWidget(Label, R, 0);
    if (QWidget* W = Binder.Make(Rows[R].Name, this)) {
      FBound.push_back(W);
      W->setFixedHeight(22);
      W->setMinimumWidth(130);
      Selectors->addWidget(W, R, 1);
      if (R == 1) {
        FMethod = W;
        FMethodLabel = Label;
      }
    }
  }
  Selectors->setColumnStretch(1, 1);
  Layout->addLayout(Selectors);

  // Invert, preview, randomise, reset and the menu.
  auto* Switches = new QHBoxLayout;
  // Only widgets that really are glyph switches are kept, and FCaptioned holds their untranslated
  // captions.
  for (auto [Name, Caption] : {std::pair{"MaskInvertGlyphSwitch", N_("Invert")},
                               std::pair{"MaskPreviewGlyphSwitch", N_("Preview")}})
    if (auto* W = dynamic_cast<TGlyphSwitch*>(Binder.Make(Name, this))) {
      FBound.push_back(W);
      W->setFixedHeight(22);
      W->SetLeastWidth(70);
      FCaptioned.emplace_back(W, Caption);
      Switches->addWidget(W);
    }
  Switches->addStretch(1);
  auto* Random = MakePageButton(this, N_("Randomize"), nullptr, [this] { FPage.Randomize(); });
  Random->setObjectName("MaskRandomizeGlyphSwitch");
  Switches->addWidget(Random);
  auto* Reset = MakePageButton(this, N_("Reset"), N_("Reset Mask curve"), [this] { FPage.ResetCurves(); });
  Reset->setObjectName("MaskCurveResetGlyphSwitch");
  Switches->addWidget(Reset);
  Switches->addWidget(MakeMenuButton(this, "MasksPopupMenuGlyphSwitch", &FMenu));
  Layout->addLayout(Switches);

  // The reference colour, its picker and its steps.
  FReferenceRow = new QWidget(this);
  auto* Reference = new QHBoxLayout(FReferenceRow);
  Reference->setContentsMargins(0, 0, 0, 0);
  Reference->setSpacing(3);
  if (QWidget* Plate = Binder.Make("ToolsMask1ColorShape", FReferenceRow)) {
    FBound.push_back(Plate);
    Plate->setFixedSize(44, 22);
    Reference->addWidget(Plate);
  }
  // The click handler does nothing; the button is checkable, and its toggled signal drives
  // FPage.SetPicker. Both user clicks and setChecked calls therefore reach the page unless signals
  // are blocked.
  FPicker = MakePageButton(FReferenceRow, N_("P"), N_("Pick mask reference color on the image"), [] {});
  FPicker->setObjectName("ToolsMask1ColorPickerButton");
  FPicker->setCheckable(true);
  QObject::connect(FPicker, &QToolButton::toggled, this, [this](bool On) {
    Guarded("ToolsMask1ColorPickerButtonChange", [&] { FPage.SetPicker(On); });
  });
  Reference->addWidget(FPicker);
  const std::pair<const char*, TMaskNudge> Nudges[4] = {{N_("H-"), TMaskNudge::HueMinus},
                                                        {N_("H+"), TMaskNudge::HuePlus},
                                                        {N_("S-"), TMaskNudge::SatMinus},
                                                        {N_("S+"), TMaskNudge::SatPlus}};
  const char* const NudgeNames[4] = {"MaskHueMinusGlyphSwitch", "MaskHuePlusGlyphSwitch",
                                     "MaskSatMinusGlyphSwitch", "MaskSatPlusGlyphSwitch"};
  for (int32_t I = 0; I < 4; ++I) {
    const TMaskNudge N = Nudges[I].second;
    auto* B = MakePageButton(FReferenceRow, Nudges[I].first, nullptr, [this, N] { FPage.Nudge(N); });
    B->setObjectName(NudgeNames[I]);
    // Auto-repeat lets a held step button nudge the reference colour again and again.
    B->setAutoRepeat(true);
    Reference->addWidget(B);
  }
  Reference->addStretch(1);
  Layout->addWidget(FReferenceRow);

  // The curves, each with its switch.
  for (int32_t I = 0; I < 3; ++I) {
    auto* Holder = new QWidget(this);
    auto* Row = new QHBoxLayout(Holder);
    Row->setContentsMargins(0, 0, 0, 0);
    Row->setSpacing(3);
    if (QWidget* W = Binder.Make(CurveSwitchNames[I], Holder)) {
      FBound.push_back(W);
      W->setFixedSize(18, 22);
      FCurveSwitches[size_t(I)] = W;
      Row->addWidget(W, 0, Qt::AlignTop);
    }
    auto* Box = new TCurveEditorWidget(Holder);
    Box->setObjectName(CurveNames[I]);
    Box->Model.NumberOfEnvelopes = 1;
    Box->Model.ShowDiagonal = false;
    Box->Model.SetLineColor(0xE0E0E0);
    FLinks[size_t(I)] = FPage.LinkEditor(I, Box->Model);
    Box->Model.SetCurrentEnvelope(0);
    // Every drag step sends the box's proposal for curve I, and the end of a gesture reports the
    // gesture and the dots to the page.
    Box->Model.OnChange = [this, I, Box](void*) {
      Guarded("CurvesLuminanceGraphBoxChange", [&] { FPage.CurveChanged(I, Box->Model.Proposal()); });
    };
    Box->Model.OnChangeEnd = [this, Box](void*) {
      Guarded("Mask1CurveEnvelopeGraphBoxChangeEnd",
              [&] { FPage.CurveChangeEnd(Box->Model.Gesture, Box->Model.CurrentDots); });
    };
    FCurves[size_t(I)] = Box;
    FCurveRows[size_t(I)] = Holder;
    Row->addWidget(Box, 1);
    // The first curve gets no stretch, because Sync fixes its height; the second and third share
    // the extra height.
    Layout->addWidget(Holder, I == 0 ? 0 : 1);
  }

  // The 3D HSL mask: its picture and commands.
  FPanel3D = new QWidget(this);
  FPanel3D->setObjectName("Mask3DPanel");
  auto* Panel = new QHBoxLayout(FPanel3D);
  Panel->setContentsMargins(0, 0, 0, 0);
  FHSLImage = new TVelImageDraggable(FPanel3D);
  FHSLImage->setObjectName("LutHSLMaskImage");
  FHSLImage->YMin = 0;
  FHSLImage->YMax = 300;
  FHSLImage->YShift = 100;
  FHSLImage->setMinimumSize(160, 160);
  // Dragging stores the picture's horizontal shift as the page's Rotation, then redraws it at that
  // rotation.
  FHSLImage->OnDragged = [this](QWidget*) {
    Guarded("LutHSLMaskImageDragged", [&] {
      FPage.Rotation = FHSLImage->XShift;
      UpdateHSLImage();
    });
  };
  // Lets eventFilter redraw the picture when the picture itself is resized or shown.
  FHSLImage->installEventFilter(this);
  Panel->addWidget(FHSLImage, 1);
  auto* Commands = new QVBoxLayout;
  Commands->setSpacing(3);
  const std::pair<TCommandButton, TMask3DCommand> Buttons[7] = {
      {{"Mask3DExpandGlyphSwitch", N_("Expand")}, TMask3DCommand::Expand},
      {{"Mask3DContractGlyphSwitch", N_("Contract")}, TMask3DCommand::Contract},
      {{"Mask3DClearGlyphSwitch", N_("Clear")}, TMask3DCommand::Clear},
      {{"Mask3DFillGlyphSwitch", N_("Fill")}, TMask3DCommand::Fill},
      {{"Mask3DSmoothGlyphSwitch", N_("Smooth")}, TMask3DCommand::Smooth},
      {{"Mask3DSharpenGlyphSwitch", N_("Sharpen")}, TMask3DCommand::Sharpen},
      {{"Mask3DInvertGlyphSwitch", N_("Invert")}, TMask3DCommand::Invert}};
  for (const auto& [B, Command] : Buttons) {
    const TMask3DCommand C = Command;
    // Each command changes the page's 3D mask and then redraws the picture at once.
    auto* Button = MakePageButton(FPanel3D, B.Caption, nullptr, [this, C] {
      FPage.Command3D(C);
      UpdateHSLImage();
    });
    Button->setObjectName(B.Name);
    Button->setMinimumWidth(80);
    Commands->addWidget(Button);
  }
  Commands->addStretch(1);
  Panel->addLayout(Commands);
  Layout->addWidget(FPanel3D, 1);
  Layout->addStretch(0);

  // The popup has one item; when the save dialog returns an empty name, nothing is saved.
  FMenu = new QMenu(this);
  FMenu->setObjectName("MasksPopupMenu");
  AddMenuAction(FMenu, N_("Save Tab preset to file..."), QKeySequence(), this, [this] {
    std::string FilterName;
    const std::string F = NewSaveFileDialog("Kromel preset (*.lux)|*.lux", {}, {}, 1, FilterName);
    if (!F.empty()) FPage.Presets().SavePagePresetToFile(F, "Mask");
  });
}

// Glyph switch captions and row labels are both translated again from the captions stored during
// Build.
void TMaskView::Retranslate() {
  for (auto& [W, Caption] : FCaptioned)
    if (auto* G = dynamic_cast<TGlyphSwitch*>(W)) G->SetCaption(_(Caption));
  for (auto& [L, Caption] : FLabels) L->setText(QString::fromStdString(_(Caption)));
}

void TMaskView::AddMenus(QMenuBar* Bar) {
  // The mask's own items sit in the page's popup; the View menu already
  // holds "Show mask preview".
  (void)Bar;
}

// Everything shown comes from the page's current layout, so Sync can be called any number of times
// with the same result.
void TMaskView::Sync() {
  const TMaskLayout L = FPage.Layout();
  if (FMethod != nullptr) FMethod->setVisible(L.Method);
  if (FMethodLabel != nullptr) FMethodLabel->setVisible(L.Method);
  FReferenceRow->setVisible(L.Reference);
  // Hiding the reference row unchecks the picker, and its toggled signal then turns the page's
  // picker off.
  if (!L.Reference && FPicker->isChecked()) FPicker->setChecked(false);
  // Then the button is matched to the tools' state with signals blocked, so this does not call
  // SetPicker again.
  if (FPicker->isChecked() != FPage.PageContext().Tools.MaskPicker) {
    const QSignalBlocker Block(FPicker);
    FPicker->setChecked(FPage.PageContext().Tools.MaskPicker);
  }
  FPanel3D->setVisible(L.Panel3D);
  FCurveRows[0]->setVisible(L.Curve1);
  FCurves[0]->setFixedHeight(L.Curve1Height);
  for (size_t I = 1; I < 3; ++I) FCurveRows[I]->setVisible(L.Curves23);
  for (QWidget* W : FCurveSwitches)
    if (W != nullptr) W->setVisible(L.Curves23);
  // Low boxes keep the operations that fit beside them.
  const int32_t Buttons = L.Curves23 ? 2 : 6;
  for (TCurveEditorWidget* C : FCurves)
    if (C->Model.NumberOfButtons() != Buttons) {
      C->Model.SetNumberOfButtons(Buttons);
      C->UpdateButtons();
    }
  for (TCurveEditorWidget* C : FCurves) C->update();
}

void TMaskView::PresetEdited(const TPresetEdit& Edit) {
  Sync();
  // A pick or a nudge changes the reference plate's colour while it shows.
  for (QWidget* W : FBound) W->update();
  // Histograms and the picture follow only final edits while the view is visible, and the
  // histograms only when the session marks them dirty.
  if (Edit.Final() && isVisible()) {
    if (FPage.Session().Dirty.MaskHistogramDirty) RefreshHistograms();
    UpdateHSLImage();
  }
}

// This only marks the histogram background stale; no drawing happens here.
void TMaskView::SourceImageChanged() { FPage.Session().BackgroundStale(TBackground::MaskHistogram); }

void TMaskView::RefreshHistograms() {
  FPage.UpdateHistogram();
  UpdateBackgrounds();
}

// DrawCurveBackground draws at the graph's size in device pixels, and a box is repainted only when
// the call returns true.
void TMaskView::UpdateBackgrounds() {
  for (size_t B = 0; B < 3; ++B) {
    TCurveEditor& M = FCurves[B]->Model;
    // In device pixels, as the curves page draws its histograms.
    const TPaintScale Scale = FCurves[B]->PaintScale();
    if (FPage.DrawCurveBackground(int32_t(B), Scale.Length(M.GraphWidth), Scale.Length(M.GraphHeight), M.Background))
      FCurves[B]->update();
  }
}

void TMaskView::UpdateHSLImage() {
  // A hidden picture is skipped; showEvent and the event filter redraw it once it appears.
  if (!FHSLImage->isVisible()) return;
  // Drawn at the screen's density, so its one-pixel lines stay sharp at 2x.
  const double Ratio = FHSLImage->devicePixelRatioF();
  // For example, a 160-pixel-wide picture at ratio 1.5 is drawn 240 device pixels wide; lround
  // rounds halves away from zero.
  const auto Device = [Ratio](int32_t V) { return int32_t(std::lround(V * Ratio)); };
  TImage32 Image;
  // The picture is replaced and repainted only when the page reports that it drew one.
  if (FPage.DrawHSLMask(Image, Device(FHSLImage->width()), Device(FHSLImage->height()), FHSLImage->YShift)) {
    FHSLImage->SetBackground(Image, Ratio);
    FHSLImage->update();
  }
}

// Showing the page brings the layout, the histograms and the picture up to date together.
void TMaskView::showEvent(QShowEvent* Event) {
  TPageView::showEvent(Event);
  Sync();
  RefreshHistograms();
  UpdateHSLImage();
}

void TMaskView::resizeEvent(QResizeEvent* Event) {
  TPageView::resizeEvent(Event);
  // A new size raises the histograms' flag; the pictures follow now.
  FPage.Session().BackgroundStale(TBackground::MaskHistogram);
  UpdateBackgrounds();
  UpdateHSLImage();
}

// The picture is also redrawn on its own resize or show, and every event still goes on to the base
// filter.
bool TMaskView::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FHSLImage && (Event->type() == QEvent::Resize || Event->type() == QEvent::Show))
    UpdateHSLImage();
  return TPageView::eventFilter(Watched, Event);
}

// Model must be a TMaskPage; static_cast does not check this.
TPageView* MakeMaskView(TPageModel& Model, const TPageRow&, TViewContext&, QWidget* Parent) {
  return new TMaskView(static_cast<TMaskPage&>(Model), Parent);
}

}  // namespace kromel
