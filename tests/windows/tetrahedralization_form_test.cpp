// The tetrahedralization viewer's form: its picture, the keys, closing and
// the size kept for the next opening.
#include <QKeyEvent>
#include <QTest>

#include "platform/language.h"
#include "platform/qt/qt_translate.h"
#include "tetrahedralization_viewer_shots.h"
#include "widgets/vel_widget.h"
#include "window_test_support.h"

namespace kromel::windows_test {
namespace {

using TetrahedralizationForm = WindowTest;

// Paints the image widget into its buffer and returns copy(), a picture detached from that buffer,
// so a picture taken before a key press can still be compared with one taken after the next
// repaint.
QImage Picture(TTetrahedralizationForm& W) {
  W.Image->PaintToBuffer();
  return QImageOver(W.Image->Buffer()).copy();
}

TEST_F(TetrahedralizationForm, PicturesInThreeLanguages) {
  // Pointing at the locale folder lets the language switches below find their catalogues.
  SetCatalogueFolder(KROMEL_LOCALE_DIR);
  TTetrahedralizationForm W(Root);
  W.Load(ViewerMesh(), true, 0.72f, 0.43f, 0.27f);
  W.show();
  // More than 10 tetrahedra confirms the mesh was built, so the screenshots do not show an empty
  // view.
  ASSERT_GT(W.View.Tetrahedralization.Tetrahedra.size(), 10u);
  // 1150 x 750, the image 650 high over its width.
  EXPECT_EQ(W.width(), 1150);
  EXPECT_EQ(W.Image->geometry(), QRect(0, 0, 1150, 650));
  testing::SaveScreenshot(W, "tetrahedralization", "viewer_EN");
  for (const char* Language : {"FR", "RU"}) {
    // A failed switch puts English back before skipping, leaving the application in the language
    // the test ends with anyway.
    if (!SwitchApplicationLanguage(Language)) {
      SwitchApplicationLanguage("EN");
      GTEST_SKIP() << "no compiled catalogues";
    }
    // Redraw repaints with the new language before each screenshot.
    W.Redraw();
    testing::SaveScreenshot(W, "tetrahedralization", std::string("viewer_") + Language);
  }
  SwitchApplicationLanguage("EN");
  // All edges, numbers, directions and the gradient.
  for (uint16_t Key : {uint16_t('X'), uint16_t('M'), uint16_t('N'), uint16_t('G')}) W.View.FormKeyDown(Key, false);
  testing::SaveScreenshot(W, "tetrahedralization", "viewer_all_edges_numbers_gradient");
  EXPECT_EQ(W.windowTitle(), "Tetrahedralization");
}

TEST_F(TetrahedralizationForm, KeysChangeThePictureAndEscapeCloses) {
  TTetrahedralizationForm W(Root);
  W.Load(ViewerMesh(), true, 0.72f, 0.43f, 0.27f);
  W.show();
  // The form must be active for the key clicks below to reach it.
  ASSERT_TRUE(testing::ActivateAndWait(W));
  const QImage Before = Picture(W);
  QTest::keyClick(&W, Qt::Key_X);
  EXPECT_FALSE(W.View.OnlyExternal);
  const QImage Edges = Picture(W);
  EXPECT_NE(Edges, Before);
  // Shift+Q raises ProbeR one step of 0.01, from the 0.72 passed to Load to 0.73.
  QTest::keyClick(&W, Qt::Key_Q, Qt::ShiftModifier);
  EXPECT_FLOAT_EQ(W.View.ProbeR, 0.73f);
  QTest::keyClick(&W, Qt::Key_Up);
  EXPECT_EQ(W.View.Selected, 1);
  // The mouse turns the mesh.
  testing::SendMouse(*W.Image, QEvent::MouseMove, QPoint(300, 250), Qt::NoButton, Qt::NoButton);
  EXPECT_NE(W.View.Rotation, 0.0f);
  EXPECT_NE(Picture(W), Edges);
  // Enter asks for the filter through the form's dialog.
  W.View.Ask = [](const std::string& Caption, std::string& Value) {
    Value = Caption == "Filter tetras" ? "?8" : Value;
    return true;
  };
  QTest::keyClick(&W, Qt::Key_Return);
  EXPECT_EQ(W.View.Filter, "?8");
  EXPECT_TRUE(W.isVisible());
  // show() at the top of each pass reopens the form closed by the previous key, so every key is
  // checked against a visible form.
  for (Qt::Key Key : {Qt::Key_Escape, Qt::Key_F10, Qt::Key_F11}) {
    W.show();
    QTest::keyClick(&W, Key);
    EXPECT_FALSE(W.isVisible()) << Key;
    EXPECT_EQ(W.result(), QDialog::Rejected);
  }
}

TEST_F(TetrahedralizationForm, TheSizeIsKeptForTheNextOpening) {
  TViewerSize& Size = TetrahedralizationViewerSize();
  // The kept size is global, so it is restored at the end to leave other tests the size they
  // expect.
  const TViewerSize Saved = Size;
  {
    TTetrahedralizationForm W(Root);
    W.Load(ViewerMesh(), false, 0.5f, 0.5f, 0.5f);
    W.show();
    W.resize(900, 640);
    // Processing events lets the resize reach the image widget before its size is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(W.Image->size(), QSize(900, 640));
    // The view's picture is measured in device pixels: 900 at ratio 1, 1800 at ratio 2.
    EXPECT_EQ(W.View.Picture().Width, int32_t(900 * W.devicePixelRatioF()));
  }
  // The size is kept by the time the form is destroyed at the end of the scope above.
  EXPECT_EQ(Size.Width, 900);
  EXPECT_EQ(Size.Height, 640);
  {
    TTetrahedralizationForm W(Root);
    EXPECT_EQ(W.size(), QSize(900, 640));
  }
  Size = Saved;
}

}  // namespace
}  // namespace kromel::windows_test
