/*
 * Builds the main window's control set without widgets from the definition table, and binds it to
 * a preset. The constructor first creates the radio groups. It then walks the control table:
 * button switches are borrowed from their group by index, and every other kind is made by
 * MakeControl, numbered, added to Form and owned in FOwned. Each control that was found gets its
 * Tag, its default and an entry in FByName, and Controllers then registers the whole Form tree.
 * LinkControlsToPreset later finds each bound definition's control by name, resolves
 * Section.Parameter with FindPresetParameter and connects only after Bind has checked the
 * parameter's class.
 */
#include "controls/main_controls.h"

#include "engine/kromel_preset.h"
#include "foundation/error_sink.h"

namespace kromel {

namespace {

// The first section named Name below Root, depth first (the log decoder
// sits inside the effect chain).
const TSectionPreset* FindSection(const TSectionPreset& Root, const std::string& Name) {
  // Children that are not sections are skipped. A section is tested before its descendants, and an
  // earlier child's whole subtree is searched before the next sibling, so with duplicate names the
  // first match in this pre-order wins.
  for (int32_t I = 0; I < Root.GetCount(); ++I) {
    const auto* S = dynamic_cast<const TSectionPreset*>(Root.GetChild(I));
    if (S == nullptr) continue;
    if (S->SectionName == Name) return S;
    if (const TSectionPreset* Inner = FindSection(*S, Name)) return Inner;
  }
  return nullptr;
}

}  // namespace

const TControlledParameter* FindPresetParameter(const TSectionPreset& Root, const char* Section,
                                                const char* Parameter) {
  if (Parameter == nullptr) return nullptr;
  // A null Section means the parameter is a direct child of Root. A named section found nowhere
  // below Root gives nullptr, as a null Parameter does.
  const TSectionPreset* Owner = Section != nullptr ? FindSection(Root, Section) : &Root;
  if (Owner == nullptr) return nullptr;
  for (int32_t I = 0; I < Owner->GetCount(); ++I) {
    const TControlledParameter* P = Owner->GetChild(I);
    // Only the owner's direct children are searched, and sections are excluded, so a section whose
    // name equals Parameter is never returned as a parameter.
    if (P != nullptr && dynamic_cast<const TSectionPreset*>(P) == nullptr && P->Name == Parameter)
      return P;
  }
  return nullptr;
}

TControlledParameter* FindPresetParameter(TSectionPreset& Root, const char* Section,
                                          const char* Parameter) {
  // The parameters of a writable section are writable.
  return const_cast<TControlledParameter*>(
      FindPresetParameter(static_cast<const TSectionPreset&>(Root), Section, Parameter));
}

namespace {

// Creates one table control with its design values in place; each ranged kind gets its range
// before its value. ButtonSwitch yields nullptr here because those controls belong to radio
// groups, and the constructor fetches them there.
std::unique_ptr<TController> MakeControl(const TControlDef& D) {
  switch (D.Kind) {
    case TControlKind::Switch: {
      auto C = std::make_unique<TSwitchControl>(D.Name, "", skTumbler);
      C->State = D.Value != 0;
      return C;
    }
    case TControlKind::Selector: {
      auto C = std::make_unique<TComboControl>(D.Name, D.Items, D.ModesCount);
      C->SelectorPosition = D.Value;
      return C;
    }
    case TControlKind::Bar: {
      auto C = std::make_unique<TScrollBarControl>(D.Name);
      C->Min = D.Min;
      C->Max = D.Max;
      C->Reverse = D.Reverse;
      C->SetDisplayPositionSilent(D.Value);
      return C;
    }
    case TControlKind::CaptionedBar: {
      auto C = std::make_unique<TCaptionedScrollBarControl>(D.Name);
      C->SetMax(D.Max);
      C->SetMin(D.Min);
      C->ValueScale = D.ValueScale;
      C->SetValueSilent(D.Value);
      return C;
    }
    case TControlKind::ColorPlate:
      return std::make_unique<TColorPlateControl>(D.Name, D.Value);
    case TControlKind::ColorWheel: {
      auto C = std::make_unique<TColorWheelControl>(D.Name);
      // Both axes share the definition's Min and Max. The fields are assigned directly, so SetMinX
      // and the other setters do not run and the zoom and zero point are not recomputed here.
      C->MinX = C->MinY = D.Min;
      C->MaxX = C->MaxY = D.Max;
      return C;
    }
    case TControlKind::MultiRange: {
      // For a multi-range bar the definition's Value is the dot count given to the constructor,
      // not a position.
      auto C = std::make_unique<TMultiRangeControl>(D.Name, D.Value);
      C->Max = D.Max;
      C->Min = D.Min;
      return C;
    }
    case TControlKind::ButtonSwitch:
      break;
  }
  return nullptr;
}

}  // namespace

TMainWindowControls::TMainWindowControls() {
  // Groups are built first because button-switch definitions in the control table look their group
  // up by name.
  for (const TRadioGroupDef& G : MainRadioGroupTable()) {
    auto Group = std::make_unique<TRadioGroupControl>(G.Name, G.Items);
    // Form gets the raw pointer, while FGroups keeps ownership for this object's lifetime.
    Form.AddChild(Group.get());
    FGroups.push_back(std::move(Group));
  }
  for (const TControlDef& D : MainControlTable()) {
    TController* Control = nullptr;
    if (D.Kind == TControlKind::ButtonSwitch) {
      TRadioGroupControl* G = FindGroup(D.Group);
      // A missing group or button leaves Control null, and the definition is then skipped: it gets
      // no Tag, no default and no FByName entry.
      Control = G != nullptr ? G->GetButtonSwitch(D.ButtonIndex) : nullptr;
      if (Control != nullptr) Control->Name = D.Name;
    } else {
      std::unique_ptr<TController> Owned = MakeControl(D);
      Control = Owned.get();
      // Only controls made here get the table's controller number; a button switch keeps whatever
      // number its group gave it.
      Control->SetControllerNumber(D.Number);
      Form.AddChild(Control);
      FOwned.push_back(std::move(Owned));
    }
    if (Control == nullptr) continue;
    Control->Tag = D.Tag;
    Control->SetDefaultValue(D.Default);
    // With duplicate names the later definition replaces the earlier one, so Find returns the
    // last.
    FByName[D.Name] = Control;
  }
  // Registration runs once, after every control has been added to Form.
  Controllers.RegisterControls(Form);
  Controllers.FormerNumbers = MainFormerNumbers();
}

TMainWindowControls::~TMainWindowControls() = default;

TController* TMainWindowControls::Find(const std::string& Name) {
  const auto It = FByName.find(Name);
  return It == FByName.end() ? nullptr : It->second;
}

const TController* TMainWindowControls::Find(const std::string& Name) const {
  // The const overload reuses the non-const lookup, which changes nothing, and hands the pointer
  // back as const.
  return const_cast<TMainWindowControls*>(this)->Find(Name);
}

TRadioGroupControl* TMainWindowControls::FindGroup(const std::string& Name) {
  for (const auto& G : FGroups)
    if (G->Name == Name) return G.get();
  return nullptr;
}

const TRadioGroupControl* TMainWindowControls::FindGroup(const std::string& Name) const {
  return const_cast<TMainWindowControls*>(this)->FindGroup(Name);
}

// Succeeds only when the parameter has the class the kind expects: a colour wheel parameter, an
// integer array, a single for bars, or an integer for every other kind. A null P fails each
// dynamic_cast, so a missing parameter also gives false.
bool TMainWindowControls::Bind(const TControlDef& D, TController& Control, TSectionPreset& Preset) {
  TControlledParameter* P = FindPresetParameter(Preset, D.Section, D.Parameter);
  switch (D.Kind) {
    case TControlKind::ColorWheel:
      if (auto* W = dynamic_cast<TControlledParameterColorWheel*>(P)) {
        static_cast<TColorWheelControl&>(Control).ConnectToParameter(W);
        return true;
      }
      return false;
    case TControlKind::MultiRange:
      if (auto* A = dynamic_cast<TControlledParameterIntegerArray*>(P)) {
        auto& Bar = static_cast<TMultiRangeControl&>(Control);
        // Same length test as the bar's ConnectToParameter, which would otherwise return quietly
        // and leave the bar unbound while it was counted as bound.
        if (static_cast<int32_t>(A->Values.size()) < Bar.DotCount) return false;
        Bar.ConnectToParameter(A);
        return true;
      }
      return false;
    case TControlKind::Bar:
    case TControlKind::CaptionedBar:
      if (dynamic_cast<TControlledParameterSingle*>(P) == nullptr) return false;
      Control.ConnectToParameter(P);
      return true;
    default:
      if (dynamic_cast<TControlledParameterInteger*>(P) == nullptr) return false;
      Control.ConnectToParameter(P);
      return true;
  }
}

int32_t TMainWindowControls::LinkControlsToPreset(TSectionPreset& Preset) {
  int32_t Missing = 0;
  for (const TControlDef& D : MainControlTable()) {
    // Definitions without a Parameter are unbound and are neither counted nor reported.
    if (D.Parameter == nullptr) continue;
    TController* Control = Find(D.Name);
    if (Control == nullptr || !Bind(D, *Control, Preset)) {
      ++Missing;
      // The message names the root section when Section is null, as FindPresetParameter resolved
      // it. The loop goes on, so one bad entry does not stop the later bindings.
      ErrorMessageProc(std::string("Exception in LinkControlsToPreset: ") + D.Name + " -> " +
                       (D.Section != nullptr ? D.Section : Preset.SectionName.c_str()) + "." +
                       D.Parameter);
      continue;
    }
    // Runs only after a successful bind, in table order.
    if (OnBound) OnBound(D, *Control);
  }
  return Missing;
}

}  // namespace kromel

namespace kromel {

// The control set is local: it exists only to be bound to the new preset and is destroyed before
// the preset is returned. The count of missing parameters is dropped.
std::unique_ptr<TKromelPreset> CreateDefaultPreset() {
  auto Preset = std::make_unique<TKromelPreset>();
  TMainWindowControls Controls;
  Controls.LinkControlsToPreset(*Preset);
  return Preset;
}

}  // namespace kromel
