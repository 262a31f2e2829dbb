// The LUT smoothing dialog ("3DLUT Smoothing"): smooths the external LUT
// with a chosen method and number of iterations, the result shown live in
// the preview; the window catalogue's row "Smoothing" (its model:
// TLutSmoothingWindow).
#pragma once
#include <atomic>

#include "session/job_progress.h"
#include "session/lut_smoothing_model.h"
#include "windows/kromel_window.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTimer;

namespace kromel {

class TLutSmoothingDialog : public TKromelWindow {
 public:
  // Shows and drives Model.
  TLutSmoothingDialog(TSessionRoot& Root, TLutSmoothingModel& Model, QWidget* Parent = nullptr);

  TLutSmoothingModel& Model;

  QComboBox* MethodBox = nullptr;         // LutSmoothingMethodComboBox
  QScrollBar* IterationsBar = nullptr;    // SmoothIterationsScrollBar
  QLabel* IterationsValue = nullptr;
  QCheckBox* ProtectNeutralsCheck = nullptr;  // ProtectNeutralsGlyphSwitch
  QCheckBox* ProtectBlacksCheck = nullptr;    // ProtectBlacksGlyphSwitch
  QCheckBox* ShowEffectCheck = nullptr;       // ShowEffectCheckBox
  QPushButton* OkButton = nullptr;            // MatchOKButton
  QPushButton* CancelButton = nullptr;        // MatchCancelButton

  QProgressBar* ProgressBar = nullptr;        // SmoothProgressBar, shown while smoothing

  // The controls show the model's choices; its first smoothing follows
  // once the window serves its events, so that the dialog shows first.
  bool ModelBegun() override;
  // OK before the first smoothing has begun keeps the smoothing its
  // choices make.
  void ModelEnding(bool Accepted) override;

 private:
  // The smoothing job's progress, read by the bar on the main thread.
  class TBarProgress : public TJobProgress {
   public:
    void Step(double Fraction) override { Done = Fraction; }
    std::atomic<double> Done{0};
  };

  // The model takes the controls' values and smooths again.
  void Smooth();
  void ShowIterations();
  void ShowProgress();

  TBarProgress FProgress;
  QTimer* FProgressTimer = nullptr;
};

}  // namespace kromel
