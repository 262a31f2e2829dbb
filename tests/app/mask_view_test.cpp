// The mask page in the window on the photograph: the channel decides what
// the page shows, a 3D HSL mask painted by a drag on the image is one step
// that undo takes back and the HSL picture follows it, the picture turns
// with a drag of its own; screenshots.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <QPushButton>

#include <QApplication>
#include <QToolButton>
#include <memory>
#include <vector>

#include "app/main_form_wiring.h"
#include "app/pages/mask_view.h"
#include "engine/kromel_preset.h"
#include "engine/mask_unit.h"
#include "platform/qt/qt_translate.h"
#include "session/pages/mask_page.h"
#include "test_photo.h"
#include "widgets/curve_editor_widget.h"
#include "widgets/vel_image.h"

namespace kromel {
namespace {

using testing::SendMouse;
using testing::WaitUntil;

// Each test opens the window on the fixture's photograph with Open, reaches the mask page through
// View, and compares the mask LUT or the HSL picture, read by the two helpers below, before and
// after an action.
class MaskView : public testing::TPhotoWindowTest {
 protected:
  MaskView() : TPhotoWindowTest("kromel_mask_view") {}
  // Selecting the page and then pumping five rounds of events lets the view be built and laid out
  // before it is fetched; the static_cast relies on the page view for TMaskPage::Id being a
  // TMaskView.
  TMaskView& View(TKromelMainForm& F) {
    F.SelectPage(TMaskPage::Id);
    for (int I = 0; I < 5; ++I) QApplication::processEvents();
    return *static_cast<TMaskView*>(F.PageView(TMaskPage::Id));
  }
  // Copies the R plane of the mask LUT, Count floats, so a later comparison sees the values as
  // they were and not the live buffer that a drag rewrites.
  static std::vector<float> MaskValues(TKromelMainForm& F) {
    const T3DLut& L = *F.Session().Preset().MaskUnit()->MaskLUT;
    return std::vector<float>(L.R.get(), L.R + L.Count);
  }
  // Copies each pixel's Value so that two renders can be compared with ==; an image of size 0
  // gives an empty vector.
  static std::vector<uint32_t> Pixels(const TImage32& I) {
    std::vector<uint32_t> V;
    for (int64_t K = 0; K < I.Size; ++K) V.push_back(I.Pixels[K].Value);
    return V;
  }
};

// The mask curve's operation buttons are as wide as their longest caption
// in the language shown, and the graph gives way beside them.
TEST_F(MaskView, TheCurveButtonsFitTheirCaptionsInEveryLanguage) {
  auto F = Open();
  TMaskView& V = View(*F);
  // Each language is switched in turn with one event round, so the buttons are measured after they
  // have re-laid themselves out for that language's captions.
  for (const char* Language : {"EN", "FR", "RU"}) {
    SCOPED_TRACE(Language);
    SwitchApplicationLanguage(Language);
    QCoreApplication::processEvents();
    TCurveEditorWidget& Box = V.Curve(0);
    const QList<QPushButton*> Buttons = Box.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(Buttons.empty());
    for (QPushButton* B : Buttons) {
      // A button must be at least 8 pixels wider than its caption's advance: a caption 60 pixels
      // wide needs a button of 68 or more.
      EXPECT_GE(B->width(), B->fontMetrics().horizontalAdvance(B->text()) + 8) << B->text().toStdString();
      // right() is the last pixel column inside the button, so the strict comparison keeps that
      // column left of where the graph starts.
      EXPECT_LT(B->geometry().right(), Box.Model.GraphLeft) << B->text().toStdString();
    }
  }
  // English is restored so that the tests after this one start from English.
  SwitchApplicationLanguage("EN");
  testing::CloseWithoutPrompt(*F);
}

TEST_F(MaskView, TheChannelDecidesWhatThePageShows) {
  auto F = Open();
  TMaskView& V = View(*F);
  // A missing widget counts as not shown, so the EXPECT_FALSE checks below also pass when no
  // widget has that name.
  auto Shown = [&](const char* Name) {
    QWidget* W = V.findChild<QWidget*>(Name);
    return W != nullptr && W->isVisible();
  };
  // Luminance: one curve over its histogram.
  EXPECT_TRUE(Shown("Mask1CurveEnvelopeGraphBox"));
  EXPECT_FALSE(Shown("Mask2CurveEnvelopeGraphBox"));
  EXPECT_FALSE(Shown("Mask3DPanel"));
  EXPECT_FALSE(Shown("ToolsMask1ColorPickerButton"));
  EXPECT_TRUE(Shown("MaskMethodComboBox"));
  testing::SaveScreenshot(V, "mask_view", "luminance");
  auto Choose = [&](const char* Selector, int32_t Position) {
    F->Session().Controls.Get<TSwitchControl>(Selector)->SetSelectorPosition(Position);
    QApplication::processEvents();
  };
  // A channel change made through its control is recorded as an undo step, and the page then shows
  // the extra curve boxes at a height of 80.
  Choose("Mask1ChannelComboBoxController", 20);
  EXPECT_EQ(F->Presets().CurrentUndoList().GetUndoCaption(), "Switch Mask channel");
  EXPECT_TRUE(Shown("Mask2CurveEnvelopeGraphBox"));
  EXPECT_TRUE(Shown("Mask3CurveEnvelopeGraphBox"));
  EXPECT_EQ(V.Curve(0).height(), 80);
  testing::SaveScreenshot(V, "mask_view", "hsp");
  Choose("Mask1ChannelComboBoxController", 12);
  EXPECT_TRUE(Shown("ToolsMask1ColorPickerButton"));
  EXPECT_TRUE(Shown("MaskHuePlusGlyphSwitch"));
  testing::SaveScreenshot(V, "mask_view", "lab_ab_distance");
  // The picker takes the reference colour from the image.
  auto* Picker = V.findChild<QToolButton*>("ToolsMask1ColorPickerButton");
  ASSERT_NE(Picker, nullptr);
  // The first click turns the picker mode on and the second click further down turns it off.
  Picker->click();
  EXPECT_TRUE(F->Root().Tools.MaskPicker);
  const int32_t Before = F->Session().Preset().MaskUnit()->ReferenceColor->Value;
  QWidget& Preview = F->Preview();
  // The click lands a third of the way across the preview; the check after it needs the colour
  // there to differ from the reference colour held before.
  testing::Click(Preview, QPoint(Preview.width() / 3, Preview.height() / 2));
  EXPECT_EQ(F->Presets().CurrentUndoList().GetUndoCaption(), "Pick mask color");
  EXPECT_NE(F->Session().Preset().MaskUnit()->ReferenceColor->Value, Before);
  Picker->click();
  EXPECT_FALSE(F->Root().Tools.MaskPicker);
  Choose("MaskDestinationComboBox", 7);
  EXPECT_FALSE(Shown("MaskMethodComboBox"));
  testing::CloseWithoutPrompt(*F);
}

TEST_F(MaskView, AMaskDragOnTheImageIsOneStepThatUndoTakesBack) {
  auto F = Open();
  TMaskView& V = View(*F);
  F->Session().Controls.Get<TSwitchControl>("Mask1ChannelComboBoxController")->SetSelectorPosition(22);
  QApplication::processEvents();
  // At this selector position the page shows the HSL picture in place of the curve.
  ASSERT_TRUE(V.HSLImage().isVisible());
  EXPECT_FALSE(V.Curve(0).isVisible());
  // Settling first means no render that is still pending can change the mask or the picture
  // between the snapshots and the drag.
  Settle(*F);
  const std::vector<float> Before = MaskValues(*F);
  const std::vector<uint32_t> PictureBefore = Pixels(V.HSLImage().Background());
  const int32_t Steps = F->Presets().CurrentUndoList().Count();
  F->Wiring().SetTool(ToolMovePoint);
  QWidget& Preview = F->Preview();
  // Across the warm disc and the gradient beside it.
  const QPoint From(Preview.width() / 4, Preview.height() / 2), To(Preview.width() / 2, Preview.height() / 3);
  // A press, two moves and a release make up one drag, and the count below expects exactly one
  // undo step for the whole of it, not one per move.
  SendMouse(Preview, QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
  SendMouse(Preview, QEvent::MouseMove, (From + To) / 2, Qt::NoButton, Qt::LeftButton);
  SendMouse(Preview, QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton);
  SendMouse(Preview, QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps + 1);
  EXPECT_EQ(F->Presets().CurrentUndoList().GetUndoCaption(), "Change 3D Mask");
  EXPECT_NE(MaskValues(*F), Before);
  // The HSL picture is compared only after an event round, since the new picture is drawn once
  // pending events are served.
  QApplication::processEvents();
  EXPECT_NE(Pixels(V.HSLImage().Background()), PictureBefore);
  Settle(*F);
  testing::SaveScreenshot(*F, "mask_view", "hsl_mask_painted_window");
  testing::SaveScreenshot(V, "mask_view", "hsl_mask_painted");
  // The picture turns with its own drag and records nothing.
  TVelImageDraggable& Image = V.HSLImage();
  const std::vector<uint32_t> Painted = Pixels(Image.Background());
  const QPoint C(Image.width() / 2, Image.height() / 2);
  SendMouse(Image, QEvent::MouseButtonPress, C, Qt::LeftButton, Qt::LeftButton);
  // A drag of 30 pixels to the right sets the page's Rotation to 30; the undo count stays at Steps
  // + 1 because turning the picture records nothing.
  SendMouse(Image, QEvent::MouseMove, C + QPoint(30, 0), Qt::NoButton, Qt::LeftButton);
  SendMouse(Image, QEvent::MouseButtonRelease, C + QPoint(30, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(V.Page().Rotation, 30);
  EXPECT_NE(Pixels(Image.Background()), Painted);
  EXPECT_EQ(F->Presets().CurrentUndoList().Count(), Steps + 1);
  // A single undo brings the mask values back to Before, which shows that the painting drag was
  // one step.
  F->Undo();
  EXPECT_EQ(MaskValues(*F), Before);
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
