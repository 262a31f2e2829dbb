// The waveform window ("Wave"): one sound in a waveform viewer whose
// horizontal axis reads as frequency, 40 Hz to half the sample rate on a
// log scale. Moving the mouse names the frequency and the nearest note
// (detuned by the bar, -100..100 cents); with a marker list the viewer
// shows the note grid. The sound and the markers are the caller's and
// outlive the window.
#pragma once
#include "windows/kromel_window.h"

class QLabel;
class QPushButton;
class QScrollBar;

namespace kromel {

struct TWave;
class TWaveFormViewer;
class TWaveMarkersList;
class TWaveModel;

class TWaveWindowForm : public TKromelWindow {
 public:
  explicit TWaveWindowForm(TSessionRoot& Root, QWidget* Parent = nullptr);
  // Shows Model's wave at each opening.
  TWaveWindowForm(TSessionRoot& Root, TWaveModel& Model, QWidget* Parent = nullptr);

  TWaveFormViewer* WaveFormViewer1 = nullptr;
  QWidget* Panel1 = nullptr;
  QLabel* FreqLabel = nullptr;
  QLabel* NoteLabel = nullptr;
  QLabel* DetuneLabel = nullptr;
  QPushButton* Button1 = nullptr;  // "Close"
  QScrollBar* TuneScrollBar = nullptr;

  // The mouse at X over the viewer: the frequency and note labels.
  void WaveFormViewer1MouseMove(int32_t X);
  // The detune label, the note grid markers (with a marker list) and the
  // viewer again.
  void TuneScrollBarChange();
  void Retranslate() override;
  bool ModelBegun() override;

 private:
  TWaveModel* FModel = nullptr;
  // The detune label shows the bar's position (no longer its caption).
  bool FDetuneShown = false;
};

// Shows Wave in a modal waveform window titled Caption (English, shown
// translated) over Parent; given Markers are shown and edited with the
// mouse. The window's result (QDialog::Accepted when closed with "Close").
int ShowWaveWindow(TSessionRoot& Root, QWidget* Parent, const char* Caption, TWave& Wave,
                   TWaveMarkersList* Markers = nullptr);

}  // namespace kromel
