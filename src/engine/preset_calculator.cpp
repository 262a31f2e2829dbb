/*
 * Builds a preset's 3D LUT by running its adjustment units through a chain of stage LUTs, all
 * under PresetLock. Stages 0 and 1 are kept between runs through their Valid flags. Block 4 works
 * in the working colour model, block 5 returns to gamma RGB, and block 7 writes ALut. The
 * calculator owns memos and a grid cache, lends them to units for a single call, and forgets them
 * in SetSize. Each block catches its own exceptions, so later blocks still run and the result only
 * reports failure. Between blocks ContinueRun may end a stale run.
 */
#include "engine/preset_calculator.h"

#include <future>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>

#include "engine/kromel_preset.h"
#include "engine/lut_procedures.h"
#include "engine/mask_unit.h"
#include "lut/lut_mask.h"
#include "foundation/messages.h"
#include "params/dot_grid.h"

namespace kromel {

namespace {

// Two stages count as sharing storage only when both exist and have the same non-null R plane.
bool ShareData(const T3DLut* A, const T3DLut* B) {
  return A != nullptr && B != nullptr && A->R != nullptr && A->R == B->R;
}

// Gives a stage ALutSize levels, keeping a matching one as it is.
bool SizeStage(T3DLut* Lut, int32_t N) { return Lut == nullptr || Lut->EnsureSize(N); }

}  // namespace

// Stages 0 and 5 get empty names; the three mask LUTs are created beside the six stages.
TKromelPresetCalculator::TKromelPresetCalculator() {
  static const char* const Names[6] = {"", "Channel Mixer", "Transform A/B", "Transform All",
                                       "Curves", ""};
  for (int32_t I = 0; I < 6; ++I) {
    LutStep[I] = std::make_unique<T3DLut>();
    LutStep[I]->Name = Names[I];
  }
  LutMaskSource = std::make_unique<T3DLut>();
  LutMaskKey = std::make_unique<T3DLut>();
  LutMask = std::make_unique<T3DLut>();
  LutMask->Name = "LUT Mask";
}

// Members are released in the reverse order of their creation.
TKromelPresetCalculator::~TKromelPresetCalculator() {
  LutMask.reset();
  LutMaskKey.reset();
  LutMaskSource.reset();
  for (int32_t I = 5; I >= 0; --I) LutStep[I].reset();
}

// Every LUT is emptied and resized, so the cached stage 1, its model conversion and all node memos
// are dropped with them. The memos are keyed by node count, so they would be wrong at the new
// size.
void TKromelPresetCalculator::SetSize(int32_t N) {
  std::lock_guard<TPresetLock> Guard(PresetLock);
  for (T3DLut* L : {LutStep[0].get(), LutStep[1].get(), LutStep[2].get(), LutStep[3].get(),
                    LutStep[4].get(), LutStep[5].get(), LutMaskSource.get(), LutMaskKey.get(),
                    LutMask.get()}) {
    L->FreeData();
    L->SetSize(N);
  }
  Stage1MadeHere = nullptr;
  Stage1Model.Made = false;
  CLHandOvers.Forget();
  ABHandOvers.Forget();
  FilmCurveNodes.Forget();
  ModelToRGBNodes.Forget();
}

// Returns null when no preset is attached; the const MaskUnit below reads the same unit.
TMaskAdjustments* TKromelPresetCalculator::RunMaskUnit() {
  return FPreset != nullptr ? FPreset->MaskUnit() : nullptr;
}

const TMaskAdjustments* TKromelPresetCalculator::MaskUnit() const {
  return FPreset != nullptr ? FPreset->MaskUnit() : nullptr;
}

bool TKromelPresetCalculator::MaskOn() const {
  const TMaskAdjustments* M = MaskUnit();
  return M != nullptr && M->Enabled->Value > 0;
}

bool TKromelPresetCalculator::ExternalLUTOn() const {
  return FPreset != nullptr && FPreset->ExternalLUT->ExtLUTSwitch->Value > 0;
}

// The mask unit may repoint MaskSource, MaskKey and Mask. Without a preset or mask unit the call
// does nothing.
void TKromelPresetCalculator::ProcessMask(T3DLut*& MaskSource, T3DLut*& MaskKey, T3DLut*& Mask,
                                          T3DLut* Src, T3DLut* Dst,
                                          const TColorModelPreferences& Settings) {
  std::lock_guard<TPresetLock> Guard(PresetLock);
  if (TMaskAdjustments* M = RunMaskUnit()) M->ProcessMask(MaskSource, MaskKey, Mask, Src, Dst, Settings);
}

// Makes the difference mask's key from the identity LUT. The external LUT is included only when it
// sits first, the mask reads it (destination 6) and both are on. The log decoder and Basic follow,
// with offsets zeroed, no white balance and exposure only for log input. Returns false without a
// preset or on any exception, a missing plane included.
bool TKromelPresetCalculator::CalcLutMaskKey(T3DLut& ALut, TColorModelPreferences& Settings) {
  std::lock_guard<TPresetLock> Guard(PresetLock);
  if (FPreset == nullptr) return false;
  try {
    TKromelPreset& P = *FPreset;
    ALut.SetDefault();
    if (ALut.R == nullptr) throw std::runtime_error("no planes");
    SetWorkingModel(Settings, P.ColorModel->Value);
    ALut.ColorModelPreferences = Settings;
    if (P.ExternalLUTPosition->Value == 0 && P.MaskDestination->Value == 6 && MaskOn() &&
        ExternalLUTOn())
      P.ExternalLUT->Process(&ALut, &ALut, Settings);
    P.LogDecoder->Process(&ALut, &ALut, Settings);
    TBasicAdjustments& Basic = *P.Basic;
    Basic.OffsetR = Basic.OffsetG = Basic.OffsetB = 0;
    Basic.NoWhiteBalance = true;
    Basic.NoExposure = P.LogDecoder->InputLog->Value == 0;
    Basic.ExposureOffset = P.FilmCurve->GetExposureOffset();  // not the last run's
    Basic.Process(&ALut, &ALut, Settings);
    ProcessColorModelConversion(ALut, &ALut, lcsProfileRGB, &Settings);
    ALut.Valid = true;
    return true;
  } catch (...) {
    DebugShowMessage("Exception in CalcLutMaskKey");
    return false;
  }
}

bool TKromelPresetCalculator::CalcLutTransform(
    T3DLut& ALut, T3DLut* ALutStep0, T3DLut* ALutStep1, T3DLut* ALutStep2, T3DLut* ALutStep3,
    T3DLut* ALutStep4, T3DLut* ALutStep5, T3DLut* ALutMaskSource, T3DLut* ALutMaskKey,
    T3DLut* ALutMask, int32_t ALutSize, TColorModelPreferences& Settings,
    TShowMaskType PreviewMode, const T2DEnvelopeDots* EditedGrid) {
  std::lock_guard<TPresetLock> Guard(PresetLock);
  // Cleared on every run; only Stale sets it, so afterwards it tells an abandoned run from a
  // failed one.
  Abandoned = false;
  if (FPreset == nullptr || ALutStep0 == nullptr || ALutStep1 == nullptr ||
      ALutStep5 == nullptr) {
    DebugShowMessage("Error in CalcLutTransform: stage LUT is nil");
    return false;
  }
  TKromelPreset& P = *FPreset;
  TMaskAdjustments* Mask = RunMaskUnit();
  const bool MaskIsOn = MaskOn();
  const bool ExtOn = ExternalLUTOn();
  const int32_t ExtPos = P.ExternalLUTPosition->Value;
  // Without a mask unit the defaults are a luminance mask and method 0.
  const int32_t MaskType = Mask != nullptr ? Mask->MaskType->Value : mtLuminance;
  const int32_t MaskMethod = Mask != nullptr ? Mask->MaskMethod->Value : 0;
  const bool MaskPreview = Mask != nullptr && Mask->Preview->Value > 0;
  int32_t InputLog = 0;
  int32_t MaskDest = 0;
  T3DLut* MaskBase = nullptr;
  T3DLut* Dry = nullptr;
  bool Curves2DOn = false;
  bool Failed = false;
  bool Ended = false;  // a preview's stage is the result

  // Logs the block number and marks the run failed, but lets the following blocks go on.
  auto Report = [&](int32_t Block) {
    DebugShowMessage("Exception in CalcLutTransform " + std::to_string(Block));
    Failed = true;
  };
  // Hands ProcessMask copies of the pointers, so whatever it repoints leaves the caller's ALutMask
  // pointers as they were.
  auto RunMask = [&](T3DLut* Stage) {
    T3DLut* Source = ALutMaskSource;
    T3DLut* Key = ALutMaskKey;
    T3DLut* M = ALutMask;
    if (Mask != nullptr) Mask->ProcessMask(Source, Key, M, ALutMaskSource, Stage, Settings);
  };
  // Mask stage S when the mask restricts Dest.
  auto MaskStage = [&](int32_t Dest, T3DLut* Stage, T3DLut* Base) {
    // Destinations 1 to 6 name the stage the mask restricts: only the matching call blends,
    // against Base.
    if (!MaskIsOn || MaskDest != Dest || ALutMask == nullptr) return;
    if (IsDifferenceMask(MaskType)) RunMask(Stage);
    // The base is gamma RGB: so must the stage be (the mixer leaves it linear).
    ProcessColorModelConversion(*Stage, Stage, lcsProfileRGB, &Settings);
    BlendByMask(*Stage, *Stage, *ALutMask, Base, MaskMethod);
  };
  // Between blocks: a run whose input went stale ends here.
  auto Stale = [&](int32_t Block) {
    // With no ContinueRun callback a run is never stale; a callback answering false marks the run
    // abandoned.
    if (!ContinueRun || ContinueRun(Block)) return false;
    Abandoned = true;
    return true;
  };
  auto EndWith = [&](const T3DLut& Stage) {
    // A failed copy becomes bad_alloc so that the surrounding block reports it.
    if (!ALut.CopyFrom(Stage)) throw std::bad_alloc();
    Ended = true;
  };

  // Block 1: preparation.
  try {
    P.ExternalLUT->CubicInterpolation = true;
    Settings.Gamma = P.Basic->HueTwist->Limited();  // the hue twist (HueTwistOf)
    // The preset's model for the whole run: no stage reads the global one.
    SetWorkingModel(Settings, P.ColorModel->Value);
    if (ShareData(ALutMaskSource, ALutMask))
      DebugShowMessage("Error in CalcLutTransform: ALutMaskSource.Data=ALutMask.Data");
    if (IsDifferenceMask(MaskType) && ALutMaskKey != nullptr) ALutMaskKey->Valid = false;
    InputLog = P.LogDecoder->InputLog->Value;
    // With the external LUT at position 5 the mask always acts at the end (destination 0).
    MaskDest = ExtPos == 5 ? 0 : P.MaskDestination->Value;
    bool Sized = ALut.EnsureSize(ALutSize) && ALutStep0->EnsureSize(ALutSize) &&
                 ALutStep1->EnsureSize(ALutSize) && SizeStage(ALutStep2, ALutSize) &&
                 SizeStage(ALutStep3, ALutSize);
    // A missing stage 4 ends the run before any stage is made; a failed resize only fails block 1.
    if (ALutStep4 == nullptr) {
      DebugShowMessage("Error in CalcLutTransform ALutStep4 is nil");
      return false;
    }
    Sized = Sized && ALutStep4->EnsureSize(ALutSize) && ALutStep5->EnsureSize(ALutSize);
    if (!Sized) throw std::bad_alloc();
  } catch (...) {
    Report(1);
  }

  // The 2D curves' grids are resampled beside blocks 2 to 5, which never
  // read them; block 6 finds them ready. Every return below waits for it.
  std::future<void> Grids2D;
  {
    // The task gets the On flags by value and pointers into the preset's own grids. If the thread
    // cannot start, Grids2D stays invalid and block 6 does not wait.
    const T2DCurvesAdjustments& C = *P.Curves2D;
    const bool Curves2DPreview = PreviewMode >= smCurves2DRB && PreviewMode <= smCurves2DGBImage;
    if ((C.Enabled->Value > 0 && PreviewMode == smNone) || Curves2DPreview) {
      const bool On[3] = {C.RBEnabled->Value > 0, C.RGEnabled->Value > 0, C.GBEnabled->Value > 0};
      const T2DEnvelopeDots* Own[3] = {&C.RB->Grid, &C.RG->Grid, &C.GB->Grid};
      if (On[0] || On[1] || On[2]) {
        try {
          Grids2D = std::async(std::launch::async, [this, On0 = On[0], On1 = On[1], On2 = On[2], Own] {
            const bool Wanted[3] = {On0, On1, On2};
            try {
              for (int32_t S = 0; S < 3; ++S)
                if (Wanted[S]) Curves2DGrids.Resampled(S, *Own[S]);
            } catch (...) {
              // Block 6 resamples again and reports.
            }
          });
        } catch (...) {
          // No thread: block 6 resamples itself.
        }
      }
    }
  }

  // Each Stale call passes the number of the block about to run.
  if (Stale(2)) return false;
  // Block 2: stage 0 (cached).
  try {
    P.ModelCurves->Enabled->Value = P.CurvesEnabled->Value;  // silently: not the user's edit
    Curves2DOn = P.Curves2D->Enabled->Value > 0;
    // The mask base is the external LUT at position 5, otherwise the mask source for log input,
    // otherwise null.
    if (ExtPos == 5 && ExtOn)
      MaskBase = P.ExternalLUT->ExternalLUT.get();
    else if (InputLog > 0)
      MaskBase = ALutMaskSource;
    if (InputLog > 0) Dry = ALutMaskSource;
    // While stages 0 and 1 share planes, stage 0 is never reused and is rebuilt on every run.
    if (ShareData(ALutStep0, ALutStep1)) ALutStep0->Valid = false;
    if (!ALutStep0->Valid) {
      T3DLut& S0 = *ALutStep0;
      S0.SetDefault();
      S0.ColorModelPreferences = Settings;
      // Destination 7 starts stage 0 from the mask itself instead of the identity.
      if (MaskDest == 7 && MaskIsOn && ALutMask != nullptr) S0.CopyFrom(*ALutMask);
      // The external LUT runs only at its own position. For mask destination 6 its result also
      // becomes the mask source, and the mask is made from it.
      auto ExternalAt = [&](int32_t Position) {
        if (ExtPos != Position || !ExtOn) return;
        P.ExternalLUT->Process(&S0, &S0, Settings);
        if (MaskDest == 6 && MaskIsOn && ALutMaskSource != nullptr) {
          ALutMaskSource->CopyFrom(S0);
          RunMask(&S0);
        }
      };
      ExternalAt(0);
      P.LogDecoder->Process(&S0, &S0, Settings);
      TBasicAdjustments& Basic = *P.Basic;
      TChannelMixerAdjustments& Mixer = *P.ChannelMixer;
      const bool MixerOn = Mixer.Enabled->Value > 0;
      // The mixer's offsets map 0..1 to -1..1 (0.75 gives 0.5) and go to Basic; the mixer is then
      // run with OwnOffsets false.
      Basic.OffsetR = MixerOn ? 2 * Mixer.OffsetR->Value - 1 : 0;
      Basic.OffsetG = MixerOn ? 2 * Mixer.OffsetG->Value - 1 : 0;
      Basic.OffsetB = MixerOn ? 2 * Mixer.OffsetB->Value - 1 : 0;
      Basic.NoWhiteBalance = false;
      Basic.NoExposure = InputLog == 0;
      Basic.ExposureOffset = P.FilmCurve->GetExposureOffset();
      Basic.Process(&S0, &S0, Settings);
      ExternalAt(1);
      if (MixerOn) {
        Mixer.LogInput = InputLog != 0;
        Mixer.OwnOffsets = false;
        Mixer.Process(&S0, &S0, Settings);
      }
      MaskStage(1, &S0, MaskBase);
      P.LogEncoder->Process(&S0, &S0, Settings);
      S0.Valid = true;
    }
  } catch (...) {
    Report(2);
  }

  if (Stale(3)) return false;
  // Block 3: stage 1 (cached).
  try {
    // The same sharing check again, now just before stage 1 is written from stage 0.
    if (ShareData(ALutStep0, ALutStep1)) ALutStep0->Valid = false;
    if (!ALutStep1->Valid) {
      T3DLut& S1 = *ALutStep1;
      // The new serial makes ABGridSource convert again, and Stage1MadeHere stays null until stage
      // 1 is finished. The hand-over memos belong to the old stage 1.
      ++Stage1Serial;
      Stage1MadeHere = nullptr;
      CLHandOvers.Forget();
      ABHandOvers.Forget();
      P.Clipping->Process(ALutStep0, &S1, Settings);
      if (P.Volume->Enabled->Value > 0) {
        P.Volume->WeightPreview = PreviewMode == smVolumeShadowsHighlights;
        P.Volume->Process(&S1, &S1, Settings);
        // The volume preview returns S1 without setting Valid, so the next run makes stage 1
        // again.
        if (PreviewMode == smVolumeShadowsHighlights) {
          EndWith(S1);
          return !Failed;
        }
      }
      MaskStage(2, &S1, MaskBase);
      S1.Valid = true;
      if (ExtPos == 2 && ExtOn) P.ExternalLUT->Process(&S1, &S1, Settings);
      // Only a stage 1 built here may have its model conversion reused by ABGridSource.
      Stage1MadeHere = &S1;
    }
  } catch (...) {
    Report(3);
  }

  if (Stale(4)) return false;
  // Block 4: colour grids and model curves.
  try {
    // A transform preview with no edited grid colour runs as no preview.
    if (PreviewMode == smTransform && (EditedGrid == nullptr || EditedGrid->CurCol < 0))
      PreviewMode = smNone;
    if (ALutStep2 == nullptr && ALutStep3 == nullptr) {
      // Nothing past stage 1 can be made: no result.
      DebugShowMessage("Error in CalcLutTransform: ALutStep2, ALutStep3 are nil");
      return false;
    }
    if (ShareData(ALutStep3, ALutStep4))
      DebugShowMessage("Error in CalcLutTransform: ALutStep3.Data=ALutStep4.Data");
    TABGridAdjustments& AB = *P.ABGrid;
    AB.ApplyBrightness = InputLog == 0;
    AB.PreviewMode = PreviewMode;
    AB.EditedGrid = EditedGrid;
    // Stage 2 (the grids' result in RGB) is what the picker and the tools
    // on the image read; the chain goes on in the model (ALutStep3).
    {
      // The preset may outlive this calculator: the memo is lent for the call.
      struct TLent {
        // The destructor clears the loan even when Process throws.
        TABGridAdjustments& Unit;
        ~TLent() { Unit.HandOverMemo = nullptr; }
      } Lent{AB};
      AB.HandOverMemo = &ABHandOvers;
      // The grids read stage 1 already in the model when ABGridSource has that conversion;
      // otherwise they read stage 1 itself.
      AB.Process1i(ABGridSource(ALutStep1, Settings), ALutStep2, ALutStep3, Settings);
    }
    TCLGridAdjustments& CL = *P.CLGrid;
    CL.PreviewMode = PreviewMode;
    CL.EditedGrid = EditedGrid;
    CL.GridsActive = CL.Enabled->Value > 0;
    {
      // The preset may outlive this calculator: the memo is lent for the call.
      struct TLent {
        TCLGridAdjustments& Unit;
        ~TLent() { Unit.HandOverMemo = nullptr; }
      } Lent{CL};
      CL.HandOverMemo = &CLHandOvers;
      CL.Process(ALutStep3, ALutStep3, Settings);
    }
    TModelCurvesAdjustments& MC = *P.ModelCurves;
    MC.Enabled->Value = P.CurvesEnabled->Value > 0 ? 1 : 0;
    MC.LightnessPreview = PreviewMode == smCurvesSatLuma;
    MC.Process(ALutStep3, ALutStep3, Settings);
    P.ModelSaturation->Process(ALutStep3, ALutStep3, Settings);
  } catch (...) {
    Report(4);
  }

  if (Stale(5)) return false;
  // Block 5: back to gamma RGB, RGB contrast, film curve, RGB curves.
  try {
    // Transform and shadows/highlights previews end at stage 3 in profile RGB, before contrast and
    // curves.
    const bool EndsHere = (PreviewMode >= smTransform && PreviewMode <= smTransformBLImage) ||
                          PreviewMode == smShadowsHighlights;
    const bool FilmOn = P.FilmCurve->FilmCurve->Value > 0;
    // Without contrast the film curve takes stage 3 out of the model in its
    // own walk, through gamma RGB as the steps apart would.
    const bool Contrast = P.RGBContrast->Strength() != 0;
    // The conversion to RGB keeps its per-node results in ModelToRGBNodes between runs.
    if (EndsHere || Contrast || !FilmOn)
      ProcessColorModelConversion(*ALutStep3, ALutStep3, lcsProfileRGB, &Settings, nullptr,
                                  &ModelToRGBNodes);
    if (EndsHere) {
      EndWith(*ALutStep3);
      return !Failed;
    }
    if (Contrast || !FilmOn) P.RGBContrast->Process(ALutStep3, ALutStep3, Settings);
    if (FilmOn) {
      // The preset may outlive this calculator: the memo is lent for the call.
      struct TLent {
        TFilmCurveAdjustments& Unit;
        ~TLent() { Unit.Memo = nullptr; }
      } Lent{*P.FilmCurve};
      P.FilmCurve->Memo = &FilmCurveNodes;
      P.FilmCurve->Process(ALutStep3, ALutStep3, Settings);
    }
    // Destination 3 masks stage 3 after the film curve, before the RGB curves read it.
    MaskStage(3, ALutStep3, MaskBase);
    // The curves take stage 3 as it is: their conversion makes the copy.
    if (P.CurvesEnabled->Value > 0)
      P.RGBCurves->Process(ALutStep3, ALutStep4, Settings);
    else if (!ALutStep4->CopyFrom(*ALutStep3))
      throw std::bad_alloc();
  } catch (...) {
    Report(5);
  }

  if (Stale(6)) return false;
  // Block 6: 2D curves and the late external LUT.
  if (Grids2D.valid()) Grids2D.wait();
  try {
    // Destination 4 blends stage 4 against the mask base; destination 5 blends it against stage 3.
    MaskStage(4, ALutStep4, MaskBase);
    MaskStage(5, ALutStep4, ALutStep3);
    if (Curves2DOn || (PreviewMode >= smCurves2DRB && PreviewMode <= smCurves2DGBImage)) {
      P.Curves2D->PreviewMode = PreviewMode;
      P.Curves2D->EditedGrid = EditedGrid;
      // The preset may outlive this calculator: the cache is lent for the call.
      struct TLent {
        T2DCurvesAdjustments& Unit;
        ~TLent() { Unit.GridCache = nullptr; }
      } Lent{*P.Curves2D};
      P.Curves2D->GridCache = &Curves2DGrids;
      P.Curves2D->Process2i(ALutStep4, nullptr, nullptr, ALutStep5, Settings);
    } else if (!ALutStep5->CopyFrom(*ALutStep4)) {
      throw std::bad_alloc();
    }
    MaskStage(6, ALutStep5, ALutMaskSource);
    // Position 3 applies the external LUT to stage 5; position 4 blends the external LUT in by the
    // mask instead.
    if (ExtPos == 3 && ExtOn) P.ExternalLUT->Process(ALutStep5, ALutStep5, Settings);
    if (ExtPos == 4 && ExtOn)
      BlendByMask(*ALutStep5, *ALutStep5, *P.ExternalLUT->ExternalLUT, MaskBase, MaskMethod);
  } catch (...) {
    Report(6);
  }

  if (Stale(7)) return false;
  // Block 7: final mask, master and output.
  try {
    bool ShowMask = false;
    // Destination 0, or a preview for any destination but 8, uses the mask at the end. A preview
    // returns the mask itself.
    if (MaskIsOn && ALutMask != nullptr && (MaskDest == 0 || (MaskPreview && MaskDest != 8))) {
      if (IsDifferenceMask(MaskType)) RunMask(ALutStep5);
      if (MaskPreview) {
        EndWith(*ALutMask);
        ShowMask = true;
      } else {
        BlendByMask(*ALutStep5, *ALutStep5, *ALutMask, MaskBase, MaskMethod);
      }
    }
    // Destination 8 makes the mask from the finished stage 5. The key is marked stale first, and
    // stage 5 is then replaced by the mask.
    if (MaskDest == 8 && MaskIsOn && ALutMaskSource != nullptr && ALutMask != nullptr) {
      ALutMaskSource->CopyFrom(*ALutStep5);
      if (ALutMaskKey != nullptr) ALutMaskKey->Valid = false;
      RunMask(ALutStep5);
      ALutStep5->CopyFrom(*ALutMask);
      if (MaskPreview) {
        EndWith(*ALutMask);
        ShowMask = true;
      }
    }
    // Dry is the mask source for log input and null otherwise.
    if (!ShowMask) {
      if (P.Master->MasterSwitch->Value > 0)
        P.Master->ProcessCombine(ALutStep5, Dry, &ALut, Settings);
      else if (!ALut.CopyFrom(*ALutStep5))
        throw std::bad_alloc();
    }
    // Whatever ALut holds, the preview mask included, is turned into profile RGB.
    ProcessColorModelConversion(ALut, &ALut, lcsProfileRGB, &Settings);
  } catch (...) {
    Report(7);
  }
  // True unless some block reported an exception; a stale run has already returned false.
  return !Failed;
}

// Returns stage 1 converted to the working model, kept between calls. It is reused only while
// stage 1 is the one built here, with the same planes, serial, source space, node count, gamma,
// profile and conversion procedures. In every other case it returns Stage1 itself.
T3DLut* TKromelPresetCalculator::ABGridSource(T3DLut* Stage1,
                                              const TColorModelPreferences& Settings) {
  if (Stage1 == nullptr || Stage1 != Stage1MadeHere || !Stage1->Valid || !Stage1->HasPlanes() ||
      Settings.RGBToCustom == nullptr || Settings.CustomToRGB == nullptr)
    return Stage1;
  const int32_t From = Stage1->ColorSpace;
  if (From != lcsProfileRGB && From != lcsLinearRGB && From != lcsCustomColorspace) return Stage1;
  TStageInModel& C = Stage1Model;
  const TColorModelPreferences& Was = C.Settings;
  if (C.Made && C.Of == Stage1 && C.Planes == Stage1->R && C.Serial == Stage1Serial &&
      C.From == From && C.Lut.Count == Stage1->Count && Was.Gamma == Settings.Gamma &&
      Was.Profile == Settings.Profile && Was.RGBToCustom == Settings.RGBToCustom &&
      Was.CustomToRGB == Settings.CustomToRGB)
    return &C.Lut;
  // The conversion the grid would make of stage 1 itself.
  C.Made = false;
  // A non-cubic stage or a failed resize leaves the conversion unmade.
  if (Stage1->NonCubic || !C.Lut.EnsureSize(Stage1->Size)) return Stage1;
  ProcessColorModelConversion(*Stage1, &C.Lut, lcsCustomColorspace, &Settings);
  // A conversion that did not reach the model, or changed the node count, is not kept.
  if (C.Lut.ColorSpace != lcsCustomColorspace || C.Lut.Count != Stage1->Count) return Stage1;
  C.Of = Stage1;
  C.Planes = Stage1->R;
  C.Serial = Stage1Serial;
  C.Settings = Settings;
  C.From = From;
  C.Made = true;
  return &C.Lut;
}

}  // namespace kromel
