// Damaged .3dl and unreadable .csp files opened as the external LUT, by
// every way a user opens one: one message of one line, naming the file,
// and the grade, its history and the LUT as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/kromel_preset.h"
#include "foundation/byte_codecs.h"
#include "lut/lut_text_lines.h"
#include "session/session_actions.h"
#include "session/session_files.h"
#include "session/window_commands.h"
#include "session_test_support.h"

namespace kromel::session_test {
namespace {

class ExternalLutFileFailures : public SessionWithPresets {
 protected:
  std::string PresetBytes() {
    TMemoryStream Stream;
    P.SavePresetToStream(Stream, true);
    return Stream.Bytes();
  }
};

TEST_F(ExternalLutFileFailures, EachFailureIsOneLineAndChangesNothing) {
  const std::string Nodes = "0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n";
  const std::string Good3DL = "0 1023\n" + Nodes;
  const std::string GoodCsp =
      "CSPLUTV100\n3D\n\n2\n0 1\n0 1\n2\n0 1\n0 1\n2\n0 1\n0 1\n\n2 2 2\n" + Nodes;
  struct TCase {
    const char* Name;
    std::string File, Text;
  };
  const std::vector<TCase> Cases = {
      {"3dl empty", "bad.3dl", ""},
      {"3dl truncated", "bad.3dl", Good3DL.substr(0, 25)},
      {"3dl garbled", "bad.3dl", "0 1023\n0 0 0\n\x01\x02\xff garbage\n" + Nodes},
      {"3dl nan", "bad.3dl", "0 1023\nnan nan nan\n" + Nodes},
      {"3dl shaper only", "bad.3dl", "0\n"},
      {"3dl no shaper", "bad.3dl", "# comment\nhello\n"},
      {"csp empty", "bad.csp", ""},
      {"csp truncated", "bad.csp", GoodCsp.substr(0, 30)},
      {"csp garbled", "bad.csp", "\x01\x02\xff garbage\n"},
      {"csp nan", "bad.csp", "CSPLUTV100\n3D\n\n2\nnan 1\n0 1\n"},
  };
  // A grade to keep.
  ASSERT_TRUE(P.Apply("Saturation", 3, [&](TKromelPreset& Preset) {
    Preset.ModelSaturation->Saturation->SetValue(0.7f);
    return true;
  }));
  TSessionFiles Files(S, P);
  Files.Loaders.ExternalLut = [&](const std::string& F) { return LoadExternalLut(P, F); };
  using TOpen = TLoadOutcome (TSessionFiles::*)(const std::string&);
  const std::pair<const char*, TOpen> Ways[] = {{"open", &TSessionFiles::OpenFile},
                                                {"as external LUT", &TSessionFiles::LoadExternalLut}};
  for (const TCase& C : Cases)
    for (const auto& [Way, Open] : Ways) {
      SCOPED_TRACE(std::string(C.Name) + ", " + Way);
      kromel::testing::WriteText(File(C.File), C.Text);
      const std::string Before = PresetBytes();
      const std::string Caption = P.CurrentUndoList().GetUndoCaption();
      ClearMessages();
      EXPECT_NE((Files.*Open)(File(C.File)), TLoadOutcome::Loaded);
      ASSERT_EQ(Messages().size(), 1u) << ::testing::PrintToString(Messages());
      const std::string M = Messages()[0];
      EXPECT_EQ(M.find('\n'), std::string::npos) << M;
      EXPECT_NE(M.find(File(C.File)), std::string::npos) << M;
      EXPECT_EQ(PresetBytes(), Before);
      EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), Caption);
      EXPECT_TRUE(S.Preset().ExternalLUT->ExternalLUT->IsEmpty());
    }
}

// A CUBE that carries a preset whose block is damaged, or that is the
// whole file repeated, opened as a preset, as any file or as the external
// LUT: one message naming the file, and nothing of it loaded (the damaged
// block was read in part and the LUT applied as a bare one before).
TEST_F(ExternalLutFileFailures, ADamagedPresetBlockLoadsNothing) {
  ASSERT_TRUE(P.Apply("Saturation", 3, [&](TKromelPreset& Preset) {
    Preset.ModelSaturation->Saturation->SetValue(0.7f);
    return true;
  }));
  TMemoryStream Carried;
  ASSERT_TRUE(P.SavePresetToStream(Carried, true));
  const std::vector<std::string> Lines = EncodeStreamToLines(Carried);
  ASSERT_GT(Lines.size(), 4u);
  std::string Cube = "LUT_3D_SIZE 2\n";
  for (int I = 0; I < 8; ++I)
    Cube += std::to_string(I & 1) + " " + std::to_string((I >> 1) & 1) + " " + std::to_string(I >> 2) + "\n";
  std::string Sound = Cube;
  AppendPresetBlock(Sound, Lines, "\n");
  // The sound file loads its preset: the saturation comes back.
  ASSERT_TRUE(P.Apply("Back", 3, [&](TKromelPreset& Preset) {
    Preset.ModelSaturation->Saturation->SetValue(0.2f);
    return true;
  }));
  kromel::testing::WriteText(File("sound.cube"), Sound);
  TSessionFiles Files(S, P);
  Files.Loaders.ExternalLut = [&](const std::string& F) { return LoadExternalLut(P, F); };
  ClearMessages();
  ASSERT_EQ(Files.OpenFile(File("sound.cube")), TLoadOutcome::Loaded);
  EXPECT_TRUE(Messages().empty()) << ::testing::PrintToString(Messages());
  EXPECT_EQ(S.Preset().ModelSaturation->Saturation->Value, 0.7f);
  ASSERT_TRUE(P.Apply("Back", 3, [&](TKromelPreset& Preset) {
    Preset.ModelSaturation->Saturation->SetValue(0.2f);
    return true;
  }));
  const size_t Middle = Sound.find("\n#", Sound.find("#64BLOB")) + 10;
  const auto With = [&](size_t At, const std::string& Part, size_t Length) {
    std::string T = Sound;
    T.replace(At, Length, Part);
    return T;
  };
  std::string Short = Sound;
  Short.erase(Short.rfind("\n#", Short.size() - 2) + 1);
  const std::string Repeated = Sound + Sound + Sound;
  std::string Magic = Sound;
  Magic[Sound.find("#64BLOB") + 9] ^= 0x02;  // the block's first character, still Base64
  const struct {
    const char* Name;
    std::string Text;
  } Cases[] = {
      {"a character that is no Base64", With(Middle, "!", 1)},
      {"a line without its mark", With(Middle - 9, "", 1)},
      {"a bit of the magic", Magic},
      {"the last line lost", Short},
      {"the file repeated", Repeated},
      {"an empty block", Cube + "#64BLOB\n"},
  };
  using TOpen = TLoadOutcome (TSessionFiles::*)(const std::string&);
  const std::pair<const char*, TOpen> Ways[] = {{"open", &TSessionFiles::OpenFile},
                                                {"as external LUT", &TSessionFiles::LoadExternalLut}};
  for (const auto& C : Cases) {
    kromel::testing::WriteText(File("look.cube"), C.Text);
    const auto Check = [&](const std::string& Way, const std::function<bool()>& Open) {
      SCOPED_TRACE(std::string(C.Name) + ", " + Way);
      const std::string Before = PresetBytes();
      const std::string Caption = P.CurrentUndoList().GetUndoCaption();
      ClearMessages();
      EXPECT_FALSE(Open());
      // Opened as a preset, a LUT the reader refuses is no preset found.
      if (Way != "as preset" || !Messages().empty()) {
        ASSERT_EQ(Messages().size(), 1u) << ::testing::PrintToString(Messages());
        EXPECT_NE(Messages()[0].find(File("look.cube")), std::string::npos) << Messages()[0];
      }
      EXPECT_EQ(PresetBytes(), Before);
      EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), Caption);
      EXPECT_TRUE(S.Preset().ExternalLUT->ExternalLUT->IsEmpty());
    };
    for (const auto& [Way, Open] : Ways)
      Check(Way, [&, Open = Open] { return (Files.*Open)(File("look.cube")) == TLoadOutcome::Loaded; });
    Check("as preset", [&] { return OpenPresetFile(P, File("look.cube")); });
  }
}

// The File menu's readers given a named pipe or a device: one message with
// the reason, without opening it (a pipe would block).
TEST_F(ExternalLutFileFailures, FileMenuReadersRefuseWhatIsNoRegularFile) {
  ASSERT_EQ(mkfifo(File("fifo.cube").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(File("fifo.lux").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", File("zero.luc").c_str()), 0);
  TSessionFiles Files(S, P);
  Files.Loaders.ExternalLut = [&](const std::string& F) { return LoadExternalLut(P, F); };
  const struct {
    const char* Way;
    std::string Name;
    std::function<bool(const std::string&)> Open;
  } Cases[] = {
      {"open preset", File("fifo.lux"), [&](const std::string& F) { return OpenPresetFile(P, F); }},
      {"open preset", File("zero.luc"), [&](const std::string& F) { return OpenPresetFile(P, F); }},
      {"open preset", File("fifo.cube"), [&](const std::string& F) { return OpenPresetFile(P, F); }},
      {"load external LUT", File("fifo.cube"),
       [&](const std::string& F) { return Files.LoadExternalLut(F) == TLoadOutcome::Loaded; }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::string(C.Way) + " " + C.Name);
    const std::string Before = PresetBytes();
    ClearMessages();
    EXPECT_FALSE(C.Open(C.Name));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Can not read " + C.Name + ": Not a regular file"});
    EXPECT_EQ(PresetBytes(), Before);
  }
}

}  // namespace
}  // namespace kromel::session_test
