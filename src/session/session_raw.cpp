/*
 * Turns what a camera RAW decode reports into session state. RawOutputColor maps the RAW colour
 * space item to LibRaw's output colour code, and RawLogMaximumColor packs a maximum LogC colour
 * from the clip levels and the brightest part of the log picture. ApplyRawSettings writes the
 * white balance, the camera matrix and the LogC decoding into the preset being edited. It calls
 * SetWhiteBalanceFromRGB first, which acts only while an edit holds the live preset, then sets the
 * knob defaults, then the mixer matrix, and last the log decoder.
 */
#include "session/session_raw.h"

#include <algorithm>
#include <cmath>

#include "colour/channel_mixer.h"
#include "colour/log_curves.h"
#include "controls/switch_controls.h"
#include "engine/lut_procedures.h"
#include "fileio/raw_files.h"
#include "images/image32.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/session_core.h"

namespace kromel {

namespace {

// The clip level is scaled so that 65535 becomes 8.0 linear, passed through LinearToLogC, scaled
// to 0..255 and rounded. The clamp keeps any curve output outside 0..1 within a byte.
uint8_t LogCByte(uint16_t Clip) {
  const float V = std::nearbyint(LinearToLogC(Clip / 65535.0f * 8.0f) * 255.0f);
  return static_cast<uint8_t>(std::clamp(V, 0.0f, 255.0f));
}

// A x B of two row-major 3 x 3 matrices.
std::array<double, 9> MatrixProduct(const std::array<double, 9>& A, const std::array<double, 9>& B) {
  // Zero-initialised because each element is accumulated below.
  std::array<double, 9> P{};
  for (int I = 0; I < 3; ++I)
    for (int J = 0; J < 3; ++J)
      for (int K = 0; K < 3; ++K) P[I * 3 + J] += A[I * 3 + K] * B[K * 3 + J];
  return P;
}

}  // namespace

// Item 1 gives 2, item 2 gives 4, and items 3, 4 and 5 all give 0. Every other value, including 0
// and negatives, gives 1. ApplyRawSettings loads the camera matrix only when the output colour is
// 0.
int32_t RawOutputColor(int32_t Item) {
  switch (Item) {
    case 1: return 2;
    case 2: return 4;
    case 3:
    case 4:
    case 5: return 0;
    default: return 1;
  }
}

int32_t RawLogMaximumColor(const std::array<uint16_t, 3>& Clip, const TImage64& LogImage) {
  // Starts from the clip levels in LogC bytes, so the result per channel is never below them.
  std::array<uint8_t, 3> Max{LogCByte(Clip[0]), LogCByte(Clip[1]), LogCByte(Clip[2])};
  // A picture smaller than 2 x 2 has no block, so only the clip levels are returned.
  if (LogImage.Width >= 2 && LogImage.Height >= 2) {
    TImage32 Small;
    LogImage.CopyToImage32(Small);
    // The minimum filter on the 8-bit copy keeps a lone bright pixel from winning the search
    // below.
    Small.FilterMin();
    // The brightest 2 x 2 block by 29 R + 58 G + 11 B.
    int32_t Best = -1;
    std::array<int32_t, 3> BestColor{};
    for (int32_t Y = 0; Y + 1 < Small.Height; ++Y)
      for (int32_t X = 0; X + 1 < Small.Width; ++X) {
        std::array<int32_t, 3> Sum{};
        for (int32_t DY = 0; DY < 2; ++DY)
          for (int32_t DX = 0; DX < 2; ++DX) {
            // The index is computed in 64 bits so that large pictures do not overflow Y * Width.
            const auto& P = Small.Pixels[int64_t(Y + DY) * Small.Width + X + DX].BGRA;
            Sum[0] += P.R;
            Sum[1] += P.G;
            Sum[2] += P.B;
          }
        // The weights are applied to the four-pixel sums, which does not change the ranking. The
        // weight is used only to compare blocks.
        const int32_t Weight = 29 * Sum[0] + 58 * Sum[1] + 11 * Sum[2];
        // The strict comparison keeps the first brightest block in scan order, top row first.
        if (Weight > Best) {
          Best = Weight;
          // Stores the per-channel average of the four pixels.
          BestColor = {Sum[0] / 4, Sum[1] / 4, Sum[2] / 4};
        }
      }
    Small.Dispose();
    // The maximum is taken per channel, so R may come from the clip level while G comes from the
    // block.
    for (int C = 0; C < 3; ++C) Max[C] = std::max<int32_t>(Max[C], BestColor[C]);
  }
  // R goes in the low byte and B in the third byte. For example, R 200, G 100 and B 50 give
  // 0x003264C8.
  return Max[0] | (Max[1] << 8) | (Max[2] << 16);
}

// Writes the white balance knobs only for the session's own preset, and only while the update lock
// is held. For any other preset nothing happens.
void TKromelSession::SetWhiteBalanceFromRGB(TKromelPreset& Edited, bool Inverse, bool AdjustExposure,
                                            float R, float G, float B, float Exposure) {
  // The knobs write the live preset: only an edit under way hands it out.
  if (&Edited != FPreset.get() || FUpdateLockCount <= 0) return;
  // The knobs are looked up by name; missing ones are checked only after the computation, so a
  // tint warning can still appear.
  TController* Temperature = Controls.Find("TransformWhiteBalanceKnob");
  TController* TintKnob = Controls.Find("TransformTintKnob");
  TController* ExposureKnob = Controls.Find("TransformExposureKnob");
  TWhiteBalanceKnobs Knobs;
  bool TintLost = false;
  // When there is no exposure knob, 0.5 is passed in as the current exposure.
  const bool Balanced = WhiteBalanceKnobsFromRGB(Inverse, AdjustExposure, R, G, B, Exposure,
                                                 ExposureKnob != nullptr ? ExposureKnob->GetControllerValueS() : 0.5f,
                                                 Knobs, &TintLost);
  // The tint message is shown even when the other knobs are still set below.
  if (TintLost) PlatformShowMessage(_("Failed to set tint!"));
  if (!Balanced || Temperature == nullptr || TintKnob == nullptr || ExposureKnob == nullptr) return;
  Temperature->SetControllerValueS(Knobs.Temperature);
  TintKnob->SetControllerValueS(Knobs.Tint);
  // Exposure is written only when the computation produced one.
  if (Knobs.HasExposure) ExposureKnob->SetControllerValueS(Knobs.Exposure);
}

void ApplyRawSettings(TKromelSession& S, TKromelPreset& Edited, const TRawDecodeResult* Raw,
                      int32_t LogMaximumColor) {
  if (Raw != nullptr && S.Preferences().LoadWhiteBalanceFromRaw) {
    // Inverse and AdjustExposure are both true, and -1 is passed as the exposure.
    S.SetWhiteBalanceFromRGB(Edited, true, true, Raw->R, Raw->G, Raw->B, -1.0f);
    {
      // The knob values just set become the secondary defaults, so a reset returns the knobs to
      // the as-shot balance.
      for (const char* Name : {"TransformWhiteBalanceKnob", "TransformTintKnob"})
        if (TController* C = S.Controls.Find(Name)) C->SetDefaultValue2(C->GetControllerValue());
      TController* Exposure = S.Controls.Find("TransformExposureKnob");
      // Only an exposure knob still at exactly 0.5 is moved to 0.395; a value the balance already
      // changed stays.
      if (Exposure != nullptr && Exposure->GetControllerValueS() == 0.5f)
        Exposure->SetControllerValueS(0.395f);
    }
  }
  // The camera matrix is used only when LibRaw decoded with output colour 0.
  if (Raw != nullptr && S.Preferences().LoadColorMatrixFromRaw && Raw->OutputColor == 0) {
    std::array<double, 9> M = Raw->CameraMatrix;
    // LibRawColor 4 or 5 multiplies the camera matrix on the right by the Adobe RGB or ProPhoto
    // matrix. Other values keep the camera matrix as it is.
    if (S.Preferences().LibRawColor == 4)
      M = MatrixProduct(M, RawAdobeRGBMatrix);
    else if (S.Preferences().LibRawColor == 5)
      M = MatrixProduct(M, RawProPhotoMatrix);
    TChannelMixerParams Params;
    std::copy(M.begin(), M.end(), Params.Matrix);
    Edited.ChannelMixer->SetMatrix(Params);
    // Turns on button 0 of the pages group, when that group exists.
    if (TRadioGroupControl* Pages = S.Controls.FindGroup("PagesRadioGroup"))
      Pages->SetButtonSwitchState(0, true);
  }
  // Runs for every call, with or without Raw, so an EXR load also gets the LogC input and the
  // maximum colour.
  Edited.LogDecoder->InputLog->SetValue(LogIndexLogC);
  Edited.LogDecoder->MaxColor->SetValue(LogMaximumColor);
}

}  // namespace kromel
