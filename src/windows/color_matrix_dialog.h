// The colour matrix dialog ("Create color matrix"): input and output
// primaries and white points from a list of named spaces or typed, with
// their chromaticities plotted; the window catalogue's row "ColourMatrix"
// (its model: TColorMatrixWindow).
#pragma once
#include <array>

#include "session/color_matrix_model.h"
#include "windows/kromel_window.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kromel {

class TDotGridEditorWidget;

class TColorMatrixDialog : public TKromelWindow {
 public:
  // Shows and edits Model.
  TColorMatrixDialog(TSessionRoot& Root, TColorMatrixModel& Model, QWidget* Parent = nullptr);

  TColorMatrixModel& Model;

  std::array<QComboBox*, 2> PrimariesBox{};  // InputPrimariesComboBox, OutputPrimariesComboBox
  std::array<QComboBox*, 2> WhiteBox{};      // InputWhiteComboBox, OutputWhiteComboBox
  // Shown under a side's white while its y is 0: 5000 K daylight is used.
  std::array<QLabel*, 2> DaylightNote{};     // InputDaylightWhiteLabel, OutputDaylightWhiteLabel
  // [side][TMatrixEdit]: InputRedXEdit .. OutputWhiteYEdit.
  std::array<std::array<QLineEdit*, MatrixEditCount>, 2> Edits{};
  TDotGridEditorWidget* Plot = nullptr;  // XYDisplacementGridBox
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;

  // Both primaries lists filled again (entry 0 in the current language).
  void FillPrimariesComboBoxes();
  // The lists, edits and plot show the model.
  void ShowModel();
  void Retranslate() override;

 protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
};

}  // namespace kromel
