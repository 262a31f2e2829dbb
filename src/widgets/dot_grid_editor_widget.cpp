/*
 * Puts a TDotGridEditor model on screen. The constructor hooks the model's repaint, hint and mouse
 * notifications to the widget, and the input handlers forward mouse, key, size and focus changes
 * to the model. Paint lets the model draw into a scaled canvas, then runs OnOverlay on the same
 * canvas before copying the result into the widget's buffer. The two drag starters read the
 * pointer's current place, so a drag driven by another control starts where the pointer is.
 */
#include "widgets/dot_grid_editor_widget.h"

#include <QCursor>
#include <QKeyEvent>

#include "platform/canvas.h"
#include "widgets/editor_input_map.h"

namespace kromel {

TDotGridEditorWidget::TDotGridEditorWidget(QWidget* Parent) : TVelWidget(Parent) {
  setFocusPolicy(Qt::StrongFocus);
  Model.OnInvalidate = [this] { update(); };
  Model.OnShowHint = [this](const std::string& Text) { ShowValueHint(Text); };
  Model.OnHideHint = [this] { HideValueHint(); };
  Model.OnMouseDown = [this](TEditButton B, uint32_t Shift, int32_t X, int32_t Y) {
    if (OnMouseDown) OnMouseDown(this, MouseButtonOf(B), Shift, X, Y);
  };
  Model.OnMouseUp = [this](TEditButton B, uint32_t Shift, int32_t X, int32_t Y) {
    if (OnMouseUp) OnMouseUp(this, MouseButtonOf(B), Shift, X, Y);
  };
  Model.OnMouseMove = [this](uint32_t Shift, int32_t X, int32_t Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
  };
}

// Clears the repaint callback so the model does not update a widget that is being destroyed.
TDotGridEditorWidget::~TDotGridEditorWidget() { Model.OnInvalidate = nullptr; }

QPoint TDotGridEditorWidget::StartDragDotNear(int32_t X, int32_t Y) {
  const QPoint Cursor = mapFromGlobal(QCursor::pos());
  // The model answers the dot's place in widget coordinates, which is turned into screen
  // coordinates for the caller.
  const TPoint Q = Model.StartDragDotNear(X, Y, Cursor.x(), Cursor.y());
  return mapToGlobal(QPoint(Q.X, Q.Y));
}

void TDotGridEditorWidget::BeginDotDrag(int32_t X, int32_t Y) {
  const QPoint Cursor = mapFromGlobal(QCursor::pos());
  Model.BeginDotDrag(X, Y, Cursor.x(), Cursor.y());
}

void TDotGridEditorWidget::Paint(TImage32& Canvas) {
  TRawBitmap Bitmap(Canvas.Width, Canvas.Height, pf32bit);
  TCanvas C(Bitmap);
  // The canvas draws in logical units scaled by the paint ratio, so both the model and the overlay
  // work in widget units.
  C.Scale = PaintScale().Ratio;
  Model.Paint(C);
  if (OnOverlay) OnOverlay(C);
  Canvas.CopyFrom(Bitmap);
}

void TDotGridEditorWidget::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  setFocus(Qt::MouseFocusReason);
  Model.MouseDown(EditButtonOf(Button), Shift, X, Y);
}

void TDotGridEditorWidget::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  // Active needs visibility, enablement and a focus policy, so an editor that cannot take focus is
  // never made active by hovering.
  Model.Active = isVisible() && isEnabled() && focusPolicy() != Qt::NoFocus;
  Model.MouseMove(Shift, X, Y);
}

void TDotGridEditorWidget::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  Model.MouseUp(EditButtonOf(Button), Shift, X, Y);
}

void TDotGridEditorWidget::KeyDown(uint16_t& Key, TShiftState Shift) {
  uint16_t K = PadKey(Key);
  // Key becomes 0 when the model handled it, which keeps it from travelling further.
  if (Model.KeyDown(K, Shift)) Key = 0;
}

bool TDotGridEditorWidget::event(QEvent* Event) {
  if (Event->type() == QEvent::ShortcutOverride) {
    const auto* K = static_cast<QKeyEvent*>(Event);
    const uint16_t Key = VirtualKeyOf(*K);
    // Accepting ShortcutOverride for Ctrl with an arrow or page key makes Qt deliver that key as a
    // press to this widget instead of firing a window shortcut.
    const bool Step = Key == vk::Left || Key == vk::Right || Key == vk::Up || Key == vk::Down ||
                      Key == vk::PageUp || Key == vk::PageDown;
    if (Step && (ShiftStateOf(K->modifiers(), Qt::NoButton) & ssCtrl) != 0) {
      Event->accept();
      return true;
    }
  }
  return TVelWidget::event(Event);
}

void TDotGridEditorWidget::resizeEvent(QResizeEvent*) { Model.SetSize(width(), height()); }

void TDotGridEditorWidget::focusInEvent(QFocusEvent* Event) {
  Model.Focused = true;
  // Gaining keyboard focus also turns on the model's manual focus. focusOutEvent clears Focused
  // but leaves manual focus set.
  Model.SetManualFocus(true);
  update();
  QWidget::focusInEvent(Event);
}

void TDotGridEditorWidget::focusOutEvent(QFocusEvent* Event) {
  Model.Focused = false;
  update();
  QWidget::focusOutEvent(Event);
}

}  // namespace kromel
