/*
 * Builds channel-mixer matrices that convert between two colour spaces given by primaries and
 * white points, each side kept as text edits in TColorMatrixModel. Choosing a table row or a white
 * choice fills a side's edits, while typing or stepping marks the side custom. Transform turns
 * each side into RGB-to-XYZ and combines the input side with the inverse of the output side, and
 * ApplyColorMatrix writes that matrix into the preset's channel mixer and turns the Channels page
 * switch on. Show goes the other way: when the stored matrix is not the identity it derives the
 * input primaries from it. ProfileChromaticities supplies an ICC profile's primaries and white for
 * the Auto rows.
 */
#include "session/color_matrix_model.h"

#include <algorithm>
#include <cmath>

#include "colour/icc_profiles.h"
#include "engine/kromel_preset.h"
#include "foundation/number_format.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/pages/page_model.h"
#include "session/session_presets.h"

namespace kromel {

namespace {

using W = TPrimariesWhite;

}  // namespace

// Each row gives red, green and blue xy in that order and how the white is chosen. Rows with
// NoAction (the empty separators and Custom) only record the selection and leave the edits alone.
// The Auto row takes its values from the image profile instead of xy.
const TPrimariesRow PrimariesTable[PrimariesRowCount] = {
    {N_("Auto by image profile"), {}, {1, 1, 1}, W::Auto},
    {"sRGB / Rec. 709", {0.64, 0.33, 0.30, 0.60, 0.15, 0.06}, {1, 1, 1}, W::D65},
    {"Rec. 601 (625 Line)", {0.64, 0.33, 0.29, 0.60, 0.15, 0.06}, {1, 1, 1}, W::D65},
    {"Rec. 601 (525 Line)", {0.63, 0.34, 0.31, 0.595, 0.155, 0.07}, {1, 1, 1}, W::D65},
    {"Rec. 2020", {0.708, 0.292, 0.17, 0.797, 0.131, 0.046}, {1, 1, 1}, W::D65},
    {"AdobeRGB (1998)", {0.64, 0.33, 0.21, 0.71, 0.15, 0.06}, {1, 1, 1}, W::D50},
    {"ProPhoto", {0.7347, 0.2653, 0.1596, 0.8404, 0.0366, 0.0001}, {1, 1, 1}, W::D50},
    {"DCI-P3", {0.68, 0.32, 0.265, 0.69, 0.15, 0.06}, {1, 1, 1}, W::D65},
    {"ACES AP0", {0.7347, 0.2653, 0.0, 1.0, 0.0001, -0.077}, {1, 1, 1}, W::D60},
    {"ACES AP1", {0.713, 0.293, 0.165, 0.83, 0.128, 0.044}, {1, 1, 1}, W::D60},
    {"XYZ", {1.0, 0.0, 0.0, 1.0, 0.0, 0.0}, {0, 1, 0}, W::Keep},
    {"", {}, {1, 1, 1}, W::NoAction},
    {"Alexa Wide Gamut RGB", {0.684, 0.313, 0.221, 0.848, 0.0861, -0.102}, {1, 1, 1}, W::D65},
    {"BMD Film", {0.8758, 0.2523, 0.01187, 2.14, 0.152, -0.0516}, {1, 1, 1}, W::D65},
    {"BMD Film 4k", {0.706, 0.344, 0.3256, 0.8095, 0.0887, 0.0474}, {1, 1, 1}, W::D65},
    {"BMD Film URSA4.6k", {0.7838, 0.3488, 0.3306, 0.6714, 0.0811, -0.0551}, {1, 1, 1}, W::D65},
    {"Canon Cinema Gamut", {0.6912, 0.2775, 0.1961, 1.2561, 0.0484, -0.1638}, {1, 1, 1}, W::D65},
    {"Cinelog-C", {0.684, 0.313, 0.221, 0.848, 0.0861, -0.102}, {1, 1, 1}, W::D65},
    {"DJI Mavic D-Log", {0.7768, 0.3683, 0.3329, 0.601, 0.1009, 0.0029}, {1, 1, 1}, W::D65},
    {"DJI Phantom4Pro D-Log",
     {0.8024, 0.3287666667, 0.2905, 0.6081666667, 0.0511333333, -0.0681},
     {1, 1, 1},
     W::D65},
    {"Fuji F-Gamut", {0.708, 0.292, 0.17, 0.797, 0.131, 0.046}, {1, 1, 1}, W::D65},
    {"Red DRAGONcolor",
     {0.75304422, 0.32783058, 0.29957023, 0.70069932, 0.07964207, -0.05493795},
     {1, 1, 1},
     W::D65},
    {"Red DRAGONcolor2",
     {0.75304449, 0.32783103, 0.29957049, 0.70069942, 0.14501158, 0.05109713},
     {1, 1, 1},
     W::D65},
    {"Red REDcolor",
     {0.699747001291, 0.329046930313, 0.304264039024, 0.623641145129, 0.134913961296,
      0.0347174412813},
     {1, 1, 1},
     W::D65},
    {"Red REDcolor2",
     {0.87868251, 0.32496401, 0.30088871, 0.67905476, 0.09539869, -0.02937933},
     {1, 1, 1},
     W::D65},
    {"Red REDcolor3",
     {0.70118104, 0.32901416, 0.3006003, 0.68378883, 0.10815446, -0.00868818},
     {1, 1, 1},
     W::D65},
    {"Red REDcolor4",
     {0.70118059, 0.3290137, 0.3006004, 0.68378882, 0.14533195, 0.0516168},
     {1, 1, 1},
     W::D65},
    {"Red REDWideGamut",
     {0.780308, 0.304253, 0.121595, 1.493994, 0.095612, -0.084589},
     {1, 1, 1},
     W::D65},
    {"S-Gamut / S-Gamut3", {0.73, 0.28, 0.14, 0.855, 0.1, -0.05}, {1, 1, 1}, W::D65},
    {"S-Gamut3.Cine", {0.766, 0.275, 0.225, 0.8, 0.089, -0.087}, {1, 1, 1}, W::D65},
    {"Panasonic V-Gamut", {0.73, 0.28, 0.165, 0.84, 0.1, -0.03}, {1, 1, 1}, W::D65},
    {"", {}, {1, 1, 1}, W::NoAction},
    {N_("Custom"), {}, {1, 1, 1}, W::NoAction},
};

// Indexed like WhiteChoiceTemperature; the NoAction rows' white offsets rely on this order.
const char* const WhiteChoiceCaptions[WhiteChoiceCount] = {N_("Auto by profile"), "D50", "D55",
                                                           "D60", "D65", N_("Custom")};
// Auto and Custom carry 0, so DaylightWhite refuses them and SelectWhite writes no white for
// Custom. D65 is taken at 6504 K.
const int32_t WhiteChoiceTemperature[WhiteChoiceCount] = {0, 5000, 5500, 6000, 6504, 0};

// On false, x and y are left untouched; that happens for Kelvin of 0 or below, or when lcms cannot
// build the point.
bool DaylightWhite(int32_t Kelvin, double& x, double& y) {
  cmsCIExyY White{};
  if (Kelvin <= 0 || !cmsWhitePointFromTemp(&White, Kelvin)) return false;
  x = White.x;
  y = White.y;
  return true;
}

namespace {

// Inverse by cofactors over the determinant. A determinant that is not finite or is below 1e-12
// gives false and leaves R unwritten. R must be a different array from M, since M is still read
// after R's first entries are written.
bool Invert3(const double (&M)[9], double (&R)[9]) {
  const double D = M[0] * (M[4] * M[8] - M[5] * M[7]) - M[1] * (M[3] * M[8] - M[5] * M[6]) +
                   M[2] * (M[3] * M[7] - M[4] * M[6]);
  if (!std::isfinite(D) || std::fabs(D) < 1e-12) return false;
  R[0] = (M[4] * M[8] - M[5] * M[7]) / D;
  R[1] = (M[2] * M[7] - M[1] * M[8]) / D;
  R[2] = (M[1] * M[5] - M[2] * M[4]) / D;
  R[3] = (M[5] * M[6] - M[3] * M[8]) / D;
  R[4] = (M[0] * M[8] - M[2] * M[6]) / D;
  R[5] = (M[2] * M[3] - M[0] * M[5]) / D;
  R[6] = (M[3] * M[7] - M[4] * M[6]) / D;
  R[7] = (M[1] * M[6] - M[0] * M[7]) / D;
  R[8] = (M[0] * M[4] - M[1] * M[3]) / D;
  return true;
}

// A colour through the profile's relative XYZ, taken back from D50 to the
// profile's own white through the inverse of its adaptation matrix.
void Unadapt(const double* InverseChad, cmsCIExyY& Colour) {
  // Null when the profile has no adaptation tag or it could not be inverted; the colour then stays
  // as the profile reports it.
  if (InverseChad == nullptr) return;
  cmsCIEXYZ XYZ;
  cmsxyY2XYZ(&XYZ, &Colour);
  const double In[3] = {XYZ.X, XYZ.Y, XYZ.Z};
  double Out[3];
  // Row-major 3x3 matrix times the XYZ column.
  for (int r = 0; r < 3; ++r)
    Out[r] = InverseChad[3 * r] * In[0] + InverseChad[3 * r + 1] * In[1] + InverseChad[3 * r + 2] * In[2];
  XYZ = {Out[0], Out[1], Out[2]};
  cmsXYZ2xyY(&Colour, &XYZ);
}

bool AllFinite(const double* V, int N) {
  for (int i = 0; i < N; ++i)
    if (!std::isfinite(V[i])) return false;
  return true;
}

// RGB to XYZ of primaries xy and white (x, y): the XYZ primaries give the
// identity whatever the white; any other y of 0, a number that is not finite or primaries on
// one line give false.
bool BuildRGBtoXYZ(const double (&xy)[6], double wx, double wy, TChannelMixerParams& M) {
  // Matched exactly against the XYZ row, so an edit off by any amount goes through the general
  // path.
  const TPrimariesRow& XYZ = PrimariesTable[PrimariesXYZRow];
  if (std::equal(xy, xy + 6, XYZ.xy)) {
    ChannelMixerSetDefault(M);
    return true;
  }
  if (!AllFinite(xy, 6) || !std::isfinite(wx) || !std::isfinite(wy)) return false;
  // The white is divided by wy below.
  if (std::fabs(wy) < 1e-6) return false;
  double C[9];
  for (int i = 0; i < 3; ++i) {
    const double x = xy[2 * i], y = xy[2 * i + 1];
    if (std::fabs(y) < 1e-6) return false;
    // Each primary becomes XYZ with Y = 1. For sRGB red (0.64, 0.33): X = 0.64 / 0.33 ≈ 1.939, Z =
    // 0.03 / 0.33 ≈ 0.091.
    C[i] = x / y;
    C[3 + i] = 1;
    C[6 + i] = (1 - x - y) / y;
  }
  // A zero determinant means the three primaries lie on one line in xy.
  const double D = C[0] * (C[4] * C[8] - C[5] * C[7]) - C[1] * (C[3] * C[8] - C[5] * C[6]) +
                   C[2] * (C[3] * C[7] - C[4] * C[6]);
  // Tested in float because CreateRGBtoXYZ takes floats; the negated comparison also rejects NaN.
  if (!(std::fabs(static_cast<float>(D)) >= 1e-6f)) return false;
  // The white is passed as XYZ scaled to Y = 1.
  CreateRGBtoXYZ(M, float(xy[0]), float(xy[1]), float(xy[2]), float(xy[3]), float(xy[4]), float(xy[5]),
                 float(wx / wy), 1.0f, float((1 - wx - wy) / wy));
  return AllFinite(M.Matrix, 9);
}

// Any Side other than Input gets the output message.
void ShowRefusal(int32_t Side) {
  PlatformShowMessage(
      Side == TColorMatrixModel::Input
          ? _("The input primaries and white point do not make a color space: no y may be 0 "
              "and the primaries may not lie on one line.")
          : _("The output primaries and white point do not make a color space: no y may be 0 "
              "and the primaries may not lie on one line."));
}

}  // namespace

// Primaries and White are written only on success. The values are taken back through the inverse
// of the profile's adaptation tag when there is one that inverts.
bool ProfileChromaticities(cmsHPROFILE Profile, double (&Primaries)[6], double (&White)[2]) {
  if (Profile == nullptr) return false;
  cmsCIExyYTRIPLE P{};
  cmsCIExyY Wp{};
  if (!GetProfilePrimaries(Profile, P, INTENT_RELATIVE_COLORIMETRIC) ||
      !GetProfileWhitePoint(Profile, Wp, INTENT_RELATIVE_COLORIMETRIC))
    return false;
  double Inverse[9];
  const double* InverseChad = nullptr;
  // The tag is read as nine doubles and copied into a fixed-size array for Invert3.
  if (const auto* Chad = static_cast<const double*>(cmsReadTag(Profile, cmsSigChromaticAdaptationTag))) {
    double M[9];
    std::copy(Chad, Chad + 9, M);
    if (Invert3(M, Inverse)) InverseChad = Inverse;
  }
  cmsCIExyY* Colours[4] = {&P.Red, &P.Green, &P.Blue, &Wp};
  for (cmsCIExyY* C : Colours) Unadapt(InverseChad, *C);
  const double Values[8] = {P.Red.x, P.Red.y, P.Green.x, P.Green.y, P.Blue.x, P.Blue.y, Wp.x, Wp.y};
  if (!AllFinite(Values, 8)) return false;
  std::copy(Values, Values + 6, Primaries);
  White[0] = Values[6];
  White[1] = Values[7];
  return true;
}

// An edit index outside the side reads as 0.
double TColorMatrixSide::Value(int32_t Edit) const {
  if (Edit < 0 || Edit >= MatrixEditCount) return 0;
  return StrToDoubleLeading(Edits[size_t(Edit)]);
}

void TColorMatrixModel::WriteEdit(int32_t Side, int32_t Edit, double Value) {
  // Side and Edit are not checked here; every caller passes checked indices. The value is rounded
  // to float before it is formatted.
  Sides[size_t(Side)].Edits[size_t(Edit)] = FloatToStrD4(static_cast<float>(Value));
}

void TColorMatrixModel::WriteWhite(int32_t Side, double x, double y) {
  WriteEdit(Side, meWhiteX, x);
  WriteEdit(Side, meWhiteY, y);
}

// The row is stored even when nothing else changes. The Auto row keeps the current edits when
// there is no ImageProfile callback or it fails.
void TColorMatrixModel::SelectPrimaries(int32_t Side, int32_t Row) {
  if (Side < 0 || Side > 1 || Row < 0 || Row >= PrimariesRowCount) return;
  TColorMatrixSide& S = Sides[size_t(Side)];
  S.Primaries = Row;
  const TPrimariesRow& R = PrimariesTable[Row];
  if (R.White == W::NoAction) return;
  if (Row == PrimariesAutoRow) {
    double P[6], Wp[2];
    if (ImageProfile && ImageProfile(P, Wp))
      for (int32_t E = 0; E < 6; ++E) WriteEdit(Side, E, P[E]);
  } else {
    for (int32_t E = 0; E < 6; ++E) WriteEdit(Side, E, R.xy[E]);
  }
  // The white choice is the enum's distance from W::Auto, so the enum must follow the order of
  // WhiteChoiceCaptions. Keep leaves the side's choice as it is, and SelectWhite then rewrites the
  // white edits from it either way.
  if (R.White != W::Keep) S.White = static_cast<int32_t>(R.White) - static_cast<int32_t>(W::Auto);
  SelectWhite(Side, S.White);
}

void TColorMatrixModel::SelectWhite(int32_t Side, int32_t Choice) {
  if (Side < 0 || Side > 1 || Choice < 0 || Choice >= WhiteChoiceCount) return;
  Sides[size_t(Side)].White = Choice;
  double x = 0, y = 0;
  if (Choice == WhiteAuto) {
    double P[6], Wp[2];
    if (ImageProfile && ImageProfile(P, Wp)) WriteWhite(Side, Wp[0], Wp[1]);
  } else if (DaylightWhite(WhiteChoiceTemperature[Choice], x, y)) {
    WriteWhite(Side, x, y);
  }
}

void TColorMatrixModel::EditTyped(int32_t Side, int32_t Edit, const std::string& Text) {
  if (Side < 0 || Side > 1 || Edit < 0 || Edit >= MatrixEditCount) return;
  TColorMatrixSide& S = Sides[size_t(Side)];
  // Typing any one edit, a primary included, marks both the primaries and the white custom.
  S.Edits[size_t(Edit)] = Text;
  S.Primaries = PrimariesCustomRow;
  S.White = WhiteCustom;
}

void TColorMatrixModel::StepEdit(int32_t Side, int32_t Edit, int32_t Direction) {
  if (Side < 0 || Side > 1 || Edit < 0 || Edit >= MatrixEditCount || Direction == 0) return;
  // One step is 0.0005 in float: 0.64 stepped up becomes 0.6405. Going through EditTyped makes the
  // side custom.
  const float V = static_cast<float>(Sides[size_t(Side)].Value(Edit)) + (Direction > 0 ? 0.0005f : -0.0005f);
  EditTyped(Side, Edit, FloatToStrD4(V));
}

void TColorMatrixModel::Show() {
  // The output side is refreshed first because deriving the input reads the output edits.
  SelectPrimaries(Output, Sides[Output].Primaries);
  // The mixer's grid keeps the identity to about 1e-5.
  bool Identity = true;
  for (int i = 0; i < 9; ++i)
    Identity = Identity && std::fabs(StoredMatrix.Matrix[i] - (i % 4 == 0 ? 1 : 0)) < 1e-4;
  // A matrix whose first entry is 0, or the identity, stands for no transform, so the input side
  // shows its own row.
  const bool None = StoredMatrix.Matrix[0] == 0 || Identity;
  if (None || !DeriveInputPrimaries()) SelectPrimaries(Input, Sides[Input].Primaries);
}

// The input space the stored matrix stands for: its columns taken through
// the output space to XYZ are the input primaries, and (1, 1, 1) the input
// white.
bool TColorMatrixModel::DeriveInputPrimaries() {
  const TColorMatrixSide& Out = Sides[Output];
  double xy[6];
  for (int32_t E = 0; E < 6; ++E) xy[E] = Out.Value(E);
  double wx = Out.Value(meWhiteX), wy = Out.Value(meWhiteY);
  // An output white y near 0, or an x that is not finite, falls back to D65.
  if (!(std::fabs(wy) >= 1e-6) || !std::isfinite(wx)) DaylightWhite(6504, wx, wy);
  TChannelMixerParams OutToXYZ;
  bool Derived = BuildRGBtoXYZ(xy, wx, wy, OutToXYZ);
  TChannelMixerParams Product = StoredMatrix;
  // Only the linear part stands for primaries, so the offsets are dropped.
  Product.OffsetR = Product.OffsetG = Product.OffsetB = 0;
  double In[8] = {};
  if (Derived) {
    ChannelMixerMultiply(Product, OutToXYZ);
    const double* P = Product.Matrix;
    for (int j = 0; j < 4 && Derived; ++j) {
      // Columns 0..2: the primaries; 3: the white (the row sums).
      const double X = j < 3 ? P[j] : P[0] + P[1] + P[2];
      const double Y = j < 3 ? P[3 + j] : P[3] + P[4] + P[5];
      const double Z = j < 3 ? P[6 + j] : P[6] + P[7] + P[8];
      const double S = X + Y + Z;
      Derived = std::isfinite(S) && std::fabs(S) >= 1e-9;
      if (Derived) {
        In[2 * j] = X / S;
        In[2 * j + 1] = Y / S;
      }
    }
    Derived = Derived && AllFinite(In, 8);
  }
  if (!Derived) {
    PlatformShowMessage(
        _("The channel mixer matrix does not stand for any input primaries; the input primaries "
          "of the list are shown."));
    return false;
  }
  for (int32_t E = 0; E < MatrixEditCount; ++E) WriteEdit(Input, E, In[E]);
  // Marked custom so that a later SelectPrimaries on this side's row does not overwrite the
  // derived values.
  Sides[Input].Primaries = PrimariesCustomRow;
  Sides[Input].White = WhiteCustom;
  return true;
}

std::array<std::array<TColorMatrixModel::TDot, 3>, 2> TColorMatrixModel::PlotDots() const {
  std::array<std::array<TDot, 3>, 2> Dots{};
  // Chromaticities in thousandths, rounded, kept within ±100000; a value that is not finite plots
  // at 0. For example, 0.3127 becomes 313. Only the three primaries are plotted, not the white.
  const auto ToGrid = [](double V) {
    const double G = std::nearbyint(V * 1000);
    return std::isfinite(G) ? static_cast<int32_t>(std::clamp(G, -100000.0, 100000.0)) : 0;
  };
  for (size_t s = 0; s < 2; ++s)
    for (size_t c = 0; c < 3; ++c)
      Dots[s][c] = {ToGrid(Sides[s].Value(int32_t(2 * c))), ToGrid(Sides[s].Value(int32_t(2 * c + 1)))};
  return Dots;
}

bool TColorMatrixModel::DaylightWhiteUsed(int32_t Side) const {
  // True when the side's white y reads as 0; an out-of-range Side gives false.
  return Side >= 0 && Side <= 1 && Sides[size_t(Side)].Value(meWhiteY) == 0;
}

bool TColorMatrixModel::SideToXYZ(int32_t Side, TChannelMixerParams& M, bool ShowMessage) const {
  if (Side < 0 || Side > 1) return false;
  const TColorMatrixSide& S = Sides[size_t(Side)];
  double xy[6];
  for (int32_t E = 0; E < 6; ++E) xy[E] = S.Value(E);
  double wx = S.Value(meWhiteX), wy = S.Value(meWhiteY);
  // This path uses D50 (5000 K), whereas DeriveInputPrimaries falls back to D65.
  if (DaylightWhiteUsed(Side)) DaylightWhite(5000, wx, wy);
  TChannelMixerParams R;
  if (!BuildRGBtoXYZ(xy, wx, wy, R)) {
    if (ShowMessage) ShowRefusal(Side);
    return false;
  }
  M = R;
  return true;
}

bool TColorMatrixModel::Transform(TChannelMixerParams& M) const {
  TChannelMixerParams In, Out, OutInverse;
  if (!SideToXYZ(Input, In) || !SideToXYZ(Output, Out)) return false;
  // Only this failure and the two sides' own refusals show a message; a product that is not finite
  // fails silently.
  if (!Invert3(Out.Matrix, OutInverse.Matrix)) {
    ShowRefusal(Output);
    return false;
  }
  ChannelMixerMultiply(In, OutInverse);
  if (!AllFinite(In.Matrix, 9)) return false;
  // The result is purely linear, so any offsets are cleared.
  In.OffsetR = In.OffsetG = In.OffsetB = 0;
  M = In;
  return true;
}

// The page switches' button of the Channels page.
constexpr int32_t ChannelsPageButton = 0;

// Nothing changes when Transform fails or the preset has no channel mixer. Accepted is set only
// when Apply reports success.
bool ApplyColorMatrix(TSessionPresets& Presets, const TColorMatrixModel& Model,
                      TChannelMixerParams* Accepted) {
  TChannelMixerParams M;
  if (!Model.Transform(M)) return false;
  const bool Done =
      Presets.Apply(_("Create color space transform matrix"), 0, [&](TKromelPreset& P) {
        if (P.ChannelMixer == nullptr) return false;
        P.ChannelMixer->SetMatrix(M);
        // Set inside the edit callback, so the page switch goes with the matrix change.
        SetPageSwitch(Presets.Session, ChannelsPageButton, true);
        return true;
      });
  if (Done && Accepted != nullptr) *Accepted = M;
  return Done;
}

}  // namespace kromel
