// TOwnedPtr: a unique_ptr that hands out a const object through a const
// owner, so what a const LUT or unit owns is read-only too.
#pragma once
#include <cstddef>
#include <memory>
#include <utility>

namespace kromel {

template <class T>
class TOwnedPtr {
 public:
  TOwnedPtr() = default;
  TOwnedPtr(std::unique_ptr<T> P) : FP(std::move(P)) {}  // NOLINT: as the unique_ptr it holds
  TOwnedPtr& operator=(std::unique_ptr<T> P) {
    FP = std::move(P);
    return *this;
  }
  TOwnedPtr(TOwnedPtr&&) noexcept = default;
  TOwnedPtr& operator=(TOwnedPtr&&) noexcept = default;
  TOwnedPtr(const TOwnedPtr&) = delete;
  TOwnedPtr& operator=(const TOwnedPtr&) = delete;
  // Hands the object over as the unique_ptr it was.
  operator std::unique_ptr<T>() && { return std::move(FP); }  // NOLINT

  T* get() { return FP.get(); }
  const T* get() const { return FP.get(); }
  T* operator->() { return FP.get(); }
  const T* operator->() const { return FP.get(); }
  T& operator*() { return *FP; }
  const T& operator*() const { return *FP; }
  explicit operator bool() const { return FP != nullptr; }
  bool operator==(std::nullptr_t) const { return FP == nullptr; }
  void reset() { FP.reset(); }

 private:
  std::unique_ptr<T> FP;
};

}  // namespace kromel
