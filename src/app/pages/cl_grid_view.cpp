/*
 * Shows the C/L grid page: two dot-grid editors, a tool panel below them and a small axis picture,
 * all reading from and writing to a TCLGridPage. Editor callbacks and buttons send edits,
 * selections, presses and resets to the page. Refresh pulls the page's state back into the
 * controls with their signals blocked, so nothing echoes back as a new edit. The grids'
 * backgrounds come from a worker job: a 250 ms timer, showing and resizing all call
 * CheckBackgrounds. It compares a TShown snapshot of everything the backgrounds depend on with the
 * last request and asks again when they differ, when the dirty flag is set or when the stage
 * changed; Delivered copies the finished images into the two editors.
 */
#include "app/pages/cl_grid_view.h"

#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/menu_bar.h"
#include "engine/cl_grid.h"
#include "colour/colour_models.h"
#include "engine/kromel_preset.h"
#include "platform/canvas.h"
#include "analysis/colour_plane_plots.h"
#include "session/session_picker.h"
#include "session/session_tools.h"
#include "session/session_core.h"
#include "widgets/guarded.h"
#include "platform/qt/qt_translate.h"
#include "fileio/file_dialogs.h"
#include "session/pages/cl_grid_page.h"
#include "widgets/control_binder.h"
#include "widgets/dot_grid_editor_widget.h"

namespace kromel {

namespace {

// Reads the modifiers held at the moment of the call, not from any event, so a button's click sees
// the keys held while clicking; Shift, Alt and Ctrl map to their TModifiers bits and every other
// modifier is dropped.
TModifiers HeldKeys() {
  const Qt::KeyboardModifiers M = QGuiApplication::keyboardModifiers();
  TModifiers S = 0;
  if (M & Qt::ShiftModifier) S |= modShift;
  if (M & Qt::AltModifier) S |= modAlt;
  if (M & Qt::ControlModifier) S |= modCtrl;
  return S;
}

}  // namespace

// The two grids with their captions: stacked while the panel is taller
// than wide, side by side otherwise.
class TCLGridPanel : public QWidget {
 public:
  using QWidget::QWidget;
  // Set by TCLGridView's constructor after the panel is created; until both grids are set,
  // resizeEvent places nothing.
  std::array<QLabel*, 2> Captions{};
  std::array<TDotGridEditorWidget*, 2> Grids{};

 protected:
  // Taller than wide: both grids take the full width less 11 and split the height, e.g. 300x600
  // gives Half = (600 - 57) / 2 = 271, with grid 1 at y 28 and grid 2 at y 323. Otherwise they
  // split the width, e.g. 600x300 gives Half = 290 at x 5 and x 305, each 243 high. Every size is
  // held at 1 or more, so a tiny panel never gets a negative geometry.
  void resizeEvent(QResizeEvent*) override {
    const int CW = width(), CH = height();
    if (Grids[0] == nullptr || Grids[1] == nullptr) return;
    if (CW < CH) {
      const int Half = std::max((CH - 57) / 2, 1);
      Grids[0]->setGeometry(5, 28, std::max(CW - 11, 1), Half);
      Grids[1]->setGeometry(5, Half + 52, std::max(CW - 11, 1), Half);
    } else {
      const int Half = std::max((CW - 20) / 2, 1);  // margins of 5 and a gap of 10
      Grids[0]->setGeometry(5, 28, Half, std::max(CH - 57, 1));
      Grids[1]->setGeometry(Half + 15, 28, Half, std::max(CH - 57, 1));
    }
    // Each caption sits in the 22 pixels above its grid, which is why grids start at y 28 and the
    // stacked grid 2 starts 24 pixels below grid 1's bottom.
    for (int I = 0; I < 2; ++I) {
      const QRect G = Grids[size_t(I)]->geometry();
      Captions[size_t(I)]->setGeometry(G.left(), G.top() - 22, G.width(), 20);
    }
  }
};

// "1+" goes along (cos, sin) and "2+" along (sin, -cos), a quarter turn apart with y growing
// downwards. Example at Angle 0 in 100x100: "1+" starts at (85, 50) and "2+" at (50, 15); a "1+"
// wider than 15 pixels would pass the right edge and is moved left to 100 minus its width.
std::array<QRect, 2> CLAxisLabelRects(const QFontMetrics& Metrics, double Angle, QSize Picture) {
  const double Sin = std::sin(Angle), Cos = std::cos(Angle);
  const int Cx = Picture.width() / 2, Cy = Picture.height() / 2;
  auto R = [](double V) { return int(std::nearbyint(V)); };
  auto Place = [&](const char* Text, QPoint At) {
    QRect Box(At, QSize(Metrics.horizontalAdvance(Text), Metrics.height()));
    // The upper bound is kept at 0 or more because std::clamp needs low <= high; a text wider than
    // the picture then starts at 0.
    Box.moveLeft(std::clamp(Box.left(), 0, std::max(Picture.width() - Box.width(), 0)));
    Box.moveTop(std::clamp(Box.top(), 0, std::max(Picture.height() - Box.height(), 0)));
    return Box;
  };
  return {Place("1+", {Cx + R(35 * Cos), Cy + R(35 * Sin)}), Place("2+", {Cx + R(35 * Sin), Cy - R(35 * Cos)})};
}

// The axis picture: the colour plane at lightness 40 with the turned "1+"
// and "2+" axes and a blue cross at the picked colour.
class TCLAxisPicture : public QWidget {
 public:
  // Fixed at 100x100; paintEvent's axis lines run 100 pixels each way from the centre, past every
  // edge at this size.
  TCLAxisPicture(TCLGridPage& Page, QWidget* Parent) : QWidget(Parent), FPage(Page) {
    setObjectName("CLAxisPositionImage");
    setFixedSize(100, 100);
  }
  // What the picture shows; a change repaints it.
  struct TState {
    // A and B are the picker's grid coordinates, drawn as the blue cross.
    float Angle = 0, A = 0, B = 0;
    // Only the address is compared; it tells models apart and is never read through.
    const void* Model = nullptr;
    bool Border = false;
    bool operator==(const TState&) const = default;
  };
  // Built afresh from the page, the picker and the preferences each time; Model is the current
  // RGB-to-model function's address, loaded from its atomic.
  TState Wanted() const {
    const TPickerState& P = FPage.PageContext().Picker;
    return {FPage.AxisAngle(), P.GridA, P.GridB, reinterpret_cast<const void*>(CurrentRGBToModel.load()),
            FPage.Session().Preferences().BorderColorPlanes};
  }
  // Called from the view's timer and from Refresh: asks for a repaint only when something drawn
  // differs from what the last paint recorded, so polling costs no painting.
  void Follow() {
    if (!(Wanted() == FShown)) update();
  }
  // Times the colour plane was drawn (it is kept while its model, border
  // and size stay).
  int64_t PlaneFills() const { return FPlaneFills; }

 protected:
  // Records the state first, so Follow compares against what this paint draws. The colour plane is
  // made in device pixels, e.g. 100x100 at ratio 2 gives 200x200, and only when the key changes;
  // the lines, labels and cross are drawn over it on every paint.
  void paintEvent(QPaintEvent*) override {
    FShown = Wanted();
    const qreal Ratio = devicePixelRatioF();
    const int W = width(), H = height();
    const QSize Pixels(std::max(int(std::lround(W * Ratio)), 1), std::max(int(std::lround(H * Ratio)), 1));
    const TPlaneKey Key{Pixels.width(), Pixels.height(), Ratio, FShown.Model, &CurrentColorModel(), FShown.Border};
    if (FPlane.isNull() || !(Key == FPlaneKey)) {
      // Drawn into a TImage32, then wrapped in a QImage that only borrows Plane's pixels; copy()
      // gives FPlane pixels of its own before Plane goes out of scope.
      TImage32 Plane;
      Plane.Alloc(Pixels.width(), Pixels.height());
      FillColorPlaneBackground(Plane, 40, FShown.Border);
      ++FPlaneFills;
      // The plane's alpha marks no transparency here.
      FPlane = QImage(reinterpret_cast<const uchar*>(Plane.Pixels), Plane.Width, Plane.Height, Plane.Width * 4,
                      QImage::Format_RGB32)
                   .copy();
      // Lets the painter draw the device-sized image over the widget's logical area.
      FPlane.setDevicePixelRatio(Ratio);
      FPlaneKey = Key;
    }
    QPainter P(this);
    P.setRenderHint(QPainter::Antialiasing);
    P.drawImage(0, 0, FPlane);
    const double Sin = std::sin(FShown.Angle), Cos = std::cos(FShown.Angle);
    const int Cx = W / 2, Cy = H / 2;
    auto R = [](double V) { return int(std::nearbyint(V)); };
    P.setPen(Qt::black);
    // The 2+ axis along (sin, -cos), then the 1+ axis along (cos, sin), each reaching 100 pixels
    // both ways from the centre.
    P.drawLine(Cx - R(100 * Sin), Cy + R(100 * Cos), Cx + R(100 * Sin), Cy - R(100 * Cos));
    P.drawLine(Cx - R(100 * Cos), Cy - R(100 * Sin), Cx + R(100 * Cos), Cy + R(100 * Sin));
    const std::array<QRect, 2> Labels = CLAxisLabelRects(P.fontMetrics(), FShown.Angle, size());
    P.drawText(Labels[0], Qt::AlignLeft | Qt::AlignTop, "1+");
    P.drawText(Labels[1], Qt::AlignLeft | Qt::AlignTop, "2+");
    P.setPen(QColor(0, 0, 255));
    // Maps A and B from -100..100 across the picture with B upwards: A = 0, B = 0 lands at (50,
    // 50), A = 100 at the right edge and B = 100 at the top. The cross is two 7-pixel diagonals.
    const int X = R(W * (FShown.A + 100) / 200.0), Y = R(H * (100 - FShown.B) / 200.0);
    P.drawLine(X - 3, Y - 3, X + 3, Y + 3);
    P.drawLine(X + 3, Y - 3, X - 3, Y + 3);
  }

 private:
  // What the kept plane was drawn for.
  struct TPlaneKey {
    int Width = 0, Height = 0;
    qreal Ratio = 0;
    const void* Model = nullptr;
    // The current colour model's record, compared by address like Model.
    const TColorModelRecord* Record = nullptr;
    bool Border = false;
    bool operator==(const TPlaneKey&) const = default;
  };
  TCLGridPage& FPage;
  TState FShown;
  QImage FPlane;
  TPlaneKey FPlaneKey;
  // Counted each time paintEvent refills the plane; read through TCLGridView::AxisPlaneFills.
  int64_t FPlaneFills = 0;
};

// ColourPlane and ColourDistribution bind to the page context's GridView switches, so the view
// reads whatever the View menu last set. The constructor builds the panel and tools and binds both
// grids to the page. It wires them with Connect and shows the model with Refresh, and only then
// hooks the job's results and starts the 250 ms polling timer.
TCLGridView::TCLGridView(TCLGridPage& Model, TKromelSession& Session, QWidget* Parent)
    : TPageView(Model, Parent),
      ColourPlane(Model.PageContext().GridView.ColourPlane),
      ColourDistribution(Model.PageContext().GridView.Distribution),
      FPage(Model),
      FSession(Session) {
  // The grids above, the tools below.
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(4, 4, 4, 4);
  Layout->setSpacing(4);
  auto* Panel = new TCLGridPanel(this);
  Layout->addWidget(Panel, 1);
  auto* ToolsRow = new QHBoxLayout;
  Layout->addLayout(ToolsRow);
  auto* Tools = new QGridLayout;
  Tools->setSpacing(3);
  ToolsRow->addLayout(Tools, 1);

  // The horizontal size policy Ignored lets the two tool columns share the width evenly whatever
  // the captions' lengths; Fn runs on click and reads HeldKeys then.
  auto Button = [&](const char* Text, const char* Tip, auto Fn) {
    auto* B = new QToolButton(this);
    SetTranslatedText(B, Text);
    if (Tip != nullptr) SetTranslatedToolTip(B, Tip);
    B->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    connect(B, &QToolButton::clicked, this, Fn);
    return B;
  };
  // Resets and smoothing in pairs, then pins, size and the axis.
  Tools->addWidget(Button(N_("Reset"), N_("Reset C/L grid settings"), [this] { FPage.Reset(HeldKeys()); }), 0, 0);
  Tools->addWidget(Button(N_("Smooth"), nullptr, [this] { FPage.Smooth(HeldKeys(), false); }), 0, 1);
  Tools->addWidget(Button(N_("Reset Luma"), nullptr, [this] { FPage.ResetLuma(HeldKeys()); }), 1, 0);
  Tools->addWidget(Button(N_("Smooth Luma"), nullptr, [this] { FPage.Smooth(HeldKeys(), true); }), 1, 1);
  Tools->addWidget(Button(N_("Reset Grid 1"), nullptr, [this] { FPage.ResetChroma(0); }), 2, 0);
  Tools->addWidget(Button(N_("Smooth Grid 1"), nullptr, [this] { FPage.SmoothGrid(0, HeldKeys()); }), 2, 1);
  Tools->addWidget(Button(N_("Reset Grid 2"), nullptr, [this] { FPage.ResetChroma(1); }), 3, 0);
  Tools->addWidget(Button(N_("Smooth Grid 2"), nullptr, [this] { FPage.SmoothGrid(1, HeldKeys()); }), 3, 1);

  Tools->addWidget(Button(N_("Pin Neutral"), nullptr, [this] { FPage.PinNeutral(); }), 4, 0);
  // Its click does nothing; the toggled handler below drives the page, and only when the new state
  // differs from PinAllOn, so showing the model on the button does not write back.
  auto* PinAll = FPinAll = Button(N_("Pin All"), nullptr, [] {});
  PinAll->setCheckable(true);
  PinAll->setObjectName("GridCLPinAllButton");
  connect(PinAll, &QToolButton::toggled, this, [this](bool On) {
    if (On != FPage.PinAllOn()) FPage.SetPinAll(On);
  });
  Tools->addWidget(PinAll, 4, 1);
  auto* SizeLabel = new QLabel(this);
  SetTranslatedText(SizeLabel, N_("Grid size"));
  SizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SizeLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  Tools->addWidget(SizeLabel, 5, 0);
  FSize = new QComboBox(this);
  FSize->setObjectName("GridCLSizeComboBox");
  FSize->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  // CLGridSizeItems is one semicolon-separated string; the combo's item index is what SetGridSize
  // and GridSizeItem exchange.
  for (const QString& Item : QString(CLGridSizeItems).split(';')) FSize->addItem(Item);
  // activated fires only for the user's choice, not for setCurrentIndex in Refresh, so showing the
  // model never calls SetGridSize.
  connect(FSize, &QComboBox::activated, this, [this](int Item) { FPage.SetGridSize(Item); });
  Tools->addWidget(FSize, 5, 1);

  auto* AxisRow = new QHBoxLayout;
  // The binder may give no control; the row then holds only the picker and the menu button.
  if (QWidget* Axis = TControlBinder(Session).Make("CLGridRotationGlyphScrollBar", this, N_("Axis angle"))) {
    Axis->setFixedHeight(22);
    Axis->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    AxisRow->addWidget(Axis, 1);
  }
  FPicker = new QToolButton(this);
  FPicker->setObjectName("CLGridRotationPickerGSwitch");
  FPicker->setText("P");
  FPicker->setCheckable(true);
  SetTranslatedToolTip(FPicker, N_("Pick the axis angle from a colour of the image"));
  // Writes to the page only when the new state differs from the page's, and inside Guarded with
  // its own label.
  connect(FPicker, &QToolButton::toggled, this, [this](bool On) {
    if (On != FPage.AxisPicker()) Guarded("ToolsMask1ColorPickerButtonChange", [&] { FPage.SetAxisPicker(On); });
  });
  AxisRow->addWidget(FPicker);
  FMenu = new QMenu(this);
  FillMenu(FMenu);
  auto* More = new QToolButton(this);
  More->setText(QString::fromUtf8("\u2630"));
  More->setObjectName("CLGridPopupMenuGlyphSwitch");
  SetTranslatedToolTip(More, N_("C/L grid menu"));
  // The popup opens at the button's top-left corner, in screen coordinates.
  connect(More, &QToolButton::clicked, this, [this, More] { FMenu->popup(More->mapToGlobal(QPoint(0, 0))); });
  AxisRow->addWidget(More);
  Tools->addLayout(AxisRow, 6, 0, 1, 2);
  for (int C = 0; C < 2; ++C) Tools->setColumnStretch(C, 1);

  FAxisPicture = new TCLAxisPicture(FPage, this);
  ToolsRow->addWidget(FAxisPicture, 0, Qt::AlignTop);

  // For each grid: a caption, an editor inside the panel, and a link that binds the editor's model
  // to the page's grid I; the link is kept in FLinks and Refresh calls its Show.
  for (int32_t I = 0; I < 2; ++I) {
    auto* Caption = new QLabel(Panel);
    SetTranslatedText(Caption, I == 0 ? N_("Grid 1") : N_("Grid 2"));
    Caption->setAlignment(Qt::AlignCenter);
    auto* G = new TDotGridEditorWidget(Panel);
    G->setObjectName(I == 0 ? "DisplacementGridBoxLA" : "DisplacementGridBoxLB");
    FLinks[size_t(I)] = FPage.LinkEditor(I, G->Model);
    G->Model.RulerShowCenter = true;
    Panel->Captions[size_t(I)] = Caption;
    Panel->Grids[size_t(I)] = G;
    FGrids[size_t(I)] = G;
  }
  // Comes after every editor exists, since the mouse-move handler repaints both grids.
  Connect();
  Refresh();
  FJob.OnDone = [this](const TCLDistributionResult& R) { Delivered(R); };
  FTimer = new QTimer(this);
  FTimer->setInterval(250);
  connect(FTimer, &QTimer::timeout, this, [this] { CheckBackgrounds(); });
  FTimer->start();
}

// Hooks each editor's model and widget callbacks to the page; each handler captures its grid's
// index I, so one handler body serves both grids.
void TCLGridView::Connect() {
  for (int32_t I = 0; I < 2; ++I) {
    TDotGridEditor& M = FGrids[size_t(I)]->Model;
    M.OnChange = [this, I, &M](void*) {
      // Changes made while the session holds an update lock are not reported back to the page as
      // edits.
      if (FSession.UpdateLockCount() > 0) return;
      FPage.GridChanged(I, M.Proposal());
    };
    M.OnSelectionChange = [this, I, &M](void*) { FPage.GridSelected(I, M.Proposal()); };
    M.OnSelectDots = [this, I, &M](void*) { FPage.GridSelected(I, M.Proposal()); };
    M.OnChangeEnd = [this, I](void*) { FPage.GridChangeEnd(I); };
    M.OnMouseDown = [this, I](TEditButton Button, uint32_t Shift, int32_t X, int32_t Y) {
      // Recorded before anything else, so the menu's selection items act on the grid pressed last.
      FPage.ActiveGrid = I;
      // Alt without Shift goes to GridAltPress. Any other left press is turned from widget into
      // grid coordinates and passed on with Shift as a flag; a true result makes the view refresh.
      if ((Shift & modAlt) != 0 && (Shift & modShift) == 0) {
        Guarded("DisplacementGridBox1MouseDown", [&] { FPage.GridAltPress(I); });
      } else if (Button == TEditButton::Left) {
        Guarded("DisplacementGridBox1MouseDown", [&] {
          const TPoint G = FGrids[size_t(I)]->Model.Calibrate(X, Y, false);
          if (FPage.GridPullPush(I, G.X, G.Y, (Shift & modShift) != 0)) Refresh();
        });
      }
    };
    M.OnMouseUp = [this](TEditButton, uint32_t, int32_t, int32_t) {
      Guarded("DisplacementGridBox1MouseUp", [&] { FPage.EndDragPreview(); });
    };
    // Hover is reported in grid coordinates, and both grids repaint because the page's overlay on
    // either may follow it.
    FGrids[size_t(I)]->OnMouseMove = [this, I](QWidget*, TShiftState, int32_t X, int32_t Y) {
      const TPoint P = FGrids[size_t(I)]->Model.Calibrate(X, Y, false);
      FPage.GridHover(I, P.X, P.Y);
      for (TDotGridEditorWidget* G : FGrids) G->update();
    };
    // The page's overlay holds grid points; Calibrate with true maps them back to widget pixels
    // for drawing.
    FGrids[size_t(I)]->OnOverlay = [this, I](TCanvas& Canvas) {
      const TDotGridEditor& E = FGrids[size_t(I)]->Model;
      PaintGridOverlay(Canvas, FPage.Overlay(I), I == 0 ? TGridOverlayStyle::CL1 : TGridOverlayStyle::CL2,
                       [&E](TPoint P) { return E.Calibrate(P.X, P.Y, true); });
    };
  }
}

void TCLGridView::showEvent(QShowEvent* Event) {
  TPageView::showEvent(Event);
  // Checks at once rather than at the next timer tick, so a page just shown does not wait up to
  // 250 ms.
  CheckBackgrounds();
}

void TCLGridView::resizeEvent(QResizeEvent* Event) {
  TPageView::resizeEvent(Event);
  // A hidden view skips the check, as CheckBackgrounds would return anyway.
  if (isVisible()) CheckBackgrounds();
}

// Only grid 0 is measured: the panel gives both grids the same size in either layout.
TCLGridView::TShown TCLGridView::Wanted() const {
  TShown W;
  W.Width = FGrids[0]->width();
  W.Height = FGrids[0]->height();
  W.Ratio = FGrids[0]->devicePixelRatioF();
  W.SourceW = FSession.SourceImage().GetWidth();
  W.SourceH = FSession.SourceImage().GetHeight();
  W.Angle = FPage.AxisAngle();
  W.Scale = FPage.AxisScale();
  W.Model = reinterpret_cast<const void*>(CurrentRGBToModel.load());
  W.Chart = FPage.PageContext().GridView.ChartPoints;
  W.Plane = ColourPlane;
  W.Density = ColourDistribution;
  return W;
}

void TCLGridView::RequestDistribution() {
  const TDotGridEditor& E = FGrids[0]->Model;
  // FShown is set before the size test, so a box of 2 pixels or less is recorded and not asked
  // about again until something in the snapshot changes.
  FShown = Wanted();
  if (FShown.Width <= 2 || FShown.Height <= 2) return;
  FSession.BackgroundDrawn(TBackground::CLDistribution);
  // Drawn in device pixels; the image is read on the worker.
  const TPaintScale Scale = FGrids[0]->PaintScale();
  TCLDistributionInput In;
  In.Ratio = Scale.Ratio;
  In.Width = Scale.Length(FShown.Width);
  In.Height = Scale.Length(FShown.Height);
  // The editor's coordinate range, at least 1, so a collapsed range still gives a nonzero span.
  In.ZoomX = std::max(E.MaxX() - E.MinX(), 1);
  In.ZoomY = std::max(E.MaxY() - E.MinY(), 1);
  In.Angle = FShown.Angle;
  In.Scale = FShown.Scale;
  In.ColourPlane = ColourPlane;
  In.Distribution = ColourDistribution;
  In.BorderPlanes = FSession.Preferences().BorderColorPlanes;
  // The source is read only when the density is drawn and there is a source image.
  if (In.Distribution && FShown.SourceW > 0) In.ReadSource = SessionSourceReader(FSession);
  // The readouts pass through FStage; CheckBackgrounds later asks the same watch whether the stage
  // changed.
  In.Stage = FStage.Take(FSession.Pipeline().Readouts());
  // Chart and swatch crosses go from grid points to widget pixels, then through Scale to device
  // pixels; the flag marks those of grid 2.
  for (int32_t I = 0; I < 2; ++I)
    for (const TPoint& C : FPage.ChartCrosses(I)) {
      const TPoint P = Scale(FGrids[size_t(I)]->Model.Calibrate(C.X, C.Y, true));
      In.ChartCrosses.push_back({P.X, P.Y, I == 1});
    }
  for (int32_t I = 0; I < 2; ++I)
    for (const TPoint& C : FPage.SwatchCrosses(I)) {
      const TPoint P = Scale(FGrids[size_t(I)]->Model.Calibrate(C.X, C.Y, true));
      In.SwatchCrosses.push_back({P.X, P.Y, I == 1});
    }
  FJob.Request(std::move(In));
}

// Polled by the timer. It keeps the axis picture and the picker button in step with changes made
// elsewhere, then asks for new backgrounds when any of three reasons holds.
void TCLGridView::CheckBackgrounds() {
  if (!isVisible()) return;
  // The picker or another page may have moved the picked colour or the tools.
  FAxisPicture->Follow();
  if (FPicker->isChecked() != FPage.AxisPicker()) {
    // Blocked so setting the button does not run its toggled handler.
    const QSignalBlocker Quiet(FPicker);
    FPicker->setChecked(FPage.AxisPicker());
  }
  // After an edit before the C/L stage, once more when a run published the
  // stage the density is drawn through changed (never for a C/L edit).
  if (FSession.Dirty.CLDistributionDirty || !(Wanted() == FShown) ||
      (ColourDistribution && FStage.Changed(FSession.Pipeline().Readouts())))
    RequestDistribution();
}

// LA goes to grid 0 and LB to grid 1; each editor gets a fresh 32-bit bitmap of the picture's own
// size, so the background matches what the job drew even if the boxes were resized since.
void TCLGridView::Delivered(const TCLDistributionResult& R) {
  const TImage32* Pictures[2] = {&R.LA, &R.LB};
  for (int32_t I = 0; I < 2; ++I) {
    TDotGridEditor& E = FGrids[size_t(I)]->Model;
    E.Background = TRawBitmap(Pictures[I]->Width, Pictures[I]->Height, pf32bit);
    Pictures[I]->CopyTo(E.Background);
    FGrids[size_t(I)]->update();
  }
}

int64_t TCLGridView::AxisPlaneFills() const { return FAxisPicture != nullptr ? FAxisPicture->PlaneFills() : 0; }

// Pulls everything shown from the page: the grid size, Pin All in the button and in each menu
// item, the picker, the axis picture, the links and the editors.
void TCLGridView::Refresh() {
  FSize->setCurrentIndex(FPage.GridSizeItem());
  // Undo and redo included: the button shows the model.
  if (FPinAll != nullptr && FPinAll->isChecked() != FPage.PinAllOn()) {
    const QSignalBlocker Quiet(FPinAll);
    FPinAll->setChecked(FPage.PinAllOn());
  }
  for (QAction* A : FPinAllItems) A->setChecked(FPage.PinAllOn());
  if (FPicker != nullptr && FPicker->isChecked() != FPage.AxisPicker()) {
    const QSignalBlocker Quiet(FPicker);
    FPicker->setChecked(FPage.AxisPicker());
  }
  // Drawn again only when what it shows changed.
  if (FAxisPicture != nullptr) FAxisPicture->Follow();
  for (const auto& Link : FLinks)
    if (Link) Link->Show();
  for (TDotGridEditorWidget* G : FGrids) {
    // Small dots on the fine grids, which would hide their lines.
    G->Model.DotSize = G->Model.Grid->Cols() > 17 ? 1 : 3;
    G->Model.UpdateCalibration();
    G->update();
  }
}

// Any edit, whatever its kind, refreshes the whole view.
void TCLGridView::PresetEdited(const TPresetEdit& Edit) {
  (void)Edit;
  Refresh();
}

// Called for the popup and again for the menu bar, so each Pin All item lands in FPinAllItems and
// Refresh keeps both checked alike.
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
  // Each entry's reset item is captured by value into its own action.
  for (const auto& Reset : Resets)
    AddMenuAction(Menu, Reset.Text, QKeySequence(), this, [this, Item = Reset.Item] { FPage.MenuReset(Item); });
  Menu->addSeparator();
  // Toggles from the model's state, not from the item's own check, then Refresh sets every Pin All
  // control to match.
  QAction* PinAll = AddMenuAction(Menu, N_("Pin All"), QKeySequence(), this, [this] {
    FPage.SetPinAll(!FPage.PinAllOn());
    Refresh();
  });
  PinAll->setCheckable(true);
  PinAll->setChecked(FPage.PinAllOn());
  FPinAllItems.push_back(PinAll);
  // Gives the model of the grid pressed last (ActiveGrid), read when the item runs.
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
    // An empty name, as from a cancelled dialog, saves nothing.
    if (!File.empty()) FPage.SavePagePreset(File);
  });
}

// Adds a second set of the same actions under the bar's C/L grid menu.
void TCLGridView::AddMenus(QMenuBar* Bar) { FillMenu(FindOrAddMenu(Bar, N_("C/L grid"))); }

}  // namespace kromel
