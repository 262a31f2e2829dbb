// The one edit path: every change of the preset records its step,
// invalidates from its level and ends in one "preset edited" event to every
// view; a bound control's drag is one step named by the control; the page
// set hands the colour sources' presses to the page on show.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/scroll_bar_controls.h"
#include "controls/switch_controls.h"
#include "engine/kromel_preset.h"
#include "session/bound_controls.h"
#include "foundation/files.h"
#include "session/pages/page_catalogue.h"
#include "session/session_root.h"
#include "session_test_support.h"

namespace kromel {
namespace {

using session_test::SessionTest;

// Hears the edit path's events.
class TCountingView : public TSessionView {
 public:
  std::vector<TPresetEdit> Edits;
  int32_t Final() const {
    int32_t N = 0;
    for (const TPresetEdit& E : Edits) N += E.Final();
    return N;
  }
  void PresetEdited(const TPresetEdit& Edit) override { Edits.push_back(Edit); }
};

class EditPath : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    session_test::BuildTestRoot(Root, File("settings.xml"));
    Root.Session->Subscribe(&First);
    Root.Session->Subscribe(&Second);
    Root.Session->Show();
  }
  void TearDown() override {
    Root.Session->Unsubscribe(&First);
    Root.Session->Unsubscribe(&Second);
    Root.Close();
    SessionTest::TearDown();
  }
  TSessionPresets& P() { return *Root.Presets; }
  TKromelSession& S() { return *Root.Session; }
  int32_t Steps() { return P().CurrentUndoList().Count(); }
  std::string LastStep() {
    return P().CurrentUndoList().GetUndoCaption();
  }

  TSessionRoot Root;
  TCountingView First, Second;
};

TEST_F(EditPath, EveryEditUndoAndRedoIsHeardOnceByEverySubscriber) {
  ASSERT_TRUE(P().ApplyEdit("Raise exposure", 1, [](TKromelPreset& K) {
    K.Basic->Exposure->SetValue(0.6f);
    return true;
  }));
  EXPECT_FALSE(S().PresetUnmodified);
  // A refused change tells nobody and records nothing.
  EXPECT_FALSE(P().ApplyEdit("Nothing", 1, [](TKromelPreset&) { return false; }));
  ASSERT_TRUE(P().UndoStep());
  ASSERT_TRUE(P().RedoStep());
  for (const TCountingView* V : {&First, &Second}) {
    ASSERT_EQ(V->Edits.size(), 3u);
    EXPECT_EQ(V->Edits[0].Kind, TPresetEditKind::Step);
    EXPECT_EQ(V->Edits[0].StepName, "Raise exposure");
    EXPECT_EQ(V->Edits[1].Kind, TPresetEditKind::Undo);
    EXPECT_EQ(V->Edits[2].Kind, TPresetEditKind::Redo);
  }
}

TEST_F(EditPath, ADragFollowsItsStepsAndRecordsOneStepAtItsEnd) {
  const int32_t Before = Steps();
  for (const float V : {0.55f, 0.6f, 0.65f})
    ASSERT_TRUE(P().ApplyEdit({}, 1, [V](TKromelPreset& K) {
      K.Basic->Exposure->SetValue(V);
      return true;
    }));
  EXPECT_EQ(Steps(), Before);
  EXPECT_FALSE(S().PresetUnmodified);  // the caption shows "*" during the drag
  P().EndDrag("Exposure drag");
  EXPECT_EQ(Steps(), Before + 1);
  EXPECT_EQ(LastStep(), "Exposure drag");
  EXPECT_EQ(First.Edits.size(), 4u);
  EXPECT_EQ(First.Final(), 1);
  EXPECT_FALSE(First.Edits[0].Final());
}

TEST_F(EditPath, ABoundBarDragIsOneStepNamedAfterTheBarAndItsShownValue) {
  auto* Bar = S().Controls.Get<TCaptionedScrollBarControl>("TransformExposureKnob");
  ASSERT_NE(Bar, nullptr);
  Bar->Caption = "Exposure";
  const int32_t Before = Steps();
  for (const int32_t Position : {10, 20, 40}) Bar->ScrollBar.SetDisplayPosition(Position);
  EXPECT_EQ(Steps(), Before);
  EXPECT_NEAR(S().Preset->Basic->Exposure->Value, Bar->GetSPosition(), 1e-6f);
  Bar->ScrollBar.MouseUp();
  EXPECT_EQ(Steps(), Before + 1);
  EXPECT_EQ(LastStep(), "Change Exposure to " + Bar->ValueLabelText);
  EXPECT_EQ(First.Final(), 1);
}

TEST_F(EditPath, AClickedSwitchIsOneStepAndAFollowingParameterRecordsNone) {
  auto* Master = S().Controls.Get<TSwitchControl>("MasterGlyphSwitch");
  ASSERT_NE(Master, nullptr);
  const int32_t Before = Steps();
  Master->SetState(!Master->State);  // the click
  EXPECT_EQ(Steps(), Before + 1);
  EXPECT_EQ(LastStep(), "Switch Mask");
  // A load or command sets the parameter: the switch follows, no step.
  S().Preset->Master->MasterSwitch->SetValue(Master->State ? 0 : 1);
  EXPECT_EQ(Steps(), Before + 1);
  // Undo puts the switch back through the preset, recording nothing.
  ASSERT_TRUE(P().UndoStep());
  EXPECT_EQ(Steps(), Before + 1);
}

TEST_F(EditPath, EveryTableRowWithAWidgetOfItsOwnNamesTheRightPage) {
  int32_t Pages[int32_t(TPageId::Window) + 1] = {};
  for (const TControlDef& Def : MainControlTable()) ++Pages[int32_t(Def.Page)];
  for (const TPageId Id : {TPageId::ChannelMixer, TPageId::Volume, TPageId::ABGrid, TPageId::CLGrid,
                           TPageId::Curves, TPageId::Curves2D, TPageId::Mask, TPageId::Basic})
    EXPECT_GT(Pages[int32_t(Id)], 0) << int32_t(Id);
  const auto Row = [](const char* Name) {
    for (const TControlDef& Def : MainControlTable())
      if (std::string(Def.Name) == Name) return Def.Page;
    return TPageId::Window;
  };
  EXPECT_EQ(Row("VolumeGammaGlyphScrollBar"), TPageId::Volume);
  EXPECT_EQ(Row("TransformExposureKnob"), TPageId::Basic);
  EXPECT_EQ(Row("DoubleCheckBox"), TPageId::ABGrid);
  EXPECT_EQ(Row("MasterGlyphSwitch"), TPageId::Mask);
}

TEST_F(EditPath, SavePresetAsWritesTheFormOfItsExtensionAndClearsTheMark) {
  ASSERT_TRUE(P().ApplyEdit("Warmer", 1, [](TKromelPreset& K) {
    K.Basic->Temperature->SetValue(0.7f);
    return true;
  }));
  for (const char* Name : {"look.lux", "look.LUX", "look.luc", "look"}) {
    SCOPED_TRACE(Name);
    S().PresetUnmodified = false;
    ASSERT_TRUE(P().SavePresetAs(File(Name)));
    EXPECT_TRUE(S().PresetUnmodified);
    std::string Bytes;
    ASSERT_TRUE(LoadFileToString(File(Name), Bytes));
    const bool Text = std::string(Name).find(".lux") != std::string::npos ||
                      std::string(Name).find(".LUX") != std::string::npos;
    // The text form starts with an element; the binary form with its magic.
    EXPECT_EQ(Bytes.rfind("<", 0) == 0, Text) << Bytes.substr(0, 8);
  }
}

// A page that only counts what reaches it.
class TCountingPage : public TPageModel {
 public:
  using TPageModel::TPageModel;
  int32_t Presses = 0, Drags = 0, Releases = 0, Picks = 0;
  void ColourPress(const TColourPress&) override { ++Presses; }
  void ColourDrag(const TColourPress&) override { ++Drags; }
  bool ColourRelease() override { return ++Releases, false; }
  void PickerMoved() override { ++Picks; }
};

TEST_F(EditPath, ThePageSetHandsGesturesToThePageOnShowOnly) {
  Root.AddSelectorPages();
  ASSERT_EQ(Root.Pages->Count(), int32_t(PageCatalogue().size()));
  // A page of an id no shipped page uses.
  const TPageId Id = TPageId(40);
  auto Own = std::make_unique<TCountingPage>(*Root.PageContext);
  TCountingPage& Counting = *Own;
  Root.Pages->Add(Id, std::move(Own));
  Root.Tools.ToolItem = ToolMovePoint;
  TColourPress Press;
  Press.Colour = 0xFF804020u;
  Root.Pages->Select(TPageId::Volume);
  Root.Pages->ColourPress(Press);
  EXPECT_EQ(Counting.Presses, 0);
  Root.Pages->Select(Id);
  EXPECT_EQ(Root.Pages->CurrentId(), Id);
  EXPECT_EQ(Root.Tools.Page, Id);
  Root.Pages->ColourPress(Press);
  Root.Pages->ColourDrag(Press);
  Root.Pages->ColourRelease();
  Root.Picker.PointerOverPreview = true;
  Root.Pages->PickerMoved();
  EXPECT_EQ(Counting.Presses, 1);
  EXPECT_EQ(Counting.Drags, 1);
  EXPECT_EQ(Counting.Releases, 1);
  EXPECT_EQ(Counting.Picks, 1);
  // The rules every page shares come first: Alt+Shift adds a swatch.
  uint32_t Swatch = 0;
  Root.Pages->OnAddSwatch = [&](uint32_t C, bool) { Swatch = C; };
  Press.Shift = modAlt | modShift;
  Root.Pages->ColourPress(Press);
  EXPECT_EQ(Counting.Presses, 1);
  EXPECT_EQ(Swatch, BGRAToColor(Press.Colour));
  // Selecting a page sets the tools' page.
  Root.Pages->Select(TPageId::ABGrid);
  EXPECT_EQ(Root.Tools.Page, TPageId::ABGrid);
  // An id the set lacks changes nothing.
  Root.Pages->Select(TPageId::Basic);
  EXPECT_EQ(Root.Pages->CurrentId(), TPageId::ABGrid);
}

}  // namespace
}  // namespace kromel
