// Exports as jobs: the LUT compiled from a copy of the preset, files moved
// into place only when the job still wants them, the work on a thread of
// its own, and a cancel that leaves no file and no change.
#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>
#include <sstream>
#include <cmath>
#include <functional>
#include <set>
#include <thread>

#include "platform/main_thread.h"
#include "session/export_jobs.h"
#include "session/lut_export_options.h"
#include "session_test_support.h"
#include "support/test_support.h"

namespace kromel {
namespace {

namespace fs = std::filesystem;
using session_test::MakeNonTrivial;
using session_test::MaxLutDifference;
using session_test::SessionTest;

std::set<std::string> NamesIn(const fs::path& Folder) {
  std::set<std::string> Names;
  for (const auto& E : fs::directory_iterator(Folder)) Names.insert(E.path().filename().string());
  return Names;
}

// The writes a staged export may see: what lands beside the old file, and
// that nothing else is left behind.
TEST_F(SessionTest, StagedWritePlacesFilesOnlyWhenKept) {
  const struct {
    const char* Name;
    bool Writes, Keep;
    std::vector<std::string> Extra;  // written beside the target
    std::set<std::string> After;
    std::string Text;  // of look.cube afterwards
  } Cases[] = {
      {"kept", true, true, {}, {"look.cube"}, "new"},
      {"cancelled after writing", true, false, {}, {"look.cube"}, "old"},
      {"writer failed", false, true, {}, {"look.cube"}, "old"},
      {"several files", true, true, {"look.xmp", "look.lrtemplate"},
       {"look.cube", "look.xmp", "look.lrtemplate"}, "new"},
      {"several cancelled", true, false, {"look.xmp"}, {"look.cube"}, "old"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const fs::path Folder = fs::path(File(C.Name));
    fs::create_directories(Folder);
    const std::string Target = (Folder / "look.cube").string();
    testing::WriteText(Target, "old");
    std::string WrittenTo;
    const bool Placed = StagedWrite(
        Target,
        [&](const std::string& Name) {
          WrittenTo = Name;
          testing::WriteText(Name, "new");
          for (const std::string& E : C.Extra)
            testing::WriteText((fs::path(Name).parent_path() / E).string(), "more");
          return C.Writes;
        },
        [&] { return C.Keep; });
    EXPECT_EQ(Placed, C.Writes && C.Keep);
    EXPECT_NE(WrittenTo, Target);
    EXPECT_EQ(fs::path(WrittenTo).filename(), "look.cube");
    EXPECT_EQ(NamesIn(Folder), C.After);
    EXPECT_EQ(testing::ReadText(Target), C.Text);
  }
  // Where no folder can be made the writer gets the target itself, once
  // the job still wants it.
  testing::WriteText(File("blocked"), "x");
  const std::string Blocked = File("blocked") + "/look.cube";
  std::vector<std::string> Calls;
  const auto Write = [&](const std::string& Name) {
    Calls.push_back(Name);
    return false;
  };
  EXPECT_FALSE(StagedWrite(Blocked, Write, [] { return false; }));
  EXPECT_TRUE(Calls.empty());
  EXPECT_FALSE(StagedWrite(Blocked, Write, [] { return true; }));
  EXPECT_EQ(Calls, std::vector<std::string>{Blocked});
}

// A compile prepared before an edit gives the LUT of the preset as it was:
// the job works on its copy.
TEST_F(SessionTest, PreparedCompileKeepsThePresetAsItWas) {
  TKromelSession S{nullptr, nullptr, 17};
  S.Show();
  const auto Unedited = S.CompileLut(17, true);
  ASSERT_TRUE(Unedited);
  TLutCompileInput In;
  ASSERT_TRUE(S.PrepareLutCompile(17, true, In));
  MakeNonTrivial(S);
  TJobScope Job(nullptr, "");
  const auto Before = CompileLutFrom(In, Job, 0, 1);
  ASSERT_TRUE(Before);
  EXPECT_LT(MaxLutDifference(*Before, *Unedited), 1e-6f);
  EXPECT_TRUE(Before->Preset);
  const auto Now = S.CompileLut(17, true);
  ASSERT_TRUE(Now);
  EXPECT_GT(MaxLutDifference(*Now, *Unedited), 0.02f);
}

// Cancels at the job's first step.
class TCancellingProgress : public TJobProgress {
 public:
  void Step(double) override {
    Thread = std::this_thread::get_id();
    Cancel();
  }
  std::thread::id Thread;
};

// With WaitForJob set the exports run on a thread of their own; a cancel
// leaves no file, no message, the image and the preset as they were.
TEST_F(SessionTest, CancelledExportJobsWriteAndChangeNothing) {
  TKromelSession S{nullptr, nullptr, 17};
  S.Show();
  ASSERT_TRUE(S.Image.Alloc(40, 30));
  S.Image.Fill({30000, 20000, 10000, 65535});
  MakeNonTrivial(S);
  TCancellingProgress Progress;
  S.Progress = &Progress;
  int Waits = 0;
  S.WaitForJob = [&Waits](const std::function<bool()>& Done) {
    ++Waits;
    DrainMainThreadCallsUntil(Done);
  };
  const fs::path Folder = File("out");
  fs::create_directories(Folder);
  const struct {
    const char* Name;
    std::function<bool(const std::string&)> Run;
  } Cases[] = {
      {"look.cube", [&](const std::string& F) { return S.SaveLut(F); }},
      {"look.png", [&](const std::string& F) { return S.SaveLut(F); }},
      {"image.tif", [&](const std::string& F) { return S.SaveImage(F); }},
      {"baked", [&](const std::string&) { return S.ProcessImageWithCurrentLut(); }},
  };
  const uint16_t Red = S.Image.Pixels[0].R;
  const float Exposure = S.Preset().Basic->Exposure->Value;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    ClearMessages();
    Waits = 0;
    Progress.Thread = {};
    EXPECT_FALSE(C.Run((Folder / C.Name).string()));
    EXPECT_EQ(Waits, 1);
    EXPECT_NE(Progress.Thread, std::thread::id());
    EXPECT_NE(Progress.Thread, std::this_thread::get_id());
    EXPECT_TRUE(NamesIn(Folder).empty());
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(S.Image.Pixels[0].R, Red);
    EXPECT_EQ(S.Preset().Basic->Exposure->Value, Exposure);
    EXPECT_FALSE(S.SavingInProgress);
  }
  // Uncancelled, the jobs write and bake.
  S.Progress = nullptr;
  EXPECT_TRUE(S.SaveLut((Folder / "look.cube").string()));
  EXPECT_TRUE(S.SaveImage((Folder / "image.tif").string()));
  EXPECT_EQ(NamesIn(Folder), (std::set<std::string>{"image.tif", "look.cube"}));
  EXPECT_TRUE(S.ProcessImageWithCurrentLut());
  EXPECT_NE(S.Image.Pixels[0].R, Red);
  EXPECT_TRUE(Messages().empty());
}


// The picture exports as another program reads them: ImageMagick finds the
// layout's size and, for an ungraded preset, each node's own colour where
// the layout puts it (Unity and AmplifyColor strips with green rising up).
TEST_F(SessionTest, PictureExportsHoldEachNodeWhereTheirLayoutSays) {
  if (!testing::ProgramAvailable("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  TKromelSession S{nullptr, nullptr, 17};
  S.Show();
  ASSERT_TRUE(S.Image.Alloc(40, 30));
  S.Image.Fill({30000, 20000, 10000, 65535});
  using F = TPngLutFormat;
  const struct {
    const char* Name;
    F Format;
    int32_t SizeItem;
    int32_t N, Width, Height;
    std::function<std::pair<int32_t, int32_t>(int32_t, int32_t, int32_t)> At;
  } Cases[] = {
      {"gpu64", F::GPUImage, 1, 64, 512, 512, [](int32_t R, int32_t G, int32_t B) {
         return std::pair{(B % 8) * 64 + R, (B / 8) * 64 + G}; }},
      {"unity32", F::Unity, 1, 32, 1024, 32, [](int32_t R, int32_t G, int32_t B) {
         return std::pair{B * 32 + R, 31 - G}; }},
      {"unity16", F::Unity, 0, 16, 256, 16, [](int32_t R, int32_t G, int32_t B) {
         return std::pair{B * 16 + R, 15 - G}; }},
      {"amplify", F::AmplifyColor, 0, 32, 1024, 32, [](int32_t R, int32_t G, int32_t B) {
         return std::pair{B * 32 + R, 31 - G}; }},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TLutExportOptions O;
    O.Png.Format = C.Format;
    O.Png.SizeItem = C.SizeItem;
    const std::string Png = File(std::string(C.Name) + ".png");
    ASSERT_TRUE(S.SaveLut(Png, &O));
    const std::string Out = File("magick.txt");
    ASSERT_EQ(testing::RunProgram({"identify", "-format", "%w %h", Png}, Out), 0);
    EXPECT_EQ(testing::ReadText(Out), std::to_string(C.Width) + " " + std::to_string(C.Height));
    // Four nodes read in one run: red, green, blue at full and one inside.
    const int32_t M = C.N - 1;
    const std::tuple<int32_t, int32_t, int32_t> Nodes[] = {{M, 0, 0}, {0, M, 0}, {0, 0, M}, {M / 5, M * 2 / 3, M / 3}};
    std::string Fx;
    for (const auto& [R, G, B] : Nodes) {
      const auto [X, Y] = C.At(R, G, B);
      const std::string P = "p{" + std::to_string(X) + "," + std::to_string(Y) + "}";
      for (const char* Channel : {".r", ".g", ".b"}) Fx += "%[fx:round(255*" + P + Channel + ")] ";
    }
    ASSERT_EQ(testing::RunProgram({"convert", Png, "-format", Fx, "info:"}, Out), 0);
    std::istringstream Read(testing::ReadText(Out));
    const auto Code = [M](int32_t V) { return int32_t(std::lround(255.0 * V / M)); };
    for (const auto& [R, G, B] : Nodes) {
      int32_t Rv = -1, Gv = -1, Bv = -1;
      ASSERT_TRUE(Read >> Rv >> Gv >> Bv) << testing::ReadText(Out);
      EXPECT_NEAR(Rv, Code(R), 1) << R << "," << G << "," << B;
      EXPECT_NEAR(Gv, Code(G), 1) << R << "," << G << "," << B;
      EXPECT_NEAR(Bv, Code(B), 1) << R << "," << G << "," << B;
    }
  }
}

}  // namespace
}  // namespace kromel
