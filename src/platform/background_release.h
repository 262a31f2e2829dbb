// Objects freed on a thread of their own. Returning a block of tens of
// megabytes to the system takes milliseconds, which the main thread should
// not spend on a preset or chunk it has let go.
#pragma once
#include <memory>

namespace kromel {

using TReleasedObject = std::unique_ptr<void, void (*)(void*)>;

// Object is destroyed soon, in order, on the release thread (at once where
// that thread cannot be had).
void ReleaseInBackground(TReleasedObject Object);

template <class T>
void ReleaseInBackground(std::unique_ptr<T> Object) {
  if (Object == nullptr) return;
  ReleaseInBackground(TReleasedObject(Object.release(), [](void* P) { delete static_cast<T*>(P); }));
}

// Returns once everything handed over so far is destroyed.
void WaitForBackgroundReleases();

}  // namespace kromel
