/*
 * TGraphBox draws one or two sample waves across its inner columns. They go over a stored
 * background picture or, when there is none, over a drawn bevel, fill, grid and zero line.
 * TFileDrop watches a single widget through a Qt event filter and hands the local files of a drop
 * to OnDrop. FEnable and FControl are shared by all its methods: SetDropControl moves the filter
 * between widgets, and Hook copies FEnable into the watched widget's acceptDrops.
 */
#include "widgets/graph_box.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "widgets/canvas_paint.h"

namespace kromel {

// ---------------------------------------------------------------------------
// TGraphBox

TGraphBox::TGraphBox(QWidget* Parent) : TVelWidget(Parent) { SetColor(0xFFFFFF); }

void TGraphBox::SetBackground(const TImage32& Picture) {
  TImage32 Copy;
  // The copy is made only when the picture has area and the allocation succeeds; otherwise an
  // empty image is passed to Background.
  if (HasArea(Picture) && Copy.Alloc(Picture.Width, Picture.Height)) Copy.DrawImage(Picture, 0, 0);
  Background.Take(Copy);
  update();
}

int64_t TGraphBox::SampleIndexOfColumn(int32_t X) const {
  if (Samples == nullptr || width() <= 4) return 0;
  // The inner area runs from column 2 over width() - 4 columns. With width 104 and 1000 samples,
  // column 52 gives 50 * 1000 / 100 = 500.
  return int64_t(X - 2) * Samples->Count / (width() - 4);
}

int32_t TGraphBox::ColumnOfSample(int64_t I) const {
  if (Samples == nullptr || Samples->Count <= 1) return 0;
  // This is the inverse of SampleIndexOfColumn. With width 104 and 1000 samples, sample 500 gives
  // 100 * 500 / 1000 + 2 = 52.
  return int32_t(int64_t(width() - 4) * I / Samples->Count + 2);
}

void TGraphBox::Paint(TImage32& Image) {
  const TPaintScale Scale = PaintScale();
  const int32_t W = width(), H = height();
  const bool WithBackground = !Background.Empty();
  if (WithBackground) {
    Image.Fill(Color());
    DrawPicture(Image, Background, 0, 0, Scale, false);
    // This makes the composed picture fully opaque, whatever alpha the background carried.
    Image.SetAlpha(255);
  }
  PaintOnCanvas(Image, [&](TCanvas& C) {
    C.Pen.Width = 1;
    if (!WithBackground) {
      // This draws two rings. The outer one is white at top and left and grey at bottom and right;
      // the inner one is grey at top and left and white at bottom and right.
      if (Border) {
        C.Pen.Color = 0xFFFFFF;
        C.MoveTo(W - 1, 0);
        C.LineTo(0, 0);
        C.LineTo(0, H - 1);
        C.Pen.Color = 0x606060;
        C.LineTo(W - 1, H - 1);
        C.LineTo(W - 1, 0);
        C.MoveTo(W - 2, 1);
        C.LineTo(1, 1);
        C.LineTo(1, H - 2);
        C.Pen.Color = 0xFFFFFF;
        C.LineTo(W - 2, H - 2);
        C.LineTo(W - 2, 1);
      }
      C.Pen.Color = Color();
      C.Brush.Color = Color();
      C.Brush.Style = bsSolid;
      C.Rectangle(2, 2, W - 2, H - 2);
      C.Pen.Color = GridColor;
      if (VerticalGridN > 2)
        for (int32_t I = 0; I < VerticalGridN; ++I) {
          // These are horizontal lines, drawn only for more than two divisions. With H 104 and 4
          // divisions they fall at 2, 27, 52 and 77.
          const int32_t Y = I * (H - 4) / VerticalGridN + 2;
          CanvasLine(C, 2, Y, W - 3, Y);
        }
      if (HorizontalGridN > 2)
        for (int32_t I = 0; I < HorizontalGridN; ++I) {
          // With W 104 and 4 divisions this gives columns 0, 26, 52 and 78.
          const int32_t X = (I * W - 4) / HorizontalGridN + 1;
          CanvasLine(C, X, 2, X, H - 2);
        }
      if (Bipolar) {
        C.Pen.Color = ZeroColor;
        CanvasLine(C, 2, H / 2, W - 3, H / 2);
      }
    }
    const int32_t X = W - 3;
    // Y0 is the wave's baseline. A is the height in logical pixels that a sample of 1 (times
    // SampleScale) reaches: half the height less 4 when bipolar, else the full height less 4.
    const int32_t Y0 = Bipolar ? H / 2 : H - 3;
    const float A = Bipolar ? float(H) * 0.5f - 4 : float(H - 4);
    if (LevelLine > 0) {
      C.Pen.Color = ZeroColor;
      CanvasLine(C, 2, LevelLine, W - 3, LevelLine);
    }
    // A box 3 or fewer pixels wide has no column to draw.
    if (X <= 0) return;
    // The waves per column of the canvas's bitmap, heights in its pixels.
    const int32_t BX = C.ToBitmapLength(X), Left = C.ToBitmap(2), Base = C.ToBitmap(Y0);
    const int32_t Low = Base - C.ToBitmap(H - 2), High = Base - C.ToBitmap(2);
    const float Ratio = float(C.Scale);
    // At least 3 samples are required because Value indexes up to Count - 3.
    auto Usable = [](const TSample32* S) { return S != nullptr && S->HoldsData() && S->Count >= 3; };
    auto Value = [&](const TSample32& S, int32_t I) {
      // Columns map linearly onto samples 0 .. Count - 3. With 1003 samples and BX 500, column 250
      // reads sample 500.
      const int64_t K = (S.Count - 3) * I / BX;
      // At a canvas scale other than 1, the height is multiplied by the scale, so the wave keeps
      // its logical size in bitmap pixels. A NaN sample draws at the baseline.
      const float F = C.Scale == 1.0 ? S.Data[K] * SampleScale * A : S.Data[K] * SampleScale * A * Ratio;
      float V = std::isnan(F) ? 0.0f : std::nearbyint(F);
      // Keep Base - V within 2 .. H - 2.
      V = std::clamp(V, float(Low), float(High));
      return int32_t(V);
    };
    const bool First = Usable(Samples), Second = Usable(Samples2);
    auto Line = [&](int32_t Column, int32_t Y1, int32_t Y2) {
      C.MoveToBitmap(Left + Column, Y1);
      C.LineToBitmap(Left + Column, Y2);
    };
    if (First) {
      C.Pen.Color = WaveColor;
      // The wave is a polyline through the column tops. When Symmetric, each column also drops a
      // vertical stroke to Base + V (bipolar) or to Base, then moves back to the top so the
      // polyline continues.
      for (int32_t I = 0; I <= BX; ++I) {
        const int32_t V = Value(*Samples, I);
        if (I == 0)
          C.MoveToBitmap(Left + I, Base - V);
        else
          C.LineToBitmap(Left + I, Base - V);
        if (Symmetric) {
          C.LineToBitmap(Left + I, Bipolar ? Base + V : Base);
          C.MoveToBitmap(Left + I, Base - V);
        }
      }
    }
    // The second wave is drawn only when Symmetric, and always as vertical bars.
    if (Second && Symmetric)
      for (int32_t I = 0; I <= BX; ++I) {
        const int32_t V2 = Value(*Samples2, I);
        // The pen is set again on every column because the last branch switches it to
        // BothWavesColor.
        C.Pen.Color = Wave2Color;
        if (Bipolar) {
          Line(I, Base - V2, Base + V2);
        } else if (!First) {
          Line(I, Base - V2, Base);
        } else {
          // With both waves, Wave2Color covers only the part where the second wave is taller. For
          // V1 10 and V2 30 it runs from Base - 30 to Base - 10, then BothWavesColor runs to Base.
          // For V2 5 only BothWavesColor from Base - 5 is drawn.
          const int32_t V1 = Value(*Samples, I);
          C.MoveToBitmap(Left + I, Base - V2);
          if (V2 > V1) C.LineToBitmap(Left + I, Base - V1);
          C.Pen.Color = BothWavesColor;
          C.LineToBitmap(Left + I, Base);
        }
      }
  }, Scale.Ratio);
  // OnPaint runs after the waves, so its drawing lies on top.
  if (OnPaint) OnPaint(this);
}

// ---------------------------------------------------------------------------
// TFileDrop

TFileDrop::~TFileDrop() {
  if (FControl) FControl->removeEventFilter(this);
}

void TFileDrop::SetEnableDrop(bool Value) {
  FEnable = Value;
  Hook();
}

void TFileDrop::SetDropControl(QWidget* Control) {
  // The filter leaves the old widget before it goes on the new one, so only one widget is ever
  // watched.
  if (FControl) FControl->removeEventFilter(this);
  FControl = Control;
  if (FControl) FControl->installEventFilter(this);
  Hook();
}

void TFileDrop::Hook() {
  if (FControl) FControl->setAcceptDrops(FEnable);
}

namespace {

// The local files of a drop, as they are.
QStringList LocalFiles(const QMimeData* Data) {
  QStringList Out;
  if (Data == nullptr || !Data->hasUrls()) return Out;
  // Remote URLs and URLs with an empty local path are skipped. A drop holding only those counts as
  // no files.
  for (const QUrl& U : Data->urls())
    if (U.isLocalFile() && !U.toLocalFile().isEmpty()) Out << U.toLocalFile();
  return Out;
}

}  // namespace

bool TFileDrop::eventFilter(QObject* Watched, QEvent* E) {
  // Events of other objects, and all events while disabled, take the default path.
  if (Watched != FControl || !FEnable) return QObject::eventFilter(Watched, E);
  if (E->type() == QEvent::DragEnter || E->type() == QEvent::DragMove) {
    auto* D = static_cast<QDropEvent*>(E);
    if (LocalFiles(D->mimeData()).isEmpty()) {
      D->ignore();
    } else {
      D->acceptProposedAction();
    }
    // Returning true consumes the drag, so the watched widget's own drag handlers never see it. A
    // drag without local files is refused.
    return true;
  }
  if (E->type() == QEvent::Drop) {
    auto* D = static_cast<QDropEvent*>(E);
    if (TakeDrop(D->mimeData()))
      D->acceptProposedAction();
    else
      D->ignore();
    return true;
  }
  return QObject::eventFilter(Watched, E);
}

bool TFileDrop::TakeDrop(const QMimeData* Data) {
  // A refused drop leaves FWide and FFiles as the previous drop left them.
  if (!FEnable) return false;
  const QStringList Files = LocalFiles(Data);
  if (Files.isEmpty()) return false;
  FWide = Files;
  FFiles.clear();
  // FFiles holds the same paths as FWide, converted by QString::toStdString (UTF-8). Both lists
  // are filled before OnDrop runs.
  for (const QString& F : Files) FFiles.push_back(F.toStdString());
  if (OnDrop) OnDrop(this);
  return true;
}

}  // namespace kromel
