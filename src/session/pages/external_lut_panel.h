// The external LUT and grand master panel without widgets: loading a LUT
// file (by the dialog, by browsing its folder, from the recent list or
// from a stream), its switch and its reset, and what the master's
// controls do besides their own change: the bars and modes switch the
// master on, Command-click on the master switch resets its bars and
// switches the external LUT off, and "Reset" returns the master to
// "Normal" at full strength. The bars, selectors and switches themselves
// are bound controls; their steps are named by the edit path.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "controls/controller.h"
#include "foundation/byte_stream.h"
#include "session/pages/page_model.h"

namespace kromel {

class TRecentFiles;

// The value a -200..200 bar binds (its normalised position) and the
// strength a unit makes of it.
constexpr float BlendOfBarValue(int32_t Value) { return float(Value + 200) / 400; }
constexpr float StrengthOfBlend(float Blend) { return Blend * 4 - 2; }

class TExternalLutPanel : public TControlListener {
 public:
  explicit TExternalLutPanel(TPageContext& Context);
  ~TExternalLutPanel() override;
  TExternalLutPanel(const TExternalLutPanel&) = delete;
  TExternalLutPanel& operator=(const TExternalLutPanel&) = delete;

  // The modifier keys of the click under way (the view sets it).
  std::function<TModifiers()> KeyState;

  // "Load LUT...": the file the dialog gave (nothing for an empty one),
  // with the step "Load External LUT from " + its name without folder.
  // Every load switches the LUT on; a file that can't be read changes
  // nothing, records nothing and shows one message.
  bool LoadLutFile(const std::string& FileName);
  // The same with the whole file name in the step (browsing, the recent
  // list, the file dispatcher).
  bool LoadExternalLut(const std::string& FileName);
  bool LoadExternalLutFromStream(TByteStream& Stream, const std::string& Name);
  // The folder the LUT dialog opens in (empty: the default one).
  std::string DialogFolder() const;

  // "<", ">" and "Random": the previous, next or a random LUT of the
  // current LUT's folder; a popup says when there is none. Nothing before
  // a LUT was read.
  enum class TBrowse { Previous, Next, Random };
  bool Browse(TBrowse Direction);
  TRecentFiles& RecentLuts() const;

  // The switch clicked by the user ("Switch Ext. LUT On" / "... Off").
  void SetLutSwitch(bool On);
  bool LutSwitch() const;
  // "Reset External LUT": no LUT, no name.
  void ResetExternalLut();
  // The master's "Reset" button.
  void ResetMaster();

  // The master follows a user's change of its bars and modes; the panel's
  // controls mark what they redraw.
  bool ControlChanging(TController& Control, TControlEvent Event, bool User) override;

 private:
  TPageContext& Context;
  enum class TRole { Blend, MasterBar, MasterMode, MasterSwitch, SignalPath };
  std::vector<std::pair<TController*, TRole>> FRows;
  bool Load(const std::string& FileName, const std::string& Step);
  void BindControls();
  // The master goes on (programmatically) after a user's change.
  void MasterOn();
  TModifiers Keys() const { return KeyState ? KeyState() : 0; }
};

}  // namespace kromel
