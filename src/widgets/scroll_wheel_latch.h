// The wheel over a scrolled column: while the column scrolls, the wheel
// keeps scrolling it, even when a control has come under the pointer; a
// control takes the wheel only once the column has stood still for a
// moment with the pointer on it.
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
  // How long after the column last moved the wheel still scrolls it.
  static constexpr std::chrono::milliseconds HoldOff{600};
  TClock* Clock = &SteadyClock();

  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  QPointer<QScrollArea> FArea;
  TClock::TTimePoint FScrolled{};
  bool FEverScrolled = false;
};

}  // namespace kromel
