// The window's progress dialog, holding a job's thread at its steps until
// released, so a test sees the dialog however fast the job is.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "windows/progress_dialog.h"

namespace kromel::testing {

class THeldProgress : public TProgressDialog {
 public:
  // Holds from the job's HoldFrom-th step off the main thread on.
  explicit THeldProgress(QWidget* Parent, int32_t HoldFrom = 1)
      : TProgressDialog(Parent, std::chrono::milliseconds(50)), FHoldFrom(HoldFrom) {}
  void Step(double Fraction) override {
    if (std::this_thread::get_id() != MainThread && ++FSteps >= FHoldFrom) {
      Held = true;
      while (!Release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    TProgressDialog::Step(Fraction);
  }
  const std::thread::id MainThread = std::this_thread::get_id();
  std::atomic<bool> Held{false}, Release{false};

 private:
  const int32_t FHoldFrom;
  std::atomic<int32_t> FSteps{0};
};

}  // namespace kromel::testing
