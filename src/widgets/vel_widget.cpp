/*
 * Adapts Qt to the widget set. Key, mouse and wheel events become virtual handlers with a shift
 * state and virtual key, and colours convert between TColor and QColor. A TVelWidget paints itself
 * through Paint into its own TImage32 sized in device pixels; paintEvent then draws that buffer
 * through a QImage sharing its pixels. All widgets share one hint window, and GHintOwner records
 * which widget shows it, so only that widget's leave, hide or destruction hides it. Each Qt mouse
 * handler first stores the exact event position, which DevicePoint reads while that event is
 * handled.
 */
#include "widgets/vel_widget.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace kromel {

namespace {

// The one value hint window, created on first use.
QLabel* HintWindow() {
  // QPointer turns null if the label is deleted, so the next call builds a new one instead of
  // using a dangling pointer.
  static QPointer<QLabel> W;
  if (W.isNull()) {
    W = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    W->setWordWrap(true);
    W->setMargin(3);
    W->setStyleSheet("QLabel { background: #FFFFE1; color: black; border: 1px solid #767676; }");
  }
  return W.data();
}

// The widget that last showed the hint, or null once it is hidden.
QWidget* GHintOwner = nullptr;

TMouseButton ButtonOf(Qt::MouseButton B) {
  if (B == Qt::RightButton) return mbRight;
  if (B == Qt::MiddleButton) return mbMiddle;
  // Any other button, including none, counts as left.
  return mbLeft;
}

}  // namespace

TShiftState ShiftStateOf(Qt::KeyboardModifiers M, Qt::MouseButtons B) {
  TShiftState S = 0;
  if (M & Qt::ShiftModifier) S |= ssShift;
  if (M & Qt::AltModifier) S |= ssAlt;
  if (M & Qt::ControlModifier) S |= ssCtrl | ssMeta;
  if (M & Qt::MetaModifier) S |= ssCtrl;
  if (B & Qt::LeftButton) S |= ssLeft;
  if (B & Qt::RightButton) S |= ssRight;
  if (B & Qt::MiddleButton) S |= ssMiddle;
  return S;
}

uint16_t VirtualKeyOf(const QKeyEvent& E) {
  const int K = E.key();
  const bool Pad = (E.modifiers() & Qt::KeypadModifier) != 0;
  // Letters map to their upper-case ASCII code: Qt::Key_C gives 'C'.
  if (K >= Qt::Key_A && K <= Qt::Key_Z) return uint16_t('A' + (K - Qt::Key_A));
  // With the keypad modifier a digit becomes its numeric pad code, so 5 on the pad gives Numpad0 +
  // 5.
  if (K >= Qt::Key_0 && K <= Qt::Key_9) return uint16_t((Pad ? vk::Numpad0 : vk::Key0) + (K - Qt::Key_0));
  if (K >= Qt::Key_F1 && K <= Qt::Key_F12) return uint16_t(vk::F1 + (K - Qt::Key_F1));
  // Qt reports a shifted digit by its character code. Index D holds the character on digit D's
  // key, so '@' matches index 2 and gives Key0 + 2.
  static const char Shifted[] = ")!@#$%^&*(";
  for (int D = 0; D < 10; ++D)
    if (K == Shifted[D]) return uint16_t(vk::Key0 + D);
  switch (K) {
    case Qt::Key_Backspace: return vk::Back;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vk::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::Return;
    case Qt::Key_Shift: return vk::Shift;
    case Qt::Key_Control: return vk::Control;
    case Qt::Key_Alt: return vk::Alt;
    case Qt::Key_Escape: return vk::Escape;
    case Qt::Key_Space: return vk::Space;
    case Qt::Key_PageUp: return vk::PageUp;
    case Qt::Key_PageDown: return vk::PageDown;
    case Qt::Key_End: return vk::End;
    case Qt::Key_Home: return vk::Home;
    case Qt::Key_Left: return vk::Left;
    case Qt::Key_Up: return vk::Up;
    case Qt::Key_Right: return vk::Right;
    case Qt::Key_Down: return vk::Down;
    case Qt::Key_Insert: return vk::Insert;
    case Qt::Key_Delete: return vk::Delete;
    case Qt::Key_Plus:
    case Qt::Key_Equal: return Pad ? vk::Add : vk::OemPlus;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return Pad ? vk::Subtract : vk::OemMinus;
    case Qt::Key_Slash:
    case Qt::Key_Question: return vk::Slash;
    // Unmapped keys give 0, which the key events treat as no key.
    default: return 0;
  }
}

// Red is the low byte: 0x502000 gives red 0x00, green 0x20 and blue 0x50.
QColor QColorOf(TColor C) { return QColor(int(C & 0xFF), int((C >> 8) & 0xFF), int((C >> 16) & 0xFF)); }

TColor ColorOfQColor(const QColor& C) {
  return TColor(C.red()) | TColor(C.green()) << 8 | TColor(C.blue()) << 16;
}

QImage QImageOver(const TImage32& Image, bool WithAlpha, double Ratio) {
  // An image without area gives a null QImage.
  if (!HasArea(Image)) return {};
  // The stride is Width * 4 bytes, one 32-bit word per pixel with no row padding; the pixels are
  // wrapped, not copied.
  QImage Out(reinterpret_cast<const uchar*>(Image.Pixels), Image.Width, Image.Height,
             qsizetype(Image.Width) * 4, WithAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  Out.setDevicePixelRatio(Ratio);
  return Out;
}

QImage PaintReady(QImage Image) {
  // Only ARGB32 needs work; other formats come back untouched.
  if (Image.format() != QImage::Format_ARGB32) return Image;
  bool Opaque = true;
  for (int Y = 0; Y < Image.height(); ++Y) {
    auto* Line = reinterpret_cast<QRgb*>(Image.scanLine(Y));
    for (int X = 0; X < Image.width(); ++X)
      if (qAlpha(Line[X]) != 255) {
        Opaque = false;
        Line[X] = qPremultiply(Line[X]);
      }
  }
  // Only the format tag changes, not the pixels: RGB32 when every alpha was 255.
  Image.reinterpretAsFormat(Opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
  return Image;
}

void Image32FromQImage(const QImage& Source, TImage32& Target) {
  // Converts to ARGB32 first, so every row is 32-bit words as TImage32 holds them.
  const QImage S = Source.convertToFormat(QImage::Format_ARGB32);
  Target.Init();
  // On a failed Alloc, Target stays as Init left it.
  if (!Target.Alloc(S.width(), S.height())) return;
  for (int32_t Y = 0; Y < S.height(); ++Y)
    std::copy_n(reinterpret_cast<const uint32_t*>(S.constScanLine(Y)), S.width(),
                reinterpret_cast<uint32_t*>(Target.Row(Y)));
}

TVelWidget::TVelWidget(QWidget* Parent) : QWidget(Parent) {
  FBuffer.Init();
  // We paint every pixel ourselves: no background erase.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
}

TVelWidget::~TVelWidget() {
  // A destroyed owner hides the shared hint so it does not stay on screen.
  if (GHintOwner == this) HideValueHint();
  FBuffer.Dispose();
}

void TVelWidget::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  update();
}

void TVelWidget::SetFontColor(TColor Value) {
  if (Value == FFontColor) return;
  FFontColor = Value;
  update();
}

// Only stores the value; unlike the colour setters, it requests no repaint.
void TVelWidget::SetFontLight(bool Value) { FFontLight = Value; }

void TVelWidget::PaintToBuffer() {
  const TPaintScale S = PaintScale();
  const int32_t W = S.Cover(std::max(width(), 1)), H = S.Cover(std::max(height(), 1));
  // The buffer is kept across paints and reallocated only when the device size changes. After a
  // failed Alloc, paintEvent finds no Pixels and draws nothing.
  if (FBuffer.Pixels == nullptr || FBuffer.Width != W || FBuffer.Height != H) {
    FBuffer.Dispose();
    if (!FBuffer.Alloc(W, H)) return;
  }
  Paint(FBuffer);
  // The blit reads the pixels as opaque; keep their alpha byte honest.
  FBuffer.SetAlpha(255);
}

void TVelWidget::Paint(TImage32& Canvas) { Canvas.Fill(FColor); }

void TVelWidget::paintEvent(QPaintEvent*) {
  PaintToBuffer();
  if (FBuffer.Pixels == nullptr) return;
  QPainter Painter(this);
  // The ratio on the QImage makes the device-sized buffer cover the widget's logical size one to
  // one.
  Painter.drawImage(0, 0, QImageOver(FBuffer, false, PaintScale().Ratio));
}

void TVelWidget::ShowValueHint(const std::string& Text) {
  QLabel* W = HintWindow();
  GHintOwner = this;
  W->setText(QString::fromStdString(Text));
  // Capping the width at 300 makes word wrap break long text before adjustSize picks the size.
  W->setMaximumWidth(300);
  W->adjustSize();
  // The hint's top-left corner goes at the control's bottom-left corner, in global coordinates.
  const QPoint P = mapToGlobal(QPoint(0, height()));
  W->move(P);
  W->show();
}

void TVelWidget::HideValueHint() {
  GHintOwner = nullptr;
  if (QLabel* W = HintWindow()) W->hide();
}

TPoint TVelWidget::DevicePoint(int32_t X, int32_t Y) const {
  const double R = devicePixelRatioF();
  // Uses the stored float position only while it rounds to (X, Y); forwarded or computed points
  // fall back to X and Y. Example: ratio 2 and an event at 10.6, which rounds to 11: asking for 11
  // gives floor(21.2) = 21, not 22.
  const QPointF P = FEventPosition.toPoint() == QPoint(X, Y) ? FEventPosition : QPointF(X, Y);
  // The clamp keeps the product inside int32 before the cast.
  auto Device = [R](double V) { return int32_t(std::clamp(std::floor(V * R), -2e9, 2e9)); };
  return {Device(P.x()), Device(P.y())};
}

void TVelWidget::ForwardMouseMove(int32_t ScreenX, int32_t ScreenY, TShiftState Shift) {
  // Converts from screen to client coordinates for a capture owner that forwards moves.
  const QPoint P = mapFromGlobal(QPoint(ScreenX, ScreenY));
  MouseMove(Shift, P.x(), P.y());
}

void TVelWidget::ForwardLButtonUp(int32_t ScreenX, int32_t ScreenY, TShiftState Shift) {
  const QPoint P = mapFromGlobal(QPoint(ScreenX, ScreenY));
  // The left button is being released, so ssLeft is cleared from the owner's state.
  MouseUp(mbLeft, Shift & ~TShiftState(ssLeft), P.x(), P.y());
}

void TVelWidget::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TVelWidget::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TVelWidget::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TVelWidget::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

// These defaults do nothing; false lets the wheel event go on to the parent.
bool TVelWidget::MouseWheel(TShiftState, int32_t, int32_t, int32_t) { return false; }
void TVelWidget::KeyDown(uint16_t&, TShiftState) {}
void TVelWidget::KeyUp(uint16_t&, TShiftState) {}

void TVelWidget::MouseEnter() {
  // Entering shows the static Hint, if any, in the shared hint window.
  if (!Hint.empty()) ShowValueHint(Hint);
  if (OnMouseEnter) OnMouseEnter(this);
}

void TVelWidget::MouseLeave() {
  // Only the owner hides it, so leaving one control never hides a hint that another control just
  // showed.
  if (GHintOwner == this) HideValueHint();
  if (OnMouseLeave) OnMouseLeave(this);
}

void TVelWidget::mousePressEvent(QMouseEvent* E) {
  FEventPosition = E->position();
  const QPoint P = FEventPosition.toPoint();
  MouseDown(ButtonOf(E->button()), ShiftStateOf(E->modifiers(), E->buttons()), P.x(), P.y());
}

void TVelWidget::mouseMoveEvent(QMouseEvent* E) {
  FEventPosition = E->position();
  const QPoint P = FEventPosition.toPoint();
  MouseMove(ShiftStateOf(E->modifiers(), E->buttons()), P.x(), P.y());
}

void TVelWidget::mouseReleaseEvent(QMouseEvent* E) {
  FEventPosition = E->position();
  const QPoint P = FEventPosition.toPoint();
  MouseUp(ButtonOf(E->button()), ShiftStateOf(E->modifiers(), E->buttons()), P.x(), P.y());
}

void TVelWidget::mouseDoubleClickEvent(QMouseEvent* E) {
  FEventPosition = E->position();
  const QPoint P = FEventPosition.toPoint();
  // A double click arrives as a second MouseDown marked ssDouble, followed by DblClick.
  MouseDown(ButtonOf(E->button()), ShiftStateOf(E->modifiers(), E->buttons()) | ssDouble, P.x(),
            P.y());
  DblClick();
}

void TVelWidget::wheelEvent(QWheelEvent* E) {
  FEventPosition = E->position();
  const QPoint P = FEventPosition.toPoint();
  // The y of angleDelta is the vertical step; an unused step is ignored so the parent may take it.
  if (MouseWheel(ShiftStateOf(E->modifiers(), E->buttons()), E->angleDelta().y(), P.x(), P.y()))
    E->accept();
  else
    E->ignore();
}

void TVelWidget::keyPressEvent(QKeyEvent* E) {
  uint16_t Key = VirtualKeyOf(*E);
  if (Key != 0) KeyDown(Key, ShiftStateOf(E->modifiers(), Qt::NoButton));
  // Key at 0 when the event's code is nonzero means a handler set it to 0 to mark it handled, so
  // the event is accepted; otherwise QWidget passes it on.
  if (Key == 0 && VirtualKeyOf(*E) != 0)
    E->accept();
  else
    QWidget::keyPressEvent(E);
}

void TVelWidget::keyReleaseEvent(QKeyEvent* E) {
  uint16_t Key = VirtualKeyOf(*E);
  if (Key != 0) KeyUp(Key, ShiftStateOf(E->modifiers(), Qt::NoButton));
  if (Key == 0 && VirtualKeyOf(*E) != 0)
    E->accept();
  else
    QWidget::keyReleaseEvent(E);
}

void TVelWidget::enterEvent(QEnterEvent*) { MouseEnter(); }
void TVelWidget::leaveEvent(QEvent*) { MouseLeave(); }

void TVelWidget::hideEvent(QHideEvent*) {
  // Hiding the owner removes its hint too.
  if (GHintOwner == this) HideValueHint();
}

}  // namespace kromel
