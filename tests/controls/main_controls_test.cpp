/*
 * Tests the main window's control table and its binding to a preset. A TMainWindowControls is
 * built, linked to a TKromelPreset with LinkControlsToPreset, and then checked in four ways: the
 * controller numbers that make up the "CtrV" chunk, the order of the bindings, value flow in both
 * directions with no events on unchanged values, and a save-and-load through a stream. Two later
 * tests run with no controls linked: one checks the parameters that CreateDefaultPreset leaves
 * behind, and the other checks each unit's parameter ranges against the kind of control bound to
 * it.
 */
#include <gtest/gtest.h>

#include <set>

#include "controls/main_controls.h"
#include "engine/kromel_preset.h"
#include "engine/mask_slot.h"
#include "platform/message_sink.h"

namespace kromel {
namespace {

// dynamic_cast yields null both for a missing parameter and for one of another type, so a single
// null check by the caller catches either mistake.
template <class T>
T* Param(TKromelPreset& P, const char* Section, const char* Name) {
  return dynamic_cast<T*>(FindPresetParameter(P, Section, Name));
}

TEST(MainControlTable, NumbersAreUniqueAndTheChunkHolds138Values) {
  std::set<int32_t> Used;
  TMainWindowControls C;
  for (const TControlDef& D : MainControlTable()) {
    TController* Control = C.Find(D.Name);
    ASSERT_NE(Control, nullptr) << D.Name;
    const int32_t N = Control->GetControllerNumber();
    // Number 0 marks a control kept out of the chunk; the next test checks that its parameter is
    // still stored somewhere.
    if (N == 0) continue;
    EXPECT_GE(N, 1) << D.Name;
    // A control takes ControllersCount consecutive numbers starting at N, so its last number is N
    // + ControllersCount - 1, and that must stay within 1..137.
    EXPECT_LE(N + Control->ControllersCount - 1, 137) << D.Name;
    for (int32_t I = 0; I < Control->ControllersCount; ++I)
      EXPECT_TRUE(Used.insert(N + I).second) << D.Name << " overlaps at " << N + I;
    // Looking up a control's first number must give back the control itself, not just some
    // control.
    EXPECT_EQ(C.Controllers.At(N), Control) << D.Name;
  }
  // These two numbers belong to controls that the table does not name directly: the radio group's
  // first button and the switch.
  EXPECT_EQ(C.Controllers.At(21), C.FindGroup("PagesRadioGroup")->GetButtonSwitch(0));
  EXPECT_EQ(C.Controllers.At(91), C.Get<TController>("SatLumLumaSatSwitch"));
  TMemoryStream S;
  C.Controllers.SaveValuesToStream(S);
  // Twelve bytes beside four per value: 12 + 4 x 138 = 564 bytes.
  EXPECT_EQ(S.Size(), 12 + 4 * 138);
  EXPECT_EQ(C.Controllers.GetUsedCount(), 138);
}

// A control numbered 0 (a page's second control of a parameter, a colour
// plate) stays out of the "CtrV" chunk: its parameter is one a numbered
// control carries there, or one the binary preset stores in a chunk of its
// own, so no value is lost from a .luc or an undo step.
TEST(MainControlTable, AnUnnumberedControlsParameterIsStoredBySomethingElse) {
  // Parameters reached through numbered controls are collected first; then each unnumbered
  // control's parameter must be among them or among the two that have chunks of their own.
  TKromelPreset Preset;
  TMainWindowControls C;
  C.LinkControlsToPreset(Preset);
  std::set<const TControlledParameter*> Carried;
  for (const TControlDef& D : MainControlTable()) {
    const TController* Control = C.Find(D.Name);
    ASSERT_NE(Control, nullptr) << D.Name;
    if (Control->GetControllerNumber() > 0)
      if (const TControlledParameter* P = FindPresetParameter(Preset, D.Section, D.Parameter)) Carried.insert(P);
  }
  // The Int32 chunks of the log decoder's and the mask's colours.
  const std::set<const TControlledParameter*> OwnChunks = {
      FindPresetParameter(Preset, "LogDecoder", "MaxColor"), FindPresetParameter(Preset, "Mask", "ReferenceColor")};
  int32_t Unnumbered = 0;
  for (const TControlDef& D : MainControlTable()) {
    const TControlledParameter* P = FindPresetParameter(Preset, D.Section, D.Parameter);
    if (P == nullptr || C.Find(D.Name)->GetControllerNumber() > 0) continue;
    ++Unnumbered;
    EXPECT_TRUE(Carried.count(P) > 0 || OwnChunks.count(P) > 0) << D.Name;
  }
  // Without at least one unnumbered control the loop above would check nothing.
  EXPECT_GE(Unnumbered, 1);
}

TEST(MainControlTable, EveryControlBindsToAnExistingParameter) {
  TKromelPreset Preset;
  TMainWindowControls C;
  std::vector<std::string> Bound;
  // OnBound records the order in which controls are bound, so it can be compared with the table's
  // order.
  C.OnBound = [&](const TControlDef& D, TController&) { Bound.push_back(D.Name); };
  const int32_t Missing = C.LinkControlsToPreset(Preset);
  // The mask section holds no parameters until its unit exists.
  int32_t MaskBindings = 0;
  for (const TControlDef& D : MainControlTable())
    if (D.Parameter != nullptr && D.Section != nullptr && std::string(D.Section) == "Mask")
      ++MaskBindings;
  EXPECT_EQ(Missing, IsMaskStandIn(Preset.Mask) ? MaskBindings : 0);

  size_t Next = 0;
  for (const TControlDef& D : MainControlTable()) {
    if (D.Parameter == nullptr) continue;
    TControlledParameter* P = FindPresetParameter(Preset, D.Section, D.Parameter);
    if (P == nullptr) continue;
    ASSERT_LT(Next, Bound.size());
    EXPECT_EQ(Bound[Next++], D.Name) << "binding order";
    TController* Control = C.Find(D.Name);
    // Wheels and multi-range bars hook the parameter's OnChange rather than holding a
    // BoundParameter.
    if (D.Kind == TControlKind::ColorWheel || D.Kind == TControlKind::MultiRange)
      EXPECT_TRUE(static_cast<bool>(P->OnChange)) << D.Name;
    else
      EXPECT_EQ(Control->BoundParameter(), P) << D.Name;
  }
  EXPECT_EQ(Next, Bound.size());
}

// Counts the events of a control and of its parameter.
struct TEventCount {
  // Events fired by the control's OnChange.
  int Control = 0;
  // Events fired by the parameter's OnChange.
  int Parameter = 0;
};

TEST(MainControlBinding, BothDirectionsWithoutEventsOnUnchangedValues) {
  TKromelPreset Preset;
  TMainWindowControls C;
  C.LinkControlsToPreset(Preset);

  // Captioned bar and Single parameter.
  auto* Knob = C.Get<TCaptionedScrollBarControl>("TransformExposureKnob");
  auto* Exposure = Param<TControlledParameterSingle>(Preset, "Basic", "Exposure");
  ASSERT_NE(Knob, nullptr);
  ASSERT_NE(Exposure, nullptr);
  TEventCount N;
  Knob->OnChange = [&](void*) { ++N.Control; };
  Knob->SetValue(40);
  // The expected numbers fit a linear map of -100..100 onto 0..1: (40 + 100) / 200 = 0.7, and
  // back, 0.25 x 200 - 100 = -50.
  EXPECT_FLOAT_EQ(Exposure->Value, 0.7f);
  EXPECT_EQ(N.Control, 1);
  Exposure->SetValue(0.25f);
  EXPECT_EQ(Knob->GetValue(), -50);
  // Pushing the parameter value into the knob fires the knob's OnChange at least once.
  EXPECT_GE(N.Control, 2);
  const int AfterLoad = N.Control;
  Knob->SetValue(-50);
  Exposure->SetValue(0.25f);
  EXPECT_EQ(N.Control, AfterLoad) << "an unchanged value fires nothing";

  // Plain bar, reversed.
  auto* Balance = C.Get<TScrollBarControl>("ShadowsHighlightsBalanceScrollBar");
  auto* Threshold = Param<TControlledParameterSingle>(Preset, "ABGrid", "HSThreshold");
  Balance->SetDisplayPosition(100);
  EXPECT_FLOAT_EQ(Threshold->Value, 1.0f);
  Threshold->SetValue(0.25f);
  EXPECT_EQ(Balance->GetDisplayPosition(), -50);

  // Switch, selector and page switch with Integer parameters.
  auto* Proportional = C.Get<TSwitchControl>("Curves2DProportionalGlyphSwitch");
  auto* PropParam = Param<TControlledParameterInteger>(Preset, "2DCurves", "Proportional");
  // The existing handler is the binding, so the wrapper calls it after counting; replacing it
  // outright would stop the value from reaching the switch.
  PropParam->OnChange = [Inner = PropParam->OnChange, &N](const void* S) {
    ++N.Parameter;
    Inner(S);
  };
  // The counts are reset so the switch checks start from zero.
  N = {};
  Proportional->OnChange = [&](void*) { ++N.Control; };
  Proportional->SetState(false);
  EXPECT_EQ(PropParam->Value, 0);
  EXPECT_EQ(N.Control, 1);
  EXPECT_EQ(N.Parameter, 1);
  // The same value sent again from either side must fire neither the control's event nor the
  // parameter's.
  Proportional->SetState(false);
  PropParam->SetValue(0);
  EXPECT_EQ(N.Control, 1);
  EXPECT_EQ(N.Parameter, 1);
  PropParam->SetValue(1);
  EXPECT_TRUE(Proportional->State);
  EXPECT_EQ(N.Control, 2);

  auto* Mode = C.Get<TComboControl>("VolumeModeComboBox");
  auto* ModeParam = Param<TControlledParameterInteger>(Preset, "Volume", "Mode");
  Mode->SetSelectorPosition(3);
  EXPECT_EQ(ModeParam->Value, 3);
  ModeParam->SetValue(1);
  EXPECT_EQ(Mode->SelectorPosition, 1);

  TRadioGroupControl* Pages = C.FindGroup("PagesRadioGroup");
  // Pressing page button 5 turns on the 2D curves, and setting CurvesEnabled back selects button
  // 4.
  Pages->SetButtonSwitchState(5, true);
  EXPECT_EQ(Param<TControlledParameterInteger>(Preset, "2DCurves", "Enabled")->Value, 1);
  Preset.CurvesEnabled->SetValue(1);
  EXPECT_TRUE(Pages->GetButtonSwitchState(4));

  // Colour plate.
  auto* Plate = C.Get<TColorPlateControl>("LogMaximumColorShape");
  // The plate writes the whole colour into the Int32 parameter, and a parameter change sets the
  // plate's Color.
  Plate->SetColor(0x123456);
  EXPECT_EQ(Preset.LogDecoder->MaxColor->Value, 0x123456);
  Preset.LogDecoder->MaxColor->SetValue(77);
  EXPECT_EQ(Plate->Color, 77);

  // Colour wheel and rings edit their parameters in place.
  auto* Wheel = C.Get<TColorWheelControl>("ColorWheelGamma");
  int WheelEvents = 0;
  Wheel->OnChange = [&](void*) { ++WheelEvents; };
  // Setting controller 96 through the list, not through the wheel itself, still reaches the Gamma
  // wheel's point and fires the wheel's event once; the repeated value fires nothing.
  C.Controllers.SetControllerValueSSilent(96, 1.0f);
  EXPECT_EQ(Param<TControlledParameterColorWheel>(Preset, "Curves", "Gamma")->Point.Y, 100);
  EXPECT_EQ(WheelEvents, 1);
  C.Controllers.SetControllerValueSSilent(96, 1.0f);
  EXPECT_EQ(WheelEvents, 1);
  auto* Rings = C.Get<TMultiRangeControl>("RingsMultiRangeScrollBar");
  auto* Ranges = Param<TControlledParameterIntegerArray>(Preset, "Curves", "Ranges");
  Rings->SetDotPosition(1, 600);
  EXPECT_EQ(Ranges->Values[1], 600);
  // The bar reads the array directly, so a write to Values with no SetValue is visible at once.
  Ranges->Values[2] = 900;
  EXPECT_EQ(Rings->GetDotPosition(2), 900);
}

// Each preset has its own controls, so B's values can come only from the stream that CA wrote.
TEST(MainControlBinding, ChunkRoundTripRestoresTheBoundParameters) {
  TKromelPreset A, B;
  TMainWindowControls CA, CB;
  CA.LinkControlsToPreset(A);
  CB.LinkControlsToPreset(B);
  A.Basic->Temperature->SetValue(0.75f);
  A.Volume->LumaMode->SetValue(0);
  A.Master->Smooth->SetValue(1);
  TMemoryStream S;
  CA.Controllers.SaveValuesToStream(S);
  // Saving leaves the stream positioned at its end, so it is rewound before loading.
  S.SetPosition(0);
  ASSERT_TRUE(CB.Controllers.LoadValuesFromStream(S));
  EXPECT_FLOAT_EQ(B.Basic->Temperature->Value, 0.75f);
  EXPECT_EQ(B.Volume->LumaMode->Value, 0);
  EXPECT_EQ(B.Master->Smooth->Value, 1);
}

TEST(DefaultPreset, HoldsTheValuesTheControlsPush) {
  // The preset's creation is kept off stderr, and echoing is switched back on right after.
  DefaultHeadlessSink().EchoToStderr = false;
  std::unique_ptr<TKromelPreset> P = CreateDefaultPreset();
  DefaultHeadlessSink().EchoToStderr = true;
  // 16777215 is 0xFFFFFF, all 24 colour bits set.
  EXPECT_EQ(P->LogDecoder->MaxColor->Value, 16777215);
  struct TSingleCase {
    const char* Section;
    const char* Name;
    float Value;
  };
  // 190 / 350 = 0.542857, which is the ChannelMixerGamma text the XML check below looks for.
  const std::vector<TSingleCase> Singles = {
      {"Basic", "Temperature", 0.5f},     {"Basic", "Tint", 0.5f},
      {"Basic", "Exposure", 0.5f},        {"Basic", "HueTwist", 0.0f},
      {"Basic", "Blacks", 0.5f},          {"Basic", "DynamicRange", 0.5f},
      {"Clipping", "HighlightRecovery", 1.0f}, {"Clipping", "ColorRecovery", 0.0f},
      {"ChannelMixer", "Lighten", 0.5f},  {"ChannelMixer", "ChannelMixerGamma", 190.0f / 350.0f},
      {"ChannelMixer", "SaturationLimit", 1.0f}, {"ChannelMixer", "OffsetR", 0.5f},
      {"Volume", "Gamma", 190.0f / 350.0f}, {"Volume", "Limit", 1.0f},
      {"ABGrid", "Brightness", 0.5f},     {"ABGrid", "HSThreshold", 0.5f},
      {"CLGrid", "GridRotation", 0.5f},   {"ModelSaturation", "Saturation", 0.5f},
      {"RGBContrast", "Contrast", 0.5f},  {"RGBContrast", "Pivot", 0.5f},
      {"Curves", "RGBDepth", 0.5f},       {"Curves", "HueRotation", 0.5f},
      {"Curves", "RGBGamutExtension", 0.5f}, {"2DCurves", "Blend", 0.5f},
      {"ExternalLUT", "Blend", 0.75f},    {"Master", "Blend", 0.75f},
      {"Master", "Luminance", 0.75f},     {"Master", "Hue", 0.75f},
      {"Master", "Saturation", 0.75f},
  };
  for (const TSingleCase& Case : Singles) {
    auto* S = Param<TControlledParameterSingle>(*P, Case.Section, Case.Name);
    ASSERT_NE(S, nullptr) << Case.Section << "." << Case.Name;
    EXPECT_FLOAT_EQ(S->Value, Case.Value) << Case.Section << "." << Case.Name;
  }
  struct TIntCase {
    const char* Section;
    const char* Name;
    int32_t Value;
  };
  const std::vector<TIntCase> Integers = {
      {"ChannelMixer", "AutoGamma", 1}, {"ChannelMixer", "LumaMode", 1},
      {"Volume", "LumaMode", 2},        {"ABGrid", "AffectShadows", 1},
      {"ABGrid", "AffectHighlights", 1}, {"2DCurves", "Proportional", 1},
      {"2DCurves", "RGEnabled", 1},     {"2DCurves", "RBEnabled", 1},
      {"2DCurves", "GBEnabled", 1},     {nullptr, "ColorModel", 10},
      {nullptr, "MaskDestination", 0},  {nullptr, "ExternalLUTPosition", 0},
      {nullptr, "CurvesEnabled", 0},    {"LogDecoder", "InputLog", 0},
  };
  for (const TIntCase& Case : Integers) {
    auto* I = Param<TControlledParameterInteger>(*P, Case.Section, Case.Name);
    ASSERT_NE(I, nullptr) << Case.Name;
    EXPECT_EQ(I->Value, Case.Value) << Case.Name;
  }
  // The bindings are gone with the controls.
  EXPECT_FALSE(static_cast<bool>(P->Basic->Exposure->OnChange));

  std::string Text;
  P->SaveToXML(Text);
  // Single values are written with six decimals, so 0.0 appears as 0.000000.
  for (const char* Line : {"<MaxColor>16777215</MaxColor>", "<ColorRecovery>0.000000</ColorRecovery>",
                           "<ChannelMixerGamma>0.542857</ChannelMixerGamma>",
                           "<Proportional>1</Proportional>", "<ColorModel>10</ColorModel>"})
    EXPECT_NE(Text.find(Line), std::string::npos) << Line;
}

}  // namespace
}  // namespace kromel

namespace kromel {
namespace {

// The units limit their parameters to the ranges of the controls bound to
// them: a bar's normalised 0..1, a switch's 0..1, a selector's positions,
// a colour plate's 24 bits.
TEST(MainControlTable, ParameterRangesAreTheControlsRanges) {
  // No controls are linked here, so any limits come from the units themselves.
  TKromelPreset Preset;
  for (const TControlDef& D : MainControlTable()) {
    if (D.Parameter == nullptr) continue;
    SCOPED_TRACE(D.Name);
    TControlledParameter* P = FindPresetParameter(Preset, D.Section, D.Parameter);
    if (P == nullptr) continue;  // a mask stand-in
    if (auto* S = dynamic_cast<TControlledParameterSingle*>(P)) {
      EXPECT_EQ(S->MinValue, 0.0f);
      EXPECT_EQ(S->MaxValue, 1.0f);
      continue;
    }
    auto* I = dynamic_cast<TControlledParameterInteger*>(P);
    if (I == nullptr) continue;  // wheels and ranges
    EXPECT_EQ(I->MinValue, 0);
    switch (D.Kind) {
      case TControlKind::Switch:
      case TControlKind::ButtonSwitch: EXPECT_EQ(I->MaxValue, 1); break;
      case TControlKind::ColorPlate: EXPECT_EQ(I->MaxValue, 0xFFFFFF); break;
      case TControlKind::Selector:
        // The input log list ends in a command ("Load Custom 1DLUT"), no value.
        if (D.Items != nullptr && std::string(D.Items).find("Load Custom 1DLUT") != std::string::npos)
          EXPECT_EQ(I->MaxValue, D.ModesCount - 2);
        else
          EXPECT_EQ(I->MaxValue, D.ModesCount - 1);
        break;
      // A Single is handled above, so an Integer parameter reaching this branch sits under a bar.
      default: ADD_FAILURE() << "integer under a bar";
    }
  }
}

// Mended: a switch given 2 (as a text preset may hold) was shown off and
// wrote 0 back to its parameter.
TEST(MainControlBinding, SwitchGivenTwoIsOn) {
  TKromelPreset Preset;
  TMainWindowControls C;
  C.LinkControlsToPreset(Preset);
  auto* Switch = C.Get<TSwitchControl>("Curves2DProportionalGlyphSwitch");
  ASSERT_NE(Switch, nullptr);
  Switch->SetState(false);
  // Any value above 0 turns the switch on, and it then writes a nonzero value back.
  Switch->SetControllerValue(2);
  EXPECT_TRUE(Switch->State);
  EXPECT_GT(Preset.Curves2D->Proportional->Value, 0);
}

}  // namespace
}  // namespace kromel
