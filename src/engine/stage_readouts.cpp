#include "engine/stage_readouts.h"

#include <cstring>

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

// Whether a reader of one finds what it finds in the other.
bool SameStage(const T3DLut& A, const T3DLut& B) {
  if (A.Count != B.Count || A.Size != B.Size || A.NonCubic != B.NonCubic || A.NLRH != B.NLRH ||
      A.NLGS != B.NLGS || A.NLBL != B.NLBL || A.ColorSpace != B.ColorSpace ||
      A.DisplayReferred != B.DisplayReferred || A.ImageProfile != B.ImageProfile ||
      A.InputGamma != B.InputGamma || A.HasPlanes() != B.HasPlanes())
    return false;
  const TColorModelPreferences &P = A.ColorModelPreferences, &Q = B.ColorModelPreferences;
  if (std::memcmp(&P.Gamma, &Q.Gamma, sizeof P.Gamma) != 0 || P.Profile != Q.Profile ||
      P.RGBToCustom != Q.RGBToCustom || P.CustomToRGB != Q.CustomToRGB)
    return false;
  if (!A.HasPlanes() || A.Count <= 0) return true;
  const size_t Bytes = size_t(A.Count) * sizeof(float);
  for (const auto Plane : {&T3DLut::R, &T3DLut::G, &T3DLut::B, &T3DLut::A})
    if (std::memcmp(A.*Plane, B.*Plane, Bytes) != 0) return false;
  return true;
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

std::shared_ptr<const T3DLut> TStageWatch::Take(const TStageReadouts& Readouts) {
  FGeneration = Readouts.Generation();
  FTaken = Readouts.Stage(FStage);
  return FTaken;
}

bool TStageWatch::Changed(const TStageReadouts& Readouts) {
  const uint64_t Now = Readouts.Generation();
  if (Now == FGeneration) return false;
  std::shared_ptr<const T3DLut> Stage = Readouts.Stage(FStage);
  if (Stage != FTaken && !(Stage && FTaken && SameStage(*Stage, *FTaken))) return true;
  // The equal copy is held instead, so that the one taken before can go
  // back to the publisher's spares.
  FGeneration = Now;
  FTaken = std::move(Stage);
  return false;
}

}  // namespace kromel
