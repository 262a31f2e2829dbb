/*
 * Builds the colour match dialog: analysis and matching sliders, lists and checks on the left, and
 * on the right the reference picture with small distribution, hue and histogram pictures. Each
 * picture is a TMatchPicture that draws an image owned by the model. Each model-changing action
 * runs through Act: it shows a wait cursor, clears the popup text, lets the model change, then
 * ShowModel writes every value back into the controls with signals blocked and Model.Reentry
 * raised, so those writes are not taken as new input. Begin must succeed (Model.Open) before use.
 * Closing through done accepts or cancels the model, and destruction cancels again. View toggles
 * for show effect and compare go to TColourMatchView callbacks, and each may be empty.
 */
#include "windows/colour_match_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "colour/colour_models.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "audio/wave_record.h"
#include "session/session_root.h"
#include "widgets/vel_widget.h"
#include "windows/match_distribution_plot.h"

namespace kromel {

// ---- the pictures

TMatchPicture::TMatchPicture(QWidget* Parent, const char* Name, int W, int H) : QWidget(Parent) {
  setObjectName(Name);
  setFixedSize(W, H);
}

// Gives an empty image when there is nothing to draw. With ToScreen set the image passes through
// that conversion. Otherwise the 32-bit pixels are wrapped as RGB32 with a stride of Width*4 and
// deep-copied, so the result does not point into the model's buffer.
QImage TMatchPicture::Picture() const {
  if (Image == nullptr || Image->Pixels == nullptr || Image->Width < 1 || Image->Height < 1) return {};
  if (ToScreen) return PaintReady(ToScreen(*Image));
  QImage Q(reinterpret_cast<const uchar*>(Image->Pixels), Image->Width, Image->Height, Image->Width * 4,
           QImage::Format_RGB32);
  return Q.copy();
}

void TMatchPicture::paintEvent(QPaintEvent*) {
  QPainter P(this);
  P.fillRect(rect(), QColor(0x28, 0x28, 0x28));
  const QImage Q = Picture();
  if (Q.isNull()) return;
  // Fitted in proportion, centred.
  const QSize S = Q.size().scaled(size(), Qt::KeepAspectRatio);
  const QRect To((width() - S.width()) / 2, (height() - S.height()) / 2, S.width(), S.height());
  // Smoothing is used only when the drawn size differs from the image's own size.
  P.setRenderHint(QPainter::SmoothPixmapTransform, S != Q.size());
  P.drawImage(To, Q);
}

void TMatchPicture::mousePressEvent(QMouseEvent* E) {
  // OnPress gets true on a left press and false on its release; the reference picture uses this to
  // swap images while the button is held.
  if (E->button() == Qt::LeftButton && OnPress) OnPress(true);
}

void TMatchPicture::mouseReleaseEvent(QMouseEvent* E) {
  if (E->button() == Qt::LeftButton && OnPress) OnPress(false);
}

void TMatchPicture::mouseDoubleClickEvent(QMouseEvent* E) {
  if (E->button() == Qt::LeftButton && OnDoubleClick) OnDoubleClick(E->modifiers());
}

namespace {

// Set at the end of each constructor and cleared by the destructor only if it still points at that
// dialog.
TColourMatchDialog* OpenDialog = nullptr;

// The shown text of a slider's value: tenths for the locked hue and range.
QString ValueText(int32_t Number, int32_t Value) {
  // The locked hue and range hold tenths, so 1234 shows as "123.4"; every other control shows its
  // plain number.
  if (Number == mcLockedHue || Number == mcLockedRange)
    return QString::number(Value / 10) + "." + QString::number(Value % 10);
  return QString::number(Value);
}

// Item order is the index sent as mcDegradeMethod. The MinMax names are shown untranslated.
const char* const DegradeItems[] = {N_("Average"), "MinMaxMid", "MinMaxMid 2", "MinMax", "MinMaxAvg",
                                    N_("Red"),     N_("Green"), N_("Blue"),      N_("Equalize")};
const char* const HueItems[] = {N_("Hue Redistribute"), N_("Nearest")};

}  // namespace

// Auto fill is switched on so the dark Window colour is painted behind the widget and its
// children.
void UseMatchingPalette(QWidget& W) {
  QPalette Dark = W.palette();
  Dark.setColor(QPalette::Window, QColor(0x0B, 0x0B, 0x0B));
  Dark.setColor(QPalette::WindowText, QColor(0xC8, 0xC8, 0xC8));
  Dark.setColor(QPalette::Text, QColor(0xD8, 0xD8, 0xD8));
  Dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
  Dark.setColor(QPalette::Button, QColor(0x2C, 0x2C, 0x2C));
  Dark.setColor(QPalette::ButtonText, QColor(0xD8, 0xD8, 0xD8));
  Dark.setColor(QPalette::Highlight, QColor(0x3A, 0x6E, 0xA5));
  W.setPalette(Dark);
  W.setAutoFillBackground(true);
}

TColourMatchDialog::TColourMatchDialog(TSessionRoot& Root, TColourMatchView View, QWidget* Parent)
    : TKromelWindow(Root, N_("Color Match Dialog"), {}, Parent), Model(Root), FView(std::move(View)) {
  setObjectName("KromelColorMatchDlg");
  setFixedSize(659, 522);
  UseMatchingPalette(*this);

  // Given Text, the button shows that text; with null Text it shows the style's standard icon.
  const auto Tool = [&](const char* Name, QStyle::StandardPixmap Icon, const char* Text, const char* Hint) {
    auto* B = new QToolButton(this);
    B->setObjectName(Name);
    if (Text != nullptr)
      B->setText(Text);
    else
      B->setIcon(style()->standardIcon(Icon));
    B->setAutoRaise(false);
    B->setFixedSize(26, 22);
    SetTranslatedToolTip(B, Hint);
    return B;
  };
  const auto Label = [&](const char* Text) {
    auto* L = new QLabel(this);
    SetTranslatedText(L, Text);
    return L;
  };
  const auto Check = [&](const char* Name, const char* Text, const char* Hint) {
    auto* C = new QCheckBox(this);
    C->setObjectName(Name);
    if (Text != nullptr) SetTranslatedText(C, Text);
    if (Hint != nullptr) SetTranslatedToolTip(C, Hint);
    return C;
  };

  // ---- top row
  ResetButton = Tool("ColorMatchResetButton", QStyle::SP_BrowserReload, nullptr,
                     N_("Reset Luminance and Saturation curves"));
  ZeroButton = Tool("MatchingToZeroGlyphSwitch", QStyle::SP_DialogResetButton, "0",
                    N_("Reset Luminance and Saturation curves"));
  UndoButton = Tool("UndoGlyphSwitch", QStyle::SP_ArrowBack, nullptr, N_("Undo"));
  RedoButton = Tool("RedoGlyphSwitch", QStyle::SP_ArrowForward, nullptr, N_("Redo"));
  ColorModelBox = new QComboBox(this);
  ColorModelBox->setObjectName("ColorModelComboBox");
  for (int32_t I = 0; I < ColorModelCount; ++I)
    ColorModelBox->addItem(QString::fromStdString(ColorModelDisplayName(I)));
  DoubleCheck = Check("MatchingDoubleCheckBox", N_("Double"),
                      N_("Enable separate A/B grids for highlights and shadows"));
  PrevButton = Tool("PrevReferenceGlyphSwitch", QStyle::SP_ArrowLeft, "<", N_("Previous reference image"));
  NextButton = Tool("NextReferenceGlyphSwitch", QStyle::SP_ArrowRight, ">", N_("Next reference image"));
  CompareCheck = Check("MatchCompareCheckBox", N_("Compare"), N_("Compare Reference and Processed image"));
  auto* Top = new QHBoxLayout();
  Top->setSpacing(4);
  for (QWidget* W : {static_cast<QWidget*>(ResetButton), static_cast<QWidget*>(ZeroButton),
                     static_cast<QWidget*>(UndoButton), static_cast<QWidget*>(RedoButton)})
    Top->addWidget(W);
  Top->addSpacing(8);
  Top->addWidget(Label(N_("Model")));
  Top->addWidget(ColorModelBox);
  Top->addSpacing(8);
  Top->addWidget(DoubleCheck);
  Top->addStretch(1);
  Top->addWidget(Label(N_("Reference")));
  Top->addWidget(PrevButton);
  Top->addWidget(NextButton);
  Top->addSpacing(8);
  Top->addWidget(CompareCheck);

  // ---- the sliders
  const auto SliderRow = [&](QGridLayout* Grid, int Row, int32_t Number, const char* Name, const char* Text) {
    // The slider's range and position come from the model's scroll bar control for Number. The
    // page step is a tenth of the range, at least 1: 0..200 gives 20, and 0..5 gives 1.
    auto* Bar = dynamic_cast<TScrollBarControl*>(Model.Control(Number));
    auto* S = new QSlider(Qt::Horizontal, this);
    S->setObjectName(Name);
    S->setRange(Bar->Min, Bar->Max);
    S->setValue(Bar->Position);
    S->setPageStep(std::max(1, (Bar->Max - Bar->Min) / 10));
    auto* V = new QLabel(this);
    V->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The value label is wide enough for "360.0", the widest text ValueText gives for the tenths
    // controls.
    V->setMinimumWidth(QFontMetrics(font()).horizontalAdvance("360.0") + 2);
    S->setMinimumWidth(60);
    Grid->addWidget(Label(Text), Row, 0);
    Grid->addWidget(S, Row, 1, 1, 2);
    Grid->addWidget(V, Row, 3);
    // Both arrays are indexed by control number. ShowModel walks numbers 1..MatchControlCount and
    // skips slots that have no slider row.
    Sliders[size_t(Number)] = S;
    Values[size_t(Number)] = V;
    QObject::connect(S, &QSlider::valueChanged, this, [this, S, Number](int Value) {
      // While ShowModel writes values, Reentry is above zero, and any change it causes is ignored
      // here.
      if (Model.Reentry > 0) return;
      // End is true only when the slider is not held. Keyboard and page steps finish at once,
      // while a drag sends changes without an end and gets its end from sliderReleased.
      Guard("ColorMatchLockedHueScrollBarChange", [&] { UserChange(Number, Value, !S->isSliderDown()); });
    });
    // This closes a drag: the model gets ChangeEnd once, after the last unfinished change.
    ConnectGuarded(S, &QSlider::sliderReleased, "ColorMatchLockedHueScrollBarChangeEnd",
                   [this, Number] { Act([&] { Model.ChangeEnd(Number); }); });
  };

  auto* Analysis = new QGroupBox(this);
  SetTranslatedText(Analysis, N_("Analysis"));
  auto* AGrid = new QGridLayout(Analysis);
  AGrid->setContentsMargins(4, 4, 4, 4);
  AGrid->setHorizontalSpacing(4);
  AGrid->setVerticalSpacing(2);
  SimilarImagesCheck = Check("SimilarImagesGlyphSwitch", N_("Similar images"), nullptr);
  AGrid->addWidget(SimilarImagesCheck, 0, 0, 1, 4);
  DegradeMethodBox = new QComboBox(this);
  DegradeMethodBox->setObjectName("MatchingCurvesExtractorMethodComboBox");
  for (const char* Item : DegradeItems) AddTranslatedItem(DegradeMethodBox, Item);
  AGrid->addWidget(Label(N_("Curves Degrade method")), 1, 0, 1, 2);
  AGrid->addWidget(DegradeMethodBox, 1, 2, 1, 2);
  SliderRow(AGrid, 2, mcDegradeReference, "DegradeReferenceCaption", N_("Degrade ref."));
  SliderRow(AGrid, 3, mcLumRange, "LumRangeScrollBar", N_("Lum range"));
  SliderRow(AGrid, 4, mcArea, "AreaScrollBar", N_("Area"));

  auto* Matching = new QGroupBox(this);
  SetTranslatedText(Matching, N_("Matching"));
  auto* MGrid = new QGridLayout(Matching);
  MGrid->setContentsMargins(4, 4, 4, 4);
  MGrid->setHorizontalSpacing(4);
  MGrid->setVerticalSpacing(2);
  SliderRow(MGrid, 0, mcWhiteBalance, "MatchWhiteBalanceScrollBar", N_("White balance"));
  HueMethodBox = new QComboBox(this);
  HueMethodBox->setObjectName("HueMatchingMethodComboBox");
  for (const char* Item : HueItems) AddTranslatedItem(HueMethodBox, Item);
  // Long item texts in other languages must not squeeze the captions.
  for (QComboBox* Box : {HueMethodBox, DegradeMethodBox}) {
    Box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Box->setMinimumContentsLength(9);
  }
  PreviewLockedCheck = Check("PreviewLockedHuesGlyphSwitch", nullptr, N_("Preview locked hues"));
  MGrid->addWidget(Label(N_("Hue Method")), 1, 0);
  MGrid->addWidget(HueMethodBox, 1, 1, 1, 2);
  MGrid->addWidget(PreviewLockedCheck, 1, 3);
  HuesStrip = new TMatchPicture(this, "HuesImage", 149, 10);
  // The picture points at the model's HueScale. ShowModel redraws it after each action, so a new
  // scale shows without reassigning the pointer.
  HuesStrip->Image = &Model.HueScale;
  MGrid->addWidget(HuesStrip, 2, 1, 1, 2, Qt::AlignLeft);
  SliderRow(MGrid, 3, mcLockedHue, "ColorMatchLockedHueScrollBar", N_("Locked Hue"));
  SliderRow(MGrid, 4, mcLockedRange, "LockWidthScrollBar", N_("Locked Range"));
  SliderRow(MGrid, 5, mcHue, "HueMatchScrollBar", N_("Hue"));
  SliderRow(MGrid, 6, mcSaturation, "SaturationMatchScrollBar", N_("Saturation"));
  SliderRow(MGrid, 7, mcLuminance, "LuminanceMatchScrollBar", N_("Luminance"));
  SliderRow(MGrid, 8, mcCurvesGrading, "MatchingRGBGradingScrollBar", N_("Curves Grading"));

  MakeMatchButtons(*this, OkButton, CancelButton);
  ShowEffectCheck = Check("ShowEffectCheckBox", N_("Show effect"), nullptr);
  ShowEffectCheck->setChecked(true);
  auto* Buttons = new QHBoxLayout();
  Buttons->addWidget(ShowEffectCheck);
  Buttons->addStretch(1);
  Buttons->addWidget(OkButton);
  Buttons->addWidget(CancelButton);

  auto* Left = new QVBoxLayout();
  Left->setSpacing(4);
  // The groups share the column's height, row by row.
  Left->addWidget(Analysis, 5);
  Left->addWidget(Matching, 9);
  Left->addLayout(Buttons);

  // ---- the pictures
  ReferencePicture = new TMatchPicture(this, "MatchingReferenceImage", 329, 238);
  ReferencePicture->Image = &Model.DegradedReference;
  // Only the reference picture converts through ScreenImage before drawing; the others draw their
  // pixels as they are.
  ReferencePicture->ToScreen = [this](const TImage32& I) { return ScreenImage(I); };
  SourcePlot = new TMatchPicture(this, "MatchingSourceDistributionImage", 128, 128);
  SourcePlot->Image = &Model.SourceDistribution;
  ReferencePlot = new TMatchPicture(this, "MatchingReferenceDistributionImage", 128, 128);
  ReferencePlot->Image = &Model.ReferenceDistribution;
  SourceHuesPicture = new TMatchPicture(this, "MatchingSourceHuesImage", 25, 128);
  SourceHuesPicture->Image = &Model.SourceHues;
  ReferenceHuesPicture = new TMatchPicture(this, "MatchingReferenceHuesImage", 25, 128);
  ReferenceHuesPicture->Image = &Model.ReferenceHues;
  SourceHistogramPicture = new TMatchPicture(this, "SourceHistogramImage", 128, 33);
  SourceHistogramPicture->Image = &Model.SourceHistogram;
  ReferenceHistogramPicture = new TMatchPicture(this, "ReferenceHistogramImage", 128, 33);
  ReferenceHistogramPicture->Image = &Model.ReferenceHistogram;
  auto* Plots = new QGridLayout();
  Plots->setHorizontalSpacing(4);
  Plots->setVerticalSpacing(3);
  Plots->addWidget(Label(N_("Source distribution")), 0, 0, 1, 2);
  Plots->addWidget(Label(N_("Reference distribution")), 0, 2, 1, 2, Qt::AlignRight);
  Plots->addWidget(SourcePlot, 1, 0);
  Plots->addWidget(SourceHuesPicture, 1, 1);
  Plots->addWidget(ReferenceHuesPicture, 1, 2);
  Plots->addWidget(ReferencePlot, 1, 3);
  Plots->addWidget(SourceHistogramPicture, 2, 0);
  Plots->addWidget(ReferenceHistogramPicture, 2, 3);
  PopupLabel = new QLabel(this);
  PopupLabel->setObjectName("PopupNotifier");
  auto* Right = new QVBoxLayout();
  Right->setSpacing(6);
  Right->addWidget(ReferencePicture);
  Right->addLayout(Plots);
  Right->addStretch(1);
  Right->addWidget(PopupLabel);

  auto* Columns = new QHBoxLayout();
  Columns->setSpacing(8);
  Columns->addLayout(Left, 1);
  Columns->addLayout(Right, 0);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(8, 6, 8, 8);
  Layout->setSpacing(6);
  Layout->addLayout(Top);
  Layout->addLayout(Columns, 1);

  // ---- handlers
  const auto ComboChange = [this](QComboBox* Box, int32_t Number, const char* Name) {
    // A list choice is complete in one step, so it is sent with End true.
    ConnectGuarded(Box, &QComboBox::activated, Name, [this, Number](int Index) { UserChange(Number, Index, true); });
  };
  ComboChange(DegradeMethodBox, mcDegradeMethod, "MatchingCurvesExtractorMethodComboBoxChange");
  ComboChange(HueMethodBox, mcHueMethod, "HueMatchingMethodComboBoxChange");
  ComboChange(ColorModelBox, mcColorModel, "ColorModelComboBoxChange");
  // clicked fires only for user clicks, not for the setChecked calls in ShowModel, so those never
  // come back as changes.
  ConnectGuarded(DoubleCheck, &QCheckBox::clicked, "MatchingDoubleCheckBoxChange",
                 [this](bool On) { UserChange(mcDouble, On ? 1 : 0, true); });
  ConnectGuarded(SimilarImagesCheck, &QCheckBox::clicked, "SimilarImagesGlyphSwitchChange",
                 [this](bool On) { UserChange(mcSimilarImages, On ? 1 : 0, true); });
  ConnectGuarded(PreviewLockedCheck, &QCheckBox::clicked, "PreviewLockedHuesGlyphSwitchClick",
                 [this](bool On) { Act([&] { Model.SetPreviewLockedHues(On); }); });
  ConnectGuarded(ResetButton, &QToolButton::clicked, "ColorMatchResetButtonClick",
                 [this] { Act([&] { Model.Reset(); }); });
  ConnectGuarded(ZeroButton, &QToolButton::clicked, "MatchingToZeroGlyphSwitchClick",
                 [this] { Act([&] { Model.ResetToZero(); }); });
  ConnectGuarded(UndoButton, &QToolButton::clicked, "UndoGlyphSwitchClick", [this] { Act([&] { Model.UndoStep(); }); });
  ConnectGuarded(RedoButton, &QToolButton::clicked, "RedoGlyphSwitchClick", [this] { Act([&] { Model.RedoStep(); }); });
  ConnectGuarded(PrevButton, &QToolButton::clicked, "PrevReferenceGlyphSwitchClick", [this] { StepReference(false); });
  ConnectGuarded(NextButton, &QToolButton::clicked, "NextReferenceGlyphSwitchClick", [this] { StepReference(true); });
  ConnectGuarded(CompareCheck, &QCheckBox::clicked, "MatchCompareCheckBoxClick", [this](bool On) { SetCompare(On); });
  ConnectGuarded(ShowEffectCheck, &QCheckBox::clicked, "ShowEffectCheckBoxClick",
                 [this](bool On) { SetShowEffect(On); });
  QObject::connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  QObject::connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // Holding the left button shows ReducedReference, and releasing returns to DegradedReference.
  // The model is not changed, so Act is not used.
  ReferencePicture->OnPress = [this](bool Down) {
    Guard("MatchingReferenceImageMouseDown", [&] {
      ReferencePicture->Image = Down ? &Model.ReducedReference : &Model.DegradedReference;
      ReferencePicture->update();
    });
  };
  for (TMatchPicture* P : {SourcePlot, ReferencePlot, SourceHuesPicture, ReferenceHuesPicture,
                           SourceHistogramPicture, ReferenceHistogramPicture})
    P->OnDoubleClick = [this, P](Qt::KeyboardModifiers Keys) {
      // Shift+Alt double-click plots a distribution: the source plot gives the source
      // distribution, any other picture the other one, and Ctrl sets Command. Any other
      // double-click toggles showing the matched source.
      if ((Keys & Qt::ShiftModifier) && (Keys & Qt::AltModifier)) {
        Guard("MatchingSourceDistributionImageDblClick",
              [&] { PlotDistribution(P == SourcePlot, (Keys & Qt::ControlModifier) != 0); });
        return;
      }
      Guard("MatchingSourceDistributionImageDblClick", [&] { Act([&] { Model.ToggleShowMatchedSource(); }); });
    };

  // ---- keys: the dialog's shortcuts come before its controls'
  const auto Key = [this](const QKeySequence& Sequence, const char* Name, std::function<void()> Fn) {
    auto* S = new QShortcut(Sequence, this);
    // A window context lets the keys work while any child of the dialog has focus.
    S->setContext(Qt::WindowShortcut);
    ConnectGuarded(S, &QShortcut::activated, Name, std::move(Fn));
  };
  Key(QKeySequence(Qt::Key_Backslash), "IsShortcut", [this] {
    // setChecked does not emit clicked, so the shortcut flips the box and passes its new state on
    // itself; the same holds for Compare below.
    ShowEffectCheck->setChecked(!ShowEffectCheck->isChecked());
    SetShowEffect(ShowEffectCheck->isChecked());
  });
  Key(QKeySequence(Qt::Key_Equal), "IsShortcut", [this] {
    CompareCheck->setChecked(!CompareCheck->isChecked());
    SetCompare(CompareCheck->isChecked());
  });
  Key(QKeySequence(Qt::CTRL | Qt::Key_Z), "FormKeyDown", [this] { Act([&] { Model.UndoStep(); }); });
  Key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "FormKeyDown", [this] { Act([&] { Model.RedoStep(); }); });
  Key(QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_S), "FormKeyDown", [this] { ToggleSmoothing(); });
  Key(QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Left), "FormKeyDown", [this] { StepReference(false); });
  Key(QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Right), "FormKeyDown", [this] { StepReference(true); });
  // Registered last, so Current returns a dialog whose constructor has finished.
  OpenDialog = this;
}

TColourMatchDialog::~TColourMatchDialog() {
  // Cleared only if this dialog is still the one registered, so destroying an older dialog leaves
  // a newer one reachable.
  if (OpenDialog == this) OpenDialog = nullptr;
  // A dialog dropped unanswered leaves the grade as it was.
  Guard("KromelColorMatchDlg.FormClose", [&] { Model.Cancel(); });
}

TColourMatchDialog* TColourMatchDialog::Current() { return OpenDialog; }

void TColourMatchDialog::PlotDistribution(bool Source, bool Command) {
  // Only the source plot maps to SourceDistribution; every other picture uses Other.
  const TMatchPlotControl Control = Source ? TMatchPlotControl::SourceDistribution : TMatchPlotControl::Other;
  // Without OnPlotWave the plot window is shown. With it, the plot is built into a local and its
  // wave and caption go to the callback, and only when building succeeds.
  if (!OnPlotWave) {
    ShowMatchDistributionPlot(this->Root(), this, Model, Control, Command);
    return;
  }
  // A copy of its own: the dialog's profiles stay as they are.
  TMatchDistributionPlot Plot;
  if (MakeMatchDistributionPlot(Model, Control, Command, Plot)) OnPlotWave(Plot.Wave, Plot.Caption);
}

void TColourMatchDialog::Act(const std::function<void()>& Fn) {
  // The override cursor is restored on both paths. If Fn throws, the exception is rethrown and
  // ShowModel is skipped, so the controls keep their previous values.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The popup is cleared before each action, so any text shown afterwards was set by that action.
  Model.PopupText.clear();
  PopupLabel->clear();
  try {
    Fn();
  } catch (...) {
    QApplication::restoreOverrideCursor();
    throw;
  }
  QApplication::restoreOverrideCursor();
  ShowModel();
}

bool TColourMatchDialog::Begin() {
  // If Model.Open fails, the dialog and the view are left unchanged and the caller gets false.
  if (!Model.Open()) return false;
  if (FView.SetShowEffect) FView.SetShowEffect(true);
  {
    const QSignalBlocker B(CompareCheck);
    // Compare starts unchecked when the view has no Compare callback. The signal blocker keeps the
    // box's own signals quiet while it takes the view's state.
    CompareCheck->setChecked(FView.Compare && FView.Compare());
  }
  ShowEffectCheck->setChecked(true);
  ShowModel();
  return true;
}

void TColourMatchDialog::ShowModel() {
  // Reentry stays raised for the whole write, so the slider handler ignores every value set here.
  ++Model.Reentry;
  for (int32_t N = 1; N <= MatchControlCount; ++N) {
    if (QSlider* S = Sliders[size_t(N)]) {
      const QSignalBlocker B(S);
      S->setValue(Model.Value(N));
      Values[size_t(N)]->setText(ValueText(N, Model.Value(N)));
    }
  }
  const auto SetBox = [](QComboBox* Box, int Index) {
    const QSignalBlocker B(Box);
    Box->setCurrentIndex(Index);
  };
  SetBox(DegradeMethodBox, Model.Value(mcDegradeMethod));
  SetBox(HueMethodBox, Model.Value(mcHueMethod));
  SetBox(ColorModelBox, Model.Value(mcColorModel));
  const auto SetCheck = [](QCheckBox* C, bool On) {
    const QSignalBlocker B(C);
    C->setChecked(On);
  };
  SetCheck(DoubleCheck, Model.Value(mcDouble) != 0);
  SetCheck(SimilarImagesCheck, Model.Value(mcSimilarImages) != 0);
  SetCheck(PreviewLockedCheck, Model.PreviewLockedHues.State);
  --Model.Reentry;
  // The label is set only when the action left text; Act has already cleared the previous text.
  if (!Model.PopupText.empty()) PopupLabel->setText(QString::fromStdString(Model.PopupText));
  for (TMatchPicture* P : {ReferencePicture, SourcePlot, ReferencePlot, SourceHuesPicture,
                           ReferenceHuesPicture, SourceHistogramPicture, ReferenceHistogramPicture, HuesStrip})
    P->update();
}

// With End true, ChangeEnd follows Change inside the same Act, so there is one wait cursor and one
// refresh.
void TColourMatchDialog::UserChange(int32_t Number, int32_t Value, bool End) {
  Act([&] {
    Model.Change(Number, Value);
    if (End) Model.ChangeEnd(Number);
  });
}

void TColourMatchDialog::SetCompare(bool On) {
  if (FView.SetCompare) FView.SetCompare(On);
}

void TColourMatchDialog::SetShowEffect(bool On) {
  if (FView.SetShowEffect) FView.SetShowEffect(On);
}

void TColourMatchDialog::ToggleSmoothing() {
  Act([&] { Model.ToggleSmoothing(); });
}

void TColourMatchDialog::StepReference(bool Next) {
  Act([&] { Model.StepReference(Next); });
}

// OK ends here as Accepted, and Cancel or Escape as rejected. The model is accepted or cancelled
// before the base class closes the dialog.
void TColourMatchDialog::done(int Result) {
  Guard("KromelColorMatchDlg.FormClose", [&] {
    if (Result == QDialog::Accepted)
      Model.Accept();
    else
      Model.Cancel();
  });
  TKromelWindow::done(Result);
}

// The label is set directly and Model.PopupText is left alone, so the next Act clears this text.
void TColourMatchDialog::ShowPopupNotification(const std::string& Text) {
  PopupLabel->setText(QString::fromStdString(Text));
}

void TColourMatchDialog::Retranslate() {
  TKromelWindow::Retranslate();
  // Refreshing after retranslation makes the value labels and lists show current text again.
  ShowModel();
}

}  // namespace kromel
