/*
 * Writes the Curves page so that the source swatches' lightness gradient follows the reference
 * swatches'. PrepareGradients splits the swatches, passes the local set through a private compile
 * of the grade, and feeds both sets to their analyzers. Check then gates Open on their lightness
 * ranges. Open captures the preset bytes and begins a drag, and each bar change reruns
 * ApplyGradientMatching as a step of that drag. Accept ends the drag as one undo step; Cancel,
 * which the destructor also runs, cancels the drag and restores the captured bytes.
 */
#include "session/gradient_match.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "colour/colour_models.h"
#include "colour/hsp_models.h"
#include "controls/switch_controls.h"
#include "engine/ab_grid.h"
#include "engine/kromel_preset.h"
#include "engine/lut_procedures.h"
#include "engine/model_curves.h"
#include "engine/preset_calculator.h"
#include "engine/rgb_curves.h"
#include "foundation/byte_stream.h"
#include "foundation/numeric.h"
#include "images/image128.h"
#include "lut/lut_apply.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/analyzer_panels.h"
#include "session/export_jobs.h"
#include "session/colour_match.h"
#include "session/session_root.h"

namespace kromel {

namespace {

// Rounded (halves to even) into the curves' range; NaN reads 0.
int32_t CurveRound(double X) {
  // Saturated rounding comes first, so huge or infinite inputs cannot overflow before the clamp to
  // ±1000000.
  return int32_t(std::clamp<int64_t>(RoundToInt64Saturated(X), -1000000, 1000000));
}

void SetButtonSwitch(TKromelSession& S, const char* Group, int32_t Index) {
  // A missing group is skipped silently.
  if (TRadioGroupControl* G = S.Controls.FindGroup(Group)) G->SetButtonSwitchState(Index, true);
}

bool LuminanceSwitchOn(TKromelSession& S, const TKromelPreset& P) {
  // The on-screen radio group decides when it exists (button 0); without it, the preset's own
  // enabled value decides.
  if (TRadioGroupControl* G = S.Controls.FindGroup("SatLumRadioGroup")) return G->GetButtonSwitchState(0);
  return P.ModelCurves->LuminanceCurveEnabled->Value > 0;
}

}  // namespace

TGradientCheck CheckGradientLevels(bool HasSource, int32_t SourceLow, int32_t SourceHigh, bool HasReference,
                                   int32_t ReferenceLow, int32_t ReferenceHigh) {
  // The checks run in this order, and the first failure is reported. For example, source 40..70
  // and reference 100..200 pass both range checks (30 and 100 levels), but 70 - 100 = -30 < 20
  // fails the overlap check.
  if (!HasSource) return TGradientCheck::NoSource;
  if (!HasReference) return TGradientCheck::NoReference;
  if (SourceHigh - SourceLow < 20) return TGradientCheck::NarrowSource;
  if (ReferenceHigh - ReferenceLow < 20) return TGradientCheck::NarrowReference;
  if (SourceHigh - ReferenceLow < 20 || ReferenceHigh - SourceLow < 20) return TGradientCheck::NarrowOverlap;
  return TGradientCheck::Ready;
}

std::string GradientCheckMessage(TGradientCheck Check) {
  switch (Check) {
    case TGradientCheck::Ready: return {};
    case TGradientCheck::NoSource:
      return _("No source swatches found. Please add color swatches to use gradient matching.");
    case TGradientCheck::NoReference:
      return _("No reference swatches found. Please add reference color swatches to use gradient matching.");
    case TGradientCheck::NarrowSource:
      return _("Source swatches have too narrow luminance range. Please add more darker or lighter swatches to "
               "the palette.");
    case TGradientCheck::NarrowReference:
      return _("Reference swatches have too narrow luminance range. Please add more darker or lighter swatches "
               "to the palette.");
    case TGradientCheck::NarrowOverlap:
      return _("Source and reference gradients have too narrow luminance overlapping. Please add more darker or "
               "lighter swatches to the palette.");
  }
  return {};
}

TGradientSaturation GradientSaturation(float LargestSaturation, float Variability, float Saturation) {
  TGradientSaturation R;
  // A non-finite or tiny largest saturation reads 0.05, which keeps 1.1 / M finite.
  float M = std::isfinite(LargestSaturation) ? std::max(LargestSaturation, 0.05f) : 0.05f;
  float V = 2 * Variability;
  float A = Saturation;
  // Doubling turns the 0..1 position into a 0..2 factor, and beyond 1.1 / M the excess is halved
  // toward that limit. For example, M 1.0 with position 1.0 gives V 2, which exceeds 1.1, so V =
  // 0.55 + 1.0 = 1.55. M then becomes 1.55 and the knob 0.775.
  if (V > 1.1f / M) V = 0.5f * 1.1f / M + 0.5f * V;
  M = M * V;
  R.Knob = 0.5f * V;
  // The amount is floored at M - 1: with M 1.55, a Saturation of 0.3 is raised to 0.55.
  if (A < M - 1) A = M - 1;
  R.M = M;
  R.V = V;
  R.A = A;
  return R;
}

TGradientMatchModel::TGradientMatchModel(TSessionRoot& Root) : FRoot(Root) {
  // Both analyzers work in HSP3, the same colour model that ApplyGradientMatching sets on the
  // preset.
  for (TGradientAnalyzer* A : {&Source, &Reference}) {
    A->ToModel = RGBtoHSP3XYSingle;
    A->FromModel = HSP3XYtoRGBSingle;
  }
}

// A model destroyed while open behaves as if Cancel had been pressed.
TGradientMatchModel::~TGradientMatchModel() { Cancel(); }

bool TGradientMatchModel::ThroughChannelMixer(const TImage128& Local, TImage128& Out) {
  TKromelSession& S = *FRoot.Session;
  TLutCompileInput In;
  // The compile input carries a copy of the preset and the settings at the session's LUT size.
  // When it cannot be prepared, the caller falls back to the raw swatches.
  if (!S.PrepareLutCompile(S.LutSize(), false, In)) return false;
  const int32_t Size = In.Size;
  T3DLut A, B, C, E, R, M1;
  // Any failure to size a LUT returns false in the same way.
  for (T3DLut* L : {&A, &B, &C, &E, &R, &M1})
    if (!L->SetSize(Size)) return false;
  // A calculator of its own over the copy: the session's stage LUTs and a
  // run under way are left alone.
  TKromelPresetCalculator Calc;
  Calc.SetPreset(In.Preset.get());
  TColorModelPreferences& Settings = In.Settings;
  // The mask key is computed into B and processed with A as both key and mask before the transform
  // uses them.
  if (!Calc.CalcLutMaskKey(B, Settings)) return false;
  T3DLut* Src = &B;
  T3DLut* Key = &A;
  T3DLut* Mask = &A;
  Calc.ProcessMask(Src, Key, Mask, nullptr, nullptr, Settings);
  if (!Calc.CalcLutTransform(R, &R, &M1, nullptr, &E, &R, &R, &B, &C, &A, Size, Settings, smNone, nullptr))
    return false;
  // The resulting stage is brought to profile RGB, then applied to every swatch pixel at full
  // strength.
  ProcessColorModelConversion(M1, &M1, lcsProfileRGB, &Settings);
  if (!Out.Alloc(Local.Width, Local.Height)) return false;
  ProcessImage128(M1, Local, Out, 1.0f);
  return true;
}

void TGradientMatchModel::PrepareGradients() {
  TImage128 Local, Global;
  GetSwatchColorSets(FRoot.Swatches.Items, Local, Global);
  // A set without swatches leaves Data null, and Check reports that case from these flags.
  HasSource = Local.Data != nullptr;
  HasReference = Global.Data != nullptr;
  Reference.CalculateGradientBounds(Global);
  TImage128 Through;
  // The source goes through the grade only when a session exists and the private compile succeeds;
  // otherwise its raw colours are analysed.
  if (HasSource && FRoot.Session != nullptr && ThroughChannelMixer(Local, Through))
    Source.CalculateGradientBounds(Through);
  else
    Source.CalculateGradientBounds(Local);
}

TGradientCheck TGradientMatchModel::Check() const {
  // A set of one swatch (or only black ones) has no range.
  return CheckGradientLevels(HasSource, Source.LumLow, Source.LumHigh, HasReference, Reference.LumLow,
                             Reference.LumHigh);
}

bool TGradientMatchModel::Open() {
  // Refuses a second open, and a root without a session or presets.
  if (IsOpen() || FRoot.Session == nullptr || FRoot.Presets == nullptr) return false;
  // Analysis and checks run before anything is captured, so a refused open leaves the preset and
  // the undo state as they were.
  PrepareGradients();
  const TGradientCheck C = Check();
  if (C != TGradientCheck::Ready) {
    PlatformShowMessage(GradientCheckMessage(C));
    return false;
  }
  TSessionPresets& Presets = *FRoot.Presets;
  // Whatever an earlier gesture left unrecorded goes back first, so that
  // Cancel and the current undo state agree.
  FOpenedPreset = Presets.PresetBytes();
  // Kept so that Cancel can restore the unmodified flag together with the bytes.
  FWasUnmodified = FRoot.Session->PresetUnmodified;
  FDrag = Presets.BeginDrag(0);
  ApplyGradientMatching();
  return true;
}

void TGradientMatchModel::ApplyGradientMatching() {
  if (!IsOpen()) return;
  TKromelSession& S = *FRoot.Session;
  try {
    // The lambda edits the preset that the drag hands over, and returning true keeps the step. The
    // enclosing try turns an exception into a message instead of letting it escape a bar handler.
    FDrag.Step(
        [&](TKromelPreset& P) {
          TModelCurvesAdjustments& MC = *P.ModelCurves;
          // Both the session-wide model and the preset's value are set to HSP3, the model the
          // analyzers sampled in.
          SetColorModel(cmHSP3);
          P.ColorModel->SetValue(cmHSP3);
          // The Sat/Luma curve is cleared and the other curves reset to diagonal on each
          // application, so repeated bar moves replace dots instead of piling them up.
          MC.SatLuma->Curve.Clear();
          // The Luminance curve: the source's ends moved towards the
          // reference's.
          TEnvelopeDots& Lum = MC.Luminance->Curve;
          Lum.ResetDiagonal(2);
          // A Luminance of 0 leaves the curve diagonal and its switch untouched.
          if (Luminance > 0) {
            const double Sl = double(Luminance) / LuminanceMax;
            const int32_t SLow = Source.LumLow, SHigh = Source.LumHigh;
            const int32_t RLow = Reference.LumLow, RHigh = Reference.LumHigh;
            // The source's ends are blended toward the reference's by Sl. For example, SLow 40,
            // RLow 80 and Luminance 50 give Sl 0.5 and x = 40 * 16384 / 255 = 2570 in integer
            // arithmetic. They also give y = 60 * 32767 / 255 = 7709.88, which rounds to 7710.
            Lum.AddDot(SLow * 16384 / 255, CurveRound((SLow * (1 - Sl) + RLow * Sl) * 32767 / 255), 100);
            Lum.AddDot(SHigh * 16384 / 255, CurveRound((SHigh * (1 - Sl) + RHigh * Sl) * 32767 / 255), 100);
            SetButtonSwitch(S, "SatLumRadioGroup", 0);
          }
          TRGBCurvesAdjustments& RGB = *P.RGBCurves;
          for (TControlledParameterCurve* C : std::initializer_list<TControlledParameterCurve*>{RGB.Red, RGB.Green, RGB.Blue}) C->Curve.ResetDiagonal(2);

          const TGradientSaturation Sat =
              GradientSaturation(Source.SatMax, float(Variability) / VariabilityMax, float(Saturation) / SaturationMax);
          if (TController* Knob = S.Controls.Find("TransformSaturationKnob"))
            Knob->SetControllerValueS(std::clamp(Sat.Knob, 0.0f, 1.0f));
          // Read before the loop: when the Luminance curve is on, each sample's lightness passes
          // through it as the grade would.
          const bool LumOn = LuminanceSwitchOn(S, P);
          int32_t SatDots = 0;
          float Prev[3] = {0, 0, 0};
          // Twenty samples at X = 0, 0.05, ..., 0.95; X = 1 is never sampled.
          for (int32_t I = 0; I < 20; ++I) {
            const float X = float(I) / 20;
            THSLPixel128 C{};
            Source.GetColorAt(C.H, C.S, C.L, X);
            // Black or nearly grey samples are skipped.
            if (C.L <= 0 || C.S <= 0.01f) continue;
            THSLPixel128 T{};
            // The sample goes through the preset's A/B grid and then has its saturation scaled by
            // V, so the ratio below compares against what the grade produces.
            P.ABGrid->TransformColor(T, C);
            float H = T.H, Sv = T.S * Sat.V, L = T.L;
            if (LumOn) L = MC.GetLuminanceCurveValue(L);
            float H2 = 0, S2 = 0, L2 = 0;
            Reference.GetColorAt(H2, S2, L2, L);
            if (L2 <= 0) continue;
            // The ratio falls back to 1 when the source is nearly grey and is capped at 2. For
            // example, Sv 0.2 and S2 0.3 give R 1.5; with A 0.8, Tf = 0.2 + 1.5 * 0.8 = 1.4.
            float R = Sv > 0.01f ? S2 / Sv : 1.0f;
            R = std::min(R, 2.0f);
            const float Tf = (1 - Sat.A) + R * Sat.A;
            Sv *= Tf;
            // The dot sits at the reference lightness, with the factor as its height, both scaled
            // by 16384.
            MC.SatLuma->Curve.AddDot(CurveRound(double(L2) * 16384), CurveRound(double(Tf) * 16384), 100);
            ++SatDots;
            float C1[3], C2[3];
            Source.FromModel(H, Sv, L, C1[0], C1[1], C1[2]);
            Source.FromModel(H2, S2, L2, C2[0], C2[1], C2[2]);
            // RGB dots are added only when every channel lies strictly within 0.04..0.98 and rises
            // by more than 0.025 over the last accepted sample. This keeps each RGB curve
            // increasing; Prev starts at 0.
            bool Rising = true;
            for (int32_t K = 0; K < 3; ++K)
              Rising = Rising && C1[K] > 0.04f && C1[K] < 0.98f && C1[K] > Prev[K] + 0.025f;
            if (!Rising) continue;
            TControlledParameterCurve* Curves[3] = {RGB.Red, RGB.Green, RGB.Blue};
            for (int32_t K = 0; K < 3; ++K)
              Curves[K]->Curve.AddDot(CurveRound(double(C1[K]) * 16384), CurveRound(double(C2[K]) * 32768), 100);
            // Updated only for accepted samples, so each rise is measured from the last dot
            // actually added.
            std::copy(C1, C1 + 3, Prev);
          }
          // Swatches without colour add no dot: an empty curve would read
          // as a factor of 0 and grey the whole picture, so it stays flat
          // (a factor of 1) and its switch is left as it was.
          NoColour = SatDots == 0;
          if (NoColour)
            MC.SatLuma->Curve.ResetHorizontal(16384, 2);
          else
            SetButtonSwitch(S, "SatLumRadioGroup", 1);
          SetButtonSwitch(S, "PagesRadioGroup", 4);
          SetButtonSwitch(S, "CurvesMRGBRadioGroup", 1);
          return true;
        },
        0);
    // Marked after the step so that everything downstream is recomputed.
    S.Dirty.SetAll();
  } catch (...) {
    PlatformShowMessage("Exception in ApplyGradientMatching");
  }
}

void TGradientMatchModel::SetLuminance(int32_t Value) {
  // Out-of-range values are clamped to the bar's range before the curves are rewritten.
  Luminance = std::clamp(Value, 0, LuminanceMax);
  ApplyGradientMatching();
}

void TGradientMatchModel::SetVariability(int32_t Value) {
  Variability = std::clamp(Value, 0, VariabilityMax);
  ApplyGradientMatching();
}

void TGradientMatchModel::SetSaturation(int32_t Value) {
  Saturation = std::clamp(Value, 0, SaturationMax);
  ApplyGradientMatching();
}

void TGradientMatchModel::Reset() {
  // Luminance is left as it is.
  Variability = 100;
  Saturation = 100;
  ApplyGradientMatching();
}

void TGradientMatchModel::Accept() {
  if (!IsOpen()) return;
  // The whole series of bar moves becomes one undo step, and the captured bytes are no longer
  // needed.
  FDrag.End(_("Match color gradient to reference"));
  FOpenedPreset.clear();
}

void TGradientMatchModel::Cancel() {
  if (!IsOpen()) return;
  FDrag.Cancel();
  // The drag puts back the current undo state; the preset as it was when
  // the dialog opened is what Cancel promises, whatever that state holds.
  RestoreOpenedPreset(FRoot, FOpenedPreset, FWasUnmodified);
  FOpenedPreset.clear();
}

}  // namespace kromel
