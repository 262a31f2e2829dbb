/*
 * Tests the preset tree: its fixed child order and defaults, the exact text a fresh preset saves,
 * save-load-save round trips, loading a page that holds one section, and how empty, damaged,
 * duplicated or out-of-range files are refused or corrected. ChangeEverything walks the section
 * tree recursively and gives each parameter a new value drawn from a running seed;
 * ExpectSameValues walks two trees of one shape in step and compares them kind by kind. TextOf
 * serialises one parameter through SaveToXML, and most checks compare these texts. Files go to a
 * temporary directory, and the TCaptureTest fixture's Messages, Errors, Sink and Silent hold what
 * the loaders reported.
 */
#include "engine/kromel_preset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "colour/log_curves.h"
#include "engine/mask_slot.h"
#include "foundation/messages.h"
#include "support/test_support.h"

namespace kromel {
namespace {

using testing::ReadText;
using testing::TCaptureTest;
using testing::TTestTempDir;

// Splits on '\n' with getline: a final newline adds no empty last entry, and a '\r' would stay at
// the end of its line.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> Result;
  std::istringstream In(Text);
  for (std::string Line; std::getline(In, Line);) Result.push_back(Line);
  return Result;
}

// Only the capture fixture; each test reads the messages and errors gathered during its own run.
class KromelPresetTest : public TCaptureTest {};

// SaveToXML appends to the string it is given, so starting from an empty one yields exactly this
// parameter's text.
std::string TextOf(TControlledParameter& P) {
  std::string Text;
  P.SaveToXML(Text);
  return Text;
}

// Gives every parameter below Section a value of its own (Seed apart) and
// checks that each one's text changed.
void ChangeEverything(TSectionPreset& Section, int32_t& Seed) {
  // Seed goes up once for every child, sections included, so no two parameters get the same seed
  // and two trees filled from different seeds differ everywhere.
  for (int32_t I = 0; I < Section.GetCount(); ++I) {
    TControlledParameter* P = Section.GetChild(I);
    const std::string Before = TextOf(*P);
    ++Seed;
    // A section recurses and then skips the text check below; its own children are each checked
    // inside the call.
    if (auto* S = dynamic_cast<TSectionPreset*>(P)) {
      ChangeEverything(*S, Seed);
      continue;
    } else if (auto* F = dynamic_cast<TControlledParameterSingle*>(P)) {
      // Within the control's range and exact in six decimals.
      const float V = float(Seed % 31 + 1) / 32;
      // When V already equals the value, it is shifted by half and wrapped: seed 15 gives V =
      // 16/32 = 0.5, and a value of 0.5 then becomes fmod(1.0, 1.0) = 0.
      F->SetValue(V != F->Value ? V : std::fmod(V + 0.5f, 1.0f));
    } else if (auto* N = dynamic_cast<TControlledParameterInteger*>(P)) {
      // The span is worked out in 64 bits so that MaxValue - MinValue cannot overflow. With range
      // 0..10 the span is 11; seed 7 gives step 1 + 7 % 5 = 3, so 0 becomes 3 and 9 wraps to (9 +
      // 3) % 11 = 1. The step lies between 1 and span - 1, so whenever the span is at least 2 the
      // value always moves.
      const int64_t Span = int64_t{N->MaxValue} - N->MinValue + 1;
      const int64_t Step = 1 + Seed % std::min<int64_t>(5, Span - 1);
      N->SetValue(int32_t(N->MinValue + (int64_t{N->Value} - N->MinValue + Step) % Span));
    } else if (auto* C = dynamic_cast<TControlledParameterCurve*>(P)) {
      // Three dots whose first two Y values follow the seed, so each curve's text differs.
      // SplineValid is cleared rather than CalcSpline being called.
      C->Curve.NumDots = 3;
      C->Curve.Dot(0) = {0, Seed, 0};
      C->Curve.Dot(1) = {8192, 20000 - Seed, 0};
      C->Curve.Dot(2) = {16384, 32767, 0};
      C->Curve.SplineValid = false;
    } else if (auto* G = dynamic_cast<TControlledParameterGrid*>(P)) {
      // Only the first dot of the grid is moved and pinned. Its Z stays between 1 and 127 for
      // every seed.
      TDotPoint& D = G->Grid.Dots[0][0];
      D.X += 10 + Seed;
      D.Y -= 20;
      D.Z = 1 + Seed % 127;  // within the dots' brightness range
      D.Pinned = true;
      G->Grid.InterpolateUntouchedDots();
    } else if (auto* W = dynamic_cast<TControlledParameterColorWheel*>(P)) {
      // Within the wheel's range.
      W->Point = {1 + Seed % 99, -1 - 2 * Seed % 99, 0, 1 + 3 * Seed % 127};
    } else if (auto* A = dynamic_cast<TControlledParameterIntegerArray*>(P)) {
      // Each element gets Seed + K, so the elements differ from one another and from one array to
      // the next.
      for (size_t K = 0; K < A->Values.size(); ++K) A->SetValue(int32_t(K), Seed + int32_t(K));
    } else if (dynamic_cast<TControlledParameterSwitchesArray*>(P)) {
      continue;  // no text form
    }
    // Fails naming the parameter whose new value still saves the same text as before.
    EXPECT_NE(TextOf(*P), Before) << P->Name;
  }
}

// Equal values below two sections of the same shape.
void ExpectSameValues(TSectionPreset& A, TSectionPreset& B) {
  // The counts must match before Q is taken at P's index. ASSERT in this void helper ends only
  // this call, and the parent goes on with its other children.
  ASSERT_EQ(A.GetCount(), B.GetCount()) << A.Name;
  for (int32_t I = 0; I < A.GetCount(); ++I) {
    TControlledParameter* P = A.GetChild(I);
    TControlledParameter* Q = B.GetChild(I);
    // The trace builds the path down the tree, for example KromelPreset.Basic, so a failure names
    // where it happened.
    SCOPED_TRACE(A.Name + "." + P->Name);
    if (auto* S = dynamic_cast<TSectionPreset*>(P)) {
      // The casts of Q assume the same kind at the same index in both trees, which the matching
      // shape provides.
      ExpectSameValues(*S, *dynamic_cast<TSectionPreset*>(Q));
    } else if (auto* F = dynamic_cast<TControlledParameterSingle*>(P)) {
      EXPECT_EQ(F->Value, dynamic_cast<TControlledParameterSingle*>(Q)->Value);
    } else if (auto* N = dynamic_cast<TControlledParameterInteger*>(P)) {
      EXPECT_EQ(N->Value, dynamic_cast<TControlledParameterInteger*>(Q)->Value);
    } else if (auto* C = dynamic_cast<TControlledParameterCurve*>(P)) {
      const TEnvelopeDots& D = dynamic_cast<TControlledParameterCurve*>(Q)->Curve;
      // Curves are compared by dot count and each dot's X and Y only.
      ASSERT_EQ(C->Curve.NumDots, D.NumDots);
      for (int32_t K = 0; K < D.NumDots; ++K) {
        EXPECT_EQ(C->Curve.Dot(K).X, D.Dot(K).X);
        EXPECT_EQ(C->Curve.Dot(K).Y, D.Dot(K).Y);
      }
    } else if (auto* G = dynamic_cast<TControlledParameterGrid*>(P)) {
      const T2DEnvelopeDots& H = dynamic_cast<TControlledParameterGrid*>(Q)->Grid;
      // Grids are compared by shape and each dot's X, Y, Z and Pinned; Selected is left out.
      ASSERT_EQ(G->Grid.Cols(), H.Cols());
      ASSERT_EQ(G->Grid.Rows(), H.Rows());
      for (int32_t C = 0; C < H.Cols(); ++C)
        for (int32_t R = 0; R < H.Rows(); ++R) {
          const TDotPoint& X = G->Grid.Dots[size_t(C)][size_t(R)];
          const TDotPoint& Y = H.Dots[size_t(C)][size_t(R)];
          EXPECT_EQ(X.X, Y.X);
          EXPECT_EQ(X.Y, Y.Y);
          EXPECT_EQ(X.Z, Y.Z);
          EXPECT_EQ(X.Pinned, Y.Pinned);
        }
    } else if (auto* W = dynamic_cast<TControlledParameterColorWheel*>(P)) {
      const TCWDotPoint& V = dynamic_cast<TControlledParameterColorWheel*>(Q)->Point;
      // Wheels are compared by X, Y and Brightness. Switch arrays fall through every branch and
      // are not compared.
      EXPECT_EQ(W->Point.X, V.X);
      EXPECT_EQ(W->Point.Y, V.Y);
      EXPECT_EQ(W->Point.Brightness, V.Brightness);
    } else if (auto* Arr = dynamic_cast<TControlledParameterIntegerArray*>(P)) {
      EXPECT_EQ(Arr->Values, dynamic_cast<TControlledParameterIntegerArray*>(Q)->Values);
    }
  }
}

// The children in the order they are saved: 22 names, with Mask at index 15. The defaults checked
// after them are root ColorModel 10, seven TabSwitches at 0, and mixer and volume grids of 3 and 1
// columns.
TEST_F(KromelPresetTest, ChildrenInTheirFixedOrder) {
  TKromelPreset Preset;
  const std::vector<std::string> Names = {
      "EffectChain", "LogEncoder",  "FilmCurve",       "Basic",           "Clipping",
      "ChannelMixer", "Volume",     "ABGrid",          "CLGrid",          "ModelCurves",
      "RGBContrast", "ModelSaturation", "Curves",      "2DCurves",        "ExternalLUT",
      "Mask",        "Master",      "TabSwitches",     "ExternalLUTPosition", "ColorModel",
      "MaskDestination", "CurvesEnabled"};
  // Checked first, so the loop cannot index past Names.
  ASSERT_EQ(Preset.GetCount(), int32_t(Names.size()));
  for (int32_t I = 0; I < Preset.GetCount(); ++I) EXPECT_EQ(Preset.GetChild(I)->Name, Names[size_t(I)]);
  EXPECT_EQ(Preset.EffectChain->GetEffect(0), Preset.LogDecoder);
  EXPECT_EQ(Preset.GetChild(15), Preset.Mask);
  EXPECT_FALSE(IsMaskStandIn(Preset.Mask));
  EXPECT_NE(Preset.MaskUnit(), nullptr);
  EXPECT_EQ(Preset.ColorModel->Value, 10);
  EXPECT_EQ(Preset.TabSwitches->Switches, std::vector<uint8_t>(7, 0));
  EXPECT_EQ(Preset.ChannelMixer->ChannelMixerGrid->Grid.Cols(), 3);
  EXPECT_EQ(Preset.Volume->VolumeGrid->Grid.Cols(), 1);
  EXPECT_TRUE(Silent());
}

// The exact first and last lines of a fresh preset's file, its line ends, and two seams between
// sections.
TEST_F(KromelPresetTest, FreshPresetFileBeginsAndEndsAsExpected) {
  TTestTempDir Dir;
  TKromelPreset Preset;
  const std::string Name = Dir.File("fresh.lux");
  ASSERT_TRUE(SavePresetToFile(Preset, Name));
  const std::vector<std::string> L = Lines(ReadText(Name));
  // At least 13 lines, so the five-line head and six-line tail cannot overlap.
  ASSERT_GT(L.size(), 12u);
  const std::vector<std::string> Head = {"<tab section=\"KromelPreset\">",
                                         "<tab section=\"EffectChain\">",
                                         "<tab section=\"LogDecoder\">", "<InputLog>0</InputLog>",
                                         "<MaxColor>0</MaxColor>"};
  // Nothing falls between this closing tag and ExternalLUTPosition, so TabSwitches, between Master
  // and ExternalLUTPosition in the child order, writes no line there.
  const std::vector<std::string> Tail = {"</tab>",
                                         "<ExternalLUTPosition>0</ExternalLUTPosition>",
                                         "<ColorModel>10</ColorModel>",
                                         "<MaskDestination>0</MaskDestination>",
                                         "<CurvesEnabled>0</CurvesEnabled>", "</tab>"};
  EXPECT_EQ(std::vector<std::string>(L.begin(), L.begin() + 5), Head);
  EXPECT_EQ(std::vector<std::string>(L.end() - 6, L.end()), Tail);
  const std::string Text = ReadText(Name);
  EXPECT_EQ(Text.back(), '\n');
  EXPECT_EQ(Text.find('\r'), std::string::npos);
  EXPECT_NE(Text.find("<tab section=\"Mask\">\n<Enabled>0</Enabled>\n"), std::string::npos);
  // ReferenceColor is the last line of Mask, the section saved just before Master.
  EXPECT_NE(Text.find("<ReferenceColor>9879270</ReferenceColor>\n</tab>\n<tab section=\"Master\">"),
            std::string::npos);
}

// Every value changed, saved, loaded, then saved again: both files must match byte for byte, and
// the two trees must match value for value.
TEST_F(KromelPresetTest, SaveLoadSaveWithEverySectionChangedIsIdentical) {
  TTestTempDir Dir;
  TKromelPreset Source;
  int32_t Seed = 0;
  ChangeEverything(Source, Seed);
  // Set after ChangeEverything, and to a value different from the root's 7, so that swapping the
  // two ColorModels would show up.
  Source.Master->ColorModel->SetValue(2);  // the Master's own, not the root's
  Source.ColorModel->SetValue(7);
  const std::string First = Dir.File("first.lux");
  const std::string Second = Dir.File("second.lux");
  ASSERT_TRUE(SavePresetToFile(Source, First));

  TKromelPreset Target;
  int Notified = 0;
  // The file load and the direct LoadFromXML of the same text are two loads, which is why two
  // notifications are expected.
  Target.RGBCurves->Gain->OnChange = [&](const void*) { ++Notified; };
  ASSERT_TRUE(LoadPresetFromFile(Target, First));
  EXPECT_TRUE(Target.LoadFromXML(ReadText(First)));
  ASSERT_TRUE(SavePresetToFile(Target, Second));
  EXPECT_TRUE(ReadText(Second) == ReadText(First));
  ExpectSameValues(Source, Target);
  EXPECT_EQ(Target.ColorModel->Value, 7);
  EXPECT_EQ(Target.Master->ColorModel->Value, 2);
  EXPECT_EQ(Target.Master->Blend->Value, Source.Master->Blend->Value);
  EXPECT_EQ(Notified, 2);  // bound controls hear of each load
  EXPECT_TRUE(Silent());
}

// For each page, a section is taken from a preset filled from seed 100, saved on its own, and
// loaded into one filled from seed 0.
TEST_F(KromelPresetTest, PagePresetChangesItsOwnSectionOnly) {
  TTestTempDir Dir;
  TKromelPreset Pages;
  int32_t Seed = 100;
  // Current keeps the pages loaded on earlier rounds, so each Expected is built from its text as
  // it stands at that point.
  ChangeEverything(Pages, Seed);
  TKromelPreset Current;
  Seed = 0;
  ChangeEverything(Current, Seed);
  const std::string Name = Dir.File("page.lux");
  for (const char* Page : {"Curves", "Volume", "ABGrid", "CLGrid", "2DCurves", "Mask", "Master"}) {
    SCOPED_TRACE(Page);
    TSectionPreset* Section = nullptr;
    for (int32_t I = 0; I < Pages.GetCount() && Section == nullptr; ++I)
      if (Pages.GetChild(I)->Name == Page) Section = dynamic_cast<TSectionPreset*>(Pages.GetChild(I));
    ASSERT_NE(Section, nullptr);
    // The page file is the root tag, the section's own text and the closing root tag, with nothing
    // else.
    ASSERT_TRUE(SaveSectionPresetToFile(Pages, Name, Section));
    const std::string PageText = ReadText(Name);
    const std::vector<std::string> L = Lines(PageText);
    EXPECT_EQ(L.front(), "<tab section=\"KromelPreset\">");
    EXPECT_EQ(L[1], "<tab section=\"" + std::string(Page) + "\">");
    EXPECT_EQ(PageText, "<tab section=\"KromelPreset\">\n" + TextOf(*Section) + "</tab>\n");

    // The expected result: the current text with this one section swapped.
    std::string Expected = TextOf(Current);
    TControlledParameter* Own = nullptr;
    for (int32_t I = 0; I < Current.GetCount(); ++I)
      if (Current.GetChild(I)->Name == Page) Own = Current.GetChild(I);
    ASSERT_NE(Own, nullptr);
    const std::string OwnText = TextOf(*Own);
    // The first match of the section's own text is replaced with the page's text to give the whole
    // preset expected after the load.
    const size_t At = Expected.find(OwnText);
    ASSERT_NE(At, std::string::npos);
    Expected.replace(At, OwnText.size(), TextOf(*Section));

    // Recorded before the load, to show that a page leaves the root ColorModel as it was.
    const int32_t Model = Current.ColorModel->Value;
    ASSERT_TRUE(LoadPresetFromFile(Current, Name));
    EXPECT_TRUE(TextOf(Current) == Expected);
    EXPECT_EQ(Current.ColorModel->Value, Model);
  }
  EXPECT_TRUE(Silent());
}

TEST_F(KromelPresetTest, EmptyMissingAndDamagedFiles) {
  TTestTempDir Dir;
  TKromelPreset Preset;
  int32_t Seed = 0;
  ChangeEverything(Preset, Seed);
  const std::string Before = TextOf(Preset);
  testing::WriteText(Dir.File("empty.lux"), "");
  // An empty file holds no preset: refused, with a message.
  EXPECT_FALSE(LoadPresetFromFile(Preset, Dir.File("empty.lux")));
  // A missing file is refused like an empty one, and neither refusal changes the preset.
  EXPECT_FALSE(LoadPresetFromFile(Preset, Dir.File("none.lux")));
  EXPECT_EQ(TextOf(Preset), Before);
  // Clears the messages of the two refusals, so the single error below is the damaged curve's
  // alone.
  Sink.Clear();

  // A damaged curve ends its own section's loading; the other sections and
  // the globals still load, and the load reports failure.
  TKromelPreset Fresh;
  // Starts from a fresh preset's text, so every section that loads shows up as a return to the
  // default; Red's point count goes from 2 to 500.
  std::string Text = TextOf(Fresh);
  const std::string Points = "<curve name=\"Red\" points=\"2\">";
  const size_t At = Text.find(Points);
  ASSERT_NE(At, std::string::npos);
  Text.replace(At, Points.size(), "<curve name=\"Red\" points=\"500\">");
  const std::string Damaged = Dir.File("damaged.lux");
  testing::WriteText(Damaged, Text);
  EXPECT_FALSE(Preset.LoadFromXML(Text));
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].rfind("Error parsing curve from XML: ", 0), 0u);
  EXPECT_EQ(TextOf(*Preset.Master), TextOf(*Fresh.Master));
  EXPECT_EQ(TextOf(*Preset.LogEncoder), TextOf(*Fresh.LogEncoder));
  EXPECT_EQ(Preset.ColorModel->Value, PresetDefaultColorModel);
  // Within RGBCurves, the Master curve still takes the text's default, while Red, whose load
  // failed, keeps its changed value.
  EXPECT_EQ(TextOf(*Preset.RGBCurves->Master), TextOf(*Fresh.RGBCurves->Master));
  EXPECT_NE(TextOf(*Preset.RGBCurves->Red), TextOf(*Fresh.RGBCurves->Red));  // kept
}

// Mended: a damaged file half-loaded and returned True without a word (cut
// at half, 42 of 108 parameters changed; binary garbage was accepted). Now
// the file loads whole or not at all, with one message.
TEST_F(KromelPresetTest, DamagedOrForeignFilesChangeNothingAndSaySo) {
  TTestTempDir Dir;
  TKromelPreset Source;
  int32_t Seed = 0;
  ChangeEverything(Source, Seed);
  const std::string Good = TextOf(Source);
  const std::string Name = Dir.File("preset.lux");
  std::string Garbage;
  // 4000 bytes from a fixed formula, with no line structure, so the case repeats the same way on
  // every run.
  for (int32_t I = 0; I < 4000; ++I) Garbage += char((I * 7919 + 13) % 256);
  std::string BadCurve = Good;
  // ChangeEverything gave every curve three dots, so this finds the first curve; the ten replaced
  // characters are exactly points="3".
  const size_t Curve = BadCurve.find("points=\"3\"");
  ASSERT_NE(Curve, std::string::npos);
  BadCurve.replace(Curve, 10, "points=\"999\"");
  // The 1-based number of the last line: the count of newlines plus one, so a text ending in '\n'
  // counts the empty line after it.
  const auto LastLine = [](const std::string& T) { return 1 + int(std::count(T.begin(), T.end(), '\n')); };
  const std::string Damaged = "Error: the preset file %s is damaged; nothing was loaded.";
  const std::string DamagedAt = "Error: the preset file %s is damaged at line ";
  // Message: the whole message, or its start (up to the line number) when
  // Line is given.
  const struct {
    const char* Name;
    std::string Text;
    std::string Message;
    int Line;
  } Cases[] = {
      {"empty", "", "Error: %s is not a preset file.", 0},
      {"binary garbage", Garbage, "Error: %s is not a preset file.", 0},
      {"no root element", "<tab section=\"Basic\">\n<Exposure>0.700000</Exposure>\n</tab>\n",
       "Error: %s is not a preset file.", 0},
      // The last line that holds text (the half may end a line).
      {"cut at half", Good.substr(0, Good.size() / 2), DamagedAt,
       LastLine(Good.substr(0, Good.find_last_not_of('\n', Good.size() / 2 - 1) + 1))},
      // The root left open: the last line that holds text.
      {"cut before the last line", Good.substr(0, Good.size() - 7), DamagedAt, LastLine(Good) - 2},
      {"text after the root", Good + "<Exposure>1</Exposure>\n", DamagedAt, LastLine(Good)},
      {"curve of 999 dots", BadCurve, Damaged, 0},
  };
  // For each case: a fresh preset, one message, and text unchanged by the failed load.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TKromelPreset Preset;
    const std::string Before = TextOf(Preset);
    testing::WriteText(Name, C.Text);
    Sink.Clear();
    EXPECT_FALSE(LoadPresetFromFile(Preset, Name));
    EXPECT_TRUE(TextOf(Preset) == Before);
    std::string Want = C.Message;
    Want.replace(Want.find("%s"), 2, Name);
    // A case with a line number checks only the start of the message, up to "line N (", and the
    // rest may vary.
    if (C.Line > 0) Want += std::to_string(C.Line) + " (";
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(C.Line > 0 ? Messages()[0].substr(0, Want.size()) : Messages()[0], Want);
  }
  // The whole file, with blank lines and CR LF line ends, still loads.
  std::string Crlf;
  // Every '\n' becomes "\r\n", and a blank line is added at each end; the load must still succeed,
  // with no message and with every value as saved.
  for (char Ch : Good) Crlf += Ch == '\n' ? std::string("\r\n") : std::string(1, Ch);
  testing::WriteText(Name, "\n" + Crlf + "\r\n");
  TKromelPreset Target;
  Sink.Clear();
  ASSERT_TRUE(LoadPresetFromFile(Target, Name));
  EXPECT_TRUE(Messages().empty());
  ExpectSameValues(Source, Target);
}

// Mended: a section held twice (a second Basic with only an exposure ahead
// of the real one) loaded the first without a word, and a grid of
// 2147483647 columns gave two messages, the first a dump of its XML that
// named no file. Each is refused in one message naming the file and why.
TEST_F(KromelPresetTest, ASectionHeldTwiceOrAnImpossibleGridIsRefusedInOneMessage) {
  ErrorMessageProc = &DebugShowMessage;  // the readers' reports as the program sends them
  TTestTempDir Dir;
  TKromelPreset Source;
  int32_t Seed = 0;
  ChangeEverything(Source, Seed);
  const std::string Good = TextOf(Source);
  const std::string Name = Dir.File("preset.lux");
  const size_t Basic = Good.find("<tab section=\"Basic\">");
  ASSERT_NE(Basic, std::string::npos);
  std::string Twice = Good;
  Twice.insert(Basic, "<tab section=\"Basic\">\n<Exposure>0.900000</Exposure>\n</tab>\n");
  const int Again = 1 + int(std::count(Good.begin(), Good.begin() + std::ptrdiff_t(Basic), '\n')) + 3;
  std::string Grid = Good;
  const size_t Cols = Grid.find("colcount=\"");
  ASSERT_NE(Cols, std::string::npos);
  // Replaces the first colcount value with 2^31 - 1; the span runs from the attribute through its
  // closing quote, which is looked for after the ten characters of colcount=".
  Grid.replace(Cols, Grid.find('"', Cols + 10) + 1 - Cols, "colcount=\"2147483647\"");
  const struct {
    const char* Name;
    std::string Text;
    std::string Message;  // the message's start
  } Cases[] = {
      {"Basic twice", Twice,
       "Error: the preset file " + Name + " holds the section Basic twice (again at line " + std::to_string(Again) +
           "); nothing was loaded."},
      {"grid of 2147483647 columns", Grid,
       "Error: the preset file " + Name + " is damaged; nothing was loaded.\nError parsing Grid from XML: <grid name=\""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TKromelPreset Preset;
    const std::string Before = TextOf(Preset);
    testing::WriteText(Name, C.Text);
    // All three captures are reset, so each case's counts are its own.
    Sink.Clear();
    ClearErrors();
    ResetMessageState();
    EXPECT_FALSE(LoadPresetFromFile(Preset, Name));
    EXPECT_TRUE(TextOf(Preset) == Before);
    ASSERT_EQ(Messages().size(), 1u);
    // The reports reach Messages through DebugShowMessage, leaving Errors empty.
    EXPECT_TRUE(Errors().empty());
    const std::string Said = Messages()[0];
    EXPECT_EQ(Said.substr(0, C.Message.size()), C.Message);
    // The reason is one line: no dump of the section's text.
    EXPECT_LE(std::count(Said.begin(), Said.end(), '\n'), 1) << Said;
  }
}

// Mended: values beyond a control's range loaded as they stood (a stored
// 1e39 gave a LUT of NaN; a switch holding 2 was shown off), and then as the
// range's end without a word (a Tint of 1e999 moved the LUT by 65/255). A
// value beyond its control's range, or not finite, reads as the default, and
// one message names each.
TEST_F(KromelPresetTest, LoadedValuesBeyondTheirControlsRangesReadAsDefaults) {
  TKromelPreset Fresh;
  std::string Text = TextOf(Fresh);
  const auto Set = [&Text](const std::string& From, const std::string& To) {
    const size_t At = Text.find(From);
    ASSERT_NE(At, std::string::npos) << From;
    Text.replace(At, From.size(), To);
  };
  // Every value is out of range, not finite, or too large to parse: 1e39 and 1e999 exceed float,
  // and the twenty-nine digits exceed int64.
  Set("<Contrast>0.500000</Contrast>", "<Contrast>1e39</Contrast>");
  Set("<Exposure>0.500000</Exposure>", "<Exposure>-3.5</Exposure>");
  Set("<Tint>0.500000</Tint>", "<Tint>1e999</Tint>");
  Set("<MaskType>8</MaskType>", "<MaskType>99</MaskType>");
  Set("<Invert>0</Invert>", "<Invert>2</Invert>");
  Set("<ReferenceColor>9879270</ReferenceColor>", "<ReferenceColor>-5</ReferenceColor>");
  Set("<InputLog>0</InputLog>", "<InputLog>99999999999999999999</InputLog>");
  Set("<MaskDestination>0</MaskDestination>", "<MaskDestination>12</MaskDestination>");
  TTestTempDir Dir;
  testing::WriteText(Dir.File("range.lux"), Text);
  TKromelPreset P;
  // Non-default values set before the load, so that matching Fresh afterwards shows the bad
  // entries were replaced by defaults and not just skipped.
  P.Basic->Tint->SetValue(0.9f);
  P.MaskDestination->SetValue(3);
  // The load still succeeds, and a single message names every field, along with the two raw
  // strings that cannot be read as numbers.
  ASSERT_TRUE(LoadPresetFromFile(P, Dir.File("range.lux")));
  EXPECT_EQ(TextOf(P), TextOf(Fresh));
  ASSERT_EQ(Messages().size(), 1u);
  for (const char* Named : {"Contrast", "Exposure", "Tint", "MaskType", "Invert", "ReferenceColor",
                            "InputLog", "MaskDestination", "\"1e999\"", "\"99999999999999999999\""})
    EXPECT_NE(Messages()[0].find(Named), std::string::npos) << Named << "\n" << Messages()[0];
}

}  // namespace
}  // namespace kromel
