// The colour matrix dialog ("Create color matrix"): input and output
// primaries and white points from a list of named spaces or typed, with
// their chromaticities plotted. The channel mixer page opens it through
// RunColorMatrixDialog.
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
  explicit TColorMatrixDialog(TSessionRoot& Root, QWidget* Parent = nullptr);

  TColorMatrixModel Model;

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

// The dialog over Parent, modal, with the lists and edits of its last
// showing. FromMixer (Shift held): it shows the input
// primaries the channel mixer stands for; else the lists' choices. After OK
// the mixer becomes the transform from the input to the output space (one
// undo step "Create color space transform matrix") and Accepted, when
// given, receives it. False for Cancel or a transform refused with a
// message (the preset unchanged).
bool RunColorMatrixDialog(TSessionRoot& Root, QWidget* Parent, bool FromMixer,
                          TChannelMixerParams* Accepted = nullptr);
// Its parts, for a dialog made elsewhere: the last showing's lists (and the
// mixer's matrix when FromMixer); after the run, the lists kept and, for
// OK, the matrix applied (true when the preset took it).
void BeginColorMatrix(TSessionRoot& Root, TColorMatrixDialog& Dialog, bool FromMixer);
bool EndColorMatrix(TSessionRoot& Root, TColorMatrixDialog& Dialog, bool Ok, TChannelMixerParams* Accepted);

}  // namespace kromel
