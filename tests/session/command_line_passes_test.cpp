/*
 * These tests run an argument list through TCommandLinePasses: first ProcessSettings, then
 * ProcessLoading, then ProcessOperations, always in that order, against a host that records each
 * callback as one line of text, and they compare the recorded lines. The host's HasImage starts
 * from the test and turns on once a ".jpg" loads. MatchSucceeds is what MatchChart returns, and it
 * decides whether exports and saves queued behind a chart match run, are dropped or are reported
 * as skipped.
 */
#include "session/command_line_passes.h"

#include <gtest/gtest.h>

#include "controls/main_controls.h"

namespace kromel {
namespace {

// Records every call as one line of text.
class TRecordingHost : public TCommandLineHost {
public:
  // Every host callback in call order, one formatted line each; the tests compare this list.
  std::vector<std::string> Calls;
  // Answered by ImageLoaded; LoadAnyFile sets it, so after the first image the loading pass sends
  // the next image to LoadReferencePicture (a.jpg, b.jpg gives "Load a.jpg", "Reference b.jpg").
  bool HasImage = false;
  bool MatchSucceeds = true;
  void Add(const std::string& S) { Calls.push_back(S); }
  // Only the first line of the help text is kept, so the tests compare the heading alone.
  void ShowHelp(const std::string& Text) override { Add("Help " + Text.substr(0, Text.find('\n'))); }
  void SetExportLutSize(int32_t N) override { Add("ExportLutSize " + std::to_string(N)); }
  void SetSaveTo(const std::string& F) override { Add("SaveTo " + F); }
  void SetRawUniWB(bool On) override { Add(On ? "UniWB on" : "UniWB off"); }
  void SetInputLog(int32_t N) override { Add("Log " + std::to_string(N)); }
  bool ImageLoaded() override { return HasImage; }
  void LoadReferencePicture(const std::string& F) override { Add("Reference " + F); }
  void LoadAnyFile(const std::string& F) override {
    Add("Load " + F);
    // A substring test, so any name containing ".jpg" counts as an image.
    if (F.find(".jpg") != std::string::npos) HasImage = true;
  }
  void SelectChart(int32_t N) override { Add("Chart " + std::to_string(N)); }
  void LoadColorChart(const std::string& F) override { Add("ChartFile " + F); }
  // All eight corner values are joined after "Corners", so padding done by the passes shows up in
  // the line.
  void SetChartCorners(const std::array<int32_t, 8>& XY) override {
    std::string S = "Corners";
    for (int32_t V : XY) S += " " + std::to_string(V);
    Add(S);
  }
  bool MatchChart() override {
    Add("MatchChart");
    return MatchSucceeds;
  }
  void OpenPlugin() override { Add("Plugin"); }
  void SaveProcessedImage(const std::string& F) override { Add("Save " + F); }
  void RequestClose() override { Add("Quit"); }
  void TurnOffTab(int32_t N) override { Add("TurnOffTab " + std::to_string(N)); }
  void SetMasterCurve(bool On) override { Add(On ? "MasterCurve on" : "MasterCurve off"); }
  void SetSaturation(int32_t N) override { Add("Saturation " + std::to_string(N)); }
  void SetTemperature(int32_t N) override { Add("Temperature " + std::to_string(N)); }
  void ExportLut(const std::string& F) override { Add("ExportLut " + F); }
  void ShowMessage(const std::string& Text) override { Add("Message " + Text); }
};

// Inserts "kromel" as the program name, which the passes receive as the first argument, then runs
// the three passes on one host.
std::vector<std::string> RunPasses(std::vector<std::string> Args, bool HasImage = false,
                                   bool MatchSucceeds = true) {
  Args.insert(Args.begin(), "kromel");
  TCommandLinePasses Passes(Args);
  TRecordingHost Host;
  Host.HasImage = HasImage;
  Host.MatchSucceeds = MatchSucceeds;
  Passes.ProcessSettings(Host);
  Passes.ProcessLoading(Host);
  Passes.ProcessOperations(Host);
  return Host.Calls;
}

using TLines = std::vector<std::string>;

TEST(CommandLinePasses, ArgumentTable) {
  struct TCase {
    TLines Args;
    TLines Calls;
  };
  // LUTSIZE is held to 17..256 (8 gives 17, 1000 gives 256). Temperatures are tenths (12.5 gives
  // 125, -0.25 gives -2). A CHARTXY with five values repeats the last one up to eight and then
  // matches. An argument starting "-psn_" gives no call at all.
  const TCase Cases[] = {
      {{"/LUTSIZE:8"}, {"ExportLutSize 17"}},
      {{"/LUTSIZE:1000"}, {"ExportLutSize 256"}},
      {{"/lutsize:33"}, {"ExportLutSize 33"}},
      {{"/LutSize: 40&x"}, {"ExportLutSize 40"}},
      {{"-ACTION:SETTEMPERATURE:12.5"}, {"Temperature 125"}},
      {{"-ACTION:SetTemperature:-0.25"}, {"Temperature -2"}},
      {{"-ACTION:SETMASTERCURVE:0"}, {"MasterCurve off"}},
      {{"-ACTION:SETMASTERCURVE:off"}, {"MasterCurve off"}},
      {{"-ACTION:SETMASTERCURVE:On"}, {"MasterCurve on"}},
      {{"-ACTION:SETMASTERCURVE:1"}, {"MasterCurve on"}},
      {{"-ACTION:SETMASTERCURVE"}, {"MasterCurve on"}},
      {{"-ACTION:SETSATURATION:150"}, {"Saturation 150"}},
      {{"-ACTION:TURNOFFTAB:2"}, {"TurnOffTab 2"}},
      {{"-ACTION:TURNOFFTAB:9"}, {"Message Invalid value in argument: TURNOFFTAB:9"}},
      {{"-FOO"}, {"Message Unknown parameter: -FOO"}},
      {{"-psn_0_1234"}, {}},
      {{"/QUIT"}, {"Quit"}},
      {{"-QUIT"}, {"Quit"}},
      {{"-ACTION:FROB:x"}, {"Message Unknown action: FROB\nx"}},
      {{"-ACTION:EXPORTLUT:x.cube"}, {"ExportLut x.cube"}},
      {{"/Action:ExportLut:My Look.3dl"}, {"ExportLut My Look.3dl"}},
      {{"/Save:Out File.tif"}, {"Save Out File.tif"}},
      {{"/SAVETO:Look Name"}, {"SaveTo Look Name"}},
      {{"-RAWUNIWB", "/rawnouniwb"}, {"UniWB on", "UniWB off"}},
      {{"/LOG:1"}, {"Log 1"}},
      {{"/PLUGIN"}, {"Plugin"}},
      {{"/CHART:3"}, {"Chart 3"}},
      {{"/Chart:My Charts/It8 Ref.cie"}, {"ChartFile My Charts/It8 Ref.cie"}},
      {{"/CHARTXY:1,2,3,4,5"}, {"Corners 1 2 3 4 5 5 5 5", "MatchChart"}},
      {{"/?"}, {"Help Kromel Pro command line parameters:"}},
      // Numbers parse whole; the debug switch is never a file.
      {{"-ACTION:SETTEMPERATURE:1e9"}, {"Message Invalid value in argument: SETTEMPERATURE:1e9"}},
      {{"-ACTION:SETTEMPERATURE:12abc"}, {"Message Invalid value in argument: SETTEMPERATURE:12abc"}},
      {{"-ACTION:SETSATURATION:12abc"}, {"Message Invalid value in argument: SETSATURATION:12abc"}},
      {{"/LUTSIZE:33x"}, {"Message Invalid value in argument: /LUTSIZE:33x"}},
      {{"DEBUG", "/tmp/Debug.txt", "a.jpg"}, {"Load a.jpg"}},
      {{"a.jpg", "b.jpg", "c.cube", "DEBUG"}, {"Load a.jpg", "Reference b.jpg", "Load c.cube", "Load DEBUG"}},
  };
  // The first argument labels a failing case.
  for (const TCase& C : Cases) {
    EXPECT_EQ(RunPasses(C.Args), C.Calls) << C.Args[0];
  }
}

TEST(CommandLinePasses, ExportAndSaveOfAMatchLineWaitForTheMatch) {
  const TLines Line = {"-ACTION:EXPORTLUT:a.cube", "/Save:b.tif", "/CHARTMATCHMODE:6",
                       "/CHARTXY:1,2,3,4,5,6,7,8", "-ACTION:SETSATURATION:120",
                       "-ACTION:EXPORTLUT:c.cube", "-QUIT"};
  // Settings and actions run in argument order, with Quit recorded among them. MatchChart comes
  // next, and only then the outputs that came before or after it: a.cube, b.tif, c.cube.
  EXPECT_EQ(RunPasses(Line),
            (TLines{"Corners 1 2 3 4 5 6 7 8", "Saturation 120", "Quit", "MatchChart",
                    "ExportLut a.cube", "Save b.tif", "ExportLut c.cube"}));
  // A refused match writes nothing.
  EXPECT_EQ(RunPasses(Line, false, false),
            (TLines{"Corners 1 2 3 4 5 6 7 8", "Saturation 120", "Quit", "MatchChart"}));
  // Without a match they run in place.
  EXPECT_EQ(RunPasses({"-ACTION:EXPORTLUT:a.cube", "-QUIT"}), (TLines{"ExportLut a.cube", "Quit"}));
}

// Each output that waited for a match that failed is told to the host, in
// its order, with its argument as given.
TEST(CommandLinePasses, OutputsOfAFailedMatchAreEachSkippedWithAWord) {
  // Adds a SkippedAfterFailedMatch override to the recording host, so each dropped output leaves a
  // line with its argument as typed.
  class TSkipHost : public TRecordingHost {
   public:
    void SkippedAfterFailedMatch(const std::string& Argument) override { Add("Skipped " + Argument); }
  } Host;
  Host.MatchSucceeds = false;
  TCommandLinePasses Passes({"kromel", "-ACTION:EXPORTLUT:a.cube", "/CHARTXY:1,2,3,4,5,6,7,8",
                             "/Save:b.tif", "-QUIT"});
  Passes.ProcessSettings(Host);
  Passes.ProcessLoading(Host);
  Passes.ProcessOperations(Host);
  // The skips follow MatchChart in argument order, and the "/Save" spelling is kept as given.
  EXPECT_EQ(Host.Calls, (TLines{"Corners 1 2 3 4 5 6 7 8", "Quit", "MatchChart",
                                "Skipped -ACTION:EXPORTLUT:a.cube", "Skipped /Save:b.tif"}));
}

// A temperature typed into the window's knob and the same number given on
// the command line set the knob to the same position, and the window shows
// it back as typed.
TEST(CommandLinePasses, TheTemperatureHasOneScaleInTheWindowAndOnTheCommandLine) {
  // Position is in tenths and Shown has one decimal. The cases cover ties and rounding: 0.15 gives
  // 2, 12.35 gives 124, 99.95 gives 1000 and 0.05 gives 0; the command line must land on the same
  // numbers.
  const struct {
    const char* Text;
    int32_t Position;
    const char* Shown;
  } Cases[] = {{"12.5", 125, "12.5"},   {"40.5", 405, "40.5"},   {"-100", -1000, "-100.0"},
               {"100", 1000, "100.0"},  {"0", 0, "0.0"},         {"-0.25", -2, "-0.2"},
               {"0.15", 2, "0.2"},      {"12.35", 124, "12.4"},  {"-37.25", -372, "-37.2"},
               {"99.95", 1000, "100.0"}, {"0.05", 0, "0.0"},     {"-61.3", -613, "-61.3"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Text);
    TMainWindowControls Window;
    auto* Knob = Window.Get<TCaptionedScrollBarControl>("TransformWhiteBalanceKnob");
    ASSERT_NE(Knob, nullptr);
    // Clicking the value label, editing and finishing replays the typing sequence, so the knob's
    // own text parsing is what gets tested.
    Knob->ValueLabelClick();
    Knob->EditChange(C.Text);
    Knob->EditDone();
    EXPECT_EQ(Knob->GetValue(), C.Position);
    EXPECT_EQ(Knob->ValueLabelText, C.Shown);
    // The same text through the command line must reach SetTemperature with the knob's position.
    EXPECT_EQ(RunPasses({std::string("-ACTION:SETTEMPERATURE:") + C.Text}),
              TLines{"Temperature " + std::to_string(C.Position)});
  }
}

TEST(CommandLinePasses, BadNumbersAreReportedAndQuitStillQuits) {
  // Each case pairs one malformed number with -QUIT.
  const TLines Cases[] = {
      {"-ACTION:TURNOFFTAB:abc", "-QUIT"},
      {"-ACTION:SETEXTLUTPOSITION:x", "-QUIT"},
      {"-ACTION:SETTEMPERATURE:warm", "-QUIT"},
      {"/CHARTXY:1,a,3", "-QUIT"},
      {"/LUTSIZE:big", "-QUIT"},
  };
  for (const TLines& Args : Cases) {
    TLines Calls = RunPasses(Args);
    ASSERT_EQ(Calls.size(), 2u) << Args[0];
    // rfind with position 0 is a prefix test: the single message must start with the "Invalid
    // value" wording.
    EXPECT_EQ(Calls[0].rfind("Message Invalid value in argument: ", 0), 0u) << Calls[0];
    // The bad value must not stop the later Quit.
    EXPECT_EQ(Calls[1], "Quit");
  }
}

TEST(CommandLinePasses, LoadingOrderAndReference) {
  EXPECT_EQ(RunPasses({"a.jpg", "b.jpg", "look.luc", "/QUIT"}),
            (TLines{"Load a.jpg", "Reference b.jpg", "Load look.luc", "Quit"}));
  // A preset before the image: the image is still the first image.
  EXPECT_EQ(RunPasses({"look.luc", "a.jpg"}), (TLines{"Load look.luc", "Load a.jpg"}));
  // Options of the operations pass reach it in their "/" form too.
  EXPECT_EQ(RunPasses({"a.jpg", "/ACTION:EXPORTLUT:l.cube", "/Save:o.png", "/QUIT"}),
            (TLines{"Load a.jpg", "ExportLut l.cube", "Save o.png", "Quit"}));
  // Actions run in argument order.
  EXPECT_EQ(RunPasses({"-ACTION:SETSATURATION:120", "-ACTION:TURNOFFTAB:1"}),
            (TLines{"Saturation 120", "TurnOffTab 1"}));
}

TEST(CommandLinePasses, HelpTextLines) {
  const std::string Text = CommandLineHelpText();
  // The text must start with the heading that ShowHelp records in the table test.
  EXPECT_EQ(Text.rfind("Kromel Pro command line parameters:\n", 0), 0u);
  ASSERT_GE(Text.size(), 2u);
  EXPECT_EQ(Text.substr(Text.size() - 2), "\n\n");  // ends with an empty line
  EXPECT_NE(Text.find("\n   /Save:<FileName> - Save processed image\n"), std::string::npos);
  EXPECT_NE(Text.find("\n   /Action:MatchDialog - Open Match colors dialog\n"), std::string::npos);
}

TEST(CommandLinePasses, NoArgumentsDoNothing) {
  // With only the program name, no pass calls the host.
  EXPECT_TRUE(RunPasses({}).empty());
}

}  // namespace
}  // namespace kromel
