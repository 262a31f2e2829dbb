/*
 * Carries out the A/B grid commands that need no widgets. Selections change a grid in place. Every
 * edit goes through TSessionPresets::Apply with a callback on the preset, and each callback
 * returns false when the preset has no A/B grid. The equalisations read an 8-bit stage image,
 * build a hue histogram or a and b curves, rebuild the highlights grid at the largest division and
 * then bend it. TABApproximation fits candidate settings on a private preset copy inside a session
 * job and scores each candidate's LUT against the target. It copies the winner back as one step,
 * and only when the preset was not edited in the meantime.
 */
#include "session/pages/ab_grid_operations.h"

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "analysis/colour_plane_plots.h"
#include "analysis/hue_distribution.h"
#include "colour/colour_models.h"
#include "engine/ab_grid.h"
#include "engine/filters.h"
#include "engine/basic_adjustments.h"
#include "engine/lut_pipeline.h"
#include "engine/preset_calculator.h"
#include "engine/preset_snapshot.h"
#include "engine/ab_grid_maths.h"
#include "engine/external_lut.h"
#include "engine/volume_unit.h"
#include "engine/model_curves.h"
#include "engine/cl_grid.h"
#include "lut/lut.h"
#include "lut/lut_measure.h"
#include "session/job_progress.h"
#include "engine/kromel_preset.h"
#include "foundation/numeric.h"
#include "images/image64.h"
#include "images/sample.h"
#include "images/image_vbpp.h"
#include "analysis/image_histograms.h"
#include "analysis/image_curves_extract.h"
#include "params/envelope_dots.h"
#include "params/dot_grid.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/session_core.h"
#include "session/session_presets.h"
#include "session/session_settings.h"

namespace kromel {

namespace {

constexpr float Pi = std::numbers::pi_v<float>;

// One hue range of "Select color": Centre and HalfWidth in radians, on the angle SelectHueRange
// measures from a dot's default position.
struct THueRange {
  float Centre, HalfWidth;
};
// Indexed by TABHueRange, so the entries follow the enum order; the last two are the wide Warm and
// Cold spans. Example: Yellow is centred on 5*Pi/16 and reaches Pi/8 either side.
constexpr THueRange HueRanges[] = {
    {0, Pi / 16},          {Pi / 8, Pi / 16},         {5 * Pi / 16, Pi / 8},
    {9 * Pi / 16, 3 * Pi / 16}, {15 * Pi / 16, 3 * Pi / 16}, {5 * Pi / 4, 3 * Pi / 16},
    {3 * Pi / 2, Pi / 8},  {7 * Pi / 4, Pi / 8},      {Pi / 8, 3 * Pi / 8},
    {9 * Pi / 8, 5 * Pi / 8}};

// The largest division of the A/B grids' selector.
constexpr int32_t LargestGridSize = 32;
// The selector item that shows LargestGridSize; it is stored into GridSizeItem whenever a command
// lays out the largest grids.
constexpr int32_t LargestGridSizeItem = 7;

// Visits columns outer and rows inner, passing each dot with its default dot and its indices; Fn
// may change the dot but only reads the default.
template <class TFn>
void ForEachDot(T2DEnvelopeDots& Grid, TFn Fn) {
  for (int32_t C = 0; C < Grid.Cols(); ++C)
    for (int32_t R = 0; R < Grid.Rows(); ++R)
      Fn(Grid.Dots[size_t(C)][size_t(R)], Grid.DefaultDots[size_t(C)][size_t(R)], C, R);
}

// Both A/B grids at the largest division in Circular shape: the highlights
// grid laid out afresh, the shadows grid resampled keeping its displacement.
void MakeLargestABGrids(TSessionPresets& Presets, TKromelPreset& P, bool Circular) {
  // Rectangular grids span -1000..1000; circular ones take their range from the colour model's
  // scale.
  const int32_t Range = Circular ? CircularGridRange(ColorModelScale.load()) : 1000;
  // A circular grid at division 32 has 32 columns, while a rectangular one needs 33 dots a side to
  // bound 32 cells.
  const int32_t N = Circular ? LargestGridSize : LargestGridSize + 1;
  T2DEnvelopeDots& H = P.ABGrid->Highlights->Grid;
  H.SetRanges(-Range, -Range, Range, Range);
  H.SetSize(N, N);
  H.Circular = Circular;
  if (Circular)
    H.InitializeCircular(true);
  else
    H.InitializeRectangular(true);
  // The fresh layout becomes the highlights defaults, so later resets and displacement maps start
  // from it.
  H.StoreAsDefault();
  T2DEnvelopeDots& S = P.ABGrid->Shadows->Grid;
  // The shadows grid is left untouched when it already has this shape and size, so its edits
  // survive unchanged.
  if (S.Circular != Circular || S.ColCount != N || S.RowCount != N) {
    S.Circular = Circular;
    S.Resize(N, N, Circular, Range);
  }
  // Keeps the page's shape and size selectors in step with the grids just built.
  Presets.ABGridShapeItem = Circular ? 1 : 0;
  Presets.GridSizeItem = LargestGridSizeItem;
}

// G laid out afresh at its shape and size, its defaults with it.
void LayOutAfresh(T2DEnvelopeDots& G) {
  // Only a circular layout is stored as the grid's default here.
  if (G.Circular) {
    G.InitializeCircular(true);
    G.StoreAsDefault();
  } else {
    G.InitializeRectangular(true);
  }
}

// Runs Fn on the highlights grid, then on the shadows grid; the false returned without an A/B grid
// is handed on as the Apply callback's result.
bool BothGrids(TKromelPreset& P, void (*Fn)(T2DEnvelopeDots&)) {
  if (P.ABGrid == nullptr) return false;
  Fn(P.ABGrid->Highlights->Grid);
  Fn(P.ABGrid->Shadows->Grid);
  return true;
}

}  // namespace

// Selection happens in place and makes no edit step. Worked example with Red (centre 0, half width
// Pi/16): a default dot at X = Y = 1000 gives atan2 = Pi/4, so E = 0 and the dot is selected; a
// dot at X = 0, Y = 1000 gives E = Pi/4, over Pi/16, so it is not.
void SelectHueRange(T2DEnvelopeDots& Grid, TABHueRange Range) {
  const THueRange& H = HueRanges[size_t(Range)];
  ForEachDot(Grid, [&](TDotPoint& D, const TDotPoint& Def, int32_t, int32_t) {
    // A dot at the origin has no angle, so its selection is left as it was.
    if (Def.X == 0 && Def.Y == 0) return;
    float E = Pi / 4 - std::atan2(float(Def.X), float(Def.Y)) - H.Centre;
    // Wraps E into -Pi..Pi so that ranges near the zero angle match from both sides.
    if (E > Pi)
      E -= 2 * Pi;
    else if (E < -Pi)
      E += 2 * Pi;
    D.Selected = std::fabs(E) <= H.HalfWidth;
  });
}

// The thresholds are squared radii: 22500 is radius 150 and 490000 is radius 700, so a default dot
// at (300, 400), radius 500, falls in Mid.
void SelectSaturationRange(T2DEnvelopeDots& Grid, T2DEnvelopeDots* Second, TABSaturationRange Range) {
  ForEachDot(Grid, [&](TDotPoint& D, const TDotPoint& Def, int32_t C, int32_t R) {
    // int64 keeps the squared sum from overflowing for large grid coordinates.
    const int64_t D2 = int64_t(Def.X) * Def.X + int64_t(Def.Y) * Def.Y;
    switch (Range) {
      case TABSaturationRange::Neutrals: D.Selected = D2 < 22500; break;
      case TABSaturationRange::Mid: D.Selected = D2 >= 22500 && D2 < 490000; break;
      case TABSaturationRange::High: D.Selected = D2 >= 490000; break;
    }
    // The second grid may be smaller; its dots outside the first grid's indices are skipped rather
    // than indexed.
    if (Second != nullptr && C < Second->Cols() && R < Second->Rows())
      Second->Dots[size_t(C)][size_t(R)].Selected = D.Selected;
  });
}

// Both grids are laid out again in their present shape and size; with PinAll every dot is pinned
// afterwards, within the same step.
void ResetABGrids(TSessionPresets& Presets, bool PinAll) {
  Presets.Apply(_("Reset grid"), TSessionPresets::NoInvalidation, [PinAll](TKromelPreset& P) {
    if (P.ABGrid == nullptr) return false;
    for (T2DEnvelopeDots* G : std::initializer_list<T2DEnvelopeDots*>{&P.ABGrid->Highlights->Grid, &P.ABGrid->Shadows->Grid}) {
      LayOutAfresh(*G);
      if (PinAll) G->PinAll();
    }
    return true;
  });
}

void ResetABLuma(TSessionPresets& Presets) {
  Presets.Apply(_("Reset Luma changes on AB grid"), TSessionPresets::NoInvalidation,
                    [](TKromelPreset& P) {
                      return BothGrids(P, [](T2DEnvelopeDots& G) { G.ResetZ(false); });
                    });
}

// Index 0 means the highlights grid and any other value the shadows grid.
void PinSelectedABDots(TSessionPresets& Presets, int32_t Index) {
  Presets.Apply(_("Pin all selected dots"), TSessionPresets::NoInvalidation, [Index](TKromelPreset& P) {
    if (P.ABGrid == nullptr) return false;
    (Index == 0 ? P.ABGrid->Highlights : P.ABGrid->Shadows)->Grid.PinSelected();
    return true;
  });
}

// The smoothing limit is 4/5 of each grid's own largest tension, so the two grids are measured
// separately.
void SmoothABTensions(TSessionPresets& Presets) {
  Presets.Apply(_("A/B grid smooth tensions"), TSessionPresets::NoInvalidation,
                    [](TKromelPreset& P) {
                      return BothGrids(P, [](T2DEnvelopeDots& G) {
                        G.SmoothTensions(G.GetMaxTension() * 4 / 5);
                      });
                    });
}

void RemoveABOverlappings(TSessionPresets& Presets) {
  Presets.Apply(_("Remove overlappings on A/B grid"), TSessionPresets::NoInvalidation,
                    [](TKromelPreset& P) {
                      return BothGrids(P, [](T2DEnvelopeDots& G) { G.RemoveOverlappings(); });
                    });
}

// One random variant is drawn for both grids, so a rectangular pair is randomised the same way;
// circular grids ignore it and get their rim angles randomised.
void RandomizeABGrid(TSessionPresets& Presets) {
  Presets.Apply(
      _("Randomize A/B grid"), TSessionPresets::NoInvalidation,
      [](TKromelPreset& P) {
        if (P.ABGrid == nullptr) return false;
        T2DEnvelopeDots& H = P.ABGrid->Highlights->Grid;
        // -1 marks a circular highlights grid; only a rectangular one draws a variant.
        const int32_t Variant = H.Circular ? -1 : RandomInteger(3);
        for (T2DEnvelopeDots* G : std::initializer_list<T2DEnvelopeDots*>{&H, &P.ABGrid->Shadows->Grid}) {
          // Each grid starts from its defaults, so a second randomisation does not stack on the
          // first.
          G->ResetToDefault();
          if (G->Circular)
            G->RandomizeRimAngles();
          else if (Variant == 0)
            G->RandomizeDots(3, 400);
          else if (Variant == 1)
            G->RandomizeCorners(600, false);
          else
            G->RandomizeEdges(600, false);
        }
        // Switches the A/B grid on so that the random result takes effect.
        P.ABGrid->Enabled->SetValue(1);
        return true;
      },
      true);
}

// IntoShadows chooses which grid changes; the other one is the blend source and stays as it is.
void BlendABGrids(TSessionPresets& Presets, bool IntoShadows, float A) {
  Presets.Apply(_("Blend A/B grids"), TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    if (P.ABGrid == nullptr) return false;
    T2DEnvelopeDots& H = P.ABGrid->Highlights->Grid;
    T2DEnvelopeDots& S = P.ABGrid->Shadows->Grid;
    if (IntoShadows)
      S.BlendWith(H, A);
    else
      H.BlendWith(S, A);
    return true;
  });
}

bool SaveABGridPreset(TSessionPresets& Presets, const std::string& FileName) {
  return Presets.SavePagePresetToFile(FileName, "ABGrid");
}

// Copies the source into an 8-bit image and passes each pixel through the session's stage colour
// mapping; returns false, leaving Image untouched, when there is no source.
bool StageImage(const TKromelSession& Session, int32_t Stage, TImage32& Image) {
  const TImageVBPP& Source = Session.SourceImage();
  if (Source.IsEmpty()) return false;
  Source.CopyToImage32(Image);
  // The product is taken in int64, so width times height cannot overflow on large images.
  const int64_t Count = int64_t(Image.Width) * Image.Height;
  for (int64_t I = 0; I < Count; ++I)
    Image.Pixels[I].Value = Session.StageColour(Stage, Image.Pixels[I].Value);
  return true;
}

// The histogram is measured before the step opens, so an image without colour leaves the preset
// and the undo history untouched.
TEqualizeResult EqualizeABHue(TSessionPresets& Presets, const TImage32& Stage1) {
  if (!Stage1.HoldsPixels()) {
    PlatformShowMessage(_("No image for processing. Can't continue."));
    return TEqualizeResult::NoImage;
  }
  // A 128 x 128 plane whose centre (64, 64) is the neutral point of the hue plot.
  TImage64 Plane;
  Plane.Alloc(128, 128);
  Plane.Clear();
  // Maps the plot's radius onto half the plane: 105 units land on 64 pixels.
  const float Scale = 128 * 0.5f / 105;
  PlotHueDistribution(Stage1, Plane, 5, 95, 64, 64, Scale, Scale);
  StretchImage64Alpha(Plane, 0, 0);

  const int32_t N = LargestGridSize;
  // 32 bins, one for each rim column of the largest circular grid; Hue and Sat work on these
  // buffers, so HueData holds the results read below.
  std::vector<float> HueData(size_t(N), 0.0f), SatData(size_t(N), 0.0f);
  TSample32 Hue{N, HueData.data(), 0}, Sat{N, SatData.data(), 0};
  CalcHueHistogramFromPlot(Plane, Hue, Sat);
  float Total = 0;
  for (float V : HueData) Total += std::fabs(V);
  // The negated test also catches a NaN total.
  if (!(Total > 0)) {
    PlatformShowMessage(_("The image has no coloured pixels: the hues were left as they were."));
    return TEqualizeResult::NoColour;
  }
  // Three box passes smooth the histogram. It is then integrated into a cumulative distribution
  // and normalised, and the straight ramp is subtracted, leaving each bin's lead or lag against an
  // even spread.
  for (int32_t K = 0; K < 3; ++K) FilterBox3Loop(Hue);
  Hue.Integrate();
  Hue.Normalize();
  Hue.SubtractRamp();
  float Mean = 0;
  for (float V : HueData) Mean += V;
  Hue.AddConstant(-Mean / float(N));

  Presets.Apply(_("A/B Hues Equalize"), TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    if (P.ABGrid == nullptr) return false;
    // Both grids are rebuilt as the largest circular grids before the rim is moved.
    MakeLargestABGrids(Presets, P, true);
    T2DEnvelopeDots& G = P.ABGrid->Highlights->Grid;
    // The last row of a circular grid is its rim.
    const int32_t Rim = G.Rows() - 1;
    for (int32_t I = 0; I < std::min(N, G.Cols()); ++I)
      G.Dots[size_t(I)][size_t(Rim)].Rotate(-HueData[size_t(I)] * 2 * Pi * 0.9f);
    // Baking after the rim moves makes the inner dots follow the rotated rim.
    G.BakeInterpolation();
    P.ABGrid->Enabled->SetValue(1);
    return true;
  });
  return TEqualizeResult::Done;
}

namespace {

constexpr int32_t HistogramBins = 256;

// The a and b histograms of Image over the pixels of lightness 10..90;
// CutPeak takes 5 % of each peak off.
void ABHistograms(const TImage32& Image, std::vector<float>& A, std::vector<float>& B, bool CutPeak) {
  // CalcLABHistograms needs the lightness histogram, but only a and b are returned.
  std::vector<float> L(HistogramBins, 0.0f);
  A.assign(HistogramBins, 0.0f);
  B.assign(HistogramBins, 0.0f);
  TSample32 SL{HistogramBins, L.data(), 0}, SA{HistogramBins, A.data(), 0}, SB{HistogramBins, B.data(), 0};
  CalcLABHistograms(Image, SL, SA, SB, 10, false);
  if (CutPeak) {
    // Trimming the peaks keeps one dominant value, such as a neutral background, from flattening
    // the rest of the curve.
    SA.SubtractPeakPercent(5);
    SB.SubtractPeakPercent(5);
  }
}

// A straight-line equalisation curve of Histogram; Reference curves find
// their range from the histogram and are inverted.
void EqualizingCurve(std::vector<float>& Histogram, TEnvelopeDots& Curve, bool Reference) {
  Curve.Smooth = 0;
  TSample32 S{int64_t(Histogram.size()), Histogram.data(), 0};
  if (Reference)
    EqualizeHistogramByCurve(S, Curve, -1, -1, 64, true);
  else
    EqualizeHistogramByCurve(S, Curve, 0, 255, 64, false);
}

// The highlights grid laid out as the largest square grid and moved
// through the a (X) and b (Y) curves, as one step.
void GridThroughCurves(TSessionPresets& Presets, const std::string& Step, const TEnvelopeDots& A,
                       const TEnvelopeDots& B) {
  // Each call makes one named step; the highlights grid is rebuilt square at the largest division
  // before ProcessGridByCurve moves it.
  Presets.Apply(Step, TSessionPresets::NoInvalidation, [&](TKromelPreset& P) {
    if (P.ABGrid == nullptr) return false;
    MakeLargestABGrids(Presets, P, false);
    T2DEnvelopeDots& G = P.ABGrid->Highlights->Grid;
    ProcessGridByCurve(G, A, B);
    G.BakeInterpolation();
    P.ABGrid->Enabled->SetValue(1);
    return true;
  });
}

// Returns true, after telling the user, when the image holds no pixels.
bool NoImage(const TImage32& Image) {
  if (Image.HoldsPixels()) return false;
  PlatformShowMessage(_("No image for processing. Can't continue."));
  return true;
}

}  // namespace

// Builds one straight-line equalisation curve for a and one for b from untrimmed histograms, then
// bends the grid through both.
TEqualizeResult EqualizeAB(TSessionPresets& Presets, const TImage32& Stage1) {
  if (NoImage(Stage1)) return TEqualizeResult::NoImage;
  std::vector<float> A, B;
  ABHistograms(Stage1, A, B, false);
  TEnvelopeDots CurveA, CurveB;
  EqualizingCurve(A, CurveA, false);
  EqualizingCurve(B, CurveB, false);
  GridThroughCurves(Presets, _("A/B equalize"), CurveA, CurveB);
  return TEqualizeResult::Done;
}

// Both images are measured before anything changes, so a cancel at either progress check returns
// with the preset as it was.
TEqualizeResult MatchABToReference(TSessionPresets& Presets, const TImage32& Stage1,
                                   const TImage32& Reference, TJobProgress* Progress) {
  if (NoImage(Stage1)) return TEqualizeResult::NoImage;
  if (!Reference.HoldsPixels()) {
    PlatformShowMessage(_("No reference image for processing. Can't continue."));
    return TEqualizeResult::NoReference;
  }
  TJobScope Job(Progress, _("Match A/B to Reference"));
  std::vector<float> SourceA, SourceB, RefA, RefB;
  ABHistograms(Stage1, SourceA, SourceB, true);
  Job.Step(0.4);
  if (Job.Cancelled()) return TEqualizeResult::Cancelled;
  ABHistograms(Reference, RefA, RefB, true);
  Job.Step(0.8);
  if (Job.Cancelled()) return TEqualizeResult::Cancelled;
  TEnvelopeDots CurveA, CurveB, RefCurveA, RefCurveB;
  EqualizingCurve(SourceA, CurveA, false);
  EqualizingCurve(SourceB, CurveB, false);
  EqualizingCurve(RefA, RefCurveA, true);
  EqualizingCurve(RefB, RefCurveB, true);
  // Composes each source curve with the inverted reference curve, so a value travels from the
  // source's even spread on to the reference distribution.
  CurveA.ApplyCurve(&RefCurveA);
  CurveB.ApplyCurve(&RefCurveB);
  GridThroughCurves(Presets, _("A/B equalize"), CurveA, CurveB);
  Job.Succeed(true);
  return TEqualizeResult::Done;
}

// An empty preview leaves Image without pixels, which the call below reports as NoImage.
TEqualizeResult MatchABToReference(TSessionPresets& Presets, TJobProgress* Progress) {
  TImage32 Image, Reference;
  StageImage(Presets.Session, 1, Image);
  // The reference narrowed to 8 bits as it is, without any LUT.
  if (Presets.Session.ReferenceImage.HoldsPixels()) Presets.Session.ReferenceImage.CopyToImage32(Reference);
  return MatchABToReference(Presets, Image, Reference, Progress);
}

// Unlike the other overload, an empty preview is reported here before any work starts.
TEqualizeResult EqualizeABHue(TSessionPresets& Presets) {
  TImage32 Image;
  if (!StageImage(Presets.Session, 1, Image)) {
    PlatformShowMessage(_("No image for processing. Can't continue."));
    return TEqualizeResult::NoImage;
  }
  return EqualizeABHue(Presets, Image);
}

namespace {

// Preset's LUT of Size computed by a calculator of its own: no stage or
// main LUT of the session is read or written.
bool CalcPrivateLut(TKromelPreset& Preset, TColorModelPreferences Settings, int32_t Size, T3DLut& Out) {
  TKromelPresetCalculator C;
  C.SetPreset(&Preset);
  C.SetSize(Size);
  // The hue twist replaces the gamma setting for this calculation only; Settings is a copy.
  Settings.Gamma = Preset.Basic->HueTwist->Limited();
  // A failed mask key ends with false before any transform, so Out is not written.
  if (!C.CalcLutMaskKey(*C.LutMaskSource, Settings)) return false;
  T3DLut* Source = C.LutMaskSource.get();
  T3DLut* Key = C.LutMaskKey.get();
  T3DLut* Mask = C.LutMask.get();
  // The mask is processed before CalcLutTransform, which reads the mask source, key and mask
  // together with the six step LUTs.
  C.ProcessMask(Source, Key, Mask, nullptr, nullptr, Settings);
  return C.CalcLutTransform(Out, C.LutStep[0].get(), C.LutStep[1].get(), C.LutStep[2].get(),
                            C.LutStep[3].get(), C.LutStep[4].get(), C.LutStep[5].get(),
                            C.LutMaskSource.get(), C.LutMaskKey.get(), C.LutMask.get(), Size,
                            Settings, smNone, nullptr);
}

// One candidate's settings.
struct TCandidate {
  // Index into the preset colour models.
  int32_t Model = 0;
  bool Circular = false;
  // Written to the basic hue twist before the fit.
  float HueTwist = 0;
  // Written to HSThreshold, the shadows/highlights balance, before the fit.
  float Balance = 0.5f;
};

// Both A/B grids of W in Shape at their present division, afresh (or with
// the brightness only reset), then fitted to Target.
void FitCandidate(TKromelPreset& W, const T3DLut& Target, bool KeepGrids, bool Shape, bool SetShape) {
  TABGridAdjustments& AB = *W.ABGrid;
  for (T2DEnvelopeDots* G : std::initializer_list<T2DEnvelopeDots*>{&AB.Highlights->Grid, &AB.Shadows->Grid}) {
    if (SetShape && G->Circular != Shape) {
      // The division survives a change of shape: a circular grid's division is its column count, a
      // rectangular grid's one less. Example: 16 circular columns become a 17 x 17 rectangular
      // grid over -1000..1000.
      const int32_t Size = G->Circular ? G->ColCount : G->ColCount - 1;
      const int32_t Range = Shape ? CircularGridRange(ColorModelScale.load()) : 1000;
      const int32_t N = Shape ? Size : Size + 1;
      G->SetRanges(-Range, -Range, Range, Range);
      G->SetSize(N, N);
      G->Circular = Shape;
    }
    // Only a run that keeps the shape (SetShape false) can keep the grids, resetting just their
    // brightness; otherwise both grids start afresh.
    if (KeepGrids && !SetShape)
      G->ResetZ(false);
    else
      LayOutAfresh(*G);
  }
  // In double mode the fit is told 2 and fits the shadows grid as well.
  const bool Double = AB.Double->Value > 0;
  FitABGridToLUT(Target, AB.Highlights->Grid, &AB.Shadows->Grid, Double ? 2 : 1,
                 AB.HSThreshold->Limited(), W.Basic->HueTwist->Limited());
  AB.Enabled->SetValue(1);
}

}  // namespace

bool TABApproximation::Run() {
  TKromelSession& S = FPresets.Session;
  // The work copy: curves and the external LUT off, the A/B grids on.
  TKromelPreset W;
  // The copy leaves out the external LUT (megabytes, and off in it).
  if (!CopyPresetStateWithoutLut(S.Preset(), W)) return false;
  // With curves and the external LUT off, each candidate's LUT depends on the A/B grid and the
  // settings below.
  W.CurvesEnabled->Value = 0;
  W.ModelCurves->Enabled->Value = 0;
  W.ExternalLUT->ExtLUTSwitch->Value = 0;
  // Takes the pipeline's current volume, axis and preview values so that the copy computes as the
  // session does.
  W.Volume->Overflow = S.Pipeline().VolumeOverflow;
  W.CLGrid->AxisScale = S.Pipeline().CLAxisScale;
  W.ModelCurves->PreviewLightness = S.Pipeline().PreviewLightness;
  // Settings and Size are copied before the job, so the job reads neither from the session.
  const TColorModelPreferences Settings = S.Pipeline().Settings;
  const int32_t Size = S.Pipeline().LutSize;

  const bool Double = W.ABGrid->Double->Value > 0;
  std::vector<TCandidate> List;
  // Without Optimize the list holds the current settings alone.
  if (!Optimize) {
    List.push_back({W.ColorModel->Value, W.ABGrid->Highlights->Grid.Circular,
                    W.Basic->HueTwist->Limited(), W.ABGrid->HSThreshold->Limited()});
  } else {
    // With Optimize the list holds Steps x 2 twists x 2 shapes x each model. Example: in double
    // mode there are 8 * 2 * 2 = 32 candidates per colour model, and the balance runs 0, 1/7, ...,
    // 1; K % count picks the model and K / count the shape.
    const int32_t Steps = Double ? 8 : 1;
    for (int32_t Step = 0; Step < Steps; ++Step)
      for (float Twist : {0.0f, 1.0f})
        for (int32_t K = 0; K < 2 * PresetColorModelCount; ++K)
          List.push_back({K % PresetColorModelCount, (K / PresetColorModelCount) % 2 == 1, Twist,
                          Double ? float(Step) / 7 : W.ABGrid->HSThreshold->Limited()});
  }

  // The fits run as a job on W and the target only, while the window
  // answers; the preset takes the winner afterwards, on this thread.
  const TUndoBytes Asked = FPresets.PresetState();
  // Recorded so that a session that stops being ready during the job rejects the result.
  const bool WasReady = S.Ready;
  TJobProgress* const JobProgress = Progress;
  const std::string Label = _("Optimize A/B approximation");
  // Refilled on each run, one entry per scored candidate in list order.
  Deltas.clear();
  int32_t Best = -1;
  float BestDelta = 0;
  bool Cancelled = false, Failed = false;
  // Writes the candidate's settings into W and refits both grids; W keeps whichever candidate was
  // fitted last.
  const auto Fit = [&](const TCandidate& C) {
    W.ColorModel->Value = C.Model;
    W.Basic->HueTwist->SetValue(C.HueTwist);
    W.ABGrid->HSThreshold->SetValue(C.Balance);
    FitCandidate(W, FTarget, KeepGrids, C.Circular, Optimize);
  };
  const bool Ran = S.RunJob([&] {
    TJobScope Job(JobProgress, Label);
    T3DLut Lut;
    try {
      for (int32_t I = 0; I < int32_t(List.size()); ++I) {
        if (Job.Cancelled()) break;
        if (BeforeCandidate) BeforeCandidate(I);
        Fit(List[size_t(I)]);
        // A LUT that cannot be computed voids the whole run: clearing Best means nothing is
        // applied.
        if (!CalcPrivateLut(W, Settings, Size, Lut)) {
          Best = -1;
          break;
        }
        const float Delta = AverageDeltaE94(Lut, FTarget);
        Deltas.push_back(Delta);
        // Only a strictly lower delta replaces the best, so ties keep the earlier candidate.
        if (Best < 0 || Delta < BestDelta) {
          Best = I;
          BestDelta = Delta;
        }
        // Dividing by one more than the count keeps the bar short of full until Succeed.
        Job.Step(double(I + 1) / double(List.size() + 1));
      }
      Cancelled = Job.Cancelled();
      // The winner again, into the work copy.
      if (Best >= 0 && !Cancelled) Fit(List[size_t(Best)]);
    } catch (...) {
      Failed = true;
    }
    Job.Succeed(!Failed && !Cancelled && Best >= 0);
  });
  // A job that did not run or threw shows the message and leaves the preset alone.
  if (!Ran || Failed) {
    PlatformShowMessage(_("Exception in OptimizeABApproximation"));
    return false;
  }
  // A cancel, a failed LUT or a session that lost readiness returns false without a message.
  if (Cancelled || Best < 0 || (WasReady && !S.Ready)) return false;
  // The fit is the preset's as it was at the command: an edit made while the
  // window answered is kept and the command refused.
  if (!FPresets.UnchangedSince(Asked)) {
    PlatformShowMessage(_("The preset was changed while the A/B grids were being fitted; the command was not applied."));
    return false;
  }
  // BestDeltaE changes only when the run reaches the apply.
  BestDeltaE = BestDelta;
  char Delta[32];
  // Three decimals in the step name, for example "0.842".
  std::snprintf(Delta, sizeof Delta, "%.3f", double(BestDelta));
  const std::string Step =
      StepName.empty() ? _("Optimize A/B approximation, AVG Delta: ") + Delta : StepName;
  // Apply gets 0 rather than NoInvalidation here. The colour model, hue twist, balance, both grids
  // and AlsoApply's changes enter the preset as a single step.
  const bool Done = FPresets.Apply(Step, 0, [&](TKromelPreset& P) {
    P.ColorModel->SetValue(W.ColorModel->Value);
    P.Basic->HueTwist->SetValue(W.Basic->HueTwist->Limited());
    P.ABGrid->HSThreshold->SetValue(W.ABGrid->HSThreshold->Limited());
    P.ABGrid->Highlights->Grid.Assign(W.ABGrid->Highlights->Grid);
    P.ABGrid->Shadows->Grid.Assign(W.ABGrid->Shadows->Grid);
    P.ABGrid->Highlights->Grid.DoChange();
    P.ABGrid->Shadows->Grid.DoChange();
    P.ABGrid->Enabled->SetValue(1);
    if (AlsoApply) AlsoApply(P);
    return true;
  });
  if (Done) {
    // The shape selector follows the winner only when the preset took it.
    FPresets.ABGridShapeItem = W.ABGrid->Highlights->Grid.Circular ? 1 : 0;
  }
  return Done;
}

}  // namespace kromel
