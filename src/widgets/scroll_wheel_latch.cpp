#include "widgets/scroll_wheel_latch.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace kromel {

TScrollWheelLatch::TScrollWheelLatch(QScrollArea* Area) : QObject(Area), FArea(Area) {
  setObjectName("ScrollWheelLatch");
  QObject::connect(Area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    FScrolled = Clock->Now();
    FEverScrolled = true;
  });
  qApp->installEventFilter(this);
}

TScrollWheelLatch::~TScrollWheelLatch() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

bool TScrollWheelLatch::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() != QEvent::Wheel || !FEverScrolled || FArea == nullptr) return false;
  auto* W = qobject_cast<QWidget*>(Watched);
  QWidget* Column = FArea->widget();
  if (W == nullptr || Column == nullptr || (W != Column && !Column->isAncestorOf(W))) return false;
  if (Clock->Now() - FScrolled >= HoldOff) return false;
  // The column is still moving: the notch goes on scrolling it.
  QScrollBar* Bar = FArea->verticalScrollBar();
  if (Bar == nullptr || !Bar->isVisible()) return false;
  QApplication::sendEvent(Bar, Event);
  return true;
}

}  // namespace kromel
