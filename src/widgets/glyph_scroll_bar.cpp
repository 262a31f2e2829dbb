/*
 * Draws a scroll bar over a TScrollBarControl and feeds it mouse, wheel and key input. The model
 * computes the geometry only from what SyncModel copies into it, so every layout query and every
 * mouse call syncs first. The model's OnInvalidate repaints the widget. A double click the model
 * accepts opens a pop-up editor near the bar, which is reused afterwards; CMEditClosed hides it
 * and reports OnChangeEnd.
 */
#include "widgets/glyph_scroll_bar.h"

#include <QResizeEvent>
#include <algorithm>

#include "widgets/draw_helpers.h"
#include "widgets/label_box.h"
#include "widgets/stroke_draw.h"

namespace kromel {

// Owns a new model; the second constructor works over a model owned elsewhere.
TGlyphScrollBar::TGlyphScrollBar(QWidget* Parent, TScrollBarKind K)
    : TControlWidget(std::make_unique<TScrollBarControl>(), Parent), Kind(K) {
  Init();
}

TGlyphScrollBar::TGlyphScrollBar(TScrollBarControl& Model, QWidget* Parent, TScrollBarKind K)
    : TControlWidget(Model, Parent), Kind(K) {
  Init();
}

TGlyphScrollBar::~TGlyphScrollBar() {
  // The callback captures this widget, and the model may be owned elsewhere and outlive the bar.
  ScrollBar().OnInvalidate = nullptr;
  // The edit lives on the window, which may outlast the bar.
  delete PopupEdit.data();
}

void TGlyphScrollBar::Init() {
  ScrollBar().OnInvalidate = [this](void*) { update(); };
}

int32_t TGlyphScrollBar::ThumbLength() const {
  if (!PicThumb.Empty()) return Kind == sbVertical ? PicThumb.Height() : PicThumb.Width();
  // Four fifths of the shorter side, rounded down to even, and at least 2: a 20-pixel-thick bar
  // gets 16, a 1-pixel one gets 2.
  return std::max(std::min(width(), height()) * 4 / 5 / 2 * 2, 2);
}

void TGlyphScrollBar::SyncModel() const {
  TScrollBarControl& M = ScrollBar();
  M.Vertical = Kind == sbVertical;
  M.Width = width();
  M.Height = height();
  M.HasButtons = HasButtons;
  // Without a skinned picture the thumb is a plain block of ThumbLength.
  M.ThumbPictureWidth = M.Vertical ? width() : ThumbLength();
  M.ThumbPictureHeight = M.Vertical ? ThumbLength() : height();
}

TScrollBarLayout TGlyphScrollBar::Layout() const {
  SyncModel();
  return ScrollBar().CalcLayout();
}

int32_t TGlyphScrollBar::ThumbOffset() const {
  const TScrollBarLayout L = Layout();
  return Kind == sbVertical ? L.Thumb.Top : L.Thumb.Left;
}

void TGlyphScrollBar::Paint(TImage32& Canvas) {
  const TPaintScale P = PaintScale();
  const TScrollBarLayout L = Layout();
  Canvas.Fill(Color());
  if (!PicRail.Empty()) DrawPicture(Canvas, PicRail, 0, 0, P, false);
  const TScrollBarControl& M = ScrollBar();
  // A pressed end button is outlined, framed by two nested bevels 1 and 2 pixels in, and filled 3
  // pixels in.
  if (M.Button1Down || M.Button2Down) {
    const TRect& B = M.Button1Down ? L.Button1 : L.Button2;
    FrameBox(Canvas, P(B.Left), P(B.Top), P(B.Right), P(B.Bottom), 0, P.Length(1));
    DrawFrame3D(Canvas, TRect{B.Left + 1, B.Top + 1, B.Right - 1, B.Bottom - 1}, 0xE0E0E0, 0x202020, P);
    DrawFrame3D(Canvas, TRect{B.Left + 2, B.Top + 2, B.Right - 2, B.Bottom - 2}, 0xB0B0B0, 0x505050, P);
    FillBox(Canvas, P(B.Left + 3), P(B.Top + 3), P(B.Right - 3), P(B.Bottom - 3), Color());
  }
  if (!isEnabled()) return;  // a disabled bar shows no thumb
  if (PicThumb.Empty()) {
    if (Kind == sbVertical)
      FillBox(Canvas, P(1), P(L.Thumb.Top), P(width() - 1), P(L.Thumb.Bottom), 0xC0C0C0);
    else
      FillBox(Canvas, P(L.Thumb.Left), P(1), P(L.Thumb.Right), P(height() - 1), 0xC0C0C0);
    return;
  }
  // The thumb's transparent pixels keep the rail.
  DrawPicture(Canvas, PicThumb, L.Thumb.Left, L.Thumb.Top, P, true);
}

void TGlyphScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TControlWidget::MouseDown(Button, Shift, X, Y);
  // The second press of a double click is left to DblClick.
  if (Shift & ssDouble) return;
  setFocus(Qt::MouseFocusReason);
  SyncModel();
  // The value hint shows only when the model reports the press; with no Hint text it shows a dash.
  if (ScrollBar().MouseDown(static_cast<TPressButton>(Button), Shift, X, Y)) ShowValueHint(Hint.empty() ? "-" : Hint);
  update();
}

void TGlyphScrollBar::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  SyncModel();
  ScrollBar().MouseMove(X, Y);
  // A move repaints only while the model is dragging the thumb.
  if (ScrollBar().Dragging) update();
  TControlWidget::MouseMove(Shift, X, Y);
}

void TGlyphScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TControlWidget::MouseUp(Button, Shift, X, Y);
  HideValueHint();
  ScrollBar().MouseUp();
  update();
}

void TGlyphScrollBar::DblClick() {
  TControlWidget::DblClick();
  TScrollBarControl& M = ScrollBar();
  // When the model declines the double click, the bar only repaints.
  if (!M.DblClick()) {
    update();
    return;
  }
  QWidget* Host = parentWidget() != nullptr ? parentWidget() : this;
  // The edit is placed in the parent's coordinates when there is a parent. X centres a 50-pixel
  // span on the bar: a 200-wide bar at x 10 gives 85.
  const int32_t X = parentWidget() != nullptr ? x() + (width() - 50) / 2 : (width() - 50) / 2;
  const int32_t Y = parentWidget() != nullptr ? y() : 0;
  const float Shown = static_cast<float>(M.GetDisplayPosition());
  if (PopupEdit == nullptr) {
    PopupEdit = ShowPopupEdit(Host, X, Y, this, static_cast<float>(M.Min), static_cast<float>(M.Max), Shown);
  } else {
    PopupEdit->Model = {Shown, static_cast<float>(M.Min), static_cast<float>(M.Max)};
    PopupEdit->setText(QString::fromStdString(TPopupEditModel::InitialText(Shown)));
    PopupEdit->show();
    PopupEdit->setFocus(Qt::OtherFocusReason);
  }
}

void TGlyphScrollBar::CMEditClosed() {
  if (PopupEdit == nullptr) return;
  // Focus comes back to the bar only if the edit held it, so focus already moved elsewhere is not
  // taken back.
  if (PopupEdit->hasFocus()) setFocus(Qt::OtherFocusReason);
  PopupEdit->hide();
  unsetCursor();
  if (ScrollBar().OnChangeEnd) ScrollBar().OnChangeEnd(&ScrollBar());
}

bool TGlyphScrollBar::MouseWheel(TShiftState, int32_t WheelDelta, int32_t, int32_t) {
  // A zero delta is reported as unhandled.
  if (WheelDelta == 0) return false;
  ScrollBar().MouseWheel(WheelDelta);
  update();
  return true;
}

void TGlyphScrollBar::resizeEvent(QResizeEvent* Event) {
  // The skinner's pictures are drawn for a size, so it restyles the bar only when the size really
  // changes.
  if (FSkinner && Event->size() != Event->oldSize()) FSkinner->StyleControl(this, true, SkinnerBackground);
  TControlWidget::resizeEvent(Event);
}

void TGlyphScrollBar::KeyDown(uint16_t& Key, TShiftState) {
  TScrollBarControl& M = ScrollBar();
  int32_t Step = 0;
  // Two key codes step down and two step up; any other key is left alone. A handled key is zeroed
  // so it goes no further.
  if (Key == 37 || Key == 40) Step = -1;
  if (Key == 39 || Key == 38) Step = 1;
  if (Step == 0) return;
  M.KeyStep(Step);
  Key = 0;
  update();
}

}  // namespace kromel
