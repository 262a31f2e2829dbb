// The colour matrix dialog through the window opener: mixers go through
// the dialog and back onto the channel mixer.
#include <QComboBox>
#include <QPushButton>
#include <functional>

#include "app/window_opener_fixture.h"
#include "engine/kromel_preset.h"
#include "session/window_models.h"
#include "support/preset_edit.h"
#include "windows/color_matrix_dialog.h"

namespace kromel::testing {
namespace {

constexpr int In = 0;
constexpr int ProPhotoRow = 6;

void Choose(QComboBox* Box, int Index) {
  Box->setCurrentIndex(Index);
  emit Box->activated(Index);
}

class ColorMatrixWindow : public OpenerTest {
 protected:
  // The row as the channel mixer page opens it; true when the preset took
  // the transform.
  bool Open(bool FromMixer, TChannelMixerParams* Accepted) {
    TColorMatrixArgs Args;
    Args.FromMixer = FromMixer;
    Args.Accepted = Accepted;
    const bool Ok = Windows->Open("ColourMatrix", &Args);
    EXPECT_EQ(Ok && Args.Taken, Args.Taken) << "taken only after OK";
    return Args.Taken;
  }
};

// Through the catalogue's row: the identity shows the lists' choices and
// stays the identity; a mixer comes back from the primaries it stands for.
TEST_F(ColorMatrixWindow, MixersRoundTripThroughTheDialog) {
  BuildRoot();
  const TChannelMixerAdjustments& Mixer = *Root.Session->Preset().ChannelMixer;
  const auto SetMatrix = [&](const TChannelMixerParams& M) {
    testing::EditPreset(*Root.Presets, [&](TKromelPreset& P) { P.ChannelMixer->SetMatrix(M); });
  };
  TChannelMixerParams Identity, Accepted;
  ChannelMixerSetDefault(Identity);
  SetMatrix(Identity);
  const auto& Undo = Root.Presets->CurrentUndoList();
  const int32_t Steps = Undo.Count();
  QString InputShown;
  testing::WhenShown<TColorMatrixDialog>([&](TColorMatrixDialog& D) {
    InputShown = D.PrimariesBox[In]->currentText();
    D.OkButton->click();
  });
  ASSERT_TRUE(Open(true, &Accepted));
  EXPECT_EQ(InputShown, "Auto by image profile");
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(Accepted.Matrix[i], Identity.Matrix[i], 1e-4) << i;
  // The identity accepted over the identity changes only the Channels
  // page, which goes on: one step.
  EXPECT_EQ(Undo.Count(), Steps + 1);
  EXPECT_GT(Mixer.Enabled->Value, 0);

  const TChannelMixerParams Cross{{0.8, 0.15, 0.05, 0.1, 0.85, 0.05, 0.02, 0.18, 0.8}};
  // Written with no step: the accepted dialog's step records it.
  ComposePreset(*Root.Presets, [&](TKromelPreset& P) { P.ChannelMixer->SetMatrix(Cross); });
  TChannelMixerParams Before;
  Mixer.GetMatrix(Before);
  testing::WhenShown<TColorMatrixDialog>([&](TColorMatrixDialog& D) {
    InputShown = D.PrimariesBox[In]->currentText();
    D.OkButton->click();
  });
  ASSERT_TRUE(Open(true, &Accepted));
  EXPECT_EQ(InputShown, "Custom");
  TChannelMixerParams After;
  Mixer.GetMatrix(After);
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(Accepted.Matrix[i], Before.Matrix[i], 2e-3) << i;
    EXPECT_NEAR(After.Matrix[i], Before.Matrix[i], 3e-3) << i;
  }
  // Cancel changes nothing.
  testing::WhenShown<TColorMatrixDialog>([](TColorMatrixDialog& D) {
    Choose(D.PrimariesBox[In], ProPhotoRow);
    D.CancelButton->click();
  });
  EXPECT_FALSE(Open(false, nullptr));
  EXPECT_EQ(Undo.Count(), Steps + 2);
  EXPECT_EQ(Undo.GetUndoCaption(), "Create color space transform matrix");
}

// The lists a showing leaves are its root's: the next showing on that root
// starts from them, a root of its own starts from the defaults.
TEST_F(ColorMatrixWindow, TheLastShowingsListsBelongToItsRoot) {
  BuildRoot();
  const auto Showing = [](TSessionRoot& On, const std::function<void(TColorMatrixModel&)>& Change) {
    TColorMatrixWindow M(On);
    EXPECT_TRUE(M.Begin(nullptr));
    const auto Sides = M.Matrix.Sides;
    Change(M.Matrix);
    M.End(false);
    return Sides;
  };
  Showing(Root, [](TColorMatrixModel& M) {
    M.SelectPrimaries(TColorMatrixModel::Input, ProPhotoRow);
    M.SelectPrimaries(TColorMatrixModel::Output, ProPhotoRow);
  });
  const auto Kept = Showing(Root, [](TColorMatrixModel&) {});
  EXPECT_EQ(Kept[In].Primaries, ProPhotoRow);
  EXPECT_EQ(Kept[TColorMatrixModel::Output].Primaries, ProPhotoRow);

  TSessionRoot Other;
  Other.SettingsFile = std::make_shared<TSettingsFile>(Dir.File("other.xml"));
  Other.LoadSettings(true);
  Other.Build(nullptr, nullptr, 17);
  const TColorMatrixSide Default;
  for (const TColorMatrixSide& Side : Showing(Other, [](TColorMatrixModel&) {})) {
    EXPECT_EQ(Side.Primaries, Default.Primaries);
    EXPECT_EQ(Side.White, Default.White);
    EXPECT_EQ(Side.Edits, Default.Edits);
  }
}

}  // namespace
}  // namespace kromel::testing
