// The controls and the preview on a screen of device pixel ratio 2. This
// program runs with QT_SCALE_FACTOR=2 (its CTest environment), which Qt reads
// when the QApplication starts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include "controls/preview_layout.h"
#include "support/qt_test_support.h"
#include "widgets/control_gallery.h"
#include "widgets/cursors.h"
#include "widgets/image_with_zoom.h"

namespace kromel {
namespace {

class Density : public ::testing::Test {
protected:
  void SetUp() override {
    testing::EnsureQtApplication();
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
  }
};

// True when every aligned 2 x 2 block of Area is one colour: a picture made
// at half the density and doubled.
bool PixelDoubled(const QImage& I, const QRect& Area) {
  for (int Y = Area.top() & ~1; Y + 1 <= Area.bottom(); Y += 2)
    for (int X = Area.left() & ~1; X + 1 <= Area.right(); X += 2) {
      const QRgb P = I.pixel(X, Y);
      if (I.pixel(X + 1, Y) != P || I.pixel(X, Y + 1) != P || I.pixel(X + 1, Y + 1) != P) return false;
    }
  return true;
}

bool PixelDoubled(const QImage& I) { return PixelDoubled(I, I.rect()); }

// A photograph in which every pixel differs from its neighbours.
void MakePhoto(TImage64& Photo, int32_t W, int32_t H) {
  ASSERT_TRUE(Photo.Alloc(W, H));
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      const uint16_t R = uint16_t((X * 7 + Y * 3) & 255), G = uint16_t((X ^ Y) & 255),
                     B = uint16_t((X * 13 + Y * 29) & 255);
      Photo.Pixels[size_t(Y) * size_t(W) + size_t(X)] = {uint16_t(R * 257), uint16_t(G * 257),
                                                         uint16_t(B * 257), 65535};
    }
}

QRgb PhotoRgb(const TImage64& Photo, int32_t X, int32_t Y) {
  const TPixel64& P = Photo.Pixels[size_t(Y) * size_t(Photo.Width) + size_t(X)];
  return qRgb(P.R >> 8, P.G >> 8, P.B >> 8);
}

// A preview on Photo whose renderer hands the visible part back as it is.
struct TPreviewOnPhoto {
  TImage64 Photo;
  TImageWithZoom W;
  TPreviewOnPhoto(int32_t PW, int32_t PH, int32_t Width, int32_t Height) {
    MakePhoto(Photo, PW, PH);
    W.OnVisiblePartChanged = [this] {
      TImage32 Result;
      W.VisiblePart().CopyToImage32(Result);
      W.SetResult(Result);
    };
    W.resize(Width, Height);
    W.SetSourceImage(&Photo);
    W.show();
    W.ZoomFit();
  }
};

TEST_F(Density, PreviewShowsThePhotographsPixelsOneToOneAt100Percent) {
  TPreviewOnPhoto P(320, 240, 120, 90);
  P.W.Zoom100();
  const QImage Shot = testing::GrabWidget(P.W);
  testing::SaveScreenshotImage(Shot, "density", "preview_100_percent_2x");
  ASSERT_EQ(Shot.size(), QSize(240, 180));
  // 240 x 180 image pixels on 240 x 180 pixels of the screen.
  const TRect R = P.W.Layout.MainZoom.Rect;
  ASSERT_EQ(R.Right - R.Left, 240);
  ASSERT_EQ(R.Bottom - R.Top, 180);
  // Every pixel but those of the pane's caption in the top left corner.
  const QRect Caption(0, 0, 80, 32);
  int32_t Wrong = 0;
  for (int Y = 0; Y < Shot.height(); ++Y)
    for (int X = 0; X < Shot.width(); ++X)
      if (!Caption.contains(X, Y))
        Wrong += (Shot.pixel(X, Y) | 0xFF000000u) != PhotoRgb(P.Photo, R.Left + X, R.Top + Y);
  EXPECT_EQ(Wrong, 0);
  EXPECT_FALSE(PixelDoubled(Shot));
}

TEST_F(Density, ZoomToFitFillsTheWidgetsLogicalArea) {
  // 320 x 240 into a widget of 120 x 90 logical pixels: the whole widget.
  TPreviewOnPhoto P(320, 240, 120, 90);
  const TRect O = P.W.Layout.MainZoom.GetImageOrigin();
  EXPECT_EQ(O.Left, 0);
  EXPECT_EQ(O.Top, 0);
  EXPECT_EQ(O.Right, 240);
  EXPECT_EQ(O.Bottom, 180);
  // The photograph reduced by 3/4, not enlarged back: no doubled pixels.
  const QImage Shot = testing::GrabWidget(P.W);
  testing::SaveScreenshotImage(Shot, "density", "preview_fit_2x");
  EXPECT_FALSE(PixelDoubled(Shot));
}

TEST_F(Density, PreviewMapsTheMouseToTheImagePixelUnderIt) {
  TPreviewOnPhoto P(320, 240, 120, 90);
  TImageWithZoom& W = P.W;
  struct TSeen {
    uint32_t Colour = 0;
    int32_t ImageX = -1, ImageY = -1;
  } Seen;
  W.OnMouseMove = [&](QWidget*, TShiftState, int32_t X, int32_t Y) {
    bool Reference = false;
    Seen.Colour = W.GetColorAt(X, Y, 0, Reference);
    const TPoint D = W.LayoutPoint(X, Y);
    W.Layout.PaneAt(D.X, D.Y, Seen.ImageX, Seen.ImageY);
  };
  auto Move = [&](QPointF At) {
    QMouseEvent E(QEvent::MouseMove, At, W.mapToGlobal(At), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&W, &E);
  };
  // Fitted: 4 image pixels for every 3 of the screen's.
  Move(QPointF(60, 45));
  EXPECT_EQ(Seen.ImageX, 160);
  EXPECT_EQ(Seen.ImageY, 120);
  W.Zoom100();
  const TRect R = W.Layout.MainZoom.Rect;
  // A position between logical pixels names the screen pixel, and so the
  // image pixel, exactly; a whole one its first screen pixel.
  const struct {
    QPointF At;
    int32_t DX, DY;
  } Cases[] = {{{30.5, 20.5}, 61, 41}, {{30, 20}, 60, 40}, {{0, 0}, 0, 0}, {{119.5, 89.5}, 239, 179}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.At.x() << ", " << C.At.y());
    Move(C.At);
    EXPECT_EQ(Seen.ImageX, R.Left + C.DX);
    EXPECT_EQ(Seen.ImageY, R.Top + C.DY);
    const QRgb Under = PhotoRgb(P.Photo, R.Left + C.DX, R.Top + C.DY);
    EXPECT_EQ(Seen.Colour & 0xFFFFFF, Under & 0xFFFFFF);
  }
  // The wheel zooms about the image pixel under the pointer.
  QWheelEvent Wheel(QPointF(30.5, 20.5), W.mapToGlobal(QPointF(30.5, 20.5)), QPoint(), QPoint(0, 120),
                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&W, &Wheel);
  Move(QPointF(30.5, 20.5));
  EXPECT_NEAR(Seen.ImageX, R.Left + 61, 1);
  EXPECT_NEAR(Seen.ImageY, R.Top + 41, 1);
}

TEST_F(Density, EveryControlDrawsAtTheScreensDensity) {
  testing::TControlGallery G;
  const QImage Shot = G.Show();
  testing::SaveScreenshotImage(Shot, "density", "gallery_2x");
  ASSERT_EQ(Shot.size(), QSize(1280, 940));
  for (const auto& [Name, W] : G.Controls()) {
    SCOPED_TRACE(Name);
    const QRect Area(W->mapTo(&G.Form, QPoint(0, 0)) * 2, W->size() * 2);
    EXPECT_FALSE(PixelDoubled(Shot, Area));
  }
  // The skinner draws the pictures at the screen's density.
  for (TGlyphSwitch* S : std::initializer_list<TGlyphSwitch*>{G.Tumbler, G.Button, G.Selector, G.Combo, G.Glow}) {
    EXPECT_EQ(S->OffGlyph().Ratio, 2.0);
    EXPECT_EQ(S->OffGlyph().Image.Width, S->width() * 2);
    EXPECT_EQ(S->OffGlyph().Image.Height, S->height() * 2 * S->FrameCount());
  }
  EXPECT_EQ(G.HBar->PicRail.Image.Width, 480);
  EXPECT_EQ(G.HBar->PicThumb.Ratio, 2.0);
  EXPECT_EQ(G.HBar->PicThumb.Width(), 16);  // the thumb's logical length as on an ordinary screen
  // A switch's frames are one logical pixel: two rows of the screen each.
  const QPoint B = G.Button->mapTo(&G.Form, QPoint(0, 0)) * 2;
  const QRgb Outer = Shot.pixel(B + QPoint(0, 30)), Inner = Shot.pixel(B + QPoint(2, 30));
  EXPECT_EQ(Shot.pixel(B + QPoint(1, 30)), Outer);
  EXPECT_EQ(Shot.pixel(B + QPoint(3, 30)), Inner);
  EXPECT_NE(Outer, Inner);
}

TEST_F(Density, TheKnobsEdgeIsDrawnAtTheScreensPixels) {
  testing::TControlGallery G;
  G.Show();
  // A picture drawn for the density is used pixel for pixel; the pointer is
  // drawn over it at the same density.
  G.Knob->PaintToBuffer();
  const TImage32& Buffer = G.Knob->Buffer();
  ASSERT_EQ(Buffer.Width, 88);
  const TImage32& Pic = G.Knob->Glyph.Image;
  ASSERT_EQ(Pic.Width, 88);
  // The left edge, away from the pointer and its grips (at 35 % they lie
  // up and to the right of the middle): the picture over the ground, and
  // partly covered pixels where the edge crosses a row between pixels.
  int32_t Partial = 0;
  for (int32_t Y : {20, 30, 44, 60})
    for (int32_t X = 0; X < 15; ++X) {
      const TBGRAPixel32 S = Pic.Row(Y)[X].BGRA, D = Buffer.Row(Y)[X].BGRA;
      const int32_t A = S.A, Back = 0x0B;
      EXPECT_EQ(D.G, (S.G * A + Back * (255 - A)) / 255) << X << ", " << Y;
      Partial += A > 0 && A < 255;
    }
  EXPECT_GE(Partial, 3);
  const QImage Knob = QImageOver(Buffer);
  EXPECT_FALSE(PixelDoubled(Knob));
  // An ordinary picture is enlarged smoothly: more shades on its edge than
  // the picture has, no doubled pixels.
  G.PlainKnob->PaintToBuffer();
  const QImage Plain = QImageOver(G.PlainKnob->Buffer());
  EXPECT_FALSE(PixelDoubled(Plain));
  testing::SaveScreenshotImage(Knob.scaled(Knob.size() * 4), "density", "knob_2x_enlarged");
  testing::SaveScreenshotImage(Plain.scaled(Plain.size() * 4), "density", "plain_knob_2x_enlarged");
}

TEST_F(Density, ControlsKeepTheirLogicalMouseMaths) {
  testing::TControlGallery G;
  G.Show();
  // A knob turns by a quarter for 100 logical pixels up, as anywhere.
  TKnobControl& K = G.Knob->Knob();
  K.SetValue(0);
  QTest::mousePress(G.Knob, Qt::LeftButton, {}, QPoint(22, 30));
  for (int Y = 20; Y >= -70; Y -= 10) {
    QMouseEvent E(QEvent::MouseMove, QPointF(22, Y), G.Knob->mapToGlobal(QPointF(22, Y)), Qt::NoButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(G.Knob, &E);
  }
  QTest::mouseRelease(G.Knob, Qt::LeftButton, {}, QPoint(22, -70));
  EXPECT_EQ(K.Value, 50);
  // A press on the curve adds a dot there, and the dot is drawn at twice
  // the press's logical position.
  TCurveEditorWidget& C = *G.Curves;
  TEnvelopeDots& Curve = *C.Model.CurrentDots;
  const int32_t Mid = Curve.GetValue(12000);
  const QPoint On(C.Model.CurveToPixelX(12000), C.Model.CurveToPixelY(Mid));
  QTest::mousePress(&C, Qt::LeftButton, {}, On);
  QTest::mouseRelease(&C, Qt::LeftButton, {}, On);
  ASSERT_EQ(Curve.NumDots, 4);
  EXPECT_NEAR(Curve.Dot(2).X, 12000, 16384 / C.Model.GraphWidth + 1);
  const QImage Shot = testing::GrabWidget(C);
  testing::SaveScreenshotImage(Shot, "density", "curve_editor_2x");
  const TCurveDotPoint& D = Curve.Dot(2);
  // The selected dot is white, a box of 6 logical pixels one row below its
  // hit row: 12 pixels of the screen (its middle column holds the dotted
  // position line).
  const QPoint Centre(2 * C.Model.CurveToPixelX(D.X), 2 * (C.Model.CurveToPixelY(D.Y) + 1));
  for (QPoint Off : {QPoint(-5, -5), QPoint(-4, 0), QPoint(4, 4), QPoint(5, -6)})
    EXPECT_EQ(Shot.pixel(Centre + Off) & 0xFFFFFF, 0xFFFFFFu) << Off.x() << ", " << Off.y();
  EXPECT_NE(Shot.pixel(Centre + QPoint(-7, 0)) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(Density, CursorsComeAtTwiceTheDensity) {
  ASSERT_TRUE(LoadCursors());
  // The sheet: each cursor as drawn for ordinary screens, doubled, beside
  // the one drawn at twice the density, on a green ground.
  QImage Sheet(8 * 144 + 8, 4 * 72 + 8, QImage::Format_RGB32);
  Sheet.fill(qRgb(96, 140, 96));
  QPainter Painter(&Sheet);
  for (int32_t I = 1; I <= CustomCursorCount; ++I) {
    const TCursorInfo& Info = CursorTable()[I - 1];
    SCOPED_TRACE(Info.Name);
    const QCursor C = CursorOf(I);
    const QPixmap Picture = C.pixmap();
    EXPECT_EQ(Picture.devicePixelRatio(), 2.0);
    EXPECT_EQ(Picture.width(), 2 * Info.Width);
    EXPECT_EQ(Picture.height(), 2 * Info.Height);
    EXPECT_EQ(C.hotSpot(), QPoint(Info.HotX, Info.HotY));
    QImage Dense = Picture.toImage().convertToFormat(QImage::Format_ARGB32);
    Dense.setDevicePixelRatio(1);
    const QImage Ordinary =
        QImage(QStringLiteral(":/cursors/") + QString::fromLatin1(Info.Name) + ".png").convertToFormat(QImage::Format_ARGB32);
    // Drawn anew, not the ordinary picture doubled; only the cursors made
    // of rows and columns alone come out the same.
    const std::string Name = Info.Name;
    const bool Square = Name == "3" || Name == "Marquee" || Name.rfind("AlphaMarquee", 0) == 0;
    EXPECT_EQ(Dense == Ordinary.scaled(Ordinary.size() * 2), Square);
    const int X = ((I - 1) % 8) * 144 + 8, Y = ((I - 1) / 8) * 72 + 8;
    Painter.drawImage(QRect(X, Y, Ordinary.width() * 2, Ordinary.height() * 2), Ordinary);
    Painter.drawImage(X + 68, Y, Dense);
  }
  Painter.end();
  testing::SaveScreenshotImage(Sheet, "density", "cursors_1x_doubled_and_2x");
}

}  // namespace
}  // namespace kromel
