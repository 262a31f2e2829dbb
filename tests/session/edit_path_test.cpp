// The one edit path: every change of the preset records its step,
// invalidates from its level and ends in one "preset edited" event to every
// view; a bound control's drag is one step named by the control; the page
// set hands the colour sources' presses to the page on show.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/control_input.h"
#include "controls/multi_value_controls.h"
#include "controls/scroll_bar_controls.h"
#include "controls/switch_controls.h"
#include "engine/kromel_preset.h"
#include "engine/preview_modes.h"
#include "session/bound_controls.h"
#include "foundation/files.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/channel_mixer_page.h"
#include "session/pages/cl_grid_page.h"
#include "session/pages/curves2d_page.h"
#include "session/pages/curves_page.h"
#include "session/pages/mask_page.h"
#include "session/pages/page_catalogue.h"
#include "session/pages/volume_page.h"
#include "session/session_root.h"
#include "support/free_page.h"
#include "session_test_support.h"
#include "support/preset_edit.h"

namespace kromel {
namespace {

using session_test::SessionTest;

// The merging clock, moved by hand.
struct TTestClock {
  std::chrono::steady_clock::time_point Now{};
};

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
  ASSERT_TRUE(P().Apply("Raise exposure", 1, [](TKromelPreset& K) {
    K.Basic->Exposure->SetValue(0.6f);
    return true;
  }));
  EXPECT_FALSE(S().PresetUnmodified);
  // A refused change tells nobody and records nothing.
  EXPECT_FALSE(P().Apply("Nothing", 1, [](TKromelPreset&) { return false; }));
  // An edit without a step name is no drag's move: refused, nothing run.
  const std::string Edited = P().PresetBytes();
  const int32_t Recorded = Steps();
  bool Ran = false;
  EXPECT_FALSE(P().Apply("", 1, [&Ran](TKromelPreset& K) {
    Ran = true;
    K.Basic->Exposure->SetValue(0.9f);
    return true;
  }));
  EXPECT_FALSE(Ran);
  EXPECT_EQ(P().PresetBytes(), Edited);
  EXPECT_EQ(Steps(), Recorded);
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
  TSessionPresets::TDrag Drag = P().BeginDrag(1);
  for (const float V : {0.55f, 0.6f, 0.65f})
    ASSERT_TRUE(Drag.Step([V](TKromelPreset& K) {
      K.Basic->Exposure->SetValue(V);
      return true;
    }));
  EXPECT_EQ(Steps(), Before);
  EXPECT_FALSE(S().PresetUnmodified);  // the caption shows "*" during the drag
  EXPECT_TRUE(Drag.End("Exposure drag"));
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
  EXPECT_NEAR(S().Preset().Basic->Exposure->Value, Bar->GetSPosition(), 1e-6f);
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
  testing::EditPreset(S(), [&](TKromelPreset& P) { P.Master->MasterSwitch->SetValue(Master->State ? 0 : 1); });
  EXPECT_EQ(Steps(), Before + 1);
  // Undo puts the switch back through the preset, recording nothing.
  ASSERT_TRUE(P().UndoStep());
  EXPECT_EQ(Steps(), Before + 1);
}

TEST_F(EditPath, EveryTableRowWithAWidgetOfItsOwnNamesTheRightPage) {
  // Each row sits on a page of the catalogue, the basic corrections panel
  // or the window; the panel and every shipped page have rows.
  std::map<TPageId, int32_t> Pages;
  for (const TControlDef& Def : MainControlTable()) {
    EXPECT_TRUE(FindPage(Def.Page) != nullptr || Def.Page == TPageId::Basic || Def.Page == TPageId::Window)
        << Def.Name << " on " << int32_t(Def.Page);
    ++Pages[Def.Page];
  }
  for (const TPageId Id : {TChannelMixerPage::Id, TVolumePage::Id, TABGridPage::Id, TCLGridPage::Id,
                           TCurvesPage::Id, TCurves2DPage::Id, TMaskPage::Id, TPageId::Basic})
    EXPECT_GT(Pages[Id], 0) << int32_t(Id);
  const auto Row = [](const char* Name) {
    for (const TControlDef& Def : MainControlTable())
      if (std::string(Def.Name) == Name) return Def.Page;
    return TPageId::Window;
  };
  EXPECT_EQ(Row("VolumeGammaGlyphScrollBar"), TVolumePage::Id);
  EXPECT_EQ(Row("TransformExposureKnob"), TPageId::Basic);
  EXPECT_EQ(Row("DoubleCheckBox"), TABGridPage::Id);
  EXPECT_EQ(Row("MasterGlyphSwitch"), TMaskPage::Id);
}

TEST_F(EditPath, SavePresetAsWritesTheFormOfItsExtensionAndClearsTheMark) {
  ASSERT_TRUE(P().Apply("Warmer", 1, [](TKromelPreset& K) {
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
  // A page of an id no catalogue row uses.
  const TPageId Id = testing::FreePageId();
  auto Own = std::make_unique<TCountingPage>(*Root.PageContext);
  TCountingPage& Counting = *Own;
  Root.Pages->Add(Id, std::move(Own));
  Root.Tools.ToolItem = ToolMovePoint;
  TColourPress Press;
  Press.Colour = 0xFF804020u;
  Root.Pages->Select(TVolumePage::Id);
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
  Root.Pages->Select(TABGridPage::Id);
  EXPECT_EQ(Root.Tools.Page, TABGridPage::Id);
  // An id the set lacks changes nothing.
  Root.Pages->Select(TPageId::Basic);
  EXPECT_EQ(Root.Pages->CurrentId(), TABGridPage::Id);
}


// ---- every gesture of every bound control: one step exactly when the
// preset changed, named by the row; undo and redo restore it byte for byte

namespace {

// A gesture on a control; false when it does not apply to the control.
struct TGestureCase {
  const char* Name;
  std::function<bool(TController&)> Run;
  // The step joins the one made just before it (a double-click's reset).
  bool Joins = false;
};

TScrollBarControl* BarOf(TController& C) {
  if (auto* Captioned = dynamic_cast<TCaptionedScrollBarControl*>(&C)) return &Captioned->ScrollBar;
  return dynamic_cast<TScrollBarControl*>(&C);
}

// A drag to the far end of the control's range and back a little.
bool DragBar(TController& C) {
  TScrollBarControl* B = BarOf(C);
  if (B == nullptr) return false;
  B->SetPosition(B->Position == B->Max ? B->Min : B->Max);
  B->MouseUp();
  return true;
}

const std::vector<TGestureCase>& GestureCases() {
  static const std::vector<TGestureCase> Cases = {
      {"drag", DragBar},
      {"wheel notch",
       [](TController& C) {
         TScrollBarControl* B = BarOf(C);
         if (B == nullptr) return false;
         B->MouseWheel(B->Position == B->Max ? -120 : 120);
         return true;
       }},
      {"arrow key",
       [](TController& C) {
         TScrollBarControl* B = BarOf(C);
         if (B == nullptr) return false;
         B->KeyStep(B->Position == B->Max ? -1 : 1);
         return true;
       }},
      {"typed value",
       [](TController& C) {
         auto* Captioned = dynamic_cast<TCaptionedScrollBarControl*>(&C);
         if (Captioned == nullptr) return false;
         Captioned->ValueLabelClick();
         const float Shown = float(Captioned->ScrollBar.Max == Captioned->ScrollBar.GetDisplayPosition()
                                       ? Captioned->ScrollBar.Min
                                       : Captioned->ScrollBar.Max) *
                             Captioned->ValueScale;
         Captioned->EditChange(std::to_string(Shown));
         Captioned->EditDone();
         return true;
       }},
      {"double-click reset after a jump",
       [](TController& C) {
         // The first click jumps, the double-click resets: one step.
         TScrollBarControl* B = BarOf(C);
         if (B == nullptr || B->PopupEditorEnable) return false;
         B->SetPosition(B->Position == B->Max ? B->Min : B->Max);
         B->MouseUp();
         B->DblClick();
         B->MouseUp();
         return true;
       },
       true},
      {"click",
       [](TController& C) {
         if (auto* Combo = dynamic_cast<TComboControl*>(&C)) {
           Combo->SetSelectorPosition(Combo->SelectorPosition == 0 ? 1 : 0);
           return true;
         }
         auto* S = dynamic_cast<TSwitchControl*>(&C);
         if (S == nullptr) return false;
         if (S->Kind == skSelector)
           S->SetSelectorPosition(S->SelectorPosition == 0 ? 1 : 0);
         else
           S->SetState(!S->State);
         return true;
       }},
      {"colour chosen",
       [](TController& C) {
         auto* Plate = dynamic_cast<TColorPlateControl*>(&C);
         if (Plate == nullptr) return false;
         Plate->ColorChosen(Plate->Color ^ 0x204060);
         return true;
       }},
      {"range thumb",
       [](TController& C) {
         auto* R = dynamic_cast<TMultiRangeControl*>(&C);
         if (R == nullptr) return false;
         const int32_t Middle = R->UsableDots() / 2;
         R->SetDotPosition(Middle, R->GetDotPosition(Middle) + (R->GetDotPosition(Middle) > R->Min + 50 ? -37 : 37));
         R->MouseUp();
         return true;
       }},
      {"wheel arrow key",
       [](TController& C) {
         auto* W = dynamic_cast<TColorWheelControl*>(&C);
         if (W == nullptr) return false;
         W->KeyDown(vk::Right, 0);
         return true;
       }},
  };
  return Cases;
}

}  // namespace

TEST_F(EditPath, EveryGestureOnEveryBoundControlIsOneStepExactlyWhenItChangesTheGrade) {
  TTestClock Clock;
  P().Now = [&Clock] { return Clock.Now; };
  P().CurrentUndoList().MaxCount = 100000;
  // The pages answer their rows, as in the window.
  Root.AddSelectorPages();
  const std::string Clean = P().PresetBytes();
  int32_t Tried = 0;
  for (const TControlDef& Def : MainControlTable()) {
    if (Def.Kind == TControlKind::ButtonSwitch || Def.Parameter == nullptr) continue;
    TController* C = S().Controls.Find(Def.Name);
    if (C == nullptr) continue;
    for (const TGestureCase& Case : GestureCases()) {
      SCOPED_TRACE(std::string(Def.Name) + ", " + Case.Name);
      // Apart from the gesture before: no merging across tests.
      Clock.Now += std::chrono::seconds(10);
      const std::string Before = P().PresetBytes();
      const int32_t Count = Steps();
      const size_t Heard = First.Edits.size();
      if (!Case.Run(*C)) continue;
      ++Tried;
      const std::string After = P().PresetBytes();
      if (After == Before) {
        // Nothing changed: no step, no event of a step.
        EXPECT_EQ(Steps(), Count);
        continue;
      }
      ASSERT_EQ(Steps(), Count + 1);
      EXPECT_FALSE(LastStep().empty());
      EXPECT_EQ(LastStep().rfind("Set controller", 0), std::string::npos) << LastStep();
      int32_t Final = 0;
      for (size_t I = Heard; I < First.Edits.size(); ++I) Final += First.Edits[I].Final();
      EXPECT_EQ(Final, Case.Joins ? 2 : 1);
      // The mark: on while the preset differs from the file's.
      EXPECT_EQ(S().PresetUnmodified, After == Clean);
      ASSERT_TRUE(P().UndoStep());
      EXPECT_EQ(P().PresetBytes(), Before);
      ASSERT_TRUE(P().RedoStep());
      EXPECT_EQ(P().PresetBytes(), After);
      // The gesture's release after the fact records nothing more.
      if (TScrollBarControl* B = BarOf(*C)) B->MouseUp();
      EXPECT_EQ(Steps(), Count + 1);
    }
  }
  EXPECT_GT(Tried, 100);
}

namespace {

// The handler through which Control tells of its change.
TNotifyEvent* ChangeEventOf(TController& C) {
  if (auto* B = dynamic_cast<TCaptionedScrollBarControl*>(&C)) return &B->OnChange;
  if (auto* B = dynamic_cast<TScrollBarControl*>(&C)) return &B->OnChange;
  if (auto* S = dynamic_cast<TSwitchControl*>(&C)) return &S->OnChange;
  if (auto* Plate = dynamic_cast<TColorPlateControl*>(&C)) return &Plate->OnChange;
  if (auto* W = dynamic_cast<TColorWheelControl*>(&C)) return &W->OnChange;
  if (auto* R = dynamic_cast<TMultiRangeControl*>(&C)) return &R->OnChange;
  return nullptr;
}

// What a bound control's parameter holds.
std::vector<double> HeldBy(const TControlledParameter& P) {
  if (const auto* S = dynamic_cast<const TControlledParameterSingle*>(&P)) return {S->Value};
  if (const auto* I = dynamic_cast<const TControlledParameterInteger*>(&P)) return {double(I->Value)};
  if (const auto* W = dynamic_cast<const TControlledParameterColorWheel*>(&P))
    return {double(W->Point.X), double(W->Point.Y), double(W->Point.Brightness), double(W->Point.Color)};
  if (const auto* A = dynamic_cast<const TControlledParameterIntegerArray*>(&P))
    return std::vector<double>(A->Values.begin(), A->Values.end());
  return {};
}

}  // namespace

TEST_F(EditPath, AControlProposesItsValueAndOnlyTheEditPathWritesIt) {
  TTestClock Clock;
  P().Now = [&Clock] { return Clock.Now; };
  P().CurrentUndoList().MaxCount = 100000;
  Root.AddSelectorPages();
  int32_t Tried = 0;
  for (const TControlDef& Def : MainControlTable()) {
    if (Def.Kind == TControlKind::ButtonSwitch || Def.Parameter == nullptr) continue;
    TController* C = S().Controls.Find(Def.Name);
    TNotifyEvent* Tells = C != nullptr ? ChangeEventOf(*C) : nullptr;
    const TControlledParameter* Param = FindPresetParameter(S().Preset(), Def.Section, Def.Parameter);
    if (Tells == nullptr || Param == nullptr) continue;
    // When the control tells, before the edit path hears it, its parameter
    // is as it was and the value is the control's proposal; the parameter
    // changes only inside an edit (under the update lock).
    std::string Before;
    std::vector<double> Held;
    int32_t Told = 0, Unchanged = 0, Proposed = 0, Writes = 0, WritesInEdits = 0;
    const TNotifyEvent Bound = *Tells;
    *Tells = [&, C, Bound](void* Sender) {
      if (Told++ == 0) {
        Unchanged += HeldBy(*Param) == Held;
        Proposed += C->HasProposal();
      }
      Bound(Sender);
    };
    const int Key = 0;
    // The scalars' parameters tell of each write (the wheels' and ranges'
    // storage tells nobody: the preset's bytes show their writes).
    if (C->BoundParameter() != nullptr)
      C->BoundParameter()->OnChange.Add(&Key, [&](const void*) {
        ++Writes;
        WritesInEdits += S().UpdateLockCount() > 0;
      });
    for (const TGestureCase& Case : GestureCases()) {
      SCOPED_TRACE(std::string(Def.Name) + ", " + Case.Name);
      Clock.Now += std::chrono::seconds(10);
      Before = P().PresetBytes();
      Held = HeldBy(*Param);
      Told = Unchanged = Proposed = Writes = WritesInEdits = 0;
      const int32_t Count = Steps();
      if (!Case.Run(*C)) continue;
      const std::string After = P().PresetBytes();
      if (HeldBy(*Param) == Held) continue;
      ++Tried;
      EXPECT_GT(Told, 0);
      EXPECT_EQ(Unchanged, 1);
      EXPECT_EQ(Proposed, 1);
      EXPECT_EQ(Writes > 0, C->BoundParameter() != nullptr);
      EXPECT_EQ(WritesInEdits, Writes);
      EXPECT_FALSE(C->HasProposal());
      EXPECT_EQ(Steps(), Count + 1);
      ASSERT_TRUE(P().UndoStep());
      EXPECT_EQ(P().PresetBytes(), Before);
      ASSERT_TRUE(P().RedoStep());
      EXPECT_EQ(P().PresetBytes(), After);
    }
    if (C->BoundParameter() != nullptr) C->BoundParameter()->OnChange.Remove(&Key);
    *Tells = Bound;
  }
  EXPECT_GT(Tried, 100);
}

TEST_F(EditPath, AClickThatMovesNothingRecordsNoStepAndLeavesTheMark) {
  ASSERT_TRUE(S().PresetUnmodified);
  const int32_t Count = Steps();
  auto* Bar = S().Controls.Get<TCaptionedScrollBarControl>("TransformExposureKnob");
  ASSERT_NE(Bar, nullptr);
  Bar->ScrollBar.MouseUp();  // a press and release in place
  auto* Master = S().Controls.Get<TSwitchControl>("MasterGlyphSwitch");
  Master->SetState(Master->State);
  // A command that reports a change it did not make records none either.
  P().Apply("Nothing really", 1, [](TKromelPreset&) { return true; });
  EXPECT_EQ(Steps(), Count);
  EXPECT_TRUE(S().PresetUnmodified);
  EXPECT_FALSE(P().UndoEnabled);
}

TEST_F(EditPath, ABurstOfNotchesIsOneStepAndTheMarkFollowsUndoBackToTheFile) {
  TTestClock Clock;
  P().Now = [&Clock] { return Clock.Now; };
  auto* Bar = S().Controls.Get<TCaptionedScrollBarControl>("TransformExposureKnob");
  ASSERT_NE(Bar, nullptr);
  const std::string Clean = P().PresetBytes();
  const int32_t Count = Steps();
  for (int32_t I = 0; I < 5; ++I) {
    Clock.Now += std::chrono::milliseconds(100);
    Bar->ScrollBar.MouseWheel(120);
  }
  EXPECT_EQ(Steps(), Count + 1);
  // A notch after a pause is a step of its own.
  Clock.Now += std::chrono::seconds(3);
  Bar->ScrollBar.MouseWheel(120);
  EXPECT_EQ(Steps(), Count + 2);
  EXPECT_FALSE(S().PresetUnmodified);
  ASSERT_TRUE(P().UndoStep());
  ASSERT_TRUE(P().UndoStep());
  EXPECT_EQ(P().PresetBytes(), Clean);
  EXPECT_TRUE(S().PresetUnmodified);
  // Notches that come back to where they began leave no step at all.
  Clock.Now += std::chrono::seconds(3);
  Bar->ScrollBar.MouseWheel(120);
  Bar->ScrollBar.MouseWheel(-120);
  EXPECT_EQ(P().PresetBytes(), Clean);
  EXPECT_FALSE(P().UndoEnabled);
}

TEST_F(EditPath, ADragGivenUpPutsThePresetBack) {
  const std::string Clean = P().PresetBytes();
  {
    TSessionPresets::TDrag Drag = P().BeginDrag(1);
    ASSERT_TRUE(Drag.Step([](TKromelPreset& K) {
      K.Basic->Exposure->SetValue(0.7f);
      return true;
    }));
    EXPECT_NE(P().PresetBytes(), Clean);
  }
  EXPECT_EQ(P().PresetBytes(), Clean);
  TSessionPresets::TDrag Drag = P().BeginDrag(1);
  Drag.Step([](TKromelPreset& K) {
    K.Basic->Exposure->SetValue(0.7f);
    return true;
  });
  EXPECT_TRUE(Drag.End("Exposure drag"));
  EXPECT_EQ(LastStep(), "Exposure drag");
}

TEST_F(EditPath, ADragShowsItsPreviewUntilItEndsAndItsEndMergesABurst) {
  TLutPipeline& L = S().Pipeline();
  const int32_t Before = Steps();
  // A preview held by the drag: on from its start, off at its end.
  TSessionPresets::TDrag Drag = P().BeginDrag(1, smVolumeShadowsHighlights);
  EXPECT_EQ(L.PreviewMode, smVolumeShadowsHighlights);
  Drag.Preview(smCurvesSatLuma, nullptr, 40, 1);
  EXPECT_EQ(L.PreviewMode, smCurvesSatLuma);
  EXPECT_EQ(L.PreviewLightness, 40);
  ASSERT_TRUE(Drag.Step([](TKromelPreset& K) {
    K.Basic->Exposure->SetValue(0.6f);
    return true;
  }));
  EXPECT_TRUE(Drag.End("Exposure"));
  EXPECT_EQ(L.PreviewMode, smNone);
  EXPECT_EQ(Steps(), Before + 1);
  // Ended without a name: the preview goes, no step, the preset as it is.
  TSessionPresets::TDrag Shown = P().BeginDrag(TSessionPresets::NoInvalidation, smVolumeShadowsHighlights);
  EXPECT_FALSE(Shown.End({}));
  EXPECT_EQ(L.PreviewMode, smNone);
  EXPECT_EQ(Steps(), Before + 1);
  // Two notches of one key within the window: one step.
  P().Now = [] { return std::chrono::steady_clock::time_point{} + std::chrono::hours(1); };
  const int32_t Key = 0;
  for (const float V : {0.65f, 0.7f}) {
    TSessionPresets::TDrag Notch = P().BeginDrag(1);
    ASSERT_TRUE(Notch.Step([V](TKromelPreset& K) {
      K.Basic->Exposure->SetValue(V);
      return true;
    }));
    Notch.End("Exposure notch", false, &Key, TStepMerge::Burst);
  }
  EXPECT_EQ(Steps(), Before + 2);
  EXPECT_EQ(LastStep(), "Exposure notch");
}

TEST_F(EditPath, ADragLeftOpenOutlivesItsPresetsWithoutTouchingThePreset) {
  auto Other = std::make_unique<TSessionPresets>(S());
  TSessionPresets::TDrag Drag = Other->BeginDrag(1);
  TSessionPresets::TDrag Moved = std::move(Drag);
  EXPECT_FALSE(Drag.Active());
  EXPECT_TRUE(Moved.Active());
  const std::string Bytes = P().PresetBytes();
  Other.reset();
  EXPECT_FALSE(Moved.Active());
  EXPECT_FALSE(Moved.End("Nothing"));
  EXPECT_EQ(P().PresetBytes(), Bytes);
}

TEST_F(EditPath, ASelectionReachesOnlyThePresetsGridsAndNeverTheGrade) {
  const T2DEnvelopeDots& Grid = S().Preset().ABGrid->Highlights->Grid;
  ASSERT_GT(Grid.Cols(), 1);
  // The whole binary form, selection included (the grade's form leaves it out).
  const auto Whole = [&] {
    TMemoryStream Stream;
    EXPECT_TRUE(P().SavePresetToStream(Stream, true));
    return Stream.Bytes();
  };
  const std::string Grade = P().PresetBytes(), Before = Whole();
  const int32_t StepsBefore = Steps();
  T2DEnvelopeDots Foreign;
  Foreign.AssignEdits(Grid);
  bool Empty = true;
  P().Select([&](TPresetSelection& Selection) {
    TGridSelection Own = Selection.Of(Grid);
    ASSERT_TRUE(Own);
    Own.SetSelected(1, 0, true);
    Own.SetCurrent(1, 0);
    // A grid outside the preset, though equal to one of its grids, is none of its.
    TGridSelection Other = Selection.Of(Foreign);
    Empty = !Other;
    Other.SelectAll();
  });
  EXPECT_TRUE(Empty);
  EXPECT_TRUE(Grid.Dots[1][0].Selected);
  EXPECT_EQ(Grid.CurCol, 1);
  EXPECT_EQ(Foreign.GetSelectedCount(), 0);
  // One dot's selected flag is all that changed in the preset.
  const std::string After = Whole();
  ASSERT_EQ(After.size(), Before.size());
  int32_t Changed = 0;
  for (size_t I = 0; I < After.size(); ++I) Changed += After[I] != Before[I];
  EXPECT_EQ(Changed, 1);
  EXPECT_EQ(P().PresetBytes(), Grade);
  EXPECT_EQ(Steps(), StepsBefore);
  EXPECT_TRUE(First.Edits.empty());
}

TEST_F(EditPath, AListenersFollowUpRidesOnlyOnAGestureAndAQuietSpellKeepsTheGrade) {
  const std::string Grade = P().PresetBytes();
  const int32_t Before = Steps();
  auto Raise = [](TKromelPreset& K) {
    K.Basic->Exposure->SetValue(0.8f);
    return true;
  };
  // No gesture under way: refused, nothing run.
  EXPECT_FALSE(P().WithGesture(Raise));
  EXPECT_EQ(P().PresetBytes(), Grade);
  // A quiet spell that changes the grade has it put back.
  int32_t LockInside = 0;
  P().Quietly([&] {
    LockInside = S().UpdateLockCount();
    P().WithGesture(Raise);
    if (TController* Knob = S().Controls.Find("TransformExposureKnob")) Knob->SetControllerValueS(0.9f);
  });
  EXPECT_GT(LockInside, 0);
  EXPECT_EQ(S().UpdateLockCount(), 0);
  EXPECT_EQ(P().PresetBytes(), Grade);
  // Within a gesture the follow-up joins the gesture's step.
  TSessionPresets::TDrag Drag = P().BeginDrag(1);
  EXPECT_TRUE(P().WithGesture(Raise));
  EXPECT_TRUE(Drag.End("Exposure with a follow-up"));
  EXPECT_EQ(Steps(), Before + 1);
  EXPECT_EQ(S().Preset().Basic->Exposure->Value, 0.8f);
  ASSERT_TRUE(P().UndoStep());
  EXPECT_EQ(P().PresetBytes(), Grade);
}

}  // namespace
}  // namespace kromel
