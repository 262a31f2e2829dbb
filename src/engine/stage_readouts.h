// TStageReadouts: the stage LUTs the colour picker and the tools on the
// image read (stages 1, 2, 3 and 5, the mask source 6 and the mask key 7)
// as the calculator last left them, for any thread, without waiting for a
// calculation.
//
// Ownership: the calculator's stages belong to whichever thread holds its
// PresetLock, and only that thread calls Publish. Publish copies each stage
// into a LUT no other thread can reach yet, then swaps the new LUTs in under
// FLock, which guards nothing but the pointers. A published LUT is never
// written again: a reader copies its pointer under FLock and reads it with
// no lock held for as long as it keeps the pointer. When the last holder of
// a replaced LUT lets it go, the deleter hands it to the spare slots (under
// their own lock) for a later Publish to overwrite; the release of the
// reference count orders every reader's reads before that.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "lut/lut.h"

namespace kromel {

class TKromelPresetCalculator;

class TStageReadouts {
 public:
  // Stage numbers: 0..5 the processing stages, 6 the mask source, 7 the
  // mask key. Bit n of a set stands for stage n.
  static constexpr int32_t StageCount = 8;
  static constexpr uint32_t ReadStages =
      (1u << 1) | (1u << 2) | (1u << 3) | (1u << 5) | (1u << 6) | (1u << 7);
  static constexpr uint32_t MaskStages = (1u << 6) | (1u << 7);

  TStageReadouts();
  ~TStageReadouts();
  TStageReadouts(const TStageReadouts&) = delete;
  TStageReadouts& operator=(const TStageReadouts&) = delete;

  // Copies the stages of Which (within ReadStages) from Calc, whose
  // PresetLock the caller holds, and publishes them in one step. A stage
  // that cannot be copied is published empty.
  void Publish(const TKromelPresetCalculator& Calc, uint32_t Which = ReadStages);
  // The last published LUT of Stage; null before the first Publish of it
  // and for a stage outside ReadStages.
  std::shared_ptr<const T3DLut> Stage(int32_t Stage) const;
  // Colour (BGRA) through the last published LUT of Stage, in the gamma of
  // that LUT's colour space, alpha kept; Colour itself when there is no
  // such LUT or it is empty.
  uint32_t StageColour(int32_t Stage, uint32_t Colour) const;
  // Publish calls so far.
  uint64_t Generation() const;

 private:
  struct TSpares;
  mutable std::mutex FLock;  // guards the two below; held for pointer moves only
  std::array<std::shared_ptr<const T3DLut>, StageCount> FStages;
  uint64_t FGeneration = 0;
  std::shared_ptr<TSpares> FSpares;
};

// Follows one published stage for a reader that works from it (a picture
// drawn through it): whether a publish has changed the stage's values since
// the reader last took it. A run that leaves the stage as it was publishes
// an equal copy, which is no change. Used by one thread.
class TStageWatch {
 public:
  explicit TStageWatch(int32_t Stage) : FStage(Stage) {}
  // The stage as now published; the reader works from it from now on.
  std::shared_ptr<const T3DLut> Take(const TStageReadouts& Readouts);
  // Whether what is published now differs from what was last taken.
  bool Changed(const TStageReadouts& Readouts);

 private:
  int32_t FStage;
  uint64_t FGeneration = 0;
  std::shared_ptr<const T3DLut> FTaken;
};

}  // namespace kromel
