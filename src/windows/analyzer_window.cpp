/*
 * The analyzer tool window: ten toggle switches, two combos and a popup menu drive a set of
 * picture panels (histogram, waveform, vectorscope, colour sort, colour circle, LUT curves), the
 * averages, the LUT statistics, a gradient and the colour swatches. A control change runs
 * SettingsChanged, which re-lays the panels through ArrangeAnalyzer, writes SettingsOfControls
 * into FSession.Analyzer, asks the session to compute and then has UpdateAnalyzerWindow pull the
 * results. Each result set carries a Generation, and pictures are rebuilt only when it differs
 * from the one kept in FShown. Picker colours only redraw marks and overlays over the stored
 * pictures. Every swatch-list change goes through SwatchesChanged, which keeps one TVelColorWatch
 * per list item.
 */
#include "windows/analyzer_window.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "analysis/scopes.h"
#include "colour/contrast_clip.h"
#include "fileio/file_dialogs.h"
#include "lut/lut.h"
#include "platform/raw_bitmap.h"
#include "widgets/vel_color_controls.h"
#include "foundation/debug_log.h"
#include "foundation/platform_helpers.h"
#include "images/image32.h"
#include "images/owned_image.h"
#include "analysis/image_histograms.h"
#include "platform/message_sink.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "session/analyzer_panels.h"
#include "session/session_root.h"
#include "widgets/vel_widget.h"
#include "widgets/guarded.h"

namespace kromel {

namespace {

// The size of the histogram picture before its label stretches it: one column per level 0..255.
constexpr int32_t HistogramWidth = 256, HistogramHeight = 200;

// Wraps the packed pixels as RGB32 rows of W*4 bytes; copy() gives the image its own pixels,
// independent of the vector. Bad sizes give a null image, which callers test with isNull: a 256 x
// 50 picture needs at least 12800 entries.
QImage PictureOf(const std::vector<uint32_t>& Pixels, int32_t W, int32_t H) {
  if (W <= 0 || H <= 0 || Pixels.size() < size_t(W) * size_t(H)) return {};
  return QImage(reinterpret_cast<const uchar*>(Pixels.data()), W, H, W * 4, QImage::Format_RGB32)
      .copy();
}

// The sample points straight into V's storage, so it is usable only while V is neither resized nor
// destroyed.
TSample32 SampleView(std::vector<float>& V) {
  TSample32 S;
  S.Count = int64_t(V.size());
  S.Data = V.data();
  return S;
}

// "R G B" of a TColor (red lowest).
std::string ChannelsText(uint32_t Color) {
  // Three values of at most 255 with two spaces fit easily. Example: 0x00FF8040 gives "64 128
  // 255", since red is the lowest byte.
  char Buf[48];
  std::snprintf(Buf, sizeof(Buf), "%u %u %u", Color & 255u, (Color >> 8) & 255u, (Color >> 16) & 255u);
  return Buf;
}

// A TColor as a shape's brush.
void PaintShape(QLabel* Label, uint32_t Color) {
  // The plate takes the label's current size, so the fixed 24 x 14 shapes get a 24 x 14 plate of
  // one colour.
  QImage Plate(Label->width(), Label->height(), QImage::Format_RGB32);
  Plate.fill(QColorOf(Color));
  Label->setPixmap(QPixmap::fromImage(Plate));
}

// Paints a plate two heights wide in Color, a square in Second, then the text. Example: a 235 x 30
// label gets Color over 0..59, Second over 60..89, and text room from 96, 139 pixels wide.
void PaintSwatch(QLabel* Label, const char* Name, uint32_t Color, uint32_t Second) {
  const int W = Label->width(), H = Label->height();
  QImage Plate(W, H, QImage::Format_RGB32);
  Plate.fill(QColor(0x30, 0x30, 0x30));
  QPainter P(&Plate);
  P.fillRect(0, 0, H * 2, H, QColorOf(Color));
  P.fillRect(H * 2, 0, H, H, QColorOf(Second));
  P.setPen(QColor(0xD0, 0xD0, 0xD0));
  // The name and the values on one line, or on two in a smaller font when
  // the language's name leaves no room.
  const QRect Room(H * 3 + 6, 0, W - H * 3 - 6, H);
  QString Text = QString::fromStdString(_(Name) + std::string("  ") + ChannelsText(Color));
  if (P.fontMetrics().horizontalAdvance(Text) > Room.width()) {
    QFont Small = P.font();
    // pointSizeF is negative for a font sized in pixels, so that case scales the pixel size
    // instead: 9 pixels become 7.
    if (Small.pointSizeF() > 0)
      Small.setPointSizeF(Small.pointSizeF() * 0.85);
    else
      Small.setPixelSize(Small.pixelSize() * 85 / 100);
    P.setFont(Small);
    // The line break puts the values under the name, both inside Room's height.
    Text = QString::fromStdString(_(Name) + std::string("\n") + ChannelsText(Color));
  }
  P.drawText(Room, Qt::AlignVCenter | Qt::AlignLeft, Text);
  P.end();
  Label->setPixmap(QPixmap::fromImage(Plate));
  // The tooltip always carries the one-line text, whichever layout was drawn.
  Label->setToolTip(QString::fromStdString(_(Name) + std::string(": ") + ChannelsText(Color)));
}

}  // namespace

// A picture panel that hands its mouse events and an overlay to the window.
class TScopeLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // Both callbacks are optional; an empty one means the label handles nothing itself.
  std::function<void(QMouseEvent*, int32_t Phase)> OnMouse;  // 0 press, 1 move, 2 release
  std::function<void(QPainter&)> OnOverlay;

 protected:
  void mousePressEvent(QMouseEvent* E) override { Forward(E, 0); }
  void mouseMoveEvent(QMouseEvent* E) override { Forward(E, 1); }
  void mouseReleaseEvent(QMouseEvent* E) override { Forward(E, 2); }
  // The label's own picture is painted first so the overlay lands on top of it.
  void paintEvent(QPaintEvent* E) override {
    QLabel::paintEvent(E);
    if (OnOverlay) {
      QPainter P(this);
      OnOverlay(P);
    }
  }

 private:
  // Every forwarded event runs through Guarded under the name "AnalyzerImageMouse".
  void Forward(QMouseEvent* E, int32_t Phase) {
    if (OnMouse) Guarded("AnalyzerImageMouse", [&] { OnMouse(E, Phase); });
  }
};

// Builds the controls in order: switches, combos, popup menu, panels, then the swatch area last.
// ArrangePanels and FitToScreen return while FSwatchScroll is still null, so no layout runs before
// every panel exists.
TAnalyzerWindow::TAnalyzerWindow(TSessionRoot& Root, QWidget* Parent)
    : TKromelWindow(Root, N_("Analyzer"), "Analyzer", Parent, Qt::Tool),
      Swatches(Root.Swatches),
      FSession(*Root.Session) {
  setObjectName("AnalyzerWindow");
  setStyleSheet(
      "QDialog#AnalyzerWindow { background: #232323; } QLabel { color: #D0D0D0; }"
      " QToolButton { background: #3A3A3A; color: #C8C8C8; border: 1px solid #555555; border-radius: 2px; }"
      " QToolButton:checked { background: #5D6F92; color: white; border-color: #8090B0; }");
  setMinimumWidth(AnalyzerMinWidth);
  setMaximumWidth(AnalyzerMaxWidth);
  // The view switches, in the order of the layout's views.
  const struct {
    const char* Caption;
    const char* Hint;
    const char* Name;
    bool On;
  } SwitchDefs[AnalyzerViewCount] = {
      {N_("Hist"), N_("Switch Histogram on/off"), "HistogramGlyphSwitch", true},
      {N_("Wave"), N_("Switch Waveform on/off"), "WaveformGlyphSwitch", true},
      {N_("Vect"), N_("Switch Vectorscope on/off"), "VectorscopeGlyphSwitch", true},
      {N_("Avg"), N_("Switch Averages on/off"), "AveragesGlyphSwitch", true},
      {N_("Sort"), N_("Switch Color sort on/off"), "ColorSortGlyphSwitch", false},
      {N_("Circ"), N_("Switch Color circle on/off"), "ColorCircleGlyphSwitch", false},
      {N_("Curv"), N_("Switch 3DLUT curves analyzer on/off"), "LUTCurvesGlyphSwitch", false},
      {N_("Stat"), N_("Switch 3DLUT statistics display on/off"), "StatGlyphSwitch", false},
      {N_("Grad"), N_("Switch Gradient Analyzer on/off"), "GradientAnalyzerGlyphSwitch", false},
      {N_("Swat"), N_("Switch Color swatches on/off"), "ColorSwatchesGlyphSwitch", false}};
  for (size_t I = 0; I < AnalyzerViewCount; ++I) {
    auto* B = new QToolButton(this);
    B->setObjectName(SwitchDefs[I].Name);
    SetTranslatedText(B, SwitchDefs[I].Caption);
    SetTranslatedToolTip(B, SwitchDefs[I].Hint);
    B->setCheckable(true);
    // The first state is set before the toggled signal is connected, so construction never reaches
    // SettingsChanged.
    B->setChecked(SwitchDefs[I].On);
    B->setFixedSize(AnalyzerSwitchWidth, AnalyzerSwitchHeight);
    // Each later toggle, by the user or by code, re-runs SettingsChanged.
    ConnectGuarded(B, &QToolButton::toggled, "AnalyzerSwitchClick", [this] { SettingsChanged(); });
    Switches[I] = B;
  }
  FitSwitchCaptions();
  // The named Check pointers alias entries of Switches; they are not separate buttons.
  auto View = [this](TAnalyzerView V) { return Switches[size_t(V)]; };
  HistogramCheck = View(TAnalyzerView::Histogram);
  WaveformCheck = View(TAnalyzerView::Waveform);
  VectorscopeCheck = View(TAnalyzerView::Vectorscope);
  AveragesCheck = View(TAnalyzerView::Averages);
  StatisticsCheck = View(TAnalyzerView::Statistics);
  SwatchesCheck = View(TAnalyzerView::Swatches);
  // Each item's tooltip is stored at the item's own row index from its translated hint. The change
  // signal is connected only after the items are added, so filling the combo does not call
  // SettingsChanged.
  auto Combo = [this](const char* Name, std::initializer_list<std::pair<const char*, const char*>> Items) {
    auto* C = new QComboBox(this);
    C->setObjectName(Name);
    int Index = 0;
    for (const auto& [Text, Hint] : Items) {
      AddTranslatedItem(C, Text);
      C->setItemData(Index++, QString::fromStdString(_(Hint)), Qt::ToolTipRole);
    }
    ConnectGuarded(C, &QComboBox::currentIndexChanged, "AnalyzerModeRadioGroupChange",
                   [this] { SettingsChanged(); });
    return C;
  };
  // The index is the mask mode: 0 full, 1 inside, 2 outside.
  MaskCombo = Combo("AnalyzerModeRadioGroup",
                    {{N_("Full"), N_("Analyze full image")},
                     {N_("Inside"), N_("Analyze only the part of the image that is inside the mask")},
                     {N_("Outside"), N_("Analyze only the part of the image that is outside the mask")}});
  // Index 1 means the reference image; SettingsOfControls and DrawGradient test for exactly 1.
  SourceCombo = Combo("AnalyzerSourceRadioGroup",
                      {{N_("Work"), N_("Analyze source image")}, {N_("Ref."), N_("Analyze reference image")}});
  // The combos have fixed places; ArrangePanels never moves them.
  MaskCombo->setGeometry(1, 1, 118, 24);
  SourceCombo->setGeometry(121, 1, 116, 24);
  PopupButton = new QToolButton(this);
  PopupButton->setObjectName("AnalyzerPopupMenuGlyphSwitch");
  PopupButton->setText(QString::fromUtf8("\u2630"));
  PopupButton->setFixedSize(AnalyzerPopupWidth, AnalyzerSwitchHeight);
  BuildPopupMenu();
  // The menu opens with its top left at the button's bottom left, mapped to global coordinates.
  ConnectGuarded(PopupButton, &QToolButton::clicked, "AnalyzerPopupMenuGlyphSwitchClick",
                 [this] { PopupMenu->popup(PopupButton->mapToGlobal(QPoint(0, PopupButton->height()))); });

  // Registers the label in FPanels at its view's index, so ArrangePanels places and hides it with
  // its switch.
  auto Picture = [this](TAnalyzerView V, const char* Name) {
    auto* L = new TScopeLabel(this);
    L->setObjectName(Name);
    L->setStyleSheet("background: #202020");
    L->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FPanels[size_t(V)] = L;
    return L;
  };
  FHistogramLabel = Picture(TAnalyzerView::Histogram, "AnalyzerHistogramImage");
  // The 256 x 200 histogram is stretched to whatever size the layout gives the panel.
  FHistogramLabel->setScaledContents(true);
  FWaveformLabel = Picture(TAnalyzerView::Waveform, "AnalyzerWaveformImage");
  FWaveformLabel->setCursor(Qt::PointingHandCursor);
  // Any press, of any button, flips between waveform and parade; moves and releases are ignored.
  FWaveformLabel->OnMouse = [this](QMouseEvent*, int32_t Phase) {
    if (Phase == 0) SetParade(!FParade);
  };
  FWaveformLabel->OnOverlay = [this](QPainter& P) { PaintWaveformOverlay(P); };
  FVectorscopeLabel = Picture(TAnalyzerView::Vectorscope, "AnalyzerVectorscopeImage");
  FVectorscopeLabel->setScaledContents(true);
  // On a press the right button flips FFlagA (the vectorscope mode), and the left button flips
  // FFlagB (the zoom), but only while FFlagA is off. Both reach the settings through
  // SettingsChanged.
  FVectorscopeLabel->OnMouse = [this](QMouseEvent* E, int32_t Phase) {
    const int X = E->position().toPoint().x();
    if (Phase == 0) {
      FScopeDragX = X;
      if (E->button() == Qt::RightButton)
        FFlagA = !FFlagA;
      else if (!FFlagA)
        FFlagB = !FFlagB;
      SettingsChanged();
      return;
    }
    // A sideways drag turns the cube view: the drag total / 200.
    if (FScopeDragX < 0 || X == FScopeDragX) {
      // A release without a sideways move only ends the drag; moves without a press are ignored
      // since the anchor is -1.
      if (Phase == 2) FScopeDragX = -1;
      return;
    }
    // Example: a press at x 100, then moves to 130 and 160, adds 60, which DrawVectorscopeMarks
    // turns into an angle of 0.3.
    FVectorscopeDrag += X - FScopeDragX;
    FScopeDragX = Phase == 2 ? -1 : X;
    // The settings are written directly rather than through SettingsChanged, so a drag does not
    // re-lay the panels; the window redraws only when the computation reports success.
    FSession.Analyzer.SetSettings(SettingsOfControls());
    if (isVisible() && FSession.CalcAnalyzer(true)) UpdateAnalyzerWindow();
  };
  FColorSortLabel = Picture(TAnalyzerView::ColorSort, "AnalyzerColorSortImage");
  FColorSortLabel->setScaledContents(true);
  FColorSortLabel->OnMouse = [this](QMouseEvent* E, int32_t Phase) { SortStripMouse(E, Phase); };
  FColorCircleLabel = Picture(TAnalyzerView::ColorCircle, "AnalyzerColorCircleImage");
  // This label is neither scaled nor centred, so CircleMouse can read the label's coordinates as
  // pixels of the circle picture.
  FColorCircleLabel->OnMouse = [this](QMouseEvent* E, int32_t Phase) { CircleMouse(E, Phase); };
  FCurvesLabel = Picture(TAnalyzerView::LutCurves, "AnalyzerCurvesImage");

  // Fixed 235 x 30 labels stacked at the top, painted by PaintAverages.
  auto* Averages = new QWidget(this);
  Averages->setObjectName("AnalyzerAveragesPanel");
  FPanels[size_t(TAnalyzerView::Averages)] = Averages;
  auto* Row = new QVBoxLayout(Averages);
  Row->setContentsMargins(0, 2, 0, 0);
  Row->setSpacing(2);
  for (auto& L : FAverageLabels) {
    L = new QLabel(Averages);
    L->setFixedSize(235, 30);
    Row->addWidget(L);
  }
  Row->addStretch(1);

  // The statistics: the report, its two colours and the variability line
  // with the picked colour.
  FStatisticsPanel = new QWidget(this);
  FStatisticsPanel->setObjectName("AnalyzerLutStatisticsPanel");
  FPanels[size_t(TAnalyzerView::Statistics)] = FStatisticsPanel;
  auto* Stats = new QVBoxLayout(FStatisticsPanel);
  Stats->setContentsMargins(2, 0, 0, 0);
  Stats->setSpacing(1);
  // The report's lines are 10 pixels high, cell included.
  QFont Small = font();
  Small.setPixelSize(9);
  // Plain-text labels in the 9-pixel font.
  auto Text = [&](const char* Name) {
    auto* L = new QLabel(FStatisticsPanel);
    L->setObjectName(Name);
    L->setTextFormat(Qt::PlainText);
    L->setFont(Small);
    // A line longer than the window goes on below, never past its edge.
    L->setWordWrap(true);
    return L;
  };
  FStatisticsLabel = Text("LutStatisticLabel");
  FVariabilityLabel = Text("LutStatisticVariativityLabel");
  // Builds a 24 x 14 colour plate, whose tooltip is the hint, and a caption with the same
  // translated text, both added to Row.
  auto Shape = [&](const char* Name, const char* Hint, QHBoxLayout* Row) {
    auto* L = new QLabel(FStatisticsPanel);
    L->setObjectName(Name);
    L->setFixedSize(24, 14);
    SetTranslatedToolTip(L, Hint);
    Row->addWidget(L);
    auto* Caption = new QLabel(FStatisticsPanel);
    SetTranslatedText(Caption, Hint);
    Caption->setFont(Small);
    Row->addWidget(Caption);
    return L;
  };
  auto* Shapes = new QHBoxLayout();
  FMaxAmplShape = Shape("AnalyzerStatisticsMaxAmplColor", N_("Max. amplification"), Shapes);
  Shapes->addSpacing(8);
  FCastShape = Shape("AnalyzerStatisticsCastColorShape", N_("Cast"), Shapes);
  Shapes->addStretch(1);
  // The variability row: the picked colour's plate, then the text taking the remaining width.
  auto* Variability = new QHBoxLayout();
  FVariabilityShape = new QLabel(FStatisticsPanel);
  FVariabilityShape->setObjectName("AnalyzerStatisticsVariativityColorShape");
  FVariabilityShape->setFixedSize(24, 14);
  Variability->addWidget(FVariabilityShape);
  Variability->addWidget(FVariabilityLabel, 1);
  // Ten lines of report, then the two rows of colours.
  FStatisticsLabel->setFixedHeight(116);
  FStatisticsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Stats->addWidget(FStatisticsLabel);
  Stats->addLayout(Shapes);
  Stats->addLayout(Variability);
  Stats->addStretch(1);

  // The gradient of the swatches with its six captions over its edge.
  auto* Gradient = new QWidget(this);
  Gradient->setObjectName("GradientAnalyzerPanel");
  FPanels[size_t(TAnalyzerView::GradientAnalyzer)] = Gradient;
  // The picture has a fixed size; the captions are placed over it.
  FGradientLabel = new QLabel(Gradient);
  FGradientLabel->setObjectName("GradientAnalyzerImage");
  FGradientLabel->setGeometry(0, 0, GradientAnalyzerWidth, GradientAnalyzerHeight);
  FGradientLabel->setStyleSheet("background: black");
  const char* const GradientNames[6] = {"GradientAnalyzerMinHueLabel", "GradientAnalyzerHueRangeLabel",
                                        "GradientAnalyzerMaxHueLabel", "GradientAnalyzerMinSatLabel",
                                        "GradientAnalyzerSatRangeLabel", "GradientAnalyzerMaxSatLabel"};
  // The captions stack 19 pixels apart, from y 2 down to y 97 for the sixth. The dark translucent
  // background keeps them readable over the gradient. Their order matches the texts in
  // DrawGradient.
  for (size_t I = 0; I < FGradientTexts.size(); ++I) {
    auto* L = new QLabel(Gradient);
    L->setObjectName(GradientNames[I]);
    L->setFont(Small);
    L->setStyleSheet("color: white; background: rgba(0, 0, 0, 150); padding: 0 2px");
    L->move(2, 2 + int(I) * 19);
    FGradientTexts[I] = L;
  }

  // The swatches: one watch each, placed by the list's layout.
  FSwatchScroll = new QScrollArea(this);
  FSwatchScroll->setObjectName("AnalyzerSwatchesPanel");
  // The panel keeps the size ArrangeColorSwatches gives it and scrolls vertically when taller than
  // the view.
  FSwatchScroll->setWidgetResizable(false);
  FSwatchScroll->setFrameShape(QFrame::NoFrame);
  FSwatchScroll->setStyleSheet("QScrollArea { background: #303030; }");
  FSwatchScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FPanels[size_t(TAnalyzerView::Swatches)] = FSwatchScroll;
  // Created without a parent; setWidget below hands it to the scroll area.
  FSwatchPanel = new QWidget();
  FSwatchPanel->setObjectName("AnalyzerSwatchesContent");
  FSwatchPanel->setStyleSheet("QWidget#AnalyzerSwatchesContent { background: #303030; }");
  // Shown only when the swatch layout asks for its caption.
  FNoSwatchesLabel = new QLabel(FSwatchPanel);
  SetTranslatedText(FNoSwatchesLabel, "No color swatches");
  FNoSwatchesLabel->setGeometry(4, 0, 240, SwatchCaptionHeight);
  FSwatchScroll->setWidget(FSwatchPanel);
  resize(653, 871);
  // Builds watches for any swatches the list already holds.
  SyncSwatches();
}

void TAnalyzerWindow::BuildPopupMenu() {
  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName("AnalyzerPopupMenu");
  // Each action calls Fn through Guarded under the action's object name.
  auto Item = [this](const char* Text, const char* Name, bool Checkable, auto Fn) {
    QAction* A = PopupMenu->addAction(QString());
    SetTranslatedText(A, Text);
    A->setObjectName(Name);
    A->setCheckable(Checkable);
    QObject::connect(A, &QAction::triggered, this, [Name, Fn] { Guarded(Name, Fn); });
    return A;
  };
  const char* const Kinds[5][2] = {{N_("Histogram - RGB"), "AnalyzerHistogramRGB"},
                                   {N_("Histogram - Saturation"), "AnalyzerHistogramSaturation"},
                                   {N_("Histogram - Luminance"), "AnalyzerHistogramLuminance"},
                                   {N_("Histogram - Saturation / Lum"), "AnalyzerHistogramSaturationLum"},
                                   {N_("Histogram - Hue"), "AnalyzerHistogramHue"}};
  for (size_t I = 0; I < 5; ++I) {
    // Picking a kind also switches the histogram on. When it was off, that toggle runs
    // SettingsChanged a second time. Clicking the kind already checked unchecks it first, and
    // SetHistogramKind checks it again.
    HistogramKindItems[I] = Item(Kinds[I][0], Kinds[I][1], true, [this, I] {
      SetHistogramKind(THistogramKind(I));
      if (!HistogramCheck->isChecked()) HistogramCheck->setChecked(true);
    });
  }
  HistogramKindItems[0]->setChecked(true);
  PopupMenu->addSeparator();
  // The x2 setting changes the waveform height used by both the layout and the settings; it does
  // nothing while Quiet() holds.
  WaveformX2Item = Item(N_("Waveform / RGB Parade x2"), "AnalyzerWaveformRGBParadex21", true, [this] {
    if (!Quiet()) SettingsChanged();
  });
  // The plane option only redraws the circle locally; nothing is recomputed.
  ColorPlaneItem = Item(N_("Color Circle / Color plane"), "ColorCirclePlane", true, [this] {
    DrawColorCircle();
  });
  VectorscopeCubeItem = Item(N_("Vectorscope YUV / Cube"), "VectorscopeYUVCube1", true, [this] { SettingsChanged(); });
  CurvesOppositeItem =
      Item(N_("Curves grayscale / opposite colors"), "CurvesGrayscaleOppositeColors", true, [this] { DrawCurves(); });
  CurvesNeutralItem = Item(N_("Curves - lock to neutral"), "CurvesLocktoNeutral", true, [this] { DrawCurves(); });
  PopupMenu->addSeparator();
  // The dialog starts at mid grey; the colour is added as a local swatch only when the hook exists
  // and reports a choice.
  Item(N_("Add custom color to swatches..."), "Addcustomcolortoswatches1", false, [this] {
    TColor C = 0x808080;
    if (ColorDialogHook() && ColorDialogHook()(C)) AddColorSwatch(C, false);
  });
  Item(N_("Clear color swatches"), "MenuClearallSwatches1", false, [this] { ClearColorSwatches(); });
  // The filter string is written as pairs of description and pattern separated by bars.
  const char* const Filter = "Color palette (*.aco)|*.aco|*.*|*.*";
  Item(N_("Load color swatches..."), "MenuLoadcolorswatches1", false, [this] {
    const std::string F = NewOpenFileDialog("*.aco|*.aco|*.*|*.*", {});
    if (!F.empty()) LoadColorSwatches(F);
  });
  // Saves every swatch; the entry below saves without the local ones.
  Item(N_("Save color swatches..."), "MenuSavecolorswatches1", false, [this, Filter] {
    std::string FilterName;
    const std::string F = NewSaveFileDialog(Filter, {}, "swatches.aco", -1, FilterName);
    if (!F.empty()) SaveColorSwatches(F, true);
  });
  Item(N_("Save only reference color swatches..."), "MenuSaveOnlyReferenceColorSwatches", false, [this, Filter] {
    std::string FilterName;
    const std::string F = NewSaveFileDialog(Filter, {}, "reference swatches.aco", -1, FilterName);
    if (!F.empty()) SaveColorSwatches(F, false);
  });
  Item(N_("Swap Local and Global swatches"), "MenuSwapLocalandGlobalswatches", false, [this] { SwapSwatchKinds(); });
  Item(N_("Sort swatches by luminance"), "Sortswatchesbyluminance1", false, [this] { SortSwatchesByLuminance(); });
}

// Keeps exactly one kind checked, like a radio group, then recomputes.
void TAnalyzerWindow::SetHistogramKind(THistogramKind Kind) {
  for (size_t I = 0; I < HistogramKindItems.size(); ++I) HistogramKindItems[I]->setChecked(I == size_t(Kind));
  SettingsChanged();
}

void TAnalyzerWindow::SetParade(bool On) {
  FParade = On;
  SettingsChanged();
}

// Clamped to 0..255: 300 becomes 255.
void TAnalyzerWindow::SetCircleLightness(int32_t Lightness) {
  FCircleLightness = std::clamp(Lightness, 0, 255);
  DrawColorCircle();
}

// The width is at least 1, since the overlay divides by it. Only the waveform overlay repaints,
// and a negative X hides the vertical line.
void TAnalyzerWindow::SetPickerPosition(int32_t X, int32_t PreviewWidth) {
  FPickerX = X;
  FPreviewWidth = std::max(PreviewWidth, 1);
  FWaveformLabel->update();
}

// Stops the subscription first, then stores the session's settings with only the visible flag
// changed.
TAnalyzerWindow::~TAnalyzerWindow() {
  EndSubscription();
  TAnalyzerSettings S = FSession.Analyzer.Settings();
  S.WindowVisible = false;
  FSession.Analyzer.SetSettings(S);
}

// The four views that TAnalyzerSettings has no field for are stored beside it.
void TAnalyzerWindow::StoreView(TWindowViewState& State) const {
  State.Analyzer = SettingsOfControls();
  const auto Ticked = [&](TAnalyzerView View) { return Switches[size_t(View)]->isChecked(); };
  State.ColorCircle = Ticked(TAnalyzerView::ColorCircle);
  State.LutCurves = Ticked(TAnalyzerView::LutCurves);
  State.Gradient = Ticked(TAnalyzerView::GradientAnalyzer);
  State.Swatches = Ticked(TAnalyzerView::Swatches);
}

// Each setChecked that changes a switch fires toggled and so runs SettingsChanged.
void TAnalyzerWindow::ShowView(const TWindowViewState& State) {
  const TAnalyzerSettings& A = State.Analyzer;
  const std::pair<QAbstractButton*, bool> Panels[] = {
      {HistogramCheck, A.Histogram},
      {WaveformCheck, A.Waveform},
      {VectorscopeCheck, A.Vectorscope},
      {AveragesCheck, A.Averages},
      {Switches[size_t(TAnalyzerView::ColorSort)], A.ColorSort},
      {StatisticsCheck, A.LutStatistics},
      {Switches[size_t(TAnalyzerView::ColorCircle)], State.ColorCircle},
      {Switches[size_t(TAnalyzerView::LutCurves)], State.LutCurves},
      {Switches[size_t(TAnalyzerView::GradientAnalyzer)], State.Gradient},
      {Switches[size_t(TAnalyzerView::Swatches)], State.Swatches}};
  for (const auto& [Check, On] : Panels) Check->setChecked(On);
  SetParade(A.Parade);
  SettingsChanged();
}

// Reads every setting from the controls; the sort key is not a control, so it is copied from the
// session and survives.
TAnalyzerSettings TAnalyzerWindow::SettingsOfControls() const {
  TAnalyzerSettings S;
  S.WindowVisible = isVisible();
  S.Histogram = HistogramCheck->isChecked();
  S.Waveform = WaveformCheck->isChecked();
  S.Vectorscope = VectorscopeCheck->isChecked();
  S.Averages = AveragesCheck->isChecked();
  S.ColorSort = Switches[size_t(TAnalyzerView::ColorSort)]->isChecked();
  S.HistogramKind = THistogramKind::RGB;
  // When several kinds are checked, the last one wins; when none are, the kind is RGB.
  for (size_t I = 0; I < HistogramKindItems.size(); ++I)
    if (HistogramKindItems[I]->isChecked()) S.HistogramKind = THistogramKind(I);
  S.Parade = FParade;
  // At least 64, since ScopeWidth is 0 before the first layout.
  S.WaveformWidth = std::max(FLayout.ScopeWidth, 64);
  S.WaveformHeight = WaveformHeightOf(WaveformX2Item->isChecked());
  S.VectorscopeMode = FFlagA ? 1 : 0;
  S.VectorscopeZoom = FFlagB ? 1 : 0;
  S.VectorscopeYUVCube = VectorscopeCubeItem->isChecked();
  S.VectorscopeDrag = FVectorscopeDrag;
  S.ColorSortKey = FSession.Analyzer.Settings().ColorSortKey;
  S.AnalyzeReference = SourceCombo->currentIndex() == 1;
  S.ShowBefore = ShowBefore;
  // currentIndex is -1 for an empty combo; that becomes mode 0.
  S.MaskMode = std::max(0, MaskCombo->currentIndex());
  S.LutStatistics = StatisticsCheck->isChecked();
  return S;
}

// Order matters: the kind is repaired, the layout runs first because WaveformWidth comes from the
// new scope width, then settings are stored. A hidden window stops there and computes again in
// showEvent.
void TAnalyzerWindow::SettingsChanged() {
  // Unchecking every histogram kind checks "Histogram - RGB" again.
  if (std::none_of(HistogramKindItems.begin(), HistogramKindItems.end(), [](QAction* A) { return A->isChecked(); }))
    HistogramKindItems[0]->setChecked(true);
  ArrangePanels();
  FSession.Analyzer.SetSettings(SettingsOfControls());
  if (!isVisible()) return;
  // A failure is reported, but the update still runs so whatever results exist are shown.
  if (!FSession.CalcAnalyzer(false)) ErrorMessageProc("Exception in CalcAnalyzer");
  UpdateAnalyzerWindow();
}

// One colour serves as both the before and the after colour.
void TAnalyzerWindow::SetPickerColour(uint32_t ColourAfter) { SetPickerColours(ColourAfter, ColourAfter); }

// FHasPicker stays true from the first call on.
void TAnalyzerWindow::SetPickerColours(uint32_t ColourBefore, uint32_t ColourAfter) {
  FPickerBefore = ColourBefore;
  FPickerAfter = ColourAfter;
  FHasPicker = true;
  // The pictures stay; only the marks and the variability line follow.
  if (!isVisible()) return;
  // Uses the session's stored settings, not the controls.
  const TAnalyzerSettings S = FSession.Analyzer.Settings();
  DrawHistogram(S);
  DrawVectorscopeMarks(S);
  UpdateVariability();
  DrawCurves();
  FWaveformLabel->update();
}

void TAnalyzerWindow::resizeEvent(QResizeEvent* Event) {
  TKromelWindow::resizeEvent(Event);
  // ArrangePanels' own resize comes back here while FArranging is set and is ignored.
  if (FArranging) return;
  // Only a new height that is not the layout's own decides auto height.
  if (Event->size().height() != Event->oldSize().height() && height() != FLayout.ClientHeight)
    FAutoHeight = AnalyzerAutoHeight(height() + AnalyzerFrameHeight, FLayout.MaxHeight);
  const int32_t OldScope = FLayout.ScopeWidth;
  ArrangePanels();
  // A new scope width needs a new waveform.
  if (OldScope != FLayout.ScopeWidth && isVisible()) SettingsChanged();
}

// WindowWidth and ClientWidth are both the widget's width. DesktopHeight keeps its default when
// there is no screen. The swatch rows are measured for a width capped at AnalyzerMaxScope.
TAnalyzerLayoutInput TAnalyzerWindow::LayoutInput() const {
  TAnalyzerLayoutInput In;
  In.WindowWidth = width();
  In.ClientWidth = width();
  In.ClientHeight = height();
  if (const QScreen* Screen = screen()) In.DesktopHeight = Screen->availableGeometry().height();
  for (size_t I = 0; I < AnalyzerViewCount; ++I) In.On[I] = Switches[I]->isChecked();
  In.WaveformHeight = WaveformHeightOf(WaveformX2Item->isChecked());
  const TSwatchLayout Sw = kromel::ArrangeColorSwatches(Swatches.Items, std::min(width(), AnalyzerMaxScope));
  In.SwatchRows = Sw.Rows;
  In.SwatchCaption = Sw.Caption;
  In.AutoHeight = FAutoHeight;
  return In;
}

// Gives the window the width AnalyzerWidthToFit picks for the available width less the frame's
// sides, then pulls the frame inside the available area.
void TAnalyzerWindow::FitToScreen() {
  const QScreen* Screen = screen();
  if (Screen == nullptr || FSwatchScroll == nullptr) return;
  const QRect Area = Screen->availableGeometry();
  const int32_t Frame = frameGeometry().width() - width();
  const int32_t Width = AnalyzerWidthToFit(LayoutInput(), Area.width() - Frame);
  if (Width != width()) resize(Width, height());
  // Kept on the desktop, its right and bottom edges too.
  const QRect F = frameGeometry();
  // QRect::right() is left + width - 1, hence the +1. Example: area 0..1919, a frame 700 wide at
  // 1500 gives min(1500, 1220), so it moves to 1220.
  const int X = std::max(Area.left(), std::min(F.left(), Area.right() + 1 - F.width()));
  const int Y = std::max(Area.top(), std::min(F.top(), Area.bottom() + 1 - F.height()));
  if (X != F.left() || Y != F.top()) move(X, Y);
}

void TAnalyzerWindow::ArrangePanels() {
  // FArranging blocks re-entry from resizeEvent; a null swatch area means the constructor has not
  // finished.
  if (FArranging || FSwatchScroll == nullptr) return;
  FArranging = true;
  FLayout = ArrangeAnalyzer(LayoutInput());
  for (size_t I = 0; I < AnalyzerViewCount; ++I) {
    const TAnalyzerPoint& P = FLayout.Switches[I];
    Switches[I]->move(P.X, P.Y);
    const TAnalyzerRect& R = FLayout.Panels[I];
    FPanels[I]->setGeometry(R.Left, R.Top, R.Width, R.Height);
    FPanels[I]->setVisible(R.Visible);
  }
  PopupButton->move(FLayout.PopupButton.X, FLayout.PopupButton.Y);
  // The layout's heights include the frame, so AnalyzerFrameHeight is taken off.
  setMinimumHeight(FLayout.MinHeight - AnalyzerFrameHeight);
  // The maximum never drops below the minimum: with MinHeight 500 and MaxHeight 400, both limits
  // come from 500.
  setMaximumHeight(std::max(FLayout.MaxHeight - AnalyzerFrameHeight, FLayout.MinHeight - AnalyzerFrameHeight));
  if (FAutoHeight && height() != FLayout.ClientHeight) resize(width(), FLayout.ClientHeight);
  // The swatches follow the scroll area's new viewport width.
  ArrangeColorSwatches();
  FArranging = false;
}

void TAnalyzerWindow::contextMenuEvent(QContextMenuEvent* Event) {
  // The same menu as the popup button's, shown modally at the click.
  PopupMenu->exec(Event->globalPos());
}

// Draws one dotted line per channel of the after colour at its level, and a vertical line at the
// picker's column. Nothing is drawn without a picker or a waveform.
void TAnalyzerWindow::PaintWaveformOverlay(QPainter& P) {
  if (!FHasPicker || FWaveform.isNull()) return;
  const int W = FWaveformLabel->width(), H = FWaveformLabel->height();
  QPen Pen;
  Pen.setStyle(Qt::DotLine);
  // Here red sits in bits 16..23 and blue in the lowest byte, the opposite order to the TColor
  // values elsewhere.
  const int32_t Channels[3] = {int32_t((FPickerAfter >> 16) & 255u), int32_t((FPickerAfter >> 8) & 255u),
                               int32_t(FPickerAfter & 255u)};
  const QColor Colours[3] = {QColor(255, 0, 0), QColor(0, 128, 0), QColor(0, 0, 255)};
  // The pen is ORed into the pixels, so the lines combine with the waveform under them.
  P.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
  for (int K = 0; K < 3; ++K) {
    Pen.setColor(Colours[K]);
    P.setPen(Pen);
    // Level 255 is at the top and 0 at H - 2. Example: H 202 and level 128 give 127 * 200 / 255 =
    // 99.
    const int Y = (255 - Channels[K]) * (H - 2) / 255;
    P.drawLine(0, Y, W, Y);
  }
  if (FPickerX < 0) return;
  Pen.setColor(Qt::white);
  P.setPen(Pen);
  // The leftmost 26 pixels are left out of the mapping. Example: W 326 and picker 200 of 800 give
  // 300 * 200 / 800 = 75, drawn at x 101.
  const int X = (W - 26) * FPickerX / FPreviewWidth;
  if (FParade) {
    for (int K = 0; K < 3; ++K) {
      // In parade each channel has a third of the width: X 75 gives 25 and lines at 51, 151 and
      // 251 for W 326.
      const int Xk = 26 + X / 3 + K * (W - 26) / 3;
      P.drawLine(Xk, 0, Xk, H);
    }
  } else {
    P.drawLine(X + 26, 0, X + 26, H);
  }
}

void TAnalyzerWindow::SortStripMouse(QMouseEvent* Event, int32_t Phase) {
  // The right button, pressed or held, flips the sort key on the press only, then recomputes when
  // visible; its moves and releases do nothing.
  if (Event->button() == Qt::RightButton || (Event->buttons() & Qt::RightButton)) {
    if (Phase != 0) return;
    TAnalyzerSettings S = FSession.Analyzer.Settings();
    S.ColorSortKey = S.ColorSortKey == 0 ? 1 : 0;
    FSession.Analyzer.SetSettings(S);
    if (isVisible()) {
      FSession.CalcAnalyzer(false);
      UpdateAnalyzerWindow();
    }
    return;
  }
  if (FColorSort.isNull() || !OnPanelColour) return;
  // The label is scaled, so x maps to an image column: a label 512 wide over a 256-wide strip
  // sends x 300 to column 150.
  const int X = std::clamp(Event->position().toPoint().x() * FColorSort.width() / std::max(1, FColorSortLabel->width()),
                           0, FColorSort.width() - 1);
  // Reads row 1, or row 0 for a strip one pixel high.
  OnPanelColour(ColorOfQColor(FColorSort.pixelColor(X, std::min(1, FColorSort.height() - 1))), Phase);
}

// A right or Alt press starts a lightness drag at its height instead of picking. Moving up by 10
// pixels raises the lightness by 10, clamped to 0..255, and the release ends the drag. Any other
// event picks the colour under the point.
void TAnalyzerWindow::CircleMouse(QMouseEvent* Event, int32_t Phase) {
  const QPoint At = Event->position().toPoint();
  const bool Right = Event->button() == Qt::RightButton || (Event->buttons() & Qt::RightButton);
  if (Phase == 0 && (Right || (Event->modifiers() & Qt::AltModifier))) {
    FCircleDragY = At.y();
    return;
  }
  auto Colour = [&] {
    // The point is clamped into the picture; max(0, ...) keeps the range valid even for an empty
    // image.
    const QPoint P(std::clamp(At.x(), 0, std::max(0, FColorCircle.width() - 1)),
                   std::clamp(At.y(), 0, std::max(0, FColorCircle.height() - 1)));
    return ColorOfQColor(FColorCircle.pixelColor(P));
  };
  if (Phase == 1 && FCircleDragY >= 0) {
    FCircleLightness = std::clamp(FCircleLightness + FCircleDragY - At.y(), 0, 255);
    FCircleDragY = At.y();
    DrawColorCircle();
    return;
  }
  if (Phase == 2 && FCircleDragY >= 0) {
    FCircleDragY = -1;
    return;
  }
  if (!FColorCircle.isNull() && OnPanelColour) OnPanelColour(Colour(), Phase);
}

// Skipped while the switch is off, and a build that yields no pixels keeps the previous picture.
// FColorCircle is kept for CircleMouse to read colours from.
void TAnalyzerWindow::DrawColorCircle() {
  if (!Switches[size_t(TAnalyzerView::ColorCircle)]->isChecked()) return;
  TImage32 Circle;
  BuildColorCircle(MainLut(), FCircleLightness, ColorPlaneItem->isChecked(), ShowBefore, Circle);
  if (Circle.Pixels == nullptr) return;
  FColorCircle = QImageOver(Circle).copy();
  FColorCircleLabel->setPixmap(QPixmap::fromImage(FColorCircle));
}

// Built from the swatches and the LUT, using the reference image when the source combo says so.
// Each caption is resized to its new text.
void TAnalyzerWindow::DrawGradient() {
  if (!Switches[size_t(TAnalyzerView::GradientAnalyzer)]->isChecked()) return;
  TImage32 Image;
  TGradientAnalyzerLabels Labels;
  BuildGradientAnalyzer(Swatches.Items, MainLut(), ShowBefore, SourceCombo->currentIndex() == 1, Image, Labels);
  if (Image.Pixels == nullptr) return;
  FGradient = QImageOver(Image).copy();
  FGradientLabel->setPixmap(QPixmap::fromImage(FGradient));
  const std::string* Texts[6] = {&Labels.MinHue, &Labels.HueRange, &Labels.MaxHue,
                                 &Labels.MinSat, &Labels.SatRange, &Labels.MaxSat};
  for (size_t I = 0; I < FGradientTexts.size(); ++I) {
    FGradientTexts[I]->setText(QString::fromStdString(*Texts[I]));
    FGradientTexts[I]->adjustSize();
  }
}

void TAnalyzerWindow::DrawCurves() {
  if (!Switches[size_t(TAnalyzerView::LutCurves)]->isChecked()) return;
  TAnalyzerCurvesOptions O;
  // Without a picked colour the curves use 0xFF808080.
  O.PickerColour = FHasPicker ? FPickerBefore : 0xFF808080u;
  O.LockToNeutral = CurvesNeutralItem->isChecked();
  O.OppositeColours = CurvesOppositeItem->isChecked();
  O.ShowBefore = ShowBefore;
  TImage32 Curves;
  BuildAnalyzerCurves(MainLut(), O, Curves);
  if (Curves.Pixels == nullptr) return;
  FCurves = QImageOver(Curves).copy();
  FCurvesLabel->setPixmap(QPixmap::fromImage(FCurves));
}

void TAnalyzerWindow::keyPressEvent(QKeyEvent* Event) {
  // Escape is marked ignored and never reaches the base window class, so this window does not act
  // on it.
  if (Event->key() == Qt::Key_Escape) {
    Event->ignore();
    return;
  }
  TKromelWindow::keyPressEvent(Event);
}

// The second plates are black for the darkest, the average's grey for the average and white for
// the lightest.
void TAnalyzerWindow::PaintAverages(const TAnalyzerResults& Res) {
  PaintSwatch(FAverageLabels[0], N_("Darkest"), Res.MinColor, 0);
  PaintSwatch(FAverageLabels[1], N_("Average"), Res.AverageColor, AverageGrey(Res.AverageColor));
  PaintSwatch(FAverageLabels[2], N_("Lightest"), Res.MaxColor, 0xFFFFFF);
}

// The switches keep their size: a caption wider than its switch in this
// language is drawn in a smaller font, down to 6 points.
void TAnalyzerWindow::FitSwitchCaptions() {
  // Each pass starts from the window's font, so a caption can grow back after a language switch. A
  // size in points drops by 0.5 for each step, never below 6, and a size in pixels drops by 1,
  // never below 8, for at most 12 steps.
  for (QAbstractButton* B : Switches) {
    QFont Font = font();
    const int32_t Room = AnalyzerSwitchWidth - 6;
    for (int Step = 0; Step < 12 && QFontMetrics(Font).horizontalAdvance(B->text()) > Room; ++Step) {
      if (Font.pointSizeF() > 0)
        Font.setPointSizeF(std::max(6.0, Font.pointSizeF() - 0.5));
      else
        Font.setPixelSize(std::max(8, Font.pixelSize() - 1));
    }
    B->setFont(Font);
  }
}

void TAnalyzerWindow::Retranslate() {
  TKromelWindow::Retranslate();
  FitSwitchCaptions();
  // The texts composed with values; the statistics report comes with the
  // next computation, asked for once the switch is over.
  if (FShown.Generation != 0) PaintAverages(FShown);
  UpdateVariability();
  if (isVisible() && StatisticsCheck->isChecked())
    QMetaObject::invokeMethod(this, [this] { SettingsChanged(); }, Qt::QueuedConnection);
}

void TAnalyzerWindow::showEvent(QShowEvent* Event) {
  TKromelWindow::showEvent(Event);
  // The first showing where the user has not placed it yet.
  if (!FFitted && !PlacedFromStore()) FitToScreen();
  FFitted = true;
  // A hidden window computes nothing, so showing it starts a fresh computation.
  SettingsChanged();
}

void TAnalyzerWindow::hideEvent(QHideEvent* Event) {
  TKromelWindow::hideEvent(Event);
  // The controls' state is written back to the session when the window hides.
  FSession.Analyzer.SetSettings(SettingsOfControls());
}

void TAnalyzerWindow::DrawHistogram(const TAnalyzerSettings& S) {
  // Each picker channel is -1 without a picker, meaning no mark.
  const int32_t R = FHasPicker ? int32_t((FPickerAfter >> 16) & 255u) : -1;
  const int32_t G = FHasPicker ? int32_t((FPickerAfter >> 8) & 255u) : -1;
  const int32_t B = FHasPicker ? int32_t(FPickerAfter & 255u) : -1;
  try {
    FHistogramLabel->setVisible(S.Histogram);
    // Nothing is drawn unless all three histograms hold 256 bins, and the label then keeps its
    // last picture.
    if (S.Histogram && FShown.HistR.size() == 256 && FShown.HistG.size() == 256 && FShown.HistB.size() == 256) {
      TOwnedImage<TImage32> H;
      if (H.Image.Alloc(HistogramWidth, HistogramHeight)) {
        H.Image.Clear();
        TSample32 HR = SampleView(FShown.HistR), HG = SampleView(FShown.HistG), HB = SampleView(FShown.HistB);
        switch (S.HistogramKind) {
          case THistogramKind::RGB: DrawRGBHistogram(HR, HG, HB, H.Image, true, R, G, B); break;
          case THistogramKind::Saturation:
            DrawLHistogram(HR, H.Image, true,
                           FHasPicker ? std::max({R, G, B}) - std::min({R, G, B}) : -1);
            break;
          case THistogramKind::Luminance:
          case THistogramKind::SaturationLum:
          case THistogramKind::Hue: {
            // The session's colour row, borrowed.
            const TImageView64 Row(reinterpret_cast<TPixel64*>(FShown.HistogramColorRows.data()), 256, 1);
            int32_t Mark = -1;
            if (FHasPicker)
              Mark = S.HistogramKind == THistogramKind::Hue ? RGBtoHueByte(R, G, B)
                                                           : (10 * G + 4 * R + 2 * B) >> 4;
            if (FShown.HistogramColorRows.size() >= 256 * 4) DrawLHistogram64(HR, H.Image, Row, true, Mark);
            break;
          }
        }
        FHistogram = QImageOver(H.Image).copy();
        FHistogramLabel->setPixmap(QPixmap::fromImage(FHistogram));
      }
    }
  } catch (...) {
    ErrorMessageProc("Exception in UpdateAnalyzerWindow 1");
  }
}

// Draws nothing when hidden, before the session is ready, while Quiet() holds or once closing is
// requested. Each group runs in its own try, so one failing group does not stop the rest.
void TAnalyzerWindow::UpdateAnalyzerWindow() {
  if (!isVisible() || !FSession.Ready.load() || Quiet() || FSession.CloseRequested)
    return;
  TAnalyzerResults Res = FSession.Analyzer.Results();
  const TAnalyzerSettings S = FSession.Analyzer.Settings();
  // A computation already shown is not drawn again.
  const bool Fresh = Res.Generation != FShown.Generation;
  try {
    FWaveformLabel->setVisible(S.Waveform);
    // Each picture is replaced only for fresh results of the expected size; otherwise the label
    // keeps the previous one.
    if (Fresh && S.Waveform && Res.WaveformWidth > 0) {
      FWaveform = PictureOf(Res.Waveform, Res.WaveformWidth, Res.WaveformHeight);
      FWaveformLabel->setPixmap(QPixmap::fromImage(FWaveform));
    }
    FVectorscopeLabel->setVisible(S.Vectorscope);
    if (Fresh && S.Vectorscope && Res.Vectorscope.size() == 512u * 512u) {
      FVectorscope = PictureOf(Res.Vectorscope, 512, 512);
      FVectorscopeLabel->setPixmap(QPixmap::fromImage(FVectorscope));
    }
    if (Fresh && S.ColorSort && Res.ColorSort.size() == 256u * 50u) {
      FColorSort = PictureOf(Res.ColorSort, 256, 50);
      FColorSortLabel->setPixmap(QPixmap::fromImage(FColorSort));
    }
  } catch (...) {
    ErrorMessageProc("Exception in UpdateAnalyzerWindow 2");
  }
  try {
    if (Fresh && S.Averages) PaintAverages(Res);
    if (Fresh) {
      DrawColorCircle();
      DrawCurves();
      DrawGradient();
    }
  } catch (...) {
    ErrorMessageProc("Exception in UpdateAnalyzerWindow 3");
  }
  // The histogram, the statistics and the vectorscope marks read FShown, so they must run after
  // this move; they also run for results already shown, when only settings changed.
  if (Fresh) FShown = std::move(Res);
  DrawHistogram(S);
  try {
    DrawStatistics(S);
  } catch (...) {
    ErrorMessageProc("Exception in UpdateAnalyzerWindow 3");
  }
  try {
    FSwatchScroll->setVisible(SwatchesCheck->isChecked());
    // The LUT changed while the window was hidden.
    if (FSwatchesStale && !Swatches.Items.empty()) {
      Swatches.Refresh(MainLut());
      SyncSwatches();
    }
    FSwatchesStale = false;
  } catch (...) {
    ErrorMessageProc("Exception in UpdateAnalyzerWindow 4");
  }
  DrawVectorscopeMarks(S);
}

void TAnalyzerWindow::MainLutChanged() {
  // Set first, so a hidden or quiet window refreshes the swatches at its next update.
  FSwatchesStale = true;
  if (!isVisible() || Quiet()) return;
  try {
    if (!Swatches.Items.empty()) {
      Swatches.Refresh(MainLut());
      SyncSwatches();
    }
    FSwatchesStale = false;
    UpdateVariability();
    DrawColorCircle();
    DrawCurves();
    DrawGradient();
  } catch (...) {
    ErrorMessageProc("Exception in UpdateAnalyzerWindow 4");
  }
}

// Puts the swatch and picker marks on a copy of the stored vectorscope, so the computed picture
// stays unmarked. The marks are skipped while the label is 10 pixels high or less.
void TAnalyzerWindow::DrawVectorscopeMarks(const TAnalyzerSettings& S) {
  try {
    const std::vector<uint32_t>& Scope = FShown.Vectorscope;  // 512 x 512
    if (!S.Vectorscope || Scope.size() != 512u * 512u || FVectorscopeLabel->height() <= 10) return;
    // The marks go onto a copy of the computed picture.
    TOwnedImage<TImage32> V;
    if (!V.Image.Alloc(512, 512)) return;
    std::memcpy(V.Image.Pixels, Scope.data(), Scope.size() * sizeof(uint32_t));
    TRawBitmap Bitmap(512, 512, pf32bit);
    V.Image.CopyTo(Bitmap);
    // The zoom 0 or 1 gives gain 1 or 2; a drag total of 60 gives angle 0.3.
    const float Gain = float(S.VectorscopeZoom + 1), Angle = float(S.VectorscopeDrag) / 200.0f;
    auto Mark = [&](uint32_t TColor, uint32_t MarkColour) {
      // Red is the lowest byte of the colour passed in.
      VectorscopeDrawMark(Bitmap, S.VectorscopeMode, int32_t(TColor & 255u), int32_t((TColor >> 8) & 255u),
                          int32_t((TColor >> 16) & 255u), MarkColour, Gain, Angle);
    };
    for (const TColorSwatch& W : Swatches.Items) {
      // Global swatches always mark Color1; local ones mark Color2, and only when
      // SwatchesOnVectorscope is set.
      if (W.Global())
        Mark(W.Color1, 0xFFFFFF);
      else if (SwatchesOnVectorscope)
        Mark(W.Color2, 0x00FFFF);
    }
    // The picker colour has red in bits 16..23, so it is converted first.
    if (FHasPicker) Mark(BGRAToColor(FPickerAfter), 0xFFFFFF);
    V.Image.CopyFrom(Bitmap);
    FMarkedVectorscope = QImageOver(V.Image).copy();
    FVectorscopeLabel->setPixmap(QPixmap::fromImage(FMarkedVectorscope));
  } catch (...) {
    ErrorMessageProc("Exception in DrawVectorscopeMarks");
  }
}

// A hidden statistics panel skips the text and the shapes.
void TAnalyzerWindow::DrawStatistics(const TAnalyzerSettings& S) {
  FStatisticsPanel->setVisible(S.LutStatistics);
  if (!S.LutStatistics) return;
  FStatisticsLabel->setText(QString::fromStdString(FShown.LutStatisticsText));
  PaintShape(FMaxAmplShape, FShown.MaxAmplificationColor);
  PaintShape(FCastShape, FShown.CastColor);
  UpdateVariability();
}

void TAnalyzerWindow::UpdateVariability() {
  // Needs the statistics view, a picked colour and a LUT.
  if (!StatisticsCheck->isChecked() || !FHasPicker) return;
  const T3DLut* L = MainLut();
  if (L == nullptr) return;
  // Each name keeps its value on its line: the spaces after a colon do not break.
  QString Line = QString::fromStdString(LutVariabilityText(*L, FPickerBefore));
  // Starts at 1 because each character looks at the one before. A space after a no-break space
  // changes too, so every space of a run after a colon holds: "a:  5" keeps both spaces
  // unbreakable.
  for (qsizetype I = 1; I < Line.size(); ++I)
    if (Line[I] == ' ' && (Line[I - 1] == ':' || Line[I - 1] == QChar(0x00A0))) Line[I] = QChar(0x00A0);
  FVariabilityLabel->setText(Line);
  PaintShape(FVariabilityShape, BGRAToColor(FPickerAfter));
}

std::string TAnalyzerWindow::GradientText(size_t Index) const {
  // An index past the captions gives an empty string.
  return Index < FGradientTexts.size() ? FGradientTexts[Index]->text().toStdString() : std::string();
}

std::string TAnalyzerWindow::StatisticsText() const { return FStatisticsLabel->text().toStdString(); }
std::string TAnalyzerWindow::VariabilityText() const { return FVariabilityLabel->text().toStdString(); }

// ---- swatches

int32_t TAnalyzerWindow::IndexOfSwatch(const QWidget* Watch) const {
  // Linear search; -1 for any widget that is not a watch, which eventFilter relies on.
  for (size_t I = 0; I < FSwatchWatches.size(); ++I)
    if (FSwatchWatches[I] == Watch) return int32_t(I);
  return -1;
}

void TAnalyzerWindow::SyncSwatches() {
  while (FSwatchWatches.size() > Swatches.Items.size()) {
    // deleteLater defers destruction to the event loop, which matters when the call came from that
    // watch's own handler; hide removes it from view at once.
    FSwatchWatches.back()->deleteLater();
    FSwatchWatches.back()->hide();
    FSwatchWatches.pop_back();
  }
  // The readout mode is clamped to 0..1 and given only to new watches.
  const int32_t Format = std::clamp(FSession.Preferences().DefaultPickerMode, 0, 1);
  while (FSwatchWatches.size() < Swatches.Items.size()) {
    auto* W = new TVelColorWatch(FSwatchPanel);
    W->setCursor(Qt::SplitHCursor);
    W->Watch.SetTextMode(Format);
    W->OnMouseDown = [this](QWidget* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
      // A press on a plate drags its colour, not the swatch.
      FSwatchDrag = -1;
      const int32_t I = IndexOfSwatch(Sender);
      if (I < 0 || !OnSwatchColorDown) return;
      // A copy of the swatch is passed to the handler with its global flag, after focusing the
      // watch.
      const TColorSwatch C = Swatches.Items[size_t(I)];
      Sender->setFocus();
      OnSwatchColorDown(C.Color1, C.Global(), Button, Shift, X, Y);
    };
    W->OnMouseMove = [this](QWidget* Sender, TShiftState Shift, int32_t X, int32_t Y) {
      const int32_t I = IndexOfSwatch(Sender);
      if (I >= 0 && OnSwatchColorMove) OnSwatchColorMove(Swatches.Items[size_t(I)].Color1, Shift, X, Y);
    };
    W->OnMouseUp = [this](QWidget*, TMouseButton, TShiftState, int32_t, int32_t) {
      if (OnSwatchColorUp) OnSwatchColorUp();
    };
    W->OnDeleteColorWatch = [this](QWidget* Sender) {
      const int32_t I = IndexOfSwatch(Sender);
      if (I < 0) return;
      // With the command key, this swatch and every later one go; otherwise only this one.
      if (IsCommandKeyDown())
        DeleteColorSwatchesFrom(size_t(I));
      else
        DeleteColorSwatch(size_t(I));
    };
    // With Shift every swatch takes the readout a watch switched to.
    W->Watch.OnModeSwitch = [this, W](void*) {
      // Without Shift only the clicked watch changes its readout.
      if (!IsShiftKeyDown()) return;
      for (TVelColorWatch* Other : FSwatchWatches)
        if (Other != W) {
          Other->Watch.SetTextMode(W->Watch.TextMode);
          Other->Watch.SetShowDeltas(W->Watch.ShowDeltas);
        }
    };
    W->Watch.OnStatusChange = [this, W](void*) {
      const int32_t I = IndexOfSwatch(W);
      // The list toggles the status; the resync then writes it back to the watch.
      if (I >= 0) ToggleSwatchStatus(size_t(I));
    };
    // Lets eventFilter see the watch's mouse events for reordering by drag.
    W->installEventFilter(this);
    W->show();
    FSwatchWatches.push_back(W);
  }
  for (size_t I = 0; I < FSwatchWatches.size(); ++I) {
    TVelColorWatch* W = FSwatchWatches[I];
    const TColorSwatch& C = Swatches.Items[I];
    const bool Local = !C.Global();
    // The watch's own status click toggled it already; the list decides.
    W->Watch.Status = C.Status;
    // A local swatch shows its second plate and numbers; a global one shows neither.
    W->Watch.ShowSecondColorPlate = Local;
    W->Watch.SetShowSecondNumbers(Local);
    W->Watch.SetColor1(int32_t(C.Color1));
    W->Watch.SetColor2(int32_t(C.Color2));
    W->Watch.UpdateText();
    W->update();
  }
  ArrangeColorSwatches();
}

// Places the watches for the viewport's width. The panel is one or two SwatchWidth columns wide,
// two from SwatchTwoColumnWidth on, and at least 1 pixel high.
void TAnalyzerWindow::ArrangeColorSwatches() {
  if (FSwatchScroll == nullptr) return;
  const int32_t Width = FSwatchScroll->viewport()->width();
  const TSwatchLayout L = kromel::ArrangeColorSwatches(Swatches.Items, Width);
  for (size_t I = 0; I < FSwatchWatches.size() && I < L.Bounds.size(); ++I) {
    const TSwatchBounds& B = L.Bounds[I];
    FSwatchWatches[I]->setGeometry(B.Left, B.Top, B.Width, B.Height);
  }
  FNoSwatchesLabel->setVisible(L.Caption);
  const int32_t Columns = Width >= SwatchTwoColumnWidth ? 2 : 1;
  FSwatchPanel->resize(SwatchWidth * Columns, std::max(L.Height, 1));
}

// The one path after any swatch-list change: watches re-synced, panels re-laid since the swatch
// rows change the layout's height, the gradient and marks redrawn, then the listener told.
void TAnalyzerWindow::SwatchesChanged() {
  SyncSwatches();
  ArrangePanels();
  if (isVisible()) DrawGradient();
  if (!Quiet() && isVisible()) DrawVectorscopeMarks(FSession.Analyzer.Settings());
  if (OnSwatchesChanged) OnSwatchesChanged();
}

void TAnalyzerWindow::AddColorSwatch(uint32_t Color, bool Global) {
  Swatches.Add(Color, Global, MainLut());
  // Switching the view on fires toggled and so SettingsChanged.
  if (!SwatchesCheck->isChecked()) SwatchesCheck->setChecked(true);
  SwatchesChanged();
  // Scrolls to the bottom so the new swatch, the last one, is in view.
  FSwatchScroll->verticalScrollBar()->setValue(FSwatchScroll->verticalScrollBar()->maximum());
  if (!FSwatchWatches.empty()) FSwatchScroll->ensureWidgetVisible(FSwatchWatches.back(), 0, 0);
}

void TAnalyzerWindow::ClearColorSwatches() {
  Swatches.Clear();
  SwatchesChanged();
}

void TAnalyzerWindow::DeleteColorSwatch(size_t Index) {
  // Nothing happens for an index without a watch or when the list refuses the delete.
  if (Index >= FSwatchWatches.size() || !Swatches.Delete(Index)) return;
  // The watch hides itself after its delete event; it goes once idle.
  FSwatchWatches[Index]->deleteLater();
  // Removing this exact watch, rather than letting SyncSwatches trim the last one, keeps the other
  // watches' own readout state with their swatches.
  FSwatchWatches.erase(FSwatchWatches.begin() + std::ptrdiff_t(Index));
  SwatchesChanged();
}

void TAnalyzerWindow::DeleteColorSwatchesFrom(size_t Index) {
  // SyncSwatches then trims the surplus watches from the back.
  if (!Swatches.DeleteFrom(Index)) return;
  SwatchesChanged();
}

void TAnalyzerWindow::SwapSwatchKinds() {
  Swatches.SwapKinds(MainLut());
  SwatchesChanged();
}

void TAnalyzerWindow::SortSwatchesByLuminance() {
  Swatches.SortByLuminance();
  SwatchesChanged();
}

void TAnalyzerWindow::ToggleSwatchStatus(size_t Index) {
  if (!Swatches.ToggleStatus(Index, MainLut())) return;
  SwatchesChanged();
}

bool TAnalyzerWindow::LoadColorSwatches(const std::string& FileName) {
  TSwatchList::TLoadResult R = TSwatchList::TLoadResult::Failed;
  {
    // One refresh at the end.
    FLoadingSwatches = true;
    struct TDone {
      bool& Flag;
      // Clears the flag on leaving the block, even when Load throws.
      ~TDone() { Flag = false; }
    } Done{FLoadingSwatches};
    R = Swatches.Load(FileName, MainLut(), FSession.RecentSwatches);
  }
  // Any result but Loaded still re-syncs the watches, then returns false.
  if (R != TSwatchList::TLoadResult::Loaded) {
    SwatchesChanged();
    return false;
  }
  if (!SwatchesCheck->isChecked()) SwatchesCheck->setChecked(true);
  SwatchesChanged();
  return true;
}

bool TAnalyzerWindow::SaveColorSwatches(const std::string& FileName, bool IncludeLocal) {
  // Only saves the list; the window does not change.
  return Swatches.Save(FileName, IncludeLocal, FSession.RecentSwatches);
}

// Handles only mouse press, move and release on watches, tracking a drag that reorders the list.
// Every event, handled or not, ends in the base class's filter.
bool TAnalyzerWindow::eventFilter(QObject* Watched, QEvent* Event) {
  auto* W = qobject_cast<QWidget*>(Watched);
  const int32_t Index = W != nullptr ? IndexOfSwatch(W) : -1;
  const QEvent::Type Type = Event->type();
  if (Index < 0 || (Type != QEvent::MouseButtonPress && Type != QEvent::MouseMove &&
                    Type != QEvent::MouseButtonRelease))
    return TKromelWindow::eventFilter(Watched, Event);
  auto* Mouse = static_cast<QMouseEvent*>(Event);
  switch (Type) {
    case QEvent::MouseButtonPress:
      // Only the left button starts a drag; the watch's own press handler may reset it.
      if (Mouse->button() == Qt::LeftButton) FSwatchDrag = Index;
      break;
    case QEvent::MouseMove: {
      // A move with no drag or a stale index does nothing.
      if (FSwatchDrag < 0 || FSwatchDrag >= int32_t(FSwatchWatches.size())) break;
      Guarded("ColorSwatchMouseMove", [&] {
        // The swatch under the point 10 pixels inside the dragged one's left
        // edge, at the mouse's height.
        const QWidget* Dragged = FSwatchWatches[size_t(FSwatchDrag)];
        // The probe is 10 pixels inside the dragged watch's left edge, at the mouse's height in
        // panel coordinates.
        const QPoint At(Dragged->x() + 10, W->mapTo(FSwatchPanel, Mouse->position().toPoint()).y());
        int32_t Target = -1;
        for (size_t I = 0; I < FSwatchWatches.size(); ++I)
          if (FSwatchWatches[I]->geometry().contains(At)) Target = int32_t(I);
        // When no watch contains the probe, a point above the dragged watch means the first place,
        // otherwise the last.
        if (Target < 0) Target = At.y() < Dragged->y() ? 0 : int32_t(FSwatchWatches.size()) - 1;
        const int32_t Old = FSwatchDrag;
        FSwatchDrag = Swatches.DragTo(FSwatchDrag, std::max(Target, 0));
        // DragTo returns the new index; the watches re-sync only when it moved.
        if (FSwatchDrag != Old) SwatchesChanged();
      });
      break;
    }
    case QEvent::MouseButtonRelease:
      // Any release ends the drag.
      FSwatchDrag = -1;
      break;
    default:
      break;
  }
  return TKromelWindow::eventFilter(Watched, Event);
}

}  // namespace kromel
