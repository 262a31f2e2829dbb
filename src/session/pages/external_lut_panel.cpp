/*
 * Controls are tied to roles by name once, when the panel is built. After that the panel follows
 * their changes through the session's listener list and sets the session's dirty flags; a user's
 * change to a master control also switches the master on. Loading, browsing, the switch and the
 * resets all go through the presets' Apply or WithGesture edits, so each becomes a named step or
 * part of one. Browsing moves through the folder of the current external LUT file.
 */
#include "session/pages/external_lut_panel.h"

#include <algorithm>

#include "controls/scroll_bar_controls.h"
#include "controls/switch_controls.h"
#include "engine/external_lut.h"
#include "engine/kromel_preset.h"
#include "fileio/lut_files_by_name.h"
#include "foundation/ascii_case.h"
#include "foundation/file_search.h"
#include "foundation/paths.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/external_lut_reader.h"
#include "session/session_actions.h"
#include "session/session_core.h"
#include "session/session_presets.h"

namespace kromel {

namespace {

// The four master bars that ResetMaster and a Command-click on the master switch put back to their
// defaults; BindControls also binds them in the MasterBar role.
const char* const MasterBars[] = {"GrandMasterOpacityScrollBar", "MasterLuminanceScrollBar",
                                  "MasterHueScrollBar", "MasterSaturationScrollBar"};

// At most this many random draws look for a LUT other than the current one.
constexpr int32_t RandomDraws = 4;

}  // namespace

TExternalLutPanel::TExternalLutPanel(TPageContext& Context)
    : TControlListener(Context.Session.ControlListeners), Context(Context) {
  // Rows are looked up only here: a control that Find cannot find now is never bound, and its
  // changes pass through ControlChanging unhandled.
  BindControls();
}

TExternalLutPanel::~TExternalLutPanel() = default;

// ---- loading

bool TExternalLutPanel::Load(const std::string& FileName, const std::string& Step) {
  // An empty name fails quietly, with no failure text and no step.
  if (FileName.empty()) return false;
  const TMessageWatch Watch;
  const bool Loaded = LoadExternalLutFile(Context.Presets(), FileName, Step);
  // The watch begins before the load, so a message that the load showed itself is not followed by
  // a second, generic one.
  if (!Loaded) Watch.ShowUnlessShown(ExternalLutFailureText(FileName));
  return Loaded;
}

bool TExternalLutPanel::LoadLutFile(const std::string& FileName) {
  // The step names only the file, while LoadExternalLut puts the whole path in its step name.
  return Load(FileName, _("Load External LUT from ") + ExtractFileNameW(FileName));
}

bool TExternalLutPanel::LoadExternalLut(const std::string& FileName) {
  return Load(FileName, _("Load External LUT from ") + FileName);
}

bool TExternalLutPanel::LoadExternalLutFromStream(TByteStream& Stream, const std::string& Name) {
  const TMessageWatch Watch;
  const bool Loaded = kromel::LoadExternalLutFromStream(Context.Presets(), Stream, Name);
  if (!Loaded) Watch.ShowUnlessShown(ExternalLutFailureText(Name));
  return Loaded;
}

std::string TExternalLutPanel::DialogFolder() const {
  const std::string& Name = Context.Presets().ExtLutFileName;
  // An empty folder is returned when no external LUT file is loaded yet.
  return Name.empty() ? std::string() : ExtractFilePathW(Name);
}

bool TExternalLutPanel::Browse(TBrowse Direction) {
  const std::string Current = Context.Presets().ExtLutFileName;
  // Without a current file there is no folder to browse, so this returns false and shows no
  // notification.
  if (Current.empty()) return false;
  const std::string Upper = UpperAscii(Current);
  std::string Candidate;
  switch (Direction) {
    case TBrowse::Previous: Candidate = GetPrevFileInFolder(Current, LUTFileNameFilter); break;
    case TBrowse::Next: Candidate = GetNextFileInFolder(Current, LUTFileNameFilter); break;
    case TBrowse::Random:
      // The first draw always happens because Draw == 0. Later draws happen only while the
      // candidate matches the current file, ignoring ASCII case, and there are at most RandomDraws
      // of them: four matches in a row fall through to the neighbour search.
      for (int32_t Draw = 0; Draw < RandomDraws && (Draw == 0 || UpperAscii(Candidate) == Upper); ++Draw)
        Candidate = GetRandomFileInFolder(Current, LUTFileNameFilter);
      // Every draw met the current LUT: a neighbour, so a folder holding
      // other LUTs never reads as empty.
      if (UpperAscii(Candidate) == Upper) {
        Candidate = GetNextFileInFolder(Current, LUTFileNameFilter);
        if (Candidate.empty()) Candidate = GetPrevFileInFolder(Current, LUTFileNameFilter);
      }
      break;
  }
  // A candidate that names the current file, even with different letter case, is not reloaded. A
  // folder holding only the current LUT therefore ends in the notification.
  if (!Candidate.empty() && UpperAscii(Candidate) != Upper) return LoadExternalLut(Candidate);
  Context.Presets().ShowPopupNotification(
      Direction == TBrowse::Previous ? _("No LUT found prior to current Ext. LUT")
      : Direction == TBrowse::Next   ? _("No LUT found after the current Ext. LUT")
                                     : _("No LUT found in the current Ext. LUT folder"));
  return false;
}

TRecentFiles& TExternalLutPanel::RecentLuts() const { return Context.Session.RecentExternalLuts; }

// ---- the switch and the reset

bool TExternalLutPanel::LutSwitch() const {
  // This reads the preset's switch value, not the control, so it reflects the state the edit path
  // recorded.
  return Context.Session.Preset().ExternalLUT->ExtLUTSwitch->Value != 0;
}

void TExternalLutPanel::SetLutSwitch(bool On) {
  TController* Switch = Context.Session.Controls.Find("ExternalLUTGlyphSwitch");
  // No step is recorded when the glyph switch is missing or is already in the requested state.
  if (Switch == nullptr || LutSwitch() == On) return;
  Context.Session.Dirty.SignalPathDirty = true;
  Context.Presets().Apply(On ? _("Switch Ext. LUT On") : _("Switch Ext. LUT Off"), 0,
                            [&](TKromelPreset&) {
                              // The switch is set inside the Apply edit, so the change is recorded
                              // under the step's name.
                              Switch->SetControllerValue(On ? 1 : 0);
                              return true;
                            });
}

void TExternalLutPanel::ResetExternalLut() {
  Context.Session.Dirty.SignalPathDirty = true;
  Context.Presets().Apply(_("Reset External LUT"), 0, [&](TKromelPreset& P) {
    T3DLUTWithStatistics& Ext = *P.ExternalLUT->ExternalLUT;
    // The LUT's data is freed and its name is cleared together, so no stale name is left behind.
    Ext.FreeData();
    Ext.Name.clear();
    return true;
  });
}

void TExternalLutPanel::ResetMaster() {
  TMainWindowControls& C = Context.Session.Controls;
  // With NoInvalidation the edit does not invalidate anything itself; the MaskChanged call below
  // asks for the update instead.
  Context.Presets().Apply(_("Reset Master adjustments"), TSessionPresets::NoInvalidation,
                            [&](TKromelPreset&) {
                              for (const char* Name : MasterBars)
                                if (auto* Bar = C.Get<TCaptionedScrollBarControl>(Name))
                                  Bar->ResetToDefault();
                              if (TController* Mode = C.Find("LutModeComboBox"))
                                Mode->SetControllerValue(0);
                              Context.Session.MaskChanged();
                              return true;
                            });
}

// ---- the bound controls: the edit path names their steps; the panel
// adds what goes with them

void TExternalLutPanel::MasterOn() {
  // This has no step name of its own; the presets' WithGesture edit carries it.
  Context.Presets().WithGesture([this](TKromelPreset&) {
    if (TController* Master = Context.Session.Controls.Find("MasterGlyphSwitch")) Master->SetControllerValue(1);
    return true;
  });
}

void TExternalLutPanel::BindControls() {
  TMainWindowControls& C = Context.Session.Controls;
  auto Row = [&](const char* Name, TRole Role) {
    if (TController* Control = C.Find(Name)) FRows.emplace_back(Control, Role);
  };
  Row("ExtLutBlendScrollBar", TRole::Blend);
  for (const char* Name : MasterBars) Row(Name, TRole::MasterBar);
  for (const char* Name : {"LutModeComboBox", "MasterColorModelComboBox", "MasterSmoothGlyphSwitch"})
    Row(Name, TRole::MasterMode);
  Row("MasterGlyphSwitch", TRole::MasterSwitch);
  for (const char* Name : {"UtilityLUTModeComboBox", "ExternalLUTGlyphSwitch"}) Row(Name, TRole::SignalPath);
}

bool TExternalLutPanel::ControlChanging(TController& Control, TControlEvent Event, bool User) {
  // Only Change events are handled; every other event is let through unchanged.
  if (Event != TControlEvent::Change) return true;
  // A linear search over the bound rows; an unbound control is never vetoed.
  const auto It = std::find_if(FRows.begin(), FRows.end(), [&](const auto& R) { return R.first == &Control; });
  if (It == FRows.end()) return true;
  TKromelSession& S = Context.Session;
  switch (It->second) {
    case TRole::Blend:
    case TRole::MasterBar:
      // The bars redraw the curves' histograms; a master bar moved by the
      // user switches the master on.
      S.Dirty.CurvesHistogramsDirty = true;
      // Moving the blend bar only marks the histograms; moving a master bar also switches the
      // master on, but only when the user moved it.
      if (It->second == TRole::MasterBar && User) MasterOn();
      break;
    case TRole::MasterMode:
      if (User) MasterOn();
      break;
    case TRole::MasterSwitch:
      // Command-click: the master's bars back to 100 (so the master goes
      // on again) and the external LUT off.
      if (User && CtrlHeld(Keys()))
        Context.Presets().WithGesture([&](TKromelPreset&) {
          bool Changed = false;
          for (const char* Name : MasterBars)
            if (auto* Bar = S.Controls.Get<TCaptionedScrollBarControl>(Name);
                Bar && Bar->GetValue() != Bar->DefaultValue) {
              Bar->ResetToDefault();
              Changed = true;
            }
          // The switch is set back on only if at least one bar was off its default. For example,
          // if every bar already sits at its default, the switch keeps whatever value the click
          // gave it.
          if (Changed) Control.SetControllerValue(1);
          if (TController* Ext = S.Controls.Find("ExternalLUTGlyphSwitch")) Ext->SetControllerValue(0);
          return true;
        });
      // A user's click marks the signal path dirty even when no Command key was held.
      if (User) S.Dirty.SignalPathDirty = true;
      break;
    case TRole::SignalPath:
      if (User) S.Dirty.SignalPathDirty = true;
      break;
  }
  // Always true: the panel reacts to changes but never blocks one.
  return true;
}

}  // namespace kromel
