#include "engine/stage_readouts.h"

#include "engine/preset_calculator.h"
#include "lut/lut_apply.h"

namespace kromel {

// LUTs let go by their last reader, one per stage, for Publish to reuse:
// a copy into planes of the right shape allocates nothing.
struct TStageReadouts::TSpares {
  std::mutex Lock;
  std::array<std::unique_ptr<T3DLut>, StageCount> Slots;
};

namespace {

const T3DLut* StageOf(const TKromelPresetCalculator& Calc, int32_t Stage) {
  if (Stage >= 0 && Stage < 6) return Calc.LutStep[Stage].get();
  if (Stage == 6) return Calc.LutMaskSource.get();
  if (Stage == 7) return Calc.LutMaskKey.get();
  return nullptr;
}

bool IsRead(int32_t Stage, uint32_t Set = TStageReadouts::ReadStages) {
  return Stage >= 0 && Stage < TStageReadouts::StageCount && ((Set >> Stage) & 1u) != 0;
}

}  // namespace

TStageReadouts::TStageReadouts() : FSpares(std::make_shared<TSpares>()) {}

TStageReadouts::~TStageReadouts() = default;

void TStageReadouts::Publish(const TKromelPresetCalculator& Calc, uint32_t Which) {
  std::array<std::shared_ptr<const T3DLut>, StageCount> Made;
  // The stages' values are copied in one walk, after every copy is shaped.
  std::array<T3DLut::TPlaneCopy, StageCount> Values;
  int32_t Copies = 0;
  for (int32_t S = 0; S < StageCount; ++S) {
    if (!IsRead(S, Which & ReadStages)) continue;
    std::unique_ptr<T3DLut> Copy;
    {
      std::lock_guard<std::mutex> Guard(FSpares->Lock);
      Copy = std::move(FSpares->Slots[size_t(S)]);
    }
    if (!Copy) Copy = std::make_unique<T3DLut>();
    const T3DLut* From = StageOf(Calc, S);
    T3DLut::TPlaneCopy& Planes = Values[size_t(Copies)];
    if (From != nullptr && Copy->CopyFromExceptValues(*From, true, Planes))
      ++Copies;
    else
      Copy->FreeData();
    const std::shared_ptr<TSpares> Spares = FSpares;
    Made[size_t(S)] = std::shared_ptr<const T3DLut>(Copy.release(), [Spares, S](T3DLut* Lut) {
      std::unique_ptr<T3DLut> Owned(Lut);
      std::lock_guard<std::mutex> Guard(Spares->Lock);
      if (!Spares->Slots[size_t(S)]) Spares->Slots[size_t(S)] = std::move(Owned);
    });
  }
  CopyLutPlanes(Values.data(), Copies);
  {
    std::lock_guard<std::mutex> Guard(FLock);
    for (int32_t S = 0; S < StageCount; ++S)
      if (Made[size_t(S)]) FStages[size_t(S)].swap(Made[size_t(S)]);
    ++FGeneration;
  }
  // Made holds the replaced LUTs now; they go to the spares (or away) here,
  // outside FLock.
}

std::shared_ptr<const T3DLut> TStageReadouts::Stage(int32_t Stage) const {
  if (!IsRead(Stage)) return nullptr;
  std::lock_guard<std::mutex> Guard(FLock);
  return FStages[size_t(Stage)];
}

uint32_t TStageReadouts::StageColour(int32_t Stage, uint32_t Colour) const {
  const std::shared_ptr<const T3DLut> Lut = this->Stage(Stage);
  if (!Lut || Lut->Count <= 0) return Colour;
  return (ProcessColorBGRA32InGammaProfile(*Lut, Colour) & 0x00FFFFFFu) | (Colour & 0xFF000000u);
}

uint64_t TStageReadouts::Generation() const {
  std::lock_guard<std::mutex> Guard(FLock);
  return FGeneration;
}

}  // namespace kromel
