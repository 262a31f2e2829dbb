// Drags on every page of the main window (offscreen platform) over a
// 24-megapixel photograph: for each mouse move, the time until the preview
// shows a render whose calculation includes that move. A move comes every
// 8 ms (a 125 Hz mouse), so the next one arrives while the calculation of
// the one before is still running. Reported per drag (milliseconds): the
// median, the 95th percentile, the longest and the first three moves.
// Run pinned to two cores with: taskset -c 0,1 build/bench/bench_window_drag
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/main_form.h"
#include "bench_home.h"
#include "app/pages/ab_grid_view.h"
#include "app/pages/channel_mixer_view.h"
#include "app/pages/cl_grid_view.h"
#include "app/pages/curves2d_view.h"
#include "app/pages/curves_view.h"
#include "app/pages/mask_view.h"
#include "app/pages/volume_view.h"
#include "app/main_form_fixture.h"
#include "app/test_photo.h"
#include "controls/curve_editor.h"
#include "controls/dot_grid_editor.h"
#include "lut/lut_renderer.h"
#include "params/dot_grid.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/channel_mixer_page.h"
#include "session/pages/cl_grid_page.h"
#include "session/pages/curves2d_page.h"
#include "session/pages/curves_page.h"
#include "session/session_presets.h"
#include "widgets/curve_editor_widget.h"
#include "widgets/dot_grid_editor_widget.h"
#include "widgets/glyph_scroll_bar.h"
#include "widgets/glyph_scroll_bar_with_caption.h"
#include "widgets/widgets_init.h"

namespace kromel {
namespace {

using TClock = std::chrono::steady_clock;
// Moves are paced from the send time of the previous one: Drag waits until that time plus this,
// while still serving the event loop, so renders can reach the preview between moves.
constexpr int MoveEveryMs = 8;
// Half the moves go out and half come back. Out runs 1..20 for I = 0..19 and then 19..0 for I =
// 20..39, so the last move lands back on the press point.
constexpr int MovesPerDrag = 40;

// The 6000 x 4000 photograph is written only when the file is missing from the temp directory, so
// later runs reuse it. The name is computed once per process.
const std::string& Photo() {
  static const std::string Name = [] {
    const std::string F = (std::filesystem::temp_directory_path() / "kromel_bench_drag_24mp.jpg").string();
    if (!std::filesystem::exists(F)) testing::WriteLargeTestPhoto(F, 6000, 4000);
    return F;
  }();
  return Name;
}

// Built once and never deleted. Argc is static because QApplication keeps a reference to it for
// its whole life.
QApplication& App() {
  static int Argc = 1;
  static char Name[] = "bench";
  static char* Argv[] = {Name, nullptr};
  static QApplication* A = [] {
    // Both environment variables must be set before the QApplication below is constructed, because
    // Qt picks the platform plugin at construction.
    const auto Home = bench::RunHome("kromel_bench_drag_");
    ::setenv("XDG_CONFIG_HOME", (Home / ".config").c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* P = new QApplication(Argc, Argv);
    InstallWidgetServices();
    return P;
  }();
  return *A;
}

// Serves the window's events for Ms milliseconds, waiting in the event loop
// as the program does.
void Serve(int Ms) {
  QEventLoop Loop;
  // Clamps negative waits to zero. PreciseTimer keeps the 1 ms spells of ServeUntil and the pacing
  // waits in Drag close to their length.
  QTimer::singleShot(std::max(0, Ms), Qt::PreciseTimer, &Loop, &QEventLoop::quit);
  Loop.exec();
}

// Polls Done in 1 ms spells of the event loop and returns false on timeout. The callers in this
// file ignore the result, so a timeout simply lets them carry on.
bool ServeUntil(const std::function<bool()>& Done, int TimeoutMs = 20000) {
  const auto End = TClock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!Done()) {
    if (TClock::now() > End) return false;
    Serve(1);
  }
  return true;
}

// Every frame the preview is given, with the snapshots it is known to show.
class TFrameClock : public TSessionView {
 public:
  // Subscribes on construction and unsubscribes on destruction, so the session must outlive the
  // clock.
  explicit TFrameClock(TKromelSession& S) : FSession(S) { S.Subscribe(this); }
  ~TFrameClock() override { FSession.Unsubscribe(this); }
  // ShownSnapshots is read at arrival, so each frame carries the snapshot count it displays. Drag
  // matches moves against this.
  void ShowProcessedImage(const TImage32&) override {
    Frames.push_back({TClock::now(), FSession.ShownSnapshots()});
  }
  struct TFrame {
    TClock::time_point At;
    uint64_t Snapshots;
  };
  std::vector<TFrame> Frames;

 private:
  TKromelSession& FSession;
};

struct TWindow {
  std::unique_ptr<TKromelMainForm> Form;
  std::unique_ptr<TFrameClock> Clock;
};

// Waits up to 60 s for the photograph to load and its first render to be ready. The clock is
// attached only afterwards, so load frames are never recorded.
TWindow& Window() {
  static TWindow* W = [] {
    App();
    auto* R = new TWindow;
    R->Form = testing::MakeMainForm();
    R->Form->resize(1600, 1000);
    R->Form->OpenFiles({Photo()});
    R->Form->show();
    ServeUntil([&] {
      return R->Form->Session().ImageFileName == Photo() && R->Form->ShownRenders() > 0 &&
             R->Form->Preview().Layout.ResultReady;
    }, 60000);
    R->Clock = std::make_unique<TFrameClock>(R->Form->Session());
    return R;
  }();
  return *W;
}

// Everything posted shown, nothing rendering.
void Settle(TKromelMainForm& F) {
  // Renderer may be null, which counts as idle. The extra 30 ms lets events that are already
  // queued run after the counts match.
  const TLutRenderer* R = F.Session().Renderer();
  ServeUntil([&] {
    return F.Session().ShownSnapshots() >= F.Session().PostedSnapshots() && (R == nullptr || !R->Busy());
  });
  Serve(30);
}

// sendEvent delivers synchronously, so when Send returns the widget has handled the event and any
// snapshot it posted is already counted.
void Send(QWidget& W, QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Buttons) {
  QMouseEvent E(Type, QPointF(At), QPointF(W.mapToGlobal(At)), Button, Buttons, Qt::NoModifier);
  QApplication::sendEvent(&W, &E);
}

// A drag on W from From, MovesPerDrag moves of Step out and back, one every
// MoveEveryMs; the move-to-frame times go to State's counters.
void Drag(benchmark::State& State, QWidget& W, QPoint From, QPoint Step) {
  TWindow& Win = Window();
  TKromelMainForm& F = *Win.Form;
  TKromelSession& S = F.Session();
  std::vector<double> All;
  std::vector<double> First;
  int64_t Moves = 0, Unchanged = 0, Busy = 0;
  for (auto _ : State) {
    // Settling before the press keeps renders of the previous drag or undo out of this drag's
    // frames.
    Settle(F);
    // After an undo the count stays (the undone step is kept for redo):
    // the position tells whether the drag recorded a step.
    const int32_t Step0 = F.Presets().CurrentUndoList().Current;
    Send(W, QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
    Settle(F);
    // Cleared after the press has settled, so frames caused by the press itself never match a
    // move.
    Win.Clock->Frames.clear();
    struct TMove {
      TClock::time_point At;
      uint64_t Snapshots;
    };
    std::vector<TMove> Sent;
    uint64_t Before = S.PostedSnapshots();
    QPoint At = From;
    for (int I = 0; I < MovesPerDrag; ++I) {
      const int Out = I < MovesPerDrag / 2 ? I + 1 : MovesPerDrag - I - 1;
      At = From + Step * Out;
      // Counts moves sent while a snapshot posted by an earlier move is still not shown; this is
      // the still_calculating counter.
      if (S.ShownSnapshots() < Before) ++Busy;
      const TClock::time_point T = TClock::now();
      Send(W, QEvent::MouseMove, At, Qt::NoButton, Qt::LeftButton);
      // A move that posts no new snapshot has nothing to wait for. It is counted as no_change and
      // gets no timing.
      const uint64_t Now = S.PostedSnapshots();
      if (Now > Before) Sent.push_back({T, Now});
      else ++Unchanged;
      Before = Now;
      const auto Next = T + std::chrono::milliseconds(MoveEveryMs);
      while (TClock::now() < Next)
        Serve(int(std::chrono::duration_cast<std::chrono::milliseconds>(Next - TClock::now()).count()));
    }
    // Waiting for the last posted snapshot before the release keeps release renders from being the
    // frame that times the final move.
    ServeUntil([&] { return S.ShownSnapshots() >= Before; });
    Send(W, QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton);
    Settle(F);
    std::vector<double> Drag;
    // Each move is timed to the first frame at or after its send whose snapshot count reaches the
    // count it posted. Counts only grow, so one frame showing 12 serves moves that posted 10, 11
    // and 12. Moves with no such frame are dropped.
    for (const TMove& M : Sent) {
      double Ms = NAN;
      for (const TFrameClock::TFrame& Fr : Win.Clock->Frames)
        if (Fr.At >= M.At && Fr.Snapshots >= M.Snapshots) {
          Ms = std::chrono::duration<double, std::milli>(Fr.At - M.At).count();
          break;
        }
      if (!std::isnan(Ms)) Drag.push_back(Ms);
    }
    Moves += int64_t(Sent.size());
    // First keeps up to three per drag across all iterations, but only First[0..2] are reported
    // below. Those come from the first drag whenever it timed three moves.
    for (size_t K = 0; K < Drag.size() && K < 3; ++K) First.push_back(Drag[K]);
    All.insert(All.end(), Drag.begin(), Drag.end());
    // The grade goes back for the next drag.
    if (F.Presets().CurrentUndoList().Current > Step0) F.Undo();
    Settle(F);
  }
  if (All.empty()) {
    State.SkipWithError("no move changed the preview");
    return;
  }
  std::vector<double> Sorted = All;
  std::sort(Sorted.begin(), Sorted.end());
  // Takes index floor(Q * n), capped at n - 1. With n = 117, the median is Sorted[58] and p95 is
  // Sorted[111].
  const auto At = [&](double Q) { return Sorted[std::min(Sorted.size() - 1, size_t(Q * double(Sorted.size())))]; };
  State.counters["median_ms"] = At(0.5);
  State.counters["p95_ms"] = At(0.95);
  State.counters["max_ms"] = Sorted.back();
  for (size_t K = 0; K < 3 && K < First.size(); ++K) State.counters["move" + std::to_string(K + 1) + "_ms"] = First[K];
  State.counters["moves"] = double(Moves);
  State.counters["still_calculating"] = double(Busy);
  State.counters["no_change"] = double(Unchanged);
}

TKromelMainForm& OnPage(TPageId Id) {
  TKromelMainForm& F = *Window().Form;
  F.SelectPage(Id);
  // The 50 ms lets the newly selected page lay out before dot and bar positions are read from it.
  Serve(50);
  Settle(F);
  return F;
}

// Picks the middle dot of the middle row of the grid and converts it to widget pixels with
// CalibrateDot.
QPoint GridDot(TDotGridEditorWidget& W) {
  const T2DEnvelopeDots& G = *W.Model.Grid;
  const size_t C = G.Dots.size() / 2;
  const TPoint P = W.Model.CalibrateDot(G.Dots[C][G.Dots[C].size() / 2], true);
  return {P.X, P.Y};
}

QPoint CurveMiddle(TCurveEditorWidget& W) {
  return {W.Model.CurveToPixelX(8192), W.Model.CurveToPixelY(16384)};
}

void BM_DragABDot(benchmark::State& State) {
  TKromelMainForm& F = OnPage(TABGridPage::Id);
  TDotGridEditorWidget& W = dynamic_cast<TABGridView&>(*F.PageView(TABGridPage::Id)).Box(0);
  Drag(State, W, GridDot(W), QPoint(2, 1));
}

void BM_DragCLDot(benchmark::State& State) {
  TKromelMainForm& F = OnPage(TCLGridPage::Id);
  TDotGridEditorWidget& W = dynamic_cast<TCLGridView&>(*F.PageView(TCLGridPage::Id)).GridBox(0);
  Drag(State, W, GridDot(W), QPoint(2, 1));
}

void BM_DragCurvePoint(benchmark::State& State) {
  TKromelMainForm& F = OnPage(TCurvesPage::Id);
  TCurveEditorWidget& W = dynamic_cast<TCurvesView&>(*F.PageView(TCurvesPage::Id)).Box(TCurvesBox::MasterRGB);
  // Screen y grows downward, so a step of -2 moves the point up. At Out = 20 it is 40 px above the
  // start.
  Drag(State, W, CurveMiddle(W), QPoint(0, -2));
}

void BM_Drag2DGridDot(benchmark::State& State) {
  TKromelMainForm& F = OnPage(TCurves2DPage::Id);
  TDotGridEditorWidget& W = dynamic_cast<TCurves2DView&>(*F.PageView(TCurves2DPage::Id)).Box(0);
  Drag(State, W, GridDot(W), QPoint(1, -2));
}

void BM_DragMixerGrid(benchmark::State& State) {
  TKromelMainForm& F = OnPage(TChannelMixerPage::Id);
  TDotGridEditorWidget& W = dynamic_cast<TChannelMixerView&>(*F.PageView(TChannelMixerPage::Id)).Grid();
  // The first dot of the first row is used here rather than GridDot's middle one.
  const TPoint P = W.Model.CalibrateDot(W.Model.Grid->Dots[0][0], true);
  Drag(State, W, {P.X, P.Y}, QPoint(2, 1));
}

void BM_DragVolumeDot(benchmark::State& State) {
  TKromelMainForm& F = OnPage(TVolumePage::Id);
  TDotGridEditorWidget& W = dynamic_cast<TVolumeView&>(*F.PageView(TVolumePage::Id)).Grid();
  const TPoint P = W.Model.CalibrateDot(W.Model.Grid->Dots[0][0], true);
  Drag(State, W, {P.X, P.Y}, QPoint(1, -2));
}

// The bar inside a captioned bar or knob named Name.
TGlyphScrollBar* NamedBar(TKromelMainForm& F, const char* Name) {
  // Looks the widget up by object name. A captioned wrapper is unwrapped to its inner bar;
  // anything else that is not a bar yields null.
  QWidget* W = F.findChild<QWidget*>(Name);
  if (auto* C = dynamic_cast<TGlyphScrollBarWithCaption*>(W)) return C->ScrollBar;
  return dynamic_cast<TGlyphScrollBar*>(W);
}

void DragBar(benchmark::State& State, TPageId Page, const char* Name) {
  TKromelMainForm& F = OnPage(Page);
  TGlyphScrollBar* Bar = NamedBar(F, Name);
  if (Bar == nullptr || !Bar->isVisible()) {
    State.SkipWithError((std::string(Name) + " not shown").c_str());
    return;
  }
  // Grabs the thumb at its centre. The step is 1% of the bar width, at least 1 px: a 300 px bar
  // moves 3 px per step, up to 60 px out.
  const QPoint From(Bar->ThumbOffset() + Bar->ThumbLength() / 2, Bar->height() / 2);
  Drag(State, *Bar, From, QPoint(std::max(1, Bar->width() / 100), 0));
}

void BM_DragKnob(benchmark::State& State) { DragBar(State, TPageId::Basic, "TransformWhiteBalanceKnob"); }

void BM_DragBar(benchmark::State& State) { DragBar(State, TCurvesPage::Id, "CurvesRGBDepthGlyphScrollBar"); }

// The mask curve starts flat at the top: the drag takes it at its middle,
// on the curve, and pulls it down.
void BM_DragMaskCurve(benchmark::State& State) {
  TKromelMainForm& F = OnPage(TMaskPage::Id);
  TCurveEditorWidget& W = dynamic_cast<TMaskView&>(*F.PageView(TMaskPage::Id)).Curve(0);
  // The y is the curve's own value at x 8192, so the press lands on the curve rather than beside
  // it.
  const QPoint On(W.Model.CurveToPixelX(8192), W.Model.CurveToPixelY(W.Model.CurrentDots->GetValue(8192)));
  Drag(State, W, On, QPoint(0, 2));
}

#define KROMEL_DRAG_BENCH(Name) \
  BENCHMARK(Name)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)

KROMEL_DRAG_BENCH(BM_DragABDot);
KROMEL_DRAG_BENCH(BM_DragCLDot);
KROMEL_DRAG_BENCH(BM_DragCurvePoint);
KROMEL_DRAG_BENCH(BM_Drag2DGridDot);
KROMEL_DRAG_BENCH(BM_DragMixerGrid);
KROMEL_DRAG_BENCH(BM_DragVolumeDot);
KROMEL_DRAG_BENCH(BM_DragKnob);
KROMEL_DRAG_BENCH(BM_DragBar);
KROMEL_DRAG_BENCH(BM_DragMaskCurve);

}  // namespace
}  // namespace kromel
