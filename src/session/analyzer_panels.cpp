/*
 * Renders the analyzer panels that show the LUT itself rather than the picture: a 256-pixel colour
 * ramp traced as curves, a colour disc pushed through the LUT, and the hue and saturation spread
 * of the swatches. Each builder first allocates its output and returns early if any allocation
 * fails. The ramp and the disc are built as plain images and copied through unchanged when there
 * is no LUT or ShowBefore is set. Swatches are split into local and global float lists by
 * GetSwatchColorSets, which BuildGradientAnalyzer then analyses on one shared scale.
 */
#include "session/analyzer_panels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "analysis/gradient_analyzer.h"
#include "analysis/scopes.h"
#include "images/image128.h"
#include "platform/translate.h"
#include "colour/colour_discs.h"
#include "images/image32_filters.h"
#include "images/owned_image.h"
#include "lut/lut.h"
#include "lut/lut_apply.h"

namespace kromel {

namespace {

// Copies only the first row of Row into Target rows From to From+Count-1, clipped to Target's
// height and to the narrower of the two widths.
void CopyRows(const TImage32& Row, TImage32& Target, int32_t From, int32_t Count) {
  for (int32_t Y = From; Y < From + Count && Y < Target.Height; ++Y)
    std::memcpy(Target.Pixels + size_t(Y) * size_t(Target.Width), Row.Pixels,
                size_t(std::min(Row.Width, Target.Width)) * sizeof(TVPixel32));
}

}  // namespace

void BuildAnalyzerCurves(const T3DLut* Lut, const TAnalyzerCurvesOptions& O, TImage32& Curves) {
  // Curves is cleared after allocation so no earlier content shows between the curves and strips.
  if (!Curves.Alloc(AnalyzerCurvesWidth, AnalyzerCurvesHeight)) return;
  Curves.Clear();
  const uint32_t K = O.LockToNeutral ? 0xFF646464u : O.PickerColour;
  TOwnedImage<TImage32> Ramp, Processed;
  if (!Ramp.Image.Alloc(256, 1) || !Processed.Image.Alloc(256, 1)) return;
  if (O.OppositeColours)
    FillGradientTwoColors(Ramp.Image, K);
  else
    FillGradient(Ramp.Image, K);
  // The ramp's own curve is drawn before the LUT's curves, so the LUT's curves draw over it.
  BuildCurveImage(Ramp.Image, Curves, true, true, 80, K);
  CopyRows(Ramp.Image, Curves, 266, 10);
  // With no LUT, or with ShowBefore set, the processed strip is a plain copy, so rows 256..265
  // match rows 266..275.
  if (Lut != nullptr && !O.ShowBefore)
    ProcessImage(*Lut, Ramp.Image, Processed.Image, false);
  else
    std::memcpy(Processed.Image.Pixels, Ramp.Image.Pixels, 256 * sizeof(TVPixel32));
  CopyRows(Processed.Image, Curves, 256, 10);
  BuildCurveImage(Processed.Image, Curves, false, false, 255, O.PickerColour);
}

void BuildColorCircle(const T3DLut* Lut, int32_t Lightness, bool Plane, bool ShowBefore, TImage32& Circle) {
  if (!Circle.Alloc(ColorCircleSide, ColorCircleSide)) return;
  // Clamped so that, for example, 300 draws as 255 and -4 draws as 0.
  Lightness = std::clamp(Lightness, 0, 255);
  TOwnedImage<TImage32> Source;
  // A failure from here on returns with Circle allocated but not filled.
  if (!Source.Image.Alloc(ColorCircleSide, ColorCircleSide)) return;
  if (Plane) {
    DrawHueSaturationDisc(Source.Image, Lightness);
  } else {
    TOwnedImage<TImage32> Disc;
    if (!Disc.Image.Alloc(ColorCircleSide, ColorCircleSide)) return;
    DrawHueDisc(Disc.Image);
    // Source starts as a copy of the disc, and the saturation step then works from Disc into
    // Source at Lightness.
    std::memcpy(Source.Image.Pixels, Disc.Image.Pixels, size_t(Disc.Image.Size) * sizeof(TVPixel32));
    Image32SaturationEqual(Disc.Image, Source.Image, Lightness);
  }
  if (Lut != nullptr && !ShowBefore)
    ProcessImage(*Lut, Source.Image, Circle, false);
  else
    std::memcpy(Circle.Pixels, Source.Image.Pixels, size_t(Source.Image.Size) * sizeof(TVPixel32));
}

namespace {

// Rounds with std::nearbyint under the current rounding mode, which by default sends ties to even
// (2.5 gives "2").
std::string Rounded(double V) { return std::to_string(int64_t(std::nearbyint(V))); }

}  // namespace

void GetSwatchColorSets(const std::vector<TColorSwatch>& Swatches, TImage128& Local, TImage128& Global) {
  Local.Dispose();
  Global.Dispose();
  // Each list is counted first, then allocated at exactly N by 1; a list with no swatches, or one
  // whose allocation fails, stays disposed.
  for (bool G : {false, true}) {
    TImage128& Out = G ? Global : Local;
    int32_t N = 0;
    for (const TColorSwatch& S : Swatches) N += S.Global() == G;
    if (N == 0 || !Out.Alloc(N, 1)) continue;
    int32_t I = 0;
    for (const TColorSwatch& S : Swatches) {
      if (S.Global() != G) continue;
      TBGRAPixel128& P = Out.Data[I++];
      // The low byte of Color1 is read as red, the next as green and the third as blue; 0x00336699
      // gives R 0.6, G 0.4, B 0.2.
      P.R = float(S.Color1 & 255u) / 255.0f;
      P.G = float((S.Color1 >> 8) & 255u) / 255.0f;
      P.B = float((S.Color1 >> 16) & 255u) / 255.0f;
      P.A = 1.0f;
    }
  }
}

void BuildGradientAnalyzer(const std::vector<TColorSwatch>& Swatches, const T3DLut* Lut, bool ShowBefore,
                           bool ReferenceFirst, TImage32& Image, TGradientAnalyzerLabels& Labels) {
  if (!Image.Alloc(GradientAnalyzerWidth, GradientAnalyzerHeight)) return;
  Image.Clear();
  TDoubleGradientAnalyzer D;
  TImage128 Local, Global, Through;
  GetSwatchColorSets(Swatches, Local, Global);
  if (Global.Data != nullptr) D.Analyzer2.CalculateGradientBounds(Global);
  if (Local.Data != nullptr) {
    // If Through cannot be allocated, the local swatches are analysed without the LUT.
    if (Lut != nullptr && !ShowBefore && Through.Alloc(Local.Width, 1)) {
      ProcessImage128(*Lut, Local, Through, 1.0f);
      D.Analyzer1.CalculateGradientBounds(Through);
    } else {
      D.Analyzer1.CalculateGradientBounds(Local);
    }
  }
  // Both analyzers must be bounded before the ranges are unified; the labels and both drawings
  // then use the shared minimum and maximum.
  D.UnifyRanges();
  const TGradientAnalyzer& First = ReferenceFirst ? D.Analyzer1 : D.Analyzer2;
  const TGradientAnalyzer& Second = ReferenceFirst ? D.Analyzer2 : D.Analyzer1;
  DrawGradientAnalyzer(First, Image, D.HueMin, D.HueMax, D.SatMin, D.SatMax);
  // The contrast change falls between the two drawings, so it applies only to the first gradient.
  Image.AdjustContrast(64, 64);
  DrawGradientAnalyzer(Second, Image, D.HueMin, D.HueMax, D.SatMin, D.SatMax);
  auto Frac = [](double V) { return V - std::trunc(V); };
  // Hue labels keep only the fractional part while the range uses the raw difference; a minimum of
  // 0.9 and a maximum of 1.1 read as 324, range 72 and 36.
  Labels.MinHue = _("Hue: ") + Rounded(Frac(D.HueMin) * 360.0);
  Labels.HueRange = _("Range: ") + Rounded((D.HueMax - D.HueMin) * 360.0);
  Labels.MaxHue = _("Hue: ") + Rounded(Frac(D.HueMax) * 360.0);
  Labels.MinSat = _("Sat: ") + Rounded(D.SatMin * 100.0) + "%";
  Labels.SatRange = _("Range: ") + Rounded((D.SatMax - D.SatMin) * 100.0) + "%";
  Labels.MaxSat = _("Sat: ") + Rounded(D.SatMax * 100.0) + "%";
}

}  // namespace kromel
