/*
 * Checks the controller registry: how numbered controls are registered from a control tree, how
 * their values are saved to and loaded from a CtrV chunk, how the controller map is saved and
 * loaded, and how isolation and silent sets behave. The fixture empties the headless message sink
 * and stops its echo before each test, so tests can assert the exact error text; TearDown turns
 * the echo back on. Le32, LeF and Chunk build byte streams by hand (tag, little-endian size and
 * count, then float values), so the tests can feed well-formed and malformed chunks alike.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "controls/controller.h"
#include "controls/multi_value_controls.h"
#include "controls/scroll_bar_controls.h"
#include "controls/switch_controls.h"
#include "platform/message_sink.h"

namespace kromel {
namespace {

// Messages shown during the test, not echoed.
class RegistryTest : public ::testing::Test {
protected:
  // Clearing first means every message count in a test starts from zero.
  void SetUp() override {
    DefaultHeadlessSink().Clear();
    DefaultHeadlessSink().EchoToStderr = false;
  }
  void TearDown() override { DefaultHeadlessSink().EchoToStderr = true; }
  static std::vector<std::string> Messages() { return DefaultHeadlessSink().Messages(); }

  // Writes V lowest byte first, so 8 becomes the bytes 08 00 00 00.
  static std::string Le32(uint32_t V) {
    std::string S(4, '\0');
    for (int I = 0; I < 4; ++I) S[static_cast<size_t>(I)] = static_cast<char>((V >> (8 * I)) & 0xFF);
    return S;
  }
  // memcpy reads the float's bit pattern without a pointer cast, and Le32 then lays it out in
  // little-endian order.
  static std::string LeF(float F) {
    uint32_t U;
    std::memcpy(&U, &F, 4);
    return Le32(U);
  }
  // Size is written as given rather than computed, so a chunk can lie about its length; in a
  // well-formed chunk it is 4 + 4 * Count, covering the count field and the values, as in 8 for
  // one value.
  static std::string Chunk(int32_t Size, int32_t Count, const std::vector<float>& Values) {
    std::string S = "CtrV" + Le32(static_cast<uint32_t>(Size)) + Le32(static_cast<uint32_t>(Count));
    for (float V : Values) S += LeF(V);
    return S;
  }
};

// A plain value control: value 0..1 stored as is.
class TPlainControl : public TController {
public:
  using TController::TController;
  // Starting at 0.25 lets a test see whether a load touched the value.
  float V = 0.25f;
  float GetControllerValueS() const override { return V; }
  void SetControllerValueS(float X) override { V = X; }
};

// Even an empty registry writes a count of 1 and one value, the NaN pattern, for 16 bytes in all:
// tag, size, count and value.
TEST_F(RegistryTest, EmptyRegistryWritesOneNaNInSixteenBytes) {
  TControllersArray R;
  TMemoryStream S;
  R.SaveValuesToStream(S);
  EXPECT_EQ(S.Bytes(), "CtrV" + Le32(8) + Le32(1) + Le32(0xFFC00000u));
}

// Numbers 2 and 4 give a used count of 5 (slots 0..4). Slots 0, 1 and 3 hold nothing and save the
// NaN pattern, A saves 0.25, and the wheel at the top slot saves only its first sub-value: X 50
// comes out as 0.75.
TEST_F(RegistryTest, MultiValueControlAtTheTopWritesOnlyItsFirstValue) {
  TControllersArray R;
  TPlainControl A("A");
  A.SetControllerNumber(2);
  TColorWheelControl W("W", "Wheel");
  W.SetControllerNumber(4);
  W.OwnDot = {50, -100, 0, 64};
  TControlNode Form;
  Form.AddChild(&A);
  Form.AddChild(&W);
  R.RegisterControls(Form);
  ASSERT_EQ(R.GetUsedCount(), 5);
  TMemoryStream S;
  R.SaveValuesToStream(S);
  const std::string Expected = "CtrV" + Le32(24) + Le32(5) + Le32(0xFFC00000u) + Le32(0xFFC00000u) +
                               LeF(0.25f) + Le32(0xFFC00000u) + LeF(0.75f);
  EXPECT_EQ(S.Bytes(), Expected);

  // Sub-values of the wheel round-trip through a longer chunk.
  TMemoryStream In(Chunk(4 + 4 * 7, 7, {0, 0, 0.5f, 0, 0.25f, 1.0f, 0.75f}));
  ASSERT_TRUE(R.LoadValuesFromStream(In));
  EXPECT_EQ(W.OwnDot.X, -50);
  EXPECT_EQ(W.OwnDot.Y, 100);
  EXPECT_EQ(W.OwnDot.Brightness, 64);
  EXPECT_FLOAT_EQ(A.V, 0.5f);
  // The whole chunk, including the slots past the used count of 5, is consumed.
  EXPECT_EQ(In.Position(), In.Size());
}

// A NaN leaves A as it was; B and the wheel are isolated, so none of their slots, including the
// wheel's three, take 0.9. C at 9 lies past the count of 6. The trailing tail is left unread, so
// the stream stops 4 bytes before its end.
TEST_F(RegistryTest, LoadSkipsIsolatedNaNAndNumbersAboveTheCount) {
  TControllersArray R;
  TPlainControl A("A"), B("B"), C("C");
  TColorWheelControl W("W");
  A.SetControllerNumber(1);
  B.SetControllerNumber(2);
  C.SetControllerNumber(9);
  W.SetControllerNumber(3);
  W.Isolate = true;
  TControlNode Form;
  for (TControlNode* N : std::vector<TControlNode*>{&A, &B, &C, &W}) Form.AddChild(N);
  R.RegisterControls(Form);
  // Isolation is set after registration, and LoadedValue is primed so the test can show that an
  // isolated control does not record a loaded value either.
  B.Isolate = true;
  B.LoadedValue = 7;
  const float NaN = std::numeric_limits<float>::quiet_NaN();
  TMemoryStream In(Chunk(4 + 4 * 6, 6, {0.1f, NaN, 0.9f, 0.9f, 0.9f, 0.9f}) + "tail");
  ASSERT_TRUE(R.LoadValuesFromStream(In));
  EXPECT_FLOAT_EQ(A.V, 0.25f) << "NaN keeps the value";
  EXPECT_FLOAT_EQ(B.V, 0.25f);
  EXPECT_EQ(B.LoadedValue, 7) << "isolated: LoadedValue unchanged";
  EXPECT_EQ(W.OwnDot.X, 0);
  EXPECT_EQ(W.OwnDot.Y, 0);
  EXPECT_EQ(W.OwnDot.Brightness, 0) << "every sub-value of an isolated wheel kept";
  EXPECT_FLOAT_EQ(C.V, 0.25f) << "above the chunk's count";
  EXPECT_EQ(In.Position(), In.Size() - 4);
  EXPECT_TRUE(Messages().empty());
}

// Every rejected chunk must return false, rewind the stream to 0, post exactly one message and
// leave Z at number 1499 unchanged; accepted chunks post nothing. Either way, the map entry primed
// to 3 must come back cleared.
TEST_F(RegistryTest, HostileChunksFailCleanly) {
  const float One = 1.0f;
  struct TCase {
    const char* Name;
    std::string Bytes;
    bool Loads;
    int64_t EndPosition;  // -1: back at the start
  };
  // 1600 values against the last usable number 1499: the extra values are read past but dropped,
  // so the stream still ends at the chunk's end.
  std::string Big = Chunk(4 + 4 * 1600, 1600, std::vector<float>(1600, One));
  const std::vector<TCase> Cases = {
      {"wrong tag", "CtrX" + Le32(8) + Le32(1) + LeF(One), false, -1},
      {"short tag", "Ctr", false, -1},
      {"no size", "CtrV", false, -1},
      {"no count", "CtrV" + Le32(8), false, -1},
      {"negative size", Chunk(-8, 1, {One}), false, -1},
      {"negative count", Chunk(8, -1, {One}), false, -1},
      {"count beyond size", Chunk(8, 3, {One, One, One}), false, -1},
      {"size beyond stream", Chunk(4 + 4 * 100, 100, {One}), false, -1},
      {"huge count", Chunk(8, 0x7FFFFFFF, {One}), false, -1},
      {"numbers past 1499 dropped", Big, true, static_cast<int64_t>(Big.size())},
      {"padding after values", Chunk(16, 1, {One, One, One}), true, 24},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    DefaultHeadlessSink().Clear();
    TControllersArray R;
    TPlainControl A("A");
    A.SetControllerNumber(0);
    A.SetControllersArray(&R);
    TPlainControl Z("Z");
    Z.SetControllerNumber(1499);
    Z.SetControllersArray(&R);
    // Priming a map entry shows that loading values clears the controller map even when the load
    // fails.
    R.ControllerMap[5] = 3;
    TMemoryStream In(Case.Bytes);
    EXPECT_EQ(R.LoadValuesFromStream(In), Case.Loads);
    EXPECT_EQ(In.Position(), Case.EndPosition < 0 ? 0 : Case.EndPosition);
    EXPECT_EQ(R.ControllerMap[5], 0) << "the map is cleared in every case";
    if (Case.Loads) {
      EXPECT_TRUE(Messages().empty());
    } else {
      EXPECT_FLOAT_EQ(Z.V, 0.25f);
      ASSERT_EQ(Messages().size(), 1u);
      EXPECT_EQ(Messages()[0],
                "Error loading controller values from stream - Preset is probably corrupt!");
    }
  }
}

// The walk reaches A inside Panel before B, so A takes number 5 and B gets the error message, no
// matter which control was numbered first. Zero and Far are refused silently: only one message is
// posted.
TEST_F(RegistryTest, RegistrationRules) {
  TControllersArray R;
  TPlainControl Zero("Zero"), A("A", "Cap A"), B("B", "Cap B"), Far("Far");
  B.SetControllerNumber(5);
  A.SetControllerNumber(5);
  Far.SetControllerNumber(2000);
  TControlNode Form, Panel;
  Form.AddChild(&Zero);
  Form.AddChild(&Panel);
  Panel.AddChild(&A);
  Form.AddChild(&B);
  Form.AddChild(&Far);
  R.RegisterControls(Form);
  EXPECT_EQ(R.At(0), nullptr) << "number 0 is never registered";
  EXPECT_EQ(Zero.ControllersArray(), nullptr);
  EXPECT_EQ(R.At(5), &A);
  EXPECT_EQ(B.ControllersArray(), nullptr);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0],
            "TController: Can't register B (TController) in ControllersArray: Controller 5 "
            "already registered for A (Cap A)");
  EXPECT_EQ(Far.ControllersArray(), nullptr) << "a number without a slot is ignored";

  // A registered control moves with its number, taking a slot over silently.
  TPlainControl C("C");
  // Renumbering a registered control moves its slot: A leaves 5 and takes 7 over from C without a
  // message, and when C later moves to 8 it leaves 7 alone because that slot no longer holds C.
  C.SetControllerNumber(7);
  C.SetControllersArray(&R);
  A.SetControllerNumber(7);
  EXPECT_EQ(R.At(5), nullptr);
  EXPECT_EQ(R.At(7), &A);
  C.SetControllerNumber(8);
  EXPECT_EQ(R.At(7), &A) << "the old slot is cleared only while it holds the control";
  EXPECT_EQ(R.At(8), &C);
  EXPECT_EQ(Messages().size(), 1u);
  {
    // D is destroyed at the end of the block, so its slot must be empty afterwards.
    TPlainControl D("D");
    D.SetControllerNumber(9);
    D.SetControllersArray(&R);
    EXPECT_EQ(R.At(9), &D);
  }
  EXPECT_EQ(R.At(9), nullptr) << "destruction leaves the registry";
}

// Each entry is number, name and caption in brackets, then a tab, with entries separated by a
// newline and a carriage return; a three-value control shows its span 6..8. Each call rewrites
// Text rather than appending to it.
TEST_F(RegistryTest, DumpListsNumbersNamesAndCaptions) {
  TControllersArray R;
  TPlainControl A("Knob", "Temp.");
  A.SetControllerNumber(4);
  A.SetControllersArray(&R);
  std::string Text;
  R.DumpToText(Text);
  EXPECT_EQ(Text, "4:Knob(Temp.)\t\n\r");
  TMultiRangeControl M("Rings", 3);
  M.SetControllerNumber(6);
  M.SetControllersArray(&R);
  R.DumpToText(Text);
  EXPECT_EQ(Text, "4:Knob(Temp.)\t\n\r6..8:Rings()\t");
}

// The saved map is an 8-byte head plus 4 bytes for each of 1500 entries, whatever values they
// hold.
TEST_F(RegistryTest, ControllerMapRoundTripAndBounds) {
  TControllersArray R;
  R.ControllerMap[3] = 10;
  R.ControllerMap[4] = 10;
  TMemoryStream S;
  R.SaveControllerMapToStream(S);
  EXPECT_EQ(S.Size(), 8 + 4 * 1500);

  TPlainControl A("A"), B("B");
  A.SetControllerNumber(3);
  B.SetControllerNumber(4);
  A.SetControllersArray(&R);
  B.SetControllersArray(&R);
  S.SetPosition(0);
  TControllersArray L;
  // Moving A and B to registry L removes them from R, as the next check shows.
  A.SetControllersArray(&L);
  B.SetControllersArray(&L);
  EXPECT_EQ(R.At(3), nullptr) << "a control moving to another registry leaves the old one";
  ASSERT_TRUE(L.LoadControllerMapFromStream(S));
  EXPECT_EQ(L.ControllerMapIndex[10], 4) << "a later number wins";
  // Numbers 3 and 4 both map to 10, so the value 127 reaches both A and B and sets each to 1.0,
  // even though the index keeps only the later number.
  L.ApplyMappedControl(10, 127);
  EXPECT_FLOAT_EQ(A.V, 1.0f);
  EXPECT_FLOAT_EQ(B.V, 1.0f);

  // Entries outside 1..4095 stay out of the map; a short or negative count
  // fails with the stream back at the start.
  TMemoryStream Odd("MCtr" + Le32(3) + Le32(5000) + Le32(static_cast<uint32_t>(-4)) + Le32(9));
  // The count of 3 gives 5000, -4 and 9 for entries 0..2; only entry 2 falls inside 1..4095 and is
  // kept.
  ASSERT_TRUE(L.LoadControllerMapFromStream(Odd));
  EXPECT_EQ(L.ControllerMap[0], 0);
  EXPECT_EQ(L.ControllerMap[1], 0);
  EXPECT_EQ(L.ControllerMap[2], 9);
  // A negative count, a count of 4 with one entry, and a wrong tag: each fails with one message
  // and the stream rewound.
  for (const std::string& Bad : {"MCtr" + Le32(static_cast<uint32_t>(-1)),
                                 "MCtr" + Le32(4) + Le32(1), std::string("XCtr") + Le32(0)}) {
    DefaultHeadlessSink().Clear();
    TMemoryStream In(Bad);
    EXPECT_FALSE(L.LoadControllerMapFromStream(In));
    EXPECT_EQ(In.Position(), 0);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Error loading controllers from stream - Preset is probably corrupt!");
  }
}

TEST_F(RegistryTest, IsolationWalkersAndSilentSets) {
  TPlainControl A("A"), Deep("Deep");
  TControlNode Master, Sub;
  Master.AddChild(&A);
  Master.AddChild(&Sub);
  Sub.AddChild(&Deep);
  Deep.Isolate = true;
  // SetControlsIsolate gives the direct children the flag and clears it on deeper levels, so Deep
  // ends up false.
  SetControlsIsolate(Master, true);
  EXPECT_TRUE(A.Isolate);
  EXPECT_FALSE(Deep.Isolate) << "levels below the direct children get False";
  ClearControlsIsolate(Master);
  EXPECT_FALSE(A.Isolate);

  // A switch bound to a parameter reports isolation when the parameter is isolated, even though
  // its own flag is clear.
  TControlledParameterInteger P(nullptr, "P", 0);
  TSwitchControl S("S");
  S.ConnectToParameter(&P);
  P.Isolate = true;
  EXPECT_TRUE(S.GetIsolate()) << "the bound parameter's flag counts";

  TControllersArray R;
  S.SetControllerNumber(2);
  S.SetControllersArray(&R);
  // While the switch reports isolation the silent set is ignored; once the parameter is no longer
  // isolated it sets the state and fires OnSilentChange once, without writing to the parameter.
  R.SetControllerValueSSilent(2, 1.0f);
  EXPECT_FALSE(S.State);
  P.Isolate = false;
  int Silent = 0;
  S.OnSilentChange = [&](void*) { ++Silent; };
  R.SetControllerValueSSilent(2, 1.0f);
  EXPECT_TRUE(S.State);
  EXPECT_EQ(Silent, 1);
  EXPECT_EQ(P.Value, 0) << "a silent set writes no parameter";
}

}  // namespace
}  // namespace kromel
