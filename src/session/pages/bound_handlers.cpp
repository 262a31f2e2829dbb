#include "session/pages/bound_handlers.h"

#include "controls/controller.h"
#include "session/session_core.h"

namespace kromel {

TBoundHandlers::~TBoundHandlers() {
  for (auto& [Event, Handler] : FSaved) *Event = std::move(Handler);
}

void TBoundHandlers::Before(TNotifyEvent& Event, std::function<void()> Fn) {
  FSaved.emplace_back(&Event, Event);
  Event = [Fn = std::move(Fn), Next = Event](void* Sender) {
    Fn();
    if (Next) Next(Sender);
  };
}

void TBoundHandlers::BeforeUserChange(TKromelSession& Session, TController& Control,
                                      TNotifyEvent& Event, std::function<void()> Fn) {
  Before(Event, [&Session, &Control, Fn = std::move(Fn)] {
    if (Session.UpdateLockCount == 0 && Control.ParameterEcho == 0) Fn();
  });
}

}  // namespace kromel
