#include "engine/preset_xml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/kromel_preset.h"
#include "support/test_support.h"

namespace kromel {
namespace {

using testing::ReadText;
using testing::TTestTempDir;

std::string TextOf(TControlledParameter& P) {
  std::string Text;
  P.SaveToXML(Text);
  return Text;
}

std::string Replaced(std::string Text, const std::string& From, const std::string& To) {
  const size_t At = Text.find(From);
  EXPECT_NE(At, std::string::npos) << From;
  if (At != std::string::npos) Text.replace(At, From.size(), To);
  return Text;
}

int LineOf(const std::string& Text, const std::string& Part) {
  const size_t At = Text.find(Part);
  return 1 + int(std::count(Text.begin(), Text.begin() + std::ptrdiff_t(At), '\n'));
}

// N elements, each inside the one before.
std::string Nested(int N) {
  std::string S;
  for (int I = 0; I < N; ++I) S += "<a>";
  for (int I = 0; I < N; ++I) S += "</a>";
  return S;
}

// A preset with a few values away from their defaults, as a user saves it.
std::string SavedPreset() {
  TKromelPreset P;
  P.LogDecoder->MaxColor->SetValue(MaxColorWhite);
  P.Basic->Exposure->SetValue(0.7f);
  P.Basic->Tint->SetValue(0.25f);
  P.RGBCurves->Red->Curve.NumDots = 3;
  P.RGBCurves->Red->Curve.Dot(1) = {8000, 20000, 0};
  P.RGBCurves->Red->Curve.Dot(2) = {16384, 32767, 0};
  return TextOf(P);
}

// The writer's texts (whole and page presets) are the very text the
// section readers read, so every stored preset loads as before; the
// layout, comments and the quotes of attributes do not matter.
TEST(PresetXml, WrittenPresetsReadAsTheyStand) {
  TKromelPreset P;
  const std::string Whole = SavedPreset();
  std::vector<std::string> Texts = {Whole};
  for (int32_t I = 0; I < P.GetCount(); ++I)
    if (auto* Section = dynamic_cast<TSectionPreset*>(P.GetChild(I))) {
      std::string Page;
      P.SaveChildToXML(Page, Section);
      Texts.push_back(Page);
    }
  for (const std::string& Text : Texts) {
    const TPresetXml Xml = ReadPresetXml(Text, P);
    ASSERT_TRUE(Xml.WellFormed) << Xml.ErrorLine << " " << Xml.Error;
    EXPECT_TRUE(Xml.IsPreset);
    EXPECT_TRUE(Xml.Text == Text);
    EXPECT_TRUE(Xml.NotNumbers.empty());
  }
  std::string Crlf;
  for (char C : Whole) Crlf += C == '\n' ? std::string("\r\n") : std::string(1, C);
  std::string Styled = Replaced(Whole, "<tab section=\"Basic\">\n", "<!-- look -->\n  <tab section='Basic' >\n\t");
  Styled = Replaced(Styled, "<Tint>0.250000</Tint>", "<Tint> 0.250000 </Tint>");
  for (const std::string& Text : {"\n" + Crlf + "\r\n", Styled}) {
    const TPresetXml Xml = ReadPresetXml(Text, P);
    ASSERT_TRUE(Xml.WellFormed) << Xml.ErrorLine << " " << Xml.Error;
    EXPECT_TRUE(Xml.Text == Whole);
  }
  EXPECT_FALSE(ReadPresetXml("<tab section=\"Basic\">\n</tab>\n", P).IsPreset);
}

// What is refused is what xmllint refuses, with the line it names.
TEST(PresetXml, WellFormedAsXmllintSays) {
  TKromelPreset P;
  const std::string Good = SavedPreset();
  const int Tint = LineOf(Good, "<Tint>");
  const int BasicEnd = LineOf(Good.substr(Good.find("<Tint>")), "</tab>") + Tint - 1;
  const int After = 1 + int(std::count(Good.begin(), Good.end(), '\n'));
  const std::string Half = Good.substr(0, Good.size() / 2);
  const struct {
    const char* Name;
    std::string Text;
    int Line;  // 0: well-formed
  } Cases[] = {
      {"as saved", Good, 0},
      {"declaration", "<?xml version=\"1.0\"?>\n" + Good, 0},
      {"character reference", Replaced(Good, "<Tint>0.250000", "<Tint>&#48;.25"), 0},
      {"unclosed Tint", Replaced(Good, "0.250000</Tint>", "0.250000"), BasicEnd},
      {"cut at half", Half, 1 + int(std::count(Half.begin(), Half.end(), '\n'))},
      {"mismatched case", Replaced(Good, "</Tint>", "</tint>"), Tint},
      {"second root", Good + "<tab section=\"Basic\"></tab>\n", After},
      {"text after the root", Good + "junk\n", After},
      {"bare ampersand", Replaced(Good, "<Tint>0.250000", "<Tint>0.25 & 1"), Tint},
      {"unknown entity", Replaced(Good, "<Tint>0.250000", "<Tint>&nbsp;"), Tint},
      {"duplicate attribute", Replaced(Good, "<tab section=\"Basic\">", "<tab section=\"Basic\" section=\"B\">"),
       LineOf(Good, "<tab section=\"Basic\">")},
      {"'<' in an attribute", Replaced(Good, "<tab section=\"Basic\">", "<tab section=\"<Basic\">"),
       LineOf(Good, "<tab section=\"Basic\">")},
      {"control character", Replaced(Good, "<Tint>0.250000", "<Tint>0.25\x01"), Tint},
      {"not UTF-8", Replaced(Good, "<Tint>0.250000", "<Tint>0.25\xff"), Tint},
      {"']]>' in text", Replaced(Good, "<Tint>0.250000", "<Tint>0.25]]>"), Tint},
      {"'--' in a comment", Replaced(Good, "<Tint>", "<!-- a -- b --><Tint>"), Tint},
      {"declaration not first", "\n<?xml version=\"1.0\"?>\n" + Good, 2},
      // Mended: a file nested 40,000 deep overflowed the stack.
      {"nested 40,000 deep",
       Replaced(Good, "<Tint>", Nested(40000) + "<Tint>"),
       Tint},
      {"empty", "", 1},
  };
  TTestTempDir Dir;
  const bool Lint = testing::ProgramAvailable("xmllint");
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TPresetXml Xml = ReadPresetXml(C.Text, P);
    EXPECT_EQ(Xml.WellFormed, C.Line == 0) << Xml.ErrorLine << " " << Xml.Error;
    EXPECT_EQ(Xml.ErrorLine, C.Line) << Xml.Error;
    if (!Lint) continue;
    const std::string File = Dir.File("case.lux");
    testing::WriteText(File, C.Text);
    EXPECT_EQ(testing::RunProgram({"xmllint", "--noout", File}, Dir.File("lint.txt")) == 0, C.Line == 0)
        << ReadText(Dir.File("lint.txt"));
    if (C.Line > 0) {
      EXPECT_NE(ReadText(Dir.File("lint.txt")).find(":" + std::to_string(C.Line) + ": "), std::string::npos)
          << ReadText(Dir.File("lint.txt"));
    }
  }
  // The stored fixtures of the preset reader.
  for (const auto& E : std::filesystem::directory_iterator(KROMEL_FUZZ_CORPUS "/text_preset")) {
    SCOPED_TRACE(E.path().string());
    const std::string Text = ReadText(E.path().string());
    const TPresetXml Xml = ReadPresetXml(Text, P);
    EXPECT_TRUE(Xml.WellFormed && Xml.IsPreset && Xml.Text == Text) << Xml.ErrorLine << " " << Xml.Error;
    if (Lint) {
      EXPECT_EQ(testing::RunProgram({"xmllint", "--noout", E.path().string()}, Dir.File("lint.txt")), 0);
    }
  }
}

class PresetFile : public testing::TCaptureTest {
protected:
  TTestTempDir Dir;
  std::string Name = Dir.File("look.lux");
};

// Mended: with "</Tint>" removed (xmllint refuses the file) the preset
// loaded with Tint at its minimum and the rest applied. It is refused whole,
// the line named.
TEST_F(PresetFile, FileThatIsNotWellFormedIsRefusedWithItsLine) {
  const std::string Good = SavedPreset();
  const std::string Text = Replaced(Good, "0.250000</Tint>", "0.250000");
  testing::WriteText(Name, Text);
  TKromelPreset P;
  const std::string Before = TextOf(P);
  EXPECT_FALSE(LoadPresetFromFile(P, Name));
  EXPECT_TRUE(TextOf(P) == Before);
  const int Line = LineOf(Good.substr(Good.find("<Tint>")), "</tab>") + LineOf(Good, "<Tint>") - 1;
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Error: the preset file " + Name + " is damaged at line " + std::to_string(Line) +
                               " (Start-end tags mismatch); nothing was loaded.");
}

// Mended: "nan", "inf", "abc" or nothing read as the control's minimum (Tint
// -1000 on its knob, a strong cast) without a word. They read as the
// default, and one message names the file, the lines, the values.
TEST_F(PresetFile, ValuesThatAreNotNumbersReadAsDefaultsAndAreNamed) {
  for (const char* Value : {"nan", "NaN", "inf", "abc", "", "1e999", "-1e39"}) {
    SCOPED_TRACE(Value);
    std::string Text = Replaced(SavedPreset(), "<Tint>0.250000", std::string("<Tint>") + Value);
    Text = Replaced(Text, "<MaskDestination>0", std::string("<MaskDestination>") + Value);
    testing::WriteText(Name, Text);
    TKromelPreset P;
    P.MaskDestination->SetValue(4);
    Sink.Clear();
    ASSERT_TRUE(LoadPresetFromFile(P, Name));
    EXPECT_EQ(P.Basic->Tint->Value, 0.5f);
    EXPECT_EQ(P.Basic->Exposure->Value, 0.7f);
    EXPECT_EQ(P.MaskDestination->Value, 0);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], "Warning: values in the preset file " + Name +
                                 " are not numbers or out of range; their defaults are used:\nline " +
                                 std::to_string(LineOf(Text, "<Tint>")) + ": Tint in section Basic is \"" + Value +
                                 "\"\nline " + std::to_string(LineOf(Text, "<MaskDestination>")) +
                                 ": MaskDestination in section KromelPreset is \"" + Value + "\"");
  }
}


// Mended: a wheel's "1e999", "1.9" or "0x10" read as its leading digits
// without a word (y = 1 gave a cast). Such a value reads as the point's
// default, 0, and the one message names it; whole numbers however spelt
// load silently.
TEST_F(PresetFile, WheelValuesThatAreNoWholeNumberInRangeReadAsDefaultsAndAreNamed) {
  TKromelPreset Saved;
  Saved.RGBCurves->Offset->Point = {10, 20, 0, 30};
  const std::string Good = TextOf(Saved);
  for (const char* Bad : {"1e999", "-inf", "nan", "1.9", "0x10", "abc", "-2147483649", "99999999999999999999",
                          "1.7e308", "1e3"}) {
    SCOPED_TRACE(Bad);
    const std::string Text = Replaced(Good, "<y>20</y>", std::string("<y>") + Bad + "</y>");
    testing::WriteText(Name, Text);
    TKromelPreset P;
    Sink.Clear();
    ASSERT_TRUE(LoadPresetFromFile(P, Name));
    EXPECT_EQ(P.RGBCurves->Offset->Point.X, 10);
    EXPECT_EQ(P.RGBCurves->Offset->Point.Y, 0);
    EXPECT_EQ(P.RGBCurves->Offset->Point.Brightness, 30);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("line " + std::to_string(LineOf(Text, std::string("<y>") + Bad)) +
                                 ": Offset y in section " + P.RGBCurves->SectionName + " is \"" + Bad + "\""),
              std::string::npos)
        << Messages()[0];
  }
  for (const char* Spelling : {"+20", "20.0", "2e1", " 20 "}) {
    SCOPED_TRACE(Spelling);
    testing::WriteText(Name, Replaced(Good, "<y>20</y>", std::string("<y>") + Spelling + "</y>"));
    TKromelPreset P;
    Sink.Clear();
    ASSERT_TRUE(LoadPresetFromFile(P, Name));
    EXPECT_EQ(P.RGBCurves->Offset->Point.Y, 20);
    EXPECT_TRUE(Messages().empty());
  }
}

// Mended: "1.9" or "0x10" in an integer read as 1 or 0 without a word.
TEST_F(PresetFile, IntegersThatAreNotWholeNumbersReadAsDefaultsAndAreNamed) {
  for (const char* Bad : {"1.9", "0x10", "2abc", "-2147483649", "99999999999999999999", "1.7e308", "-inf"}) {
    SCOPED_TRACE(Bad);
    const std::string Text = Replaced(SavedPreset(), "<MaskDestination>0", std::string("<MaskDestination>") + Bad);
    testing::WriteText(Name, Text);
    TKromelPreset P;
    P.MaskDestination->SetValue(4);
    Sink.Clear();
    ASSERT_TRUE(LoadPresetFromFile(P, Name));
    EXPECT_EQ(P.MaskDestination->Value, 0);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find(std::string(": MaskDestination in section KromelPreset is \"") + Bad),
              std::string::npos);
  }
}

// Mended: "nan" in a grid dot's values loaded silently (as 0: a pinned dot
// thrown to the centre). Such a value, and one beyond its range, reads as
// the dot's default, named in the one message.
TEST_F(PresetFile, GridValuesThatAreNotNumbersOrBeyondRangeReadAsDefaults) {
  TKromelPreset Fresh;
  const TDotPoint Want = Fresh.ABGrid->Highlights->Grid.Dots[0][0];
  std::string Text = SavedPreset();
  const size_t Grid = Text.find("<grid name=\"Highlights\"");
  ASSERT_NE(Grid, std::string::npos);
  // The first dot's values; the pin of the second (unpinned) dot.
  const auto SetFirst = [&](const std::string& Tag, const std::string& Value) {
    size_t At = Text.find("<" + Tag + ">", Grid) + Tag.size() + 2;
    if (Tag == "pointpinned") At = Text.find("<" + Tag + ">", At) + Tag.size() + 2;
    Text.replace(At, Text.find('<', At) - At, Value);
  };
  const struct {
    const char* Tag;
    const char* Value;
  } Cases[] = {{"pointpinned", "nan"}, {"pointx", "nan"}, {"pointy", "99999999999"}, {"pointz", "1e999"}};
  for (const auto& C : Cases) SetFirst(C.Tag, C.Value);
  testing::WriteText(Name, Text);
  TKromelPreset P;
  ASSERT_TRUE(LoadPresetFromFile(P, Name));
  const TDotPoint& D = P.ABGrid->Highlights->Grid.Dots[0][0];
  EXPECT_EQ(D.X, Want.X);
  EXPECT_EQ(D.Y, Want.Y);
  EXPECT_EQ(D.Z, Want.Z);
  ASSERT_EQ(Messages().size(), 1u);
  for (const auto& C : Cases)
    EXPECT_NE(Messages()[0].find(std::string("Highlights ") + C.Tag + " in section "), std::string::npos)
        << C.Tag << "\n" << Messages()[0];
  EXPECT_NE(Messages()[0].find("\"1e999\""), std::string::npos);
  EXPECT_FALSE(P.ABGrid->Highlights->Grid.Dots[0][1].Pinned);
  // A pin other than 0 or 1 and a Z beyond -128..128 are beyond range too.
  TKromelPreset Q;
  const std::string Good = SavedPreset();
  Text = Good;
  SetFirst("pointpinned", "2");
  SetFirst("pointz", "129");
  testing::WriteText(Name, Text);
  Sink.Clear();
  ASSERT_TRUE(LoadPresetFromFile(Q, Name));
  EXPECT_EQ(Q.ABGrid->Highlights->Grid.Dots[0][0].Z, Want.Z);
  EXPECT_EQ(Messages().size(), 1u);
  // Values at the ends of the ranges load silently.
  Text = Good;
  SetFirst("pointz", "-128");
  testing::WriteText(Name, Text);
  Sink.Clear();
  ASSERT_TRUE(LoadPresetFromFile(Q, Name));
  EXPECT_EQ(Q.ABGrid->Highlights->Grid.Dots[0][0].Z, -128);
  EXPECT_TRUE(Messages().empty());
}

}  // namespace
}  // namespace kromel
