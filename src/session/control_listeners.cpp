/*
 * Keeps the listeners that hear a bound control's change, and lets one leave even while a round is
 * calling the list. Changing and Changed each open a round through TRound, which raises FRounds.
 * While any round is open, Leave blanks the listener's entry instead of erasing it, so the indices
 * a round walks stay valid. The last round to end sweeps the blanks out.
 */
#include "session/control_listeners.h"

#include <algorithm>
#include <cstdint>

namespace kromel {

TControlListener::TControlListener(TControlListeners& List) : FList(List) { FList.Join(this); }

TControlListener::~TControlListener() { FList.Leave(this); }

void TControlListeners::Leave(TControlListener* Listener) {
  if (FRounds > 0) {
    std::replace(FListeners.begin(), FListeners.end(), Listener,
                 static_cast<TControlListener*>(nullptr));
    return;
  }
  std::erase(FListeners, Listener);
}

// Entries blanked during an open round are still in the list, so they are left out of the count.
size_t TControlListeners::Count() const {
  return static_cast<size_t>(std::count_if(FListeners.begin(), FListeners.end(),
                                           [](const TControlListener* L) { return L != nullptr; }));
}

namespace {

// Keeps leaving listeners blanked while a round walks the list.
struct TRound {
  std::vector<TControlListener*>& List;
  int32_t& Rounds;
  TRound(std::vector<TControlListener*>& List, int32_t& Rounds) : List(List), Rounds(Rounds) { ++Rounds; }
  ~TRound() {
    // Only the outermost round sweeps. A nested round, started by a listener that changes another
    // control, still walks the same indices and must not see them shift.
    if (--Rounds == 0) std::erase(List, nullptr);
  }
};

}  // namespace

bool TControlListeners::Changing(TController& Control, TControlEvent Event, bool User) {
  TRound Round(FListeners, FRounds);
  // Listeners that join during the round hear the next one.
  const size_t N = FListeners.size();
  for (size_t I = 0; I < N; ++I)
    if (TControlListener* L = FListeners[I]; L != nullptr && !L->ControlChanging(Control, Event, User))
      return false;
  return true;
}

void TControlListeners::Changed(TController& Control, TControlEvent Event, bool User) {
  TRound Round(FListeners, FRounds);
  const size_t N = FListeners.size();
  for (size_t I = 0; I < N; ++I)
    if (TControlListener* L = FListeners[I]) L->ControlChanged(Control, Event, User);
}

}  // namespace kromel
