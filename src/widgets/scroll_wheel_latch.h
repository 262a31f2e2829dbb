// The wheel over a scrolled column: a burst of notches that began scrolling
// the column keeps scrolling it to its end, even when a control has come
// under the pointer; a control takes the wheel only in a burst of its own,
// begun after a pause with the pointer on it.
#pragma once
#include <QObject>
#include <QPointer>
#include <chrono>

#include "platform/clock.h"

class QScrollArea;

namespace kromel {

class TScrollWheelLatch : public QObject {
 public:
  // Latches Area's wheel; owned by Area.
  explicit TScrollWheelLatch(QScrollArea* Area);
  ~TScrollWheelLatch() override;
  // A pause this long between two notches ends a burst.
  static constexpr std::chrono::milliseconds BurstGap{600};
  TClock* Clock = &SteadyClock();

  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // Notes a notch over the column; a pause before it starts a new burst.
  void Notch();
  QPointer<QScrollArea> FArea;
  TClock::TTimePoint FLastNotch{};
  bool FInBurst = false;
  // The current burst scrolls the column.
  bool FScrolling = false;
};

}  // namespace kromel
