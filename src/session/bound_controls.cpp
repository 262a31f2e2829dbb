#include "session/bound_controls.h"

#include <memory>
#include <utility>

#include "controls/main_controls.h"
#include "controls/multi_value_controls.h"
#include "controls/scroll_bar_controls.h"
#include "controls/switch_controls.h"
#include "platform/translate.h"
#include "session/session_core.h"
#include "session/session_presets.h"

namespace kromel {

namespace {

// Text with Arg in place of its "%s".
std::string WithArg(std::string Text, const std::string& Arg) {
  const size_t At = Text.find("%s");
  if (At != std::string::npos) Text.replace(At, 2, Arg);
  return Text;
}

// What "%s" of a row's step takes: a selector's item, a bar's shown value.
std::string ShownValue(TController& Control) {
  if (auto* Combo = dynamic_cast<TComboControl*>(&Control))
    return _(Combo->GetItem(Combo->SelectorPosition).c_str());
  if (auto* Bar = dynamic_cast<TCaptionedScrollBarControl*>(&Control)) return Bar->ValueLabelText;
  if (auto* Bar = dynamic_cast<TScrollBarControl*>(&Control))
    return std::to_string(Bar->GetDisplayPosition());
  return std::to_string(Control.GetControllerValue());
}

}  // namespace

std::string ControlStepName(const TControlDef& Def, TController& Control) {
  if (Def.Step != nullptr) {
    const auto* S = dynamic_cast<TSwitchControl*>(&Control);
    if (Def.StepOff != nullptr && S != nullptr && !S->State) return _(Def.StepOff);
    return WithArg(_(Def.Step), ShownValue(Control));
  }
  if (auto* Bar = dynamic_cast<TCaptionedScrollBarControl*>(&Control)) {
    const std::string Caption = Bar->Caption.empty() ? std::string(Def.Name) : Bar->Caption;
    return _("Change ") + Caption + _(" to ") + Bar->ValueLabelText;
  }
  return _("Set controller ") + std::to_string(Control.GetControllerNumber());
}

void BindControlsToEditPath(TSessionPresets& Presets) {
  TMainWindowControls& Controls = Presets.Session.Controls;
  for (const TControlDef& Def : MainControlTable()) {
    TController* Control = Controls.Find(Def.Name);
    if (Control == nullptr || Def.Kind == TControlKind::ButtonSwitch) continue;
    const int32_t Level = Def.Tag;
    TSessionPresets* P = &Presets;
    // A change the user makes is proposed; one under the update lock (a
    // load, a command, an edit) the control still writes itself.
    Control->Proposing = [P] { return P->Session.UpdateLockCount() == 0; };
    // The control's gesture under way.
    auto Drag = std::make_shared<TSessionPresets::TDrag>();
    auto Programmatic = [P, Control] {
      return P->Session.UpdateLockCount() > 0 || Control->ParameterEcho > 0;
    };
    // The control's proposal written into the preset an edit hands over.
    auto Written = [&Def, Control](TKromelPreset& Preset) {
      if (TControlledParameter* Target = FindPresetParameter(Preset, Def.Section, Def.Parameter))
        Control->WriteProposal(*Target);
      return true;
    };
    // A proposal goes into the preset through the control's drag as soon
    // as the control tells, so whoever hears the change reads the preset
    // as the control shows it; the step that follows carries it through.
    // True when the drag was begun for it.
    auto Take = [P, Level, Drag, Control, Written] {
      if (!Control->HasProposal()) return false;
      const bool Begun = !Drag->Active();
      if (Begun) *Drag = P->BeginDrag(Level);
      Drag->Write(Written);
      return Begun;
    };
    // A step of a drag: the preview follows.
    auto Step = [P, Level, Drag, Programmatic, Written](void*) {
      if (Programmatic()) return;
      if (!Drag->Active()) *Drag = P->BeginDrag(Level);
      Drag->Step(Written);
    };
    // The gesture's end: one step when the preset changed (none for a
    // programmatic change); a burst of notches or keys, and a double-click's
    // reset after its first click, join the control's step before.
    auto End = [P, Level, &Def, Control, Drag, Programmatic, Written](void*) {
      const TGestureKind Gesture = std::exchange(Control->Gesture, TGestureKind::Drag);
      if (Programmatic()) return;
      if (!Drag->Active()) *Drag = P->BeginDrag(Level);
      if (Control->HasProposal()) Drag->Write(Written);
      Drag->End(ControlStepName(Def, *Control), false, Control, StepMergeOf(Gesture));
    };
    // A click: the change and its step at once.
    auto Click = [P, Level, &Def, Control, Drag, Programmatic, Written](void*) {
      if (Programmatic()) return;
      if (!Drag->Active()) *Drag = P->BeginDrag(Level);
      Drag->Step(Written);
      Drag->End(ControlStepName(Def, *Control));
    };
    // The listeners hear each event around the edit path's handler, and
    // may take it.
    auto Heard = [P, Level, Control, Drag, Take](TControlEvent Event, TNotifyEvent Core) -> TNotifyEvent {
      return [P, Level, Control, Drag, Take, Event, Core = std::move(Core)](void* Sender) {
        TKromelSession& S = P->Session;
        const bool User = S.UpdateLockCount() == 0 && Control->ParameterEcho == 0;
        bool Begun = Take();
        // A user's change is a gesture under way before anyone hears it:
        // what the listeners add to it goes into its step.
        if (User && !Drag->Active()) {
          *Drag = P->BeginDrag(Level);
          Begun = true;
        }
        if (!S.ControlListeners.Changing(*Control, Event, User)) {
          Control->Gesture = TGestureKind::Drag;
          // Whoever took the change recorded it.
          if (Begun && Drag->Active()) Drag->End({});
          return;
        }
        Core(Sender);
        S.ControlListeners.Changed(*Control, Event, User);
      };
    };
    using E = TControlEvent;
    if (auto* C = dynamic_cast<TCaptionedScrollBarControl*>(Control)) {
      C->OnChange = Heard(E::Change, Step);
      C->OnChangeEnd = Heard(E::ChangeEnd, End);
    } else if (auto* B = dynamic_cast<TScrollBarControl*>(Control)) {
      B->OnChange = Heard(E::Change, Step);
      B->OnChangeEnd = Heard(E::ChangeEnd, End);
    } else if (auto* S = dynamic_cast<TSwitchControl*>(Control)) {
      S->OnChange = Heard(E::Change, Click);
    } else if (auto* Plate = dynamic_cast<TColorPlateControl*>(Control)) {
      Plate->OnChange = Heard(E::Change, Click);
    } else if (auto* W = dynamic_cast<TColorWheelControl*>(Control)) {
      W->OnChange = Heard(E::Change, Step);
      W->OnChangeEnd = Heard(E::ChangeEnd, End);
    } else if (auto* R = dynamic_cast<TMultiRangeControl*>(Control)) {
      R->OnChange = Heard(E::Change, Step);
      R->OnChangeEnd = Heard(E::ChangeEnd, End);
    }
  }
}

}  // namespace kromel
