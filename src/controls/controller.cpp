/*
 * Implements controls bound to parameters, and the registry that numbers them. A TController
 * writes its value into its connected parameter unless it is only proposing; a proposed value
 * waits in FProposal until WriteProposal. Parameter changes flow back to the control through
 * ParameterChange. TControllersArray holds one slot per control number, and a control that spans
 * several numbers sits only in its first slot, where OwnerOf finds it for the later ones. The
 * registry stores control values as a CtrV chunk and an external-number map as an MCtr chunk;
 * isolated controls are skipped when values are applied.
 */
#include "controls/controller.h"

#include <cmath>
#include <cstring>
#include <exception>

#include "lut/lut_chunks.h"
#include "platform/message_sink.h"

namespace kromel {

namespace {

constexpr char CtrVTag[4] = {'C', 't', 'r', 'V'};
constexpr char MCtrTag[4] = {'M', 'C', 't', 'r'};
constexpr uint32_t NoValueBits = 0xFFC00000u;

const char* const CtrVError = "Error loading controller values from stream - Preset is probably corrupt!";
const char* const MCtrError = "Error loading controllers from stream - Preset is probably corrupt!";

// Raises ParameterLock for the length of a scope. The destructor lowers it again on every exit,
// including when SetValue throws.
struct TLockGuard {
  int32_t& Lock;
  explicit TLockGuard(int32_t& L) : Lock(L) { ++Lock; }
  ~TLockGuard() { --Lock; }
};

// Reads tag, then the 32-bit field after it; on a wrong tag or a short
// stream puts the stream back and shows Message.
bool ReadChunkHead(TByteStream& Stream, const char Tag[4], int32_t& Field, const char* Message) {
  const int64_t Start = Stream.Position();
  char Got[4];
  // The size or count field is read only after the four tag bytes match.
  if (ReadChunkTag(Stream, Got) && std::memcmp(Got, Tag, 4) == 0 && ReadChunkInt32(Stream, Field))
    return true;
  Stream.SetPosition(Start);
  PlatformShowMessage(Message);
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// TControlNode, TController

TControlNode::TControlNode(std::string Name, std::string Caption)
    : Name(std::move(Name)), Caption(std::move(Caption)) {}

TController::TController(std::string Name, std::string Caption)
    : TControlNode(std::move(Name), std::move(Caption)) {}

// Clears every slot that still points at this control, so the registry keeps no pointer to it
// after destruction.
TController::~TController() {
  DisconnectFromParameter();
  if (FControllersArray == nullptr) return;
  for (TController*& Slot : FControllersArray->Controllers)
    if (Slot == this) Slot = nullptr;
}

// True means the proposal takes the write over: an equal value clears the proposal and a different
// one is stored. When the control does not propose now, the proposal is dropped and the caller
// writes the parameter directly.
template <class TParam, class TValue>
bool TController::Proposes(const TParam& P, TValue Value) {
  if (!ProposesNow()) {
    FProposal = std::monostate{};
    return false;
  }
  if (P.Value == Value)
    FProposal = std::monostate{};
  else
    FProposal = Value;
  return true;
}

void TController::WriteParameterSingle(float Value) {
  auto* P = dynamic_cast<TControlledParameterSingle*>(Parameter);
  // A parameter of another kind is left untouched. The lock is held only around the SetValue call.
  if (P == nullptr || Proposes(*P, Value)) return;
  TLockGuard Lock(ParameterLock);
  P->SetValue(Value);
}

void TController::WriteParameterInteger(int32_t Value) {
  auto* P = dynamic_cast<TControlledParameterInteger*>(Parameter);
  if (P == nullptr || Proposes(*P, Value)) return;
  TLockGuard Lock(ParameterLock);
  P->SetValue(Value);
}

bool TController::WriteProposal(TControlledParameter& Target) {
  // The proposal is taken out first, so it is cleared even when Target is of the wrong kind. True
  // means a float or an integer was pending, whether or not Target took it.
  const auto Proposal = std::exchange(FProposal, std::monostate{});
  TLockGuard Lock(ParameterLock);
  if (const float* V = std::get_if<float>(&Proposal)) {
    if (auto* S = dynamic_cast<TControlledParameterSingle*>(&Target)) S->SetValue(*V);
    return true;
  }
  if (const int32_t* V = std::get_if<int32_t>(&Proposal)) {
    if (auto* I = dynamic_cast<TControlledParameterInteger*>(&Target)) I->SetValue(*V);
    return true;
  }
  return false;
}

float TController::GetControllerValueS() const {
  // Multi-number controls report their first sub-value; a one-number control reports -1 here.
  return ControllersCount > 1 ? GetSubControllerValueS(0) : -1.0f;
}

void TController::SetControllerValueS(float Value) {
  WriteParameterSingle(Value);
  if (ControllersCount > 1) SetSubControllerValueS(0, Value);
}

// The old slot is freed only when the old number is positive and the slot still holds this
// control. The new slot is taken only when Value is a valid number.
void TController::SetControllerNumber(int32_t Value) {
  if (FControllersArray != nullptr && FControllerNumber > 0 &&
      FControllersArray->At(FControllerNumber) == this)
    FControllersArray->Controllers[static_cast<size_t>(FControllerNumber)] = nullptr;
  FControllerNumber = Value;
  if (FControllersArray != nullptr && TControllersArray::ValidNumber(Value))
    FControllersArray->Controllers[static_cast<size_t>(Value)] = this;
}

void TController::SetControllersArray(TControllersArray* Registry) {
  // A control numbered 0 never changes its registry pointer.
  if (FControllerNumber == 0) return;
  if (Registry != nullptr) {
    // A number without a slot is not registered.
    if (!TControllersArray::ValidNumber(FControllerNumber)) return;
    TController* Other = Registry->At(FControllerNumber);
    // A slot held by another control makes the call show a message and leaves this control in its
    // old registry.
    if (Other != nullptr && Other != this) {
      PlatformShowMessage("TController: Can't register " + Name + " (" + ClassName() +
                          ") in ControllersArray: Controller " + std::to_string(FControllerNumber) +
                          " already registered for " + Other->Name + " (" + Other->Caption + ")");
      return;
    }
  }
  // A control leaving a registry takes its slots along, so that the
  // registry never keeps a control that is destroyed later.
  if (FControllersArray != nullptr && FControllersArray != Registry)
    for (TController*& Slot : FControllersArray->Controllers)
      if (Slot == this) Slot = nullptr;
  FControllersArray = Registry;
  // Registry may be the current one again; in that case the slot is simply written once more.
  if (Registry != nullptr) Registry->Controllers[static_cast<size_t>(FControllerNumber)] = this;
}

bool TController::GetIsolate() const {
  return Isolate || (Parameter != nullptr && Parameter->Isolate);
}

int32_t TController::GetControllerOffset() const {
  return FControllersArray != nullptr ? FControllersArray->Offset : 0;
}

void TController::ConnectToParameter(TControlledParameter* P) {
  if (P == nullptr) return;
  Parameter = P;
  // The subscription is keyed by this, which DisconnectFromParameter removes. Connecting pushes
  // the control's current value into the parameter, so the parameter takes on the control's value.
  P->OnChange.Add(this, [this](const void* Sender) { ParameterChange(Sender); });
  if (auto* S = dynamic_cast<TControlledParameterSingle*>(P))
    S->SetValue(GetControllerValueS());
  else if (auto* I = dynamic_cast<TControlledParameterInteger*>(P))
    I->SetValue(GetControllerValue());
}

void TController::DisconnectFromParameter() {
  if (Parameter != nullptr) Parameter->OnChange.Remove(this);
  Parameter = nullptr;
}

void TController::ParameterChange(const void* Sender) {
  (void)Sender;
  if (Parameter == nullptr) return;
  // The control follows its parameter: what it proposed is past.
  FProposal = std::monostate{};
  // ParameterEcho counts how deeply this handler is nested. TLeave lowers the count on every exit,
  // including an exception.
  ++ParameterEcho;
  struct TLeave {
    int32_t& Count;
    ~TLeave() { --Count; }
  } Leave{ParameterEcho};
  if (auto* S = dynamic_cast<TControlledParameterSingle*>(Parameter))
    SetControllerValueS(S->Value);
  else if (auto* I = dynamic_cast<TControlledParameterInteger*>(Parameter))
    SetControllerValue(I->Value);
}

// ---------------------------------------------------------------------------
// TControllersArray

TControllersArray::TControllersArray() = default;

// Only detaches controls; they are not destroyed. Each control that points back here has its
// registry pointer cleared.
TControllersArray::~TControllersArray() {
  for (TController*& Slot : Controllers) {
    if (Slot == nullptr) continue;
    TController* C = Slot;
    Slot = nullptr;
    if (C->FControllersArray == this) C->FControllersArray = nullptr;
  }
}

TController* TControllersArray::At(int32_t Number) {
  return ValidNumber(Number) ? Controllers[static_cast<size_t>(Number)] : nullptr;
}

const TController* TControllersArray::At(int32_t Number) const {
  // The const overloads reuse the non-const lookups, which do not change the registry.
  return const_cast<TControllersArray*>(this)->At(Number);
}

const TController* TControllersArray::OwnerOf(int32_t Number, int32_t& Sub) const {
  return const_cast<TControllersArray*>(this)->OwnerOf(Number, Sub);
}

TController* TControllersArray::OwnerOf(int32_t Number, int32_t& Sub) {
  Sub = 0;
  if (!ValidNumber(Number)) return nullptr;
  if (TController* C = Controllers[static_cast<size_t>(Number)]) return C;
  // Walks down to the nearest occupied slot above 0 and accepts it only if its span covers Number.
  // For example, a control in slot 10 with ControllersCount 3 owns 10..12: Number 12 gives Sub 2,
  // while 13 gives null.
  int32_t J = Number;
  while (J > 1 && Controllers[static_cast<size_t>(J)] == nullptr) --J;
  TController* C = Controllers[static_cast<size_t>(J)];
  if (C == nullptr || Number >= J + C->ControllersCount) return nullptr;
  Sub = Number - J;
  return C;
}

void TControllersArray::RegisterControls(TControlNode& Container) {
  for (TControlNode* Child : Container.Children()) {
    if (Child == nullptr) continue;
    if (auto* C = dynamic_cast<TController*>(Child)) C->SetControllersArray(this);
    RegisterControls(*Child);
  }
}

void TControllersArray::SetControllerValueS(int32_t Number, float Value) {
  if (TController* C = At(Number)) C->SetControllerValueS(Value);
}

void TControllersArray::SetControllerValueSSilent(int32_t Number, float Value) {
  // Unlike SetControllerValueS, this resolves sub-numbers through OwnerOf, skips isolated controls
  // and turns exceptions into a message.
  try {
    int32_t Sub = 0;
    TController* C = OwnerOf(Number, Sub);
    if (C == nullptr || C->GetIsolate()) return;
    // A one-number control uses its silent setter. Every other case, including Sub 0 of a
    // multi-number control, goes through SetSubControllerValueS.
    if (Sub == 0 && C->ControllersCount == 1)
      C->SetControllerValueSSilent(Value);
    else
      C->SetSubControllerValueS(Sub, Value);
  } catch (const std::exception&) {
    PlatformShowMessage("SetControllerValueSSilentBug");
  }
}

void TControllersArray::SetControllerValue(int32_t Number, int32_t Value) {
  if (TController* C = At(Number)) C->SetControllerValue(Value);
}

int32_t TControllersArray::GetUsedCount() const {
  // The count is the highest occupied number plus one, and at least 1, so trailing empty slots are
  // not saved. Slot 0 is not checked.
  for (int32_t I = TController::MaxControllers - 1; I >= 1; --I)
    if (Controllers[static_cast<size_t>(I)] != nullptr) return I + 1;
  return 1;
}

float TControllersArray::SavedValue(int32_t Number) const {
  int32_t Sub = 0;
  const TController* C = OwnerOf(Number, Sub);
  if (C != nullptr) {
    if (Sub == 0 && C->ControllersCount == 1) return C->GetControllerValueS();
    return C->GetSubControllerValueS(Sub);
  }
  // Numbers that no control owns are written with this fixed bit pattern.
  float NoValue;
  std::memcpy(&NoValue, &NoValueBits, 4);
  return NoValue;
}

void TControllersArray::SaveValuesToStream(TByteStream& Stream) const {
  const int32_t Count = GetUsedCount();
  std::vector<float> Values(static_cast<size_t>(Count));
  for (int32_t I = 0; I < Count; ++I) Values[static_cast<size_t>(I)] = SavedValue(I);
  WriteChunkTag(Stream, CtrVTag);
  // The size covers the count and the values, 4 + 4 * Count; for example, 3 values give 16.
  WriteChunkInt32(Stream, 4 + 4 * Count);
  WriteChunkInt32(Stream, Count);
  WriteChunkSingles(Stream, Values.data(), Count);
}

bool TControllersArray::LoadValuesFromStream(TByteStream& Stream) {
  // The controller map is cleared on every values load, before the stream is checked.
  ControllerMap.fill(0);
  const int64_t Start = Stream.Position();
  int32_t Size = 0;
  if (!ReadChunkHead(Stream, CtrVTag, Size, CtrVError)) return false;
  int32_t Count = 0;
  // The size covers the count and its values, and lies within the stream.
  const bool Fits = Size >= 4 && int64_t{Size} <= Stream.Size() - Start - 8 &&
                    ReadChunkInt32(Stream, Count) && Count >= 0 &&
                    int64_t{Count} <= (int64_t{Size} - 4) / 4;
  std::vector<float> Values;
  if (Fits) {
    Values.resize(static_cast<size_t>(Count));
    if (ReadChunkSingles(Stream, Values.data(), Count)) {
      // For each FormerNumbers pair in range, a current number that has no value takes the value
      // stored under the former number, but only if no control owns the former number now.
      for (const auto& [Former, Current] : FormerNumbers) {
        int32_t Sub = 0;
        if (Former < 0 || Former >= Count || Current < 0 || Current >= Count ||
            OwnerOf(Former, Sub) != nullptr)
          continue;
        float& To = Values[static_cast<size_t>(Current)];
        const float From = Values[static_cast<size_t>(Former)];
        if (std::isnan(To) && !std::isnan(From)) To = From;
      }
      // Values past the stored count or past MaxControllers are not applied, and a control without
      // a value in the stream keeps its own.
      for (int32_t I = 0; I < Count && I < TController::MaxControllers; ++I) {
        const float V = Values[static_cast<size_t>(I)];
        if (std::isnan(V)) continue;
        int32_t Sub = 0;
        TController* C = OwnerOf(I, Sub);
        if (C == nullptr || C->GetIsolate()) continue;
        if (Sub == 0) {
          // Only a control's first number records LoadedValue; sub-numbers go straight to their
          // sub-values.
          C->LoadedValue = V;
          C->SetControllerValueS(V);
        } else {
          C->SetSubControllerValueS(Sub, V);
        }
      }
      // Jumps to the end the size field declares, so extra bytes inside the chunk are passed over.
      Stream.SetPosition(Start + 8 + Size);
      return true;
    }
  }
  Stream.SetPosition(Start);
  PlatformShowMessage(CtrVError);
  return false;
}

void TControllersArray::SaveControllerMapToStream(TByteStream& Stream) const {
  WriteChunkTag(Stream, MCtrTag);
  // The map is always written at the full MaxControllers length, with a count field and no size
  // field.
  WriteChunkInt32(Stream, TController::MaxControllers);
  for (int32_t I = 0; I < TController::MaxControllers; ++I)
    WriteChunkInt32(Stream, ControllerMap[static_cast<size_t>(I)]);
}

bool TControllersArray::LoadControllerMapFromStream(TByteStream& Stream) {
  ControllerMap.fill(0);
  const int64_t Start = Stream.Position();
  int32_t Count = 0;
  if (!ReadChunkHead(Stream, MCtrTag, Count, MCtrError)) return false;
  // A negative count, or one that needs more bytes than follow the header, fails before any entry
  // is read.
  if (Count < 0 || int64_t{Count} * 4 > Stream.Size() - Start - 8) {
    Stream.SetPosition(Start);
    PlatformShowMessage(MCtrError);
    return false;
  }
  // Entries past MaxControllers are still read and dropped, so the position ends at the chunk's
  // end.
  for (int32_t I = 0; I < Count; ++I) {
    int32_t E = 0;
    ReadChunkInt32(Stream, E);
    // Entries without an index slot are left out of the map.
    if (I < TController::MaxControllers && E >= 1 && E < MapIndexSize)
      ControllerMap[static_cast<size_t>(I)] = E;
  }
  Stream.SetPosition(Start + 8 + int64_t{Count} * 4);
  BuildControllerMapIndex();
  return true;
}

void TControllersArray::BuildControllerMapIndex() {
  // When several controls map to the same external number, the highest control number wins,
  // because later entries overwrite earlier ones.
  ControllerMapIndex.fill(0);
  for (int32_t I = 0; I < TController::MaxControllers; ++I) {
    const int32_t E = ControllerMap[static_cast<size_t>(I)];
    if (E >= 1 && E < MapIndexSize) ControllerMapIndex[static_cast<size_t>(E)] = I;
  }
}

// Every control mapped to External gets Value / 127, so 127 gives 1.0 and 64 gives about 0.504.
void TControllersArray::ApplyMappedControl(int32_t External, int32_t Value) {
  for (int32_t I = 0; I < TController::MaxControllers; ++I) {
    TController* C = Controllers[static_cast<size_t>(I)];
    if (C != nullptr && ControllerMap[static_cast<size_t>(I)] == External)
      C->SetControllerValueS(static_cast<float>(Value) / 127.0f);
  }
}

void TControllersArray::DumpToText(std::string& Text) const {
  Text.clear();
  for (int32_t I = 0; I < TController::MaxControllers; ++I) {
    const TController* C = Controllers[static_cast<size_t>(I)];
    if (C == nullptr) continue;
    Text += std::to_string(I);
    if (C->ControllersCount > 1) Text += ".." + std::to_string(I + C->ControllersCount - 1);
    Text += ":" + C->Name + "(" + C->Caption + ")\t";
    // A line break follows slot numbers 4, 9, 14 and so on only when those slots are occupied, so
    // a line can hold more or fewer than five entries.
    if (I % 5 == 4) Text += "\n\r";
  }
}

// ---------------------------------------------------------------------------
// Isolation walkers

namespace {

// Value applies only to the direct children, and every deeper level gets DeeperValue.
// SetControlsIsolate therefore sets the top level and clears the levels below, and Container
// itself is never changed.
void IsolateTree(TControlNode& Container, bool Value, bool DeeperValue) {
  for (TControlNode* Child : Container.Children()) {
    if (Child == nullptr) continue;
    Child->ApplyIsolate(Value);
    IsolateTree(*Child, DeeperValue, DeeperValue);
  }
}

}  // namespace

void SetControlsIsolate(TControlNode& Container, bool Value) { IsolateTree(Container, Value, false); }

// Clears the flag on every node below Container.
void ClearControlsIsolate(TControlNode& Container) { IsolateTree(Container, false, false); }

}  // namespace kromel
