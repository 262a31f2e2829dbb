// The curves page's model: the master/RGB curves with their modes, the
// luminance/saturation curves, the wheels' steps, the one-shot curve
// commands (resets, invert, smooth, master to RGB, randomize, repairs),
// curves from images, auto black and white, curve files, the histograms
// behind both curve boxes, the targeted adjustment on the image, the
// Shift+Command press that puts the colour's dots on the RGB curves, and
// the picked colour's markers on the curves.
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "images/image32.h"
#include "session/pages/page_model.h"
#include "session/session_tools_drag.h"

namespace kromel {

class TEnvelopeDots;
class T2DEnvelopeDots;

// The two curve boxes of the page.
enum class TCurvesBox : int32_t { MasterRGB = 0, SatLum = 1 };

class TCurvesPage : public TPageModel {
 public:
  // The page's id in the page catalogue.
  static constexpr TPageId Id = TPageId::Curves;
  // The wheels' and the rings bar's steps are the page's whether a view
  // shows it or not.
  explicit TCurvesPage(TPageContext& Context);
  ~TCurvesPage() override;
  bool ResetFromPageList() override {
    ResetCurves(true);
    return true;
  }
  void ColourPress(const TColourPress& Press) override;
  void ColourDrag(const TColourPress& Drag) override;
  bool DragActive() const override { return FDrag.Active() || FDotDragBox >= 0; }
  bool ColourRelease() override;
  void PickerMoved() override;
  // The Shift drag of Hue, Sat or Lum edits the picked colour itself.
  bool SameColourDrag() const { return FDrag.SameColour(); }

  // ---- a plain pick: the picked colour's dot on the last curve used
  // The box the user worked in last (-1 none yet: the luminance/saturation
  // box) and the curve each box shows.
  int32_t ActiveBox = -1;
  int32_t SatLumIndex = 0;
  // Where a colour lies on a box's curve (0..16384): the model colour's
  // lightness or chroma (BGRA through stage 2) on the luminance/saturation
  // curves, the curves colour's channel or lightness by Mode (BGRA through
  // stage 3) on the master/RGB curves.
  static int32_t PickX(TCurvesBox Box, int32_t Envelope, uint32_t ModelColour, uint32_t CurvesColour,
                       int32_t Mode);
  // The dot within 321 of X, or a new one on the curve there (merged with
  // a dot closer than 100); its index.
  static int32_t FindOrAddDot(TEnvelopeDots& Curve, int32_t X);
  // The view's box drags the dot: started at the pointer (X, Y) of the
  // colour source, moved with it, ended (its change end records the step).
  std::function<void(TCurvesBox Box, int32_t Dot, int32_t X, int32_t Y)> OnDotDragStart;
  std::function<void(int32_t X, int32_t Y)> OnDotDragMove;
  std::function<void()> OnDotDragEnd;

  // ---- the page's own targeted-adjustment type and the picker colour
  // The model curves' type (-1 none, 0..5): a type parks the tool and the
  // curves type; the picker colour's controls show above type 0.
  void SetModelTatType(int32_t Index);
  bool PickerColourShown() const { return Context.Tools.ModelCurvesTatType > 0; }
  // "P": while on, the curves type is parked and a press takes the
  // reference colour.
  void SetColourPicker(bool On);
  // The picker colour (TColor, red lowest); "L-" and "L+" step its SXY
  // lightness by 2 within 0..100 (no step, no update).
  uint32_t PickerShapeColour = 0x808080;
  void NudgeLightness(bool Plus);
  static uint32_t LightnessNudged(uint32_t Colour, float Step);

  TKromelSession& Session() const { return Context.Session; }
  // The edit path; read-only through a const page.
  TSessionPresets& Presets() { return Context.Presets(); }
  const TSessionPresets& Presets() const { return Context.Presets(); }

  // ---- curve boxes
  // The untranslated name of a box's curve in the steps ("N/A" for -1).
  static std::string CurveName(TCurvesBox Box, int32_t Envelope, int32_t Mode);
  // Box Box's editor shows its four curves of the preset while the link
  // lives.
  std::unique_ptr<TCurveLink> LinkEditor(TCurvesBox Box, TCurveEditor& Editor);
  // A step of an edit of a box's curve: the editor's proposal for curve
  // Envelope, its switch and the page switch on, the preview follows.
  void CurveChanged(TCurvesBox Box, int32_t Envelope, const TEnvelopeDots& Proposal);
  // The edit ended: "%s curve change", or name + " curve point %s change"
  // with a dot selected.
  // Gesture and Key (the curve) let a burst of notches or keys be one step.
  void CurveChangeEnd(TCurvesBox Box, int32_t Envelope, int32_t SelectedDot,
                      TGestureKind Gesture = TGestureKind::Drag, const void* Key = nullptr);
  int32_t CurveMode() const;

  // ---- the master/RGB selector and the curve mode
  // Items of the master/RGB selector as the mode last left them; a hidden
  // item is one character of code 0.
  std::array<std::string, 4> MRGBItems{"[x13]Master", "[x14]Red", "Green", "Blue"};
  // Times the items were rewritten.
  int32_t MRGBItemRewrites = 0;
  int32_t MRGBItemIndex = 0;
  // The items, the wheel captions and the ring colours follow Mode.
  void ModeChanged(int32_t Mode);
  std::array<std::string, 3> WheelCaptions{"Offset", "Gamma", "Gain"};
  std::array<int32_t, 3> RingColours{12632256, -1, 12632256};
  // The mode selector was clicked: leaving the wheel modes for Normal or
  // Uniform turns wheels off zero into R, G, B; "Switch curves mode".
  void ModeClicked(int32_t Previous, int32_t Mode);
  // The wheels show in the wheel modes unless the master is selected.
  bool WheelsVisible() const;
  // The blend bar's hint: "Blend: " + its position + "%".
  std::string BlendHint() const;
  // A switch of the master/RGB selector clicked (Index 0 master, 1 RGB);
  // On: its state after a plain click. Command resets and switches off,
  // Shift smooths and switches on.
  void MRGBSwitchClick(int32_t Index, TModifiers Mods, bool On);
  // A switch of the luminance/saturation selector clicked.
  void SatLumSwitchClick(int32_t Index, TModifiers Mods, bool On);
  // The master curve before (0) or after (1) the RGB curves: "Switch
  // Master/RGB curve order".
  void SetMasterOrder(int32_t Position);
  // The wheels' and the rings bar's drags end in the page's own steps
  // (once; the page's going puts the edit path's ends back).
  void BindWheelSteps();

  // ---- one-shot commands of the master/RGB box
  // "Curves Reset"; from the page list also the luminance/saturation curves.
  void ResetCurves(bool FromPageList);
  // "Reset Master & RGB curves": the curves, wheels, rings and switches.
  void ResetMasterRGB();
  void Invert(int32_t CurrentEnvelope);
  void Smooth(int32_t CurrentEnvelope, bool Shift);
  void MasterToRGB();
  void RandomizeCurves();
  void RemoveMasterShelf();
  void RemoveRGBShelf();
  void RemoveRGBNonMonotonic();
  void MakeRGBMonotonous();
  // A wheel's drag ended (0 offset, 1 gamma, 2 gain) / the rings bar's.
  void WheelChangeEnd(int32_t Wheel, TGestureKind Gesture = TGestureKind::Drag,
                      const void* Key = nullptr);
  void RingsChangeEnd();

  // ---- the luminance/saturation box
  // "Reset Model curves": the four curves neutral and switched off.
  void ResetModelCurves();
  // "Model Curves Reset": the same with the RGB blend back at 100.
  void ResetAllModelCurves();
  // While Alt is held on the box the preview isolates the lightness band
  // of the selected dot (X in curve units, -1 for none: band 0).
  void HighlightDot(int32_t SelectedX);
  // The highlight ends: the stages from level 1 again and a recalculation.
  void EndHighlight();
  bool Highlighting() const;
  void SwapLuminanceMaster();
  void RemoveLuminanceShelf();
  // The saturation curve into both A/B grids and back; all or nothing: a
  // failure leaves the grids and the curve as they were and records no
  // step.
  bool ApplySaturationToABGrid();
  bool ExtractSaturationFromABGrid();
  // Called before each grid dot of an exchange is mapped (grid 0 or 1, dot
  // index); for tests that need a failure at a known point.
  std::function<void(int32_t Grid, int32_t Dot)> ExchangeStep;

  // ---- curves from images and auto levels
  // The extraction method (the method selector's position) and "Inverted
  // import" (de-grade the work image before the grading is applied).
  int32_t ExtractMethod = 0;
  bool ImportInverted = false;
  // "Masked": only the pixels inside the mask are analysed.
  bool DegradeMasked = false;
  // The work image's de-grading curves ("Calculate Degrade curve"); Shift:
  // the grading itself.
  bool DeGrade(bool Shift);
  // Curves toward the reference image ("RGB curves grade to reference").
  bool Grade(bool Shift);
  // Curves that grade toward Image, recorded as Step (import, paste).
  bool CurvesFromImage(TImage32& Image, const std::string& Step, bool Shift);
  // "Import curves from file": an image file's grading.
  bool ImportCurvesFromFile(const std::string& FileName, bool Shift);
  // "Curves Auto Black" / "Curves Auto White".
  bool AutoBlackWhite(bool White);
  // The first (black) or last dot of R, G, B moved to a colour's bytes
  // (TColor, red lowest), the other dots rescaled.
  static void MoveEndDots(TEnvelopeDots* const (&Curves)[3], TColor Colour, bool White);
  bool EqualizeLuminanceCurve();

  // ---- curve files
  bool LoadRGBCurves(const std::string& FileName);
  // By the extension; a name whose extension is none of the table's gets
  // ".acv" appended. Written: the file written.
  bool SaveRGBCurves(const std::string& FileName, std::string* Written = nullptr);
  bool LoadSingleCurve(const std::string& FileName, int32_t Envelope);
  bool SaveSingleCurve(const std::string& FileName, int32_t Envelope);

  // ---- histograms behind the boxes
  // 0 lightness, 1 chroma by lightness, 2 chroma, 3 luminance, 4..6 R, G, B.
  static constexpr int32_t HistogramBins = 256;
  std::array<std::vector<float>, 7> Histograms;
  // Measures them here, now.
  void UpdateHistograms();
  // Measures them on a worker that reads the image there; Done follows on
  // the main thread once Histograms hold the result. A newer request
  // abandons an older one, whose Done is never called.
  void RequestHistograms(std::function<void()> Done);
  // A request not yet handed on.
  bool HistogramsPending() const;
  // The histogram behind a box's curve.
  const std::vector<float>& HistogramFor(TCurvesBox Box, int32_t Envelope) const;

  // ---- layout: the boxes stack on a narrow or tall page
  static bool Stacked(int32_t Width, int32_t Height);

  // ---- line colours and the rings bar
  // Colour (TColor, red lowest) turned in hue by Degrees.
  static uint32_t HueShifted(uint32_t Colour, float Degrees);
  // The hue bar's shown position in degrees (-180..180).
  float HueRotation() const;
  // The rings bar's rail at Width x Height: a black-to-white ramp whose
  // lower half shows the wheels' correction in the wheel modes, outlined
  // in $606060; false for a bar under one pixel high.
  bool RingsRail(TImage32& Rail, int32_t Width, int32_t Height) const;

 private:
  class THistogramJob;
  std::unique_ptr<THistogramJob> FHistogramJob;
  std::function<void()> FHistogramsDone;
  TCurvesTatDrag FDrag;
  // The box whose dot a plain pick drags (-1 none), and that dot.
  int32_t FDotDragBox = -1, FDotDragEnvelope = 0, FDotDragDot = -1;
  void PickDot(const TColourPress& Press);
  // "Masked": Image made opaque, then its alpha scaled by the mask at its
  // colours; nothing without a mask LUT.
  void ApplyMask(TImage32& Image) const;
  // A copy of the mask's LUT when Masked is ticked and the mask is on.
  std::unique_ptr<T3DLut> MaskLutCopy() const;
  static void ApplyMaskLut(const T3DLut& Mask, TImage32& Image);
  std::function<void(int32_t)> StepOf(int32_t Grid) const;
  // Build on work copies of R, G, B; when it succeeds they become the
  // curves, the RGB curves and the page are switched on, one step.
  bool BuildRGBCurves(const std::string& Step,
                      const std::function<bool(TEnvelopeDots&, TEnvelopeDots&, TEnvelopeDots&)>& Build);
  // The same inside an edit of P (no step of its own).
  bool BuildRGBCurvesIn(TKromelPreset& P,
                        const std::function<bool(TEnvelopeDots&, TEnvelopeDots&, TEnvelopeDots&)>& Build);
  // Repair on curves First..Last (0 master .. 3 blue) as one step.
  void RepairCurves(const std::string& Step, int32_t First, int32_t Last, void (*Repair)(TEnvelopeDots&));
  // The work image at its size, 8 bits per channel, through stage Stage
  // (none: as it is).
  bool WorkImage32(TImage32& Image, int32_t Stage, bool Dither) const;
  // The edit path's ends of the wheels and the rings bar, put back when the
  // page goes.
  std::vector<std::pair<TNotifyEvent*, TNotifyEvent>> FWheelEnds;
};

}  // namespace kromel
