// The colour matrix dialog without widgets: the primaries and white point
// of an input and an output RGB space, chosen from a table of named spaces
// or typed as chromaticities, and the channel mixer matrix that takes the
// input space through XYZ to the output space.
//
// The dialog's edits are kept as the texts it shows (four decimals); every
// number is read from them, so the matrix is built from what the user sees.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include <lcms2.h>

#include "colour/channel_mixer.h"

namespace kromel {

class TSessionPresets;

// What choosing a row of the primaries list does to the white list.
enum class TPrimariesWhite : int8_t { Keep, Auto, D50, D55, D60, D65, NoAction };

struct TPrimariesRow {
  const char* Name;    // English; empty for a separator line
  double xy[6];        // red x, y, green x, y, blue x, y
  double Y[3];         // luminance of each primary
  TPrimariesWhite White;
};

constexpr int32_t PrimariesRowCount = 33;
constexpr int32_t PrimariesAutoRow = 0;
constexpr int32_t PrimariesXYZRow = 10;
constexpr int32_t PrimariesCustomRow = PrimariesRowCount - 1;
extern const TPrimariesRow PrimariesTable[PrimariesRowCount];

// The white list: "Auto by profile", "D50", "D55", "D60", "D65", "Custom".
constexpr int32_t WhiteChoiceCount = 6;
constexpr int32_t WhiteAuto = 0;
constexpr int32_t WhiteCustom = WhiteChoiceCount - 1;
extern const char* const WhiteChoiceCaptions[WhiteChoiceCount];
// The daylight temperature of D50 .. D65 (5000, 5500, 6000, 6504 K).
extern const int32_t WhiteChoiceTemperature[WhiteChoiceCount];

// The edits of one side, in the order of the grid.
enum TMatrixEdit : int32_t { meRedX, meRedY, meGreenX, meGreenY, meBlueX, meBlueY, meWhiteX, meWhiteY };
constexpr int32_t MatrixEditCount = 8;

// x, y of the daylight white of Kelvin; false when Little CMS gives none.
bool DaylightWhite(int32_t Kelvin, double& x, double& y);

// The primaries and white (x, y, not adapted to the profile connection
// space) of an RGB profile; false when it has none.
bool ProfileChromaticities(cmsHPROFILE Profile, double (&Primaries)[6], double (&White)[2]);

struct TColorMatrixSide {
  int32_t Primaries = PrimariesAutoRow;
  int32_t White = WhiteAuto;
  std::array<std::string, MatrixEditCount> Edits{"0.00", "0.00", "0.00", "0.00",
                                                 "0.00", "0.00", "0.00", "0.00"};
  // The number an edit shows.
  double Value(int32_t Edit) const;
};

class TColorMatrixModel {
 public:
  static constexpr int32_t Input = 0, Output = 1;

  // The image profile's primaries and white for the "Auto" choices; unset
  // or false: those choices leave the edits as they are.
  std::function<bool(double (&Primaries)[6], double (&White)[2])> ImageProfile;

  std::array<TColorMatrixSide, 2> Sides;
  // The mixer matrix the dialog derives the input primaries from; cleared
  // (first element 0) or the identity (to 1e-4): none.
  TChannelMixerParams StoredMatrix;

  // Choosing a row of a side's primaries list: separators and "Custom" do
  // nothing; a row writes its six values, its white choice (unless it
  // keeps the white) and that white's point.
  void SelectPrimaries(int32_t Side, int32_t Row);
  // Choosing a white: the point of "Auto by profile" or D50 .. D65 into the
  // white edits; "Custom" leaves them.
  void SelectWhite(int32_t Side, int32_t Choice);
  // The user typed Text into an edit: both of its side's lists show
  // "Custom".
  void EditTyped(int32_t Side, int32_t Edit, const std::string& Text);
  // Up (Direction 1) or Down (-1) on an edit: its number +-0.0005, shown
  // with four decimals (as typed).
  void StepEdit(int32_t Side, int32_t Edit, int32_t Direction);
  // The dialog is shown: the output choice applied, then either the input
  // choice or, for a stored matrix, the input primaries it stands for.
  // A matrix that stands for none is refused with a message and the input
  // list's choice is applied.
  void Show();

  // The plot's dots, [side][red, green, blue] = round(x, y * 1000).
  struct TDot {
    int32_t X = 0, Y = 0;
  };
  std::array<std::array<TDot, 3>, 2> PlotDots() const;

  // A side's white y is 0: the white point of 5000 K daylight is used.
  bool DaylightWhiteUsed(int32_t Side) const;
  // The RGB to XYZ matrix of a side from its edits; false with a message
  // when the primaries or the white cannot make a space (a primary's y of
  // 0 other than in the XYZ primaries, numbers that are not finite,
  // primaries on one line).
  bool SideToXYZ(int32_t Side, TChannelMixerParams& M, bool ShowMessage = true) const;
  // Input RGB to XYZ to output RGB; false (M untouched) when either side
  // is refused.
  bool Transform(TChannelMixerParams& M) const;

 private:
  void WriteEdit(int32_t Side, int32_t Edit, double Value);
  void WriteWhite(int32_t Side, double x, double y);
  bool DeriveInputPrimaries();
};

// The accepted dialog on the preset: the channel mixer becomes Model's
// transform and the Channels page goes on, one step "Create color space
// transform matrix". False, the preset untouched, when the transform is
// refused.
bool ApplyColorMatrix(TSessionPresets& Presets, const TColorMatrixModel& Model,
                      TChannelMixerParams* Accepted = nullptr);

}  // namespace kromel
