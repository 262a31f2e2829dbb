// The value-control model without widgets: the controller base with its
// integer and normalised values, controller number and parameter binding,
// the registry that saves and loads every control's value by number, and the
// isolation walkers. Widgets attach to these objects; nothing here draws.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "controls/gesture.h"
#include "foundation/byte_stream.h"
#include "params/notify_event.h"
#include "params/parameters.h"

namespace kromel {

class TControllersArray;

using TControllerChangeEvent =
    std::function<void(void* Sender, int32_t ControllerNumber, float ControllerValue)>;

// A node of a window's control tree: a panel or a control. It owns none of
// its children.
class TControlNode {
public:
  explicit TControlNode(std::string Name = {}, std::string Caption = {});
  virtual ~TControlNode() = default;
  TControlNode(const TControlNode&) = delete;
  TControlNode& operator=(const TControlNode&) = delete;

  std::string Name;
  std::string Caption;
  int32_t Tag = 0;

  void AddChild(TControlNode* Child) { FChildren.push_back(Child); }
  // The children, read-only through a const node.
  std::span<TControlNode* const> Children() { return FChildren; }
  std::span<const TControlNode* const> Children() const { return {FChildren.data(), FChildren.size()}; }
  virtual std::string ClassName() const { return "TControlNode"; }
  // Sets the node's own isolate flag where it has one (a controller, the
  // curve editor); does nothing for a plain panel.
  virtual void ApplyIsolate(bool Value) { (void)Value; }

 private:
  std::vector<TControlNode*> FChildren;
};

class TController : public TControlNode {
public:
  static constexpr int32_t MaxControllers = 1500;

  explicit TController(std::string Name = {}, std::string Caption = {});
  // Leaves every registry slot that still holds this control.
  ~TController() override;

  TNotifyEvent OnSilentChange;
  TControllerChangeEvent OnControllerChange;
  int32_t ControllersCount = 1;
  // The registry the control is in (null: none), read-only through a
  // const control.
  TControllersArray* ControllersArray() { return FControllersArray; }
  const TControllersArray* ControllersArray() const { return FControllersArray; }
  int32_t DefaultValue = 0;
  int32_t DefaultValue2 = 0;
  bool Isolate = false;
  float LoadedValue = 0;
  int32_t ParameterLock = 0;
  // Above 0 while the control follows its parameter (a load, a command):
  // its change events then report no gesture of the user.
  int32_t ParameterEcho = 0;
  // The bound parameter; only the control's own writes go through it.
  const TControlledParameter* BoundParameter() const { return Parameter; }
  // The gesture the next change end closes; whoever hears the end reads it
  // and sets it back to Drag.
  TGestureKind Gesture = TGestureKind::Drag;
  // Ends a gesture of Kind at once through End.
  void EndGesture(TGestureKind Kind, const TNotifyEvent& End) {
    Gesture = Kind;
    if (End) End(this);
    Gesture = TGestureKind::Drag;
  }

  std::string ClassName() const override { return "TController"; }
  void ApplyIsolate(bool Value) override { Isolate = Value; }

  virtual void ConnectToParameter(TControlledParameter* P);
  void DisconnectFromParameter();

  // Set by the edit path that carries the control's changes: true when a
  // change now is the user's. The control then keeps the value it moved to
  // as its proposal and leaves the parameter to that edit path, which
  // writes it with WriteProposal; otherwise (no edit path, a programmatic
  // change, the control following its parameter) it writes the parameter
  // itself.
  std::function<bool()> Proposing;
  virtual bool HasProposal() const { return !std::holds_alternative<std::monostate>(FProposal); }
  // Writes the proposal into Target, the bound parameter as an edit hands
  // it over, and forgets it; the control hears the change as it heard its
  // own write. False when there was none.
  virtual bool WriteProposal(TControlledParameter& Target);
  // The handler installed on the bound parameter.
  virtual void ParameterChange(const void* Sender);

  virtual void SetDefaultValue(int32_t Value) { DefaultValue = Value; }
  virtual void SetDefaultValue2(int32_t Value) { DefaultValue2 = Value; }
  virtual int32_t GetControllerValue() const { return -1; }
  virtual void SetControllerValue(int32_t Value) { (void)Value; }
  virtual float GetControllerValueS() const;
  virtual void SetControllerValueS(float Value);
  virtual void SetControllerValueSSilent(float Value) { (void)Value; }
  int32_t GetControllerNumber() const { return FControllerNumber; }
  virtual void SetControllerNumber(int32_t Value);
  virtual void SetControllersArray(TControllersArray* Registry);
  virtual float GetSubControllerValueS(int32_t Index) const {
    (void)Index;
    return 0;
  }
  virtual void SetSubControllerValueS(int32_t Index, float Value) {
    (void)Index;
    (void)Value;
  }

  // Own flag, or the bound parameter's.
  bool GetIsolate() const;
  int32_t GetControllerOffset() const;

protected:
  TControlledParameter* Parameter = nullptr;
  // A change now is the user's and goes to the edit path as a proposal.
  bool ProposesNow() const { return ParameterEcho == 0 && Proposing && Proposing(); }
  // Writes the bound single or integer parameter under ParameterLock.
  void WriteParameterSingle(float Value);
  void WriteParameterInteger(int32_t Value);

private:
  friend class TControllersArray;
  TControllersArray* FControllersArray = nullptr;
  int32_t FControllerNumber = 0;
  std::variant<std::monostate, float, int32_t> FProposal;
  // The value goes to the edit path as a proposal rather than into the
  // parameter; a proposal of the value the parameter holds is no change.
  template <class TParam, class TValue>
  bool Proposes(const TParam& P, TValue Value);
};

// The registry of one window: slots 0..1499 by controller number.
class TControllersArray {
public:
  static constexpr int32_t SlotCount = TController::MaxControllers + 1;
  static constexpr int32_t MapIndexSize = 4096;

  TControllersArray();
  // Detaches every registered control.
  ~TControllersArray();
  TControllersArray(const TControllersArray&) = delete;
  TControllersArray& operator=(const TControllersArray&) = delete;

  const int32_t Offset = 0;
  // {former, current} numbers of controls that moved: a "CtrV" chunk with no
  // value at the current number, and none of the registry's controls at the
  // former one, gives the current number the former number's value.
  std::vector<std::pair<int32_t, int32_t>> FormerNumbers;
  std::array<int32_t, SlotCount> ControllerMap{};
  std::array<int32_t, MapIndexSize> ControllerMapIndex{};

  static bool ValidNumber(int32_t Number) { return Number >= 0 && Number < TController::MaxControllers; }
  // The control in slot Number, nullptr for an empty slot or a number
  // outside 0..1499; read-only through a const registry.
  TController* At(int32_t Number);
  const TController* At(int32_t Number) const;
  // The control that owns Number as a sub-value (the slot's own control
  // with Sub 0); nullptr when none does.
  TController* OwnerOf(int32_t Number, int32_t& Sub);
  const TController* OwnerOf(int32_t Number, int32_t& Sub) const;

  void RegisterControls(TControlNode& Container);
  void SetControllerValueS(int32_t Number, float Value);
  void SetControllerValueSSilent(int32_t Number, float Value);
  void SetControllerValue(int32_t Number, int32_t Value);
  int32_t GetUsedCount() const;

  // The "CtrV" chunk.
  void SaveValuesToStream(TByteStream& Stream) const;
  // False, with the message and the stream back at its start, for a chunk
  // that is not "CtrV" or whose sizes do not fit; no value is applied then.
  bool LoadValuesFromStream(TByteStream& Stream);

  // The "MCtr" chunk of the external control map.
  void SaveControllerMapToStream(TByteStream& Stream) const;
  bool LoadControllerMapFromStream(TByteStream& Stream);
  void BuildControllerMapIndex();
  void ApplyMappedControl(int32_t External, int32_t Value);

  void DumpToText(std::string& Text) const;

private:
  friend class TController;
  std::array<TController*, SlotCount> Controllers{};
  float SavedValue(int32_t Number) const;
};

// Isolate = Value on the controls of Container and the curve editors among
// them; the levels below the direct children get False.
void SetControlsIsolate(TControlNode& Container, bool Value);
// Clears every isolate flag in the tree.
void ClearControlsIsolate(TControlNode& Container);

}  // namespace kromel
