#include "widgets/scroll_wheel_latch.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace kromel {

TScrollWheelLatch::TScrollWheelLatch(QScrollArea* Area) : QObject(Area), FArea(Area) {
  setObjectName("ScrollWheelLatch");
  qApp->installEventFilter(this);
}

TScrollWheelLatch::~TScrollWheelLatch() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

void TScrollWheelLatch::Notch() {
  const TClock::TTimePoint Now = Clock->Now();
  if (!FInBurst || Now - FLastNotch >= BurstGap) FScrolling = false;
  FInBurst = true;
  FLastNotch = Now;
}

bool TScrollWheelLatch::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() != QEvent::Wheel || FArea == nullptr) return false;
  auto* W = qobject_cast<QWidget*>(Watched);
  if (W == nullptr) return false;
  QScrollBar* Bar = FArea->verticalScrollBar();
  QWidget* Column = FArea->widget();
  const bool Frame = W == FArea || W == FArea->viewport() || W == Bar;
  if (!Frame && (Column == nullptr || (W != Column && !Column->isAncestorOf(W)))) return false;
  // Qt hands a notch a control leaves on to its parents: each step comes
  // here at the same moment, within the same burst.
  Notch();
  // A notch that reaches the column's frame scrolls it.
  if (Frame) {
    FScrolling = true;
    return false;
  }
  if (!FScrolling || Bar == nullptr || !Bar->isVisible()) return false;
  // The burst scrolls the column: every notch of it goes on scrolling it,
  // even once it has reached its end.
  QApplication::sendEvent(Bar, Event);
  Event->accept();
  return true;
}

}  // namespace kromel
