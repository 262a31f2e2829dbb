/*
 * Tests the external LUT panel inside the main window: a CUBE file loaded through the panel's
 * button grades the preview as ffmpeg's lut3d filter does, the panel's popup menu and the
 * previous/next LUT actions, the shade of the LUT name row, and an ICC input profile sampled in an
 * Adobe RGB photograph's own space. Each test opens a window on the fixture's photograph and
 * writes its files into the fixture's temporary folder. Render is called after each change so that
 * pixels are only read once a render newer than that change has been shown.
 */
#include "app/pages/external_lut_view.h"

#include <QAction>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include "app/external_lut_shots.h"
#include "app/test_photo.h"
#include "colour/icc_profiles.h"
#include "engine/external_lut.h"
#include "engine/kromel_preset.h"
#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "lut/lut_icc.h"
#include "session/pages/mask_page.h"
#include "session/session_profiles.h"
#include "support/test_support.h"

namespace kromel {
namespace {

using testing::ReadBytes;
using testing::WaitUntil;

class ExternalLutViewTest : public testing::TPhotoWindowTest {
 protected:
  ExternalLutViewTest() : TPhotoWindowTest("kromel_external_lut_view") {}
  // Waits for the render of the preset as it stands now.
  void Render(TKromelMainForm& F) {
    // The count is taken before settling so that the wait below needs a render shown after the
    // preset as it stands, not one already on screen.
    const int64_t Before = F.ShownRenders();
    Settle(F);
    EXPECT_TRUE(WaitUntil([&] { return F.ShownRenders() > Before; }));
  }
};

// The preview's source through the LUT file in ffmpeg's lut3d against the
// preview's render, as 8-bit RGB.
TEST_F(ExternalLutViewTest, ACubeLoadedThroughThePanelGradesThePreviewLikeFfmpeg) {
  auto F = Open();
  Render(*F);
  const std::string Cube = Dir.File("warm.cube");
  testing::WriteWarmCube(Cube);
  TExternalLutView& V = testing::ExternalLutViewOf(*F);
  std::string Folder = "unasked";
  // This replaces the file dialog: it records the folder the panel offers and returns the cube, so
  // the click loads without user input.
  V.AskLutFile = [&](const std::string& In) {
    Folder = In;
    return Cube;
  };
  auto* Load = V.findChild<QToolButton*>("LoadUtilityLutButton");
  ASSERT_NE(Load, nullptr);
  Load->click();
  EXPECT_EQ(Folder, "");  // no LUT read before
  // The caption names the file without its folder.
  EXPECT_EQ(F->Presets().CurrentUndoList().GetUndoCaption(), "Load External LUT from warm.cube");
  // Loading through the panel also turns the external LUT on.
  EXPECT_EQ(F->Session().Preset().ExternalLUT->ExtLUTSwitch->Value, 1);
  Render(*F);

  const TImage64& Source = F->Session().SourceImage().Image64;
  const TImage32& Work = F->Session().WorkImage();
  ASSERT_GT(Source.Width, 100);
  ASSERT_EQ(Work.Width, Source.Width);
  ASSERT_EQ(Work.Height, Source.Height);
  // The skip comes after the load checks, so those still run without ffmpeg.
  if (!testing::ProgramAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  const std::string In = Dir.File("source.png"), Raw = Dir.File("ffmpeg.rgb");
  // Saved without a profile, so ffmpeg reads the plain source values.
  ASSERT_TRUE(SaveImage64ToFileNoProfile(Source, In));
  // rgb24 rawvideo is three bytes per pixel, row after row, which is the size checked below.
  ASSERT_EQ(testing::RunProgram({"ffmpeg", "-v", "error", "-y", "-i", In, "-vf",
                                 "lut3d=file=" + Cube + ":interp=tetrahedral", "-pix_fmt", "rgb24",
                                 "-f", "rawvideo", Raw},
                                Dir.File("ffmpeg.txt")),
            0)
      << testing::ReadText(Dir.File("ffmpeg.txt"));
  const std::vector<uint8_t> Theirs = ReadBytes(Raw);
  ASSERT_EQ(Theirs.size(), size_t(Work.Width) * Work.Height * 3);
  int32_t Worst = 0, Moved = 0;
  int64_t Compared = 0;
  for (int64_t I = 0; I < int64_t(Work.Width) * Work.Height; ++I) {
    // The margins round the picture (alpha 0) are no part of it.
    if (Source.Pixels[I].A != 65535) continue;
    ++Compared;
    const TBGRAPixel32& P = Work.Pixels[I].BGRA;
    const int32_t Ours[3] = {P.R, P.G, P.B};
    for (int32_t K = 0; K < 3; ++K) {
      // Worst is the largest difference on any channel between our 8-bit value and ffmpeg's.
      Worst = std::max(Worst, std::abs(Ours[K] - int32_t(Theirs[size_t(I * 3 + K)])));
      // The K == 0/1/2 products pick the source channel matching K, and (v + 128) / 257 rounds a
      // 16-bit value to 8 bits, e.g. 65535 gives 65663 / 257 = 255 and 32896 gives 33024 / 257 =
      // 128; a channel counts as moved when it ends more than 8 away from that.
      Moved += std::abs(Ours[K] - int32_t((Source.Pixels[I].R * (K == 0) + Source.Pixels[I].G * (K == 1) +
                                           Source.Pixels[I].B * (K == 2) + 128) / 257)) > 8;
    }
  }
  // Our tetrahedral lookup stays within 2 code values of ffmpeg's on every compared channel.
  EXPECT_LE(Worst, 2);
  EXPECT_GT(Compared, 20000);
  // Moved counts channels, up to three per pixel, so this asks that the grade shift well over half
  // a channel per compared pixel on average.
  EXPECT_GT(Moved, Compared / 2) << "the LUT does not grade the preview";
  std::printf("external LUT against ffmpeg lut3d: worst difference %d code values over %ld pixels\n",
              Worst, long(Compared));

  // The second dialog opens in the LUT's folder.
  Load->click();
  // The second dialog is offered the temporary folder the cube was written to.
  EXPECT_EQ(Folder, Dir.File(""));
}

TEST_F(ExternalLutViewTest, PanelMenusCarryTheLutCommands) {
  auto F = Open();
  TExternalLutView& V = testing::ExternalLutViewOf(*F);
  QStringList Items;
  for (QAction* A : V.PopupMenu()->actions()) Items << A->text();
  ASSERT_GE(Items.size(), 6);
  EXPECT_EQ(Items.mid(0, 5), QStringList({"Reset External LUT", "Delete External LUT Preset", "Recent LUTs",
                                          "Select next Ext. LUT", "Select previous Ext. LUT"}));
  // The external LUT commands follow, without the keys the Edit menu's items carry.
  EXPECT_TRUE(Items.contains("Smooth Ext. LUT...")) << Items.join(", ").toStdString();
  // No popup item carries a key; the "[" and "]" keys sit on the main window's actions checked
  // below.
  for (QAction* A : V.PopupMenu()->actions()) EXPECT_TRUE(A->shortcut().isEmpty());
  auto* Previous = F->findChild<QAction*>("MenuSelectpreviousExtLUT");
  auto* Next = F->findChild<QAction*>("MenuSelectNextExtLUT");
  ASSERT_NE(Previous, nullptr);
  ASSERT_NE(Next, nullptr);
  EXPECT_EQ(Previous->shortcut(), QKeySequence(Qt::Key_BracketLeft));
  EXPECT_EQ(Next->shortcut(), QKeySequence(Qt::Key_BracketRight));
  // Browsing with "]" walks the LUT's folder.
  std::filesystem::create_directory(Dir.File("luts"));
  const std::string A = Dir.File("luts/a.cube"), B = Dir.File("luts/b.cube");
  testing::WriteWarmCube(A);
  testing::WriteWarmCube(B);
  // With a.cube current, the next LUT in its folder is b.cube; after b there is none, hence the
  // popup text.
  ASSERT_TRUE(V.Model().LoadExternalLut(A));
  Next->trigger();
  EXPECT_EQ(F->Session().Preset().ExternalLUT->ExternalLUT->Name, B);
  Next->trigger();
  EXPECT_EQ(F->Presets().PopupText, "No LUT found after the current Ext. LUT");
}

// The row of the LUT's thumbnail and name shows in the panel's own colour,
// as its other rows do, with and without a LUT.
TEST_F(ExternalLutViewTest, TheLutNameRowHasThePanelsShade) {
  auto F = Open();
  const std::string Cube = Dir.File("warm.cube");
  testing::WriteWarmCube(Cube);
  // The panel shows below the mask page.
  F->SelectPage(TMaskPage::Id);
  TExternalLutView& V = testing::ExternalLutViewOf(*F);
  QWidget& Page = *V.parentWidget();
  auto* Name = F->findChild<QLabel*>("UtilityLutNameLabelBox");
  auto* Blend = V.findChild<QWidget*>("ExtLutBlendScrollBar");
  ASSERT_NE(Name, nullptr);
  ASSERT_NE(Blend, nullptr);
  // The same comparison runs before any LUT is loaded and again with one loaded.
  for (bool Loaded : {false, true}) {
    SCOPED_TRACE(Loaded ? "a LUT loaded" : "no LUT");
    if (Loaded) V.Model().LoadLutFile(Cube);
    // Events are processed so the load's relayout and repaint reach the page before it is grabbed.
    for (int I = 0; I < 5; ++I) QCoreApplication::processEvents();
    const QImage Shot = testing::GrabWidget(Page).convertToFormat(QImage::Format_RGB32);
    // The shot is in device pixels while widget points are logical, so each point is scaled by
    // Ratio: at ratio 2, (10, 5) is read at (20, 10).
    const qreal Ratio = Shot.devicePixelRatio();
    auto At = [&](QWidget* W, QPoint P) {
      const QPoint Q = W->mapTo(&Page, P);
      EXPECT_TRUE(Shot.valid(int(Q.x() * Ratio), int(Q.y() * Ratio)))
          << Q.x() << "," << Q.y() << " in " << Shot.width() << " x " << Shot.height();
      return Shot.pixel(int(Q.x() * Ratio), int(Q.y() * Ratio));
    };
    // Past the end of the name's text, and the panel's margin beside the bar.
    const QRgb Row = At(Name, QPoint(Name->width() - 3, Name->height() / 2));
    // One pixel inside the panel's left edge, at the height of the middle of the blend bar mapped
    // into the panel.
    const QRgb Panel = At(&V, QPoint(1, Blend->mapTo(&V, QPoint(0, Blend->height() / 2)).y()));
    EXPECT_EQ(Row, Panel) << std::hex << Row << " " << Panel;
  }
  testing::CloseWithoutPrompt(*F);
}


// Gives the largest absolute difference on any channel over all Size³ entries; a size mismatch or
// a missing R array returns 1e9 instead.
float MaxLutDifference(const T3DLut& A, const T3DLut& B) {
  if (A.Size != B.Size || A.R == nullptr || B.R == nullptr) return 1e9f;
  float Max = 0;
  for (int64_t I = 0; I < int64_t(A.Size) * A.Size * A.Size; ++I)
    Max = std::max({Max, std::fabs(A.R[I] - B.R[I]), std::fabs(A.G[I] - B.G[I]), std::fabs(A.B[I] - B.B[I])});
  return Max;
}

// A photograph tagged Adobe RGB, saved as PNG: the window's caption names
// its space and an input profile loaded on the panel is sampled in it.
TEST_F(ExternalLutViewTest, AnInputProfileIsSampledInTheSpaceOfAnAdobeRGBPhotograph) {
  // The photograph is 300 x 200, each pixel taken from the test photo at three times its
  // coordinates.
  TImage64 I;
  ASSERT_TRUE(I.Alloc(300, 200));
  for (int32_t Y = 0; Y < 200; ++Y)
    for (int32_t X = 0; X < 300; ++X) testing::TestPhotoPixel(X * 3, Y * 3, {}, I.Pixels[Y * 300 + X]);
  FIICCPROFILE A98 = WorkingProfileData(TWorkingProfile::AdobeRGB);
  // Saved as 8-bit with the Adobe RGB profile embedded; the profile data is freed once written.
  ASSERT_TRUE(SaveImage64ToFile8bit(I, Photo, A98));
  FreeICCProfileData(A98);
  auto F = Open();
  TKromelSession& S = F->Session();
  EXPECT_EQ(ImageColorSpaceFromDescription(S.ImageProfileDescription), ipAdobeRGB) << S.ImageProfileDescription;
  EXPECT_TRUE(F->windowTitle().contains("(AdobeRGB (1998)")) << F->windowTitle().toStdString();

  TProfilePtr Input(CreateRec709Profile());
  // Marked as an input-class profile before it is saved and loaded on the panel.
  cmsSetDeviceClass(Input.get(), cmsSigInputClass);
  const std::string Icc = Dir.File("input.icc");
  ASSERT_TRUE(SaveProfileToFile(Input.get(), Icc));
  ASSERT_TRUE(testing::ExternalLutViewOf(*F).Model().LoadLutFile(Icc));
  const TProfilePtr Image = ImageProfileHandle(S.ImageProfileData);
  T3DLut InImage, InSRGB;
  // Two reference LUTs from the same ICC file: one in the image's own profile and one in sRGB. The
  // loaded LUT must match the first exactly and differ from the second by more than 0.01, so it
  // was sampled in the photograph's space.
  ASSERT_TRUE(ICCTo3DLUT(Icc, InImage, Image.get(), false, ipAdobeRGB, true));
  const TProfilePtr SRGB(cmsCreate_sRGBProfile());
  ASSERT_TRUE(ICCTo3DLUT(Icc, InSRGB, SRGB.get(), false, ipSRGB, true));
  const T3DLut& Loaded = *S.Preset().ExternalLUT->ExternalLUT;
  EXPECT_EQ(MaxLutDifference(Loaded, InImage), 0.0f);
  EXPECT_GT(MaxLutDifference(Loaded, InSRGB), 0.01f);
  // Loading the profile leaves the caption naming the photograph's space.
  EXPECT_TRUE(F->windowTitle().contains("(AdobeRGB (1998)")) << F->windowTitle().toStdString();
  testing::CloseWithoutPrompt(*F);
}

// Saves the window, the tools page and the panel with the warm cube loaded.
TEST_F(ExternalLutViewTest, Screenshots) {
  auto F = Open();
  const std::string Cube = Dir.File("warm.cube");
  testing::WriteWarmCube(Cube);
  testing::ShootExternalLutPanel(*F, Cube, "external_lut_view");
}

}  // namespace
}  // namespace kromel
