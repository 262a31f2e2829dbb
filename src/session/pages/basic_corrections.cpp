#include "session/pages/basic_corrections.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "analysis/colour_readouts.h"
#include "analysis/image_histograms.h"
#include "colour/channel_mixer.h"
#include "colour/log_curves.h"
#include "colour/log_gamma.h"
#include "engine/basic_adjustments.h"
#include "engine/channel_mixer_unit.h"
#include "engine/kromel_preset.h"
#include "engine/log_decoder.h"
#include "engine/preset_snapshot.h"
#include "engine/lut_procedures.h"
#include "images/image32.h"
#include "lut/lut.h"
#include "lut/lut1d.h"
#include "lut/lut_apply.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/session_core.h"
#include "session/session_presets.h"
#include "session/session_swatches.h"

namespace kromel {

float TemperatureGainOf(float Position) { return std::exp2((Position - 0.5f) * 4.6f); }
float TintGainOf(float Position) { return std::exp2((Position - 0.5f) * 2.4f); }
float ExposureGainOf(float Position) { return std::exp2(Position * 10 - 5); }

namespace {

// A measured channel a white balance can divide by (NaN and infinity
// cannot).
bool Measurable(float V) { return std::isfinite(V) && V >= 0.001f; }

// Each channel of each pixel becomes the least of it and its four
// neighbours': lone bright pixels go, larger areas shrink by one pixel.
void MinimumOfNeighbours(TImage32& Image) {
  const int32_t W = Image.Width, H = Image.Height;
  if (W <= 0 || H <= 0) return;
  const std::vector<TVPixel32> Source(Image.Pixels, Image.Pixels + Image.Size);
  auto At = [&](int32_t X, int32_t Y) -> const TBGRAPixel32& {
    return Source[size_t(int64_t(Y) * W + X)].BGRA;
  };
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X) {
      TBGRAPixel32& Out = Image.Pixels[int64_t(Y) * W + X].BGRA;
      for (const auto [DX, DY] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        const int32_t NX = X + DX, NY = Y + DY;
        if (NX < 0 || NX >= W || NY < 0 || NY >= H) continue;
        const TBGRAPixel32& N = At(NX, NY);
        Out.R = std::min(Out.R, N.R);
        Out.G = std::min(Out.G, N.G);
        Out.B = std::min(Out.B, N.B);
      }
    }
}

}  // namespace

namespace {

// The input log list's last two items: "Custom" and "Load Custom 1DLUT".
constexpr int32_t CustomItem = LogIndexCustom, LoadCustomItem = LogProfileCount;

}  // namespace

TBasicCorrections::TBasicCorrections(TPageContext& Context)
    : TControlListener(Context.Session.ControlListeners),
      Context(Context),
      FInputLog(Context.Session.Controls.Get<TSwitchControl>("InputLogComboBox")),
      FOutputLog(Context.Session.Controls.Get<TSwitchControl>("OutputLogComboBox")) {}

bool TBasicCorrections::ControlChanging(TController& Control, TControlEvent Event, bool User) {
  if (Event != TControlEvent::Change || (&Control != FInputLog && &Control != FOutputLog)) return true;
  // "Load Custom 1DLUT" is no curve: it asks for one and leaves "Custom"
  // chosen, one step in all.
  if (&Control == FInputLog && Control.GetControllerValue() == LoadCustomItem) {
    if (User) LoadCustomInputLut(AskCustomInputLut ? AskCustomInputLut() : std::string());
    return false;
  }
  // The log curves decode the input the mask keys on.
  Context.Session.MaskChanged();
  return true;
}

namespace {

// The colour through the log decoder and the basic unit of Work (a work
// copy of the preset, whose run-time fields this sets).
void ThroughStages(TKromelPreset& Work, const TColorModelPreferences& Preferences, float& R,
                   float& G, float& B, int32_t Levels, bool Neutral) {
  TKromelPreset& P = Work;
  T3DLut Lut;
  if (!P.LogDecoder || !P.Basic || !Lut.SetSize(Levels)) return;
  Lut.SetDefault();
  TColorModelPreferences Settings = Preferences;
  P.LogDecoder->Process(&Lut, &Lut, Settings);
  TBasicAdjustments& Basic = *P.Basic;
  Basic.OffsetR = Basic.OffsetG = Basic.OffsetB = 0;
  Basic.NoWhiteBalance = Basic.NoExposure = Neutral;
  Basic.Process(&Lut, &Lut, Settings);
  Basic.NoWhiteBalance = Basic.NoExposure = false;
  TBGRAPixel128 Out{};
  ProcessRGBToBGRA128(Lut, Out, R, G, B);
  R = Out.R;
  G = Out.G;
  B = Out.B;
}

}  // namespace

void ThroughInputStages(TKromelSession& Session, float& R, float& G, float& B, int32_t Levels,
                        bool Neutral) {
  TKromelPreset Work;
  if (!CopyPresetStateWithoutLut(Session.Preset(), Work)) return;
  ThroughStages(Work, Session.Pipeline().Settings, R, G, B, Levels, Neutral);
}

void TBasicCorrections::GetWhiteBalanceSourceRGB(uint32_t Color, float& R, float& G, float& B,
                                                 bool ThroughInput) const {
  R = float((Color >> 16) & 255) / 255;
  G = float((Color >> 8) & 255) / 255;
  B = float(Color & 255) / 255;
  if (ThroughInput) {
    ThroughInputStages(Context.Session, R, G, B, 25, true);
    return;
  }
  const auto Space = TImageProfile(Context.ImageColorSpace ? Context.ImageColorSpace() : 0);
  R = GammaToLinearByProfile(Space, R);
  G = GammaToLinearByProfile(Space, G);
  B = GammaToLinearByProfile(Space, B);
}

namespace {

// M: the preset's mixer matrix with the input gains a white balance pick
// leaves there taken out (every row then sums to 1, so greys stay grey
// through it); the identity when the mixer is off. True when there were
// gains to take out.
bool MixerWithoutBalance(const TKromelPreset& P, TChannelMixerParams& M) {
  ChannelMixerSetDefault(M);
  if (P.ChannelMixer == nullptr || P.ChannelMixer->Enabled->Value <= 0) return false;
  P.ChannelMixer->GetMatrix(M);
  float Gain[3] = {-1, -1, -1};
  ChannelMixerWhiteBalance(M, Gain[0], Gain[1], Gain[2]);
  return std::any_of(Gain, Gain + 3, [](float V) { return V > 0 && std::fabs(V - 1) > 1e-4f; });
}

bool MixerOn(const TKromelPreset& P) {
  return P.ChannelMixer != nullptr && P.ChannelMixer->Enabled->Value > 0;
}

// The mixer's matrix as stored: X, Y and Z of its grid's three dots (false
// without them).
bool MixerDots(const TKromelPreset& P, std::array<int32_t, 9>& Dots) {
  if (P.ChannelMixer == nullptr) return false;
  const T2DEnvelopeDots& Grid = P.ChannelMixer->ChannelMixerGrid->Grid;
  if (Grid.Cols() < 3 || Grid.Rows() < 1) return false;
  for (size_t K = 0; K < 3; ++K) {
    const TDotPoint& D = Grid.Dots[K][0];
    Dots[3 * K] = D.X;
    Dots[3 * K + 1] = D.Y;
    Dots[3 * K + 2] = D.Z;
  }
  return true;
}

void SetMixerDots(TKromelPreset& P, const std::array<int32_t, 9>& Dots) {
  std::array<int32_t, 9> Now;
  if (!MixerDots(P, Now)) return;
  T2DEnvelopeDots& Grid = P.ChannelMixer->ChannelMixerGrid->Grid;
  for (size_t K = 0; K < 3; ++K) {
    TDotPoint& D = Grid.Dots[K][0];
    D.X = Dots[3 * K];
    D.Y = Dots[3 * K + 1];
    D.Z = Dots[3 * K + 2];
  }
  Grid.DoChange();
}

// Greys of the light of a measured colour (R, G, B, as the input stages give
// it without the white balance), from 2^-10 of its level up to its
// brightest channel at 1, through the basic unit of Work (a work copy of
// the edited preset) without and with its white balance: true when none
// ends further from neutral (a channel's log ratio to green) than it
// started or past neutral, by more than an 8-bit picture shows (half a
// code value at white moves the linear ratio by 0.0045).
bool KeepsGreysOfLight(TKromelPreset& Work, const TColorModelPreferences& Preferences, float R,
                       float G, float B) {
  constexpr int32_t Side = 5, Count = 121;
  constexpr double Unseen = 0.004;
  T3DLut Lut;
  if (!Work.LogDecoder || !Work.Basic || !Lut.SetSize(Side) || Lut.Count < Count) return true;
  TColorModelPreferences Settings = Preferences;
  TBasicAdjustments& Basic = *Work.Basic;
  Basic.OffsetR = Basic.OffsetG = Basic.OffsetB = 0;
  const float Top = std::max({R, G, B});
  // Log ratios to green of each grey, NaN where a channel is black.
  auto Casts = [&](bool Balance, std::vector<double>& Out) {
    // The decoder sets the LUT's maxima and whether it is display-referred.
    Lut.SetDefault();
    Work.LogDecoder->Process(&Lut, &Lut, Settings);
    for (int32_t K = 0; K < Count; ++K) {
      const float T = std::exp2(-10.0f * float(K) / float(Count - 1)) / Top;
      Lut.R[K] = R * T;
      Lut.G[K] = G * T;
      Lut.B[K] = B * T;
    }
    Basic.NoWhiteBalance = !Balance;
    Basic.Process(&Lut, &Lut, Settings);
    Basic.NoWhiteBalance = false;
    Out.assign(size_t(2 * Count), std::numeric_limits<double>::quiet_NaN());
    for (int32_t K = 0; K < Count; ++K) {
      const double C[3] = {Lut.R[K], Lut.G[K], Lut.B[K]};
      if (!(C[0] > 0 && C[1] > 0 && C[2] > 0) || !std::isfinite(C[0] + C[1] + C[2])) continue;
      Out[size_t(2 * K)] = std::log(C[0] / C[1]);
      Out[size_t(2 * K + 1)] = std::log(C[2] / C[1]);
    }
  };
  std::vector<double> Was, Now;
  Casts(false, Was);
  Casts(true, Now);
  // Each stays between where it was and neutral.
  for (size_t I = 0; I < Was.size(); ++I) {
    if (!std::isfinite(Was[I])) continue;
    const double Side = Was[I] >= 0 ? 1 : -1;
    if (!(Side * Now[I] <= Side * Was[I] + Unseen && Side * Now[I] >= -Unseen)) return false;
  }
  return true;
}

}  // namespace

bool TBasicCorrections::SetWhiteBalanceFromColor(uint32_t Color, bool ThroughInput) {
  const int32_t r = (Color >> 16) & 255, g = (Color >> 8) & 255, b = Color & 255;
  if (r < 5 || g < 5 || b < 5) {
    if (r < 5 && g < 5 && b < 5)
      PlatformShowMessage(
          _("Can't calculate white balance for this point: color is too dark for white balance: ") +
          ColorReadoutText(int32_t(Color & 0xFFFFFFu), 0));
    else
      PlatformShowMessage(
          _("Can't calculate white balance for this point: color is too saturated for white balance"));
    return false;
  }
  // A clipped channel's true level, and so the light, is unknown.
  if (ThroughInput && (r == 255 || g == 255 || b == 255)) {
    PlatformShowMessage(
        _("Can't calculate white balance for this point: color is too bright for white balance. "
          "Pick a darker neutral object."));
    return false;
  }
  float R, G, B;
  GetWhiteBalanceSourceRGB(Color, R, G, B, ThroughInput);
  if (!ThroughInput || !Measurable(R) || !Measurable(G) || !Measurable(B))
    return SetWhiteBalanceFromSource(R, G, B);
  float AR = R, AG = G, AB = B;
  const bool Knobs = NeutraliseThroughFade(Color, AR, AG, AB);
  TKromelSession& S = Context.Session;
  return Context.Presets().Apply(_("White balance pick"), 0, [&](TKromelPreset& P) {
    if (Knobs) {
      S.SetWhiteBalanceFromRGB(P, false, true, AR, AG, AB, -1);
      TakeBalanceOutOfMixer(P);
      TKromelPreset Work;
      if (P.ChannelMixer == nullptr || !CopyPresetStateWithoutLut(P, Work) ||
          KeepsGreysOfLight(Work, S.Pipeline().Settings, R, G, B))
        return true;
    }
    BalanceInMixer(P, R, G, B);
    return true;
  });
}

const TBasicCorrections::TMixerPick* TBasicCorrections::MixerPickIn(const TKromelPreset& P) const {
  std::array<int32_t, 9> Dots;
  if (!MixerOn(P) || !MixerDots(P, Dots)) return nullptr;
  for (auto I = FMixerPicks.rbegin(); I != FMixerPicks.rend(); ++I)
    if (I->After == Dots) return &*I;
  return nullptr;
}

void TBasicCorrections::BalanceInMixer(TKromelPreset& P, float R, float G, float B) {
  TKromelSession& S = Context.Session;
  TMixerPick Pick;
  if (!MixerDots(P, Pick.Before)) return;
  // The user's mixer: as an earlier pick of this panel found it, else with
  // the gains of an unknown one split off.
  TChannelMixerParams Rest;
  if (const TMixerPick* Earlier = MixerPickIn(P)) {
    Pick = *Earlier;
    SetMixerDots(P, Pick.Before);
    ChannelMixerSetDefault(Rest);
    if (Pick.WasOn) P.ChannelMixer->GetMatrix(Rest);
  } else {
    Pick.WasOn = MixerOn(P);
    MixerWithoutBalance(P, Rest);
  }
  // The knobs' balance goes: the colour was measured without it.
  S.SetWhiteBalanceFromRGB(P, false, false, 1, 1, 1, -1);
  const float Top = std::max({R, G, B});
  TChannelMixerParams M;
  ChannelMixerSetDefault(M);
  M.Matrix[0] = double(Top) / R;
  M.Matrix[4] = double(Top) / G;
  M.Matrix[8] = double(Top) / B;
  // The gains come first, then whatever else the mixer does.
  ChannelMixerMultiply(M, Rest);
  P.ChannelMixer->SetMatrix(M);
  SetPageSwitch(S, int32_t(TPageId::ChannelMixer), true);
  if (MixerDots(P, Pick.After) && (Pick.After != Pick.Before || !Pick.WasOn)) {
    if (FMixerPicks.size() >= 64) FMixerPicks.erase(FMixerPicks.begin());
    FMixerPicks.push_back(Pick);
  }
}

void TBasicCorrections::TakeBalanceOutOfMixer(TKromelPreset& P) {
  if (const TMixerPick* Pick = MixerPickIn(P)) {
    const TMixerPick Found = *Pick;
    SetMixerDots(P, Found.Before);
    SetPageSwitch(Context.Session, int32_t(TPageId::ChannelMixer), Found.WasOn);
    return;
  }
  if (TChannelMixerParams M; MixerWithoutBalance(P, M)) P.ChannelMixer->SetMatrix(M);
}

bool TBasicCorrections::NeutraliseThroughFade(uint32_t Color, float& AR, float& AG, float& AB) {
  // The gains fade out toward white, so knobs set from the colour alone
  // leave light colours cast. Each channel's ratio to green is solved in
  // log space (secant steps) against the colour run through the stages,
  // on the basic unit's own values, which are put back afterwards.
  TKromelSession& S = Context.Session;
  if (S.Preset().Basic == nullptr) return false;
  // A work copy whose knobs the rounds turn.
  TKromelPreset Work;
  if (!CopyPresetStateWithoutLut(S.Preset(), Work)) return false;
  TBasicAdjustments* Basic = Work.Basic;
  TControlledParameterSingle& Temperature = *Basic->Temperature;
  TControlledParameterSingle& Tint = *Basic->Tint;
  const float OldTemperature = Temperature.Value, OldTint = Tint.Value;
  auto Cast = [&](double (&F)[2]) {
    float R = float((Color >> 16) & 255) / 255, G = float((Color >> 8) & 255) / 255,
          B = float(Color & 255) / 255;
    ThroughStages(Work, S.Pipeline().Settings, R, G, B, 33, false);
    if (!Measurable(R) || !Measurable(G) || !Measurable(B)) return false;
    F[0] = std::log(double(R) / G);
    F[1] = std::log(double(B) / G);
    return true;
  };
  // The knobs that make the apparent colour exp(X) (green 1) neutral.
  auto SetKnobs = [&](const double (&X)[2]) {
    TWhiteBalanceKnobs K;
    if (!WhiteBalanceKnobsFromRGB(false, false, float(std::exp(X[0])), 1, float(std::exp(X[1])),
                                  -1, 0.5f, K))
      return false;
    if (K.Temperature < 0 || K.Temperature > 1 || K.Tint < 0 || K.Tint > 1) return false;
    Temperature.SetValueSilent(K.Temperature);
    Tint.SetValueSilent(K.Tint);
    return true;
  };
  // The knobs may go past those of the colour's own cast by that cast: the
  // darkest greys of that cast, where the gains act in full, turn that far
  // to the other side.
  const double X0[2] = {std::log(double(AR) / AG), std::log(double(AB) / AG)};
  const double Lo[2] = {std::min(0.0, 2 * X0[0]) - WhiteBalanceOvershootSlack,
                        std::min(0.0, 2 * X0[1]) - WhiteBalanceOvershootSlack};
  const double Hi[2] = {std::max(0.0, 2 * X0[0]) + WhiteBalanceOvershootSlack,
                        std::max(0.0, 2 * X0[1]) + WhiteBalanceOvershootSlack};
  double X[2] = {X0[0], X0[1]};
  double F[2];
  // A cast beyond the knobs' reach takes the plain pick, whose knobs stop
  // at their ends, as a colour that needs no fade does.
  if (!SetKnobs(X)) return true;
  bool Neutral = false;
  if (Cast(F)) {
    double LastX[2] = {X[0], X[1]}, LastF[2] = {F[0], F[1]};
    bool HaveLast = false;
    for (int32_t Round = 0; Round < 40; ++Round) {
      if (std::fabs(F[0]) < 2e-4 && std::fabs(F[1]) < 2e-4) {
        Neutral = true;
        break;
      }
      double Next[2];
      for (int32_t C = 0; C < 2; ++C) {
        // A larger apparent channel lowers that channel's gain: a plain
        // gain takes the cast down one for one.
        double Slope = 1;
        if (HaveLast && std::fabs(X[C] - LastX[C]) > 1e-9) {
          const double Measured = (LastF[C] - F[C]) / (X[C] - LastX[C]);
          if (Measured > 0.005) Slope = Measured;
        }
        Next[C] = std::clamp(X[C] + std::clamp(F[C] / Slope, -0.7, 0.7), Lo[C], Hi[C]);
      }
      if (Next[0] == X[0] && Next[1] == X[1]) break;  // held at the bound
      for (int32_t C = 0; C < 2; ++C) {
        LastX[C] = X[C];
        LastF[C] = F[C];
        X[C] = Next[C];
      }
      HaveLast = true;
      if (!SetKnobs(X) || !Cast(F)) break;
    }
  }
  Temperature.SetValueSilent(OldTemperature);
  Tint.SetValueSilent(OldTint);
  if (!Neutral) return false;
  AR = float(std::exp(X[0]));
  AG = 1;
  AB = float(std::exp(X[1]));
  return true;
}

bool TBasicCorrections::SetWhiteBalanceFromSource(float R, float G, float B) {
  const bool OkR = Measurable(R), OkG = Measurable(G), OkB = Measurable(B);
  if (!OkR || !OkG || !OkB) {
    PlatformShowMessage(!OkR && !OkG && !OkB ? _("Point is too dark for white balance")
                                             : _("Point is too saturated for white balance"));
    return false;
  }
  TKromelSession& S = Context.Session;
  return Context.Presets().Apply(_("White balance pick"), 0, [&](TKromelPreset& P) {
    S.SetWhiteBalanceFromRGB(P, false, true, R, G, B, -1);
    TakeBalanceOutOfMixer(P);
    return true;
  });
}

bool TBasicCorrections::AutoWhiteBalance() {
  TKromelSession& S = Context.Session;
  if (S.Image.Width <= 0 || S.Image.Height <= 0) return false;
  TImage32 Image;
  S.Image.CopyToImage32(Image);
  // The mask source: the input stages without the white balance.
  if (auto Stage = S.Pipeline().Readouts().Stage(6); Stage && !T3DLut::IsEmpty(Stage.get()))
    ProcessImage(*Stage, Image, Image, false);
  const TColor Average = CalcNeutralAverageColor(Image, LogInput() ? 192 : 128);
  return SetWhiteBalanceFromColor(ColorToBGRA(Average), false);
}

void TBasicCorrections::SetPicker(bool On) {
  if (On) {
    Context.Tools.DeactivateTools();
    Context.Tools.WhiteBalancePicker = true;
  } else {
    Context.Tools.ResetPickers();
  }
  if (Context.OnToolsChanged) Context.OnToolsChanged();
  if (Context.OnCursorChanged) Context.OnCursorChanged();
}

bool TBasicCorrections::LogInput() const {
  const TKromelPreset& P = Context.Session.Preset();
  return P.LogDecoder && P.LogDecoder->InputLog->Value != 0;
}

void TBasicCorrections::LoadCustomInputLut(const std::string& FileName) {
  TKromelSession& S = Context.Session;
  TController* Combo = S.Controls.Find("InputLogComboBox");
  if (Combo == nullptr) return;
  std::unique_ptr<T1DLut> Lut;
  if (!FileName.empty() && S.Preset().LogDecoder) {
    Lut = std::make_unique<T1DLut>();
    if (!Lut->LoadFromCube(FileName, true)) Lut.reset();
  }
  const bool Loaded = Lut != nullptr;
  if (!Loaded && Combo->GetControllerValue() == CustomItem) return;
  Context.Presets().Apply(_("Switch Log decoding"), 0, [&](TKromelPreset& P) {
    if (Lut) P.LogDecoder->CustomLog = std::move(Lut);
    Combo->SetControllerValue(CustomItem);
    return true;
  });
}

int32_t TBasicCorrections::LogMaximumColor() const {
  const TKromelPreset& P = Context.Session.Preset();
  return P.LogDecoder ? P.LogDecoder->MaxColor->Value : MaxColorWhite;
}

void TBasicCorrections::SetMaximum(const std::string& Step, int32_t Color) {
  auto* Plate = Context.Session.Controls.Get<TColorPlateControl>("LogMaximumColorShape");
  if (Plate == nullptr) return;
  Context.Presets().Apply(Step, 0, [&](TKromelPreset&) {
    Plate->SetColor(Color);
    return true;
  });
}

void TBasicCorrections::SetLogMaximumColor(int32_t Color) {
  SetMaximum(_("Set LOG clipping color"), Color == -1 ? 0 : Color & 0xFFFFFF);
  Context.Session.MaskChanged();
}

bool TBasicCorrections::AutoMaximum() {
  TKromelSession& S = Context.Session;
  if (S.Image.Width <= 0 || S.Image.Height <= 0) return false;
  TImage32 Image;
  S.Image.CopyToImage32(Image);
  for (int32_t Pass = 0; Pass < 3; ++Pass) MinimumOfNeighbours(Image);
  TColor Darkest = 0, Brightest = 0;
  CalcAverageColor(Image, Darkest, Brightest, true);
  SetMaximum(_("Calculate maximum RAW brightness point"), int32_t(Brightest));
  return true;
}

void TBasicCorrections::LogMaximumPressed() { Context.Session.MaskChanged(true); }

std::vector<uint32_t> TBasicCorrections::LogMaximumCustomColors() const {
  std::vector<uint32_t> Colors;
  if (Swatches != nullptr)
    for (const TColorSwatch& S : Swatches->Items)
      if (S.Global()) Colors.push_back(S.Color1);
  return Colors;
}

}  // namespace kromel
