// A download of the LUT manager that fails says why, once, after its
// tries, and leaves the grade and the online id of the LUT in use alone;
// a server that did not answer for the LUT is not asked for the preset.
#include "lut_manager_online_fixture.h"
#include "session/session_presets.h"
#include "windows/online/online_test_support.h"
#include "window_test_support.h"

namespace kromel::windows_test {
namespace {

using LutManagerOnlineFailures = TOnlineLutManagerTest;

TEST_F(LutManagerOnlineFailures, AFailedDownloadSaysWhyOnceAndChangesNothing) {
  KROMEL_NEED_LIBRARY(L);
  L->SetBehaviour(Library(""));
  Timer = std::make_shared<test::TNoSleepTimer>();
  auto W = Open(L);
  ASSERT_TRUE(OpenOnline(*W));
  TSessionPresets& P = *Root.Presets;
  // A look that arrives: its id is the one the use report sends.
  {
    test::TMessageLog Log;
    testing::Click(*W->PreviewsScrollBox, ThumbCentre(*W, 2));
    EXPECT_EQ(W->Model.LastApplied, TLutApplied::External);
    EXPECT_EQ(P.CurrentPresetOnlineId, 12);
    EXPECT_TRUE(Log.Texts().empty());
  }
  struct TCase {
    std::string Name;
    nlohmann::json Behaviour;
    std::string Cause;
    // Requests for the look: the LUT's tries, then the preset's when the
    // server answered.
    std::size_t Requests;
  };
  const std::string Head = "The LUT could not be downloaded from the online library.\n";
  const std::vector<TCase> Cases = {
      {"404", {{"status", 404}}, "The server answered with status 404.", 2},
      {"500", {{"status", 500}, {"body", "<h1>Internal error</h1>"}}, "The server answered with status 500.", 2},
      {"truncated", {{"action", "truncate"}, {"body_hex", Hex(Krs[0])}}, "The reply was cut short.", 3},
      {"over the cap", {{"body_size", MaxLutStorageDownloadBytes + 1}}, "The reply was larger than allowed.", 1},
      {"no answer", {{"action", "refuse"}}, "The connection failed: ", 3},
  };
  for (const TCase& C : Cases) {
    nlohmann::json B = Library("");
    B["lutload.php"] = C.Behaviour;
    L->SetBehaviour(B);
    L->ClearRequests();
    test::TMessageLog Log;
    const std::string Before = P.PresetBytes();
    const int32_t Steps = P.CurrentUndoList().Count();
    testing::Click(*W->PreviewsScrollBox, ThumbCentre(*W, 1));
    const std::vector<std::string> Texts = Log.Texts();
    ASSERT_EQ(Texts.size(), 1u) << C.Name;
    EXPECT_EQ(Texts[0].rfind(Head + C.Cause, 0), 0u) << C.Name << ": " << Texts[0];
    const std::string Address = "\nAddress: " + L->BaseUrl() + "lutload.php";
    ASSERT_GE(Texts[0].size(), Address.size());
    EXPECT_EQ(Texts[0].substr(Texts[0].size() - Address.size()), Address) << C.Name;
    EXPECT_EQ(To(L->Requests(), "lutload.php", "id=11&").size(), C.Requests) << C.Name;
    EXPECT_EQ(P.PresetBytes(), Before) << C.Name;
    EXPECT_EQ(P.CurrentUndoList().Count(), Steps) << C.Name;
    EXPECT_EQ(P.CurrentPresetOnlineId, 12) << C.Name;
  }
  W.reset();
  Http->Shutdown();
}

}  // namespace
}  // namespace kromel::windows_test
