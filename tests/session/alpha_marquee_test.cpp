// The alpha tool's marquee on the preview's layout without a window: which
// picture it acts on and which of its pixels.
#include "controls/preview_layout.h"
#include "session/session_core.h"
#include "session/session_test_support.h"
#include "session/window_commands.h"

namespace kromel::session_test {
namespace {

// A 600×400 main picture whose main and reference zooms both know that size, so every case starts
// from the fitted main pane.
class AlphaMarquee : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    S.Image.Alloc(600, 400);
    // Both zooms get the picture's size before the panes are arranged and fitted, since the fit is
    // computed from these sizes.
    for (TViewZoom* Z : std::initializer_list<TViewZoom*>{&L.MainZoom, &L.ReferenceZoom}) {
      Z->ImageWidth = 600;
      Z->ImageHeight = 400;
    }
    L.ArrangeViewports(600, 400);
    L.ZoomFit();
  }
  // The reference is disposed too, because a test may allocate one.
  void TearDown() override {
    S.Image.Dispose();
    S.ReferenceImage.Dispose();
    SessionTest::TearDown();
  }
  TKromelSession S{nullptr, nullptr, 17};
  TPreviewLayout L;
};

// X2 and Y2 are one past the far corner: a drag from 10,20 to 110,70 gives 10,20 to 111,71. A
// reversed drag gives the same rectangle. A 2×2 drag selects the whole picture. A corner outside
// the panes makes AlphaMarqueeOf return false.
TEST_F(AlphaMarquee, TheRectangleTakesThePixelsUnderItOrTheWholePicture) {
  const struct {
    const char* Name;
    TRect Selection;
    bool Ok;
    TAlphaMarquee Expected;
  } Cases[] = {
      {"drawn down and right", {10, 20, 110, 70}, true, {false, 10, 20, 111, 71}},
      {"drawn up and left", {110, 70, 10, 20}, true, {false, 10, 20, 111, 71}},
      {"under 5 pixels: the whole picture", {50, 50, 52, 52}, true, {false, 0, 0, 600, 400}},
      {"a corner off the panes", {-40, 20, 110, 70}, false, {}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TAlphaMarquee M;
    ASSERT_EQ(AlphaMarqueeOf(L, C.Selection, S, M), C.Ok);
    // When the call fails, M's contents are not checked.
    if (!C.Ok) continue;
    EXPECT_EQ(M.OnReference, C.Expected.OnReference);
    EXPECT_EQ(M.X1, C.Expected.X1);
    EXPECT_EQ(M.Y1, C.Expected.Y1);
    EXPECT_EQ(M.X2, C.Expected.X2);
    EXPECT_EQ(M.Y2, C.Expected.Y2);
  }
}

// Begun on the reference's pane it edits the reference, when there is one.
TEST_F(AlphaMarquee, OnTheReferencePaneTheReferenceWhenThereIsOne) {
  // The reference pane is shown and fitted. Without a reference picture the press still falls back
  // to the main one (X2 600). After a 300×200 reference is allocated, the same tiny drag selects
  // the whole reference. With neither picture allocated, the call returns false.
  L.ShowReference = true;
  L.ArrangeViewports(600, 400);
  L.ZoomReferenceFit();
  TAlphaMarquee M;
  ASSERT_TRUE(AlphaMarqueeOf(L, {50, 50, 51, 51}, S, M));
  EXPECT_FALSE(M.OnReference);
  EXPECT_EQ(M.X2, 600);
  S.ReferenceImage.Alloc(300, 200);
  ASSERT_TRUE(AlphaMarqueeOf(L, {50, 50, 51, 51}, S, M));
  EXPECT_TRUE(M.OnReference);
  EXPECT_EQ(M.X2, 300);
  EXPECT_EQ(M.Y2, 200);
  S.Image.Dispose();
  S.ReferenceImage.Dispose();
  EXPECT_FALSE(AlphaMarqueeOf(L, {50, 50, 51, 51}, S, M));
}

}  // namespace
}  // namespace kromel::session_test
