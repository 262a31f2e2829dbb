// The change notification of parameters and curves: a handler that receives
// the object that changed (or the object the owner names as sender).
#pragma once
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace kromel {

using TNotifyEvent = std::function<void(void* Sender)>;
// A listener that hears the sender read-only: it may look at what changed,
// never write it back during someone else's change.
using TReadOnlyNotifyEvent = std::function<void(const void* Sender)>;

// Several listeners of one event, each under its owner's key: a second
// listener never replaces the first, and an owner leaves with Remove. They
// hear the sender read-only.
class TNotifyEvents {
 public:
  using TKey = const void*;
  // Listens under Owner (replacing what Owner listened with before).
  void Add(TKey Owner, TReadOnlyNotifyEvent Fn) {
    for (auto& L : FListeners)
      if (L.first == Owner) {
        L.second = std::move(Fn);
        return;
      }
    FListeners.emplace_back(Owner, std::move(Fn));
  }
  void Remove(TKey Owner) {
    FListeners.erase(std::remove_if(FListeners.begin(), FListeners.end(),
                                    [&](const auto& L) { return L.first == Owner; }),
                     FListeners.end());
  }
  // The listener without an owner (tests and one-off hooks); null removes it.
  TNotifyEvents& operator=(TReadOnlyNotifyEvent Fn) {
    if (Fn)
      Add(nullptr, std::move(Fn));
    else
      Remove(nullptr);
    return *this;
  }
  bool Has(TKey Owner) const {
    return std::any_of(FListeners.begin(), FListeners.end(),
                       [&](const auto& L) { return L.first == Owner; });
  }
  size_t Count() const { return FListeners.size(); }
  explicit operator bool() const { return !FListeners.empty(); }
  // Tells every listener, in the order they came; a listener may add or
  // remove listeners meanwhile (the round works on a copy).
  void operator()(const void* Sender) const {
    const auto Round = FListeners;
    for (const auto& L : Round)
      if (L.second) L.second(Sender);
  }

 private:
  std::vector<std::pair<TKey, TReadOnlyNotifyEvent>> FListeners;
};

}  // namespace kromel
