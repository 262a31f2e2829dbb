#include "windows/analyzer_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QScrollBar>
#include <QGridLayout>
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
#include "session/session_root.h"
#include "widgets/vel_widget.h"
#include "widgets/guarded.h"

namespace kromel {

namespace {

constexpr int32_t HistogramWidth = 256, HistogramHeight = 100;
constexpr int32_t WaveformWidth = 256, WaveformHeight = 201;
constexpr int32_t VectorscopeShown = 256;

QImage PictureOf(const std::vector<uint32_t>& Pixels, int32_t W, int32_t H) {
  if (W <= 0 || H <= 0 || Pixels.size() < size_t(W) * size_t(H)) return {};
  return QImage(reinterpret_cast<const uchar*>(Pixels.data()), W, H, W * 4, QImage::Format_RGB32)
      .copy();
}

TSample32 SampleView(std::vector<float>& V) {
  TSample32 S;
  S.Count = int64_t(V.size());
  S.Data = V.data();
  return S;
}

// "R G B" of a TColor (red lowest).
std::string ChannelsText(uint32_t Color) {
  char Buf[48];
  std::snprintf(Buf, sizeof(Buf), "%u %u %u", Color & 255u, (Color >> 8) & 255u, (Color >> 16) & 255u);
  return Buf;
}

// A TColor as a shape's brush.
void PaintShape(QLabel* Label, uint32_t Color) {
  QImage Plate(Label->width(), Label->height(), QImage::Format_RGB32);
  Plate.fill(QColorOf(Color));
  Label->setPixmap(QPixmap::fromImage(Plate));
}

void PaintSwatch(QLabel* Label, const char* Name, uint32_t Color, uint32_t Second) {
  QImage Plate(64, 24, QImage::Format_RGB32);
  Plate.fill(QColorOf(Second));
  QPainter(&Plate).fillRect(0, 0, 32, 24, QColorOf(Color));
  Label->setPixmap(QPixmap::fromImage(Plate));
  Label->setToolTip(QString::fromStdString(_(Name) + std::string(": ") + ChannelsText(Color)));
}

}  // namespace

TAnalyzerWindow::TAnalyzerWindow(TSessionRoot& Root, QWidget* Parent)
    : TKromelWindow(Root, N_("Analyzer"), "Analyzer", Parent, Qt::Tool), FSession(*Root.Session) {
  setObjectName("AnalyzerWindow");
  // The panels scroll when the window is shorter than they are.
  auto* Outer = new QVBoxLayout(this);
  Outer->setContentsMargins(0, 0, 0, 0);
  auto* Scroll = new QScrollArea(this);
  FPanelsScroll = Scroll;
  Scroll->setObjectName("AnalyzerPanels");
  Scroll->setWidgetResizable(true);
  Scroll->setFrameShape(QFrame::NoFrame);
  Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* Content = new QWidget();
  auto* Layout = new QVBoxLayout(Content);
  auto* Switches = new QGridLayout();
  auto Check = [this](const char* Text, bool On) {
    auto* C = new QCheckBox(this);
    SetTranslatedText(C, Text);
    C->setChecked(On);
    ConnectGuarded(C, &QCheckBox::toggled, "AnalyzerSwitchClick", [this] { SettingsChanged(); });
    return C;
  };
  auto Combo = [this](std::initializer_list<const char*> Items) {
    auto* C = new QComboBox(this);
    for (const char* I : Items) AddTranslatedItem(C, I);
    ConnectGuarded(C, &QComboBox::currentIndexChanged, "AnalyzerModeRadioGroupChange",
                   [this] { SettingsChanged(); });
    return C;
  };
  HistogramCheck = Check(N_("Histogram"), true);
  WaveformCheck = Check(N_("Waveform"), true);
  VectorscopeCheck = Check(N_("Vectorscope"), true);
  AveragesCheck = Check(N_("Averages"), true);
  ParadeCheck = Check(N_("Parade"), false);
  HistogramKindCombo =
      Combo({N_("RGB"), N_("Saturation"), N_("Luminance"), N_("Saturation by luminance"), N_("Hue")});
  SourceCombo = Combo({N_("Image"), N_("Ref.")});
  MaskCombo = Combo({N_("Full"), N_("Inside"), N_("Outside")});
  SwatchesCheck = Check(N_("Color Swatches"), false);
  StatisticsCheck = Check(N_("3DLUT Statistics"), false);
  Switches->addWidget(HistogramCheck, 0, 0);
  Switches->addWidget(HistogramKindCombo, 0, 1);
  Switches->addWidget(WaveformCheck, 1, 0);
  Switches->addWidget(ParadeCheck, 1, 1);
  Switches->addWidget(VectorscopeCheck, 2, 0);
  Switches->addWidget(AveragesCheck, 2, 1);
  Switches->addWidget(SourceCombo, 3, 0);
  Switches->addWidget(MaskCombo, 3, 1);
  Switches->addWidget(SwatchesCheck, 4, 0);
  Switches->addWidget(StatisticsCheck, 4, 1);
  Layout->addLayout(Switches);
  auto Picture = [this](int W, int H) {
    auto* L = new QLabel(this);
    L->setFixedSize(W, H);
    L->setStyleSheet("background: #202020");
    return L;
  };
  FHistogramLabel = Picture(HistogramWidth, HistogramHeight);
  FWaveformLabel = Picture(WaveformWidth, WaveformHeight);
  FVectorscopeLabel = Picture(VectorscopeShown, VectorscopeShown);
  Layout->addWidget(FHistogramLabel);
  Layout->addWidget(FWaveformLabel);
  Layout->addWidget(FVectorscopeLabel);
  auto* Row = new QHBoxLayout();
  for (auto& L : FAverageLabels) {
    L = new QLabel(this);
    L->setFixedSize(64, 24);
    Row->addWidget(L);
  }
  Layout->addLayout(Row);

  // The statistics: the report, its two colours and the variability line
  // with the picked colour.
  FStatisticsPanel = new QWidget(this);
  auto* Stats = new QVBoxLayout(FStatisticsPanel);
  Stats->setContentsMargins(0, 0, 0, 0);
  Stats->setSpacing(3);
  QFont Small = font();
  Small.setPointSizeF(std::max(6.0, Small.pointSizeF() * 0.8));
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
  auto* Variability = new QHBoxLayout();
  FVariabilityShape = new QLabel(FStatisticsPanel);
  FVariabilityShape->setObjectName("AnalyzerStatisticsVariativityColorShape");
  FVariabilityShape->setFixedSize(24, 14);
  Variability->addWidget(FVariabilityShape);
  Variability->addWidget(FVariabilityLabel, 1);
  Stats->addWidget(FStatisticsLabel);
  Stats->addLayout(Shapes);
  Stats->addLayout(Variability);
  FStatisticsPanel->setVisible(false);
  Layout->addWidget(FStatisticsPanel);

  // The swatches: one watch each, placed by the list's layout.
  FSwatchScroll = new QScrollArea(this);
  FSwatchScroll->setObjectName("AnalyzerSwatchesPanel");
  FSwatchScroll->setWidgetResizable(false);
  FSwatchScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Five swatches high; more scroll.
  FSwatchScroll->setFixedHeight(4 * SwatchStep + SwatchHeight + 2 * FSwatchScroll->frameWidth());
  FSwatchPanel = new QWidget();
  FNoSwatchesLabel = new QLabel(FSwatchPanel);
  SetTranslatedText(FNoSwatchesLabel, "No color swatches");
  FNoSwatchesLabel->setGeometry(4, 0, 240, SwatchCaptionHeight);
  FSwatchScroll->setWidget(FSwatchPanel);
  FSwatchScroll->setVisible(false);
  Layout->addWidget(FSwatchScroll);
  Layout->addStretch(1);
  Scroll->setWidget(Content);
  Outer->addWidget(Scroll);
  // Never narrower than the panels with the scroll bar beside them.
  setMinimumWidth(Content->minimumSizeHint().width() + Scroll->verticalScrollBar()->sizeHint().width());
}

TAnalyzerWindow::~TAnalyzerWindow() {
  EndSubscription();
  TAnalyzerSettings S = FSession.Analyzer.Settings();
  S.WindowVisible = false;
  FSession.Analyzer.SetSettings(S);
}

TAnalyzerSettings TAnalyzerWindow::SettingsOfControls() const {
  TAnalyzerSettings S;
  S.WindowVisible = isVisible();
  S.Histogram = HistogramCheck->isChecked();
  S.Waveform = WaveformCheck->isChecked();
  S.Vectorscope = VectorscopeCheck->isChecked();
  S.Averages = AveragesCheck->isChecked();
  S.HistogramKind = THistogramKind(std::clamp(HistogramKindCombo->currentIndex(), 0, 4));
  S.Parade = ParadeCheck->isChecked();
  S.WaveformWidth = WaveformWidth;
  S.WaveformHeight = WaveformHeight;
  S.AnalyzeReference = SourceCombo->currentIndex() == 1;
  S.ShowBefore = ShowBefore;
  S.MaskMode = std::max(0, MaskCombo->currentIndex());
  S.LutStatistics = StatisticsCheck->isChecked();
  return S;
}

void TAnalyzerWindow::SettingsChanged() {
  FSession.Analyzer.SetSettings(SettingsOfControls());
  if (!isVisible()) return;
  if (!FSession.CalcAnalyzer(false)) ErrorMessageProc("Exception in CalcAnalyzer");
  UpdateAnalyzerWindow();
}

void TAnalyzerWindow::SetPickerColour(uint32_t ColourAfter) { SetPickerColours(ColourAfter, ColourAfter); }

void TAnalyzerWindow::SetPickerColours(uint32_t ColourBefore, uint32_t ColourAfter) {
  FPickerBefore = ColourBefore;
  FPickerAfter = ColourAfter;
  FHasPicker = true;
  // The pictures stay; only the marks and the variability line follow.
  if (!isVisible()) return;
  const TAnalyzerSettings S = FSession.Analyzer.Settings();
  DrawHistogram(S);
  DrawVectorscopeMarks(S);
  UpdateVariability();
}

void TAnalyzerWindow::resizeEvent(QResizeEvent* Event) {
  TKromelWindow::resizeEvent(Event);
  ArrangeColorSwatches();
}

void TAnalyzerWindow::contextMenuEvent(QContextMenuEvent* Event) {
  QMenu Menu(this);
  auto Item = [&](const char* Text, auto Fn) {
    QObject::connect(Menu.addAction(QString::fromStdString(_(Text))), &QAction::triggered, this,
                     [Text, Fn] { Guarded(Text, Fn); });
  };
  const char* const Filter = "Color palette (*.aco)|*.aco|*.*|*.*";
  Item(N_("Load color swatches..."), [this] {
    const std::string F = NewOpenFileDialog("*.aco|*.aco|*.*|*.*", {});
    if (!F.empty()) LoadColorSwatches(F);
  });
  Item(N_("Save color swatches..."), [this, Filter] {
    std::string FilterName;
    const std::string F = NewSaveFileDialog(Filter, {}, "swatches.aco", -1, FilterName);
    if (!F.empty()) SaveColorSwatches(F, true);
  });
  Item(N_("Save only reference color swatches..."), [this, Filter] {
    std::string FilterName;
    const std::string F = NewSaveFileDialog(Filter, {}, "reference swatches.aco", -1, FilterName);
    if (!F.empty()) SaveColorSwatches(F, false);
  });
  Item(N_("Add custom color to swatches"), [this] {
    TColor C = 0x808080;
    if (ColorDialogHook() && ColorDialogHook()(C)) AddColorSwatch(C, false);
  });
  Item(N_("Swap Local and Global swatches"), [this] { SwapSwatchKinds(); });
  Item(N_("Sort swatches by luminance"), [this] { SortSwatchesByLuminance(); });
  Item(N_("Clear all color swatches"), [this] { ClearColorSwatches(); });
  Menu.exec(Event->globalPos());
}

void TAnalyzerWindow::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Escape) {
    Event->ignore();
    return;
  }
  TKromelWindow::keyPressEvent(Event);
}

void TAnalyzerWindow::PaintAverages(const TAnalyzerResults& Res) {
  PaintSwatch(FAverageLabels[0], N_("Darkest"), Res.MinColor, 0);
  PaintSwatch(FAverageLabels[1], N_("Average"), Res.AverageColor, AverageGrey(Res.AverageColor));
  PaintSwatch(FAverageLabels[2], N_("Lightest"), Res.MaxColor, 0xFFFFFF);
}

void TAnalyzerWindow::Retranslate() {
  TKromelWindow::Retranslate();
  // The texts composed with values; the statistics report comes with the
  // next computation, asked for once the switch is over.
  if (FShown.Generation != 0) PaintAverages(FShown);
  UpdateVariability();
  if (isVisible() && StatisticsCheck->isChecked())
    QMetaObject::invokeMethod(this, [this] { SettingsChanged(); }, Qt::QueuedConnection);
}

void TAnalyzerWindow::showEvent(QShowEvent* Event) {
  TKromelWindow::showEvent(Event);
  SettingsChanged();
}

void TAnalyzerWindow::hideEvent(QHideEvent* Event) {
  TKromelWindow::hideEvent(Event);
  FSession.Analyzer.SetSettings(SettingsOfControls());
}

void TAnalyzerWindow::DrawHistogram(const TAnalyzerSettings& S) {
  const int32_t R = FHasPicker ? int32_t((FPickerAfter >> 16) & 255u) : -1;
  const int32_t G = FHasPicker ? int32_t((FPickerAfter >> 8) & 255u) : -1;
  const int32_t B = FHasPicker ? int32_t(FPickerAfter & 255u) : -1;
  try {
    FHistogramLabel->setVisible(S.Histogram);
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

void TAnalyzerWindow::UpdateAnalyzerWindow() {
  if (!isVisible() || !FSession.Ready.load() || FSession.UpdateLockCount >= 1 || FSession.CloseRequested)
    return;
  TAnalyzerResults Res = FSession.Analyzer.Results();
  const TAnalyzerSettings S = FSession.Analyzer.Settings();
  // A computation already shown is not drawn again.
  const bool Fresh = Res.Generation != FShown.Generation;
  try {
    FWaveformLabel->setVisible(S.Waveform);
    if (Fresh && S.Waveform && Res.WaveformWidth > 0) {
      FWaveform = PictureOf(Res.Waveform, Res.WaveformWidth, Res.WaveformHeight);
      FWaveformLabel->setPixmap(QPixmap::fromImage(FWaveform));
    }
    FVectorscopeLabel->setVisible(S.Vectorscope);
    if (Fresh && S.Vectorscope && Res.Vectorscope.size() == 512u * 512u) {
      FVectorscope = PictureOf(Res.Vectorscope, 512, 512);
      QImage Shown = FVectorscope.scaled(VectorscopeShown, VectorscopeShown, Qt::IgnoreAspectRatio,
                                         Qt::SmoothTransformation);
      FVectorscopeLabel->setPixmap(QPixmap::fromImage(Shown));
    }
  } catch (...) {
    ErrorMessageProc("Exception in UpdateAnalyzerWindow 2");
  }
  try {
    for (QLabel* L : FAverageLabels) L->setVisible(S.Averages);
    if (Fresh && S.Averages) PaintAverages(Res);
  } catch (...) {
    ErrorMessageProc("Exception in UpdateAnalyzerWindow 3");
  }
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
  FSwatchesStale = true;
  if (!isVisible() || FSession.UpdateLockCount >= 1) return;
  try {
    if (!Swatches.Items.empty()) {
      Swatches.Refresh(MainLut());
      SyncSwatches();
    }
    FSwatchesStale = false;
    UpdateVariability();
  } catch (...) {
    ErrorMessageProc("Exception in UpdateAnalyzerWindow 4");
  }
}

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
    const float Gain = float(S.VectorscopeZoom + 1), Angle = float(S.VectorscopeDrag) / 200.0f;
    auto Mark = [&](uint32_t TColor, uint32_t MarkColour) {
      VectorscopeDrawMark(Bitmap, S.VectorscopeMode, int32_t(TColor & 255u), int32_t((TColor >> 8) & 255u),
                          int32_t((TColor >> 16) & 255u), MarkColour, Gain, Angle);
    };
    for (const TColorSwatch& W : Swatches.Items) {
      if (W.Global())
        Mark(W.Color1, 0xFFFFFF);
      else if (SwatchesOnVectorscope)
        Mark(W.Color2, 0x00FFFF);
    }
    if (FHasPicker) Mark(BGRAToColor(FPickerAfter), 0xFFFFFF);
    V.Image.CopyFrom(Bitmap);
    FMarkedVectorscope = QImageOver(V.Image).copy();
    FVectorscopeLabel->setPixmap(QPixmap::fromImage(FMarkedVectorscope.scaled(
        VectorscopeShown, VectorscopeShown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
  } catch (...) {
    ErrorMessageProc("Exception in DrawVectorscopeMarks");
  }
}

void TAnalyzerWindow::DrawStatistics(const TAnalyzerSettings& S) {
  FStatisticsPanel->setVisible(S.LutStatistics);
  if (!S.LutStatistics) return;
  FStatisticsLabel->setText(QString::fromStdString(FShown.LutStatisticsText));
  PaintShape(FMaxAmplShape, FShown.MaxAmplificationColor);
  PaintShape(FCastShape, FShown.CastColor);
  UpdateVariability();
}

void TAnalyzerWindow::UpdateVariability() {
  if (!StatisticsCheck->isChecked() || !FHasPicker) return;
  const T3DLut* L = MainLut();
  if (L == nullptr) return;
  FVariabilityLabel->setText(QString::fromStdString(LutVariabilityText(*L, FPickerBefore)));
  PaintShape(FVariabilityShape, BGRAToColor(FPickerAfter));
}

std::string TAnalyzerWindow::StatisticsText() const { return FStatisticsLabel->text().toStdString(); }
std::string TAnalyzerWindow::VariabilityText() const { return FVariabilityLabel->text().toStdString(); }

// ---- swatches

int32_t TAnalyzerWindow::IndexOfSwatch(const QWidget* Watch) const {
  for (size_t I = 0; I < FSwatchWatches.size(); ++I)
    if (FSwatchWatches[I] == Watch) return int32_t(I);
  return -1;
}

void TAnalyzerWindow::SyncSwatches() {
  while (FSwatchWatches.size() > Swatches.Items.size()) {
    FSwatchWatches.back()->deleteLater();
    FSwatchWatches.back()->hide();
    FSwatchWatches.pop_back();
  }
  const int32_t Format = std::clamp(FSession.Preferences().DefaultPickerMode, 0, 1);
  while (FSwatchWatches.size() < Swatches.Items.size()) {
    auto* W = new TVelColorWatch(FSwatchPanel);
    W->setCursor(Qt::SplitHCursor);
    W->Watch.SetTextMode(Format);
    W->OnMouseDown = [this](QWidget* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
      const int32_t I = IndexOfSwatch(Sender);
      if (I < 0 || !OnSwatchColorDown) return;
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
      if (IsCommandKeyDown())
        DeleteColorSwatchesFrom(size_t(I));
      else
        DeleteColorSwatch(size_t(I));
    };
    // With Shift every swatch takes the readout a watch switched to.
    W->Watch.OnModeSwitch = [this, W](void*) {
      if (!IsShiftKeyDown()) return;
      for (TVelColorWatch* Other : FSwatchWatches)
        if (Other != W) {
          Other->Watch.SetTextMode(W->Watch.TextMode);
          Other->Watch.SetShowDeltas(W->Watch.ShowDeltas);
        }
    };
    W->Watch.OnStatusChange = [this, W](void*) {
      const int32_t I = IndexOfSwatch(W);
      if (I >= 0) ToggleSwatchStatus(size_t(I));
    };
    W->show();
    FSwatchWatches.push_back(W);
  }
  for (size_t I = 0; I < FSwatchWatches.size(); ++I) {
    TVelColorWatch* W = FSwatchWatches[I];
    const TColorSwatch& C = Swatches.Items[I];
    const bool Local = !C.Global();
    // The watch's own status click toggled it already; the list decides.
    W->Watch.Status = C.Status;
    W->Watch.ShowSecondColorPlate = Local;
    W->Watch.SetShowSecondNumbers(Local);
    W->Watch.SetColor1(int32_t(C.Color1));
    W->Watch.SetColor2(int32_t(C.Color2));
    W->Watch.UpdateText();
    W->update();
  }
  ArrangeColorSwatches();
}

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

void TAnalyzerWindow::SwatchesChanged() {
  SyncSwatches();
  if (FSession.UpdateLockCount == 0 && isVisible()) DrawVectorscopeMarks(FSession.Analyzer.Settings());
  if (OnSwatchesChanged) OnSwatchesChanged();
}

void TAnalyzerWindow::AddColorSwatch(uint32_t Color, bool Global) {
  Swatches.Add(Color, Global, MainLut());
  if (!SwatchesCheck->isChecked()) SwatchesCheck->setChecked(true);
  FSwatchScroll->setVisible(true);
  SwatchesChanged();
  FSwatchScroll->verticalScrollBar()->setValue(FSwatchScroll->verticalScrollBar()->maximum());
  if (!FSwatchWatches.empty()) FSwatchScroll->ensureWidgetVisible(FSwatchWatches.back(), 0, 0);
  // The window's panels scroll to the swatches once the layout has placed them.
  QTimer::singleShot(0, this, [this] {
    if (FSwatchScroll->isVisible()) FPanelsScroll->ensureWidgetVisible(FSwatchScroll, 0, 0);
  });
}

void TAnalyzerWindow::ClearColorSwatches() {
  Swatches.Clear();
  SwatchesChanged();
}

void TAnalyzerWindow::DeleteColorSwatch(size_t Index) {
  if (Index >= FSwatchWatches.size() || !Swatches.Delete(Index)) return;
  // The watch hides itself after its delete event; it goes once idle.
  FSwatchWatches[Index]->deleteLater();
  FSwatchWatches.erase(FSwatchWatches.begin() + std::ptrdiff_t(Index));
  SwatchesChanged();
}

void TAnalyzerWindow::DeleteColorSwatchesFrom(size_t Index) {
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
    // The swatches come in under the update lock: one refresh at the end.
    TKromelSession::TUpdateLock Lock(FSession);
    R = Swatches.Load(FileName, MainLut(), FSession.RecentSwatches);
  }
  if (R != TSwatchList::TLoadResult::Loaded) {
    SwatchesChanged();
    return false;
  }
  if (!SwatchesCheck->isChecked()) SwatchesCheck->setChecked(true);
  FSwatchScroll->setVisible(true);
  SwatchesChanged();
  return true;
}

bool TAnalyzerWindow::SaveColorSwatches(const std::string& FileName, bool IncludeLocal) {
  return Swatches.Save(FileName, IncludeLocal, FSession.RecentSwatches);
}

}  // namespace kromel
