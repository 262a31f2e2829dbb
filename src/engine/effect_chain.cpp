/*
 * Keeps the chain's children and its Blocks array index for index. Every insertion or deletion
 * changes both at the same position, then renumbers all three links of every block, so each link
 * still names the same unit, or becomes -1 once that unit is gone.
 */
#include "engine/effect_chain.h"

#include "engine/basic_adjustments.h"
#include "engine/log_decoder.h"
#include "engine/log_encoder.h"
#include "foundation/messages.h"

namespace kromel {

namespace {

// A link at or after the insert position moves up one: inserting at 2 turns 2 into 3 and leaves 1;
// -1 stays, since Position is never negative here.
void ShiftLinksForInsert(int32_t& Link, int32_t Position) {
  if (Link >= Position) ++Link;
}

// A link to the deleted unit becomes -1; later ones move down one.
void ShiftLinksForDelete(int32_t& Link, int32_t Index) {
  if (Link == Index)
    Link = -1;
  else if (Link > Index)
    --Link;
}

}  // namespace

TLUTProcessingUnit* CreateLUTEffect(int32_t EffectType, TParameterList*) {
  switch (EffectType) {
    case 0: return new TBasicAdjustments(nullptr);
    case 1: return new TLogDecoderAdjustments(nullptr);
    case 2: return new TLogEncoderAdjustments(nullptr);
    default:
      DebugShowMessage("Error in CreateLUTEffect, et=" + std::to_string(EffectType));
      return nullptr;
  }
}

TLUTEffectChain::TLUTEffectChain(TParameterList* List, const std::string& SectionName)
    : TSectionPreset(List, SectionName) {}

bool TLUTEffectChain::InsertEffect(TLUTProcessingUnit* Unit, int32_t Position) {
  if (Unit == nullptr || Position < 0) {
    DebugShowMessage("TLUTEffectChain.InsertEffect invalid position");
    return false;
  }
  const int32_t Count = static_cast<int32_t>(Blocks.size());
  if (Position > Count) Position = Count;
  Children.InsertParameter(Position, Unit);
  Blocks.insert(Blocks.begin() + Position, TLUTEffectBlock{});
  for (TLUTEffectBlock& Block : Blocks) {
    ShiftLinksForInsert(Block.Link1, Position);
    ShiftLinksForInsert(Block.Link2, Position);
    ShiftLinksForInsert(Block.Link3, Position);
  }
  return true;
}

TLUTProcessingUnit* TLUTEffectChain::AddEffect(int32_t EffectType, int32_t Position) {
  if (Position < 0) {
    DebugShowMessage("TLUTEffectChain.InsertEffect invalid position");
    return nullptr;
  }
  TLUTProcessingUnit* Unit = CreateLUTEffect(EffectType, &Children);
  if (Unit == nullptr) return nullptr;
  // The result is not checked: Unit is non-null and Position was tested, so the insertion cannot
  // be refused.
  InsertEffect(Unit, Position);
  return Unit;
}

void TLUTEffectChain::DeleteEffect(int32_t Index) {
  if (Index < 0 || Index >= static_cast<int32_t>(Blocks.size())) {
    DebugShowMessage("TLUTEffectChain.DeleteEffect invalid index");
    return;
  }
  TControlledParameter* Child = Children.Get(Index);
  if (Child != nullptr) {
    Children.UnregisterParameter(Child);
    // The owner is cleared after unregistering, so the child is no longer tied to the list when it
    // is deleted.
    if (Child->Owner == &Children) Child->Owner = nullptr;
    delete Child;
  }
  Blocks.erase(Blocks.begin() + Index);
  for (TLUTEffectBlock& Block : Blocks) {
    ShiftLinksForDelete(Block.Link1, Index);
    ShiftLinksForDelete(Block.Link2, Index);
    ShiftLinksForDelete(Block.Link3, Index);
  }
}

TLUTProcessingUnit* TLUTEffectChain::GetEffect(int32_t Index) {
  // Null for an empty slot or for a child that is not a processing unit.
  return dynamic_cast<TLUTProcessingUnit*>(Children.Get(Index));
}

const TLUTProcessingUnit* TLUTEffectChain::GetEffect(int32_t Index) const {
  return dynamic_cast<const TLUTProcessingUnit*>(Children.Get(Index));
}

}  // namespace kromel
