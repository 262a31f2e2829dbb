// Damaged .3dl and unreadable .csp files opened as the external LUT, by
// every way a user opens one: one message of one line, naming the file,
// and the grade, its history and the LUT as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/kromel_preset.h"
#include "session/session_actions.h"
#include "session/session_files.h"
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
      EXPECT_TRUE(S.Preset->ExternalLUT->ExternalLUT->IsEmpty());
    }
}

}  // namespace
}  // namespace kromel::session_test
