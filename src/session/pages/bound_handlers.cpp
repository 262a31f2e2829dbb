/*
 * Wraps a control's notify event so extra code runs first or decides whether the wrapped handler
 * runs at all. FSaved keeps each replaced handler so the destructor can put it back.
 * BeforeUserChange builds on Before, which builds on Guard.
 */
#include "session/pages/bound_handlers.h"

#include "controls/controller.h"
#include "session/session_core.h"

namespace kromel {

TBoundHandlers::~TBoundHandlers() {
  // Last wrapped, first restored: an event wrapped twice gets its first
  // handler back, not the outer wrapper.
  for (auto It = FSaved.rbegin(); It != FSaved.rend(); ++It) *It->first = std::move(It->second);
}

void TBoundHandlers::Guard(TNotifyEvent& Event, std::function<bool()> Pass) {
  // The event's address and a copy of its current handler are saved before the handler is
  // replaced.
  FSaved.emplace_back(&Event, Event);
  // Next is a copy of the old handler, taken before the assignment replaces it, and an empty one
  // is skipped.
  Event = [Pass = std::move(Pass), Next = Event](void* Sender) {
    if (Pass() && Next) Next(Sender);
  };
}

void TBoundHandlers::Before(TNotifyEvent& Event, std::function<void()> Fn) {
  Guard(Event, [Fn = std::move(Fn)] {
    Fn();
    return true;
  });
}

void TBoundHandlers::BeforeUserChange(TKromelSession& Session, TController& Control,
                                      TNotifyEvent& Event, std::function<void()> Fn) {
  Before(Event, [&Session, &Control, Fn = std::move(Fn)] {
    if (Session.UpdateLockCount == 0 && Control.ParameterEcho == 0) Fn();
  });
}

}  // namespace kromel
