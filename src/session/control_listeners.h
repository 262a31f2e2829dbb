// The pages' and panels' part in the bound controls' events: each listener
// hears every bound control's change before and after the edit path does,
// and may take a change for itself. A listener joins when it is made and
// leaves when it goes, so none outlives its page.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kromel {

class TController;
class TControlListeners;

enum class TControlEvent { Change, ChangeEnd };

class TControlListener {
 public:
  explicit TControlListener(TControlListeners& List);
  virtual ~TControlListener();
  TControlListener(const TControlListener&) = delete;
  TControlListener& operator=(const TControlListener&) = delete;

  // Before the edit path hears Event of Control; User is false for a
  // programmatic change (under the update lock, or the parameter's echo).
  // False takes the event: the edit path and the later listeners skip it.
  virtual bool ControlChanging(TController& Control, TControlEvent Event, bool User) {
    (void)Control, (void)Event, (void)User;
    return true;
  }
  // After the edit path handled it.
  virtual void ControlChanged(TController& Control, TControlEvent Event, bool User) {
    (void)Control, (void)Event, (void)User;
  }

 private:
  TControlListeners& FList;
};

class TControlListeners {
 public:
  TControlListeners() = default;
  TControlListeners(const TControlListeners&) = delete;
  TControlListeners& operator=(const TControlListeners&) = delete;

  // False when a listener took the event.
  bool Changing(TController& Control, TControlEvent Event, bool User);
  void Changed(TController& Control, TControlEvent Event, bool User);
  size_t Count() const;

 private:
  friend class TControlListener;
  void Join(TControlListener* Listener) { FListeners.push_back(Listener); }
  void Leave(TControlListener* Listener);
  // A listener that leaves during a round is blanked and swept after it.
  std::vector<TControlListener*> FListeners;
  int32_t FRounds = 0;
};

}  // namespace kromel
