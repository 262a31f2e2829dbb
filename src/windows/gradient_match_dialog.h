// The gradient matching dialog ("Gradient Matching"): the Curves page's
// Luminance, Sat/Luma and RGB curves follow the reference swatches' tonal
// gradient live as "Luminance", "Variability" and "Saturation" move. OK
// leaves one undo step, Cancel the grade as it was. Edit > "Match color
// gradient to reference..." opens it (the window catalogue's row
// "GradientMatch", its model TColourMatchWindow).
#pragma once
#include "session/gradient_match.h"
#include "windows/colour_match_dialog.h"
#include "windows/kromel_window.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace kromel {

class TGradientMatchDialog : public TKromelWindow {
 public:
  TGradientMatchDialog(TSessionRoot& Root, TColourMatchView View = {}, QWidget* Parent = nullptr);
  ~TGradientMatchDialog() override;

  TGradientMatchModel Model;

  QSlider* LuminanceBar = nullptr;    // LuminanceRangeGlyphScrollBarWithCaption
  QSlider* VariabilityBar = nullptr;  // VariabilityGlyphScrollBarWithCaption
  QSlider* SaturationBar = nullptr;   // SaturationMatchScrollBar
  QLabel* LuminanceValue = nullptr;
  QLabel* VariabilityValue = nullptr;
  QLabel* SaturationValue = nullptr;
  QToolButton* ResetButton = nullptr;  // ColorMatchResetButton
  QCheckBox* ShowEffectCheck = nullptr;
  QCheckBox* CompareCheck = nullptr;   // MatchCompareCheckBox
  QPushButton* OkButton = nullptr;     // MatchOKButton
  QPushButton* CancelButton = nullptr; // MatchCancelButton
  // "The swatches hold no color to match." after an application that
  // found none.
  QLabel* NoteLabel = nullptr;

  // Checks, analyses and applies (FormShow); false, the check's message
  // shown and nothing changed, when the swatches do not allow it.
  bool Begin();
  bool ModelBegun() override { return Begin(); }
  // How the main window's preview follows the dialog (before Begin).
  void SetView(TColourMatchView View) { FView = std::move(View); }
  // The bars and the note show the model.
  void ShowModel();
  void SetCompare(bool On);
  void SetShowEffect(bool On);
  void done(int Result) override;
  void Retranslate() override;

 private:
  TColourMatchView FView;
  // The main view's "Compare" and "Show effect" as they were at opening.
  bool FCompareAtOpen = false;
  bool FBegun = false;
  void RestoreView();
};

}  // namespace kromel
