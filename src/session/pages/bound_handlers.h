// A page's additions to the edit-path handlers of bound controls: each runs
// ahead of the handler it wraps, and the handlers come back when the page
// goes (the controls outlive the pages).
#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "params/notify_event.h"

namespace kromel {

class TController;
class TKromelSession;

class TBoundHandlers {
 public:
  TBoundHandlers() = default;
  ~TBoundHandlers();
  TBoundHandlers(const TBoundHandlers&) = delete;
  TBoundHandlers& operator=(const TBoundHandlers&) = delete;

  // Event's handler runs only when Pass answers true.
  void Guard(TNotifyEvent& Event, std::function<bool()> Pass);
  // Fn runs before Event's handler.
  void Before(TNotifyEvent& Event, std::function<void()> Fn);
  // Fn runs before Event's handler when Control moved by the user (not a
  // programmatic change under the update lock, nor the parameter's echo).
  void BeforeUserChange(TKromelSession& Session, TController& Control, TNotifyEvent& Event,
                        std::function<void()> Fn);

 private:
  std::vector<std::pair<TNotifyEvent*, TNotifyEvent>> FSaved;
};

}  // namespace kromel
