/*
 * The zoomable preview turns the unowned 16-bit source and reference into 8-bit pane pictures and
 * paints them in the viewports that TPreviewLayout arranges. Any view change leads to
 * MakeVisiblePartBitmaps, which box-averages the visible part to viewport size, marks the Before
 * pane unrendered and the result stale, and asks the owner to render. SetResult then stores the
 * rendered After pane, and paintEvent blits each visible pane pixel for pixel. While panning, a
 * whole-picture Before bitmap is stretched instead. Bitmap keys let a layout switch skip rebuilds
 * that would give the same pixels.
 */
#include "widgets/image_with_zoom.h"

#include <QPainter>
#include <QPaintEvent>
#include <algorithm>

#include "platform/translate.h"
#include "foundation/error_sink.h"
#include "foundation/platform_helpers.h"
#include "images/image32_display_mode.h"

namespace kromel {

namespace {

// The main window's zoom steps (single-precision values).
constexpr float ZoomInFactor = 1.33333f;
// The two factors multiply to about 1.0000002, so one wheel step in and one step out leave the
// zoom almost where it was.
constexpr float ZoomOutFactor = 0.750002f;

// For example, 0x0080FF widens to red 65535, green 32896 and blue 0, with alpha 0.
TPixel64 Background16Of(TColor C) {
  // TColor is 0x00BBGGRR; each byte widened by 257.
  return {uint16_t((C & 0xFF) * 257), uint16_t((C >> 8 & 0xFF) * 257),
          uint16_t((C >> 16 & 0xFF) * 257), 0};
}

void SizeImage(TImage32& I, int32_t W, int32_t H) {
  // An image that already has these dimensions is left untouched.
  if (I.Pixels == nullptr || I.Width != W || I.Height != H) I.SetSize(W, H);
}

}  // namespace

TImageWithZoom::TImageWithZoom(QWidget* Parent) : TVelWidget(Parent) {
  try {
    FVisiblePart.Init();
    FVisibleReference.Init();
    FAfter.Init();
    FBefore.Init();
    FReference.Init();
    FFullBefore.Init();
    // The main and Before zooms both read FVisiblePart; the reference zoom reads its own averaged
    // part.
    Layout.MainZoom.Image = &FVisiblePart;
    Layout.BeforeZoom.Image = &FVisiblePart;
    Layout.ReferenceZoom.Image = &FVisibleReference;
    // The layout calls back here when a viewport or zoom change needs new buffers.
    Layout.OnVisiblePartNeeded = [this] { MakeVisiblePartBitmaps(); };
    Layout.OnReferencePartNeeded = [this] { MakeReferenceBitmaps(); };
    Layout.OnChange = [this] {
      update();
      if (OnChange) OnChange();
    };
    // OnRenderBefore replaces the default. The default is a plain ToDisplay copy in mode 0;
    // otherwise the mode is applied to the uncoloured copy, then ResultToDisplay is applied.
    // Rendered is set afterwards in every case.
    Layout.BeforeZoom.OnRender = [this](TViewZoom& Z) {
      if (OnRenderBefore) {
        OnRenderBefore(FBefore);
      } else if (DisplayMode == 0) {
        Display(FVisiblePart, FBefore);
      } else {
        // As the After pane is made: the mode on the picture's own values,
        // then the view's colour.
        Display(FVisiblePart, FBefore, false);
        ProcessImage32DisplayMode(FBefore, DisplayMode);
        if (ResultToDisplay) ResultToDisplay(FBefore);
      }
      Z.Rendered = true;
    };
    // The panes cover every pixel: no background erase, no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
  } catch (...) {
    ErrorMessageProc("Exception in TImageWithZoom.Create");
  }
}

TImageWithZoom::~TImageWithZoom() {
  FVisiblePart.Dispose();
  FVisibleReference.Dispose();
  FAfter.Dispose();
  FBefore.Dispose();
  FReference.Dispose();
  FFullBefore.Dispose();
}

void TImageWithZoom::Display(const TImage64& Source, TImage32& Target, bool ViewColour) {
  // Target is at least 1 x 1 even for an empty source. An empty source returns before any pixels
  // or margins are copied.
  SizeImage(Target, std::max(Source.Width, 1), std::max(Source.Height, 1));
  if (!HasArea(Source)) return;
  Target.CopyMarginsFrom(Source);
  if (ToDisplay && ViewColour)
    ToDisplay(Source, Target);
  else
    Source.CopyToImage32(Target);
}

void TImageWithZoom::SetSourceImage(const TImage64* Image) {
  FSource = Image;
  ImageChanged();
}

void TImageWithZoom::ImageChanged() {
  // The whole-picture bitmap is stale now. The zoom sizes are taken only from a non-empty source,
  // and BeforeZoom copies MainZoom's geometry.
  FFullBeforeReady = false;
  if (FSource && FSource->Width > 0 && FSource->Height > 0) {
    Layout.MainZoom.ImageWidth = FSource->Width;
    Layout.MainZoom.ImageHeight = FSource->Height;
    Layout.BeforeZoom.Assign(Layout.MainZoom);
  }
}

void TImageWithZoom::SetReferenceImage(const TImage64* Image) {
  FReferenceSource = Image;
  ReferenceChanged();
}

void TImageWithZoom::ReferenceChanged() {
  const int32_t W = FReferenceSource ? FReferenceSource->Width : 0;
  const int32_t H = FReferenceSource ? FReferenceSource->Height : 0;
  // Without a reference the zoom still gets a 2 x 2 picture, so the fit has a size to work on.
  Layout.ReferenceZoom.ImageWidth = std::max(W, 2);
  Layout.ReferenceZoom.ImageHeight = std::max(H, 2);
  Layout.ReferenceZoom.Fitted = true;
  Layout.ReferenceZoom.Fit(true, false);
  MakeReferenceBitmaps();
}

void TImageWithZoom::SetBackgroundColor(TColor Value) {
  // The background is blended into the averaged pixels and fills the reference pane, so both are
  // rebuilt on a real change.
  if (Value == FBackground) return;
  FBackground = Value;
  MakeVisiblePartBitmaps();
  MakeReferenceBitmaps();
  update();
}

void TImageWithZoom::Arrange() {
  const TPaintScale S = PaintScale();
  // FRatio records the ratio the layout was arranged for; paintEvent compares it to notice a move
  // to another screen.
  FRatio = S.Ratio;
  Layout.ArrangeViewports(S.Cover(width()), S.Cover(height()));
  if (const TViewPort* P = Layout.ReferenceZoom.ViewPort)
    SizeImage(FReference, std::max(P->Width, 1), std::max(P->Height, 1));
  update();
}

void TImageWithZoom::SetCompare(bool Compare, bool Split, bool Vertical) {
  Layout.Compare = Compare;
  Layout.CompareSplit = Split;
  Layout.CompareVertical = Vertical;
  Arrange();
  // Only a bitmap whose pane or picture changed is made anew: each stretches
  // its whole picture, a stall on a large one.
  if (!FFullBeforeReady || VisiblePartKey() != FVisiblePartMadeFrom) MakeVisiblePartBitmaps();
  if (ReferenceKey() != FReferenceMadeFrom) MakeReferenceBitmaps();
}

TImageWithZoom::TBitmapKey TImageWithZoom::VisiblePartKey() const {
  const TViewPort* P = Layout.MainZoom.ViewPort;
  if (!P) return {};
  const TRect D = Layout.MainZoom.IsEmpty() ? TRect{} : Layout.MainZoom.GetImageOrigin();
  // The last slot packs the compare switches as 1 + 2 Compare + 4 Split + 8 Vertical, so split
  // horizontal compare gives 7.
  return {reinterpret_cast<intptr_t>(FSource), P->Width, P->Height, D.Left, D.Top, D.Right, D.Bottom,
          int64_t(FBackground), UseAlphaChannel ? 1 : 0,
          1 + (Layout.Compare ? 2 : 0) + (Layout.CompareSplit ? 4 : 0) + (Layout.CompareVertical ? 8 : 0)};
}

TImageWithZoom::TBitmapKey TImageWithZoom::ReferenceKey() const {
  const TViewPort* P = Layout.ReferenceZoom.ViewPort;
  if (!P) return {};
  const TRect D = Layout.ReferenceZoom.GetImageOrigin();
  // The last slot is 2 with the reference shown, else 1, so showing or hiding the reference gives
  // a new key.
  return {reinterpret_cast<intptr_t>(FReferenceSource), P->Width, P->Height, D.Left, D.Top, D.Right, D.Bottom,
          int64_t(FBackground), UseAlphaChannel ? 1 : 0, Layout.ShowReference ? 2 : 1};
}

void TImageWithZoom::SetShowReference(bool Value) {
  Layout.ShowReference = Value;
  Arrange();
}

void TImageWithZoom::SetShowBefore(bool Value) {
  // An unchanged value skips the rearrangement. SetShowReference arranges every time.
  if (Layout.ShowBefore == Value) return;
  Layout.ShowBefore = Value;
  Arrange();
}

void TImageWithZoom::SetCompareSwap(bool Value) {
  if (Layout.CompareSwap == Value) return;
  Layout.CompareSwap = Value;
  Arrange();
}

void TImageWithZoom::MakeFullBefore() {
  // Freeing first means an empty source leaves an empty bitmap, and the ready flag is left as it
  // was.
  FFullBefore.Dispose();
  FFullBefore.Init();
  if (!FSource || FSource->Width <= 0 || FSource->Height <= 0 || !HasArea(*FSource)) return;
  try {
    // The flag is set before the copy. A throw inside Display still counts the bitmap as made, and
    // it is not retried until ImageChanged clears the flag.
    FFullBeforeReady = true;
    Layout.MainZoom.ImageWidth = FSource->Width;
    Layout.MainZoom.ImageHeight = FSource->Height;
    Display(*FSource, FFullBefore);
  } catch (...) {
    ErrorMessageProc("Exception in TImageWithZoom.MakeFullBeforeBitmapsCMS 2");
  }
}

void TImageWithZoom::MakeVisiblePartBitmaps() {
  const TViewPort* P = Layout.MainZoom.ViewPort;
  if (!P) return;
  // HasView depends on the ready flag, so the whole-picture bitmap must be attempted first.
  if (!FFullBeforeReady) MakeFullBefore();
  // The key is recorded before the build, so SetCompare compares against this layout even if a
  // later step returns early.
  FVisiblePartMadeFrom = VisiblePartKey();
  const bool HasView = !Layout.MainZoom.IsEmpty() && FFullBeforeReady;
  const TRect D = HasView ? Layout.MainZoom.GetImageOrigin() : TRect{0, 0, 10, 10};
  // The buffer is at least 10 x 10 and is reallocated only when the size changes.
  const int32_t W = std::max(10, P->Width), H = std::max(10, P->Height);
  if (FVisiblePart.Pixels == nullptr || FVisiblePart.Width != W || FVisiblePart.Height != H) {
    FVisiblePart.Dispose();
    FVisiblePart.Init();
    FVisiblePart.Alloc(W, H);
  }
  if (!HasArea(FVisiblePart)) return;
  // D is the image's rectangle in the viewport. The averaged source is blended over the
  // background, keeping alpha or opaque; without a view the buffer is cleared to transparent
  // black.
  if (FSource && FSource->Width > 1 && HasView) {
    if (UseAlphaChannel)
      FVisiblePart.StretchDrawAveraged({D.Left, D.Top}, {D.Right, D.Bottom}, *FSource,
                                       Background16Of(FBackground));
    else
      FVisiblePart.StretchDrawAveragedOpaque({D.Left, D.Top}, {D.Right, D.Bottom}, *FSource,
                                             Background16Of(FBackground));
  } else {
    std::fill(FVisiblePart.Pixels, FVisiblePart.Pixels + FVisiblePart.Size, TPixel64{0, 0, 0, 0});
  }
  // The background around the picture is not part of it: display modes and
  // scopes leave it out.
  if (FSource && FSource->Width > 1 && HasView)
    FVisiblePart.CopyMarginsFrom(std::clamp(D.Left, 0, W), std::clamp(W - D.Right, 0, W),
                                 std::clamp(D.Top, 0, H), std::clamp(H - D.Bottom, 0, H));
  else
    FVisiblePart.CopyMarginsFrom(0, 0, 0, 0);
  // FBefore follows the viewport size (at least 1), not the 10-pixel minimum of the visible part.
  SizeImage(FBefore, std::max(P->Width, 1), std::max(P->Height, 1));
  Layout.BeforeZoom.Rendered = false;
  // The After pane shows the old view until the new one is rendered.
  Layout.ResultReady = false;
  // The owner renders the new visible part and hands it back through SetResult.
  if (OnVisiblePartChanged) OnVisiblePartChanged();
  update();
}

void TImageWithZoom::MakeReferenceBitmaps() {
  const TViewPort* P = Layout.ReferenceZoom.ViewPort;
  FReferenceMadeFrom = ReferenceKey();
  // The buffers are at least 2 x 2, even without a reference viewport.
  const int32_t W = std::max(P ? P->Width : 2, 2), H = std::max(P ? P->Height : 2, 2);
  if (FVisibleReference.Pixels == nullptr || FVisibleReference.Width != W ||
      FVisibleReference.Height != H) {
    FVisibleReference.Dispose();
    FVisibleReference.Init();
    FVisibleReference.Alloc(W, H);
  }
  SizeImage(FReference, W, H);
  // Without a reference, or with an empty one, the pane is just the background colour.
  const bool Holds = FReferenceSource && HasArea(*FReferenceSource) && HasArea(FVisibleReference);
  if (Holds) {
    const TRect D = Layout.ReferenceZoom.GetImageOrigin();
    if (UseAlphaChannel)
      FVisibleReference.StretchDrawAveraged({D.Left, D.Top}, {D.Right, D.Bottom},
                                            *FReferenceSource, Background16Of(FBackground));
    else
      FVisibleReference.StretchDrawAveragedOpaque({D.Left, D.Top}, {D.Right, D.Bottom},
                                                  *FReferenceSource, Background16Of(FBackground));
    Display(FVisibleReference, FReference);
  } else {
    FReference.Fill(FBackground);
  }
  // The pane is finished here, so the repaint happens only when the reference is shown.
  Layout.ReferenceZoom.Rendered = true;
  if (Layout.ShowReference) update();
}

void TImageWithZoom::SetResult(const TImage32& Rendered) {
  // A rendering of another view size is stale: the next one follows.
  if (!HasArea(Rendered) || Rendered.Width != FVisiblePart.Width ||
      Rendered.Height != FVisiblePart.Height)
    return;
  SizeImage(FAfter, Rendered.Width, Rendered.Height);
  // FAfter is sized to Rendered first, so Size pixels fit. ResultToDisplay then works on the copy,
  // not on the caller's picture.
  std::copy(Rendered.Pixels, Rendered.Pixels + Rendered.Size, FAfter.Pixels);
  if (ResultToDisplay) ResultToDisplay(FAfter);
  Layout.ResultReady = true;
  update();
}

void TImageWithZoom::InvalidateBefore() {
  Layout.BeforeZoom.Rendered = false;
  update();
}

void TImageWithZoom::ZoomAt(int32_t X, int32_t Y, float Factor) {
  // A negative X is passed through unmapped, so the layout still sees it as the request to zoom
  // about the centre.
  const TPoint P = X < 0 ? TPoint{X, Y} : DevicePoint(X, Y);
  Layout.ZoomAt(P.X, P.Y, Factor);
}

uint32_t TImageWithZoom::GetColorAt(int32_t X, int32_t Y, int32_t Radius, bool& IsReference) const {
  const TPoint P = DevicePoint(X, Y);
  return Layout.GetColorAt(P.X, P.Y, Radius, IsReference);
}

// At ratio 2, device (200, 100) maps to logical (100, 50).
QPointF TImageWithZoom::Logical(int32_t X, int32_t Y) const { return QPointF(X / FRatio, Y / FRatio); }

QRectF TImageWithZoom::Logical(const TRect& R) const {
  return QRectF(Logical(R.Left, R.Top), Logical(R.Right, R.Bottom));
}

const TImage32* TImageWithZoom::PaneOf(const TViewZoom* Zoom) {
  // The main zoom shows the rendered result, not its own source buffer.
  if (Zoom == &Layout.MainZoom) return &FAfter;
  if (Zoom == &Layout.BeforeZoom) return &FBefore;
  if (Zoom == &Layout.ReferenceZoom) return &FReference;
  return nullptr;
}

void TImageWithZoom::paintEvent(QPaintEvent*) {
  try {
    // A move to a screen of another density arranges the panes anew.
    if (devicePixelRatioF() != FRatio) {
      Arrange();
      MakeVisiblePartBitmaps();
      MakeReferenceBitmaps();
    }
    QPainter Painter(this);
    const QColor Back = QColorOf(FBackground);
    // The panes are blitted pixel for pixel: their device rectangles in
    // logical coordinates.
    auto Pane = [&](const TImage32& Image) { return QImageOver(Image, false, FRatio); };
    TViewPort* Active = Layout.ActivePort();
    // The pan path draws the active pane only and returns before the captions, divider and
    // marquee.
    if (Layout.Panning() && Active && Active->Zoom && !Active->Zoom->IsEmpty()) {
      // A stretched blit of the whole picture follows the pan at once; the
      // panes are rebuilt when it ends.
      if (!FFullBeforeReady) MakeFullBefore();
      const TRect O = Active->Zoom->GetImageOrigin();
      // The picture's origin is shifted by the viewport's position, so the whole-picture bitmap is
      // stretched to where the image lies in the widget.
      const QRectF D = Logical(TRect{O.Left + Active->Left, O.Top + Active->Top, O.Right + Active->Left,
                                     O.Bottom + Active->Top});
      const QRectF Clip = Logical(Active->ClipRect);
      Painter.setClipRect(Clip);
      Painter.fillRect(Clip, Back);
      const bool Reference = Active->Zoom == &Layout.ReferenceZoom;
      if (!Reference && HasArea(FFullBefore))
        Painter.drawImage(D, QImageOver(FFullBefore));
      else if (Reference && HasArea(FReference))
        Painter.drawImage(Logical(Active->Left, Active->Top), Pane(FReference));
      Painter.setClipping(false);
      return;
    }
    // There is nothing rendered and no reference pane, so only the background is painted.
    if (FAfter.Pixels == nullptr && !Layout.ShowReference) {
      Painter.fillRect(rect(), Back);
      return;
    }
    // Until the first rendering of a new view the old screen stays, where
    // it still is; a moved or resized preview shows its background (the
    // window's backing store holds other widgets' pixels there).
    if (!Layout.ResultReady && !Layout.ShowReference) {
      // Only a widget whose place changed is painted; otherwise the screen is left as it was.
      if (FPaintedAt != PlaceInWindow()) Painter.fillRect(rect(), Back);
      return;
    }
    // This place is recorded only for a full paint, so the wait path compares against the last
    // full picture.
    FPaintedAt = PlaceInWindow();
    // Rows an odd height leaves between or below the panes.
    Painter.fillRect(rect(), Back);
    QFont Small = Painter.font();
    Small.setPixelSize(10);
    Painter.setFont(Small);
    for (TViewPort* P : {&Layout.ViewPort1, &Layout.ViewPort2}) {
      if (!P->Visible || !P->Zoom || P->Zoom->IsEmpty()) continue;
      // Render runs before PaneOf, so the Before pane is filled before it is blitted.
      P->Zoom->Render();
      const TImage32* Image = PaneOf(P->Zoom);
      const QRectF Clip = Logical(P->ClipRect);
      Painter.setClipRect(Clip);
      Painter.fillRect(Clip, Back);
      if (Image && HasArea(*Image)) Painter.drawImage(Logical(P->Left, P->Top), Pane(*Image));
      Painter.setPen(QColorOf(TextColor));
      if (P->Zoom == &Layout.ReferenceZoom && !(FReferenceSource && HasArea(*FReferenceSource)))
        Painter.drawText(Logical(TRect{P->Left, P->Top, P->Left + P->Width, P->Top + P->Height}),
                         Qt::AlignCenter, QString::fromStdString(_("No reference image loaded")));
      Painter.setClipping(false);
      // The plain result is not named; compared panes, the before image
      // and the reference are.
      if (Layout.Compare || P->Zoom != &Layout.MainZoom)
        Painter.drawText(Clip.topLeft() + QPointF(3, 3 + 10), QString::fromStdString(_(P->Zoom->Caption.c_str())));
    }
    if (Layout.Divider.Right > 0) {
      const QRectF Dv = Logical(Layout.Divider);
      // The divider rectangle is grown by one logical pixel on each side.
      Painter.fillRect(Dv.adjusted(-1, -1, 1, 1), QColor(0x80, 0x80, 0x80));
    }
    if (SelectionEnabled && Layout.Selecting()) {
      const TRect S = Layout.SelectionRect();
      const QPointF A = Logical(S.Left, S.Top), B = Logical(S.Right, S.Bottom);
      QPen Pen(QColor(0x7F, 0x7F, 0x7F));
      Pen.setStyle(Qt::DotLine);
      Painter.setPen(Pen);
      // The XOR mode keeps the dotted marquee visible over any picture colour.
      Painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      Painter.drawLine(QPointF(A.x(), A.y()), QPointF(B.x(), A.y()));
      Painter.drawLine(QPointF(B.x(), A.y()), QPointF(B.x(), B.y()));
      Painter.drawLine(QPointF(B.x(), B.y()), QPointF(A.x(), B.y()));
      Painter.drawLine(QPointF(A.x(), B.y()), QPointF(A.x(), A.y()));
    }
  } catch (...) {
    ErrorMessageProc("Exception in TImageWithZoom.Paint");
  }
}

QRect TImageWithZoom::PlaceInWindow() const { return {mapTo(window(), QPoint(0, 0)), size()}; }

void TImageWithZoom::resizeEvent(QResizeEvent*) {
  // Each of the three steps is needed after a resize: the viewports change size first, and both
  // buffers follow them.
  Arrange();
  MakeVisiblePartBitmaps();
  MakeReferenceBitmaps();
}

void TImageWithZoom::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const bool WasBefore = Layout.ShowBefore;
  const TPoint D = DevicePoint(X, Y);
  const TPreviewPress Press = Layout.MouseDown(Button == mbRight, HasPopupMenu, IsSpaceKeyDown(),
                                               SelectionEnabled, D.X, D.Y);
  // When the Before pane was shown at the press, the widget repaints whatever the press turns out
  // to be.
  if (WasBefore) update();
  switch (Press) {
    case TPreviewPress::Popup:
      // The popup gets the logical position; the layout got device pixels.
      if (HasPopupMenu && OnPopup) OnPopup(X, Y);
      break;
    case TPreviewPress::Pan:
    case TPreviewPress::Select:
      update();
      break;
    case TPreviewPress::Forward:
      TVelWidget::MouseDown(Button, Shift, X, Y);
      break;
  }
}

void TImageWithZoom::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  try {
    const TPoint D = DevicePoint(X, Y);
    // A marquee drag consumes the move; a pan repaints on every move. An exception is reported and
    // the move still reaches the base class.
    const bool Marquee = Layout.MouseMove(D.X, D.Y);
    if (Marquee || Layout.Panning()) update();
    if (Marquee) return;
  } catch (...) {
    ErrorMessageProc("Exception in TImageWithZoom.MouseMove");
  }
  TVelWidget::MouseMove(Shift, X, Y);
}

void TImageWithZoom::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TPoint D = DevicePoint(X, Y);
  // A finished marquee fires OnSelection and is not forwarded to the base class.
  if (Layout.MouseUp(D.X, D.Y)) {
    update();
    if (OnSelection) OnSelection();
    return;
  }
  update();
  TVelWidget::MouseUp(Button, Shift, X, Y);
}

bool TImageWithZoom::MouseWheel(TShiftState, int32_t WheelDelta, int32_t X, int32_t Y) {
  if (WheelDelta == 0) return false;
  // A positive delta zooms in. The logical position is mapped to device pixels inside ZoomAt.
  ZoomAt(X, Y, WheelDelta > 0 ? ZoomInFactor : ZoomOutFactor);
  return true;
}

void TImageWithZoom::KeyDown(uint16_t& Key, TShiftState Shift) {
  // The arrow keys belong to the main window's tools.
  if (Key >= 37 && Key <= 40) return;
  TVelWidget::KeyDown(Key, Shift);
}

}  // namespace kromel
