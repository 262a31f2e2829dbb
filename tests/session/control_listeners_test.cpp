// The pages' listeners of the bound controls: order, taking an event,
// leaving in any order (also during a round), and a real page that goes
// before another one of its kind without leaving anything behind.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "controls/switch_controls.h"
#include "session/control_listeners.h"
#include "session/pages/mask_page.h"
#include "session/session_root.h"
#include "session_test_support.h"

namespace kromel {
namespace {

class TRecorder : public TControlListener {
 public:
  TRecorder(TControlListeners& List, std::string& Log, char Name, bool Takes = false)
      : TControlListener(List), FLog(Log), FName(Name), FTakes(Takes) {}
  bool ControlChanging(TController&, TControlEvent, bool User) override {
    FLog += FName;
    if (!User) FLog += '~';
    if (OnChanging) OnChanging();
    return !FTakes;
  }
  void ControlChanged(TController&, TControlEvent, bool) override { FLog += char(FName - 'a' + 'A'); }
  std::function<void()> OnChanging;

 private:
  std::string& FLog;
  char FName;
  bool FTakes;
};

// The dispatcher as the bound controls run it.
void Fire(TControlListeners& L, TController& C, std::string& Log, bool User = true) {
  if (!L.Changing(C, TControlEvent::Change, User)) return;
  Log += '|';
  L.Changed(C, TControlEvent::Change, User);
}

TEST(ControlListeners, HearInJoinOrderTakeAndLeaveInAnyOrder) {
  TControlListeners L;
  TSwitchControl C;
  std::string Log;
  auto A = std::make_unique<TRecorder>(L, Log, 'a');
  auto B = std::make_unique<TRecorder>(L, Log, 'b');
  Fire(L, C, Log, false);
  EXPECT_EQ(Log, "a~b~|AB");

  // A taker stops the edit path and the listeners after it.
  Log.clear();
  {
    TRecorder T(L, Log, 't', true);
    auto D = std::make_unique<TRecorder>(L, Log, 'd');
    Fire(L, C, Log);
    EXPECT_EQ(Log, "abt");
  }
  // The first to join goes first: the second is still heard, nothing of
  // the first is left.
  A.reset();
  Log.clear();
  Fire(L, C, Log);
  EXPECT_EQ(Log, "b|B");
  EXPECT_EQ(L.Count(), 1u);

  // A listener that goes during a round is not called again; one that
  // joins hears from the next round on (here the edit path's after-round).
  std::unique_ptr<TRecorder> Late;
  auto E = std::make_unique<TRecorder>(L, Log, 'e');
  B->OnChanging = [&] {
    E.reset();
    if (!Late) Late = std::make_unique<TRecorder>(L, Log, 'l');
  };
  Log.clear();
  Fire(L, C, Log);
  EXPECT_EQ(Log, "b|BL");
  B->OnChanging = nullptr;
  Log.clear();
  Fire(L, C, Log);
  EXPECT_EQ(Log, "bl|BL");
  EXPECT_EQ(L.Count(), 2u);
}

using ControlListenersOfPages = session_test::RootWithPagesTest;

TEST_F(ControlListenersOfPages, APageThatGoesFirstLeavesOneStepPerClick) {
  TKromelSession& S = *Root.Session;
  TSessionPresets& P = *Root.Presets;
  auto* Invert = S.Controls.Get<TSwitchControl>("MaskInvertGlyphSwitch");
  ASSERT_NE(Invert, nullptr);
  auto Click = [&] {
    const int32_t Before = P.CurrentUndoList().Count();
    Invert->SetState(!Invert->State);
    EXPECT_EQ(P.CurrentUndoList().Count(), Before + 1);
    EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), "Change Mask Invert");
  };
  // Two mask pages made in turn, the first gone first: each click is one
  // step, taken by the page that is still there.
  auto Second = std::make_unique<TMaskPage>(*Root.PageContext);
  Root.Pages.reset();
  Click();
  Second.reset();
  // No page at all: the edit path names the switch's step itself.
  const int32_t Before = P.CurrentUndoList().Count();
  Invert->SetState(!Invert->State);
  EXPECT_EQ(P.CurrentUndoList().Count(), Before + 1);
  EXPECT_EQ(S.ControlListeners.Count(), 2u);  // the basic and external LUT panels
}

}  // namespace
}  // namespace kromel
