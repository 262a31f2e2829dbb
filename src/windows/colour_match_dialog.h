// The colour match dialog ("Color Match Dialog"): the photograph takes on
// the colours of the reference image through the white balance, the RGB
// and Luminance curves and the A/B grids, live in the main preview. Its
// own undo list holds the control settings; OK leaves one undo step in the
// main window, Cancel the grade as it was. Edit > "Match colors to
// reference..." opens it (the window catalogue's row "ColourMatch", its
// model TColourMatchWindow).
#pragma once
#include <array>
#include <functional>

#include <QImage>
#include <QWidget>

#include "session/colour_match.h"
#include "session/window_models.h"
#include "windows/kromel_window.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

namespace kromel {

// A picture of the dialog (a TImage32 scaled to fit, kept in proportion);
// presses, releases and double-clicks are handed on.
class TMatchPicture : public QWidget {
 public:
  TMatchPicture(QWidget* Parent, const char* Name, int W, int H);
  const TImage32* Image = nullptr;
  std::function<void(bool Down)> OnPress;
  std::function<void(Qt::KeyboardModifiers)> OnDoubleClick;
  // How a photograph reaches the screen (the display's colour transform);
  // plots are shown as they are.
  std::function<QImage(const TImage32&)> ToScreen;
  // The picture as shown, at its own size (null without one).
  QImage Picture() const;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
};

struct TWave;

// The matching dialogs' dark colours on W.
void UseMatchingPalette(QWidget& W);

class TColourMatchDialog : public TKromelWindow {
 public:
  TColourMatchDialog(TSessionRoot& Root, TColourMatchView View = {}, QWidget* Parent = nullptr);
  ~TColourMatchDialog() override;

  TColorMatchModel Model;

  // The controls by controller number (1..15; null where the number is a
  // combo box or a switch).
  std::array<QSlider*, MatchControlCount + 1> Sliders{};
  std::array<QLabel*, MatchControlCount + 1> Values{};
  QCheckBox* SimilarImagesCheck = nullptr;  // SimilarImagesGlyphSwitch
  QComboBox* DegradeMethodBox = nullptr;    // MatchingCurvesExtractorMethodComboBox
  QComboBox* ColorModelBox = nullptr;       // ColorModelComboBox
  QComboBox* HueMethodBox = nullptr;        // HueMatchingMethodComboBox
  QCheckBox* DoubleCheck = nullptr;         // MatchingDoubleCheckBox
  QCheckBox* PreviewLockedCheck = nullptr;  // PreviewLockedHuesGlyphSwitch
  QCheckBox* CompareCheck = nullptr;        // MatchCompareCheckBox
  QCheckBox* ShowEffectCheck = nullptr;     // ShowEffectCheckBox
  QToolButton* ResetButton = nullptr;       // ColorMatchResetButton
  QToolButton* ZeroButton = nullptr;        // MatchingToZeroGlyphSwitch
  QToolButton* UndoButton = nullptr;        // UndoGlyphSwitch
  QToolButton* RedoButton = nullptr;        // RedoGlyphSwitch
  QToolButton* PrevButton = nullptr;        // PrevReferenceGlyphSwitch
  QToolButton* NextButton = nullptr;        // NextReferenceGlyphSwitch
  QPushButton* OkButton = nullptr;          // MatchOKButton
  QPushButton* CancelButton = nullptr;      // MatchCancelButton
  QLabel* PopupLabel = nullptr;             // the undo popup's text
  TMatchPicture* ReferencePicture = nullptr;     // MatchingReferenceImage
  TMatchPicture* SourcePlot = nullptr;           // MatchingSourceDistributionImage
  TMatchPicture* ReferencePlot = nullptr;        // MatchingReferenceDistributionImage
  TMatchPicture* SourceHuesPicture = nullptr;    // MatchingSourceHuesImage
  TMatchPicture* ReferenceHuesPicture = nullptr; // MatchingReferenceHuesImage
  TMatchPicture* SourceHistogramPicture = nullptr;
  TMatchPicture* ReferenceHistogramPicture = nullptr;
  TMatchPicture* HuesStrip = nullptr;            // HuesImage

  // Prepares and runs the matching (FormShow); false, nothing changed,
  // when the images cannot be had.
  bool Begin();
  bool ModelBegun() override { return Begin(); }
  // How the main window's preview follows the dialog (before Begin).
  void SetView(TColourMatchView View) { FView = std::move(View); }
  // Shows a distribution as a sound, modally (the waveform window; the
  // wave is a copy, alive while it shows). Unset: the dialog shows it itself.
  std::function<void(TWave& Wave, const char* Caption)> OnPlotWave;
  // Shift + Alt double-click: the source's (Source) or the reference's
  // highlights as a sound, the hue amounts or (Command) the normalised
  // saturation; the dialog's own buffers stay as they are.
  void PlotDistribution(bool Source, bool Command);
  // The widgets show the model's values and pictures.
  void ShowModel();
  // The user set control Number to Value (a gesture's end records it).
  void UserChange(int32_t Number, int32_t Value, bool End);
  // Compare and "Show effect" as the user switches them.
  void SetCompare(bool On);
  void SetShowEffect(bool On);
  // Shift + Alt + S, the reference's "<" / ">".
  void ToggleSmoothing();
  void StepReference(bool Next);
  void done(int Result) override;
  void Retranslate() override;
  // The session's notices ("No next image found in the folder") under the
  // pictures.
  void ShowPopupNotification(const std::string& Text) override;
  // The dialog now open (null when none).
  static TColourMatchDialog* Current();

 private:
  TColourMatchView FView;
  void Act(const std::function<void()>& Fn);
};

}  // namespace kromel
