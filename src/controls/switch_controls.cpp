/*
 * Value models of switches. TSwitchControl keeps either an on/off State or, as a selector, a
 * clamped SelectorPosition; it writes that value to a bound integer parameter and fires OnChange,
 * while the Silent setters change it with neither. Normalised values map to positions through
 * NearestIndex and back by dividing by the span, so the two directions round-trip. TComboControl
 * is a selector whose items come from its caption. TRadioGroupControl keeps the selected index,
 * hides it as a complement while off, and owns one optional tumbler per button, parsed from "[xN]"
 * markup and held at the button's index.
 */
#include "controls/switch_controls.h"

#include <algorithm>
#include <cmath>

#include "foundation/text_tokens.h"
#include "platform/message_sink.h"

namespace kromel {

namespace {

// trunc(Span * X + 0.5) in single precision, for X from a stream: NaN gives
// -1 (no position), the result is kept within 0..Span.
int32_t NearestIndex(int32_t Span, float X) {
  // Example: Span 4 and X 0.65 give 3.1, so 3; X 0.6 gives 2.9, so 2, the nearest whole number to
  // 2.4.
  const float T = static_cast<float>(Span) * X + 0.5f;
  // This check must come first: every comparison with NaN is false, so a NaN would pass both
  // bounds below and reach the cast.
  if (std::isnan(T)) return -1;
  if (T <= 0) return 0;
  if (T >= static_cast<float>(Span)) return Span;
  return static_cast<int32_t>(T);
}

}  // namespace

// ---------------------------------------------------------------------------
// TSwitchControl

TSwitchControl::TSwitchControl(std::string Name, std::string Caption, TSwitchKind Kind)
    : TController(std::move(Name), std::move(Caption)), Kind(Kind) {}

void TSwitchControl::SetState(bool Value) {
  // Equal values return early, with no parameter write and no OnChange.
  if (Value == State) return;
  State = Value;
  WriteParameterInteger(State ? 1 : 0);
  if (OnChange) OnChange(this);
}

// Writes no parameter and fires no event, not even OnSilentChange.
void TSwitchControl::SetStateSilent(bool Value) { State = Value; }

int32_t TSwitchControl::ClampPosition(int32_t Value) const {
  // Only a selector with a caption has an upper bound: "a;b;c" allows 0..2, so 5 becomes 2; in
  // every kind -1 becomes 0.
  if (Kind == skSelector && !Caption.empty())
    Value = std::min(Value, CountSemicolonItems(Caption) - 1);
  return std::max(Value, 0);
}

void TSwitchControl::SetSelectorPosition(int32_t Value) {
  // PreviousItemIndex takes the old position on every call, even when the new value turns out to
  // be unchanged.
  PreviousItemIndex = SelectorPosition;
  Value = ClampPosition(Value);
  if (Value == SelectorPosition) return;
  SelectorPosition = Value;
  WriteParameterInteger(SelectorPosition);
  // While Loading the parameter is still written, but OnChange is held back.
  if (!Loading && OnChange) OnChange(this);
}

void TSwitchControl::SetSelectorPositionSilent(int32_t Value) {
  Value = ClampPosition(Value);
  if (Value == SelectorPosition) return;
  SelectorPosition = Value;
  // OnSilentChange, not OnChange, reports the move, and no parameter is written.
  if (OnSilentChange) OnSilentChange(this);
}

void TSwitchControl::ConnectToParameter(TControlledParameter* P) {
  // A parameter that is not an integer parameter, null included, only raises a message naming it
  // and leaves the switch unbound.
  if (dynamic_cast<TControlledParameterInteger*>(P) == nullptr) {
    PlatformShowMessage("TGlyphSwitch.ConnectToParameter error connecting to " +
                        (P != nullptr ? P->Name : std::string()));
    return;
  }
  TController::ConnectToParameter(P);
}

int32_t TSwitchControl::GetControllerValue() const {
  // A tumbler, button or indicator reads 1 or 0; a selector reads its position.
  return Kind == skSelector ? SelectorPosition : (State ? 1 : 0);
}

void TSwitchControl::WriteShownValue() {
  // Skipped while ParameterLock is nonzero.
  if (Parameter != nullptr && ParameterLock == 0) WriteParameterInteger(GetControllerValue());
}

void TSwitchControl::SetControllerValue(int32_t Value) {
  if (Kind == skSelector) {
    SetSelectorPosition(Value);
  } else {
    const bool NewState = Value > 0;  // as the parameter reads it: 2 is on
    // An unchanged state returns before WriteShownValue, so nothing is written.
    if (NewState == State) return;
    SetState(NewState);
  }
  WriteShownValue();
}

float TSwitchControl::GetControllerValueS() const {
  if (Kind != skSelector) return State ? 1.0f : 0.0f;
  if (SelectorModesCount <= 1) return 0;
  // Example: position 2 of 5 modes gives 0.5, and PositionOfS(0.5) gives 4 x 0.5 + 0.5 = 2.5,
  // which truncates back to 2.
  return static_cast<float>(static_cast<double>(SelectorPosition) / (SelectorModesCount - 1));
}

int32_t TSwitchControl::PositionOfS(float X) const {
  return NearestIndex(SelectorModesCount - 1, X);
}

void TSwitchControl::SetControllerValueS(float Value) {
  if (Kind == skSelector) {
    const int32_t P = PositionOfS(Value);
    // A NaN leaves the selector where it is and writes nothing.
    if (P < 0) return;
    SetSelectorPosition(P);
  } else {
    // Only values above one half switch on; exactly 0.5 is off.
    const bool NewState = Value > 0.5f;
    if (NewState == State) return;
    SetState(NewState);
  }
  WriteShownValue();
}

void TSwitchControl::SetControllerValueSSilent(float Value) {
  if (Kind == skSelector) {
    const int32_t P = PositionOfS(Value);
    if (P >= 0) SetSelectorPositionSilent(P);
    return;
  }
  // On the tumbler path OnSilentChange fires only when the state actually flips.
  const bool NewState = Value > 0.5f;
  if (NewState == State) return;
  if (OnSilentChange) OnSilentChange(this);
  SetStateSilent(NewState);
}

// ---------------------------------------------------------------------------
// TComboControl

TComboControl::TComboControl(std::string Name, std::string Items, int32_t ModesCount)
    : TSwitchControl(std::move(Name), std::move(Items), skSelector) {
  // The mode count drives the normalised mapping, while ClampPosition takes its bound from the
  // caption's items.
  SelectorModesCount = ModesCount;
}

int32_t TComboControl::ItemsCount() const { return CountSemicolonItems(Caption); }

std::string TComboControl::GetItem(int32_t Index) const {
  // An index beyond the last item reads the last item.
  return GetSemicolonItem(Caption, std::min(Index, ItemsCount() - 1));
}

// ---------------------------------------------------------------------------
// TRadioGroupControl

TRadioGroupControl::TRadioGroupControl(std::string Name, const std::vector<std::string>& RawItems)
    : TController(std::move(Name)) {
  for (const std::string& Raw : RawItems) {
    std::string Text = Raw;
    std::unique_ptr<TSwitchControl> Switch;
    // "[x12]Gain" gives switch number 12 and caption "Gain". The digits stop at the first
    // non-digit, so "[x]" numbers 0; a missing "]" leaves an empty caption.
    if (Text.rfind("[x", 0) == 0) {
      const size_t Close = Text.find(']');
      int32_t Number = 0;
      for (size_t I = 2; I < Text.size() && Text[I] >= '0' && Text[I] <= '9'; ++I)
        Number = Number * 10 + (Text[I] - '0');
      Text = Close == std::string::npos ? std::string() : Text.substr(Close + 1);
      // The switch's Name and Tag carry the item's index, matching the slot it is kept at in
      // FSwitches.
      Switch = std::make_unique<TSwitchControl>(this->Name + "Switch" + std::to_string(Items.size()),
                                                Text, skTumbler);
      Switch->Tag = static_cast<int32_t>(Items.size());
      Switch->SetControllerNumber(Number);
      AddChild(Switch.get());
    }
    Items.push_back(Text);
    // An unmarked item stores a null switch, which keeps FSwitches aligned with Items.
    FSwitches.push_back(std::move(Switch));
  }
}

void TRadioGroupControl::SetItemIndex(int32_t Value) {
  const auto Count = static_cast<int32_t>(Items.size());
  // Only the upper end is clamped, so negative values (the hidden complements) pass through.
  if (Value >= Count) Value = Count - 1;
  if (Value == ItemIndex) return;
  ItemIndex = Value;
  if (OnChange) OnChange(this);
}

void TRadioGroupControl::SetState(bool Value) {
  State = Value;
  // Example: ItemIndex 2 turned off becomes -3 and turned back on becomes 2; -1 (no selection)
  // turned on becomes 0.
  if (Value && ItemIndex < 0)
    SetItemIndex(-ItemIndex - 1);
  else if (!Value && ItemIndex >= 0)
    SetItemIndex(-ItemIndex - 1);
}

float TRadioGroupControl::GetControllerValueS() const {
  const auto Count = static_cast<int32_t>(Items.size());
  if (Count < 2) return 0;
  return static_cast<float>(static_cast<double>(ItemIndex) / (Count - 1));
}

void TRadioGroupControl::SetControllerValueS(float Value) {
  const auto Count = static_cast<int32_t>(Items.size());
  if (Count < 2) return;
  // Uses the same rounding as the selectors, so with 3 items a value of 0.5 selects item 1.
  const int32_t I = NearestIndex(Count - 1, Value);
  if (I >= 0) SetItemIndex(I);
}

void TRadioGroupControl::SetControllerValueSSilent(float Value) {
  // OnChange is moved out and restored around the call, so the change lands without the event.
  TNotifyEvent Saved = std::move(OnChange);
  OnChange = nullptr;
  SetControllerValueS(Value);
  OnChange = std::move(Saved);
}

TSwitchControl* TRadioGroupControl::GetButtonSwitch(int32_t Index) const {
  if (Index < 0 || Index >= static_cast<int32_t>(FSwitches.size())) return nullptr;
  return FSwitches[static_cast<size_t>(Index)].get();
}

void TRadioGroupControl::SetButtonSwitchState(int32_t Index, bool Value) {
  if (TSwitchControl* S = GetButtonSwitch(Index)) S->SetState(Value);
}

bool TRadioGroupControl::GetButtonSwitchState(int32_t Index) const {
  const TSwitchControl* S = GetButtonSwitch(Index);
  return S != nullptr && S->State;
}

}  // namespace kromel
