/*
 * Places a grid of dots over the image, one dot per patch of the colour chart table, samples the
 * image under each dot, and compares the samples with the table's reference colours. Dot moves,
 * selection changes and setting changes all end in CalculateDeltaE. CalculateDeltaE samples
 * through SamplePairs, fills the ΔE, contrast, exposure and deviation readouts, publishes the
 * sample/reference pairs to PairsOut and raises OnChanged. InitializeGrid keeps the grid's shape
 * in step with the table and recolours the dots from the reference Lab, taking the white point and
 * exposure shift into account. The panel can also rewrite the table from the samples, save it,
 * apply black/white compensation to the session image, and add the chart colours to the swatches.
 */
#include "session/pages/colour_chart_panel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "colour/log_gamma.h"
#include "colour/rgb_lab_xyz.h"
#include "fileio/image_save.h"
#include "foundation/ascii_case.h"
#include "foundation/number_format.h"
#include "lut/lut.h"
#include "lut/lut_lookup.h"
#include "matching/chart_compensation.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "controls/controller.h"
#include "session/pages/chart_match_lut.h"
#include "session/session_core.h"
#include "session/session_presets.h"
#include "session/session_settings.h"
#include "session/session_swatches.h"
#include "session/session_view_colour.h"

namespace kromel {

// matching/chart_matching.h (its tetrahedra clash with the LUT lookup's).
void ColorPairsAverageDuplicates(TImage128& Src, TImage128& Dst, const TBooleanArray& Flags);

namespace {

// Indexed by chart item; N_ only marks the captions for translation, and they are translated where
// they are shown.
const char* const TypeCaptions[ChartItemCount] = {
    N_("X-Rite ColorChecker"),
    N_("X-Rite ColorChecker (Nov 2014+)"),
    N_("X-Rite Passport Photo (50)"),
    N_("X-Rite Digital SG"),
    N_("X-Rite Video"),
    N_("X-Rite Passport Video"),
    N_("DSC Labs OneShot"),
    N_("DSC Labs CGH"),
    N_("DSC Labs ChromaDuMonde 24"),
    N_("DSC Labs ChromaDuMonde 28"),
    N_("DataColor SpyderCheckr 24"),
    N_("DataColor SpyderCheckr"),
    N_("QPCard202/203"),
    N_("IT8.7"),
    N_("IT8.7 with Checkerboard"),
    N_("Custom"),
    N_("Load..."),
    N_("Save..."),
    N_("Color swatches")};

// Indexed by DeltaEFormula: 0 is ΔE76, 1 is ΔE94 and 2 is ΔE2000, matching the choice made in
// CalculateDeltaE.
const char* const FormulaSuffix[3] = {"76", "94", "00"};

// The leading number of Text (blanks first skipped); none when it has none.
std::optional<double> LeadingNumber(const std::string& Text) {
  // After blanks, an optional sign and a run of digits, dots and commas are taken, with commas
  // read as dots; " 1,5 stops" gives 1.5. A leading plus is removed because from_chars does not
  // accept it, and text with no digits gives an empty run and so no value.
  size_t I = Text.find_first_not_of(" \t");
  if (I == std::string::npos) return std::nullopt;
  size_t J = I;
  if (J < Text.size() && (Text[J] == '-' || Text[J] == '+')) ++J;
  while (J < Text.size() && ((Text[J] >= '0' && Text[J] <= '9') || Text[J] == '.' || Text[J] == ','))
    ++J;
  std::string N = Text.substr(I, J - I);
  std::replace(N.begin(), N.end(), ',', '.');
  if (!N.empty() && N[0] == '+') N.erase(0, 1);
  double V = 0;
  const auto R = std::from_chars(N.data(), N.data() + N.size(), V);
  if (R.ec != std::errc() || !std::isfinite(V)) return std::nullopt;
  return V;
}

uint8_t ByteOf(float V) {
  // NaN and values of 0 or less give 0, and values of 1 or more give 255; 0.5 gives 127.5, which
  // rounds to 128.
  if (!(V > 0)) return 0;
  if (V >= 1) return 255;
  return uint8_t(std::nearbyint(V * 255.0f));
}

// TColor (red lowest) of an RGB 0..1 pixel.
uint32_t TColorOf(const TBGRAPixel128& P) {
  // The alpha byte is left at zero.
  return uint32_t(ByteOf(P.R)) | uint32_t(ByteOf(P.G)) << 8 | uint32_t(ByteOf(P.B)) << 16;
}

// Puts an explicit plus on non-negative values so that ranges read, for example, "+0.3..-0.2".
std::string SignedD1(float V) { return (V >= 0 ? "+" : "") + FloatToStrD1(V); }

float LinearSum(const TBGRAPixel128& P, TImageProfile Profile) {
  // The sum of the three linearised channels serves as the brightness measure for grey patches and
  // for the deviation check.
  return GammaToLinearByProfile(Profile, P.R) + GammaToLinearByProfile(Profile, P.G) +
         GammaToLinearByProfile(Profile, P.B);
}

}  // namespace

const char* ChartTypeCaption(int32_t Index) {
  // Out-of-range indexes give an empty caption instead of reading past the table.
  return Index >= 0 && Index < ChartItemCount ? TypeCaptions[Index] : "";
}

// Only item 0 has reference data built in; every other built-in type has to be loaded from a file.
bool ChartTypeHasData(int32_t Index) { return Index == 0; }

cmsCIExyY ChartWhitePointOf(TChartWhitePoint Point) {
  // D50 is the default; D60 and D65 are built from the colour temperatures 6000 K and 6504 K.
  cmsCIExyY W = *cmsD50_xyY();
  if (Point == TChartWhitePoint::D60) cmsWhitePointFromTemp(&W, 6000);
  if (Point == TChartWhitePoint::D65) cmsWhitePointFromTemp(&W, 6504);
  return W;
}

// ---------------------------------------------------------------- grid

std::array<int32_t, 4> TChartGrid::Corners() const {
  // Corners in row-major order: top-left, top-right, bottom-left, bottom-right. A 6 x 4 grid gives
  // 0, 5, 18, 23, and an empty grid gives four zeros.
  const int32_t C = std::max(Columns, 1), R = std::max(Rows, 1);
  return {0, C - 1, (R - 1) * C, R * C - 1};
}

bool TChartGrid::IsCorner(int32_t Index) const {
  for (int32_t C : Corners())
    if (C == Index) return true;
  return false;
}

void TChartGrid::Interpolate() {
  // Works only when the dot count matches Columns x Rows; pinned dots and the corners keep their
  // places, and every other dot is placed bilinearly between the four corners.
  if (Count() != Columns * Rows || Count() == 0) return;
  const auto K = Corners();
  const TChartDot &A = Dots[size_t(K[0])], &B = Dots[size_t(K[1])], &C = Dots[size_t(K[2])],
                  &D = Dots[size_t(K[3])];
  for (int32_t Row = 0; Row < Rows; ++Row)
    for (int32_t Col = 0; Col < Columns; ++Col) {
      const int32_t I = Row * Columns + Col;
      TChartDot& Dot = Dots[size_t(I)];
      if (IsCorner(I) || Dot.Pinned) continue;
      // For example, column 3 of 6 gives U = 0.6; a single column or row puts everything on the
      // first corner's line.
      const double U = Columns > 1 ? double(Col) / (Columns - 1) : 0;
      const double V = Rows > 1 ? double(Row) / (Rows - 1) : 0;
      const auto Mix = [&](double PA, double PB, double PC, double PD) {
        return int32_t(std::nearbyint((1 - U) * (1 - V) * PA + U * (1 - V) * PB + (1 - U) * V * PC +
                                      U * V * PD));
      };
      Dot.X = Mix(A.X, B.X, C.X, D.X);
      Dot.Y = Mix(A.Y, B.Y, C.Y, D.Y);
    }
}

int32_t TChartGrid::DotAt(int32_t X, int32_t Y, int32_t Reach) const {
  int32_t Best = -1;
  // The search is inclusive of Reach and returns -1 when no dot lies that close.
  int64_t BestD = int64_t(Reach) * Reach;
  for (int32_t I = 0; I < Count(); ++I) {
    const int64_t DX = Dots[size_t(I)].X - X, DY = Dots[size_t(I)].Y - Y;
    const int64_t D = DX * DX + DY * DY;
    // An equal distance found later replaces the best dot only when the later dot is a corner.
    if (D <= BestD) {
      // Corners win ties: they carry the grid.
      if (D == BestD && Best >= 0 && !IsCorner(I)) continue;
      Best = I;
      BestD = D;
    }
  }
  return Best;
}

int32_t TChartGrid::SelectedCount() const {
  return int32_t(std::count_if(Dots.begin(), Dots.end(), [](const TChartDot& D) { return D.Selected; }));
}

// ---------------------------------------------------------------- panel

TColourChartPanel::TColourChartPanel(TKromelSession& Session, TSessionPresets& Presets,
                                     TViewColourManagement& Colour, const TPreferences& Preferences)
    : FSession(Session), FPresets(Presets), FColour(Colour), FPreferences(Preferences) {
  // Loads the startup chart into the table before the grid is built from it.
  Table.Init();
  SetStartupColorChart(Table);
  InitializeGrid();
}

void TColourChartPanel::Changed() {
  if (OnChanged) OnChanged();
}

void TColourChartPanel::PublishPairs() {
  // With no target set, nothing is published.
  if (PairsOut == nullptr) return;
  // The pictures mark the reference colours (under the exposure shift).
  const bool Moved = PairsOut->Reference != Pairs.Reference || PairsOut->Active != Pairs.Active ||
                     PairsOut->ExposureShift != Pairs.ExposureShift;
  *PairsOut = Pairs;
  // The distribution pictures are redrawn only when they show chart points and the crosses could
  // have moved.
  if (Moved && GridView != nullptr && GridView->ChartPoints)
    FSession.Dirty.ABDistributionDirty = FSession.Dirty.CLDistributionDirty = true;
}

void TColourChartPanel::AdaptToD50(float& L, float& A, float& B) const {
  // Relies on FColour.ChartWhitePoint, which SetWhitePoint keeps in step with WhitePoint.
  if (WhitePoint == TChartWhitePoint::D50) return;
  // The chart's Lab under its own white, adapted (Bradford) to D50: the
  // Lab profile of the transforms does not carry a white of its own.
  cmsCIEXYZ White, XYZ, Adapted;
  cmsxyY2XYZ(&White, &FColour.ChartWhitePoint);
  const cmsCIELab In{L, A, B};
  cmsLab2XYZ(&White, &XYZ, &In);
  // When adaptation fails, the Lab values are left as they came in.
  if (cmsAdaptToIlluminant(&Adapted, &White, cmsD50_XYZ(), &XYZ)) {
    cmsCIELab Out;
    cmsXYZ2Lab(cmsD50_XYZ(), &Out, &Adapted);
    L = float(Out.L), A = float(Out.a), B = float(Out.b);
  }
}

std::array<float, 3> TColourChartPanel::ReferenceLab(const TColorCheckerPixel128& P) const {
  float L = P.LabL, A = P.LabA, B = P.LabB;
  AdaptToD50(L, A, B);
  if (ExposureShift != 0) {
    // The exposure shift scales linear light, hence XYZ, by the same factor.
    const cmsCIELab In{L, A, B};
    cmsCIEXYZ XYZ;
    cmsLab2XYZ(cmsD50_XYZ(), &XYZ, &In);
    // A shift of +1 doubles X, Y and Z, so the Lab lightness rises accordingly.
    const double F = std::exp2(double(ExposureShift));
    XYZ.X *= F, XYZ.Y *= F, XYZ.Z *= F;
    cmsCIELab Out;
    cmsXYZ2Lab(cmsD50_XYZ(), &Out, &XYZ);
    L = float(Out.L), A = float(Out.a), B = float(Out.b);
  }
  return {L, A, B};
}

void TColourChartPanel::LabToRGB(float L, float A, float B, float (&RGB)[3]) const {
  AdaptToD50(L, A, B);
  // Without a float transform, LABCMSSingletoPixel128 is used instead.
  if (cmsHTRANSFORM T = FColour.LabToRGBFloatTransform()) {
    const float Lab[3] = {L, A, B};
    float Out[4] = {0, 0, 0, 1};
    cmsDoTransform(T, Lab, Out, 1);
    RGB[0] = Out[0], RGB[1] = Out[1], RGB[2] = Out[2];
    return;
  }
  TBGRAPixel128 P{};
  LABCMSSingletoPixel128(nullptr, L, A, B, P);
  RGB[0] = P.R, RGB[1] = P.G, RGB[2] = P.B;
}

void TColourChartPanel::SetImageSize(int32_t Width, int32_t Height) {
  // A zero or negative side sets both sides to zero, and the grid bounds then fall back to
  // 0..1000.
  const int32_t W = Width > 0 && Height > 0 ? Width : 0, H = W > 0 ? Height : 0;
  if (W == FImageWidth && H == FImageHeight) return;
  FImageWidth = W;
  FImageHeight = H;
  Grid.MinX = Grid.MinY = 0;
  Grid.MaxX = W > 0 ? W : 1000;
  Grid.MaxY = H > 0 ? H : 1000;
  // A size change always lays the grid out again from the centre of the new bounds.
  FNeverPlaced = true;
  InitializeGrid();
}

void TColourChartPanel::InitializeGrid() {
  // An empty table leaves the grid as it is and raises no change.
  if (Table.Columns <= 0 || Table.Count <= 0 || Table.Rows <= 0) return;
  int32_t I = 0;
  try {
    // When the table's shape changes, the dots are rebuilt unselected and unpinned and the layout
    // is reset.
    if (Grid.Columns != Table.Columns || Grid.Rows != Table.Rows ||
        Grid.Count() != Table.Columns * Table.Rows) {
      FNeverPlaced = true;
      Grid.Columns = Table.Columns;
      Grid.Rows = Table.Rows;
      Grid.Dots.assign(size_t(Table.Columns) * size_t(Table.Rows), TChartDot{});
      Grid.Current = -1;
    }
    if (FNeverPlaced) ResetLayout();
    const TImageProfile Profile = FColour.GetImageColorSpace();
    const float Factor = std::exp2(ExposureShift);
    for (I = 0; I < Grid.Count(); ++I) {
      TChartDot& Dot = Grid.Dots[size_t(I)];
      if (I >= Table.Count) {
        Dot.Tag.clear();
        Dot.Enabled = false;
        continue;
      }
      const TColorCheckerPixel128& P = Table.Patches[size_t(I)];
      Dot.Tag.clear();
      if (ShowTags)
        Dot.Tag = P.BlackRef[0] == I ? "B" : P.WhiteRef[0] == I ? "W" : P.Neutral ? "N" : "";
      float RGB[3];
      LabToRGB(P.LabL, P.LabA, P.LabB, RGB);
      TBGRAPixel128 C{};
      // The exposure is applied in the image profile's encoding and clamped at 1 only, since
      // ByteOf handles the low end.
      C.R = std::min(ApplyExposureInProfile(Profile, RGB[0], Factor), 1.0f);
      C.G = std::min(ApplyExposureInProfile(Profile, RGB[1], Factor), 1.0f);
      C.B = std::min(ApplyExposureInProfile(Profile, RGB[2], Factor), 1.0f);
      Dot.Colour = TColorOf(C);
      // Dots past the table's patch count, and empty patches, are disabled.
      Dot.Enabled = !P.Empty;
    }
  } catch (...) {
    ErrorMessageProc("Exception in InitializeColorCheckerGrid, N=" + std::to_string(I));
  }
  Changed();
}

void TColourChartPanel::ResetLayout() {
  if (Grid.Columns <= 0 || Grid.Rows <= 0) return;
  // The cell is the smaller of width/columns and height/rows, so the chart keeps square cells. For
  // 1000 x 1000 with 6 x 4 patches the cell is 166, and the corners land at (251,334), (749,334),
  // (251,666) and (749,666): half the fitted size, centred.
  int32_t Cell = (Grid.MaxX - Grid.MinX) / Grid.Columns;
  const int32_t CellY = (Grid.MaxY - Grid.MinY) / Grid.Rows;
  if (std::abs(CellY) < std::abs(Cell)) Cell = CellY;
  Cell = std::abs(Cell);
  const int32_t CX = (Grid.MaxX + Grid.MinX) / 2, CY = (Grid.MaxY + Grid.MinY) / 2;
  const int32_t HX = Cell * Grid.Columns / 4, HY = Cell * Grid.Rows / 4;
  for (TChartDot& D : Grid.Dots) D.Pinned = false;
  const auto K = Grid.Corners();
  const int32_t XY[4][2] = {{CX - HX, CY - HY}, {CX + HX, CY - HY}, {CX - HX, CY + HY}, {CX + HX, CY + HY}};
  // When two corners are the same dot (one column or one row), the corner with the lower number is
  // written last and wins.
  for (int32_t C = 3; C >= 0; --C) {
    Grid.Dots[size_t(K[size_t(C)])].X = XY[C][0];
    Grid.Dots[size_t(K[size_t(C)])].Y = XY[C][1];
  }
  Grid.Interpolate();
  FNeverPlaced = false;
  Changed();
}

void TColourChartPanel::Rotate(int32_t Tag) {
  // Only Tag 1 (clockwise) and Tag -1 are accepted.
  if (Grid.Count() == 0 || (Tag != 1 && Tag != -1)) return;
  int64_t SX = 0, SY = 0, N = 0;
  // The turn is about the centroid of the enabled dots, or of all dots when none is enabled.
  for (const TChartDot& D : Grid.Dots)
    if (D.Enabled) SX += D.X, SY += D.Y, ++N;
  if (N == 0)
    for (const TChartDot& D : Grid.Dots) SX += D.X, SY += D.Y, ++N;
  const int32_t CX = int32_t(SX / N), CY = int32_t(SY / N);
  for (TChartDot& D : Grid.Dots) {
    const int32_t DX = D.X - CX, DY = D.Y - CY;
    // Image pixels run y down: clockwise takes +x to +y.
    D.X = CX - Tag * DY;
    D.Y = CY + Tag * DX;
  }
  GridChanged();
}

void TColourChartPanel::MoveDot(int32_t Index, int32_t X, int32_t Y) {
  if (Index < 0 || Index >= Grid.Count()) return;
  TChartDot& D = Grid.Dots[size_t(Index)];
  // Positions are clamped to the grid bounds whichever way round those bounds are stored.
  D.X = std::clamp(X, std::min(Grid.MinX, Grid.MaxX), std::max(Grid.MinX, Grid.MaxX));
  D.Y = std::clamp(Y, std::min(Grid.MinY, Grid.MaxY), std::max(Grid.MinY, Grid.MaxY));
  // Moving a corner re-lays all unpinned dots; moving any other dot pins it, so later
  // interpolation keeps it where it was put.
  if (Grid.IsCorner(Index))
    Grid.Interpolate();
  else
    D.Pinned = true;
  FNeverPlaced = false;
  CalculateDeltaE();
}

void TColourChartPanel::GridChanged() { CalculateDeltaE(); }

void TColourChartPanel::SelectDot(int32_t Index, bool AddToSelection) {
  if (!AddToSelection)
    for (TChartDot& D : Grid.Dots) D.Selected = false;
  if (Index >= 0 && Index < Grid.Count()) {
    // A plain click selects only this dot; with AddToSelection the dot's selection is toggled.
    // Current follows the dot only while it is selected, and a click off the grid clears Current.
    Grid.Dots[size_t(Index)].Selected = !AddToSelection || !Grid.Dots[size_t(Index)].Selected;
    Grid.Current = Grid.Dots[size_t(Index)].Selected ? Index : -1;
  } else {
    Grid.Current = -1;
  }
  CalculateDeltaE();
}

void TColourChartPanel::ToggleDotEnabled(int32_t Index) {
  if (Index < 0 || Index >= Grid.Count()) return;
  Grid.Dots[size_t(Index)].Enabled = !Grid.Dots[size_t(Index)].Enabled;
  CalculateDeltaE();
}

void TColourChartPanel::SetCorners(const std::array<int32_t, 8>& XY) {
  // The grid is first brought into line with the table; XY holds x,y pairs in Corners() order, and
  // all pins are dropped so the interpolation reaches every dot.
  InitializeGrid();
  if (Grid.Count() == 0) return;
  for (TChartDot& D : Grid.Dots) D.Pinned = false;
  const auto K = Grid.Corners();
  for (int32_t C = 3; C >= 0; --C) {
    Grid.Dots[size_t(K[size_t(C)])].X = XY[size_t(2 * C)];
    Grid.Dots[size_t(K[size_t(C)])].Y = XY[size_t(2 * C + 1)];
  }
  Grid.Interpolate();
  FNeverPlaced = false;
  CalculateDeltaE();
}

std::string TColourChartPanel::CornerText() const {
  std::string T;
  if (Grid.Count() == 0) return T;
  // Eight numbers, x,y for each corner in Corners() order, in the form that /CHARTXY carries and
  // SetCorners reads.
  for (int32_t K : Grid.Corners()) {
    if (!T.empty()) T += ",";
    T += std::to_string(Grid.Dots[size_t(K)].X) + "," + std::to_string(Grid.Dots[size_t(K)].Y);
  }
  return T;
}

std::string TColourChartPanel::CommandLineText(const std::string& ImageFileName) const {
  return "/CHART:" + std::to_string(ChartType) + " /CHARTMATCHMODE:" + std::to_string(MatchMode) +
         " /CHARTXY:" + CornerText() + " \"" + ImageFileName + "\"";
}

// ---------------------------------------------------------------- chart type

bool TColourChartPanel::MakeCustomChart(int32_t Columns, int32_t Rows) {
  // Each side must lie between 1 and 50 patches.
  if (Columns < 1 || Columns > 50 || Rows < 1 || Rows > 50) {
    PlatformShowMessage(_("The number of grid columns and rows must lie between 1 and 50."));
    return false;
  }
  Table.Dispose();
  Table.Alloc(Columns * Rows);
  Table.Columns = Columns;
  Table.Rows = Rows;
  Table.MakeTestChart();
  ChartType = ChartItemCustom;
  InitializeGrid();
  CalculateDeltaE();
  return true;
}

bool TColourChartPanel::SelectChartType(int32_t Index, const TChartPrompts& Prompts, bool Shift) {
  // A built-in type without data shows a message and leaves the current chart untouched.
  if (Index >= 0 && Index <= ChartBuiltInLast) {
    if (!ChartTypeHasData(Index)) {
      PlatformShowMessage(std::string(_(TypeCaptions[Index])) + ": " +
                          _("the reference values of this chart are not built in. Load its chart "
                            "file with \"Load...\"."));
      return false;
    }
    SetStartupColorChart(Table);
    ChartType = Index;
    InitializeGrid();
    CalculateDeltaE();
    return true;
  }
  // A missing or cancelled prompt falls back to the answer "5"; text without a number gives 0,
  // which MakeCustomChart rejects. Values of 1e6 or more also become 0, which keeps the int
  // conversion in range.
  const auto Ask = [&](const char* Caption, int32_t& Value) {
    std::string Answer = "5";
    if (!Prompts.Input || !Prompts.Input(_(Caption), Answer)) Answer = "5";
    const auto N = LeadingNumber(Answer);
    Value = N && std::fabs(*N) < 1e6 ? int32_t(*N) : 0;
  };
  switch (Index) {
    case ChartItemCustom: {
      int32_t Columns = 0, Rows = 0;
      Ask(N_("Number of grid columns:"), Columns);
      Ask(N_("Number of grid rows:"), Rows);
      return MakeCustomChart(Columns, Rows);
    }
    case ChartItemLoad: {
      const std::string F = Prompts.OpenChartFile ? Prompts.OpenChartFile() : std::string();
      return !F.empty() && LoadColorChart(F);
    }
    case ChartItemSave: {
      const std::string F = Prompts.SaveChartFile ? Prompts.SaveChartFile() : std::string();
      return !F.empty() && SaveColorChart(F, Shift);
    }
    case ChartItemSwatches:
      ChartType = ChartItemSwatches;
      CalculateDeltaE();
      return true;
    default:
      return false;
  }
}

bool TColourChartPanel::LoadColorChart(const std::string& FileName) {
  // The reader shows its own message and keeps the table on failure.
  if (!Table.LoadColorChart(FileName)) return false;
  ChartType = ChartItemCustom;
  InitializeGrid();
  CalculateDeltaE();
  return true;
}

bool TColourChartPanel::SaveColorChart(const std::string& FileName, bool Shift) {
  // Saving needs exactly one grid dot per table patch.
  if (Table.Count != Grid.Columns * Grid.Rows || Grid.Count() == 0) {
    PlatformShowMessage(_("Save color chart: number of samples mismatch"));
    return false;
  }
  TImage128 Samples, Reference;
  TBooleanArray Neutral;
  if (!GetColorChartColorPairs(Samples, Reference, Neutral)) return false;
  // With Shift, black compensation is applied to the samples before they are saved.
  if (Shift) Table.GetBlackCompensation(Samples);
  if (UpperAscii(FileName).find(".PNG") != std::string::npos) {
    // Any extension after the last slash is removed, twice, before ".png" is added:
    // "chart.txt.png" and "chart.PNG" both become "chart.png" and "chart".png respectively.
    const auto StripExtension = [](std::string N) {
      const size_t Dot = N.find_last_of('.'), Slash = N.find_last_of('/');
      if (Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash)) N.erase(Dot);
      return N;
    };
    const std::string Name = StripExtension(StripExtension(FileName)) + ".png";
    if (SaveImage128ToFile(Samples, Name, FSession.ImageProfileData)) return true;
    PlatformShowMessage(_("Failed to save ") + Name);
    return false;
  }
  T3DLut Lut;
  const bool HasLut = FSession.CopyMainLut(Lut);
  cmsHTRANSFORM ToLab = FColour.RGBFloatToLabTransform();
  // For other names, the table's patches are overwritten with the samples, passed through the main
  // LUT when there is one, together with their Lab when a transform exists; the saved chart then
  // becomes the custom chart.
  for (int32_t I = 0; I < Table.Count; ++I) {
    TColorCheckerPixel128& P = Table.Patches[size_t(I)];
    if (P.Empty) continue;
    float R = Samples.Data[I].R, G = Samples.Data[I].G, B = Samples.Data[I].B;
    if (HasLut) ProcessColorTetrahedralSingle(Lut, R, G, B);
    P.Red = R, P.Green = G, P.Blue = B;
    if (ToLab != nullptr) {
      const float In[4] = {R, G, B, 1};
      float Lab[3] = {0, 0, 0};
      cmsDoTransform(ToLab, In, Lab, 1);
      P.LabL = Lab[0], P.LabA = Lab[1], P.LabB = Lab[2];
    }
  }
  const bool Ok = Table.SaveColorChart(FileName, FColour.ImageProfileDescription);
  ChartType = ChartItemCustom;
  InitializeGrid();
  CalculateDeltaE();
  return Ok;
}

// ---------------------------------------------------------------- popup

void TColourChartPanel::SetWhitePoint(TChartWhitePoint Point) {
  WhitePoint = Point;
  // The Lab transforms are rebuilt before the dots are recoloured, since LabToRGB uses them.
  FColour.ChartWhitePoint = ChartWhitePointOf(Point);
  FColour.MakeLABTransforms();
  InitializeGrid();
  CalculateDeltaE();
}

bool TColourChartPanel::SetExposureShiftText(const std::string& Answer) {
  const auto N = LeadingNumber(Answer);
  // Shifts beyond 20 stops, and text without a number, are rejected and leave the shift unchanged.
  if (!N || std::fabs(*N) > 20) return false;
  ExposureShift = float(*N);
  InitializeGrid();
  CalculateDeltaE();
  return true;
}

std::string TColourChartPanel::ExposureShiftCaption() const {
  return _("Reference exposure shift: ") + FloatToStrD2(ExposureShift) + " ...";
}

void TColourChartPanel::SetShowTags(bool On) {
  ShowTags = On;
  InitializeGrid();
}

void TColourChartPanel::SetAutoPreserveExposure(bool On) {
  AutoPreserveExposure = On;
  // The flag takes effect inside SamplePairs, which runs during CalculateDeltaE.
  InitializeGrid();
  CalculateDeltaE();
}

void TColourChartPanel::SetMarkBigDeltaE(bool On) {
  MarkBigDeltaE = On;
  CalculateDeltaE();
}

bool TColourChartPanel::SampleCompensation(bool Whites) {
  // As the key chords say it: without a picture nothing lies under the grid.
  if (FSession.Image.Pixels == nullptr) {
    PlatformShowMessage(_("No image for processing. Can't continue."));
    return false;
  }
  TImage128 Source, Reference;
  TBooleanArray Neutral;
  if (!SampledPairs(Source, Reference, Neutral)) return false;
  // Whites chooses white compensation of the samples; otherwise black compensation is used.
  if (Whites)
    Table.GetWhiteCompensation(Source);
  else
    Table.GetBlackCompensation(Source);
  T3DLut Lut;
  const bool HasLut = FSession.CopyMainLut(Lut);
  cmsHTRANSFORM ToLab = FColour.RGBFloatToLabTransform();
  if (ToLab == nullptr) return false;
  // Bounded by the grid, the table and the samples, whichever is smallest.
  const int32_t N = std::min({Grid.Columns * Grid.Rows, Table.Count, Source.Size});
  for (int32_t I = 0; I < N; ++I) {
    TColorCheckerPixel128& P = Table.Patches[size_t(I)];
    // Patches without a positive L (NaN included) keep their reference values.
    if (!(P.LabL > 0)) continue;
    float R = Source.Data[I].R, G = Source.Data[I].G, B = Source.Data[I].B;
    if (HasLut) ProcessColorTetrahedralSingle(Lut, R, G, B);
    // Each channel is quantised to 8 bits before the Lab conversion, for example 0.5 becomes
    // 128/255.
    const auto Byte = [](float V) { return std::nearbyint(std::clamp(V, 0.0f, 1.0f) * 255) / 255; };
    const float In[4] = {Byte(R), Byte(G), Byte(B), 1};
    float Lab[3] = {0, 0, 0};
    cmsDoTransform(ToLab, In, Lab, 1);
    P.LabL = Lab[0], P.LabA = Lab[1], P.LabB = Lab[2];
  }
  InitializeGrid();
  CalculateDeltaE();
  return true;
}

bool TColourChartPanel::ApplyCompensationToImage() {
  const auto Unavailable = [] {
    PlatformShowMessage(_("Black/white compensation data is unavailable for this chart. Can not continue."));
    return false;
  };
  TImage64& Image = FSession.Image;
  // Compensation needs an image, a complete table and a grid of the same shape as the table.
  if (Image.Pixels == nullptr || !Table.GridIsComplete() || Grid.Columns != Table.Columns ||
      Grid.Rows != Table.Rows)
    return Unavailable();
  // The maps come from the samples as the camera saw them: samples already
  // evened out would give flat maps that change nothing.
  TImage128 Source, Reference;
  TBooleanArray Neutral;
  if (!SamplePairs(Source, Reference, Neutral, false)) return Unavailable();
  float Black = 0, White = 0;
  int32_t BlackIndex = -1, WhiteIndex = -1;
  CompensateDeviations(Table, Source, Black, White, BlackIndex, WhiteIndex);
  if (!Table.CompensationValid) return Unavailable();
  // The envelope dots are indexed by column and then row, the reverse of the chart grid's
  // row-major order.
  T2DEnvelopeDots Dots;
  Dots.SetSize(Grid.Columns, Grid.Rows);
  for (int32_t C = 0; C < Grid.Columns; ++C)
    for (int32_t R = 0; R < Grid.Rows; ++R) {
      TDotPoint& D = Dots.Dots[size_t(C)][size_t(R)];
      const TChartDot& G = Grid.At(C, R);
      D.X = G.X, D.Y = G.Y, D.Active = G.Enabled;
    }
  {
    // The block guard keeps the renderer off the image while its pixels are rewritten; the guard
    // ends before SourceImageChanged is called.
    TKromelSession::TRendererBlockGuard Block(FSession);
    ApplyChartCompensation(Image, Table, Dots);
  }
  FSession.SourceImageChanged();
  CalculateDeltaE();
  return true;
}

bool TColourChartPanel::AddColorsToSwatches(TSwatchList& Swatches, bool Shift,
                                            const TChartPrompts& Prompts) {
  // Sampled first: the question comes only when there is something to add.
  TImage128 Source, Reference;
  TBooleanArray Neutral;
  if (!SampledPairs(Source, Reference, Neutral)) return false;
  if (!Swatches.Items.empty()) {
    // A negative answer, or no prompt at all, cancels; 1 clears the list first, and any other
    // answer keeps it.
    const int32_t A =
        Prompts.YesNoCancel
            ? Prompts.YesNoCancel(_("You have colors in your color swatches panel, and adding a new "
                                    "colors set. Do you want to clear your current colors list?"))
            : -1;
    if (A < 0) return false;
    if (A == 1) Swatches.Clear();
  }
  const auto IsBlack = [](const TBGRAPixel128& P) { return P.R == 0 && P.G == 0 && P.B == 0; };
  // Every patch with a non-black reference is marked as usable before duplicate pairs are
  // averaged.
  for (int32_t I = 0; I < Source.Size; ++I)
    if (!IsBlack(Reference.Data[I])) Source.Data[I].A = 1;
  ColorPairsAverageDuplicates(Source, Reference, Neutral);
  T3DLut Lut;
  const bool HasLut = FSession.CopyMainLut(Lut);
  int32_t Added = 0;
  for (int32_t I = 0; I < std::min(Source.Size, Reference.Size); ++I) {
    const TBGRAPixel128 &S = Source.Data[I], &R = Reference.Data[I];
    if (IsBlack(R) || !(S.A > 0)) continue;
    // With Shift, near-neutral references (saturation at most 0.03) are skipped.
    if (Shift && Pixel128Saturation(R) <= 0.03f) continue;
    // Each pair adds its sample, seen through the main LUT, and then its reference, flagged true.
    Swatches.Add(TColorOf(S), false, HasLut ? &Lut : nullptr);
    Swatches.Add(TColorOf(R), true, nullptr);
    ++Added;
  }
  return Added > 0;
}

// ---------------------------------------------------------------- sampling

int32_t TColourChartPanel::SampleRadius() const {
  int64_t Best = -1;
  // Checks only the right and lower neighbours of each enabled dot, which covers every adjacent
  // pair once.
  for (int32_t R = 0; R < Grid.Rows; ++R)
    for (int32_t C = 0; C < Grid.Columns; ++C) {
      const TChartDot& D = Grid.At(C, R);
      if (!D.Enabled) continue;
      for (const auto& [NC, NR] : {std::pair{C + 1, R}, std::pair{C, R + 1}}) {
        if (NC >= Grid.Columns || NR >= Grid.Rows || !Grid.At(NC, NR).Enabled) continue;
        const TChartDot& N = Grid.At(NC, NR);
        const int64_t DX = N.X - D.X, DY = N.Y - D.Y;
        const int64_t Dist = int64_t(std::sqrt(double(DX * DX + DY * DY)));
        if (Best < 0 || Dist < Best) Best = Dist;
      }
    }
  if (Best < 0) return ChartMinimumSampleRadius;
  // One fifth of the shortest neighbour distance, so the sample areas do not overlap: dots 100 px
  // apart give a radius of 20. The result is capped at 1<<20, and is never below the chart
  // minimum.
  return std::max<int32_t>(int32_t(std::min<int64_t>(Best / 5, 1 << 20)), ChartMinimumSampleRadius);
}

bool TColourChartPanel::SampledPairs(TImage128& Source, TImage128& Reference, TBooleanArray& Neutral) {
  if (!GetColorChartColorPairs(Source, Reference, Neutral)) {
    PlatformShowMessage(_("No color samples for matching."));
    return false;
  }
  // Succeeds only when at least one patch has both a sample and a reference.
  for (int32_t I = 0; I < std::min(Source.Size, Reference.Size); ++I)
    if (Source.Data[I].A > 0 && Reference.Data[I].A > 0) return true;
  PlatformShowMessage(_("No color could be sampled: the chart grid lies outside the image."));
  return false;
}

bool TColourChartPanel::GetColorChartColorPairs(TImage128& Source, TImage128& Reference,
                                                TBooleanArray& Neutral) {
  return SamplePairs(Source, Reference, Neutral, FPreferences.ChartBlackWhiteInterpolation);
}

bool TColourChartPanel::SamplePairs(TImage128& Source, TImage128& Reference, TBooleanArray& Neutral,
                                    bool Compensate) {
  // The swatches chart has no grid pairs to sample.
  if (ChartType == ChartItemSwatches) return false;
  const int32_t N = Grid.Columns * Grid.Rows;
  if (N <= 0 || Grid.Count() != N || Table.Count <= 0) return false;
  if (Source.Width != Grid.Columns || Source.Height != Grid.Rows || Source.Data == nullptr)
    if (!Source.SetSize(Grid.Columns, Grid.Rows)) return false;
  if (Reference.Width != Grid.Columns || Reference.Height != Grid.Rows || Reference.Data == nullptr)
    if (!Reference.SetSize(Grid.Columns, Grid.Rows)) return false;
  const int32_t Radius = SampleRadius();
  const TImageProfile Profile = FColour.GetImageColorSpace();
  Neutral.assign(size_t(N), false);
  for (int32_t I = 0; I < N; ++I) {
    TBGRAPixel128& R = Reference.Data[I];
    R = TBGRAPixel128{};
    if (I < Table.Count) Neutral[size_t(I)] = Table.Patches[size_t(I)].Neutral;
    if (I >= Table.Count || Table.Patches[size_t(I)].Empty || !Grid.Dots[size_t(I)].Enabled) continue;
    const TColorCheckerPixel128& P = Table.Patches[size_t(I)];
    float RGB[3];
    LabToRGB(P.LabL, P.LabA, P.LabB, RGB);
    // The reference alpha is the patch weight rounded, plus 1, so a weight of 0 still makes an
    // active patch; disabled or empty patches keep alpha 0.
    R.Init(RGB[0], RGB[1], RGB[2], std::nearbyint(P.Weight) + 1);
  }
  const TImage64& Image = FSession.Image;
  int64_t Noise = 0;
  for (int32_t I = 0; I < N; ++I) {
    TBGRAPixel128& S = Source.Data[I];
    S = TBGRAPixel128{};
    // A sample is taken only where the reference is active, so its alpha stays 0 elsewhere.
    if (!(Reference.Data[I].A > 0) || Image.Width <= 0 || Image.Pixels == nullptr) continue;
    TPixel64 Avg{};
    int32_t Spread = -1;
    Image.GetAverageColor(Grid.Dots[size_t(I)].X, Grid.Dots[size_t(I)].Y, Radius, Avg, Spread);
    // The sample alpha is 1 only when GetAverageColor reported a spread of 0 or more; a spread
    // left at -1 marks the patch unsampled.
    S.Init(Avg.R / 65535.0f, Avg.G / 65535.0f, Avg.B / 65535.0f, Spread >= 0 ? 1.0f : 0.0f);
    if (Spread > 0) Noise += Spread;
  }
  // For neutral patches with a mid-range reference and a non-black sample, the shift is set to
  // minus log2 of the mean ratio of reference to sample luminance: a mean of 2 gives -1.
  if (AutoPreserveExposure) {
    double Sum = 0;
    int32_t Count = 0;
    for (int32_t I = 0; I < N; ++I) {
      if (!Neutral[size_t(I)] || !(Reference.Data[I].A > 0) || !(Source.Data[I].A > 0)) continue;
      TBGRAPixel128 Cur = Source.Data[I], Ref = Reference.Data[I];
      GammaToLinearRGBByProfile(Cur.R, Cur.G, Cur.B, Profile, FColour.ImageGamma);
      GammaToLinearRGBByProfile(Ref.R, Ref.G, Ref.B, Profile, FColour.ImageGamma);
      const float YR = Pixel128Luminance(Ref), YC = Pixel128Luminance(Cur);
      if (YR > 0.1f && YR < 0.8f && YC > 0.01f && YC < 0.8f) Sum += YR / YC, ++Count;
    }
    if (Count > 0 && Sum / Count > 0) ExposureShift = float(-std::log2(Sum / Count));
  }
  // Every active reference is then scaled by 2^shift, whether the shift was set automatically or
  // by hand.
  const float Factor = std::exp2(ExposureShift);
  for (int32_t I = 0; I < N; ++I) {
    TBGRAPixel128& R = Reference.Data[I];
    if (!(R.A > 0)) continue;
    R.R = ApplyExposureInProfile(Profile, R.R, Factor);
    R.G = ApplyExposureInProfile(Profile, R.G, Factor);
    R.B = ApplyExposureInProfile(Profile, R.B, Factor);
  }
  // Noise / N is an integer division before the result is scaled to a percentage.
  Readouts.Noise = _("Noise: ") + FloatToStrD1(float(Noise / N) / 10.0f) + "%";
  // Compensation runs last, on samples that have already been taken, and updates the black and
  // white levels and patches shown in the deviation readout.
  if (Compensate) CompensateDeviations(Table, Source, BlackLevel, WhiteLevel, BlackPatch, WhitePatch);
  return true;
}

// ---------------------------------------------------------------- readouts

std::string TColourChartPanel::PatchName(int32_t Index) const {
  if (Index < 0) return "-";
  // Swatches and tables without columns are named by index; otherwise the patch is named from its
  // column and row.
  if (ChartType == ChartItemSwatches || Table.Columns <= 0) return std::to_string(Index);
  return ColorChartPatchName(Index % Table.Columns, Index / Table.Columns);
}

int32_t TColourChartPanel::SelectedPatch() const {
  // Returns -1 when several dots are selected, so the single-patch readouts go blank.
  if (Grid.SelectedCount() > 1) return -1;
  return Grid.Current;
}

void TColourChartPanel::CalculateDeltaE() {
  TChartReadouts& O = Readouts;
  TBooleanArray Neutral;
  // The samples are kept in SourceColors and ReferenceColors for the readouts and the published
  // pairs.
  const bool Sampled = Table.Count > 0 && GetColorChartColorPairs(SourceColors, ReferenceColors, Neutral);
  bool AnySample = false;
  if (Sampled)
    for (int32_t I = 0; I < SourceColors.Size; ++I)
      if (SourceColors.Data[I].A > 0 && ReferenceColors.Data[I].A > 0) AnySample = true;
  Pairs = TChartColourPairs{};
  Pairs.ExposureShift = ExposureShift;
  // When nothing was sampled, every readout is reset; the noise text is kept if sampling ran but
  // no dot lay on the image.
  if (!Sampled || !AnySample) {
    O.DeltaE = O.MaxDeltaE = "---";
    PatchDeltaE.clear();
    O.SelectedVisible = false;
    O.MaxDeltaEColour = O.SelectedColour = 0xFFFFFFFF;
    O.Contrast = _("Contrast: N/A");
    O.Exposure = std::string(_("Exposure: ")) + "-";
    O.ExposureStops.reset();
    if (!Sampled) O.Noise.clear();
    O.Deviation.clear();
    for (TChartDot& D : Grid.Dots) D.Highlight = false;
    PublishPairs();
    UpdateNeutralLabel();
    Changed();
    return;
  }
  const TImageProfile Profile = FColour.GetImageColorSpace();
  cmsHTRANSFORM ToLab = FColour.RGBFloatToLabTransform();
  const int32_t N = std::min(SourceColors.Size, ReferenceColors.Size);
  // The LUT is applied to a copy, so the pairs published later carry the raw samples.
  std::vector<TBGRAPixel128> Cur(SourceColors.Data, SourceColors.Data + N);
  T3DLut Lut;
  // ShowBeforeOnly leaves the samples as they are, so the ΔE then measures the unprocessed image.
  const bool HasLut = !ShowBeforeOnly && FSession.CopyMainLut(Lut);
  const int32_t Selected = SelectedPatch();
  double Sum = 0, ColSum = 0, GreySum = 0, RatioSum = 0;
  int32_t Count = 0, ColCount = 0, GreyCount = 0, RatioCount = 0;
  float Max = 0, SelDE = 0;
  int32_t MaxIndex = -1;
  float MinCur = 1e30f, MaxCur = 0, MinRef = 1e30f, MaxRef = 0, MinRatio = 1e30f, MaxRatio = 0;
  // Patches without a reference stay NaN.
  PatchDeltaE.assign(size_t(N), std::nanf(""));
  for (int32_t K = 0; K < N; ++K) {
    if (HasLut) ProcessColorTetrahedralSingle(Lut, Cur[size_t(K)].R, Cur[size_t(K)].G, Cur[size_t(K)].B);
    const TBGRAPixel128 &C = Cur[size_t(K)], &R = ReferenceColors.Data[K];
    if (K < Grid.Count()) Grid.Dots[size_t(K)].Highlight = false;
    if (!(R.A > 0)) continue;
    float DE = 0;
    // Without a transform, or beyond the table, the ΔE counts as 0.
    if (ToLab != nullptr && K < Table.Count) {
      // The reference's own Lab: its RGB in the image profile may be out of
      // range, which the profile's curves would clip.
      const auto [L1, A1, B1] = ReferenceLab(Table.Patches[size_t(K)]);
      const float In[4] = {C.R, C.G, C.B, 1};
      float Lab[3] = {0, 0, 0};
      cmsDoTransform(ToLab, In, Lab, 1);
      const float L2 = Lab[0], A2 = Lab[1], B2 = Lab[2];
      if (DeltaEFormula == 1)
        DE = LabDeltaE94(L1, A1, B1, L2, A2, B2);
      else if (DeltaEFormula == 2)
        DE = LabDeltaE2000(L1, A1, B1, L2, A2, B2);
      else
        DE = LabDeltaE76(L1, A1, B1, L2, A2, B2);
    }
    PatchDeltaE[size_t(K)] = DE;
    if (MaxIndex < 0 || DE > Max) Max = DE, MaxIndex = K;
    if (K < Grid.Count()) Grid.Dots[size_t(K)].Highlight = DE > ChartBigDeltaE && MarkBigDeltaE;
    if (K == Selected) SelDE = DE;
    Sum += DE, ++Count;
    const TColorCheckerPixel128* P = K < Table.Count ? &Table.Patches[size_t(K)] : nullptr;
    // A patch counts as grey when |a| and |b| are both under 3 and L is positive; only grey
    // patches feed the contrast and exposure figures.
    const bool Coloured = P == nullptr || std::fabs(P->LabA) >= 3 || std::fabs(P->LabB) >= 3 || P->LabL <= 0;
    if (Coloured) {
      ColSum += DE, ++ColCount;
      continue;
    }
    GreySum += DE, ++GreyCount;
    const float YC = LinearSum(C, Profile), YR = LinearSum(R, Profile);
    MinCur = std::min(MinCur, YC), MaxCur = std::max(MaxCur, YC);
    MinRef = std::min(MinRef, YR), MaxRef = std::max(MaxRef, YR);
    // The ratio is skipped when the reference is almost black, to avoid dividing by near zero.
    if (YR > 1e-6f) {
      const float Ratio = YC / YR;
      RatioSum += Ratio, ++RatioCount;
      MinRatio = std::min(MinRatio, Ratio), MaxRatio = std::max(MaxRatio, Ratio);
    }
  }
  const std::string Suffix = FormulaSuffix[std::clamp(DeltaEFormula, 0, 2)];
  const auto Avg = [](double S, int32_t C) { return float(C > 0 ? S / C : 0); };
  const auto RefColour = [&](int32_t K) { return TColorOf(ReferenceColors.Data[K]); };
  // Group mode 1 replaces the average and maximum with the averages over coloured patches and over
  // grey patches.
  if (DeltaEGroupMode == 1) {
    O.DeltaE = _("ColDE") + Suffix + ": " + FloatToStrD2(Avg(ColSum, ColCount));
    O.MaxDeltaE = _("GreyDE") + Suffix + ": " + FloatToStrD2(Avg(GreySum, GreyCount));
    O.MaxDeltaEColour = 0xFFFFFFFF;
  } else {
    O.DeltaE = _("AvgDE") + Suffix + ": " + FloatToStrD2(Avg(Sum, Count));
    O.MaxDeltaE = _("MaxDE: ") + FloatToStrD2(Max) + " (" + PatchName(MaxIndex) + ")";
    O.MaxDeltaEColour = MaxIndex >= 0 ? LightenedLabelColour(RefColour(MaxIndex)) : 0xFFFFFFFF;
  }
  O.SelectedVisible = Selected >= 0 && Selected < N;
  if (O.SelectedVisible) {
    O.SelectedDeltaE = _("SelDE: ") + FloatToStrD2(SelDE) + " (" + PatchName(Selected) + ")";
    O.SelectedColour = LightenedLabelColour(RefColour(Selected));
    O.ReferencePlate = RefColour(Selected);
    O.CurrentPlate = TColorOf(Cur[size_t(Selected)]);
  }
  // A near-black patch on either side, or no grey patch at all, leaves that side at MaxCur or
  // MaxRef 0, so the contrast reads N/A.
  if (MinCur < 1e-4f) MaxCur = 0, MinCur = 1;
  if (MinRef < 1e-4f) MaxRef = 0, MinRef = 1;
  if (!(MaxCur > 0) || !(MaxRef > 0))
    O.Contrast = _("Contrast: N/A");
  else
    O.Contrast = _("Contrast: Cur:") + FloatToStrD1(std::log2(MaxCur / MinCur)) + _(" Ref: ") +
                 FloatToStrD1(std::log2(MaxRef / MinRef)) + _(" stops");
  if (RatioCount > 0 && RatioSum > 0.001 && MinRatio > 0 && MaxRatio > 0) {
    // Log2 of the mean ratio of sample to reference brightness: a mean of 0.5 reads -1.0 stops,
    // and the min..max range is shown beside it.
    const float E = float(std::log2(RatioSum / RatioCount));
    O.ExposureStops = E;
    O.Exposure = _("Exposure: ") + FloatToStrD1(E) + " (" + SignedD1(std::log2(MinRatio)) + ".." +
                 SignedD1(std::log2(MaxRatio)) + ")";
  } else {
    O.ExposureStops.reset();
    O.Exposure = std::string(_("Exposure: ")) + "-";
  }
  // Deviation: the spread of patches that should be equal greys.
  std::vector<bool> Open(size_t(N), true);
  float Deviation = 0;
  // Each neutral patch opens a group of patches, itself included, whose reference L, a and b all
  // lie within 0.8 of its own; each patch joins only one group. The largest ratio of brightest to
  // darkest sample is shown as log2, so a ratio of 2 reads 1.00.
  for (int32_t P = 0; P < N && P < Table.Count; ++P) {
    const TColorCheckerPixel128& TP = Table.Patches[size_t(P)];
    if (!Open[size_t(P)] || !(ReferenceColors.Data[P].A > 0) || std::fabs(TP.LabA) >= 1.5f ||
        std::fabs(TP.LabB) >= 1.5f || !(TP.LabL > 0))
      continue;
    float Lo = 1e30f, Hi = 0;
    for (int32_t Q = 0; Q < N && Q < Table.Count; ++Q) {
      const TColorCheckerPixel128& TQ = Table.Patches[size_t(Q)];
      if (!Open[size_t(Q)] || !(ReferenceColors.Data[Q].A > 0) || !(TQ.LabL > 0) ||
          std::fabs(TP.LabA - TQ.LabA) >= 0.8f || std::fabs(TP.LabB - TQ.LabB) >= 0.8f ||
          std::fabs(TP.LabL - TQ.LabL) >= 0.8f)
        continue;
      const float Y = LinearSum(Cur[size_t(Q)], Profile);
      Lo = std::min(Lo, Y), Hi = std::max(Hi, Y);
      Open[size_t(Q)] = false;
    }
    if (Lo > 0 && Lo < 1e30f) Deviation = std::max(Deviation, Hi / Lo);
  }
  // The black and white levels appear as 0..255 values with the patch that gave each.
  std::string Levels = "B:" + std::to_string(int32_t(std::nearbyint(BlackLevel * 255))) + "(" +
                       PatchName(BlackPatch) + ")" + " W:" +
                       std::to_string(int32_t(std::nearbyint(WhiteLevel * 255))) + "(" +
                       PatchName(WhitePatch) + ")";
  if (!FPreferences.ChartBlackWhiteInterpolation) Levels += _(" [disabled]");
  if (!(Deviation > 1))
    O.Deviation = std::string(_("Deviation: ")) + "---" + " " + Levels;
  else
    O.Deviation = _("Deviation: ") + FloatToStrD2(std::log2(Deviation)) + _(" exp ") + Levels;
  for (int32_t K = 0; K < N; ++K) {
    const TBGRAPixel128 &S = SourceColors.Data[K], &R = ReferenceColors.Data[K];
    Pairs.Source.push_back({S.R, S.G, S.B});
    Pairs.Reference.push_back({R.R, R.G, R.B});
    // A pair is active only with a sampled reference and a table patch of positive L.
    Pairs.Active.push_back(R.A > 0 && K < Table.Count && Table.Patches[size_t(K)].LabL > 0);
  }
  PublishPairs();
  UpdateNeutralLabel();
  Changed();
}

void TColourChartPanel::DeltaELabelClick(bool Shift) {
  // Shift toggles the group mode; a plain click cycles the formula 76 → 94 → 00.
  if (Shift)
    DeltaEGroupMode = (DeltaEGroupMode + 1) % 2;
  else
    DeltaEFormula = (DeltaEFormula + 1) % 3;
  CalculateDeltaE();
}

void TColourChartPanel::UpdateNeutralLabel() {
  const int32_t I = SelectedPatch();
  // A single selection shows that patch's flag; otherwise the label summarises all selected
  // patches.
  if (I >= 0 && I < ReferenceColors.Size && I < Table.Count) {
    Readouts.Neutral = Table.Patches[size_t(I)].Neutral ? _("Neutral") : _("Colored");
    return;
  }
  bool AnyNeutral = false, AnyColoured = false;
  for (int32_t K = 0; K < Grid.Count() && K < Table.Count; ++K)
    if (Grid.Dots[size_t(K)].Selected) (Table.Patches[size_t(K)].Neutral ? AnyNeutral : AnyColoured) = true;
  Readouts.Neutral = AnyNeutral && AnyColoured ? _("Various")
                     : AnyNeutral              ? _("Neutral")
                     : AnyColoured             ? _("Colored")
                                               : _("No selection");
}

void TColourChartPanel::ToggleNeutral() {
  const int32_t I = SelectedPatch();
  if (I >= 0 && I < Table.Count) {
    Table.Patches[size_t(I)].Neutral = !Table.Patches[size_t(I)].Neutral;
  } else {
    int32_t First = -1;
    for (int32_t K = 0; K < Grid.Count() && K < Table.Count; ++K) {
      if (!Grid.Dots[size_t(K)].Selected) continue;
      if (First < 0) First = K;
    }
    if (First < 0) return;
    // All selected patches are set to the opposite of the first one's flag, so a mixed selection
    // ends up uniform.
    const bool Flag = !Table.Patches[size_t(First)].Neutral;
    for (int32_t K = 0; K < Grid.Count() && K < Table.Count; ++K)
      if (Grid.Dots[size_t(K)].Selected) Table.Patches[size_t(K)].Neutral = Flag;
  }
  InitializeGrid();
  CalculateDeltaE();
}

bool TColourChartPanel::SetExposureFromChart(bool ToChart) {
  // Works only when the last readout produced an exposure.
  if (!Readouts.ExposureStops) return false;
  const float E = *Readouts.ExposureStops;
  if (ToChart) {
    // Adding E to the reference shift makes the references follow the measured exposure.
    ExposureShift += E;
    InitializeGrid();
    CalculateDeltaE();
    return true;
  }
  TController* Knob = FSession.Controls.Find("TransformExposureKnob");
  if (Knob == nullptr) return false;
  // The knob is moved against E at 0.05 stop per unit, so E = 0.5 lowers it by 10; the result is
  // clamped to ±100 and recorded as one preset step.
  const int32_t Value = int32_t(std::nearbyint(float(Knob->GetControllerValue()) - E / 0.05f));
  return FPresets.Apply(_("Set Exposure from color checker"), 0, [&](TKromelPreset&) {
    Knob->SetControllerValue(std::clamp(Value, -100, 100));
    return true;
  });
}

}  // namespace kromel
