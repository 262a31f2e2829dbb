// TKromelPresetCalculator: runs the units of a preset over six stage LUTs
// in their fixed order and returns one 3D LUT. Stages 0 and 1 are kept
// between runs while up to date; the later ones are computed on every run.
// The external LUT can enter at one of six places, the mask restrict one of
// nine, and a preview mode ends the run early with an intermediate stage.
//
// A run holds PresetLock from start to end, so two runs never overlap and
// nobody else touches the stage LUTs meanwhile. The preset a run reads is
// the caller's business (the pipeline hands it a snapshot).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/cl_grid.h"
#include "engine/curves_2d.h"
#include "engine/node_memo.h"
#include "engine/preset_lock.h"
#include "engine/preview_modes.h"
#include "lut/lut.h"

namespace kromel {

class TKromelPreset;
class TMaskAdjustments;
class T2DEnvelopeDots;

class TKromelPresetCalculator {
 public:
  TKromelPresetCalculator();
  ~TKromelPresetCalculator();
  TKromelPresetCalculator(const TKromelPresetCalculator&) = delete;
  TKromelPresetCalculator& operator=(const TKromelPresetCalculator&) = delete;

  // The preset the next run reads (not owned); through the calculator it
  // is read-only.
  void SetPreset(TKromelPreset* P) { FPreset = P; }
  const TKromelPreset* Preset() const { return FPreset; }
  std::unique_ptr<T3DLut> LutStep[6];
  std::unique_ptr<T3DLut> LutMaskSource;
  std::unique_ptr<T3DLut> LutMaskKey;
  std::unique_ptr<T3DLut> LutMask;
  TPresetLock PresetLock;
  // Asked before each block of CalcLutTransform with its number (2..7);
  // false stops the run there: Abandoned is set and the result is false,
  // unreported. Null: every run goes to its end.
  std::function<bool(int32_t Block)> ContinueRun;
  bool Abandoned = false;
  // The 2D curves' resampled grids, kept across runs whatever preset copy
  // a run is given.
  T2DCurvesGridCache Curves2DGrids;
  // The grids' hand-overs of the last runs, kept while stage 1 stays, and
  // the film curve's results by node, and those of the way out of the
  // working model after the grids.
  THandOverMemo CLHandOvers, ABHandOvers;
  TNodeMemo FilmCurveNodes, ModelToRGBNodes;

  // All nine LUTs N x N x N, zero and not up to date.
  void SetSize(int32_t N);

  // ALut = the identity through the units before the mask (the colours the
  // mask is measured on), in gamma RGB, marked up to date. False on failure.
  bool CalcLutMaskKey(T3DLut& ALut, TColorModelPreferences& Settings);
  // The preset's mask unit's ProcessMask (nothing without a mask unit).
  void ProcessMask(T3DLut*& MaskSource, T3DLut*& MaskKey, T3DLut*& Mask, T3DLut* Src,
                   T3DLut* Dst, const TColorModelPreferences& Settings);

  // The result into ALut. EditedGrid is the grid of the grid editor being
  // edited, or null. True when ALut holds a complete result (the full
  // pipeline or the stage a preview mode asks for); false, reported, when a
  // stage is missing or a block failed: ALut is then not a result.
  bool CalcLutTransform(T3DLut& ALut, T3DLut* ALutStep0, T3DLut* ALutStep1, T3DLut* ALutStep2,
                        T3DLut* ALutStep3, T3DLut* ALutStep4, T3DLut* ALutStep5,
                        T3DLut* ALutMaskSource, T3DLut* ALutMaskKey, T3DLut* ALutMask,
                        int32_t ALutSize, TColorModelPreferences& Settings,
                        TShowMaskType PreviewMode, const T2DEnvelopeDots* EditedGrid);

  // The preset's mask unit, read-only; null when it has none.
  const TMaskAdjustments* MaskUnit() const;
  // The mask unit's Enabled is above 0.
  bool MaskOn() const;
  bool ExternalLUTOn() const;

 private:
  // Stage 1 in the working model, as the A/B grid starts from it: kept
  // while stage 1 and the model stay as they were when it was made.
  struct TStageInModel {
    T3DLut Lut;
    const T3DLut* Of = nullptr;
    const float* Planes = nullptr;
    uint64_t Serial = 0;
    TColorModelPreferences Settings;
    int32_t From = 0;
    bool Made = false;
  };
  TStageInModel Stage1Model;
  // Counts the runs that made stage 1; Stage1MadeHere is the LUT the last
  // one made (null while one is being made or after it failed).
  uint64_t Stage1Serial = 0;
  const T3DLut* Stage1MadeHere = nullptr;
  // The A/B grid's source: Stage1Model when it can be used, else Stage1.
  T3DLut* ABGridSource(T3DLut* Stage1, const TColorModelPreferences& Settings);
  // The mask unit a run processes with.
  TMaskAdjustments* RunMaskUnit();
  friend class TLutPipeline;
  TKromelPreset* FPreset = nullptr;
};

}  // namespace kromel
