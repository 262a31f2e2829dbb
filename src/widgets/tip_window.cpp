/*
 * Builds a frameless, always-on-top tip box with a pointer triangle and a close button, plus a
 * notifier that reuses one such box for short centred messages. ShowTip sizes the box from the
 * caption's line count, PlaceNearControl puts it below or above TargetControl through PlaceTip and
 * aims the triangle at the control's centre, and a timer fades the window out before hiding it.
 * Mouse moves over the window or its label, and focus, restart a running fade. TPopupNotifier must
 * call Prepare, which creates and styles the box, before Finish shows it for two seconds.
 */
#include "widgets/tip_window.h"

#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "foundation/text_tokens.h"
#include "platform/message_sink.h"
#include "widgets/draw_helpers.h"
#include "widgets/glyph_switch.h"
#include "widgets/style_gui.h"

namespace kromel {

namespace {

constexpr int32_t LabelLeft = 15;
constexpr int32_t LabelTop = 15;
// Timer period in milliseconds, also the amount TimerTick takes off the remaining fade time on
// each tick.
constexpr int32_t FadeInterval = 50;

// One more than the number of newlines, so an empty string counts as one line and "a\nb" as two.
int32_t LineCount(const std::string& Text) {
  return 1 + int32_t(std::count(Text.begin(), Text.end(), '\n'));
}

}  // namespace

TTriangleShape::TTriangleShape(QWidget* Parent) : TVelWidget(Parent) {}

void TTriangleShape::Paint(TImage32& Canvas) {
  Canvas.Fill(Color());
  // Drawn row by row of the buffer, so the edges are as fine as the screen.
  const TPaintScale S = PaintScale();
  const int32_t W = Canvas.Width, H = Canvas.Height, Two = S.Length(2);
  // Nothing is drawn in a buffer too short to hold the scaled two-pixel gap plus one row.
  if (W < 1 || H < Two + 1) return;
  // The top byte is forced on, so the fill is always fully opaque whatever FillColor holds.
  const uint32_t Fill = ColorToBGRA(FillColor) | 0xFF000000u;
  // Up: apex at the top centre, base on row H - 2; otherwise the apex at
  // row H - 2 and the base on row 0.
  const bool Up = Direction == tdUp;
  const int32_t Base = Up ? H - Two : 0, Apex = Up ? 0 : H - Two;
  const double Rows = double(std::abs(Base - Apex));
  for (int32_t Y = std::min(Base, Apex); Y <= std::max(Base, Apex); ++Y) {
    // T runs from 0 at the apex to 1 at the base. For example, W=20 and Rows=8 with Y four rows
    // from the apex give T=0.5 and Half=5, which fills columns 5 to 15.
    const double T = Rows > 0 ? double(std::abs(Y - Apex)) / Rows : 1.0;
    const double Half = T * W / 2.0;
    const int32_t L = int32_t(W / 2 - Half), R = int32_t(W / 2 + Half);
    FillRect32(Canvas, L, Y, R + 1, Y + 1, Fill);
  }
}

// Starts from the window's own position, which is returned unchanged for an empty target.
// Otherwise the window goes under the target, centred on it. Example: target (100,100,40,20), a
// 200x60 window and desktop (0,0,1000,800) give X=20 and Y=120. CY=-10 is then clamped to 2, so
// the pointer points up at PointerLeft=100-TipTriangleWidth/2.
TTipPlacement PlaceTip(const QRect& Target, const QRect& Window, const QRect& Desktop) {
  TTipPlacement P;
  P.X = Window.x();
  P.Y = Window.y();
  if (Target.isEmpty()) return P;
  const int32_t WW = Window.width(), WH = Window.height();
  const int32_t DesktopRight = Desktop.x() + Desktop.width();
  const int32_t DesktopBottom = Desktop.y() + Desktop.height();
  int32_t Y = Target.y() + Target.height();
  int32_t X = Target.x() + Target.width() / 2 - WW / 2;
  if (Y + WH > DesktopBottom) {
    // Too low, so the window flips above the target; if it still overflows it is pinned to the
    // desktop bottom.
    Y = Y - Target.height() - WH;
    if (Y + WH > DesktopBottom) Y = DesktopBottom - WH;
  }
  // Kept on the desktop at the top as well.
  Y = std::max(Y, int32_t(Desktop.y()));
  if (X + WW > DesktopRight) X = DesktopRight - WW;
  // The left clamp comes after the right one, so a window wider than the desktop lines up with the
  // desktop's left edge.
  if (X < Desktop.x()) X = Desktop.x();
  P.X = X;
  P.Y = Y;
  const int32_t CX = Target.x() + Target.width() / 2 - X;
  int32_t CY = Target.y() + Target.height() / 2 - Y;
  // Keeps the triangle at least 2 pixels inside the window. A target centre above the window
  // clamps CY to 2, which the next lines turn into an upward pointer.
  CY = std::max(std::min(CY, WH - TipTriangleHeight - 2), 2);
  P.PointerShown = true;
  P.PointerLeft = CX - TipTriangleWidth / 2;
  P.PointerTop = CY;
  P.Direction = CY < 3 ? tdUp : tdDown;
  return P;
}

// Label width plus a 50-pixel margin, clamped. MinWidth is tested first, so it wins when it
// exceeds MaxWidth; a 120-pixel label with limits 200..400 gives 200.
int32_t NotifierWidth(int32_t LabelWidth, int32_t MinWidth, int32_t MaxWidth) {
  const int32_t W = LabelWidth + 50;
  if (W < MinWidth) return MinWidth;
  if (W > MaxWidth) return MaxWidth;
  return W;
}

// Bounding box of all screens, which can include areas no screen covers; empty when there are no
// screens.
QRect DesktopRect() {
  QRect R;
  for (QScreen* S : QGuiApplication::screens()) R = R.united(S->geometry());
  return R;
}

TQuickStartTipWindow::TQuickStartTipWindow(QWidget* Parent)
    : TVelWidget(Parent) {
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  resize(500, 65);
  FSkinner = new TStyleGui(this);
  // Loading keeps SetStyleType from restyling the form before its children exist; UpdateGui below
  // styles them once all are built.
  FSkinner->Loading = true;
  FSkinner->SetStyleType(stBlack);
  FSkinner->Loading = false;
  FSkinner->hide();

  FLabel = new QLabel(this);
  FLabel->move(LabelLeft, LabelTop);
  FLabel->setTextFormat(Qt::PlainText);
  FLabel->setMouseTracking(true);
  // The label would otherwise take the mouse moves that keep the fade alive; eventFilter restarts
  // the fade on them.
  FLabel->installEventFilter(this);

  FTriangle = new TTriangleShape(this);
  FTriangle->resize(TipTriangleWidth, TipTriangleHeight);
  FTriangle->hide();

  FClose = new TGlyphSwitch(this, skButton);
  FClose->SetCaption("X");
  FClose->setGeometry(width() - 30, 10, 20, 20);
  // With WA_DeleteOnClose set, as in ShowQuickStartTip, closing also deletes the window.
  FClose->OnClick = [this](QWidget*) { close(); };

  FTimer = new QTimer(this);
  FTimer->setInterval(FadeInterval);
  QObject::connect(FTimer, &QTimer::timeout, [this] { TimerTick(); });

  FSkinner->UpdateGui(this, false, SkinnerBackground);
  // The triangle keeps its own fill on the window's colour.
  FTriangle->SetColor(Color());
}

TQuickStartTipWindow::~TQuickStartTipWindow() { FTimer->stop(); }

bool TQuickStartTipWindow::FadeRunning() const { return FTimer->isActive(); }

void TQuickStartTipWindow::SetCaption(const std::string& Text) {
  try {
    // FText is kept because ShowTip sizes the height from its line count. Exceptions are reported,
    // not passed on.
    FText = Text;
    FLabel->setText(QString::fromStdString(Text));
  } catch (...) {
    PlatformShowMessage("Exception in TQuickStartTipWindow.SetCaption");
  }
}

void TQuickStartTipWindow::ShowTip(int32_t Milliseconds) {
  // Height is 15 pixels per line plus 50, so three lines give 95. This replaces any height set
  // before the call.
  resize(width(), LineCount(FText) * 15 + 50);
  PlaceNearControl();
  // Opacity is reset because an earlier fade may have lowered it. A time below 1 shows the tip
  // without fading and stops any running fade.
  setWindowOpacity(1.0);
  show();
  raise();
  if (Milliseconds >= 1) {
    FadeTime = FadeRemaining = Milliseconds;
    FTimer->start();
  } else {
    FTimer->stop();
  }
}

void TQuickStartTipWindow::PlaceNearControl() {
  if (TargetControl != nullptr) {
    const QRect Target(TargetControl->mapToGlobal(QPoint(0, 0)), TargetControl->size());
    const TTipPlacement P = PlaceTip(Target, geometry(), DesktopRect());
    move(P.X, P.Y);
    FTriangle->Direction = P.Direction;
    FTriangle->move(P.PointerLeft, P.PointerTop);
    FTriangle->SetColor(Color());
    FTriangle->show();
    FTriangle->update();
  } else {
    FTriangle->hide();
  }
  // The label fills the window, leaving 30 pixels on the right for the close button, which is
  // moved back to the new top-right corner.
  FLabel->resize(width() - LabelLeft - 30, height() - LabelTop - 5);
  FLabel->setAlignment(FLabel->alignment() | Qt::AlignTop);
  FClose->setGeometry(width() - 30, 10, 20, 20);
}

void TQuickStartTipWindow::TimerTick() {
  FadeRemaining -= FadeInterval;
  // Opacity stays full until under 1000 ms remain, then falls linearly: 500 ms left gives 127/255.
  // At zero the window is hidden, not closed, so it is not deleted.
  const int32_t Blend = std::min(255, std::max(FadeRemaining, 0) * 255 / 1000);
  setWindowOpacity(Blend / 255.0);
  if (FadeRemaining <= 0) {
    FTimer->stop();
    hide();
  }
}

void TQuickStartTipWindow::RestartFade() {
  // Only a running fade is restarted, back to its full time and full opacity.
  if (!FTimer->isActive()) return;
  FadeRemaining = FadeTime;
  setWindowOpacity(1.0);
}

void TQuickStartTipWindow::Paint(TImage32& Canvas) {
  // The box frame around the whole window.
  Canvas.Fill(Color());
  DrawFrame3D(Canvas, TRect{0, 0, width(), height()}, 0x808080, 0x808080, PaintScale());
}

void TQuickStartTipWindow::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  RestartFade();
  TVelWidget::MouseMove(Shift, X, Y);
}

void TQuickStartTipWindow::focusInEvent(QFocusEvent* Event) {
  RestartFade();
  TVelWidget::focusInEvent(Event);
}

bool TQuickStartTipWindow::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == FLabel && Event->type() == QEvent::MouseMove) RestartFade();
  return TVelWidget::eventFilter(Watched, Event);
}

TQuickStartTipWindow* ShowQuickStartTip(const std::string& Text, QWidget* Control) {
  auto* Tip = new TQuickStartTipWindow();
  // The caller gets the pointer, but closing the tip deletes it. ShowTip(0) means it stays until
  // closed.
  Tip->setAttribute(Qt::WA_DeleteOnClose);
  Tip->SetCaption(Text);
  Tip->TargetControl = Control;
  Tip->ShowTip(0);
  return Tip;
}

TPopupNotifier::~TPopupNotifier() { delete FTip; }

void TPopupNotifier::Prepare(const std::string& Text) {
  // One tip window is created on first use and reused by later popups; the destructor deletes it.
  if (FTip == nullptr) FTip = new TQuickStartTipWindow();
  FTip->Label()->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QFont F(QStringLiteral("Arial"));
  F.setPixelSize(20);
  FTip->Label()->setFont(F);
  FTip->SetCaption(Text);
}

void TPopupNotifier::Finish() {
  // Activating OwnerForm afterwards returns focus from the tip to that form.
  FTip->ShowTip(2000);
  if (OwnerForm != nullptr) OwnerForm->activateWindow();
}

void TPopupNotifier::Popup(int32_t X, int32_t Y, int32_t Width, const std::string& Text) {
  try {
    Prepare(Text);
    // ShowTip inside Finish resets the height from the line count (65 for one line), so only X, Y
    // and Width last.
    FTip->setGeometry(X, Y, Width, 30);
    Finish();
  } catch (...) {
    PlatformShowMessage("Exception in PopupNotifier.Popup");
  }
}

void TPopupNotifier::PopupAutoWidth(int32_t X, int32_t Y, int32_t MinWidth, int32_t MaxWidth,
                                    const std::string& Text) {
  try {
    Prepare(Text);
    // The label is shrunk, then adjustSize measures its natural text width; the window is then
    // centred on X.
    FTip->Label()->resize(10, FTip->Label()->height());
    FTip->Label()->adjustSize();
    const int32_t W = NotifierWidth(FTip->Label()->width(), MinWidth, MaxWidth);
    FTip->setGeometry(X - W / 2, Y, W, 30);
    Finish();
  } catch (...) {
    PlatformShowMessage("Exception in PopupNotifier.Popup");
  }
}

}  // namespace kromel
