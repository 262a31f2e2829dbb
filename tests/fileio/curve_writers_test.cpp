/*
 * Runs each curve and swatch writer into two failures: a path whose folder is an ordinary file,
 * and an existing file written under a file-size cap of 8. Every curve gets the same four bent
 * dots and a 4 by 1 swatch image, so each writer has something to write. Said joins errors and
 * messages, so one count covers both channels. After the loop, the folder listing checks that no
 * failed save left a file behind.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "colour/log_gamma.h"
#include "curve_test_support.h"
#include "fileio/curves_acv.h"
#include "fileio/curves_capture_one.h"
#include "fileio/curves_cube1d.h"
#include "fileio/curves_lightroom.h"
#include "fileio/curves_rawtherapee.h"
#include "fileio/curves_xmp.h"
#include "fileio/swatches_aco.h"
#include "fileio_test_support.h"
#include "support/file_size_limit.h"

namespace kromel {
namespace {

using fileio_test::FileIOTest;
using fileio_test::SetDots;
using kromel::testing::ReadText;
using kromel::testing::WriteText;

using kromel::testing::TFileSizeLimit;

class CurveWritersTest : public FileIOTest {
protected:
  void SetUp() override {
    FileIOTest::SetUp();
    for (TEnvelopeDots* C : {&M, &R, &G, &B, &L}) SetDots(*C, {{0, 0}, {5000, 9000}, {9000, 20000}, {16384, 30000}});
    Swatches.SetSize(4, 1);
  }
  // Every message shown or reported since the last clear.
  std::vector<std::string> Said() const {
    std::vector<std::string> All = Errors();
    for (const std::string& S : Messages()) All.push_back(S);
    return All;
  }
  TEnvelopeDots M, R, G, B, L;
  TImage32 Swatches;
};

// Each curve or swatch writer, when its file can be neither created nor
// written, says so once and names the system's reason, and leaves the old
// file as it was.
TEST_F(CurveWritersTest, EveryWriterNamesTheReasonOfAFailedWrite) {
  // Each entry pairs an extension with a lambda that saves the fixture's members; the lambdas
  // capture by reference, so they see the dots SetUp gave.
  const struct {
    const char* Ext;
    std::function<bool(const std::string&)> Save;
  } Writers[] = {
      {".acv", [&](const std::string& F) { return SaveACVCurves(F, &M, &R, &G, &B); }},
      {".lrtemplate", [&](const std::string& F) { return SaveLRTemplateCurves(F, &M, &R, &G, &B, ""); }},
      {".copreset", [&](const std::string& F) { return SaveCaptureOneCurves(F, &M, &R, &G, &B, &L); }},
      {".xmp", [&](const std::string& F) { return SaveXMPCurves(F, &M, &R, &G, &B, ""); }},
      {".rtc", [&](const std::string& F) { return SaveRTCCurve(F, M); }},
      {".cube", [&](const std::string& F) { return SaveCurveAs1DCube(F, M, ipMelissaRGB); }},
      {".aco", [&](const std::string& F) { return SaveSwatchesToACO(F, Swatches); }},
  };
  WriteText(File("plain"), "a file, not a folder");
  // The size check comes first so the unsigned subtraction cannot wrap: S "ab" with End "abc"
  // returns false instead of comparing from a huge offset.
  const auto EndsWith = [](const std::string& S, const std::string& End) {
    return S.size() >= End.size() && S.compare(S.size() - End.size(), End.size(), End) == 0;
  };
  for (const auto& W : Writers) {
    SCOPED_TRACE(W.Ext);
    // Not created: the folder is a file.
    ClearErrors();
    Sink.Clear();
    // "plain" is a regular file, so the system refuses to create anything under it.
    const std::string Under = File("plain") + "/x" + W.Ext;
    EXPECT_FALSE(W.Save(Under));
    ASSERT_EQ(Said().size(), 1u);
    EXPECT_NE(Said()[0].find(Under), std::string::npos) << Said()[0];
    EXPECT_TRUE(EndsWith(Said()[0], ": Not a directory")) << Said()[0];
    // Written in part: the disk fills up.
    const std::string Target = File(std::string("old") + W.Ext);
    WriteText(Target, "old");
    ClearErrors();
    Sink.Clear();
    {
      // Full lives only inside these braces, so the cap of 8 covers this Save alone, not the
      // checks or the next writer.
      const TFileSizeLimit Full(8);
      EXPECT_FALSE(W.Save(Target));
    }
    ASSERT_EQ(Said().size(), 1u);
    EXPECT_NE(Said()[0].find(Target), std::string::npos) << Said()[0];
    EXPECT_TRUE(EndsWith(Said()[0], ": File too large")) << Said()[0];
    // The target still reads "old", so a write cut short by the cap leaves the existing file as it
    // was.
    EXPECT_EQ(ReadText(Target), "old");
  }
  std::vector<std::string> Left;
  for (const auto& E : std::filesystem::directory_iterator(std::filesystem::path(File("plain")).parent_path()))
    Left.push_back(E.path().filename().string());
  // "plain" plus one old file per writer gives 1 + 7 = 8 names; nothing under "plain" could be
  // created, so any further name is a leftover of a failed save.
  EXPECT_EQ(Left.size(), 1u + std::size(Writers));  // no temporary left behind
}

}  // namespace
}  // namespace kromel
