// The history list: the undo states by caption, a click goes to one and
// the preset is the one recorded at that step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/kromel_preset.h"
#include "foundation/byte_stream.h"
#include "session/history_list.h"
#include "session/session_root.h"
#include "session_test_support.h"

namespace kromel {
namespace {

using session_test::SessionTest;

class HistoryList : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    session_test::BuildTestRoot(Root, File("settings.xml"));
  }
  void TearDown() override {
    Root.Close();
    SessionTest::TearDown();
  }
  // The preset as its stored bytes.
  std::vector<uint8_t> PresetBytes() {
    TMemoryStream S;
    EXPECT_TRUE(Root.Presets->SavePresetToStream(S, false));
    const auto* B = static_cast<const uint8_t*>(S.Memory());
    return std::vector<uint8_t>(B, B + S.Size());
  }
  TSessionRoot Root;
};

TEST_F(HistoryList, ListsTheStepsByCaptionAndGoesToOne) {
  TSessionPresets& P = *Root.Presets;
  THistoryList List(P);
  const int32_t Base = List.Lines().Items.size();
  std::vector<std::vector<uint8_t>> Recorded;
  const char* const Steps[] = {"Raise exposure", "Lower exposure", "Raise it again"};
  const float Values[] = {0.6f, 0.2f, 0.9f};
  for (int I = 0; I < 3; ++I) {
    ASSERT_TRUE(P.Apply(Steps[I], 1, [V = Values[I]](TKromelPreset& K) {
      K.Basic->Exposure->SetValue(V);
      return true;
    }));
    Recorded.push_back(PresetBytes());
  }
  TUndoListBox Lines = List.Lines();
  ASSERT_EQ(int32_t(Lines.Items.size()), Base + 3);
  for (int I = 0; I < 3; ++I) EXPECT_EQ(Lines.Items[size_t(Base + I)], Steps[I]);
  EXPECT_EQ(Lines.ItemIndex, Base + 2);

  // The middle step: the preset recorded there, the list selects it.
  ASSERT_TRUE(List.Click(Base + 1));
  EXPECT_FLOAT_EQ(Root.Session->Preset().Basic->Exposure->Value, 0.2f);
  EXPECT_EQ(PresetBytes(), Recorded[1]);
  EXPECT_EQ(List.Lines().ItemIndex, Base + 1);
  // The current step again, or a row outside the list: nothing.
  EXPECT_FALSE(List.Click(Base + 1));
  EXPECT_FALSE(List.Click(Base + 7));
  // Forward to the last one; no step was added by going there.
  ASSERT_TRUE(List.Click(Base + 2));
  EXPECT_EQ(PresetBytes(), Recorded[2]);
  EXPECT_EQ(int32_t(List.Lines().Items.size()), Base + 3);
}

}  // namespace
}  // namespace kromel
