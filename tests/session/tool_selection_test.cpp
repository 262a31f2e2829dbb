// The tools bar's choices on a root without a window: what each leaves in
// the tool state the pages read.
#include <functional>

#include "session/pages/ab_grid_page.h"
#include "session/pages/basic_corrections.h"
#include "session/pages/cl_grid_page.h"
#include "session/pages/curves_page.h"
#include "session/session_presets.h"
#include "session/session_test_support.h"
#include "session/session_tools.h"
#include "session/tool_selection.h"

namespace kromel::session_test {
namespace {

class ToolSelection : public RootWithPagesTest {
 protected:
  TToolState& Tools() { return Root.Tools; }
  // The dynamic_cast on a reference throws std::bad_cast rather than returning null, so a page
  // registered under TCurvesPage::Id with another type fails the test at once.
  TCurvesPage& Curves() { return dynamic_cast<TCurvesPage&>(*Root.Pages->Find(TCurvesPage::Id)); }
};

// One field per TToolState member the first test checks; ParkedIndex(n) values are the table's
// expected parked form of the value n set earlier in the same case.
struct TExpected {
  int32_t ToolItem, SubTool, ABTatType, CurvesTatType;
  bool MaskPicker;
};

TEST_F(ToolSelection, EachChoiceLeavesTheStateThePagesRead) {
  using TSteps = std::function<void(TToolSelection&)>;
  // Each case names the page selected before the steps, the steps run on a fresh TToolSelection,
  // and the tool state expected afterwards.
  const struct {
    const char* Name;
    TPageId Page;
    TSteps Steps;
    TExpected Expected;
  } Cases[] = {
      {"a tool by its code", TABGridPage::Id, [](TToolSelection& T) { T.SelectTool(ToolPushOut); },
       {2, 1, -1, -1, false}},
      {"a negative code parks the tool", TABGridPage::Id,
       [](TToolSelection& T) {
         T.SelectTool(ToolMarquee);
         // The expected ToolItem is ParkedIndex(3) rather than -1: the negative code parks the
         // item the marquee left instead of clearing it.
         T.SelectTool(-1);
       },
       {ParkedIndex(3), 0, -1, -1, false}},
      {"a replace type parks the tool", TABGridPage::Id, [](TToolSelection& T) { T.SetABReplaceType(2); },
       {ParkedIndex(0), 0, 2, -1, false}},
      {"no replace type gives the tool back", TABGridPage::Id,
       [](TToolSelection& T) {
         T.SelectTool(ToolMoveFour);
         T.SetABReplaceType(3);
         // MoveFour's item 1 comes back while the replace type 3 is now the one parked, so the two
         // swap places.
         T.SetABReplaceType(-1);
       },
       {1, 0, ParkedIndex(3), -1, false}},
      {"a curves type parks the tool and the replace type", TCurvesPage::Id,
       [](TToolSelection& T) {
         T.SetABReplaceType(1);
         // Both the tool (ParkedIndex(0)) and the earlier replace type 1 (ParkedIndex(1)) are
         // expected parked, so a curves type outranks both.
         T.SetCurvesTatType(4);
       },
       {ParkedIndex(0), 0, ParkedIndex(1), 4, false}},
      {"no curves type gives the tool back", TCurvesPage::Id,
       [](TToolSelection& T) {
         T.SetCurvesTatType(3);
         T.SetCurvesTatType(-1);
       },
       {0, 0, -1, ParkedIndex(3), false}},
      {"the mask picker parks every tool", TABGridPage::Id,
       [](TToolSelection& T) {
         T.SetABReplaceType(2);
         // The replace type 2 ends parked as ParkedIndex(2), as it does under a curves type.
         T.SetMaskPicker(true);
       },
       {ParkedIndex(0), 0, ParkedIndex(2), -1, true}},
      {"the mask picker up gives the tool back", TABGridPage::Id,
       [](TToolSelection& T) {
         T.SetMaskPicker(true);
         T.SetMaskPicker(false);
       },
       {0, 0, -1, -1, false}},
      {"a tool key moves on to the next sub-tool", TABGridPage::Id,
       [](TToolSelection& T) {
         T.SelectToolKey(5, false);
         T.SelectToolKey(5, true);
         // One unshifted press and two shifted ones leave sub-tool 2, so each Shift press steps
         // one sub-tool on from where the first press put it.
         T.SelectToolKey(5, true);
       },
       {5, 2, -1, -1, false}},
      {"a page turned by the user resets the pickers", TABGridPage::Id,
       [](TToolSelection& T) {
         T.SetMaskPicker(true);
         // With true the mask picker is cleared and the tool comes back as item 0.
         T.PageChanged(true);
       },
       {0, 0, -1, -1, false}},
      {"a page turned by the program keeps them", TABGridPage::Id,
       [](TToolSelection& T) {
         T.SetMaskPicker(true);
         // With false the mask picker stays on and the tool stays parked.
         T.PageChanged(false);
       },
       {ParkedIndex(0), 0, -1, -1, true}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Fresh tool state per case, so no case inherits the previous case's parked values.
    Tools() = TToolState();
    // SetCurvesTatType can move MRGBItemIndex off 0 (see the next test), so it is reset to keep
    // each case's start the same.
    Curves().MRGBItemIndex = 0;
    Root.Pages->Select(C.Page);
    TToolSelection Selection(Tools(), *Root.Pages);
    C.Steps(Selection);
    EXPECT_EQ(Tools().Page, C.Page);
    EXPECT_EQ(Tools().ToolItem, C.Expected.ToolItem);
    EXPECT_EQ(Tools().ToolSubTool, C.Expected.SubTool);
    EXPECT_EQ(Tools().ABTatType, C.Expected.ABTatType);
    EXPECT_EQ(Tools().CurvesTatType, C.Expected.CurvesTatType);
    EXPECT_EQ(Tools().MaskPicker, C.Expected.MaskPicker);
  }
}

TEST_F(ToolSelection, ACurvesTypeLeavesMasterForTheRgbCurvesOnly) {
  Root.Pages->Select(TCurvesPage::Id);
  TToolSelection Selection(Tools(), *Root.Pages);
  const struct {
    int32_t Before, After;
  } Cases[] = {{0, 1}, {1, 1}, {3, 3}};
  for (const auto& C : Cases) {
    Curves().MRGBItemIndex = C.Before;
    Selection.SetCurvesTatType(2);
    EXPECT_EQ(Curves().MRGBItemIndex, C.After) << C.Before;
    // Clearing the curves type does not restore the old index: After is still expected, e.g. 1 for
    // a Before of 0.
    Selection.SetCurvesTatType(-1);
    EXPECT_EQ(Curves().MRGBItemIndex, C.After) << C.Before;
  }
}

// One picking tool at a time: the white balance picker and a replace or
// target type, a mask, curves or C/L axis picker each turn the other off,
// and a press on the picture does what the last chosen one does.
TEST_F(ToolSelection, OnePickingToolAtATime) {
  // Names which of the six pickers should be the only one left on after a case's steps.
  enum TOn { WhiteBalance, ABType, CurvesType, Mask, CurvesPicker, CLAxis };
  using TSteps = std::function<void(TToolSelection&)>;
  auto& AB = dynamic_cast<TABGridPage&>(*Root.Pages->Find(TABGridPage::Id));
  auto& CL = dynamic_cast<TCLGridPage&>(*Root.Pages->Find(TCLGridPage::Id));
  // Turns the white balance picker on through the basic corrections, not through the selection, to
  // check that the two sides turn each other off.
  const TSteps Picker = [&](TToolSelection&) { Root.Basic->SetPicker(true); };
  const struct {
    const char* Name;
    TPageId Page;
    TSteps Steps;
    TOn On;
  } Cases[] = {
      {"the page's Color button after the picker", TABGridPage::Id,
       [&](TToolSelection& T) {
         Picker(T);
         AB.SetTatType(1);
       },
       ABType},
      {"the tool bar's Color after the picker", TABGridPage::Id,
       [&](TToolSelection& T) {
         Picker(T);
         T.SetABReplaceType(1);
       },
       ABType},
      {"the picker after Color", TABGridPage::Id,
       [&](TToolSelection& T) {
         AB.SetTatType(1);
         Picker(T);
       },
       WhiteBalance},
      {"a curves type after the picker", TCurvesPage::Id,
       [&](TToolSelection& T) {
         Picker(T);
         T.SetCurvesTatType(2);
       },
       CurvesType},
      {"the mask picker after the picker", TABGridPage::Id,
       [&](TToolSelection& T) {
         Picker(T);
         T.SetMaskPicker(true);
       },
       Mask},
      {"the picker after the mask picker", TABGridPage::Id,
       [&](TToolSelection& T) {
         T.SetMaskPicker(true);
         Picker(T);
       },
       WhiteBalance},
      {"the curves picker after the picker", TCurvesPage::Id,
       [&](TToolSelection& T) {
         Picker(T);
         Curves().SetColourPicker(true);
       },
       CurvesPicker},
      {"the picker after the C/L axis picker", TCLGridPage::Id,
       [&](TToolSelection& T) {
         CL.SetAxisPicker(true);
         Picker(T);
       },
       WhiteBalance},
      {"the C/L axis picker after the picker", TCLGridPage::Id,
       [&](TToolSelection& T) {
         Picker(T);
         CL.SetAxisPicker(true);
       },
       CLAxis},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Tools() = TToolState();
    Root.Pages->Select(C.Page);
    TToolSelection Selection(Tools(), *Root.Pages);
    C.Steps(Selection);
    const TToolState& T = Tools();
    EXPECT_EQ(T.WhiteBalancePicker, C.On == WhiteBalance);
    EXPECT_EQ(T.ABTatType >= 0, C.On == ABType);
    EXPECT_EQ(T.CurvesTatType >= 0, C.On == CurvesType);
    EXPECT_EQ(T.MaskPicker, C.On == Mask);
    EXPECT_EQ(T.CurvesPicker, C.On == CurvesPicker);
    EXPECT_EQ(T.CLRotationPicker, C.On == CLAxis);
    // Whichever picker is on, every case expects Code() below zero, so no ordinary tool stays
    // active alongside it.
    EXPECT_LT(T.Code(), 0);
    // On the A/B page a press does what the last choice does.
    if (C.Page != TABGridPage::Id || (C.On != WhiteBalance && C.On != ABType)) continue;
    Root.Presets->ResetToDefaultPreset(false);
    Root.Presets->AddUndoStep("Start");
    // The brush colour differs from the press colour, so a replace has a target to apply.
    Root.PageContext->BrushColor = 0x4080C0u;
    TColourPress Press;
    Press.Colour = 0xFF806040u;
    Root.Pages->ColourPress(Press);
    EXPECT_EQ(Root.Presets->CurrentUndoList().GetUndoCaption(),
              C.On == WhiteBalance ? "White balance pick" : "Color Replace in Color mode");
  }
}

}  // namespace
}  // namespace kromel::session_test
