#include "session/bound_controls.h"

#include <utility>

#include "controls/multi_value_controls.h"
#include "controls/scroll_bar_controls.h"
#include "controls/switch_controls.h"
#include "platform/translate.h"
#include "session/session_presets.h"

namespace kromel {

namespace {

// Switches, selectors and bars whose step says what they do.
const char* FixedStepName(const std::string& Name) {
  static const std::pair<const char*, const char*> Names[] = {
      {"InputLogComboBox", N_("Switch Log decoding")},
      {"OutputLogComboBox", N_("Switch Log encoding")},
      {"FilmCurveComboBoxController", N_("Switch Film Curve")},
      {"LogMaximumColorShape", N_("Set LOG clipping color")},
      {"ChannelMixerRedOffsetLabelBox", N_("Channel Mixer Red offset change")},
      {"ChannelMixerGreenOffsetLabelBox", N_("Channel Mixer Green offset change")},
      {"ChannelMixerBlueOffsetLabelBox", N_("Channel Mixer Blue offset change")},
      {"ChannelMixerClipProtectGlyphSwitch", N_("Channel mixer clip protect switch")},
      {"ChannelMixerClipMaskGlyphSwitch", N_("Channel mixer clip mask switch")},
      {"ChannelMixerAutoGammaGlyphSwitch", N_("Switch Channel Mixer Auto gamma")},
      {"ChannelMixerLumaModeComboBox", N_("Switch Channel Mixer Luminance mode")},
      {"ChannelMixerModeComboBox", N_("Switch Channel Mixer mode")},
      {"VolumeLumaModeComboBox", N_("Change Volume Luminance mode")},
      {"VolumeModeComboBox", N_("Change Volume mode")},
      {"VolumeCheckBox", N_("Switch Volume")}};
  for (const auto& [Control, Step] : Names)
    if (Name == Control) return Step;
  return nullptr;
}

}  // namespace

std::string ControlStepName(const TControlDef& Def, TController& Control) {
  const std::string Name = Def.Name;
  if (const char* Step = FixedStepName(Name)) return _(Step);
  if (auto* S = dynamic_cast<TSwitchControl*>(&Control)) {
    if (Name == "DoubleCheckBox")
      return S->State ? _("Switch Double Grid On") : _("Switch Double Grid Off");
    if (Name == "AffectShadowsCheckBox" || Name == "AffectHighlightsCheckBox")
      return (S->State ? _("Turn on ") : _("Turn off ")) +
             (Name == "AffectShadowsCheckBox" ? "Shadows" : "Highlights");
    if (Name == "ABLumaModeComboBox") return _("Switch A/B Luminance Mode");
    if (Name == "ExternalLUTGlyphSwitch")
      return S->State ? _("Switch Ext. LUT On") : _("Switch Ext. LUT Off");
    if (Name == "UtilityLUTModeComboBox") return _("Switch External LUT Mode");
    if (Name == "LutModeComboBox" || Name == "MasterColorModelComboBox")
      return _("Switch Grand Master mode");
    if (Name == "MasterGlyphSwitch") return _("Switch Mask");
    if (Name == "MasterSmoothGlyphSwitch") return _("Switch Master Smoothing");
  }
  if (Name == "ShadowsHighlightsBalanceScrollBar")
    return _("Set A/B grid Shadows/Highlights threshold");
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
    // A step of a drag: the preview follows.
    auto Step = [P, Level, Control](void*) {
      if (Control->ParameterEcho == 0) P->ControlChanged(Level);
    };
    // The drag's end: one step (none for a programmatic change).
    auto End = [P, &Def, Control](void*) {
      if (P->Session.UpdateLockCount > 0 || Control->ParameterEcho > 0) return;
      P->EndDrag(ControlStepName(Def, *Control));
    };
    // A click: the change and its step at once.
    auto Click = [P, Level, &Def, Control](void*) {
      if (P->Session.UpdateLockCount > 0 || Control->ParameterEcho > 0) return;
      P->ControlChanged(Level);
      P->EndDrag(ControlStepName(Def, *Control));
    };
    if (auto* C = dynamic_cast<TCaptionedScrollBarControl*>(Control)) {
      C->OnChange = Step;
      C->OnChangeEnd = End;
    } else if (auto* B = dynamic_cast<TScrollBarControl*>(Control)) {
      B->OnChange = Step;
      B->OnChangeEnd = End;
    } else if (auto* S = dynamic_cast<TSwitchControl*>(Control)) {
      S->OnChange = Click;
    } else if (auto* Plate = dynamic_cast<TColorPlateControl*>(Control)) {
      Plate->OnChange = Click;
    } else if (auto* W = dynamic_cast<TColorWheelControl*>(Control)) {
      W->OnChange = Step;
      W->OnChangeEnd = End;
    } else if (auto* R = dynamic_cast<TMultiRangeControl*>(Control)) {
      R->OnChange = Step;
      R->OnChangeEnd = End;
    }
  }
}

}  // namespace kromel
