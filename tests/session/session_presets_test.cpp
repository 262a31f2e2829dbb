/*
 * Tests of preset loading and saving, undo history and versions, run against a fixture that
 * provides a session S, its presets P, preferences Prefs and a temporary folder behind File().
 * Most tests change controls through named knobs, record an undo step for each change, then check
 * control values, undo captions and counts, the preset name, the recent list and the messages
 * captured for the user. Failure cases compare PresetBytes() before and after, to show that a
 * rejected load leaves the preset and history as they were. Later tests run the headless session
 * on command-line actions, and open a saved text preset in a second session to compare the LUTs
 * the two export.
 */
#include "session/session_presets.h"

#include <sys/stat.h>

#include <filesystem>

#include "foundation/byte_codecs.h"
#include "foundation/files.h"
#include "lut/lut_file_cube.h"
#include "platform/message_sink.h"
#include "session/session_files.h"
#include "session/window_commands.h"
#include "session_test_support.h"
#include "support/preset_edit.h"

namespace kromel::session_test {
namespace {

class SessionPresets : public SessionWithPresets {
 protected:
  // Dereferences whatever Find returns, so every name passed here must be a control the session
  // has.
  TController& Knob(const char* Name) { return *S.Controls.Find(Name); }
  int32_t Temperature() { return Knob("TransformWhiteBalanceKnob").GetControllerValue(); }
  // Each call adds exactly one undo step; the step counts checked below rely on that.
  void SetTemperature(int32_t V, const std::string& Step) {
    Knob("TransformWhiteBalanceKnob").SetControllerValue(V);
    P.AddUndoStep(Step);
  }
};

TEST_F(SessionPresets, BinaryPresetRoundTripRestoresBoundControls) {
  Knob("TransformWhiteBalanceKnob").SetControllerValue(125);
  Knob("TransformSaturationKnob").SetControllerValue(170);
  ASSERT_TRUE(P.SavePresetToFile(File("look.luc"), true));
  P.NewPreset();
  EXPECT_EQ(Temperature(), 0);
  ASSERT_TRUE(P.LoadPreset(File("look.luc")));
  EXPECT_EQ(Temperature(), 125);
  EXPECT_EQ(Knob("TransformSaturationKnob").GetControllerValue(), 170);
  EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), "Load preset: " + File("look.luc"));
  EXPECT_EQ(P.DefaultLutFileName, File("look"));
  EXPECT_TRUE(S.PresetUnmodified);
  EXPECT_EQ(S.RecentPresets.Names.Get(0), File("look.luc"));
}

// The same rules however a preset file is opened (the File menu, dropped on
// the window or picked from the recent list): loaded, it sets the online id
// and joins the recent presets; failed, it records neither.
TEST_F(SessionPresets, OpeningAPresetFileOrStartingANewOneSetsTheOnlineId) {
  // The .luc and .lux files are saved before the temperature change and the .cube after it;
  // bad.lux is XML cut off mid-tag.
  ASSERT_TRUE(P.SavePresetToFile(File("look.luc"), true));
  ASSERT_TRUE(P.SavePresetAs(File("look.lux")));
  SetTemperature(-200, "warm");
  ASSERT_TRUE(S.SaveLut(File("look.cube")));
  testing::WriteText(File("bad.lux"), "<tab section=\"KromelPreset\"><broken");
  TSessionFiles Files(S, P);
  const auto Menu = [&](const std::string& Name) { OpenPresetFile(P, File(Name)); };
  const auto Dropped = [&](const std::string& Name) { Files.OpenFile(File(Name)); };
  struct TCase {
    std::string Name;
    std::function<void(const std::string&)> Open;
    std::string File;
    int32_t Id;
  };
  // Id 1 is what a successful load sets; 27 is the value set before each case, so seeing it again
  // means the load failed and left the id alone. Only the menu path is tried on a missing file.
  const std::vector<TCase> Cases = {
      {"binary preset file", Menu, "look.luc", 1},
      {"text preset file", Menu, "look.lux", 1},
      {"LUT carrying a preset", Menu, "look.cube", 1},
      {"a file that does not open", Menu, "missing.luc", 27},
      {"a damaged preset file", Menu, "bad.lux", 27},
      {"binary preset file dropped", Dropped, "look.luc", 1},
      {"text preset file dropped", Dropped, "look.lux", 1},
      {"LUT carrying a preset dropped", Dropped, "look.cube", 1},
      {"a damaged preset file dropped", Dropped, "bad.lux", 27},
  };
  const TCapturedMessages Quiet;
  // The id and the recent list are reset before every case, so one case's outcome cannot carry
  // into the next.
  for (const TCase& C : Cases) {
    // As after a LUT of the online library.
    P.CurrentPresetOnlineId = 27;
    S.RecentPresets.Names.Clear();
    C.Open(C.File);
    EXPECT_EQ(P.CurrentPresetOnlineId, C.Id) << C.Name;
    // A case counts as loaded exactly when it expects id 1, and only then must it add one recent
    // entry, holding that file's full path.
    const bool Loaded = C.Id == 1;
    ASSERT_EQ(S.RecentPresets.Names.GetCount(), Loaded ? 1 : 0) << C.Name;
    if (Loaded) EXPECT_EQ(S.RecentPresets.Names.Get(0), File(C.File)) << C.Name;
  }
  P.CurrentPresetOnlineId = 27;
  // Starting a new preset clears the online id to -1, whatever it was before.
  P.NewPreset();
  EXPECT_EQ(P.CurrentPresetOnlineId, -1);
}

// Unlike a binary load, the caption has no colon after "Load preset", and DefaultLutFileName keeps
// the .cube extension.
TEST_F(SessionPresets, LutFileWithPresetLoadsAndRecordsTheStep) {
  SetTemperature(-300, "warm");
  ASSERT_TRUE(S.SaveLut(File("look.cube")));
  P.NewPreset();
  ASSERT_TRUE(P.LoadPresetFromLutFile(File("look.cube")));
  EXPECT_EQ(Temperature(), -300);
  EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), "Load preset " + File("look.cube"));
  EXPECT_EQ(P.DefaultLutFileName, File("look.cube"));
}

TEST_F(SessionPresets, RejectedOrMissingEmbeddedPresetChangesNothing) {
  SetTemperature(200, "step");
  ASSERT_TRUE(S.SaveLut(File("plain.cube")));
  {
    T3DLut Lut;
    // The LUT is re-saved twice: bare.cube with no preset lines (nullptr), and junk.cube with one
    // extra line that is not accepted as a preset.
    ASSERT_TRUE(LoadFromCube(&Lut, File("plain.cube"), false));
    ASSERT_TRUE(Save3dLutCube(Lut, File("bare.cube"), nullptr, "x", ""));
    const std::vector<std::string> Junk = {"S1JNUAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="};
    ASSERT_TRUE(Save3dLutCube(Lut, File("junk.cube"), &Junk, "x", ""));
  }
  const int32_t Steps = P.CurrentUndoList().Count();
  const std::string Name = P.PresetName;
  // Neither file may add a step, rename the preset or move the temperature away from 200.
  for (const char* F : {"bare.cube", "junk.cube"}) {
    EXPECT_FALSE(P.LoadPresetFromLutFile(File(F))) << F;
    EXPECT_EQ(P.CurrentUndoList().Count(), Steps) << F;
    EXPECT_EQ(P.PresetName, Name) << F;
    EXPECT_EQ(Temperature(), 200) << F;
  }
  EXPECT_FALSE(std::filesystem::exists("m:\\testpreset.luc"));
}

// A preset or picture path that is no readable file says what it is (a
// missing one keeps its words) and changes nothing.
TEST_F(SessionPresets, APathThatIsNoFileSaysWhatItIs) {
  namespace fs = std::filesystem;
  // The two links point at each other, so opening either one loops; pipe.lux is a named pipe, and
  // none.lux does not exist.
  fs::create_symlink(File("loop2.lux"), File("loop.lux"));
  fs::create_symlink(File("loop.lux"), File("loop2.lux"));
  ASSERT_EQ(mkfifo(File("pipe.lux").c_str(), 0600), 0);
  const std::string Steps = P.PresetBytes();
  const struct {
    const char* File;
    std::string Said;
  } Cases[] = {
      {"loop.lux", "Can not read " + File("loop.lux") + ": Too many levels of symbolic links"},
      {"pipe.lux", "Can not read " + File("pipe.lux") + ": Not a regular file"},
      {"none.lux", "File not found: " + File("none.lux")},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.File);
    ClearMessages();
    // The binary and the XML loader report the same words for the same path, hence two identical
    // messages per case.
    EXPECT_FALSE(P.LoadPreset(File(C.File)));
    EXPECT_FALSE(P.LoadPresetXML(File(C.File)));
    EXPECT_EQ(Messages(), (std::vector<std::string>{C.Said, C.Said}));
    EXPECT_EQ(P.PresetBytes(), Steps);
  }
  ClearMessages();
  // Loading a picture from the looping link reports the same words as the preset loaders, but a
  // missing picture uses its own "File ... not found" form.
  EXPECT_FALSE(S.LoadPicture(File("loop.lux"), false, false, false));
  EXPECT_EQ(Messages(), (std::vector<std::string>{Cases[0].Said}));
  ClearMessages();
  EXPECT_FALSE(S.LoadPicture(File("none.png"), false, false, false));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"File " + File("none.png") + " not found"}));
}

// Only the Volume section goes into the page preset, so loading it brings Volume's enabled flag
// back to 1 but leaves the later temperature of -50.
TEST_F(SessionPresets, PagePresetChangesItsOwnSection) {
  SetTemperature(150, "t");
  testing::EditPreset(S, [&](TKromelPreset& P) { P.Volume->Enabled->SetValue(1); });
  ASSERT_TRUE(P.SavePagePresetToFile(File("volume.lux"), "Volume"));
  EXPECT_EQ(P.PopupText, "Tab preset is saved.");
  testing::EditPreset(S, [&](TKromelPreset& P) { P.Volume->Enabled->SetValue(0); });
  SetTemperature(-50, "t2");
  ASSERT_TRUE(P.LoadPresetXML(File("volume.lux")));
  EXPECT_EQ(S.Preset().Volume->Enabled->Value, 1);
  EXPECT_EQ(Temperature(), -50);
}

// Every load, from a file, a LUT's preset or a stream, is one step with its
// name: undo gives the bytes before it back exactly, redo those after it.
// A source cut short changes nothing and records no step.
TEST_F(SessionPresets, EveryLoadIsOneNamedStepAndACutOneChangesNothing) {
  SetTemperature(125, "warm");
  ASSERT_TRUE(P.SavePresetToFile(File("look.luc"), true));
  ASSERT_TRUE(P.SavePresetAs(File("look.lux")));
  ASSERT_TRUE(S.SaveLut(File("look.cube")));
  std::string Luc, Lux;
  ASSERT_TRUE(LoadFileToString(File("look.luc"), Luc));
  ASSERT_TRUE(LoadFileToString(File("look.lux"), Lux));
  // The cut files keep only the first half of each saved file's bytes; the cut stream below drops
  // only the last 9 bytes of the binary preset.
  ASSERT_TRUE(SaveStringToFile(File("cut.luc"), Luc.substr(0, Luc.size() / 2)));
  ASSERT_TRUE(SaveStringToFile(File("cut.lux"), Lux.substr(0, Lux.size() / 2)));
  const auto FromStream = [&](const std::string& Bytes) {
    TMemoryStream Stream(Bytes);
    return P.LoadPresetAsStep(Stream, {"online look", "Load preset from online look", "online look"});
  };
  const struct {
    const char* Case;
    std::function<bool()> Load;
    bool Loads;
    std::string Step, Name;
  } Cases[] = {
      {"luc", [&] { return P.LoadPreset(File("look.luc")); }, true, "Load preset: " + File("look.luc"),
       File("look.luc")},
      {"lux", [&] { return P.LoadPresetXML(File("look.lux")); }, true, "Load preset: " + File("look.lux"),
       File("look.lux")},
      {"cube", [&] { return P.LoadPresetFromLutFile(File("look.cube")); }, true, "Load preset " + File("look.cube"),
       File("look.cube")},
      {"stream", [&] { return FromStream(Luc); }, true, "Load preset from online look", "online look"},
      {"cut luc", [&] { return P.LoadPreset(File("cut.luc")); }, false, "", ""},
      {"cut lux", [&] { return P.LoadPresetXML(File("cut.lux")); }, false, "", ""},
      {"cut stream", [&] { return FromStream(Luc.substr(0, Luc.size() - 9)); }, false, "", ""},
  };
  // Every case starts from a new preset with a "cool" step at -40, so a successful load is seen as
  // the temperature changing to 125, and a failed one as nothing changing.
  for (const auto& C : Cases) {
    P.NewPreset();
    SetTemperature(-40, "cool");
    const std::string Before = P.PresetBytes(), Name = P.PresetName, Caption = P.CurrentUndoList().GetUndoCaption();
    const int32_t Steps = P.CurrentUndoList().Count();
    ASSERT_FALSE(Before.empty()) << C.Case;
    EXPECT_EQ(C.Load(), C.Loads) << C.Case;
    if (!C.Loads) {
      EXPECT_EQ(P.PresetBytes(), Before) << C.Case;
      EXPECT_EQ(P.CurrentUndoList().Count(), Steps) << C.Case;
      EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), Caption) << C.Case;
      EXPECT_EQ(P.PresetName, Name) << C.Case;
      continue;
    }
    EXPECT_EQ(Temperature(), 125) << C.Case;
    EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 1) << C.Case;
    EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), C.Step) << C.Case;
    EXPECT_EQ(P.PresetName, C.Name) << C.Case;
    const std::string After = P.PresetBytes();
    // Undo must give back Before byte for byte and redo must give back After, so the load is one
    // whole step.
    ASSERT_TRUE(P.UndoStep()) << C.Case;
    EXPECT_EQ(P.PresetBytes(), Before) << C.Case;
    ASSERT_TRUE(P.RedoStep()) << C.Case;
    EXPECT_EQ(P.PresetBytes(), After) << C.Case;
  }
}

// Applying the defaults rebuilds the grids from the two preference values; the AB grid becomes a
// circular 20 x 20 grid with bounds of ±1451, the CL grid gets 21 columns, and the two item
// indices follow.
TEST_F(SessionPresets, GridDefaultsFromPreferences) {
  Prefs.DefaultGridSize = 11;  // "20C";
  Prefs.DefaultColorModel = 0;  // LAB, scale 1.24
  P.ApplyGridDefaults(Prefs);
  const T2DEnvelopeDots& AB = S.Preset().ABGrid->Highlights->Grid;
  EXPECT_TRUE(AB.Circular);
  EXPECT_EQ(AB.ColCount, 20);
  EXPECT_EQ(AB.RowCount, 20);
  EXPECT_EQ(AB.MinX, -1451);
  EXPECT_EQ(AB.MaxY, 1451);
  EXPECT_EQ(S.Preset().CLGrid->AL->Grid.ColCount, 21);
  EXPECT_EQ(P.ABGridShapeItem, 1);
  EXPECT_EQ(P.GridSizeItem, 5);
}

// A fresh history holds only the base state, so undo is disabled and its caption is "Undo "
// followed by an empty step name.
TEST_F(SessionPresets, HistoryStartsWithTheDefaultPreset) {
  EXPECT_FALSE(P.UndoEnabled);
  EXPECT_EQ(P.UndoCaption, "Undo ");
  ASSERT_EQ(P.History.Items.size(), 1u);
  EXPECT_EQ(P.History.Items[0], "Default preset");
}

// After undoing B and adding C, the B branch is gone; history step 0 is the default preset, whose
// temperature is 0.
TEST_F(SessionPresets, UndoRedoAndANewStepDropsTheRedoBranch) {
  SetTemperature(100, "A");
  SetTemperature(200, "B");
  ASSERT_TRUE(P.UndoStep());
  EXPECT_EQ(P.PopupText, "Undo B");
  EXPECT_EQ(Temperature(), 100);
  ASSERT_TRUE(P.RedoStep());
  EXPECT_EQ(Temperature(), 200);
  ASSERT_TRUE(P.UndoStep());
  SetTemperature(300, "C");
  EXPECT_FALSE(P.RedoEnabled);
  EXPECT_FALSE(P.RedoStep());
  EXPECT_EQ(P.PopupText, "No redo steps available");
  ASSERT_TRUE(P.GoToHistoryStep(0));
  EXPECT_EQ(Temperature(), 0);
}

TEST_F(SessionPresets, TrimmingKeepsTheBaseStateFirst) {
  // 120 steps plus the base state make 121 states, more than the list keeps.
  for (int32_t I = 1; I <= 120; I++) SetTemperature(I, "step " + std::to_string(I));
  TUndoRedoList& L = P.CurrentUndoList();
  // Trimming removes states from the middle: the base state stays at index 0 and the newest step
  // stays last.
  EXPECT_LE(L.Count(), 100);
  EXPECT_EQ(L.State(0).Caption, "Default preset");
  EXPECT_EQ(L.State(L.Count() - 1).Caption, "step 120");
  ASSERT_TRUE(P.GoToHistoryStep(0));
  EXPECT_EQ(Temperature(), 0);
}

TEST_F(SessionPresets, RejectedSnapshotRollsTheIndexBack) {
  SetTemperature(100, "A");
  TUndoRedoList& L = P.CurrentUndoList();
  // A damaged state after the current one.
  L.AddState("KRMPdamaged", 11, "bad");
  // Current points at A, so redo and going to step 2 both try the damaged state.
  L.Current = 1;
  EXPECT_FALSE(P.RedoStep());
  // When the snapshot is rejected, the index stays at 1 and the controls keep A's values.
  EXPECT_EQ(L.Current, 1);
  EXPECT_EQ(Temperature(), 100);
  EXPECT_FALSE(P.GoToHistoryStep(2));
  EXPECT_EQ(L.Current, 1);
}

TEST_F(SessionPresets, VersionsKeepTheirOwnHistory) {
  SetTemperature(100, "v1");
  // A version is chosen by its tag but stored by index, so tag 3 gives CurrentVersion 2. The new
  // version has its own default state, with temperature 0.
  P.SelectVersion(3);  // "Version 3" carries the tag 3
  EXPECT_EQ(P.CurrentVersion, 2);
  EXPECT_EQ(Temperature(), 0);
  // Copying from version 0 records a step in the current version's own history.
  P.CopyFromVersion(0);
  EXPECT_EQ(Temperature(), 100);
  EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), "Copy state from the other version");
  // Going back to version 0 shows that it kept its own value of 100.
  P.SelectVersion(0);
  EXPECT_EQ(Temperature(), 100);
}

}  // namespace
}  // namespace kromel::session_test

#include "session/headless_session.h"

namespace kromel::session_test {
namespace {

TEST(HeadlessActions, ActionsChangeTheSessionAndQuit) {
  const testing::TTestTempDir Dir("kromel_headless");
  THeadlessSession H;
  H.SettingsFile = std::make_shared<TSettingsFile>(Dir.File("settings.xml"));
  // The invalid tab index is reported, the rest runs, and the run fails.
  EXPECT_EQ(H.Run({"kromel", "-ACTION:SETTEMPERATURE:12.5", "-ACTION:SETSATURATION:150",
                   "-ACTION:TURNOFFTAB:x", "-ACTION:TURNOFFTAB:2", "-QUIT"}),
            1);
  // -QUIT has requested a close even though one action failed.
  EXPECT_TRUE(H.CloseRequested);
  EXPECT_EQ(H.Session->Controls.Find("TransformWhiteBalanceKnob")->GetControllerValue(), 125);
  EXPECT_EQ(H.Session->Controls.Find("TransformSaturationKnob")->GetControllerValue(), 150);
  // Tab 2 is the AB grid; its enabled flag is 0 after the actions.
  EXPECT_EQ(H.Session->Preset().ABGrid->Enabled->Value, 0);
  // Turning off a tab that is already off records nothing.
  EXPECT_EQ(H.Presets->CurrentUndoList().Count(), 3);
}

}  // namespace
}  // namespace kromel::session_test

namespace kromel::session_test {
namespace {

// A preset saved as text and opened elsewhere exports the very LUT the
// session that saved it exports: a text load ends as every other load.
TEST_F(SessionPresets, ATextPresetOpenedElsewhereExportsTheSameLut) {
  // A dot selected on the grid is no part of the grade.
  P.Select([&](TPresetSelection& Sel) { Sel.Of(S.Preset().ABGrid->Highlights->Grid).SetSelected(1, 1, true); });
  // Exposure, saturation and a red curve dot all change the grade; CalcSpline rebuilds the curve
  // after the dot is added, before the preset is saved.
  testing::EditPreset(P, [](TKromelPreset& Q) {
    Q.Basic->Exposure->SetValue(0.58f);
    Q.Master->Saturation->SetValue(0.4f);
    TEnvelopeDots& Red = Q.RGBCurves->Red->Curve;
    Red.AddDot(9000, 14000, 100);
    Red.CalcSpline();
  });
  ASSERT_TRUE(P.SavePresetAs(File("look.lux")));
  ASSERT_TRUE(S.SaveLut(File("window.cube")));
  // The second session gets its own presets, sharing the same preferences, and is given a default
  // preset before the text file is opened into it.
  TKromelSession Other{nullptr, nullptr, 33};
  Other.Show();
  TSessionPresets Q(Other);
  Q.Preferences = &Prefs;
  Q.InitDefaultPreset();
  ASSERT_TRUE(OpenPresetFile(Q, File("look.lux")));
  ASSERT_TRUE(Other.SaveLut(File("opened.cube")));
  std::string Window, Opened;
  ASSERT_TRUE(LoadFileToString(File("window.cube"), Window));
  ASSERT_TRUE(LoadFileToString(File("opened.cube"), Opened));
  // Megabytes of text: compared whole, the first difference shown.
  const auto Differ = std::mismatch(Window.begin(), Window.end(), Opened.begin(), Opened.end());
  EXPECT_TRUE(Differ.first == Window.end() && Differ.second == Opened.end())
      << "first difference at byte " << (Differ.first - Window.begin()) << " of " << Window.size()
      << " and " << Opened.size();
  // The grid size menu item also follows the opened preset.
  EXPECT_EQ(Q.GridSizeItem, P.GridSizeItem);
}

}  // namespace
}  // namespace kromel::session_test
