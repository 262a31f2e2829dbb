// Every command of the adjustment pages, driven by mouse and keyboard on the
// window over the photograph: the undo step each records (or none) and
// whether the preview changes. One table a page; its rows run in order, each
// from the state the one before left.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/external_lut_shots.h"
#include "app/pages/basic_corrections_view.h"
#include "app/pages/channel_mixer_view.h"
#include "app/pages/external_lut_view.h"
#include "app/pages/mask_view.h"
#include "app/pages/volume_view.h"
#include "engine/kromel_preset.h"
#include "platform/message_sink.h"
#include "session/session_presets.h"
#include "test_photo.h"
#include "widgets/glyph_scroll_bar.h"
#include "widgets/glyph_scroll_bar_with_caption.h"
#include "windows/color_matrix_dialog.h"

namespace kromel {
namespace {

struct TCommandRow {
  const char* Name;
  std::function<void(TKromelMainForm&)> Do;
  // The step's caption exactly; empty: no step.
  std::string Step;
  bool Changes;  // the preview changes
  // A caption that holds a value shown after the command: read then.
  std::function<std::string()> StepNow = {};
};

// The child of Parent named Name (asserts it is there).
template <class T = QWidget>
T& Child(QWidget& Parent, const char* Name) {
  T* W = Parent.findChild<T*>(Name);
  EXPECT_NE(W, nullptr) << Name;
  if (W == nullptr) throw std::runtime_error(Name);
  return *W;
}

// The button showing Text among Parent's children.
QToolButton& ButtonWith(QWidget& Parent, const char* Text) {
  for (QToolButton* B : Parent.findChildren<QToolButton*>())
    if (B->text() == Text) return *B;
  ADD_FAILURE() << Text;
  throw std::runtime_error(Text);
}

// A click on Button, which pops a menu up, then a click on its item Text.
void ChooseFromMenu(QWidget& Button, const char* Text) {
  QTest::mouseClick(&Button, Qt::LeftButton);
  QApplication::processEvents();
  auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(Menu, nullptr) << Text;
  for (QAction* A : Menu->actions())
    if (A->text().remove('&') == Text) {
      QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(A).center());
      QApplication::processEvents();
      return;
    }
  Menu->close();
  ADD_FAILURE() << "no item " << Text;
}

// Runs Fn on the first visible top-level TWindow, looking until one shows
// (a menu's own events may run before the dialog opens).
template <class TWindow>
void WhenOpen(std::function<void(TWindow&)> Fn) {
  auto* Poll = new QTimer(qApp);
  auto Tries = std::make_shared<int>(0);
  QObject::connect(Poll, &QTimer::timeout, qApp, [Poll, Fn, Tries] {
    for (QWidget* W : QApplication::topLevelWidgets())
      if (auto* Window = dynamic_cast<TWindow*>(W); Window != nullptr && Window->isVisible()) {
        Poll->stop();
        Poll->deleteLater();
        Fn(*Window);
        return;
      }
    if (++*Tries > 500) {
      Poll->stop();
      Poll->deleteLater();
      ADD_FAILURE() << "the dialog did not open";
    }
  });
  Poll->start(10);
}

// Ten presses of a key: a bar's step one might not see.
std::vector<Qt::Key> Ten(Qt::Key K) { return std::vector<Qt::Key>(10, K); }

// Keys to a focused control.
void Keys(QWidget& W, const std::vector<Qt::Key>& List) {
  W.setFocus(Qt::OtherFocusReason);
  for (Qt::Key K : List) QTest::keyClick(&W, K);
  QApplication::processEvents();
}

class PageCommands : public testing::TPhotoWindowTest {
 protected:
  PageCommands() : TPhotoWindowTest("kromel_page_commands") {}
  void SetUp() override {
    TPhotoWindowTest::SetUp();
    Sink.EchoToStderr = false;
    SetMessageSink(&Sink);
  }
  void TearDown() override { SetMessageSink(nullptr); }

  // Within a code value: a grid placed again in another form may round a
  // coefficient.
  static bool Same(const TImage32& A, const TImage32& B) {
    if (A.Size != B.Size) return false;
    for (int64_t I = 0; I < A.Size; ++I) {
      const TBGRAPixel32 P = A.Pixels[I].BGRA, Q = B.Pixels[I].BGRA;
      if (std::max({std::abs(P.R - Q.R), std::abs(P.G - Q.G), std::abs(P.B - Q.B)}) > 1) return false;
    }
    return true;
  }

  void Run(TKromelMainForm& F, const std::vector<TCommandRow>& Rows) {
    for (const TCommandRow& R : Rows) {
      SCOPED_TRACE(R.Name);
      const TImage32 Before = Shown(F);
      const int32_t Steps = F.Presets().CurrentUndoList().Count();
      Sink.Clear();
      R.Do(F);
      QApplication::processEvents();
      EXPECT_TRUE(Sink.Messages().empty()) << (Sink.Messages().empty() ? "" : Sink.Messages()[0]);
      if (R.Step.empty()) {
        EXPECT_EQ(F.Presets().CurrentUndoList().Count(), Steps);
      } else {
        EXPECT_EQ(F.Presets().CurrentUndoList().Count(), Steps + 1);
        EXPECT_EQ(F.Presets().CurrentUndoList().GetUndoCaption(), R.StepNow ? R.StepNow() : R.Step);
      }
      EXPECT_EQ(!Same(Before, Shown(F)), R.Changes);
    }
  }

  // A drag of the first dot of a page's grid box by By pixels.
  static void DragDot(TMixerGridBox& Grid, QPoint By) {
    const TPoint P = Grid.Model.CalibrateDot(Grid.Model.Grid->Dots[0][0], true);
    const QPoint From(P.X, P.Y);
    QTest::mousePress(&Grid, Qt::LeftButton, {}, From);
    QTest::mouseMove(&Grid, From + By / 2);
    QTest::mouseMove(&Grid, From + By);
    QTest::mouseRelease(&Grid, Qt::LeftButton, {}, From + By);
  }
  // Types Text into the numeric entry question when it shows.
  static void AnswerEntry(const char* Text) {
    WhenOpen<QInputDialog>([Text](QInputDialog& D) {
      QLineEdit* Edit = D.findChild<QLineEdit*>();
      ASSERT_NE(Edit, nullptr);
      Edit->selectAll();
      QTest::keyClicks(Edit, Text);
      QTest::keyClick(Edit, Qt::Key_Return);
    });
  }

  THeadlessMessageSink Sink;
};

TEST_F(PageCommands, ChannelMixer) {
  auto F = Open();
  F->SelectPage(TPageId::ChannelMixer);
  auto& V = dynamic_cast<TChannelMixerView&>(*F->PageView(TPageId::ChannelMixer));
  QWidget& Menu = Child(V, "ChannelMixerPopupMenuGlyphSwitch");
  const auto Item = [&Menu](const char* Text) { return [&Menu, Text](TKromelMainForm&) { ChooseFromMenu(Menu, Text); }; };
  const auto Bar = [&V](const char* Name) {
    return [&V, Name](TKromelMainForm&) { Keys(*Child<TGlyphScrollBarWithCaption>(V, Name).ScrollBar, Ten(Qt::Key_Right)); };
  };
  Run(*F, {
              {"grid drag", [&](TKromelMainForm&) { DragDot(V.Grid(), QPoint(40, 25)); }, "Channel mixer move", true},
              {"Hue +", [&](TKromelMainForm&) { QTest::mouseClick(&ButtonWith(V, "Hue +"), Qt::LeftButton); },
               "Channel mixer hue rotate", true},
              {"Hue -", [&](TKromelMainForm&) { QTest::mouseClick(&ButtonWith(V, "Hue -"), Qt::LeftButton); },
               "Channel mixer hue rotate", true},
              {"Sat +", [&](TKromelMainForm&) { QTest::mouseClick(&ButtonWith(V, "Sat +"), Qt::LeftButton); },
               "Channel mixer saturation change", true},
              {"Sat -", [&](TKromelMainForm&) { QTest::mouseClick(&ButtonWith(V, "Sat -"), Qt::LeftButton); },
               "Channel mixer saturation change", true},
              {"Lighten", Bar("ChannelMixerLightenGlyphScrollBar"), "Change Lighten to 110", true},
              {"Darken", Bar("ChannelMixerDarkenGlyphScrollBar"), "Change Darken to 110", true},
              {"display mode", [&](TKromelMainForm&) { Keys(Child(V, "ChannelMixerModeComboBox"), {Qt::Key_Down}); },
               "Switch Channel Mixer mode", false},
              // A brighter red row: a gain and a cast for the commands below.
              {"numeric entry", [&](TKromelMainForm&) {
                 AnswerEntry("R: 1.2 G: 0.1 B: 0.1");
                 QTest::mouseDClick(&Child(V, "ChannelMixerRow0LabelBox"), Qt::LeftButton);
               }, "Change Channel mixer numeric values", true},
              {"luminance mode", [&](TKromelMainForm&) { Keys(Child(V, "ChannelMixerLumaModeComboBox"), {Qt::Key_Down}); },
               "Switch Channel Mixer Luminance mode", true},
              {"Reset white balance", Item("Reset channel mixer white balance"), "Reset channel mixer white balance", true},
              {"numeric entry again", [&](TKromelMainForm&) {
                 AnswerEntry("R: 1.3 G: 0.1 B: 0.1");
                 QTest::mouseDClick(&Child(V, "ChannelMixerRow0LabelBox"), Qt::LeftButton);
               }, "Change Channel mixer numeric values", true},
              {"Reset exposure", Item("Reset exposure"), "Reset channel mixer exposure", true},
              {"Invert matrix", Item("Invert matrix"), "Invert channel mixer matrix", true},
              {"Randomize matrix", Item("Randomize matrix"), "Randomize Channel Mixer", true},
              {"Reset all", Item("Reset all"), "Channel mixer reset", true},
              {"Reset all again", Item("Reset all"), "", false},
              {"colour matrix dialog", [&](TKromelMainForm&) {
                 WhenOpen<TColorMatrixDialog>([](TColorMatrixDialog& D) {
                   Keys(*D.PrimariesBox[0], {Qt::Key_Down, Qt::Key_Down});
                   QTest::mouseClick(D.OkButton, Qt::LeftButton);
                 });
                 ChooseFromMenu(Menu, "Create color space transform matrix...");
               }, "Create color space transform matrix", true},
          });
  testing::CloseWithoutPrompt(*F);
}

TEST_F(PageCommands, Volume) {
  auto F = Open();
  F->SelectPage(TPageId::Volume);
  auto& V = dynamic_cast<TVolumeView&>(*F->PageView(TPageId::Volume));
  QWidget& Menu = Child(V, "VolumePopupMenuGlyphSwitch");
  const auto Item = [&Menu](const char* Text) { return [&Menu, Text](TKromelMainForm&) { ChooseFromMenu(Menu, Text); }; };
  const auto Bar = [&V](const char* Name) {
    return [&V, Name](TKromelMainForm&) { Keys(*Child<TGlyphScrollBarWithCaption>(V, Name).ScrollBar, Ten(Qt::Key_Right)); };
  };
  Run(*F, {
              {"grid drag", [&](TKromelMainForm&) { DragDot(V.Grid(), QPoint(30, -45)); }, "Volume move", true},
              {"Lighten", Bar("VolumeLightenGlyphScrollBar"), "Change Lighten to 110", true},
              {"Darken", Bar("VolumeDarkenGlyphScrollBar"), "Change Darken to 110", true},
              {"Gamma", Bar("VolumeGammaGlyphScrollBar"), "Change Gamma to 2.50", true},
              {"luminance mode", [&](TKromelMainForm&) { Keys(Child(V, "VolumeLumaModeComboBox"), {Qt::Key_Up}); },
               "Change Volume Luminance mode", true},
              {"mode", [&](TKromelMainForm&) { Keys(Child(V, "VolumeModeComboBox"), {Qt::Key_Down}); },
               "Change Volume mode", true},
              {"numeric entry", [&](TKromelMainForm&) {
                 AnswerEntry("R: 50 G: 30 B: 40");
                 QTest::mouseDClick(&Child(V, "VolumeLabelBox"), Qt::LeftButton);
               }, "Change Volume numeric values", true},
              {"Make Luminance curve", Item("Make Luminance curve"), "Make Luminance curve", true},
              {"Reset button", [&](TKromelMainForm&) { QTest::mouseClick(&Child(V, "VolumeResetGlyphSwitch"), Qt::LeftButton); },
               "Volume Reset", true},
              {"Reset volume item", Item("Reset volume"), "", false},
          });
  testing::CloseWithoutPrompt(*F);
}

TEST_F(PageCommands, BasicCorrections) {
  auto F = Open();
  TBasicCorrectionsView& V = F->BasicPanel();
  auto& Temp = Child<TGlyphScrollBarWithCaption>(V, "TransformWhiteBalanceKnob");
  auto& Saturation = Child<TGlyphScrollBarWithCaption>(V, "TransformSaturationKnob");
  const auto Combo = [&V](const char* Name) { return [&V, Name](TKromelMainForm&) { Keys(Child(V, Name), {Qt::Key_Down}); }; };
  const auto Click = [&V](const char* Name) {
    return [&V, Name](TKromelMainForm&) { QTest::mouseClick(&Child(V, Name), Qt::LeftButton); };
  };
  Run(*F, {
              {"Temp. drag", [&](TKromelMainForm&) {
                 TGlyphScrollBar& Bar = *Temp.ScrollBar;
                 const int32_t At = Bar.ThumbOffset() + Bar.ThumbLength() / 2;
                 const QPoint From(At, Bar.height() / 2), To(At + Bar.width() / 4, Bar.height() / 2);
                 QTest::mousePress(&Bar, Qt::LeftButton, {}, From);
                 QTest::mouseMove(&Bar, (From + To) / 2);
                 QTest::mouseMove(&Bar, To);
                 QTest::mouseRelease(&Bar, Qt::LeftButton, {}, To);
               }, "?", true,
               [&] { return "Change Temp. to " + Temp.Bar().ValueLabelText; }},
              {"Saturation key", [&](TKromelMainForm&) { Keys(*Saturation.ScrollBar, Ten(Qt::Key_Right)); }, "?", true,
               [&] { return "Change Saturation to " + Saturation.Bar().ValueLabelText; }},
              {"film curve", Combo("FilmCurveComboBoxController"), "Switch Film Curve", true},
              {"log encoding", Combo("OutputLogComboBox"), "Switch Log encoding", true},
              {"log decoding", Combo("InputLogComboBox"), "Switch Log decoding", true},
              {"automatic white balance", Click("BasicWhiteBalanceAutoGlyphSwitch"), "White balance pick", true},
              {"picker on", Click("WhiteBalancePickerGlyphSwitch"), "", false},
              {"picker off", Click("WhiteBalancePickerGlyphSwitch"), "", false},
          });
  testing::CloseWithoutPrompt(*F);
}

// The external LUT panel's popup lists its items in the order the user
// knows, the preset's delete second.
TEST_F(PageCommands, ExternalLutPopupOrder) {
  auto F = Open();
  const std::string Cube = Dir.File("warm.cube");
  testing::WriteWarmCube(Cube);
  TExternalLutView& V = testing::ExternalLutViewOf(*F);
  V.Model().LoadLutFile(Cube);
  QMenu* Menu = V.PopupMenu();
  emit Menu->aboutToShow();
  std::vector<std::string> Items;
  for (QAction* A : Menu->actions())
    if (!A->isSeparator()) Items.push_back(A->text().remove('&').toStdString());
  ASSERT_GE(Items.size(), 6u);
  EXPECT_EQ(Items[0], "Reset External LUT");
  EXPECT_EQ(Items[1], "Delete External LUT Preset");
  EXPECT_EQ(Items[2], "Recent LUTs");
  EXPECT_EQ(Items[3], "Select next Ext. LUT");
  EXPECT_EQ(Items[4], "Select previous Ext. LUT");
  EXPECT_EQ(Items[5], "Extract RGB Curves from Ext. LUT");
  EXPECT_EQ(Items.back(), "Show LUT Statistics...");
  testing::CloseWithoutPrompt(*F);
}

}  // namespace
}  // namespace kromel
