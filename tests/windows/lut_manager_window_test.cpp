// The LUT manager window: its form, a folder of looks on the photograph,
// clicks and keys on the grade, the hover view, the filters, the menu, a
// new photograph re-rendering what is in view first, and its pictures in
// three languages.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <QToolButton>

#include "engine/external_lut.h"
#include "engine/kromel_preset.h"
#include "lut_manager_shots.h"
#include "platform/qt/qt_translate.h"
#include "platform/language.h"
#include "session/session_presets.h"
#include "window_test_support.h"
#include "windows/online/online_test_support.h"

namespace kromel::windows_test {
namespace {

class LutManagerWindow : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    BuildRoot();
    PutPhoto(Root);
    Folder = Dir.File("looks/");
    WriteLooks(Folder);
  }
  int32_t IndexOf(TLutManagerWindow& W, const std::string& Name) {
    const auto& Items = W.Model.LutItems;
    return int32_t(std::find(Items.begin(), Items.end(), Folder + Name) - Items.begin());
  }
  std::string Folder;
};

TEST_F(LutManagerWindow, FormToolBarAndMenu) {
  TLutManagerWindow W(Root);
  EXPECT_EQ(W.windowTitle(), "Look Manager");
  EXPECT_EQ(W.minimumSize(), QSize(330, 330));
  EXPECT_TRUE(W.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(W.PlacementKey(), "LookManager");
  const struct {
    QToolButton* Button;
    const char* Hint;
  } Hints[] = {{W.ThumbnailZoomInGlyphSwitch, "Larger thumbnails"},
               {W.ThumbnailZoomOutGlyphSwitch, "Smaller thumbnails"},
               {W.FilterLUTsGlyphSwitch, "Filter LUTs by properties"},
               {W.HomeFolderGlyphSwitch, "Go to home preset folder"},
               {W.FavoriteFolderGlyphSwitch, "Go to favorite 3DLUT folder. Shift-Click to set Favorite folder"},
               {W.FolderUpGlyphSwitch, "Go to the parent folder"}};
  for (const auto& H : Hints) EXPECT_EQ(H.Button->toolTip().toStdString(), H.Hint);
  EXPECT_TRUE(W.LUTStorageGlyphSwitch->isHidden());
  QStringList Items;
  for (QAction* A : W.LutPopupMenu->actions()) Items << A->text();
  EXPECT_EQ(Items, QStringList({"Open", "Load as Ext. LUT", "Reset and load as Ext. LUT", "Explore...", "Delete file",
                                "Update with current settings"}));
  EXPECT_FALSE(W.Updatewithcurrentsettings1->isEnabled());
  EXPECT_EQ(W.FilterLists[flColors]->count(), 24);
  EXPECT_EQ(W.FilterLists[flColors]->item(23)->text(), "P +");
  EXPECT_EQ(W.InputLogComboBox->itemText(0), "Any");
}

TEST_F(LutManagerWindow, AFolderOfLooksOnThePhotographByMouseAndKeys) {
  TLutManagerWindow W(Root);
  bool Closed = false;
  W.OnClosed = [&] { Closed = true; };
  W.resize(1000, 700);
  W.OpenFolder(Folder);
  ASSERT_TRUE(WaitRendered(W));
  ASSERT_EQ(W.Model.LutItems.size(), std::size(Looks) + 1);
  EXPECT_EQ(W.LutManagerVelSettingsDirectorySelector->text().toStdString(), Folder);
  // The photograph's shape: 900 x 600 at 300.
  EXPECT_EQ(W.Model.ThumbWidth, 300);
  EXPECT_EQ(W.Model.ThumbHeight, 200);
  EXPECT_EQ(W.Model.Thumbs[0].Icon, TThumbIcon::Folder);
  for (size_t I = 1; I < W.Model.Thumbs.size(); ++I) {
    EXPECT_TRUE(W.Model.Thumbs[I].Rendered) << I;
    EXPECT_NE(W.Model.Thumbs[I].Hint.find("Auto Tags: "), std::string::npos) << I;
  }
  // The warm look really warms: its thumbnail is redder than the cool one's.
  const auto Redness = [&](const std::string& Name) {
    const QImage Q = W.ThumbnailImage(IndexOf(W, Name));
    int64_t Sum = 0;
    for (int Y = 0; Y < Q.height(); Y += 4)
      for (int X = 0; X < Q.width(); X += 4) Sum += qRed(Q.pixel(X, Y)) - qBlue(Q.pixel(X, Y));
    return Sum;
  };
  EXPECT_GT(Redness("Warm Sunset.cube"), Redness("Cool Morning.cube"));

  // A click applies the look as the external LUT, one step.
  TSessionPresets& P = *Root.Presets;
  const int32_t Steps = P.CurrentUndoList().Count();
  const int32_t Faded = IndexOf(W, "Faded Film.cube");
  testing::Click(*W.PreviewsScrollBox, ThumbCentre(W, Faded));
  EXPECT_EQ(W.Model.SelectedIndex, Faded);
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 1);
  EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), "Load External LUT from " + Folder + "Faded Film.cube");
  EXPECT_EQ(Root.Session->Preset().ExternalLUT->ExternalLUT->Name, Folder + "Faded Film.cube");
  // The arrow keys walk the grid, applying each look.
  QTest::keyClick(W.PreviewsScrollBox, Qt::Key_Right);
  EXPECT_EQ(W.Model.SelectedIndex, Faded + 1);
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps + 2);
  QTest::keyClick(W.PreviewsScrollBox, Qt::Key_Home);
  EXPECT_EQ(W.Model.SelectedIndex, 0);
  // The hover view: the picture without the look.
  testing::SendMouse(*W.PreviewsScrollBox, QEvent::MouseMove, ThumbCentre(W, Faded), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(W.HoverTag, Faded);
  testing::SendMouse(*W.PreviewsScrollBox, QEvent::MouseMove, ThumbCentre(W, 0), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(W.HoverTag, -1);  // a folder has no picture to compare

  // The search keeps the folder and the looks whose names match.
  W.QuickSearchEdit->setText("warm");
  EXPECT_EQ(W.Model.VisibleCount, 2);
  W.QuickSearchEdit->clear();
  EXPECT_EQ(W.Model.VisibleCount, int32_t(std::size(Looks)) + 1);
  // Zoom by the button: smaller thumbnails, the preference follows.
  W.ThumbnailZoomOutGlyphSwitch->click();
  EXPECT_EQ(W.Model.ThumbWidth, 270);
  EXPECT_EQ(Root.Session->Preferences().LutManagerThumbnailSize, 270);
  ASSERT_TRUE(WaitRendered(W));
  W.ThumbnailZoomInGlyphSwitch->click();
  ASSERT_TRUE(WaitRendered(W));

  // A double click applies and closes; the window only hides.
  const int32_t Mono = IndexOf(W, "Mono Silver.cube");
  const QPoint At = ThumbCentre(W, Mono);
  testing::Click(*W.PreviewsScrollBox, At);
  const int32_t Count = P.CurrentUndoList().Count();
  testing::SendMouse(*W.PreviewsScrollBox, QEvent::MouseButtonDblClick, At, Qt::LeftButton, Qt::LeftButton);
  testing::SendMouse(*W.PreviewsScrollBox, QEvent::MouseButtonRelease, At, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(P.CurrentUndoList().Count(), Count);  // the same look again: no second step
  EXPECT_FALSE(W.isVisible());
  EXPECT_TRUE(Closed);
  // Opening a folder item goes into it.
  W.show();
  ASSERT_TRUE(WaitRendered(W));
  testing::Click(*W.PreviewsScrollBox, ThumbCentre(W, 0));
  EXPECT_EQ(W.Model.RequestedFolder, Folder + "More looks/");
  ASSERT_TRUE(testing::WaitUntil([&] { return !W.Model.RescanPending; }));
  EXPECT_EQ(W.Model.CurrentFolder, Folder + "More looks/");
  QTest::keyClick(W.PreviewsScrollBox, Qt::Key_Backspace);
  EXPECT_EQ(W.Model.RequestedFolder, Folder);
}

// Return in the folder box opens the folder typed there and nothing else:
// the look applied stays, no step is added, no box. Return in the grid
// applies the selected look, as a click does. Destroyed while in use, the
// window leaves nothing behind that reaches it.
TEST_F(LutManagerWindow, ReturnOpensTheTypedFolderInTheBoxAndAppliesTheSelectedLookInTheGrid) {
  const std::string Other = Dir.File("other looks/");
  std::filesystem::create_directories(Other);
  for (size_t I : {5u, 6u}) WriteLook(Other + Looks[I].Name + ".cube", Looks[I]);
  test::TMessageLog Log;
  TSessionPresets& P = *Root.Presets;
  auto W = std::make_unique<TLutManagerWindow>(Root);
  W->resize(1000, 700);
  W->OpenFolder(Folder);
  ASSERT_TRUE(WaitRendered(*W));
  testing::Click(*W->PreviewsScrollBox, ThumbCentre(*W, IndexOf(*W, "Faded Film.cube")));
  // A grade made over the look, which the look applied again would lose.
  ASSERT_TRUE(P.Apply("Raise exposure", 1, [](TKromelPreset& Q) {
    Q.Basic->Exposure->SetValue(0.6f);
    return true;
  }));
  const std::string Graded = P.PresetBytes();
  const int32_t Steps = P.CurrentUndoList().Count();
  ASSERT_EQ(Root.Session->Preset().ExternalLUT->ExternalLUT->Name, Folder + "Faded Film.cube");

  QLineEdit& Box = *W->LutManagerVelSettingsDirectorySelector;
  Box.setFocus();
  Box.setText(QString::fromStdString(Other));
  QTest::keyClick(&Box, Qt::Key_Return);
  EXPECT_EQ(W->Model.RequestedFolder, Other);
  ASSERT_TRUE(WaitRendered(*W));
  EXPECT_EQ(W->Model.CurrentFolder, Other);
  std::vector<std::string> Items = W->Model.LutItems;
  std::sort(Items.begin(), Items.end());
  EXPECT_EQ(Items, (std::vector<std::string>{Other + "Green Forest.cube", Other + "Teal Orange.cube"}));
  EXPECT_EQ(Box.text().toStdString(), Other);
  EXPECT_TRUE(P.PresetBytes() == Graded);
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps);
  // Return again on the folder shown changes nothing either.
  QTest::keyClick(&Box, Qt::Key_Return);
  EXPECT_TRUE(P.PresetBytes() == Graded);
  EXPECT_EQ(P.CurrentUndoList().Count(), Steps);

  // In the grid: an arrow applies the first look; undone, it stays
  // selected, and Return applies it again.
  W->PreviewsScrollBox->setFocus();
  QTest::keyClick(W->PreviewsScrollBox, Qt::Key_Home);
  ASSERT_EQ(W->Model.SelectedIndex, 0);
  ASSERT_EQ(P.CurrentUndoList().Count(), Steps + 1);
  const std::string First = W->Model.LutItems[0];
  ASSERT_TRUE(P.UndoStep());
  ASSERT_TRUE(P.PresetBytes() == Graded);
  QTest::keyClick(W->PreviewsScrollBox, Qt::Key_Return);
  EXPECT_EQ(P.CurrentUndoList().GetUndoCaption(), "Load External LUT from " + First);
  EXPECT_EQ(Root.Session->Preset().ExternalLUT->ExternalLUT->Name, First);
  EXPECT_EQ(Log.Texts(), std::vector<std::string>());

  // Destroyed while shown, with a folder typed in the box and not yet
  // opened, the box in focus and a new photograph's thumbnails on their way.
  ASSERT_TRUE(testing::ActivateAndWait(*W));
  Box.setFocus();
  ASSERT_TRUE(Box.hasFocus());
  Box.setText(QString::fromStdString(Folder));
  PutPhoto(Root, 600, 600);
  W->SourceImageChanged();
  W.reset();
  DrainMainThreadCalls();
  QCoreApplication::processEvents();
  EXPECT_EQ(Log.Texts(), std::vector<std::string>());
}

// Each picture in the grid is the model's picture through the view's
// transform, pixel for pixel, and kept in a format the painter blits as it
// is (a picture it must convert or premultiply first makes the window wait
// on Qt's thread pool at every paint).
TEST_F(LutManagerWindow, TheGridShowsEachPictureAsItIs) {
  TLutManagerWindow W(Root);
  W.resize(1000, 700);
  W.OpenFolder(Folder);
  ASSERT_TRUE(WaitRendered(W));
  const auto Blitted = [](const QImage& Q) {
    return Q.format() == QImage::Format_RGB32 || Q.format() == QImage::Format_ARGB32_Premultiplied;
  };
  // The part of Shown at (Left, Top) inside the frame against Picture.
  const auto SameInside = [](const QImage& Shown, int Left, int Top, const QImage& Picture, int Width, int Height) {
    for (int Y = 1; Y < Height - 1; ++Y)
      for (int X = 1; X < Width - 1; ++X)
        if (Shown.pixel(Left + X, Top + Y) != (Picture.pixel(X, Y) | 0xFF000000u)) return false;
    return true;
  };
  const int32_t TW = W.Model.ThumbWidth, TH = W.Model.ThumbHeight;
  const int32_t Warm = IndexOf(W, "Warm Sunset.cube");
  const QImage Grid = testing::GrabWidget(*W.PreviewsScrollBox).convertToFormat(QImage::Format_RGB32);
  int32_t Checked = 0;
  for (size_t I = 0; I < W.Model.Thumbs.size(); ++I) {
    const TLutThumb& T = W.Model.Thumbs[I];
    const int32_t Top = T.Top - W.Model.ScrollPosition;
    if (!T.Visible || !T.Rendered || T.Picture == nullptr || Top < 0 || Top + TH > Grid.height()) continue;
    EXPECT_TRUE(Blitted(W.ThumbnailImage(int32_t(I)))) << I;
    EXPECT_TRUE(SameInside(Grid, T.Left, Top, W.ScreenImage(*T.Picture), TW, TH)) << I;
    ++Checked;
  }
  EXPECT_GE(Checked, 3);
  // The hover view: the photograph without the look, inside the frame.
  testing::SendMouse(*W.PreviewsScrollBox, QEvent::MouseMove, ThumbCentre(W, Warm), Qt::NoButton, Qt::NoButton);
  ASSERT_EQ(W.HoverTag, Warm);
  EXPECT_TRUE(Blitted(W.HoverImage()));
  const TLutThumb& T = W.Model.Thumbs[size_t(Warm)];
  const QImage Hovered = testing::GrabWidget(*W.PreviewsScrollBox).convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(SameInside(Hovered, T.Left + 1, T.Top - W.Model.ScrollPosition + 1,
                         W.ScreenImage(*W.Model.PreviewImage), TW - 1, TH - 1));
}

// The folder and file icons are the style's, asked for once however often
// the grid paints (the style reads its picture files at every call), and
// again after the style changed.
TEST_F(LutManagerWindow, TheGridAsksTheStyleForItsIconsOnce) {
  class TCountingStyle : public QProxyStyle {
   public:
    QIcon standardIcon(StandardPixmap Which, const QStyleOption* Option, const QWidget* Widget) const override {
      ++Asked[Which];
      return QProxyStyle::standardIcon(Which, Option, Widget);
    }
    mutable std::map<StandardPixmap, int> Asked;
  };
  // A 3DL file is listed first after the folders.
  std::ofstream(Folder + "broken.3dl") << "not a LUT\n";
  TLutManagerWindow W(Root);
  W.resize(1000, 700);
  TCountingStyle* Style = new TCountingStyle;
  Style->setParent(&W);
  W.PreviewsScrollBox->setStyle(Style);
  W.OpenFolder(Folder);
  ASSERT_TRUE(WaitRendered(W));
  const int32_t Broken = IndexOf(W, "broken.3dl");
  ASSERT_EQ(W.Model.Thumbs[0].Icon, TThumbIcon::Folder);
  ASSERT_EQ(W.Model.Thumbs[size_t(Broken)].Icon, TThumbIcon::Document);
  // Both in view, painted a few times over.
  ASSERT_LT(W.Model.Thumbs[size_t(Broken)].Top + W.Model.ThumbHeight, W.PreviewsScrollBox->height());
  for (int I = 0; I < 3; ++I) W.PreviewsScrollBox->repaint();
  const auto Asked = [&](QStyle::StandardPixmap Which) {
    const auto It = Style->Asked.find(Which);
    return It == Style->Asked.end() ? 0 : It->second;
  };
  EXPECT_EQ(Asked(QStyle::SP_DirIcon), 1);
  EXPECT_EQ(Asked(QStyle::SP_FileIcon), 1);
  // Each shows: the middle of its picture is not all the picture's corner.
  const QImage Grid = testing::GrabWidget(*W.PreviewsScrollBox).convertToFormat(QImage::Format_RGB32);
  const auto Drawn = [&](int32_t Index) {
    const TLutThumb& T = W.Model.Thumbs[size_t(Index)];
    const QPoint Corner(T.Left + 2, T.Top - W.Model.ScrollPosition + 2);
    const QPoint Mid = Corner + QPoint(W.Model.ThumbWidth / 2, W.Model.ThumbHeight / 2);
    for (int Y = -8; Y <= 8; ++Y)
      for (int X = -8; X <= 8; ++X)
        if (Grid.pixel(Mid + QPoint(X, Y)) != Grid.pixel(Corner)) return true;
    return false;
  };
  EXPECT_TRUE(Drawn(0));
  EXPECT_TRUE(Drawn(Broken));
  // A new style is asked again.
  TCountingStyle* Other = new TCountingStyle;
  Other->setParent(&W);
  W.PreviewsScrollBox->setStyle(Other);
  W.PreviewsScrollBox->repaint();
  Style = Other;
  EXPECT_EQ(Asked(QStyle::SP_DirIcon), 1);
  EXPECT_EQ(Asked(QStyle::SP_FileIcon), 1);
}

TEST_F(LutManagerWindow, ANewPhotographRendersWhatIsInViewFirst) {
  for (int32_t I = 0; I < 40; ++I)
    WriteLook(Folder + "Extra " + std::to_string(100 + I) + ".cube", Looks[size_t(I) % std::size(Looks)], 9);
  TLutManagerWindow W(Root);
  W.resize(1000, 700);
  W.OpenFolder(Folder);
  ASSERT_TRUE(WaitRendered(W));
  // Scrolled down, then a new photograph.
  W.PreviewsScrollBar->setValue(W.PreviewsScrollBar->maximum());
  PutPhoto(Root, 600, 600);
  W.SourceImageChanged();
  // The rows are taller now; the view keeps its place.
  const int32_t Top = (W.Model.ScrollPosition / W.Model.Grid.RowStep) * W.Model.Grid.RowStep;
  EXPECT_EQ(W.Model.ThumbWidth, 300);
  EXPECT_EQ(W.Model.ThumbHeight, 300);
  // What was requested first lies from the row above the view down.
  int32_t Requested = 0;
  for (const TLutThumb& T : W.Model.Thumbs)
    if (T.Tag >= 0) {
      ++Requested;
      EXPECT_GE(T.Top, Top - W.Model.Grid.RowStep);
    }
  EXPECT_GT(Requested, 0);
  ASSERT_TRUE(WaitRendered(W));
  for (const TLutThumb& T : W.Model.Thumbs)
    if (T.Rendered) EXPECT_EQ(T.Picture->Width, 300);
}

TEST_F(LutManagerWindow, PicturesInThreeLanguages) {
  SetCatalogueFolder(KROMEL_LOCALE_DIR);
  TLutManagerWindow W(Root);
  W.resize(1000, 660);
  W.OpenFolder(Folder);
  ASSERT_TRUE(WaitRendered(W));
  W.Model.SelectThumbnail(2);
  ShootLutManager(W, "");
  for (const char* Language : {"FR", "RU"}) {
    if (!SwitchApplicationLanguage(Language)) {
      SwitchApplicationLanguage("EN");
      GTEST_SKIP() << "no compiled catalogues";
    }
    EXPECT_NE(W.windowTitle(), "Look Manager") << Language;
    ShootLutManager(W, std::string("_") + Language);
  }
  SwitchApplicationLanguage("EN");
  EXPECT_EQ(W.windowTitle(), "Look Manager");
}

}  // namespace
}  // namespace kromel::windows_test
