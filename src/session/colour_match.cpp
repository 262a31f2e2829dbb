/*
 * Matches the session image to a reference image and writes the result into the session preset as
 * a white balance, A/B grid hue rotations and per-sector saturation scales, RGB grading curves and
 * a Luminance curve. Open reduces both images to small working copies. StartMatching then measures
 * them: degrade curves, neutral colours, a/b distribution plots, hue and saturation profiles, and
 * lightness histograms. DoMatching only reads what StartMatching left behind, so the two must run
 * in that order, which RunAll does. Every preset edit goes through Step, which opens one presets
 * drag; Accept ends it with a caption, and Cancel ends it and restores the bytes Open saved.
 * Control changes run under the Reentry counter, and each finished change is saved from the
 * registry into UndoList.
 */
#include "session/colour_match.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/colour_plane_plots.h"
#include "analysis/hue_distribution.h"
#include "analysis/image_curves_extract.h"
#include "analysis/image_histograms.h"
#include "colour/colour_models.h"
#include "engine/ab_grid.h"
#include "engine/filters.h"
#include "engine/kromel_preset.h"
#include "engine/lut_procedures.h"
#include "engine/model_curves.h"
#include "engine/preset_calculator.h"
#include "engine/rgb_curves.h"
#include "foundation/numeric.h"
#include "params/envelope_math.h"
#include "images/image96.h"
#include "lut/lut_apply.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/export_jobs.h"
#include "session/job_progress.h"
#include "session/pages/ab_grid_page.h"
#include "session/session_root.h"

namespace kromel {

namespace {

// Hue positions are fractions of a turn; multiplying by this gives the angles passed to
// AngleDifference, AngleInRange and Rotate.
constexpr float TwoPi = float(2 * std::numbers::pi);

// X - std::trunc(X): the fraction keeps the sign of X (-1.25 gives -0.25).
float Frac(float X) { return X - std::trunc(X); }

// Dst becomes a copy of Src (allocated to its size).
void CopyImage(TImage32& Dst, const TImage32& Src) {
  // A source without pixels leaves Dst empty as well, so Copy is only reached when Src has pixels.
  if (Src.Pixels == nullptr) {
    Dst.Dispose();
    return;
  }
  // A Dst of the same size is reused. An Alloc failure throws bad_alloc, which the Stage wrappers
  // in StartMatching turn into a message.
  if (Dst.Pixels == nullptr || Dst.Width != Src.Width || Dst.Height != Src.Height) {
    Dst.Dispose();
    if (!Dst.Alloc(Src.Width, Src.Height)) throw std::bad_alloc();
  }
  Dst.Copy(Src);
}

int32_t Round(double X) { return int32_t(std::nearbyint(X)); }

// TColor (red lowest) as BGRA (blue lowest).
uint32_t MatchColourToBGRA(uint32_t C) {
  // Swaps the lowest and third bytes and drops the top byte: 0xAA112233 gives 0x00332211.
  return ((C & 255u) << 16) | (C & 0xFF00u) | ((C >> 16) & 255u);
}

// Raises Counter for the scope.
struct TRaise {
  // Reentry stays raised while controls are set silently; Change returns at once while it is above
  // 0, and the destructor lowers it again even when an exception leaves the scope.
  explicit TRaise(int32_t& C) : Counter(C) { ++Counter; }
  ~TRaise() { --Counter; }
  TRaise(const TRaise&) = delete;
  TRaise& operator=(const TRaise&) = delete;
  int32_t& Counter;
};

// The levels of the Preferences' "Degrade points" item.
int32_t DegradeLevels(const TPreferences& Prefs) {
  static const int32_t Levels[] = {5, 10, 15, 20, 40, 60};
  const int32_t Item = Prefs.CurvesDegrade;
  // An item outside 0..5 falls back to 20 levels.
  return Item >= 0 && Item < 6 ? Levels[Item] : 20;
}

void SetButtonSwitch(TKromelSession& S, const char* Group, int32_t Index) {
  // A group that is not found is skipped without a message.
  if (TRadioGroupControl* G = S.Controls.FindGroup(Group)) G->SetButtonSwitchState(Index, true);
}

// Position and DefaultValue both start at Initial. These starting values are not ResetValue's:
// Area starts at 70 but resets to 90.
void InitBar(TScrollBarControl& Bar, int32_t Min, int32_t Max, int32_t Initial, int32_t Number) {
  Bar.Min = Min;
  Bar.Max = Max;
  Bar.Position = Initial;
  Bar.DefaultValue = Initial;
  Bar.SetControllerNumber(Number);
}

}  // namespace

// ---- buffers

TMatchSample::TMatchSample(int64_t N) {
  // Capacity is set only when Alloc succeeds, and the new data is zeroed; SetCount and CopyFrom
  // are bounded by Capacity.
  S.Init();
  if (S.Alloc(N)) {
    Capacity = N;
    std::fill(S.Data, S.Data + N, 0.0f);
  }
}

TMatchSample::~TMatchSample() { S.Dispose(); }

// The count is only moved within the allocation, never grown: with a Capacity of 10, SetCount(12)
// gives 10 and SetCount(-1) gives 0.
void TMatchSample::SetCount(int64_t N) { S.Count = std::clamp<int64_t>(N, 0, Capacity); }

void TMatchSample::CopyFrom(const TMatchSample& Other) {
  // Only Capacity values are taken from a longer Other; the rest are dropped.
  const int64_t N = std::min(Capacity, Other.S.Count);
  std::copy(Other.S.Data, Other.S.Data + N, S.Data);
  S.Count = N;
}

// The three samples of a profile are kept at the same count.
void TColorMatchingProfile::SetCount(int64_t N) {
  HueAmount.SetCount(N);
  Saturation.SetCount(N);
  Luminance.SetCount(N);
}

void TColorMatchingDoubleProfile::SetCount(int64_t N) {
  Shadows.SetCount(N);
  Highlights.SetCount(N);
}

// ---- arithmetic

void ReduceForMatching(TImage32& Image) {
  // Each DownSample2x call quarters the pixel count. The loop stops once the count is within
  // MatchMaxPixels, or once a side falls below 2 so that halving cannot reach zero.
  while (Image.Pixels != nullptr && int64_t(Image.Width) * Image.Height > MatchMaxPixels &&
         Image.Width >= 2 && Image.Height >= 2)
    Image.DownSample2x();
}

void AddMatchingNoise(TImage32& Image, std::mt19937& Random) {
  // Each of R, G and B gains 0 or 1 on its own draw, capped at 255; alpha is left alone. The
  // generator is the caller's, so the same seed gives the same noise.
  std::uniform_int_distribution<int32_t> Bit(0, 1);
  for (int64_t I = 0; I < int64_t(Image.Width) * Image.Height; ++I) {
    auto& P = Image.Pixels[I].BGRA;
    P.R = uint8_t(std::min(255, P.R + Bit(Random)));
    P.G = uint8_t(std::min(255, P.G + Bit(Random)));
    P.B = uint8_t(std::min(255, P.B + Bit(Random)));
  }
}

TMatchLock MatchLockOf(float LockedHuePosition, float LockedRangePosition) {
  TMatchLock L;
  // Hue becomes Frac(0.25 - position). The default LockedHue of 650 of 0..3600 is position 0.1806
  // and gives Hue 0.0694. A position above 0.25 gives a negative hue: 0.5 gives -0.25.
  L.Hue = Frac(0.25f - LockedHuePosition);
  // The range position is divided by 3: the default 10 of 0..100 gives a Width of 0.0333.
  L.Width = LockedRangePosition / 3;
  // Radius counts hue bins on each side of Index. Index may be negative when Hue is, and
  // AddLockEmphasis wraps it.
  L.Radius = Round(double(MatchSectors - 1) * L.Width * 4);
  L.Index = Round(double(MatchHueBins) * L.Hue);
  return L;
}

void AddLockEmphasis(TSample32& Hue, const TMatchLock& Lock) {
  // No emphasis is added for a zero radius or for a sample shorter than MatchHueBins.
  if (Lock.Radius <= 0 || Hue.Count < MatchHueBins) return;
  for (int32_t K = -Lock.Radius; K <= Lock.Radius; ++K) {
    // The extra test below corrects the negative remainder C++ gives when Index + K falls below
    // -MatchHueBins.
    int32_t I = (MatchHueBins + Lock.Index + K) % MatchHueBins;
    if (I < 0) I += MatchHueBins;
    // The weight falls linearly across the window. With Radius 2, K = -2..2 adds 0.8, 0.6, 0.4,
    // 0.2 and 0.
    Hue.Data[I] += 0.4f * float(Lock.Radius - K) / float(Lock.Radius);
  }
}

float SectorLock(float H, const TMatchLock& Lock) {
  // A width under 0.01 locks nothing. D is the circular distance between the hues in turns, at
  // most 0.5.
  if (Lock.Width < 0.01f) return 0;
  const float D = std::fabs(AngleDifference(TwoPi * H, TwoPi * Lock.Hue)) / TwoPi;
  // The weight is 1 at the locked hue and falls to 0 at max(0.1, Width). With Width 0.033 the
  // divisor is 0.1, so a hue 0.05 turns away weighs 0.5.
  return std::max(0.0f, 1 - D / std::max(0.1f, Lock.Width));
}

float SaturationFactor(float RefSat, float SrcSat, float Amount) {
  // Two zero saturations give 1 (no change). Otherwise the reference-to-source ratio is blended
  // with 1 by Amount, and the divisor is at least 2. Ref 3, Src 4, Amount 1 gives 3.001 / 4.001 =
  // 0.75; Src 1 is divided as 2.
  if (SrcSat == 0 && RefSat == 0) return 1;
  return (RefSat + 0.001f) * Amount / std::max(2.0f, SrcSat + 0.001f) + (1 - Amount);
}

std::array<float, 3> MatchWhiteBalanceGains(const std::array<float, 3>& Src,
                                            const std::array<float, 3>& Ref, float Exponent,
                                            bool& Neutral) {
  // Any source channel below 0.0001 marks the result Neutral and gives unit gains, so the division
  // below never meets a near-zero source.
  Neutral = Src[0] < 0.0001f || Src[1] < 0.0001f || Src[2] < 0.0001f;
  if (Neutral) return {1, 1, 1};
  std::array<float, 3> G{};
  // Each gain is (Ref / Src) to the Exponent: Ref 0.5 and Src 0.4 with Exponent 1 give 1.25, and
  // Exponent 0 gives 1.
  for (int C = 0; C < 3; ++C) G[size_t(C)] = std::pow(Ref[size_t(C)] / Src[size_t(C)], Exponent);
  return G;
}

void MatchLuminanceCurve(TEnvelopeDots& Curve, const TSample32& SourceCumulative,
                         const TSample32& ReferenceCumulative, float Amount) {
  // The curve is reset first, so inputs that are too short leave a diagonal curve.
  Curve.ResetDiagonal(2);
  if (SourceCumulative.Count < MatchLightnessBins || ReferenceCumulative.Count < 1) return;
  // There are 31 dots at source bins I * 255 / 31 (I = 31 reads bin 255). Each looks up where the
  // reference reaches the same cumulative value and scales that position to 0..1 by dividing by
  // 256.
  for (int32_t I = 1; I <= 31; ++I) {
    const float V = SourceCumulative.Data[I * 255 / 31];
    const float X = ReferenceCumulative.InverseLookup(V) / 256;
    // Y blends the diagonal with the matched position. For I = 16, Amount 0.5 and X 0.6: 0.258 +
    // 0.3 = 0.558, which stores as about 18286 of 32767.
    const float Y = float(I) * (1 - Amount) / 31 + Amount * X;
    Curve.AddDot(I * EnvelopeMaxX / 31, Round(double(Y) * 32767), 100);
  }
  // RemoveShelfAreas is repeated until it reports that nothing changed; five SmoothXY passes
  // follow.
  while (Curve.RemoveShelfAreas()) {
  }
  for (int I = 0; I < 5; ++I) Curve.SmoothXY();
}

bool CanMatchColours(const TSessionRoot& Root) {
  const TKromelSession& S = *Root.Session;
  // Each image must be larger than 1 by 1 and have pixels; the first one missing is reported and
  // matching is refused.
  if (S.Image.Width <= 1 || S.Image.Height <= 1 || S.Image.Pixels == nullptr) {
    PlatformShowMessage(_("To use color match function, please load the image first."));
    return false;
  }
  if (S.ReferenceImage.Width <= 1 || S.ReferenceImage.Height <= 1 ||
      S.ReferenceImage.Pixels == nullptr) {
    PlatformShowMessage(
        _("To match colors to the reference image, please load the reference image first."));
    return false;
  }
  return true;
}

// ---- the model

TColorMatchModel::TColorMatchModel(TSessionRoot& Root)
    : SimilarImages("SimilarImagesGlyphSwitch", N_("Similar images")),
      DegradeMethod("MatchingCurvesExtractorMethodComboBox",
                    "Average;MinMaxMid;MinMaxMid 2;MinMax;MinMaxAvg;Red;Green;Blue;Equalize", 9),
      DegradeReference("DegradeReferenceCaption", N_("Degrade ref.")),
      LumRange("LumRangeScrollBar", N_("Lum range")),
      Area("AreaScrollBar", N_("Area")),
      ColorModel("ColorModelComboBox", ColorModelItems, ColorModelCount),
      WhiteBalance("MatchWhiteBalanceScrollBar", N_("White balance")),
      HueMethod("HueMatchingMethodComboBox", "Hue Redistribute;Nearest", 2),
      Double("MatchingDoubleCheckBox", N_("Double")),
      LockedHue("ColorMatchLockedHueScrollBar", N_("Locked Hue")),
      LockedRange("LockWidthScrollBar", N_("Locked Range")),
      Hue("HueMatchScrollBar", N_("Hue")),
      Saturation("SaturationMatchScrollBar", N_("Saturation")),
      Luminance("LuminanceMatchScrollBar", N_("Luminance")),
      CurvesGrading("MatchingRGBGradingScrollBar", N_("Curves Grading")),
      PreviewLockedHues("PreviewLockedHuesGlyphSwitch"),
      FRoot(Root) {
  // Each controller gets its mc number, which is what Registry.At and Control look it up by.
  SimilarImages.SetControllerNumber(mcSimilarImages);
  DegradeMethod.SetControllerNumber(mcDegradeMethod);
  InitBar(DegradeReference, 0, 100, 0, mcDegradeReference);
  InitBar(LumRange, 50, 100, 90, mcLumRange);
  InitBar(Area, 10, 100, 70, mcArea);
  ColorModel.SetControllerNumber(mcColorModel);
  InitBar(WhiteBalance, 0, 200, 100, mcWhiteBalance);
  HueMethod.SetControllerNumber(mcHueMethod);
  Double.SetControllerNumber(mcDouble);
  InitBar(LockedHue, 0, 3600, 650, mcLockedHue);
  InitBar(LockedRange, 0, 100, 10, mcLockedRange);
  InitBar(Hue, 0, 100, 30, mcHue);
  InitBar(Saturation, 0, 100, 80, mcSaturation);
  InitBar(Luminance, 0, 100, 50, mcLuminance);
  InitBar(CurvesGrading, 0, 200, 0, mcCurvesGrading);
  // All fifteen controllers go into FControls so the registry can save and load their values as
  // one stream for undo.
  for (TController* C : std::initializer_list<TController*>{
           &SimilarImages, &DegradeMethod, &DegradeReference, &LumRange, &Area, &ColorModel,
           &WhiteBalance, &HueMethod, &Double, &LockedHue, &LockedRange, &Hue, &Saturation,
           &Luminance, &CurvesGrading})
    FControls.AddChild(C);
  Registry.RegisterControls(FControls);
  DegradeR.Name = "DegradeR";
  DegradeG.Name = "DegradeG";
  DegradeB.Name = "DegradeB";
  // The degrade curves start as diagonals until StartMatching extracts them.
  for (TEnvelopeDots* C : {&DegradeR, &DegradeG, &DegradeB}) C->ResetDiagonal(2);
  SourceDistribution.Alloc(MatchPlotSize, MatchPlotSize);
  ReferenceDistribution.Alloc(MatchPlotSize, MatchPlotSize);
  SourceHues.Alloc(25, MatchPlotSize);
  ReferenceHues.Alloc(25, MatchPlotSize);
  SourceHistogram.Alloc(128, 33);
  ReferenceHistogram.Alloc(128, 33);
  HueScale.Alloc(149, 10);
  // Every view starts out filled with the same colour that DoMatching and DrawLuminanceHistograms
  // repaint them with.
  for (TImage32* I : {&SourceDistribution, &ReferenceDistribution, &SourceHues, &ReferenceHues,
                      &SourceHistogram, &ReferenceHistogram, &HueScale})
    I->Fill(0x282828);
  // This state holds the constructor's values; the first Open swaps it for the values the dialog
  // opens with.
  AddUndoState("Start");
}

TColorMatchModel::~TColorMatchModel() {
  // A dialog still open at destruction is cancelled, which puts the preset back to its bytes at
  // opening.
  if (FOpen) Cancel();
}

TController* TColorMatchModel::Control(int32_t Number) {
  // Numbers outside 1..MatchControlCount give nullptr, and Value then reads 0.
  return Number >= 1 && Number <= MatchControlCount ? Registry.At(Number) : nullptr;
}

const TController* TColorMatchModel::Control(int32_t Number) const {
  // The const overload shares the non-const lookup.
  return const_cast<TColorMatchModel*>(this)->Control(Number);
}

int32_t TColorMatchModel::Value(int32_t Number) const {
  const TController* C = Control(Number);
  // The value depends on the control's type: a bar's position, a combo's selected index, or a
  // switch's 0 or 1. An unknown or missing control gives 0.
  if (auto* Bar = dynamic_cast<const TScrollBarControl*>(C)) return Bar->Position;
  if (auto* Combo = dynamic_cast<const TComboControl*>(C)) return Combo->SelectorPosition;
  if (auto* Switch = dynamic_cast<const TSwitchControl*>(C)) return Switch->State ? 1 : 0;
  return 0;
}

float TColorMatchModel::Position(int32_t Number) const {
  auto* Bar = dynamic_cast<const TScrollBarControl*>(Control(Number));
  // A bar's value is scaled to 0..1: LumRange 90 of 50..100 gives 0.8. A non-bar or a bar with a
  // zero span gives its raw Value.
  if (Bar == nullptr || Bar->Max == Bar->Min) return float(Value(Number));
  return float(Bar->Position - Bar->Min) / float(Bar->Max - Bar->Min);
}

std::string TColorMatchModel::StepCaption(int32_t Number) {
  // The caption of the undo state a finished change adds. Unknown numbers give an empty text, and
  // ChangeEnd then adds no state.
  switch (Number) {
    case mcArea: return _("Set Area");
    case mcLockedHue: return _("Set Locked Hue");
    case mcLockedRange: return _("Set Locked Hue Range");
    case mcHue: return _("Set Hue matching depth");
    case mcSaturation: return _("Set Saturation matching depth");
    case mcLuminance: return _("Set Luminance matching depth");
    case mcCurvesGrading: return _("Set RGB curves grading depth");
    case mcLumRange: return _("Set Lum Range");
    case mcDegradeReference: return _("Set Reference Degrade");
    case mcWhiteBalance: return _("Set white balance");
    case mcDegradeMethod: return _("Set degrading method");
    case mcHueMethod: return _("Set Hue Matching method");
    case mcColorModel: return _("Switch color model");
    case mcDouble:
    case mcSimilarImages: return _("Switch");
    default: return {};
  }
}

int32_t TColorMatchModel::ResetValue(int32_t Number) {
  // Reset's values, which differ from the starting values InitBar sets; numbers not listed give 0.
  switch (Number) {
    case mcDegradeReference: return 0;
    case mcLumRange: return 90;
    case mcArea: return 90;
    case mcWhiteBalance: return 100;
    case mcLockedHue: return 650;
    case mcLockedRange: return 3;
    case mcHue: return 100;
    case mcSaturation: return 100;
    case mcLuminance: return 50;
    case mcCurvesGrading: return 30;
    default: return 0;
  }
}

// ---- images

bool TColorMatchModel::PrepareSourceImages() {
  try {
    // Earlier reduced images are freed first, so a failure leaves none behind from a previous
    // reference.
    FreeSourceImages();
    TKromelSession& S = *FRoot.Session;
    if (S.Image.Pixels == nullptr || S.ReferenceImage.Pixels == nullptr) return false;
    // The full-size images are read and reduced off this thread.
    const TImage64& Image = S.Image;
    const TImage64& Reference = S.ReferenceImage;
    TImage32 Source, Ref;
    TJobScope Job(S.Progress, _("Match colors to reference"));
    const bool Ran = S.RunJob([&] {
      Image.CopyToImage32(Source);
      ReduceForMatching(Source);
      Job.Step(0.5);
      // A cancel after the first half leaves Ref empty; the check after the job then returns
      // false.
      if (Job.Cancelled()) return;
      Reference.CopyToImage32(Ref);
      ReduceForMatching(Ref);
      AddMatchingNoise(Ref, Random);
    });
    if (Job.Cancelled()) return false;
    // A job that did not run, and was not cancelled, is turned into an exception so the handler
    // below reports it and frees the images.
    if (!Ran) throw std::runtime_error("prepare");
    // The reduced images are moved into the model only after the job has finished.
    ReducedSource = std::move(Source);
    ReducedReference = std::move(Ref);
    return Job.Succeed(ReducedSource.Pixels != nullptr && ReducedReference.Pixels != nullptr);
  } catch (...) {
    PlatformShowMessage("Exception in PrepareSourceImages");
    FreeSourceImages();
    return false;
  }
}

void TColorMatchModel::FreeSourceImages() {
  ReducedSource.Dispose();
  ReducedReference.Dispose();
}

bool TColorMatchModel::PrepareStage(TLutCompileInput& In) {
  TKromelSession& S = *FRoot.Session;
  // In is filled from the session's current preset at the session's LUT size.
  return S.PrepareLutCompile(S.LutSize(), false, In);
}

bool TColorMatchModel::ThroughStage(TImage32& Image, int32_t Stage) {
  TLutCompileInput In;
  // Each call prepares a fresh input. StartMatching instead prepares once, outside its job, and
  // calls StageThrough directly.
  return PrepareStage(In) && StageThrough(In, Image, Stage);
}

bool TColorMatchModel::StageThrough(TLutCompileInput& In, TImage32& Image, int32_t Stage) {
  // All seven LUTs take the input's size; if any SetSize fails, Image is left untouched.
  const int32_t Size = In.Size;
  T3DLut A, B, C, E, R, M1, M2;
  for (T3DLut* L : {&A, &B, &C, &E, &R, &M1, &M2})
    if (!L->SetSize(Size)) return false;
  // A calculator of its own over the copy: the session's stage LUTs and a
  // run under way are left alone.
  TKromelPresetCalculator Calc;
  Calc.SetPreset(In.Preset.get());
  TColorModelPreferences& Settings = In.Settings;
  if (!Calc.CalcLutMaskKey(B, Settings)) return false;
  T3DLut* Source = &B;
  T3DLut* Key = &A;
  T3DLut* Mask = &A;
  // ProcessMask may redirect Source, Key and Mask, which is why they are passed as pointers to
  // locals.
  Calc.ProcessMask(Source, Key, Mask, nullptr, nullptr, Settings);
  // M2 is only requested for stage 2; stage 1 reads M1.
  T3DLut* Step2 = Stage == 2 ? &M2 : nullptr;
  if (!Calc.CalcLutTransform(R, &R, &M1, Step2, &E, &R, &R, &B, &C, &A, Size, Settings, smNone,
                             nullptr))
    return false;
  T3DLut& Lut = Stage == 2 ? M2 : M1;
  // The chosen LUT is converted from the colour model back to profile RGB before it is applied.
  ProcessColorModelConversion(Lut, &Lut, lcsProfileRGB, &Settings);
  TImage32 Out;
  if (!Out.Alloc(Image.Width, Image.Height)) return false;
  // Undithered: the dither draws from the program's shared generator, so
  // the same settings would give different grids from run to run.
  ProcessImage(Lut, Image, Out, false);
  // Each pixel's alpha is carried over from the input image.
  for (int64_t I = 0; I < int64_t(Image.Width) * Image.Height; ++I)
    Out.Pixels[I].BGRA.A = Image.Pixels[I].BGRA.A;
  // Image is replaced only here; any earlier false return leaves it as it was.
  Image = std::move(Out);
  return true;
}

void TColorMatchModel::DrawPlotView(TImage96& Plot, TImage32& View) {
  // Plot is changed in place: its alpha is square-rooted, stretched, and filled with a
  // colour-plane background before the cross is drawn.
  Plot.SqrtAlpha();
  StretchImage64Alpha2(Plot, 0, 65536);
  FillColorPlaneBackground64(Plot, 60, false);
  Plot.MultiplyByAlpha(2);
  DrawCenterCross64(Plot);
  Plot.CopyToImage32(View);
  // Every view pixel is made opaque.
  for (int64_t I = 0; I < int64_t(View.Width) * View.Height; ++I) View.Pixels[I].BGRA.A = 255;
}

void TColorMatchModel::ApplyWhiteBalance() {
  TKromelSession& S = *FRoot.Session;
  // The gains become the preset's white balance in a level 0 step of the open drag.
  Step(0, [&](TKromelPreset& P) {
    S.SetWhiteBalanceFromRGB(P, true, true, Gains[0], Gains[1], Gains[2], -1);
    return true;
  });
}

void TColorMatchModel::StartMatching() {
  // Nothing is measured until PrepareSourceImages has produced both images.
  if (ReducedSource.Pixels == nullptr || ReducedReference.Pixels == nullptr) return;
  TKromelSession& S = *FRoot.Session;
  const bool Similar = SimilarImages.State;
  // When the matched source is shown, ShowMatchedSourceView draws the source view instead and this
  // run leaves it alone.
  const bool DrawSource = !ShowMatchedSource;
  // The degrade curves get three smoothing passes unless Similar images is on.
  const int32_t Passes = Similar ? 0 : 3;
  const int32_t Method = DegradeMethod.SelectorPosition;
  const int32_t Levels = DegradeLevels(S.Preferences());
  const float DegradeAmount = Position(mcDegradeReference);
  // The images are worked on in short jobs: the window paints meanwhile and
  // the user's input waits. The views the dialog shows are replaced here
  // after the jobs, and a stage that failed is reported here.
  std::vector<std::string> Failed;
  // Stage runs Fn and records Message if it throws, so one failing stage does not stop the rest.
  // Its result tells whether Fn finished.
  const auto Stage = [&Failed](const char* Message, const auto& Fn) {
    try {
      Fn();
      return true;
    } catch (...) {
      Failed.emplace_back(Message);
      return false;
    }
  };
  TImage32 Src, Degraded;
  uint32_t SrcNeutral = 0, RefNeutral = 0;
  bool Balanced = true;
  S.RunShortJob([&] {
    // 1.0: the degrade curves of the reference.
    Stage("Exception in StartMatching 1.0", [&] {
      CopyImage(Src, ReducedSource);
      // The source neutral is taken from the plain reduced source, before any stage.
      SrcNeutral = MatchColourToBGRA(CalcNeutralAverageColor(Src, 128));
      CopyImage(Degraded, ReducedReference);
      // The extraction filters its image: a copy keeps the view clean.
      TImage32 Work;
      CopyImage(Work, Degraded);
      // The extracted curves are kept in DegradeR/G/B; the later stages and DoMatching's RGB
      // curves both use them.
      ExtractCurvesFromImage(Work, &DegradeR, &DegradeG, &DegradeB, Method, true, Levels);
    });
    // 1.01: the reference's neutral for the white balance.
    if (!Similar)
      Balanced = Stage("Exception in StartMatching 1.01", [&] {
        for (int32_t P = 0; P < Passes; ++P)
          for (TEnvelopeDots* C : {&DegradeR, &DegradeG, &DegradeB}) C->SmoothXY();
        // The reference is degraded by its own curves, applied at the Degrade ref. amount.
        ApplyCurvesToImage32(Degraded, DegradeR, DegradeG, DegradeB, DegradeAmount);
        RefNeutral = MatchColourToBGRA(CalcNeutralAverageColor(Degraded, 128));
      });
  });
  // 1.01: the white balance.
  if (Balanced)
    Stage("Exception in StartMatching 1.01", [&] {
      // With Similar images the reference stays (1, 1, 1), so the gains depend on the source
      // neutral alone.
      std::array<float, 3> Ref{1, 1, 1}, SrcRGB{};
      if (!Similar) FRoot.Basic->GetWhiteBalanceSourceRGB(RefNeutral, Ref[0], Ref[1], Ref[2], false);
      FRoot.Basic->GetWhiteBalanceSourceRGB(SrcNeutral, SrcRGB[0], SrcRGB[1], SrcRGB[2], true);
      // The exponent is twice the bar's position: the default 100 of 0..200 gives 1, and 0 gives
      // unit gains.
      Gains = MatchWhiteBalanceGains(SrcRGB, Ref, 2 * Position(mcWhiteBalance), NeutralWhiteBalance);
      // The white balance is written before PrepareStage below, so the source at stage 1 already
      // carries it.
      ApplyWhiteBalance();
    });
  // What the second job reads of the preset and the controls.
  TLutCompileInput In;
  // PrepareStage reads the preset outside the job; a failure throws so that Stage reports it and
  // skips stage 1.1.
  const bool Prepared = Stage("Exception in StartMatching 1.1", [&] {
    if (!PrepareStage(In)) throw std::runtime_error("stage");
  });
  Stage("Exception in StartMatching 1.3", [&] {
    // LumRange 90 gives Low 5 and High 95. Mid comes from the main window's shadows/highlights
    // balance bar when it is found, otherwise 50.
    Low = float(100 - LumRange.Position) * 0.5f;
    High = 100 - Low;
    Mid = 50;
    if (auto* Bar = S.Controls.Get<TScrollBarControl>("ShadowsHighlightsBalanceScrollBar"))
      Mid = Bar->GetControllerValueS() * 100;
  });
  TImage32 SourceView, ReferenceView;
  S.RunShortJob([&] {
    // 1.1: the source as the A/B grid will see it.
    if (Prepared)
      Stage("Exception in StartMatching 1.1", [&] {
        // On failure Src stays the plain reduced source, and the plots below use that.
        if (!StageThrough(In, Src, 1)) throw std::runtime_error("stage");
      });
    // 1.2: similar images: the reference taken to the look of the source.
    if (Similar)
      Stage("Exception in StartMatching 1.2", [&] {
        TEnvelopeDots SR, SG, SB;
        TImage32 Work;
        CopyImage(Work, Src);
        // For similar images the reference curves are transposed, applied to the source's curves,
        // copied back and transposed again. The composed curves then degrade the reference, which
        // stage 1.01 left undegraded.
        if (ExtractCurvesFromImage(Work, &SR, &SG, &SB, Method, true, Levels)) {
          for (TEnvelopeDots* C : {&DegradeR, &DegradeG, &DegradeB}) C->Transpose();
          SR.ApplyCurve(&DegradeR);
          SG.ApplyCurve(&DegradeG);
          SB.ApplyCurve(&DegradeB);
          DegradeR.CopyFrom(&SR);
          DegradeG.CopyFrom(&SG);
          DegradeB.CopyFrom(&SB);
          for (TEnvelopeDots* C : {&DegradeR, &DegradeG, &DegradeB}) C->Transpose();
          ApplyCurvesToImage32(Degraded, DegradeR, DegradeG, DegradeB, DegradeAmount);
        }
      });
    // 1.3: the grading curves.
    Stage("Exception in StartMatching 1.3", [&] {
      // The degrade curves are transposed here; DoMatching copies them in this form into the RGB
      // curves.
      for (TEnvelopeDots* C : {&DegradeR, &DegradeG, &DegradeB}) C->Transpose();
    });
    // 1.4: the distributions.
    Stage("Exception in StartMatching", [&] {
      // P[0] and P[1] hold the source and the reference; P[2] and P[3] hold their shadows when
      // Double is on.
      TImage96 P[4];
      for (TImage96& Plot : P) {
        if (!Plot.Alloc(MatchPlotSize, MatchPlotSize)) throw std::bad_alloc();
        Plot.Clear();
      }
      // The same scale as in ShowMatchedSourceView, so the source views drawn by either method can
      // be compared.
      const float Scale = 0.5f * MatchPlotSize / 105;
      const auto Plot = [&](const TImage32& Image, TImage96& Into, float Lo, float Hi) {
        PlotColorDistributionLUT(Image, Into, nullptr, Lo, Hi, 64, 64, Scale, Scale);
      };
      SourceProfile.SetCount(MatchHueBins);
      ReferenceProfile.SetCount(MatchHueBins);
      const auto Profile = [](TImage96& Plot, TColorMatchingProfile& Into) {
        CalcHueDistributionForMatching(Plot, Into.HueAmount.S, Into.Saturation.S, Into.Luminance.S);
      };
      // Double splits the lightness range at Mid: highlights run from Mid to High and shadows from
      // Low to Mid (50..95 and 5..50 by default).
      const bool Two = Double.State;
      if (Two) {
        Plot(Src, P[0], Mid, High);
        Plot(Degraded, P[1], Mid, High);
        Plot(Src, P[2], Low, Mid);
        Plot(Degraded, P[3], Low, Mid);
        for (TImage96& Q : P) StretchImage64Alpha2(Q, 128, 65536);
        Profile(P[0], SourceProfile.Highlights);
        Profile(P[1], ReferenceProfile.Highlights);
        Profile(P[2], SourceProfile.Shadows);
        Profile(P[3], ReferenceProfile.Shadows);
      } else {
        Plot(Src, P[0], Low, High);
        Plot(Degraded, P[1], Low, High);
        // Only on the reference, the sample at (64, 64), the point passed as the centre to
        // PlotColorDistributionLUT, has its alpha cut to a sixteenth before stretching.
        P[1].Row(64)[64].A = uint16_t(P[1].Row(64)[64].A >> 4);
        StretchImage64Alpha2(P[0], 128, 65536);
        StretchImage64Alpha2(P[1], 128, 65536);
        Profile(P[0], SourceProfile.Highlights);
        Profile(P[1], ReferenceProfile.Highlights);
        // With one range, the shadow saturations are emptied.
        SourceProfile.Shadows.Saturation.S.Clear();
        ReferenceProfile.Shadows.Saturation.S.Clear();
      }
      if (Two) {
        // After the profiles are taken, the shadow alphas are added to the highlight plots, so
        // each view shows both ranges.
        P[0].AddAlphaFrom(0, 0, P[2]);
        P[1].AddAlphaFrom(0, 0, P[3]);
      }
      DrawPlotView(P[1], ReferenceView);
      if (DrawSource) DrawPlotView(P[0], SourceView);
      // Both distributions are read from the stage-1 source and the degraded reference; Src is no
      // longer needed after this.
      CalcLightnessChromaDistribution(Src, SourceLightness.S, SourceChroma.S, nullptr);
      CalcLightnessChromaDistribution(Degraded, ReferenceLightness.S, ReferenceChroma.S, nullptr);
      Src.Dispose();
      // The counts are set back to MatchHueBins after the calculators have filled the samples.
      SourceProfile.SetCount(MatchHueBins);
      ReferenceProfile.SetCount(MatchHueBins);
      TSample32* Sat[4] = {&SourceProfile.Highlights.Saturation.S,
                           &ReferenceProfile.Highlights.Saturation.S,
                           &SourceProfile.Shadows.Saturation.S, &ReferenceProfile.Shadows.Saturation.S};
      TSample32* Amount[4] = {&SourceProfile.Highlights.HueAmount.S,
                              &ReferenceProfile.Highlights.HueAmount.S,
                              &SourceProfile.Shadows.HueAmount.S, &ReferenceProfile.Shadows.HueAmount.S};
      // Smoothing is switched by ToggleSmoothing.
      if (Smoothing) {
        for (TSample32* B : Sat) FilterMaxWindow3Loop(*B);
        for (TSample32* B : Sat) Filter181Loop(*B);
        for (TSample32* B : Amount) Filter181Loop(*B);
      }
      for (TSample32* B : Amount) B->Normalize();
      // Each histogram is box-filtered twice in place, so the histograms drawn later are smoothed
      // too. The copy is integrated and normalized into the cumulative curve MatchLuminanceCurve
      // reads.
      const auto Cumulate = [](TMatchSample& Histogram, TMatchSample& Cumulative) {
        FilterBox5(Histogram.S);
        FilterBox5(Histogram.S);
        Cumulative.CopyFrom(Histogram);
        Cumulative.S.Integrate();
        Cumulative.S.Normalize();
      };
      Cumulate(SourceLightness, SourceCumulative);
      Cumulate(ReferenceLightness, ReferenceCumulative);
    });
  });
  // The views, each as one step.
  if (Degraded.Pixels != nullptr) DegradedReference = std::move(Degraded);
  if (ReferenceView.Pixels != nullptr) ReferenceDistribution = std::move(ReferenceView);
  if (SourceView.Pixels != nullptr) SourceDistribution = std::move(SourceView);
  Stage("Exception in StartMatching", [&] { DrawLuminanceHistograms(); });
  // Messages are shown only after both jobs; two stages that fail with the same text show it
  // twice.
  for (const std::string& Message : Failed) PlatformShowMessage(Message);
}

void TColorMatchModel::DoMatching() {
  // Index records how far matching got, for the exception message.
  int32_t Index = 0;
  try {
    const float HueAmt = Position(mcHue), SatAmt = Position(mcSaturation),
                LumAmt = Position(mcLuminance);
    const int32_t Method = HueMethod.SelectorPosition;
    const bool Two = Double.State;
    const bool Preview = PreviewLockedHues.State;
    const TMatchLock Lock = MatchLockOf(Position(mcLockedHue), Position(mcLockedRange));
    // The raw Area value (10..100) is used by Hue Redistribute; its 0..1 position is used by
    // Nearest.
    const float AreaValue = float(Area.Position), AreaPos = Position(mcArea);
    SourceHues.Fill(0x282828);
    ReferenceHues.Fill(0x282828);
    TKromelSession& S = *FRoot.Session;
    TSessionPresets& Presets = *FRoot.Presets;
    // One extra bin holds a copy of bin 0, so reads just past the last hue see the start of the
    // circle.
    SourceProfile.SetCount(MatchHueBins + 1);
    ReferenceProfile.SetCount(MatchHueBins + 1);
    for (TColorMatchingProfile* P : std::initializer_list<TColorMatchingProfile*>{&SourceProfile.Highlights, &SourceProfile.Shadows,
                                     &ReferenceProfile.Highlights, &ReferenceProfile.Shadows})
      P->HueAmount[MatchHueBins] = P->HueAmount[0];

    // BuildGrid works on copies in the member samples, so the profiles StartMatching left survive
    // for the next run.
    const auto BuildGrid = [&](T2DEnvelopeDots& G, TColorMatchingProfile& Src,
                               TColorMatchingProfile& Ref, bool First) {
      SourceHue.CopyFrom(Src.HueAmount);
      ReferenceHue.CopyFrom(Ref.HueAmount);
      SourceSat.CopyFrom(Src.Saturation);
      ReferenceSat.CopyFrom(Ref.Saturation);
      for (TMatchSample* H : {&SourceHue, &ReferenceHue}) {
        TSample32& B = H->S;
        // Hue Redistribute scales amounts by 100 / Area and clamps them to -1..1: at Area 70, 0.5
        // becomes 0.714. Nearest normalizes, then subtracts 0.4 * position + 0.01 with a floor of
        // 0: Area 70 is position 0.667, which subtracts 0.277.
        if (Method == 0) {
          for (int64_t I = 0; I < B.Count; ++I)
            B.Data[I] = std::clamp(B.Data[I] * 100 / AreaValue, -1.0f, 1.0f);
        } else {
          B.Normalize();
          for (int64_t I = 0; I < B.Count; ++I)
            B.Data[I] = std::max(0.0f, B.Data[I] - (0.4f * AreaPos + 0.01f));
        }
      }
      // The hue scales are drawn from the highlights alone, before the lock emphasis and smoothing
      // change the samples.
      if (First) {
        DrawHuesScale(SourceHues, SourceHue.S, SourceSat.S, Src.Luminance.S);
        DrawHuesScale(ReferenceHues, ReferenceHue.S, ReferenceSat.S, Ref.Luminance.S);
      }
      AddLockEmphasis(SourceHue.S, Lock);
      AddLockEmphasis(ReferenceHue.S, Lock);
      if (Smoothing) {
        Filter181Loop(SourceHue.S);
        Filter181Loop(ReferenceHue.S);
      }
      float RefOffset = 0;
      // Hue Redistribute turns both samples into cumulative curves. The source is shifted so that
      // its value at the lock bin equals Lock.Hue; the reference keeps that shift in RefOffset.
      // The locked hue then maps onto itself.
      if (Method == 0) {
        const float At = float(MatchHueBins) * Lock.Hue;
        SourceHue.S.Integrate();
        SourceHue.S.Normalize();
        SourceHue.S.AddConstant(Lock.Hue - SourceHue.S.ValueAt(At));
        ReferenceHue.S.Integrate();
        ReferenceHue.S.Normalize();
        RefOffset = Lock.Hue - ReferenceHue.S.ValueAt(At);
      }
      // The counts drop back to MatchHueBins, removing the wrap bin.
      SourceHue.SetCount(MatchHueBins);
      ReferenceHue.SetCount(MatchHueBins);
      SourceSat.SetCount(MatchHueBins);
      ReferenceSat.SetCount(MatchHueBins);
      const int32_t Sectors = G.Cols();
      // Only the last row of each column is set; a grid without rows skips the loop.
      const int32_t Rim = G.Rows() - 1;
      const auto L = [&](float V) { return ReferenceHue.S.InverseLookup(V); };
      const auto A = [&](int32_t X) { return ReferenceHue.S.AverageRangeWrapped(X, 4); };
      for (int32_t C = 0; C < Sectors && Rim >= 0; ++C) {
        Index = C;
        const float H = float(C) / float(Sectors);
        const float LockW = SectorLock(H, Lock);
        float Tau = H;
        if (Method == 0) {
          // The source's cumulative value around the sector is inverted through the reference's.
          // Values outside 0..1 are wrapped by one turn, and the resulting hue is shifted back by
          // that turn.
          const float V = SourceHue.S.AverageRangeUnwrapped(4 * C - 2, 5);
          const float U = V - RefOffset;
          const float D = float(MatchHueBins + 1);
          if (U < 0)
            Tau = L(U + 1) / D - 1;
          else if (U >= 1)
            Tau = L(U - 1) / D + 1;
          else
            Tau = L(U) / D;
        } else {
          const int32_t B = Round(double(MatchHueBins) * H);
          int32_t I = -1;
          while (A(B + I + 1) <= A(B + I) && I < MatchHueBins) ++I;
          while (A(B + I + 1) > A(B + I) && I < MatchHueBins) ++I;
          int32_t J = -1;
          while (A(B - J - 1) <= A(B - J) && J < MatchHueBins) ++J;
          while (A(B - J - 1) > A(B - J) && J < MatchHueBins) ++J;
          if (I >= MatchHueBins) I = 0;
          if (J >= MatchHueBins) J = 0;
          Tau = I < J ? H + float(I) / MatchHueBins : H - float(J) / MatchHueBins;
        }
        // The Hue amount scales the shift: 0 keeps Tau = H and rotates nothing.
        Tau = H - (H - Tau) * HueAmt;
        // The lock weight damps the rotation, and a fully locked sector does not turn.
        G.Dots[size_t(C)][size_t(Rim)].Rotate(TwoPi * (H - Tau) * (1 - LockW));
        // The reference saturation is averaged over five bins starting two before the bin of the
        // target hue Tau; the source's is taken at the sector's own bins.
        const float RS = ReferenceSat.S.AverageRangeWrapped(
            Round(double(Frac(Tau)) * MatchHueBins - 2), 5);
        const float SS = SourceSat.S.AverageRangeWrapped(4 * C - 2, 5);
        const float F = SaturationFactor(RS, SS, SatAmt);
        // Locked sectors scale toward 1: LockW 1 with F 0.75 gives 0.875, while LockW 0 gives F.
        G.SetSectorScale(C, 0.5f * LockW + (1 - 0.5f * LockW) * F);
        // The preview marks sectors within Width of the locked hue with 1270 and all others with
        // -1270.
        if (Preview) {
          const bool In = AngleInRange(TwoPi * H, TwoPi * (Lock.Hue - Lock.Width),
                                       TwoPi * (Lock.Hue + Lock.Width));
          G.SetSectorSaturation(C, In ? 1270 : -1270, F);
        }
      }
      // Dots inside the rim were not set by the loop and are filled in from the rim and the
      // defaults.
      G.InterpolateUntouchedDots();
    };

    Step(2, [&](TKromelPreset& P) {
      TABGridAdjustments& AB = *P.ABGrid;
      AB.Double->SetValue(Two ? 1 : 0);
      // The shape follows MatchSectors and the current model's scale, read atomically.
      const TABGridShape Shape = ABGridShapeOf(MatchSectors, true, ColorModelScale.load());
      for (T2DEnvelopeDots* G : std::initializer_list<T2DEnvelopeDots*>{&AB.Highlights->Grid, &AB.Shadows->Grid}) {
        // The grid starts again from its defaults: the old dots are not
        // carried over into the new shape (Resize would, at a high cost).
        if (G->Cols() != Shape.Cols || G->Rows() != Shape.Rows) {
          // The ranges are set symmetrically at plus and minus Range; SatInt32 bounds the negated
          // value to int32.
          if (Shape.Range != 0) {
            const int32_t Lo = SatInt32(-int64_t(Shape.Range));
            G->SetRanges(Lo, Lo, Shape.Range, Shape.Range);
          }
          G->SetSize(std::max(Shape.Cols, 1), std::max(Shape.Rows, 1));
        }
        // Every run starts each grid from its circular defaults, and the selection is reset to all
        // false at the grid's size.
        G->InitializeCircular(true);
        G->SavedSelection.assign(size_t(G->Cols()), std::vector<bool>(size_t(G->Rows()), false));
      }
      // The preset's grid shape and grid size choices are set to fixed items.
      Presets.ABGridShapeItem = 1;
      Presets.GridSizeItem = 7;
      BuildGrid(AB.Highlights->Grid, SourceProfile.Highlights, ReferenceProfile.Highlights, true);
      // The shadows grid is only built with Double; otherwise it keeps the defaults set above.
      if (Two)
        BuildGrid(AB.Shadows->Grid, SourceProfile.Shadows, ReferenceProfile.Shadows, false);
      AB.Highlights->Grid.DoChange();
      AB.Shadows->Grid.DoChange();
      // From here on, the exception message reports 31 rather than a sector.
      Index = 31;
      // The grading curves and the Luminance curve.
      P.RGBCurves->Red->Curve.CopyFrom(&DegradeR);
      P.RGBCurves->Green->Curve.CopyFrom(&DegradeG);
      P.RGBCurves->Blue->Curve.CopyFrom(&DegradeB);
      MatchLuminanceCurve(P.ModelCurves->Luminance->Curve, SourceCumulative.S,
                          ReferenceCumulative.S, LumAmt);
      // Two pages of the same group are switched in this order, and the second stays selected.
      SetButtonSwitch(S, "PagesRadioGroup", 2);
      SetButtonSwitch(S, "PagesRadioGroup", 4);
      SetButtonSwitch(S, "SatLumRadioGroup", 0);
      SetButtonSwitch(S, "CurvesMRGBRadioGroup", 1);
      // The grading depth is the bar's 0..1 position over 0..200; the default 0 gives 0.
      if (TController* Depth = S.Controls.Find("CurvesRGBDepthGlyphScrollBar"))
        Depth->SetControllerValueS(Position(mcCurvesGrading));
      return true;
    });
    // These flags make the main window recompute the views this step changed.
    S.Dirty.ABDistributionDirty = S.Dirty.CurvesHistogramsDirty = S.Dirty.SignalPathDirty = true;
    // The matched source view is redrawn after the preset holds the new grid and curves.
    if (ShowMatchedSource) ShowMatchedSourceView();
  } catch (...) {
    PlatformShowMessage("Exception in DoMatching, I=" + std::to_string(Index) +
                        ", MHV=" + std::to_string(MatchSectors));
  }
}

// The reduced source goes through stage 2 of the preset just written. Any failure leaves
// SourceDistribution as it was. Low and High come from the last StartMatching.
void TColorMatchModel::ShowMatchedSourceView() {
  TImage32 Src;
  CopyImage(Src, ReducedSource);
  if (!ThroughStage(Src, 2)) return;
  TImage96 Plot;
  if (!Plot.Alloc(MatchPlotSize, MatchPlotSize)) return;
  Plot.Clear();
  const float Scale = 0.5f * MatchPlotSize / 105;
  PlotColorDistributionLUT(Src, Plot, nullptr, Low, High, 64, 64, Scale, Scale);
  StretchImage64Alpha2(Plot, 128, 65536);
  DrawPlotView(Plot, SourceDistribution);
}

void TColorMatchModel::MakeHueScale() {
  try {
    // Each column is the current model's colour at lightness 50 and chroma 100 at hue T. T runs
    // from 0 to 1 inclusive, so the first and last columns show the same hue.
    const TVariableToRGBSingleProc Inverse = CurrentModelToRGB.load();
    const int32_t W = HueScale.Width;
    for (int32_t X = 0; X < W; ++X) {
      const float T = float(X) / float(std::max(1, W - 1));
      float R = 0, G = 0, B = 0;
      Inverse(50, 100 * std::cos(TwoPi * T), 100 * std::sin(TwoPi * T), R, G, B);
      const auto Byte = [](float V) { return uint32_t(std::clamp(Round(double(V) * 255), 0, 255)); };
      // Each channel is rounded and clamped to 0..255 and packed opaque with red in bits 16..23,
      // then written to every row of the column.
      const uint32_t Colour = 0xFF000000u | (Byte(R) << 16) | (Byte(G) << 8) | Byte(B);
      for (int32_t Y = 0; Y < HueScale.Height; ++Y)
        reinterpret_cast<uint32_t&>(HueScale.Row(Y)[X]) = Colour;
    }
  } catch (...) {
    PlatformShowMessage("Exception in MakeHueScale");
  }
}

void TColorMatchModel::DrawLuminanceHistograms() {
  // D is the percentage cut from each end: LumRange 90 gives 5. On a 128-pixel image, columns
  // below 6 and from 121 on are shaded.
  const int32_t D = (100 - LumRange.Position) / 2;
  const auto Draw = [D](const TMatchSample& Histogram, TImage32& Image) {
    const int32_t W = Image.Width, H = Image.Height;
    Image.Fill(0x282828);
    const auto Put = [&](int32_t X, int32_t Y, uint32_t C) {
      reinterpret_cast<uint32_t&>(Image.Row(Y)[X]) = 0xFF000000u | C;
    };
    for (int32_t X = 0; X < W; ++X) {
      const bool Excluded = X < D * W / 100 || X >= (100 - D) * W / 100;
      if (Excluded)
        for (int32_t Y = 0; Y < H; ++Y) Put(X, Y, 0x3F0000u);
    }
    float Peak = 0;
    for (int64_t I = 0; I < Histogram.S.Count; ++I) Peak = std::max(Peak, Histogram[I]);
    // An empty or all-zero histogram leaves only the background and the shaded ends.
    if (Peak <= 0 || Histogram.S.Count < 1) return;
    for (int32_t X = 1; X + 1 < W; ++X) {
      // Columns map onto bins by X * Count / W. Bars are scaled to the peak, which fills H - 1
      // rows, and the first and last columns get no bar.
      const int64_t Bin = int64_t(X) * Histogram.S.Count / W;
      const int32_t Bar = std::clamp(Round(double(Histogram[Bin]) / Peak * (H - 1)), 0, H);
      for (int32_t Y = H - Bar; Y < H; ++Y) Put(X, Y, 0x505050u);
    }
  };
  Draw(SourceLightness, SourceHistogram);
  Draw(ReferenceLightness, ReferenceHistogram);
}

// ---- handlers

void TColorMatchModel::RunAll() {
  // StartMatching must come first: DoMatching reads the profiles, curves and cumulative histograms
  // it leaves behind.
  StartMatching();
  DoMatching();
}

bool TColorMatchModel::Open() {
  TSessionPresets& Presets = *FRoot.Presets;
  // The preset bytes and the unmodified flag are taken before anything changes, for Cancel.
  FOpenedPreset = Presets.PresetBytes();
  FWasUnmodified = FRoot.Session->PresetUnmodified;
  if (!PrepareSourceImages()) {
    FOpenedPreset.clear();
    // A failed preparation leaves the dialog closed with nothing saved.
    return false;
  }
  FOpen = true;
  {
    TRaise Lock(Reentry);
    // The combo follows the preset's colour model silently; Reentry stops Change from acting on
    // it.
    ColorModel.SetSelectorPositionSilent(FRoot.Session->Preset().ColorModel->Value);
  }
  // The first state is the one the dialog opens with, the main window's
  // model included (the list was made before the model was known).
  if (UndoList.Count() == 1) {
    TMemoryStream Stream;
    Registry.SaveValuesToStream(Stream);
    const std::string Bytes = Stream.Bytes();
    UndoList.AddState(Bytes.data(), int32_t(Bytes.size()), "Start");
    UndoList.DeleteState(0);
  }
  MakeHueScale();
  RunAll();
  return true;
}

void TColorMatchModel::Change(int32_t Number, int32_t Value) {
  // Changes made silently under Reentry are ignored here, so setting a control never recurses into
  // matching.
  if (Reentry > 0) return;
  TController* C = Control(Number);
  if (C == nullptr) return;
  {
    TRaise Lock(Reentry);
    if (auto* Bar = dynamic_cast<TScrollBarControl*>(C))
      Bar->SetPositionSilent(Value);
    else if (auto* Combo = dynamic_cast<TComboControl*>(C))
      Combo->SetSelectorPositionSilent(Value);
    else if (auto* Switch = dynamic_cast<TSwitchControl*>(C))
      Switch->SetStateSilent(Value != 0);
  }
  // While closed, only the control's value is stored.
  if (!FOpen) return;
  const auto Started = std::chrono::steady_clock::now();
  switch (Number) {
    // These controls only affect how the grid and curves are built from the existing measurements,
    // so only DoMatching reruns.
    case mcArea:
    case mcLockedHue:
    case mcLockedRange:
    case mcHue:
    case mcSaturation:
    case mcLuminance:
    case mcCurvesGrading:
    case mcHueMethod:
      DoMatching();
      break;
    case mcLumRange:
      DrawLuminanceHistograms();
      RunAll();
      break;
    case mcColorModel:
      // A model change is written to the preset first, so the stages in RunAll see the new model.
      ApplyColorModel();
      RunAll();
      break;
    default:
      RunAll();
      break;
  }
  const int64_t Ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - Started)
                         .count();
  // The duration of this single change is stored, and the count is set to 1.
  FRoot.Session->MatchTimeTotal = Ms;
  FRoot.Session->MatchCount = 1;
}

void TColorMatchModel::ApplyColorModel() {
  // The colour model is set both in the running program and in the preset, in a level 0 step. All
  // views are marked dirty, and the hue scale is rebuilt for the new model.
  Step(0, [&](TKromelPreset& P) {
    SetColorModel(ColorModel.SelectorPosition);
    P.ColorModel->SetValue(ColorModel.SelectorPosition);
    return true;
  });
  FRoot.Session->Dirty.SetAll();
  MakeHueScale();
}

void TColorMatchModel::ChangeEnd(int32_t Number) {
  // Unknown numbers have no caption and add no state.
  const std::string Caption = StepCaption(Number);
  if (!Caption.empty()) AddUndoState(Caption);
}

void TColorMatchModel::SetPreviewLockedHues(bool On) {
  PreviewLockedHues.SetStateSilent(On);
  // DoMatching reruns so the sector saturation marks appear or disappear.
  if (FOpen) DoMatching();
}

void TColorMatchModel::Reset() {
  try {
    {
      TRaise Lock(Reentry);
      // Double and both methods go back to their first choice and the listed bars to ResetValue,
      // while Similar images and the colour model stay. No undo state is added here.
      Double.SetStateSilent(false);
      HueMethod.SetSelectorPositionSilent(0);
      DegradeMethod.SetSelectorPositionSilent(0);
      for (int32_t N : {mcDegradeReference, mcLumRange, mcArea, mcWhiteBalance, mcLockedHue,
                        mcLockedRange, mcHue, mcSaturation, mcLuminance, mcCurvesGrading})
        static_cast<TScrollBarControl*>(Control(N))->SetPositionSilent(ResetValue(N));
    }
    if (FOpen) RunAll();
  } catch (...) {
    PlatformShowMessage("Exception in ColorMatchResetButtonClick");
  }
}

void TColorMatchModel::ResetToZero() {
  {
    TRaise Lock(Reentry);
    // Only the five amount bars go to 0; Reset instead puts all bars back.
    for (int32_t N : {mcWhiteBalance, mcHue, mcSaturation, mcLuminance, mcCurvesGrading})
      static_cast<TScrollBarControl*>(Control(N))->SetPositionSilent(0);
  }
  if (FOpen) RunAll();
  // The state is saved after the run, holding the zeroed values.
  AddUndoState(_("Reset to zero"));
}

void TColorMatchModel::AddUndoState(const std::string& Caption) {
  TMemoryStream Stream;
  // The state is every registered control's value as one stream.
  Registry.SaveValuesToStream(Stream);
  const std::string Bytes = Stream.Bytes();
  UndoList.AddState(Bytes.data(), int32_t(Bytes.size()), Caption);
}

bool TColorMatchModel::UndoStep() { return StepThroughUndo(true); }

bool TColorMatchModel::RedoStep() { return StepThroughUndo(false); }

bool TColorMatchModel::StepThroughUndo(bool Back) {
  TMemoryStream Stream;
  std::string Caption;
  // When there is nothing to undo or redo, PopupText tells why and no control changes.
  if (!(Back ? UndoList.Undo(Stream, Caption) : UndoList.Redo(Stream, Caption))) {
    PopupText = Back ? _("No undo steps available") : _("No redo steps available");
    return false;
  }
  // The stream is rewound before loading.
  Stream.SetPosition(0);
  bool Loaded = false;
  {
    TRaise Lock(Reentry);
    // Loading sets many controls, so it runs under Reentry to keep Change from rematching once per
    // control.
    Loaded = Registry.LoadValuesFromStream(Stream);
  }
  if (!Loaded || !FOpen) return Loaded;
  // The model a state holds is the grade's too, as when it was chosen.
  if (ColorModel.SelectorPosition != FRoot.Session->Preset().ColorModel->Value) ApplyColorModel();
  RunAll();
  return Loaded;
}

void TColorMatchModel::ToggleSmoothing() {
  Smoothing = !Smoothing;
  if (FOpen) RunAll();
}

void TColorMatchModel::ToggleShowMatchedSource() {
  ShowMatchedSource = !ShowMatchedSource;
  if (FOpen) RunAll();
}

// LoadAdjacent receives !Next. The reduced images are freed first and prepared again for the
// loaded reference. RunAll does nothing if that preparation failed, and the result is the load's.
bool TColorMatchModel::StepReference(bool Next) {
  if (!FOpen) return false;
  FreeSourceImages();
  const bool Loaded = FRoot.Reference->LoadAdjacent(!Next);
  PrepareSourceImages();
  RunAll();
  return Loaded;
}

void TColorMatchModel::Accept() {
  if (!FOpen) return;
  // The preview marks are taken out of the grid before it is baked.
  if (PreviewLockedHues.State) {
    PreviewLockedHues.SetStateSilent(false);
    DoMatching();
  }
  // FOpen is cleared before the last step, so nothing else reruns matching.
  FOpen = false;
  Step(2, [](TKromelPreset& P) {
    // Only the highlights grid is baked.
    P.ABGrid->Highlights->Grid.BakeInterpolation();
    return true;
  });
  // The drag ends with this caption, which keeps the match as one change.
  FDrag.End(_("Match colors to reference"));
  FOpenedPreset.clear();
  FreeSourceImages();
  DegradedReference.Dispose();
}

bool TColorMatchModel::Step(int32_t Level, const std::function<bool(TKromelPreset&)>& Change) {
  // The first step begins the drag at its own level; later steps reuse that drag and pass their
  // own level to Step.
  if (!FDrag.Active()) FDrag = FRoot.Presets->BeginDrag(Level);
  return FDrag.Step(Change, Level);
}

void RestoreOpenedPreset(TSessionRoot& Root, const std::string& Opened, bool WasUnmodified) {
  TSessionPresets& Presets = *Root.Presets;
  TKromelSession& S = *Root.Session;
  // The bytes saved at opening are restored as a step captioned "Cancel preset".
  Presets.RestorePreset(Opened, "Cancel preset");
  // A preset that was unmodified at opening is marked unmodified again, and each view updates its
  // caption.
  if (WasUnmodified && !S.PresetUnmodified) {
    S.PresetUnmodified = true;
    S.Notify([](TSessionView& V) { V.UpdateCaption(); });
  }
}

void TColorMatchModel::Cancel() {
  if (!FOpen) return;
  FOpen = false;
  // The preset goes back to its bytes at opening below, not to the last step.
  FDrag.End({});
  RestoreOpenedPreset(FRoot, FOpenedPreset, FWasUnmodified);
  FOpenedPreset.clear();
  FreeSourceImages();
  DegradedReference.Dispose();
}

}  // namespace kromel
