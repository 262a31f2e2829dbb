// The LUT smoothing dialog ("3DLUT Smoothing"): smooths the external LUT
// with a chosen method and number of iterations, the result shown live in
// the preview. The external LUT commands open it through
// RunLutSmoothingDialog.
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
  explicit TLutSmoothingDialog(TSessionRoot& Root, QWidget* Parent = nullptr);

  TLutSmoothingModel Model;

  QComboBox* MethodBox = nullptr;         // LutSmoothingMethodComboBox
  QScrollBar* IterationsBar = nullptr;    // SmoothIterationsScrollBar
  QLabel* IterationsValue = nullptr;
  QCheckBox* ProtectNeutralsCheck = nullptr;  // ProtectNeutralsGlyphSwitch
  QCheckBox* ProtectBlacksCheck = nullptr;    // ProtectBlacksGlyphSwitch
  QCheckBox* ShowEffectCheck = nullptr;       // ShowEffectCheckBox
  QPushButton* OkButton = nullptr;            // MatchOKButton
  QPushButton* CancelButton = nullptr;        // MatchCancelButton

  QProgressBar* ProgressBar = nullptr;        // SmoothProgressBar, shown while smoothing

  // Takes the external LUT as the source and shows its first smoothing (at
  // once, or Later: once the window serves its events, so that the dialog
  // shows first); false (with the message) when the LUT is empty.
  bool Begin(bool Later = false);
  // Closing keeps the smoothed LUT as one step (accepted) or puts the
  // source back.
  void done(int Result) override;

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

// "Smooth Ext. LUT": the dialog over Parent, modal, on the preset's external
// LUT, with the choices of its last showing. True when the smoothed LUT was kept (one undo step "Smooth Ext.
// LUT"); false for Cancel (the LUT as it was) or an empty LUT (refused with
// the message, no dialog).
bool RunLutSmoothingDialog(TSessionRoot& Root, QWidget* Parent);
// Its parts, for a dialog made elsewhere: the last showing's choices and the
// first smoothing (false: refused, it does not show); the choices kept.
bool BeginLutSmoothing(TLutSmoothingDialog& Dialog);
void EndLutSmoothing(const TLutSmoothingDialog& Dialog);

}  // namespace kromel
