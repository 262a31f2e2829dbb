/*
 * Destructive edits of the session's source image: rotating, flipping, halving, alpha fills,
 * splitting off a reference half, cropping and baking the current LUT into the pixels. Steps that
 * replace or reshape Image run inside a TRendererBlockGuard scope. Each edit then calls
 * EditRefresh or SourceImageChanged after the guard is released. EditRefresh bumps
 * FImageGeneration, which ProcessImageWithCurrentLut compares so it can drop a result whose source
 * changed during its job.
 */
#include <memory>
#include <utility>

#include "lut/lut_apply.h"

#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/session_core.h"

namespace kromel {

// Incrementing the generation first lets a LUT job that is still running see that its starting
// image is stale.
void TKromelSession::EditRefresh() {
  ++FImageGeneration;
  GetProcessingBitmap();
  UpdateImage(true, false);
}

void TKromelSession::TurnImage(bool Clockwise) {
  {
    TRendererBlockGuard Block(*this);
    if (Clockwise)
      Image.RotateRight();
    else
      Image.RotateLeft();
  }
  SourceImageChanged();
}

void TKromelSession::FlipImage(bool Vertical) {
  {
    TRendererBlockGuard Block(*this);
    if (Vertical)
      Image.FlipVertical();
    else
      Image.FlipHorizontal();
  }
  EditRefresh();
}

void TKromelSession::HalveImage() {
  // Below 4 pixels a side, the half would be under 2 pixels, so the image is left unchanged; a
  // failed allocation also leaves it unchanged.
  if (Image.Width < 4 || Image.Height < 4) return;
  TImage64 Half;
  if (!Half.Alloc(Image.Width / 2, Image.Height / 2)) return;
  Half.StretchDrawAveraged({0, 0}, {Image.Width / 2, Image.Height / 2}, Image, {0, 0, 0, 0});
  {
    TRendererBlockGuard Block(*this);
    // After the swap, Half holds the old pixels, which are freed once the guard is released.
    std::swap(Image, Half);
  }
  Half.Dispose();
  EditRefresh();
}

void TKromelSession::FillAlphaChannel() {
  for (int64_t I = 0; I < Image.Size; ++I) Image.Pixels[I].A = 65535;
  EditRefresh();
}

void TKromelSession::FillTransparentWithWhite() {
  for (int64_t I = 0; I < Image.Size; ++I) {
    TPixel64& P = Image.Pixels[I];
    // Pixels under half opacity (0x8000 of 65535) become white; their alpha is kept.
    if (P.A < 0x8000) P.R = P.G = P.B = 65535;
  }
  EditRefresh();
}

void TKromelSession::SplitImage(bool Horizontally) {
  const int32_t W = Image.Width, H = Image.Height;
  if (W < 2 || H < 2) return;
  {
    TRendererBlockGuard Block(*this);
    ReferenceImage.Dispose();
    if (Horizontally) {
      // The right or bottom half goes to ReferenceImage before Image is cropped in place, because
      // the in-place crop would discard that half. With W = 5, the split falls at column 2 (5 /
      // 2).
      Image.CropTo(ReferenceImage, {W / 2, 0}, {W, H});
      Image.CropTo(Image, {0, 0}, {W / 2, H});
    } else {
      Image.CropTo(ReferenceImage, {0, H / 2}, {W, H});
      Image.CropTo(Image, {0, 0}, {W, H / 2});
    }
  }
  EditRefresh();
}

bool TKromelSession::CropToAlphaSelection() {
  const TRect R = Image.GetContentRect();
  // GetContentRect's negative left or top is taken to mean there is no selection.
  if (R.Left < 0 || R.Top < 0) {
    PlatformShowMessage(_("Please select rectangle with alpha selection tool first"));
    return false;
  }
  {
    TRendererBlockGuard Block(*this);
    Image.CropTo(Image, {R.Left, R.Top}, {R.Right + 1, R.Bottom + 1});
  }
  SourceImageChanged();
  return true;
}

bool TKromelSession::ProcessImageWithCurrentLut() {
  // A complete LUT of 64 levels, whatever the export size.
  const uint64_t Generation = FImageGeneration;
  const bool WasReady = Ready;
  TImage64 Out;
  // The image edited or replaced meanwhile keeps its change; a session
  // closed meanwhile takes nothing.
  if (ProcessImageJob(64, true, _("Processing image with the LUT"), Out, {}) != TJobOutcome::Done ||
      Generation != FImageGeneration || (WasReady && !Ready)) {
    Out.Dispose();
    return false;
  }
  {
    TRendererBlockGuard Block(*this);
    std::swap(Image, Out);
  }
  Out.Dispose();
  SourceImageChanged();
  return true;
}

}  // namespace kromel

namespace kromel {

void TKromelSession::CropCenterPart() {
  {
    TRendererBlockGuard Block(*this);
    for (TImage64* Target : {&ReferenceImage, &Image}) {
      const int32_t W = Target->Width, H = Target->Height;
      if (Target->IsEmpty() || W < 2 || H < 2) continue;
      // Keeps the middle half of each side, so a 100 x 60 image is cut from (25, 15) to (75, 45);
      // each target is cut by its own size.
      Target->CropTo(*Target, {W / 4, H / 4}, {W * 3 / 4, H * 3 / 4});
    }
  }
  EditRefresh();
}

}  // namespace kromel
