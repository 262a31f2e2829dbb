#include "params/composite_parameters.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "support/test_support.h"

namespace kromel {
namespace {

TEST(CompositeParameters, CreationAndTextElements) {
  TSectionPreset Section(nullptr, "S");
  auto* Curve = new TControlledParameterCurve(&Section.Children, "Master", cdtDiagonal);
  auto* Grid = new TControlledParameterGrid(&Section.Children, "RB", 2, 3, 0, 1000, 0, 1000);
  auto* Ranges = new TControlledParameterIntegerArray(&Section.Children, "Ranges", 3);
  auto* Wheel = new TControlledParameterColorWheel(&Section.Children, "Gain");
  EXPECT_EQ(Section.GetCount(), 4);
  EXPECT_EQ(Curve->Curve.Name, "Master");
  EXPECT_EQ(Curve->Curve.NumDots, 2);
  EXPECT_EQ(Grid->Grid.Cols(), 2);
  EXPECT_EQ(Grid->Grid.Rows(), 3);
  EXPECT_EQ(Grid->Grid.Dots[1][0].X, 1000);
  EXPECT_EQ(Ranges->Values, (std::vector<int32_t>{0, 500, 1000}));
  int Calls = 0;
  Ranges->OnChange.Add(&Calls, [&](const void*) { ++Calls; });
  Ranges->SetValue(1, 500);
  Ranges->SetValue(7, 1);
  EXPECT_EQ(Calls, 1);  // every store notifies, even an unchanged value
  EXPECT_EQ(Ranges->GetValue(7), 0);

  Curve->Curve.NumDots = 3;
  Curve->Curve.Dot(0) = {0, 0, 0};
  Curve->Curve.Dot(1) = {8192, 20000, 0};
  Curve->Curve.Dot(2) = {16384, 32767, 0};
  std::string Text;
  Curve->SaveToXML(Text);
  EXPECT_EQ(Text,
            "<curve name=\"Master\" points=\"3\">\n<pointx>0</pointx>\n<pointy>0</pointy>\n"
            "<pointx>8192</pointx>\n<pointy>20000</pointy>\n<pointx>16384</pointx>\n"
            "<pointy>32767</pointy>\n</curve>\n");
  Ranges->SaveToXML(Text);
  EXPECT_EQ(Text,
            "<integers name=\"Ranges\" points=\"3\">\n<value0>0</value0>\n<value1>500</value1>\n"
            "<value2>1000</value2>\n</integers>\n");
  Wheel->Point.X = 3;
  Wheel->Point.Y = -4;
  Wheel->Point.Brightness = 5;
  Wheel->SaveToXML(Text);
  EXPECT_EQ(Text,
            "<colorwheel name=\"Gain\">\n<x>3</x>\n<y>-4</y>\n<brightness>5</brightness>\n"
            "</colorwheel>\n");
  Grid->SaveToXML(Text);
  // Column-major: the fourth dot (k = 3) is column 1, row 0.
  EXPECT_EQ(Text.rfind("<grid name=\"RB\" colcount=\"2\" rowcount=\"3\" circular=\"0\">\n", 0), 0u);
  size_t At = 0;
  for (int K = 0; K < 4; ++K) At = Text.find("<pointx>", At + 1);
  EXPECT_EQ(Text.substr(At, 20), "<pointx>1000</pointx");
}

using testing::CapturedErrors;
using testing::TErrorCapture;

int Count(const std::string& Text, char C) { return int(std::count(Text.begin(), Text.end(), C)); }

TEST(CompositeParameters, CurveTextRoundTrip) {
  TSectionPreset Section(nullptr, "S");
  auto* Source = new TControlledParameterCurve(&Section.Children, "Red", cdtDiagonal);
  auto* Target = new TControlledParameterCurve(&Section.Children, "Red2", cdtHorizontalMiddle);
  Source->Curve.NumDots = 3;
  Source->Curve.Dot(0) = {0, 0, 0};
  Source->Curve.Dot(1) = {8192, 20000, 0};
  Source->Curve.Dot(2) = {16384, 32767, 0};
  std::string Text;
  Source->SaveToXML(Text);
  EXPECT_EQ(Count(Text, '\n'), 8);
  void* Sender = nullptr;
  Target->Curve.OnChange = [&](void* S) { Sender = S; };
  Target->Curve.GetValueS(100);  // a valid spline that the load must drop
  ASSERT_TRUE(Target->LoadFromXML(Text));
  EXPECT_EQ(Sender, &Target->Curve);
  ASSERT_EQ(Target->Curve.NumDots, 3);
  EXPECT_EQ(Target->Curve.Dot(1).X, 8192);
  EXPECT_EQ(Target->Curve.Dot(1).Y, 20000);
  EXPECT_EQ(Target->Curve.Dot(2).Y, 32767);
  EXPECT_FALSE(Target->Curve.SplineValid);
  EXPECT_EQ(Target->Curve.GetValue(16384), 32767);
  // Fewer values than the count: the missing ones read as 0.
  ASSERT_TRUE(Target->LoadFromXML("<curve name=\"Red2\" points=\"2\">\n<pointx>5</pointx>\n"
                                  "<pointy>7</pointy>\n</curve>\n"));
  EXPECT_EQ(Target->Curve.Dot(0).Y, 7);
  EXPECT_EQ(Target->Curve.Dot(1).X, 0);
  // An absent element keeps the curve and lets the section read on.
  EXPECT_TRUE(Target->LoadFromXML(""));
  EXPECT_EQ(Target->Curve.NumDots, 2);
}

// A dot's flags (its straight segment) ride in the start tag, written only
// when a dot has one; a list that is absent or not one whole number per dot
// clears them, so an old text reads as before whatever the curve held.
TEST(CompositeParameters, CurveDotFlagsRoundTripInTheStartTag) {
  TSectionPreset Section(nullptr, "S");
  auto* Source = new TControlledParameterCurve(&Section.Children, "Master", cdtDiagonal);
  auto* Target = new TControlledParameterCurve(&Section.Children, "Master2", cdtDiagonal);
  Source->Curve.NumDots = 3;
  Source->Curve.Dot(0) = {0, 0, 1};
  Source->Curve.Dot(1) = {8192, 20000, 0};
  Source->Curve.Dot(2) = {16384, 32767, 0};
  Source->Curve.SplineValid = false;  // the dots were set by hand
  std::string Saved;
  Source->SaveToXML(Saved);
  ASSERT_EQ(Saved.rfind("<curve name=\"Master\" points=\"3\" flags=\"1,0,0\">\n", 0), 0u);
  const std::string Body = Saved.substr(Saved.find('>') + 1);
  struct TCase {
    const char* Name;
    std::string Attribute;
    std::vector<int32_t> Flags;  // read
  };
  const TCase Cases[] = {
      {"saved", " flags=\"1,0,0\"", {1, 0, 0}},
      {"every dot", " flags=\"1,1,0\"", {1, 1, 0}},
      {"absent", "", {0, 0, 0}},
      {"too few", " flags=\"1,1\"", {0, 0, 0}},
      {"too many", " flags=\"1,1,1,1\"", {0, 0, 0}},
      {"no number", " flags=\"1,x,0\"", {0, 0, 0}},
      {"empty", " flags=\"\"", {0, 0, 0}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    for (int32_t I = 0; I < 3; ++I) Target->Curve.Dot(I).Flags = 1;
    ASSERT_TRUE(Target->LoadFromXML("<curve name=\"Master2\" points=\"3\"" + C.Attribute + ">" + Body));
    ASSERT_EQ(Target->Curve.NumDots, 3);
    EXPECT_EQ(Target->Curve.Dot(1).Y, 20000);
    EXPECT_EQ(std::vector<int32_t>({Target->Curve.Dot(0).Flags, Target->Curve.Dot(1).Flags, Target->Curve.Dot(2).Flags}),
              C.Flags);
  }
  // The straight segment reads back: the curve gives the values it gave.
  ASSERT_TRUE(Target->LoadFromXML("<curve name=\"Master2\" points=\"3\" flags=\"1,0,0\">" + Body));
  for (int32_t X : {1000, 4096, 6000, 12000}) EXPECT_EQ(Target->Curve.GetValue(X), Source->Curve.GetValue(X)) << X;
}

TEST(CompositeParameters, CurveCountsOutsideTheModelAreRefused) {
  TSectionPreset Section(nullptr, "S");
  auto* Curve = new TControlledParameterCurve(&Section.Children, "Red", cdtDiagonal);
  for (const char* Points : {"points=\"0\"", "", "points=\"-3\"", "points=\"132\"",
                             "points=\"99999999999\"", "points=\"x\""}) {
    SCOPED_TRACE(Points);
    TErrorCapture Capture;
    const std::string Text = std::string("<curve name=\"Red\" ") + Points +
                             ">\n<pointx>5</pointx>\n<pointy>7</pointy>\n</curve>\n";
    EXPECT_FALSE(Curve->LoadFromXML(Text));
    ASSERT_EQ(CapturedErrors().size(), 1u);
    EXPECT_EQ(CapturedErrors()[0], "Error parsing curve from XML: " + Text);
    EXPECT_EQ(Curve->Curve.NumDots, 2);
    EXPECT_EQ(Curve->Curve.Dot(1).X, 16384);
  }
  // The full capacity is accepted.
  std::string Full = "<curve name=\"Red\" points=\"131\">\n";
  for (int I = 0; I < 131; ++I)
    Full += "<pointx>" + std::to_string(I * 100) + "</pointx>\n<pointy>1</pointy>\n";
  EXPECT_TRUE(Curve->LoadFromXML(Full + "</curve>\n"));
  EXPECT_EQ(Curve->Curve.NumDots, 131);
  EXPECT_EQ(Curve->Curve.Dot(130).X, 13000);
}

// Mended: a dot value "1e999", "1.9" or "0x10" read as its leading digits.
// A dot has no default, so the curve is refused as for a bad count (the
// preset loader then loads nothing of the file).
TEST(CompositeParameters, CurveDotValuesThatAreNoWholeNumberOnTheScalesAreRefused) {
  TControlledParameterCurve Curve(nullptr, "Red", cdtDiagonal);
  const auto Text = [](const std::string& X, const std::string& Y) {
    return "<curve name=\"Red\" points=\"2\">\n<pointx>0</pointx>\n<pointy>0</pointy>\n<pointx>" + X +
           "</pointx>\n<pointy>" + Y + "</pointy>\n</curve>\n";
  };
  for (const char* Bad : {"1e999", "-inf", "nan", "1.9", "0x10", "abc", "-2147483649", "99999999999999999999",
                          "1.7e308", ""}) {
    SCOPED_TRACE(Bad);
    for (const std::string& T : {Text(Bad, "100"), Text("100", Bad)}) {
      TErrorCapture Capture;
      EXPECT_FALSE(Curve.LoadFromXML(T));
      EXPECT_EQ(CapturedErrors(), std::vector<std::string>{"Error parsing curve from XML: " + T});
      EXPECT_EQ(Curve.Curve.Dot(1).X, 16384);
    }
  }
  TErrorCapture Capture;
  EXPECT_FALSE(Curve.LoadFromXML(Text("16385", "0")));
  EXPECT_FALSE(Curve.LoadFromXML(Text("0", "32768")));
  // Whole numbers in any spelling, negative values for curves that take them.
  ASSERT_TRUE(Curve.LoadFromXML(Text("+16384.0", "-32767")));
  EXPECT_EQ(Curve.Curve.Dot(1).X, 16384);
  EXPECT_EQ(Curve.Curve.Dot(1).Y, -32767);
}

TEST(CompositeParameters, GridTextRoundTripIsColumnMajor) {
  TSectionPreset Section(nullptr, "S");
  auto* Source = new TControlledParameterGrid(&Section.Children, "RB", 2, 3, 0, 1000, 0, 1000);
  auto* Target = new TControlledParameterGrid(&Section.Children, "RB", 4, 4, 0, 1000, 0, 1000);
  Source->Grid.Dots[1][0] = {};
  Source->Grid.Dots[1][0].X = 777;
  Source->Grid.Dots[1][0].Y = 11;
  Source->Grid.Dots[1][0].Z = -5;
  Source->Grid.Dots[1][0].Pinned = true;
  Source->Grid.PinAll();
  std::string Text;
  Source->SaveToXML(Text);
  EXPECT_EQ(Count(Text, '\n'), 2 + 6 * 4);
  int Changes = 0;
  Target->Grid.OnChange = [&](void* S) { Changes += S == &Target->Grid; };
  ASSERT_TRUE(Target->LoadFromXML(Text));
  EXPECT_EQ(Changes, 1);
  ASSERT_EQ(Target->Grid.Cols(), 2);
  ASSERT_EQ(Target->Grid.Rows(), 3);
  EXPECT_EQ(Target->Grid.Dots[1][0].X, 777);  // k = 3: column 1, row 0
  EXPECT_EQ(Target->Grid.Dots[1][0].Z, -5);
  std::string Again;
  Target->SaveToXML(Again);
  EXPECT_EQ(Again, Text);
}

TEST(CompositeParameters, GridCountsAreCheckedBeforeAnythingChanges) {
  struct TCase {
    const char* Counts;
    const char* Message;
  };
  const TCase Cases[] = {
      {"colcount=\"0\" rowcount=\"2\"", "Error parsing Grid from XML: "},
      {"rowcount=\"2\"", "Error parsing Grid from XML: "},
      {"colcount=\"257\" rowcount=\"2\"", "Error parsing Grid from XML: "},
      {"colcount=\"2000000000\" rowcount=\"2000000000\"", "Error parsing Grid from XML: "},
      {"colcount=\"2\"", "Error parsing Grid rows from XML: "},
      {"colcount=\"2\" rowcount=\"-1\"", "Error parsing Grid rows from XML: "},
      {"colcount=\"2\" rowcount=\"300\"", "Error parsing Grid rows from XML: "},
  };
  TSectionPreset Section(nullptr, "S");
  auto* Grid = new TControlledParameterGrid(&Section.Children, "AL", 5, 4, 0, 1000, 0, 1000);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Counts);
    TErrorCapture Capture;
    const std::string Text = std::string("<grid name=\"AL\" ") + C.Counts +
                             " circular=\"0\">\n<pointx>1</pointx>\n</grid>\n";
    EXPECT_FALSE(Grid->LoadFromXML(Text));
    ASSERT_EQ(CapturedErrors().size(), 1u);
    EXPECT_EQ(CapturedErrors()[0], C.Message + Text);
    EXPECT_EQ(Grid->Grid.Cols(), 5);
    EXPECT_EQ(Grid->Grid.Rows(), 4);
  }
  // Fewer dots than the counts promise: the grid takes the new size, the
  // missing dots read as 0 and unpinned.
  ASSERT_TRUE(Grid->LoadFromXML("<grid name=\"AL\" colcount=\"3\" rowcount=\"3\">\n"
                                "<pointpinned>1</pointpinned>\n<pointx>9</pointx>\n</grid>\n"));
  EXPECT_EQ(Grid->Grid.Cols(), 3);
  EXPECT_EQ(Grid->Grid.Rows(), 3);
  EXPECT_TRUE(Grid->Grid.Dots[0][0].Pinned);
  EXPECT_EQ(Grid->Grid.Dots[0][0].X, 9);
  EXPECT_FALSE(Grid->Grid.Dots[2][2].Pinned);
}

// A grid whose defaults are its regular layout takes the layout a text
// states, at the ranges that go with it, and is laid out afresh for another
// shape; a text without the attribute keeps the layout, and a grid of
// defaults of its own keeps layout, ranges and defaults.
TEST(CompositeParameters, ARegularGridTakesTheLayoutTheTextStates) {
  struct TCase {
    const char* Name;
    bool Regular;
    const char* Layout;  // the start tag's attribute
    int32_t Size;
    bool Circular;  // read
    int32_t Range;  // read
  };
  const TCase Cases[] = {
      {"circular", true, " circular=\"1\"", 8, true, 1170},
      {"square", true, " circular=\"0\"", 7, false, 1000},
      {"no attribute", true, "", 7, false, 1000},
      {"not 0 or 1", true, " circular=\"yes\"", 7, false, 1000},
      {"defaults of its own", false, " circular=\"1\"", 9, false, 1000},
      {"circular at its ranges", true, " circular=\"1\" ranges=\"-1076,-1076,1076,1076\"", 8, true, 1076},
      {"ranges upside down", true, " circular=\"1\" ranges=\"1076,1076,-1076,-1076\"", 8, true, 1170},
      {"ranges no numbers", true, " circular=\"1\" ranges=\"-1076,-1076,1076,x\"", 8, true, 1170},
      {"three ranges", true, " circular=\"1\" ranges=\"-1076,-1076,1076\"", 8, true, 1170},
      {"ranges of a square grid", true, " circular=\"0\" ranges=\"-1076,-1076,1076,1076\"", 7, false, 1000},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSectionPreset Section(nullptr, "S");
    auto* Grid = new TControlledParameterGrid(&Section.Children, "Highlights", 9, 9, -1000, 1000, -1000, 1000);
    if (C.Regular) Grid->TextLayout = {true, 1000, 1170};
    std::string Text = "<grid name=\"Highlights\" colcount=\"" + std::to_string(C.Size) + "\" rowcount=\"" +
                       std::to_string(C.Size) + "\"" + C.Layout + ">\n";
    for (int32_t K = 0; K < C.Size * C.Size; ++K)
      Text += "<pointpinned>1</pointpinned>\n<pointx>" + std::to_string(K) + "</pointx>\n<pointy>-" +
              std::to_string(K) + "</pointy>\n<pointz>3</pointz>\n";
    Text += "</grid>\n";
    ASSERT_TRUE(Grid->LoadFromXML(Text));
    const T2DEnvelopeDots& G = Grid->Grid;
    ASSERT_EQ(G.Cols(), C.Size);
    EXPECT_EQ(G.Circular, C.Circular);
    EXPECT_EQ(std::vector<int32_t>({G.MinX, G.MinY, G.MaxX, G.MaxY}),
              std::vector<int32_t>({-C.Range, -C.Range, C.Range, C.Range}));
    // The defaults of the shape read, laid out as the pages lay it out.
    T2DEnvelopeDots Laid;
    Laid.SetRanges(-C.Range, -C.Range, C.Range, C.Range);
    Laid.SetSize(C.Size, C.Size);
    C.Circular ? Laid.InitializeCircular(true) : Laid.InitializeRectangular(true);
    for (int32_t Col = 0; Col < C.Size; ++Col)
      for (int32_t Row = 0; Row < C.Size; ++Row) {
        const TDotPoint& E = G.DefaultDots[size_t(Col)][size_t(Row)];
        const TDotPoint& D = G.Dots[size_t(Col)][size_t(Row)];
        ASSERT_EQ(std::make_pair(E.X, E.Y), std::make_pair(Laid.Dots[size_t(Col)][size_t(Row)].X,
                                                           Laid.Dots[size_t(Col)][size_t(Row)].Y))
            << Col << "," << Row;
        ASSERT_EQ(std::make_tuple(D.X, D.Y, D.Z, D.Pinned), std::make_tuple(Col * C.Size + Row, -(Col * C.Size + Row), 3, true));
      }
  }
}

// Mended: "1e999", "1e3" or "1.9" read as their leading digits (y = 1),
// "nan", "abc" or "0x10" as 0, and a value beyond the wheel was pulled to
// its edge, all without a word. Each reads as the point's default, 0 (the
// preset reader names it); whole numbers in any spelling read as themselves.
TEST(CompositeParameters, WheelValuesThatAreNoWholeNumberInRangeReadAsTheDefault) {
  TControlledParameterColorWheel Wheel(nullptr, "Offset");
  const auto Load = [&](const std::string& Y) {
    Wheel.Point = {7, 9, 0, 11};
    EXPECT_TRUE(Wheel.LoadFromXML("<colorwheel name=\"Offset\">\n<x>-80</x>\n<y>" + Y +
                                  "</y>\n<brightness>12</brightness>\n</colorwheel>\n"));
    EXPECT_EQ(Wheel.Point.X, -80) << Y;
    EXPECT_EQ(Wheel.Point.Brightness, 12) << Y;
    return Wheel.Point.Y;
  };
  for (const char* Bad : {"1e999", "-inf", "inf", "nan", "1.9", "0x10", "abc", "-2147483649",
                          "99999999999999999999", "1.7e308", "1e3", "101", "-101", "", "3x"}) {
    EXPECT_EQ(Load(Bad), 0) << Bad;
    EXPECT_TRUE(WheelValueReadsAsDefault(Wheel, "y", Bad)) << Bad;
  }
  const std::pair<const char*, int32_t> Good[] = {{"35", 35}, {"+35", 35}, {"35.0", 35}, {" 35 ", 35},
                                                  {"-0", 0},  {"1e2", 100}, {"-100", -100}};
  for (const auto& [Text, Value] : Good) {
    EXPECT_EQ(Load(Text), Value) << Text;
    EXPECT_FALSE(WheelValueReadsAsDefault(Wheel, "y", Text)) << Text;
  }
  // Each value against its own range: brightness runs to 128.
  EXPECT_FALSE(WheelValueReadsAsDefault(Wheel, "brightness", "128"));
  EXPECT_TRUE(WheelValueReadsAsDefault(Wheel, "x", "128"));
  Wheel.SetRange(-200, 200, -200, 200);
  EXPECT_FALSE(WheelValueReadsAsDefault(Wheel, "x", "150"));
}

TEST(CompositeParameters, WheelAndIntegerArrayRead) {
  TSectionPreset Section(nullptr, "S");
  auto* Wheel = new TControlledParameterColorWheel(&Section.Children, "Offset");
  auto* Ranges = new TControlledParameterIntegerArray(&Section.Children, "Ranges", 3);
  int WheelCalls = 0, RangeCalls = 0;
  Wheel->OnChange.Add(&WheelCalls, [&](const void*) { ++WheelCalls; });
  Ranges->OnChange.Add(&RangeCalls, [&](const void*) { ++RangeCalls; });
  Wheel->Point.Brightness = 42;
  EXPECT_TRUE(Wheel->LoadFromXML("<colorwheel name=\"Offset\">\n<x>-80</x>\n<y>35</y>\n"
                                 "</colorwheel>\n"));
  EXPECT_EQ(Wheel->Point.X, -80);
  EXPECT_EQ(Wheel->Point.Y, 35);
  EXPECT_EQ(Wheel->Point.Brightness, 42);  // absent: kept
  EXPECT_EQ(WheelCalls, 1);
  EXPECT_TRUE(Wheel->LoadFromXML(""));  // absent element: kept, section reads on
  EXPECT_EQ(Wheel->Point.X, -80);
  std::string Text;
  Wheel->SaveToXML(Text);
  TControlledParameterColorWheel Copy(nullptr, "Offset");
  ASSERT_TRUE(Copy.LoadFromXML(Text));
  EXPECT_EQ(Copy.WheelValue().Brightness, 42);

  // Items beyond the array are ignored; "<value10>" is not item 1.
  EXPECT_TRUE(Ranges->LoadFromXML("<integers name=\"Ranges\" points=\"12\">\n"
                                  "<value10>9</value10>\n<value0>100</value0>\n"
                                  "<value2>900</value2>\n</integers>\n"));
  EXPECT_EQ(Ranges->Values, (std::vector<int32_t>{100, 500, 900}));
  EXPECT_EQ(RangeCalls, 1);
  Ranges->SaveToXML(Text);
  TControlledParameterIntegerArray Other(nullptr, "Ranges", 3);
  ASSERT_TRUE(Other.LoadFromXML(Text));
  EXPECT_EQ(Other.Values, Ranges->Values);
}

TEST(CompositeParameters, SwitchesHaveNoTextForm) {
  TControlledParameterSwitchesArray Switches(nullptr, "TabSwitches", 7, 0);
  Switches.SetSwitch(3, 1);
  Switches.SetSwitch(9, 1);
  EXPECT_EQ(Switches.GetSwitch(3), 1);
  EXPECT_EQ(Switches.GetSwitch(9), 0);
  std::string Text = "x";
  Switches.SaveToXML(Text);
  EXPECT_EQ(Text, "");
  EXPECT_FALSE(Switches.LoadFromXML("<TabSwitches>1</TabSwitches>\n"));
  EXPECT_EQ(Switches.GetSwitch(3), 1);
}

}  // namespace
}  // namespace kromel
