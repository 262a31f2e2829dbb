// TChildPtr: how a section names a child it owns through its Children list
// (and a parameter the list it is in). It reads like the plain pointer it
// holds, but through a const section it hands out a const child, so a const
// preset is read-only all the way down (TOwnedPtr is the same for what a
// unit owns alone).
#pragma once
#include <cstddef>

#include "foundation/owned_ptr.h"

namespace kromel {

template <class T>
class TChildPtr {
 public:
  TChildPtr() = default;
  TChildPtr(T* P) : FP(P) {}  // NOLINT: set from new like a pointer
  TChildPtr& operator=(T* P) {
    FP = P;
    return *this;
  }
  TChildPtr(const TChildPtr&) = delete;
  TChildPtr& operator=(const TChildPtr&) = delete;

  T* get() { return FP; }
  const T* get() const { return FP; }
  T* operator->() { return FP; }
  const T* operator->() const { return FP; }
  T& operator*() { return *FP; }
  const T& operator*() const { return *FP; }
  operator T*() { return FP; }               // NOLINT: used as the pointer it holds
  operator const T*() const { return FP; }   // NOLINT
  explicit operator bool() const { return FP != nullptr; }
  bool operator==(std::nullptr_t) const { return FP == nullptr; }
  bool operator==(const T* P) const { return FP == P; }

 private:
  T* FP = nullptr;
};

}  // namespace kromel
