/*
 * Builds the colour chart tool that sits over the main window's preview. TChartGridOverlay draws
 * the root's TColourChartPanel grid as dots and lines, mapping image pixels through the preview's
 * first viewport and its zoom rect, and turns presses and drags into select, toggle and move calls
 * on that panel. TChartTool creates the overlay and the TChartPanelWidget as children of the
 * preview, installs the prompts, the chart file loader and the chart hooks, and subscribes to the
 * session so image and LUT changes recalculate Delta E. All three share the one panel object,
 * whose OnChanged repaints whichever part is visible. The destructor undoes the subscription, the
 * OnChanged link and the loader takeover.
 */
#include "app/pages/chart_panel_view.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "app/view_context.h"
#include "colour/log_gamma.h"
#include "fileio/file_dialogs.h"
#include "fileio/image_metadata.h"
#include "foundation/number_format.h"
#include "foundation/platform_helpers.h"
#include "platform/translate.h"
#include "session/pages/chart_match.h"
#include "session/session_files.h"
#include "session/session_root.h"
#include "session/session_tools.h"
#include "session/session_view_colour.h"
#include "widgets/guarded.h"
#include "widgets/image_with_zoom.h"

namespace kromel {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

// TColor (red lowest) as a Qt colour.
QColor ChartQColour(uint32_t C) { return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF)); }

// A label that answers clicks and double clicks.
class TClickLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // Each receives whether Shift was held. A double click still delivers a press first, so OnClick
  // also runs once for it.
  std::function<void(bool Shift)> OnClick, OnDoubleClick;

 protected:
  // Only left button presses count as clicks.
  void mousePressEvent(QMouseEvent* E) override {
    if (OnClick && E->button() == Qt::LeftButton) OnClick((E->modifiers() & Qt::ShiftModifier) != 0);
  }
  // Unlike the press, a double click with any button is passed on.
  void mouseDoubleClickEvent(QMouseEvent* E) override {
    if (OnDoubleClick) OnDoubleClick((E->modifiers() & Qt::ShiftModifier) != 0);
  }
};

// A colour plate that hands its colour to the colour sources.
class TPlateLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // The plate's colour (TColor) at a press; none: the press does nothing.
  std::function<std::optional<uint32_t>()> Colour;
  // Passed to PlateColourDown with every press; only the reference plate sets it.
  bool Global = false;
  // With no context, presses, moves and releases do nothing.
  TViewContext* Context = nullptr;

 protected:
  // The colour is read once, at the press, and kept in FColour, so the moves and the release of
  // one drag all carry that colour even if the readouts change meanwhile. A right press is
  // reported as mbRight and every other button as mbLeft.
  void mousePressEvent(QMouseEvent* E) override {
    FColour = Colour ? Colour() : std::nullopt;
    if (!FColour || Context == nullptr) return;
    Context->PlateColourDown(*FColour, Global, E->button() == Qt::RightButton ? mbRight : mbLeft,
                            ShiftStateOf(E->modifiers(), E->buttons()), int32_t(E->position().x()),
                            int32_t(E->position().y()));
  }
  // Moves are forwarded only between a press that found a colour and its release.
  void mouseMoveEvent(QMouseEvent* E) override {
    if (FColour && Context != nullptr)
      Context->PlateColourMove(*FColour, ShiftStateOf(E->modifiers(), E->buttons()), int32_t(E->position().x()),
                              int32_t(E->position().y()));
  }
  // Clearing FColour here means later moves without a new press are dropped.
  void mouseReleaseEvent(QMouseEvent*) override {
    if (FColour && Context != nullptr) Context->PlateColourUp();
    FColour.reset();
  }

 private:
  // Empty between drags and when the press found no colour.
  std::optional<uint32_t> FColour;
};

// The all-ones value clears the style sheet so the palette's text colour applies. Any other value
// becomes a CSS colour, e.g. 0x0000FF gives red 255 and "color: #ff0000".
void SetFontColour(QLabel* L, uint32_t C) {
  L->setStyleSheet(C == 0xFFFFFFFFu ? QString() : QStringLiteral("color: %1").arg(ChartQColour(C).name()));
}

// Caption|pattern pairs; N_ only marks them, and _() translates them when a dialog is opened.
constexpr const char* ChartFileFilter = N_("Color chart files (*.cie;*.txt)|*.cie;*.txt|*.*|*.*");
// As the open filter, with a PNG entry for saving the chart as an image.
constexpr const char* ChartSaveFilter =
    N_("Color chart files (*.cie;*.txt)|*.cie;*.txt|Color chart image (*.png)|*.png|*.*|*.*");

}  // namespace

// ---------------------------------------------------------------- overlay

TChartGridOverlay::TChartGridOverlay(TColourChartPanel& Panel, TViewContext& Context, QWidget* Parent)
    : QWidget(Parent), FPanel(Panel), FContext(Context) {
  setObjectName("ColorCheckerDisplacementGridBox");
  // No background is painted, so the preview stays visible beneath the dots.
  setAttribute(Qt::WA_NoSystemBackground);
  // Without tracking, move events arrive only while a button is held.
  setMouseTracking(false);
}

// Maps the centre of an image pixel to the viewport in device pixels, then divides by the device
// pixel ratio. Example: zoom rect Left 100, Right 300 (W 200), viewport Left 10, Width 400, ratio
// 2: X 150 gives 10 + 50.5 × 400 / 200 = 111 device pixels, so 55.5 logical. Without a zoom rect
// or with an empty viewport, image pixels are taken as device pixels. std::max keeps an empty rect
// from dividing by zero.
QPointF TChartGridOverlay::ToWidget(int32_t X, int32_t Y) const {
  const TViewPort& V = FContext.Preview().Layout.ViewPort1;
  const double Ratio = devicePixelRatioF();
  if (V.Zoom == nullptr || V.Width <= 0 || V.Height <= 0) return {X / Ratio, Y / Ratio};
  const TRect& R = V.Zoom->Rect;
  const double W = std::max(1, R.Right - R.Left), H = std::max(1, R.Bottom - R.Top);
  return {(V.Left + (X + 0.5 - R.Left) * V.Width / W) / Ratio, (V.Top + (Y + 0.5 - R.Top) * V.Height / H) / Ratio};
}

// Inverse of ToWidget, without the half-pixel shift, and flooring to the pixel that holds the
// point. Continuing the example: 55.5 logical gives DX 111, so 100 + 101 × 200 / 400 = 150.5,
// which floors to 150, the pixel we started from.
void TChartGridOverlay::ToImage(const QPointF& P, int32_t& X, int32_t& Y) const {
  const TViewPort& V = FContext.Preview().Layout.ViewPort1;
  const double Ratio = devicePixelRatioF();
  const double DX = P.x() * Ratio, DY = P.y() * Ratio;
  if (V.Zoom == nullptr || V.Width <= 0 || V.Height <= 0) {
    X = int32_t(DX), Y = int32_t(DY);
    return;
  }
  const TRect& R = V.Zoom->Rect;
  X = int32_t(std::floor(R.Left + (DX - V.Left) * (R.Right - R.Left) / V.Width));
  Y = int32_t(std::floor(R.Top + (DY - V.Top) * (R.Bottom - R.Top) / V.Height));
}

// Nothing is drawn unless the dots exactly fill Columns × Rows, because At(Col, R) indexes by
// both.
void TChartGridOverlay::paintEvent(QPaintEvent*) {
  const TChartGrid& G = FPanel.Grid;
  if (G.Count() != G.Columns * G.Rows || G.Count() == 0) return;
  QPainter P(this);
  P.setRenderHint(QPainter::Antialiasing);
  // The rows and columns as thin lines, dark under light.
  for (const QColor& C : {QColor(0, 0, 0, 160), QColor(255, 255, 255, 200)}) {
    // The dark colour is the only one with red 0, so it gets the 3 px pen.
    P.setPen(QPen(C, C.red() == 0 ? 3 : 1));
    // Each dot is joined only to its right and lower neighbours, so every segment is drawn once.
    for (int32_t R = 0; R < G.Rows; ++R)
      for (int32_t Col = 0; Col < G.Columns; ++Col) {
        const QPointF A = ToWidget(G.At(Col, R).X, G.At(Col, R).Y);
        if (Col + 1 < G.Columns) P.drawLine(A, ToWidget(G.At(Col + 1, R).X, G.At(Col + 1, R).Y));
        if (R + 1 < G.Rows) P.drawLine(A, ToWidget(G.At(Col, R + 1).X, G.At(Col, R + 1).Y));
      }
  }
  QFont F = font();
  F.setPixelSize(10);
  F.setBold(true);
  P.setFont(F);
  for (int32_t I = 0; I < G.Count(); ++I) {
    const TChartDot& D = G.Dots[size_t(I)];
    const QPointF C = ToWidget(D.X, D.Y);
    // Half sizes: corner dots get 12 px squares, the others 8 px.
    const double S = G.IsCorner(I) ? 6 : 4;
    P.setPen(QPen(Qt::black, 1));
    // A disabled dot is grey and crossed with two white diagonals.
    P.setBrush(D.Enabled ? ChartQColour(D.Colour) : QColor(80, 80, 80));
    P.drawRect(QRectF(C.x() - S, C.y() - S, 2 * S, 2 * S));
    if (!D.Enabled) {
      P.setPen(QPen(Qt::white, 1));
      P.drawLine(C + QPointF(-S, -S), C + QPointF(S, S));
      P.drawLine(C + QPointF(-S, S), C + QPointF(S, -S));
    }
    // The highlight ring lies 4 px outside the square.
    if (D.Highlight) {
      P.setPen(QPen(QColor(255, 40, 40), 2));
      P.setBrush(Qt::NoBrush);
      P.drawEllipse(C, S + 4, S + 4);
    }
    // The selection frame lies 3 px outside the square.
    if (D.Selected) {
      P.setPen(QPen(Qt::white, 2));
      P.setBrush(Qt::NoBrush);
      P.drawRect(QRectF(C.x() - S - 3, C.y() - S - 3, 2 * S + 6, 2 * S + 6));
    }
    // The tag is drawn twice, black shifted by one pixel under white, so it reads on any colour.
    if (!D.Tag.empty()) {
      const QPointF T = C + QPointF(S + 2, -S - 1);
      P.setPen(Qt::black);
      P.drawText(T + QPointF(1, 1), Q(D.Tag));
      P.setPen(Qt::white);
      P.drawText(T, Q(D.Tag));
    }
  }
}

// Picks the dot nearest the press within 10 logical pixels, comparing squared distances against
// 100. A strict < keeps the earlier dot on ties, except that a corner takes a tie. Because BestD
// starts at 100, a corner exactly 10 px away is still picked, while a plain dot needs to be
// closer.
void TChartGridOverlay::mousePressEvent(QMouseEvent* E) {
  const TChartGrid& G = FPanel.Grid;
  int32_t Best = -1;
  double BestD = 10 * 10;
  for (int32_t I = 0; I < G.Count(); ++I) {
    const QPointF C = ToWidget(G.Dots[size_t(I)].X, G.Dots[size_t(I)].Y);
    const double DX = C.x() - E->position().x(), DY = C.y() - E->position().y();
    const double D = DX * DX + DY * DY;
    if (D < BestD || (D == BestD && G.IsCorner(I))) Best = I, BestD = D;
  }
  // A left press away from every dot clears the selection. Other buttons are ignored even near a
  // dot and fall through to the preview.
  if (Best < 0 || E->button() != Qt::LeftButton) {
    if (E->button() == Qt::LeftButton) FPanel.SelectDot(-1, false);
    E->ignore();
    return;
  }
  // Ctrl toggles the dot without starting a drag. Otherwise the dot is selected, with Shift adding
  // to the selection, and it becomes the dragged dot.
  Guarded("ColorCheckerDisplacementGridBoxMouseDown", [&] {
    if (E->modifiers() & Qt::ControlModifier) {
      FPanel.ToggleDotEnabled(Best);
    } else {
      FPanel.SelectDot(Best, (E->modifiers() & Qt::ShiftModifier) != 0);
      FDragged = Best;
    }
  });
  update();
}

// Each move converts the pointer to an image pixel and moves the dot there. The change is reported
// once, on release.
void TChartGridOverlay::mouseMoveEvent(QMouseEvent* E) {
  if (FDragged < 0) return;
  int32_t X = 0, Y = 0;
  ToImage(E->position(), X, Y);
  Guarded("ColorCheckerDisplacementGridBoxChange", [&] { FPanel.MoveDot(FDragged, X, Y); });
  update();
}

// Ends the drag and reports the finished change once through GridChanged.
void TChartGridOverlay::mouseReleaseEvent(QMouseEvent*) {
  if (FDragged < 0) return;
  FDragged = -1;
  Guarded("ColorCheckerDisplacementGridBoxChangeEnd", [&] { FPanel.GridChanged(); });
  update();
}

// ---------------------------------------------------------------- tool

TChartTool::TChartTool(TViewContext& Context, QObject* Parent)
    : QObject(Parent), Panel(*Context.Root().Chart), FContext(Context), FRoot(Context.Root()) {
  setObjectName("ChartTool");
  TImageWithZoom& Preview = Context.Preview();
  // The overlay is created before the panel widget, so the later sibling, the panel, stacks above
  // it.
  FOverlay = new TChartGridOverlay(Panel, Context, &Preview);
  // The overlay covers the whole preview; eventFilter keeps it that way on resizes.
  FOverlay->setGeometry(Preview.rect());
  FOverlay->hide();
  FPanelWidget = new TChartPanelWidget(*this, Context, &Preview);
  FPanelWidget->hide();
  // Watches the preview only for its resize events.
  Preview.installEventFilter(this);
  // Subscribing brings SourceImageChanged and LutCalculated; the destructor unsubscribes.
  FRoot.Session->Subscribe(this);
  // Only the visible part is refreshed or repainted.
  Panel.OnChanged = [this] {
    if (FPanelWidget && FPanelWidget->isVisible()) FPanelWidget->Refresh();
    if (FOverlay && FOverlay->isVisible()) FOverlay->update();
  };
  // The caption serves as both the title and the label. Value is replaced only on OK, and the
  // return value says whether OK was chosen.
  Prompts.Input = [this](const std::string& Caption, std::string& Value) {
    bool Ok = false;
    const QString A = QInputDialog::getText(FContext.DialogParent(), Q(Caption), Q(Caption), QLineEdit::Normal, Q(Value), &Ok);
    if (Ok) Value = A.toStdString();
    return Ok;
  };
  Prompts.OpenChartFile = [] { return NewOpenFileDialog(_(ChartFileFilter), {}); };
  // FilterName receives the chosen filter and is not used afterwards.
  Prompts.SaveChartFile = [] {
    std::string FilterName;
    return NewSaveFileDialog(_(ChartSaveFilter), {}, "chart.cie", -1, FilterName);
  };
  // True only when the user presses OK.
  ConfirmMatch = [this](const std::string& Text) {
    return QMessageBox::warning(FContext.DialogParent(), Q(_("Warning")), Q(Text), QMessageBox::Ok | QMessageBox::Cancel) ==
           QMessageBox::Ok;
  };
  // Yes gives 1, No gives 0, and Cancel or closing the box gives -1.
  Prompts.YesNoCancel = [this](const std::string& Text) {
    const auto B = QMessageBox::question(FContext.DialogParent(), Q(_("Confirmation")), Q(Text),
                                         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    return B == QMessageBox::Yes ? 1 : B == QMessageBox::No ? 0 : -1;
  };
  // A chart file opened or dropped: the chart tool shows it.
  FRootLoader = FRoot.Files->Loaders.ColorChart;
  // On success the chart is loaded into the panel and the chart grid tool becomes active. On
  // failure false is returned and the tool stays as it was. The saved loader is not called from
  // here; the destructor puts it back.
  FRoot.Files->Loaders.ColorChart = [this](const std::string& F) {
    if (!Panel.LoadColorChart(F)) return false;
    FContext.SetTool(ToolChartGrid);
    return true;
  };
  // Both ToolsSynced and UpdateGrid rerun the show-or-hide logic.
  TChartHooks Hooks;
  Hooks.ToolsSynced = [this] { UpdateColorChartGrid(); };
  Hooks.UpdateGrid = [this] { UpdateColorChartGrid(); };
  // The grid is laid out first so the colour pairs match the dots. The hook fails when no pairs
  // come back or when there are fewer of them than dots. An entry is kept only if R's alpha is
  // above zero; the negated test also drops NaN alphas. Each measurement holds S's green value,
  // R's green value made linear by the image profile, and both triplets as text to five decimals.
  Hooks.CollectPatches = [this](std::vector<TChartMeasurement>& Patches, std::string& Exposure) {
    Panel.InitializeGrid();
    TImage128 S, R;
    TBooleanArray N;
    if (!Panel.GetColorChartColorPairs(S, R, N) || S.Size < Panel.Grid.Count()) return false;
    const TImageProfile Profile = FRoot.ViewColour->GetImageColorSpace();
    const auto Text = [](const TBGRAPixel128& P) {
      return FloatToStrD5(P.R) + " " + FloatToStrD5(P.G) + " " + FloatToStrD5(P.B);
    };
    for (int32_t I = 0; I < S.Size; ++I) {
      if (!(R.Data[I].A > 0)) continue;
      Patches.push_back({S.Data[I].G, GammaToLinearByProfile(Profile, R.Data[I].G), Text(S.Data[I]), Text(R.Data[I])});
    }
    // The exposure figure of the photograph's EXIF data (1 without), four decimals.
    Exposure = FloatToStrD4(GetExifExposureInfo(FRoot.Session->ImageBitmap.get(), FIMD_EXIF_EXIF));
    return true;
  };
  // The clipboard text is built from the image's file name; the returned value is the corner text.
  Hooks.CornerDump = [this](std::string& Clipboard) {
    Clipboard = Panel.CommandLineText(FRoot.Session->ImageFileName);
    return Panel.CornerText();
  };
  Context.SetChartHooks(std::move(Hooks));
  // The panel learns the image size before any grid work.
  Panel.SetImageSize(FRoot.Session->Image.Width, FRoot.Session->Image.Height);
}

// OnChanged captures this, so it is cleared here to stop the panel from calling into a destroyed
// tool. The loader taken over in the constructor is restored.
TChartTool::~TChartTool() {
  FRoot.Session->Unsubscribe(this);
  Panel.OnChanged = nullptr;
  FRoot.Files->Loaders.ColorChart = FRootLoader;
}

// Keeps the overlay sized to the preview. It always returns false, so the preview still handles
// every event itself.
bool TChartTool::eventFilter(QObject* Watched, QEvent* Event) {
  if (FOverlay && Watched == FOverlay->parent() && Event->type() == QEvent::Resize)
    FOverlay->setGeometry(FOverlay->parentWidget()->rect());
  return false;
}

// Brings the panel up to date with the before-only display and the current image size. Grid and
// Delta E work depend on both.
void TChartTool::SyncViewState() {
  Panel.ShowBeforeOnly = FContext.ShowsBefore();
  Panel.SetImageSize(FRoot.Session->Image.Width, FRoot.Session->Image.Height);
}

// Returns early if either widget is gone; the QPointers become null when the preview is destroyed
// first. The grid follows the panel's rule for the active tool and the space key. The panel is
// shown for the chart tool, for ToolItem -8, or while pinned.
void TChartTool::UpdateColorChartGrid() {
  if (!FOverlay || !FPanelWidget) return;
  Guarded("UpdateColorChartGrid", [&] {
    const TToolState& T = FRoot.Tools;
    const bool ToolOn = T.Code() == ToolChartGrid;
    // The grid lies on the work image: the reference view and the
    // comparison give way.
    if (ToolOn) FContext.ShowGradedOnly();
    const bool Grid = Panel.GridVisible(ToolOn, IsSpaceKeyDown());
    const bool Shown = ToolOn || T.ToolItem == -8 || Panel.Pinned;
    // This runs before InitializeGrid, so the grid is laid out for the current image size.
    SyncViewState();
    if (Grid) {
      FOverlay->setGeometry(FContext.Preview().rect());
      Panel.InitializeGrid();
      // The overlay is raised first and the panel afterwards, so the panel ends up above the dots.
      FOverlay->raise();
    }
    FOverlay->setVisible(Grid);
    FPanelWidget->setVisible(Shown);
    // A shown panel gets fresh Delta E figures before its readouts are refreshed.
    if (Shown) {
      FPanelWidget->raise();
      Panel.CalculateDeltaE();
      FPanelWidget->Refresh();
    }
  });
}

void TChartTool::Retranslate() {
  if (FPanelWidget) FPanelWidget->Retranslate();
}

// Delta E is recalculated only while the panel is visible.
void TChartTool::SourceImageChanged() {
  Guarded("ChartSourceImageChanged", [&] {
    SyncViewState();
    if (FPanelWidget && FPanelWidget->isVisible()) Panel.CalculateDeltaE();
  });
}

// A failed calculation or a hidden panel leaves the readouts alone.
void TChartTool::LutCalculated(bool Succeeded) {
  if (!Succeeded || !FPanelWidget || !FPanelWidget->isVisible()) return;
  Guarded("CalculateColorCheckerDeltaE", [&] {
    SyncViewState();
    Panel.CalculateDeltaE();
  });
}

// ---------------------------------------------------------------- panel

TChartPanelWidget::TChartPanelWidget(TChartTool& Tool, TViewContext& Context, QWidget* Parent)
    : QFrame(Parent), FTool(Tool), FContext(Context) {
  setObjectName("ColorCheckerGridVelPanel");
  // The palette, filled in behind the widgets, gives a dark translucent frame so the readouts stay
  // readable over the image.
  setAutoFillBackground(true);
  setFrameShape(QFrame::StyledPanel);
  QPalette Pal = palette();
  Pal.setColor(QPalette::Window, QColor(40, 40, 40, 235));
  Pal.setColor(QPalette::WindowText, QColor(230, 230, 230));
  setPalette(Pal);
  auto* L = new QVBoxLayout(this);
  L->setContentsMargins(8, 6, 8, 6);
  L->setSpacing(3);
  FType = new QComboBox(this);
  FType->setObjectName("ColorCheckerTypeComboBox");
  L->addWidget(FType);
  TColourChartPanel& P = Tool.Panel;
  {
    auto* MatchRow = new QHBoxLayout;
    FMode = new QComboBox(this);
    FMode->setObjectName("ColorCheckerMatchingModeComboBox");
    FMatch = new QToolButton(this);
    FMatch->setObjectName("ColorCheckerMatchGlyphSwitch");
    MatchRow->addWidget(FMode, 1);
    MatchRow->addWidget(FMatch);
    L->addLayout(MatchRow);
    // The mode goes straight into the panel; the next Match reads it from there.
    QObject::connect(FMode, QOverload<int>::of(&QComboBox::activated), this,
                     [&P](int I) { P.MatchMode = I; });
    // clicked carries no modifiers, so they are read from the application at click time.
    QObject::connect(FMatch, &QToolButton::clicked, this, [this] {
      const Qt::KeyboardModifiers M = QApplication::keyboardModifiers();
      FTool.Match((M & Qt::ShiftModifier) != 0, (M & Qt::AltModifier) != 0,
                  (M & Qt::ControlModifier) != 0);
    });
  }
  auto* DeltaE = new TClickLabel(this);
  auto* Max = new TClickLabel(this);
  auto* Sel = new TClickLabel(this);
  // All three Delta E labels share one handler, which receives the Shift state.
  for (TClickLabel* Label : {DeltaE, Max, Sel})
    Label->OnClick = [this, &P](bool Shift) {
      Guarded("DeltaELabelClick", [&] { P.DeltaELabelClick(Shift); });
      Refresh();
    };
  FDeltaE = DeltaE, FMaxDeltaE = Max, FSelected = Sel;
  auto* Row = new QHBoxLayout;
  Row->addWidget(FDeltaE);
  Row->addSpacing(10);
  Row->addWidget(FMaxDeltaE, 1);
  L->addLayout(Row);
  auto* SelRow = new QHBoxLayout;
  SelRow->addWidget(FSelected, 1);
  FRefCaption = new QLabel(this);
  FCurCaption = new QLabel(this);
  auto* RefPlate = new TPlateLabel(this);
  auto* CurPlate = new TPlateLabel(this);
  RefPlate->setObjectName("ColorCheckerSelectedColorWatchColor1");
  CurPlate->setObjectName("ColorCheckerSelectedColorWatchColor2");
  // Both plates report to the context; only the reference plate is marked Global.
  RefPlate->Context = CurPlate->Context = &Context;
  RefPlate->Global = true;
  // The reference plate offers a colour only while the selection readouts are shown.
  RefPlate->Colour = [&P]() -> std::optional<uint32_t> {
    if (!P.Readouts.SelectedVisible) return std::nullopt;
    return P.Readouts.ReferencePlate;
  };
  // The sampled colour of the selected patch, before the grade.
  CurPlate->Colour = [&P]() -> std::optional<uint32_t> {
    // The index is checked against the colour array and the data pointer. Each channel is clamped
    // to 0..1, scaled and rounded, then packed with red lowest. Example: R 1.2, G 0.5, B -0.1
    // gives 255, 128 (nearbyint of 127.5 rounds to even), 0, so 0x0080FF.
    const int32_t I = P.SelectedPatch();
    if (I < 0 || I >= P.SourceColors.Size || P.SourceColors.Data == nullptr) return std::nullopt;
    const TBGRAPixel128& S = P.SourceColors.Data[I];
    const auto Byte = [](float V) { return uint32_t(std::nearbyint(std::clamp(V, 0.0f, 1.0f) * 255)); };
    return Byte(S.R) | Byte(S.G) << 8 | Byte(S.B) << 16;
  };
  FRefPlate = RefPlate;
  FCurPlate = CurPlate;
  for (QLabel* Plate : {FRefPlate, FCurPlate}) {
    Plate->setFixedSize(22, 14);
    Plate->setAutoFillBackground(true);
  }
  SelRow->addWidget(FRefCaption);
  SelRow->addWidget(FRefPlate);
  SelRow->addWidget(FCurCaption);
  SelRow->addWidget(FCurPlate);
  L->addLayout(SelRow);
  FNoise = new QLabel(this);
  FContrast = new QLabel(this);
  L->addWidget(FNoise);
  L->addWidget(FContrast);
  auto* Exposure = new TClickLabel(this);
  auto* Deviation = new TClickLabel(this);
  // A double click on either label sets the exposure from the chart, passing Shift.
  for (TClickLabel* Label : {Exposure, Deviation})
    Label->OnDoubleClick = [this, &P](bool Shift) {
      Guarded("ColorCheckerExposureLabelDblClick", [&] { P.SetExposureFromChart(Shift); });
      Refresh();
    };
  FExposure = Exposure, FDeviation = Deviation;
  L->addWidget(FExposure);
  L->addWidget(FDeviation);
  auto* Neutral = new TClickLabel(this);
  // Shift is ignored here.
  Neutral->OnClick = [this, &P](bool) {
    Guarded("ColorChartPatchNeutralLabelClick", [&] { P.ToggleNeutral(); });
    Refresh();
  };
  FNeutral = Neutral;
  L->addWidget(FNeutral);
  auto* Buttons = new QHBoxLayout;
  // Buttons are added to the row in creation order; the stretch before Close pushes it to the
  // right.
  const auto Button = [&](const char* Name, const QString& Text) {
    auto* B = new QToolButton(this);
    B->setObjectName(Name);
    B->setText(Text);
    Buttons->addWidget(B);
    return B;
  };
  FRotateCW = Button("ColorCheckerRotateCWGlyphSwitch", QStringLiteral("\u21BB"));
  FRotateCCW = Button("ColorCheckerRotateCCWGlyphSwitch", QStringLiteral("\u21BA"));
  FReset = Button("ColorCheckerGridEditResetGlyphSwitch", QString());
  FPin = Button("ColorCheckerPanelPinGlyphSwitch", QStringLiteral("\u2020"));
  FPin->setCheckable(true);
  FMenuButton = Button("ColorChartPopupMenuGlyphSwitch", QStringLiteral("\u2026"));
  Buttons->addStretch(1);
  FClose = Button("ColorCheckerGridEditDoneGlyphSwitch", QString());
  L->addLayout(Buttons);
  QObject::connect(FRotateCW, &QToolButton::clicked, this, [&P] { P.Rotate(1); });
  QObject::connect(FRotateCCW, &QToolButton::clicked, this, [&P] { P.Rotate(-1); });
  // The reset layout is reported like the end of a drag.
  QObject::connect(FReset, &QToolButton::clicked, this, [&P] {
    P.ResetLayout();
    P.GridChanged();
  });
  // Rerunning the visibility logic hides the unpinned panel when the chart tool is not active.
  QObject::connect(FPin, &QToolButton::toggled, this, [this, &P](bool On) {
    P.Pinned = On;
    FTool.UpdateColorChartGrid();
  });
  QObject::connect(FClose, &QToolButton::clicked, this, [this] { FContext.SetTool(ToolMovePoint); });
  QObject::connect(FMenuButton, &QToolButton::clicked, this, [this] { ShowPopup(); });

  // Built once. Retranslate sets its texts, and ShowPopup renews the shift caption each time the
  // menu opens.
  FPopup = new QMenu(this);
  FPopup->setObjectName("ColorChartPopupMenu");
  FShiftItem = FPopup->addAction(QString());
  // The box starts from the current shift to two decimals. A missing Input prompt is treated like
  // a cancel, so SetExposureShiftText is always called.
  QObject::connect(FShiftItem, &QAction::triggered, this, [this, &P] {
    std::string Answer = FloatToStrD2(P.ExposureShift);
    // A cancelled box answers the shift as it is, to two decimals.
    if (!FTool.Prompts.Input || !FTool.Prompts.Input(_("Enter color chart exposure shift"), Answer))
      Answer = FloatToStrD2(P.ExposureShift);
    P.SetExposureShiftText(Answer);
  });
  FAutoExposure = FPopup->addAction(QString());
  FTags = FPopup->addAction(QString());
  FMarkBig = FPopup->addAction(QString());
  // Their checks are set from the panel in Refresh, with signals blocked.
  for (QAction* A : {FAutoExposure, FTags, FMarkBig}) A->setCheckable(true);
  QObject::connect(FAutoExposure, &QAction::toggled, this, [&P](bool On) { P.SetAutoPreserveExposure(On); });
  QObject::connect(FTags, &QAction::toggled, this, [&P](bool On) { P.SetShowTags(On); });
  QObject::connect(FMarkBig, &QAction::toggled, this, [&P](bool On) { P.SetMarkBigDeltaE(On); });
  QMenu* White = FPopup->addMenu(QString());
  FWhiteMenu = White->menuAction();
  // The group makes the three white points exclusive; D50 starts checked.
  auto* Group = new QActionGroup(this);
  const TChartWhitePoint Points[3] = {TChartWhitePoint::D50, TChartWhitePoint::D60, TChartWhitePoint::D65};
  for (int32_t I = 0; I < 3; ++I) {
    FWhite[I] = White->addAction(QString::fromLatin1(I == 0 ? "D50" : I == 1 ? "D60" : "D65"));
    FWhite[I]->setCheckable(true);
    Group->addAction(FWhite[I]);
    // Each action captures its own point by value.
    QObject::connect(FWhite[I], &QAction::triggered, this, [&P, Point = Points[I]] { P.SetWhitePoint(Point); });
  }
  FWhite[0]->setChecked(true);
  FPopup->addSeparator();
  FSampleBlacks = FPopup->addAction(QString());
  FSampleWhites = FPopup->addAction(QString());
  FApplyCompensation = FPopup->addAction(QString());
  FSampleBlacks->setObjectName("MenuChartSampleblacks");
  FSampleWhites->setObjectName("MenuChartSamplewhites");
  FApplyCompensation->setObjectName("ChartApplyBlackWhitecompensationtoimage");
  // Hidden here; ShowPopup shows them only while the experimental mode is on.
  for (QAction* A : {FSampleBlacks, FSampleWhites, FApplyCompensation}) A->setVisible(false);
  QObject::connect(FSampleBlacks, &QAction::triggered, this, [&P] {
    Guarded("MenuChartSampleblacksClick", [&] { P.SampleCompensation(false); });
  });
  QObject::connect(FSampleWhites, &QAction::triggered, this, [&P] {
    Guarded("MenuChartSamplewhitesClick", [&] { P.SampleCompensation(true); });
  });
  QObject::connect(FApplyCompensation, &QAction::triggered, this, [&P] {
    Guarded("ChartApplyBlackWhitecompensationtoimageClick", [&] { P.ApplyCompensationToImage(); });
  });
  FAddSwatches = FPopup->addAction(QString());
  QObject::connect(FAddSwatches, &QAction::triggered, this, [this, &P] {
    Guarded("ColorCheckerGridEditAddWatchGlyphSwitchClick", [&] {
      // Shift is read when the item is triggered. The Analyzer window opens only when adding
      // returns true.
      if (P.AddColorsToSwatches(FContext.Root().Swatches, IsShiftKeyDown(), FTool.Prompts))
        FContext.OpenWindow("Analyzer");
    });
  });
  // activated fires only on a user's choice, not on setCurrentIndex from Refresh.
  QObject::connect(FType, QOverload<int>::of(&QComboBox::activated), this, [this](int I) { TypeChanged(I); });
  // Fills the combo items and every text, and ends with a Refresh.
  Retranslate();
}

// W is a QPointer because the panel widget may be destroyed while the match runs. The button is
// disabled for the run so a second click cannot start another. The matrix is estimated unless
// Shift, Alt and Command are all held. Afterwards the button is enabled again, Delta E is
// recalculated, and the panel refreshed. Done stays false unless Run returns true.
bool TChartTool::Match(bool Shift, bool Alt, bool Command) {
  QPointer<TChartPanelWidget> W = FPanelWidget;
  QToolButton* Button = W ? W->MatchButton() : nullptr;
  if (Button != nullptr) Button->setEnabled(false);
  bool Done = false;
  Guarded("ColorCheckerMatchGlyphSwitchClick", [&] {
    TChartMatch M(*FRoot.Presets, Panel, FRoot.Swatches.Items, FRoot.Settings.Preferences);
    M.Mode = Panel.MatchMode;
    M.Shift = Shift;
    M.EstimateMatrix = !(Shift && Alt && Command);
    M.ExperimentalMode = FContext.Keys().ExperimentalMode;
    M.ExtendedCurvesMode = FContext.Keys().ExtendedCurvesMode;
    M.ExperimentalSteps = FContext.Keys().ExperimentalSteps;
    M.Progress = FRoot.Session->Progress;
    M.Confirm = ConfirmMatch;
    // The Delta E label says how far the fit is.
    M.OnProgressText = [W](const std::string& Text) {
      if (!W) return;
      QMetaObject::invokeMethod(
          W, [W, T = Q(Text)] { if (W) W->DeltaELabel()->setText(T); }, Qt::QueuedConnection);
    };
    Done = M.Run();
  });
  // Whatever happened, the button answers again.
  if (W && W->MatchButton() != nullptr) W->MatchButton()->setEnabled(true);
  Guarded("CalculateColorCheckerDeltaE", [&] { Panel.CalculateDeltaE(); });
  if (W) W->Refresh();
  return Done;
}

// The chart type is chosen with the tool's prompts and the Shift state, then visibility is worked
// out again for the new grid.
void TChartPanelWidget::TypeChanged(int32_t Index) {
  TColourChartPanel& P = FTool.Panel;
  Guarded("ColorCheckerTypeComboBoxChange", [&] {
    P.SelectChartType(Index, FTool.Prompts, IsShiftKeyDown());
    FTool.UpdateColorChartGrid();
  });
  Refresh();
}

// Opens the menu below the button's bottom-left corner.
void TChartPanelWidget::ShowPopup() {
  FShiftItem->setText(Q(FTool.Panel.ExposureShiftCaption()));
  const bool Experimental = FContext.Keys().ExperimentalMode;
  for (QAction* A : {FSampleBlacks, FSampleWhites, FApplyCompensation}) A->setVisible(Experimental);
  FPopup->popup(FMenuButton->mapToGlobal(QPoint(0, FMenuButton->height())));
}

// A language change rewords everything through Retranslate.
void TChartPanelWidget::changeEvent(QEvent* Event) {
  QFrame::changeEvent(Event);
  if (Event->type() == QEvent::LanguageChange) Retranslate();
}

// The combos are rebuilt under signal blockers. The mode items come from one translated,
// semicolon-separated string, and the mode index is restored from the panel; the type index is
// restored by the closing Refresh.
void TChartPanelWidget::Retranslate() {
  {
    const QSignalBlocker Block(FType);
    FType->clear();
    for (int32_t I = 0; I < ChartItemCount; ++I) FType->addItem(Q(_(ChartTypeCaption(I))));
  }
  {
    const QSignalBlocker Block(FMode);
    FMode->clear();
    for (const QString& Item : Q(_(ChartMatchModeItems)).split(';')) FMode->addItem(Item);
    FMode->setCurrentIndex(FTool.Panel.MatchMode);
  }
  FMode->setToolTip(Q(_("Matching method")));
  FMatch->setText(Q(_("Match")));
  FMatch->setToolTip(Q(_("Match source colors to reference with the selected matching method")));
  FSampleBlacks->setText(Q(_("Sample blacks")));
  FSampleWhites->setText(Q(_("Sample whites")));
  FApplyCompensation->setText(Q(_("Apply Black/White compensation to image")));
  FRotateCW->setToolTip(Q(_("Rotate color chart CW")));
  FRotateCCW->setToolTip(Q(_("Rotate color chart CCW")));
  FReset->setText(Q(_("Reset")));
  FReset->setToolTip(Q(_("Reset the grid layout")));
  FPin->setToolTip(Q(_("Pin panel to stay on top while using other tools")));
  FMenuButton->setToolTip(Q(_("More chart commands")));
  FClose->setText(Q(_("Close")));
  FClose->setToolTip(Q(_("Close Color Checker matching toolbar")));
  FRefCaption->setText(Q(_("Ref:")));
  FCurCaption->setText(Q(_("Cur:")));
  FAutoExposure->setText(Q(_("Auto preserve exposure")));
  FTags->setText(Q(_("Show patches tags")));
  FMarkBig->setText(Q(_("Mark patches with big Delta E")));
  FWhiteMenu->setText(Q(_("White point...")));
  FAddSwatches->setText(Q(_("Add colors to swatches")));
  // The readouts are worded by the panel: read again in the new language.
  if (isVisible()) Guarded("CalculateColorCheckerDeltaE", [&] { FTool.Panel.CalculateDeltaE(); });
  Refresh();
}

// Copies the panel's readouts and switches into the widgets. Signal blockers keep these
// programmatic changes from running the handlers again.
void TChartPanelWidget::Refresh() {
  const TColourChartPanel& P = FTool.Panel;
  const TChartReadouts& R = P.Readouts;
  {
    const QSignalBlocker Block(FType);
    FType->setCurrentIndex(P.ChartType);
  }
  {
    const QSignalBlocker Block(FMode);
    FMode->setCurrentIndex(P.MatchMode);
  }
  FDeltaE->setText(Q(R.DeltaE));
  FMaxDeltaE->setText(Q(R.MaxDeltaE));
  SetFontColour(FMaxDeltaE, R.MaxDeltaEColour);
  FSelected->setText(Q(R.SelectedDeltaE));
  SetFontColour(FSelected, R.SelectedColour);
  // The selection text, both captions and both plates are shown or hidden together.
  for (QWidget* W : std::initializer_list<QWidget*>{FSelected, FRefCaption, FRefPlate, FCurCaption, FCurPlate})
    W->setVisible(R.SelectedVisible);
  FRefPlate->setStyleSheet(QStringLiteral("background: %1").arg(ChartQColour(R.ReferencePlate).name()));
  FCurPlate->setStyleSheet(QStringLiteral("background: %1").arg(ChartQColour(R.CurrentPlate).name()));
  FNoise->setText(Q(R.Noise));
  FContrast->setText(Q(R.Contrast));
  FExposure->setText(Q(R.Exposure));
  FDeviation->setText(Q(R.Deviation));
  FNeutral->setText(Q(R.Neutral));
  {
    // Without the blockers, setting FPin would rerun UpdateColorChartGrid and then Refresh from
    // inside Refresh, and the checks would call the panel's setters again.
    const QSignalBlocker B1(FAutoExposure), B2(FTags), B3(FMarkBig), B4(FPin);
    FAutoExposure->setChecked(P.AutoPreserveExposure);
    FTags->setChecked(P.ShowTags);
    FMarkBig->setChecked(P.MarkBigDeltaE);
    FPin->setChecked(P.Pinned);
  }
  // Each refresh sizes the frame to its content and keeps it 8 px in from the preview's top-left
  // corner.
  adjustSize();
  move(8, 8);
}

}  // namespace kromel
