#include "session/session_actions.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "analysis/master_curve.h"
#include "colour/channel_mixer.h"
#include "controls/switch_controls.h"
#include "engine/rgb_curves.h"
#include "lut/lut_lookup.h"
#include "fileio/lut_files_by_name.h"
#include "params/lut_curves.h"
#include "session/external_lut_reader.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "engine/kromel_preset.h"
#include "lut/lut_tetrahedral.h"
#include "session/export_jobs.h"
#include "session/external_lut_commands.h"

namespace kromel {

void MarkLutNameChanged(T3DLut& Lut) {
  std::string Name;
  for (char C : Lut.Name)
    if (C != '*') Name += C;
  Lut.Name = Name + "*";
}

namespace {

// A control's value set programmatically (the caller holds the preset).
void SetControl(TKromelSession& S, const char* Name, int32_t Value) {
  if (TController* C = S.Controls.Find(Name)) C->SetControllerValue(Value);
}

void SetButtonSwitch(TKromelSession& S, const char* Group, int32_t Index, bool On) {
  if (TRadioGroupControl* G = S.Controls.FindGroup(Group)) G->SetButtonSwitchState(Index, On);
}

// The RGB curves in use folded into the external LUT on the side they
// meet it, so that a new extraction reads the whole tone of both.
bool FoldCurvesInto(T3DLut& Lut, const TEnvelopeDots* const Curves[3], bool OnInput) {
  if (!OnInput) {
    for (int32_t I = 0; I < Lut.Count; ++I) {
      Lut.R[I] = ApplyCurveValue(*Curves[0], Lut.R[I]);
      Lut.G[I] = ApplyCurveValue(*Curves[1], Lut.G[I]);
      Lut.B[I] = ApplyCurveValue(*Curves[2], Lut.B[I]);
    }
    return true;
  }
  T3DLut Copy;
  if (!Copy.CopyFrom(Lut)) return false;
  const int32_t N = Lut.Size;
  const float Step = 1.0f / float(N - 1);
  int32_t I = 0;
  for (int32_t b = 0; b < N; ++b)
    for (int32_t g = 0; g < N; ++g)
      for (int32_t r = 0; r < N; ++r, ++I) {
        float R = ApplyCurveValue(*Curves[0], float(r) * Step);
        float G = ApplyCurveValue(*Curves[1], float(g) * Step);
        float B = ApplyCurveValue(*Curves[2], float(b) * Step);
        ProcessColorTetrahedralSingle(Copy, R, G, B);
        Lut.R[I] = R;
        Lut.G[I] = G;
        Lut.B[I] = B;
      }
  return true;
}

// Overwrites Y, which holds the starting guess, with the colour that
// Between maps to Z, found by Newton steps (colours limited to 0..1; the
// closest found when none is exact). The result: how far Between then
// misses Z in its worst channel.
float SolveThrough(const TPreparedLut& Between, const float Z[3], float Y[3]) {
  // Between clamps what it looks up to 0..1.
  const auto At = [&](const float In[3], float Out[3]) {
    std::copy(In, In + 3, Out);
    Between.Lookup(Out[0], Out[1], Out[2]);
  };
  const auto Miss = [&](const float M[3]) {
    return std::max({std::fabs(Z[0] - M[0]), std::fabs(Z[1] - M[1]), std::fabs(Z[2] - M[2])});
  };
  float M[3];
  At(Y, M);
  float Worst = Miss(M);
  for (int32_t Round = 0; Round < 16 && Worst > 1e-6f; ++Round) {
    // The slope by central differences, one channel at a time: row K,
    // column C is how output K follows input C.
    TChannelMixerParams Slope;
    const float H = 1e-3f;
    for (int32_t C = 0; C < 3; ++C) {
      float Up[3] = {Y[0], Y[1], Y[2]}, Down[3] = {Y[0], Y[1], Y[2]};
      Up[C] = std::min(1.0f, Y[C] + H);
      Down[C] = std::max(0.0f, Y[C] - H);
      float MU[3], MD[3];
      At(Up, MU);
      At(Down, MD);
      const double Span = double(Up[C]) - Down[C];
      for (int32_t K = 0; K < 3; ++K) Slope.Matrix[3 * K + C] = Span > 0 ? (double(MU[K]) - MD[K]) / Span : 0;
    }
    float D[3] = {Z[0] - M[0], Z[1] - M[1], Z[2] - M[2]};
    // (Far enough from singular that the inversion succeeds.)
    if (std::fabs(ChannelMixerDeterminant(Slope)) > 1e-5) {
      TChannelMixerParams Inverse;
      ChannelMixerInvert(Inverse, Slope);
      ChannelMixerApplyToColor(Inverse, D[0], D[1], D[2]);
    } else {
      for (int32_t C = 0; C < 3; ++C) {
        const double Own = Slope.Matrix[4 * C];
        D[C] = std::fabs(Own) > 1e-6 ? float(D[C] / Own) : 0.0f;
      }
    }
    // Halved while it does not bring the colour closer.
    bool Closer = false;
    for (double Part = 1; Part > 0.05 && !Closer; Part /= 2) {
      float Next[3], MN[3];
      for (int32_t C = 0; C < 3; ++C) Next[C] = std::clamp(float(Y[C] + Part * D[C]), 0.0f, 1.0f);
      At(Next, MN);
      const float W = Miss(MN);
      if (W < Worst) {
        Closer = true;
        Worst = W;
        std::copy(Next, Next + 3, Y);
        std::copy(MN, MN + 3, M);
      }
    }
    if (!Closer) break;
  }
  return Worst;
}

// SolveThrough from each of the guesses in turn while the one before
// misses; Y takes the closest.
float SolveThroughFrom(const TPreparedLut& Between, const float Z[3], float Y[3],
                       std::initializer_list<const float*> Guesses) {
  float Best = -1;
  for (const float* Guess : Guesses) {
    if (Best >= 0 && Best <= 1e-5f) break;
    float Try[3] = {Guess[0], Guess[1], Guess[2]};
    const float Miss = SolveThrough(Between, Z, Try);
    if (Best < 0 || Miss < Best) {
      Best = Miss;
      std::copy(Try, Try + 3, Y);
    }
  }
  return Best;
}

// Where an extraction is checked on each axis: the nodes of an N-level
// LUT and the midpoints between them, and in the shadows, where the
// curves are steepest, every 8-bit code.
std::vector<float> ExtractionCheckPoints(int32_t N) {
  std::vector<float> Points;
  const int32_t Halves = 2 * (N - 1);
  for (int32_t K = 0; K <= Halves; ++K) Points.push_back(float(K) / float(Halves));
  for (int32_t Code = 1; Code < 32; ++Code) Points.push_back(float(Code) / 255);
  std::sort(Points.begin(), Points.end());
  Points.erase(std::unique(Points.begin(), Points.end()), Points.end());
  return Points;
}

// The largest difference, over the check points of Before, between what
// the curves gave (Old, none: the identity) after the stages Look (none:
// nothing between) at Before and what R, G, B give after them at After.
float PictureMiss(const TPreparedLut* Look, const T3DLut& Before, const TEnvelopeDots* Old,
                  const T3DLut& After, const TEnvelopeDots& R, const TEnvelopeDots& G,
                  const TEnvelopeDots& B) {
  const TEnvelopeDots* const New[3] = {&R, &G, &B};
  const auto Seen = [&](const T3DLut& Lut, const TEnvelopeDots* const* Curves, const float (&In)[3],
                        float (&Out)[3]) {
    for (int32_t C = 0; C < 3; ++C) Out[C] = In[C];
    ProcessColorTetrahedralSingle(Lut, Out[0], Out[1], Out[2]);
    if (Look != nullptr) Look->Lookup(Out[0], Out[1], Out[2]);
    if (Curves != nullptr)
      for (int32_t C = 0; C < 3; ++C) Out[C] = ApplyCurveValue(*Curves[C], Out[C]);
  };
  const TEnvelopeDots* const OldCurves[3] = {Old, Old + 1, Old + 2};
  const std::vector<float> Points = ExtractionCheckPoints(Before.Size);
  float Worst = 0;
  for (const float b : Points)
    for (const float g : Points)
      for (const float r : Points) {
        const float In[3] = {r, g, b};
        float Was[3], Now[3];
        Seen(Before, Old != nullptr ? OldCurves : nullptr, In, Was);
        Seen(After, New, In, Now);
        for (int32_t C = 0; C < 3; ++C) {
          const float D = std::fabs(std::clamp(Was[C], 0.0f, 1.0f) - std::clamp(Now[C], 0.0f, 1.0f));
          if (!(D <= Worst)) Worst = D;
        }
      }
  return Worst;
}

// After the curves were taken out on the LUT's input, the nodes of each
// axis below the curve's foot or above its top are out of the curves'
// reach, and hold the clamped ends. The cells the curves' range starts or
// ends in still interpolate from them: those nodes continue in a straight
// line the two nearest nodes within reach, axis after axis.
void ExtendBeyondCurves(T3DLut& Lut, const TEnvelopeDots* const Curves[3]) {
  const int32_t N = Lut.Size;
  if (N < 3) return;
  const float Step = 1.0f / float(N - 1);
  float* const Planes[3] = {Lut.R, Lut.G, Lut.B};
  const int64_t Stride[3] = {1, N, int64_t(N) * N};
  for (int32_t Axis = 0; Axis < 3; ++Axis) {
    const float A = ApplyCurveValue(*Curves[Axis], 0), B = ApplyCurveValue(*Curves[Axis], 1);
    const float Low = std::min(A, B), High = std::max(A, B);
    // The first and last nodes within reach (a little slack for rounding).
    int32_t First = 0, Last = N - 1;
    while (First < N && float(First) * Step < Low - 1e-6f) ++First;
    while (Last >= 0 && float(Last) * Step > High + 1e-6f) --Last;
    if (Last - First < 1 || (First == 0 && Last == N - 1)) continue;
    const int64_t S = Stride[Axis];
    const int32_t O1 = (Axis + 1) % 3, O2 = (Axis + 2) % 3;
    for (int32_t J = 0; J < N; ++J)
      for (int32_t K = 0; K < N; ++K) {
        const int64_t Base = J * Stride[O1] + K * Stride[O2];
        for (float* P : Planes) {
          const float Down = P[Base + First * S] - P[Base + (First + 1) * S];
          for (int32_t I = First - 1; I >= 0; --I) P[Base + I * S] = P[Base + (I + 1) * S] + Down;
          const float Up = P[Base + Last * S] - P[Base + (Last - 1) * S];
          for (int32_t I = Last + 1; I < N; ++I) P[Base + I * S] = P[Base + (I - 1) * S] + Up;
        }
      }
  }
}

}  // namespace

bool LoadExternalLut(TSessionPresets& Presets, const std::string& FileName) {
  return LoadExternalLutFile(Presets, FileName, _("Load External LUT from ") + FileName);
}

std::string ExternalLutFailureText(const std::string& FileName) {
  if (UpperLutFileExt(FileName) == ".CSP") return _("Unsupported LUT type: ") + FileName;
  return _("Failed to load LUT from ") + FileName;
}

bool SetExternalLutPosition(TSessionPresets& Presets, int32_t Index) {
  if (Index < 0 || Index > 5) return false;
  TKromelSession& S = Presets.Session;
  S.Dirty.SignalPathDirty = true;
  return Presets.Apply(_("Switch External LUT Mode"), 0, [&](TKromelPreset&) {
    SetControl(S, "UtilityLUTModeComboBox", Index);
    return true;
  });
}

bool ExtractCurvesFromExternalLut(TSessionPresets& Presets) {
  return TExternalLutCommands(Presets).ExtractCurves();
}

bool PrepareBetweenInputAndCurves(TKromelSession& S, TLutCompileInput& In) {
  // The copy leaves the external LUT out; its switch goes off below. The
  // stages are fine enough to follow a white balance's fade between the
  // nodes of a LUT of the usual sizes.
  if (!S.PrepareLutCompile(std::max(S.GetExportLutSize(), 129), false, In, false, false)) return false;
  TKromelPreset& P = *In.Preset;
  P.ExternalLUT->ExtLUTSwitch->Value = 0;
  P.RGBCurves->RGBEnabled->Value = 0;
  P.RGBCurves->MasterEnabled->Value = 0;
  P.Curves2D->Enabled->Value = 0;
  P.Master->MasterSwitch->Value = 0;
  if (TMaskAdjustments* M = P.MaskUnit()) {
    const int32_t Destination = P.MaskDestination->Value;
    if (Destination < 1 || Destination > 3) M->Enabled->Value = 0;
  }
  return true;
}

std::unique_ptr<T3DLUTWithStatistics> CompileBetweenInputAndCurves(TLutCompileInput& In, TJobScope& Job,
                                                                   double From, double To) {
  std::unique_ptr<T3DLUTWithStatistics> Lut = CompileLutFrom(In, Job, From, To);
  if (Lut == nullptr || Lut->IsEmpty() || Lut->NonCubic) return nullptr;
  const int32_t N = Lut->Size;
  const float Step = 1.0f / float(N - 1);
  // Stages that move no colour by a quarter of a code value (the gamma
  // decoded and encoded again moves the darkest by a tenth) are none.
  constexpr float Rounding = 1.0f / 1024;
  int32_t I = 0;
  for (int32_t b = 0; b < N; ++b)
    for (int32_t g = 0; g < N; ++g)
      for (int32_t r = 0; r < N; ++r, ++I)
        if (std::fabs(Lut->R[I] - float(r) * Step) > Rounding ||
            std::fabs(Lut->G[I] - float(g) * Step) > Rounding ||
            std::fabs(Lut->B[I] - float(b) * Step) > Rounding)
          return Lut;
  return nullptr;
}

bool RGBCurvesInUse(const TKromelPreset& P) {
  return P.CurvesEnabled->Value > 0 && P.RGBCurves->RGBEnabled->Value > 0 &&
         !(CurveIsIdentity(P.RGBCurves->Red->Curve) && CurveIsIdentity(P.RGBCurves->Green->Curve) &&
           CurveIsIdentity(P.RGBCurves->Blue->Curve));
}

bool ExtractCurvesFromLutCopy(T3DLut& Ext, int32_t Position, bool CurvesInUse, TEnvelopeDots& R,
                              TEnvelopeDots& G, TEnvelopeDots& B, const T3DLut* Between, bool* Inexact) {
  if (Inexact != nullptr) *Inexact = false;
  TPreparedLut Look;
  if (Between != nullptr) Look.Prepare(*Between, false);
  // At the input the new curves see the LUT's colours between its nodes,
  // which the curves read at the nodes may not give back: the picture is
  // checked there, whatever stands between.
  const bool Checked = Position == 0;
  // What the curves gave before, kept to check the result against.
  T3DLut Original;
  TEnvelopeDots Old[3];
  if (Checked) {
    if (!Original.CopyFrom(Ext, false)) return false;
    Old[0].CopyFrom(&R);
    Old[1].CopyFrom(&G);
    Old[2].CopyFrom(&B);
  }
  // Curves already in use stay part of the look: a second extraction
  // combines with them instead of replacing them.
  const TEnvelopeDots* const Curves[3] = {&R, &G, &B};
  // At the input, the stages before the curves stand between them and
  // the LUT: what the curves received there (Target) is what they must
  // receive afterwards too.
  T3DLut Target;
  if (Between != nullptr) {
    if (!Look.Ready() || !Target.CopyFrom(Ext)) return false;
    for (int32_t I = 0; I < Target.Count; ++I) Look.Lookup(Target.R[I], Target.G[I], Target.B[I]);
    if (CurvesInUse && !FoldCurvesInto(Target, Curves, false)) return false;
  }
  // The curves are read where they will sit: at the input, off the grey
  // that reaches them, which the stages between have taken from another
  // colour of the LUT (a white balance feeds them its cast colours). Read
  // off the LUT's own grey, a foot the stages lower would be out of the
  // curves' reach.
  T3DLut Seen;
  if (Between != nullptr) {
    if (!Seen.CopyFrom(Ext)) return false;
    const int32_t N = Seen.Size;
    // Each grey is also sought from the colour found for the grey below,
    // which keeps to one branch where a channel folds back.
    float Below[3] = {0, 0, 0};
    for (int32_t T = 0; T < N; ++T) {
      const float Grey = float(T) / float(N - 1);
      const float Z[3] = {Grey, Grey, Grey};
      float Y[3];
      SolveThroughFrom(Look, Z, Y, {Z, Below});
      std::copy(Y, Y + 3, Below);
      ProcessColorTetrahedralSingle(Target, Y[0], Y[1], Y[2]);
      const size_t I = size_t(T) * (1 + size_t(N) + size_t(N) * size_t(N));
      Seen.R[I] = Y[0];
      Seen.G[I] = Y[1];
      Seen.B[I] = Y[2];
    }
  }
  if (CurvesInUse && !FoldCurvesInto(Ext, Curves, Position == 3)) return false;
  if (!ExtractCurvesFromLUT(Between != nullptr ? Seen : Ext, R, G, B, false)) return false;
  bool Removed = Position == 3 ? ProcessLUTRemoveCurveOnInput(Ext, Ext, R, G, B)
                               : ProcessLUTRemoveCurveOnOutput(Ext, Ext, R, G, B);
  if (Removed && Position == 3) ExtendBeyondCurves(Ext, Curves);
  if (Removed && Between != nullptr) {
    // Each node: the colour the stages between take to what the new
    // curves must receive, found from the node as it is now.
    Removed = ProcessLUTRemoveCurveOnOutput(Target, Target, R, G, B);
    for (int32_t I = 0; Removed && I < Ext.Count; ++I) {
      const float Z[3] = {Target.R[I], Target.G[I], Target.B[I]};
      const float Now[3] = {Ext.R[I], Ext.G[I], Ext.B[I]};
      const float Was[3] = {Original.R[I], Original.G[I], Original.B[I]};
      float Y[3];
      SolveThroughFrom(Look, Z, Y, {Now, Was});
      Ext.R[I] = Y[0];
      Ext.G[I] = Y[1];
      Ext.B[I] = Y[2];
    }
  }
  // Where the stages between can't give what the new curves need (a strong
  // white balance clips or folds a channel), or the curves bend away from
  // the LUT's straight lines between its nodes (a steep foot), the picture
  // would change: nothing is extracted then.
  if (Removed && Checked &&
      !(PictureMiss(Between != nullptr ? &Look : nullptr, Original, CurvesInUse ? Old : nullptr, Ext, R, G,
                    B) <= MaxExtractionMiss)) {
    if (Inexact != nullptr) *Inexact = true;
    return false;
  }
  return Removed;
}

void ShowCurvesPage(TKromelSession& S) {
  SetButtonSwitch(S, "CurvesMRGBRadioGroup", 1, true);
  SetButtonSwitch(S, "PagesRadioGroup", 4, true);
}

void MasterCurveToRGB(TSessionPresets& Presets) {
  TKromelSession& S = Presets.Session;
  Presets.Apply(_("Extract Master curve from RGB curves"), 0, [&](TKromelPreset& P) {
    TRGBCurvesAdjustments& C = *P.RGBCurves;
    const bool After = C.MasterBefore->Value == 1;
    if (!CurveIsIdentity(C.Master->Curve)) {
      FoldMasterCurveIntoRGB(C.Red->Curve, C.Green->Curve, C.Blue->Curve, C.Master->Curve, After);
      C.Master->Curve.SetDefault(cdtDiagonal);
    } else {
      ExtractMasterCurveFromRGB(C.Red->Curve, C.Green->Curve, C.Blue->Curve, C.Master->Curve,
                                !After);
      SetButtonSwitch(S, "CurvesMRGBRadioGroup", 0, true);
    }
    return true;
  });
}

}  // namespace kromel
