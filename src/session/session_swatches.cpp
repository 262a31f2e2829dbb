/*
 * Keeps the analyzer's colour swatches as a plain list, with no widgets. Each swatch stores Color1
 * and a Status of "L" or "G". Color2 is derived from them: a local swatch holds Color1 through the
 * LUT passed in, and a global swatch holds Color1 itself. Add, ToggleStatus, SwapKinds and Refresh
 * each recompute Color2 whenever the kind or the LUT changes. GetSwatchesImage packs the chosen
 * swatches into a one-row image whose alpha marks the kind; Save writes that image to .aco, and
 * Load reads it back so that alpha below 128 gives a global swatch.
 */
#include "session/session_swatches.h"

#include <algorithm>

#include "colour/contrast_clip.h"
#include "fileio/swatches_aco.h"
#include "foundation/recent_files.h"
#include "lut/lut.h"
#include "lut/lut_apply.h"
#include "platform/message_sink.h"
#include "platform/prompt.h"
#include "platform/translate.h"

namespace kromel {

// Worked example, two columns: swatches L, G, L give (0,0), (246,0) and (0,34). Rows is max(2, 1)
// = 2 and Height is 34 + 35 = 69, because rows step 34 while each swatch is 35 high.
TSwatchLayout ArrangeColorSwatches(const std::vector<TColorSwatch>& Swatches, int32_t PanelWidth) {
  TSwatchLayout L;
  L.Bounds.reserve(Swatches.size());
  if (PanelWidth < SwatchTwoColumnWidth) {
    for (size_t I = 0; I < Swatches.size(); ++I)
      L.Bounds.push_back({0, int32_t(I) * SwatchStep, SwatchWidth, SwatchHeight});
    L.Rows = int32_t(Swatches.size());
  } else {
    int32_t Left = 0, Right = 0;
    for (const TColorSwatch& S : Swatches) {
      if (S.Global())
        L.Bounds.push_back({SwatchWidth, SwatchStep * Right++, SwatchWidth, SwatchHeight});
      else
        L.Bounds.push_back({0, SwatchStep * Left++, SwatchWidth, SwatchHeight});
    }
    L.Rows = std::max(Left, Right);
  }
  // Only an empty list shows the caption, so its Height is 0 + 15 = 15.
  L.Caption = Swatches.empty();
  // The last row is a whole swatch high; the caption takes 15 more.
  L.Height = L.Rows > 0 ? (L.Rows - 1) * SwatchStep + SwatchHeight : 0;
  if (L.Caption) L.Height += SwatchCaptionHeight;
  return L;
}

uint32_t SwatchThroughLut(const T3DLut* Lut, uint32_t Color) {
  // Without a usable LUT the colour passes through with only its high byte dropped.
  if (Lut == nullptr || Lut->Size < 1) return Color & 0xFFFFFFu;
  return ProcessColor(*Lut, Color & 0xFFFFFFu);
}

void TSwatchList::Add(uint32_t Color, bool Global, const T3DLut* Lut) {
  TColorSwatch S;
  S.Color1 = Color & 0xFFFFFFu;
  S.Status = Global ? "G" : "L";
  S.Color2 = Global ? S.Color1 : SwatchThroughLut(Lut, S.Color1);
  Items.push_back(S);
}

bool TSwatchList::ToggleStatus(size_t Index, const T3DLut* Lut) {
  if (Index >= Items.size()) return false;
  TColorSwatch& S = Items[Index];
  // The kind flips first, so the Global() test on the next line already sees the new kind.
  S.Status = S.Global() ? "L" : "G";
  S.Color2 = S.Global() ? S.Color1 : SwatchThroughLut(Lut, S.Color1);
  return true;
}

bool TSwatchList::Delete(size_t Index) {
  if (Index >= Items.size()) return false;
  Items.erase(Items.begin() + std::ptrdiff_t(Index));
  return true;
}

bool TSwatchList::DeleteFrom(size_t Index) {
  if (Index >= Items.size()) return false;
  // Index 0 empties the list.
  Items.resize(Index);
  return true;
}

void TSwatchList::SwapKinds(const T3DLut* Lut) {
  // Flips every kind first, then recomputes every Color2 against the new kinds.
  for (TColorSwatch& S : Items) S.Status = S.Global() ? "L" : "G";
  Refresh(Lut);
}

void TSwatchList::SortByLuminance() {
  // Each pass moves the darkest remaining swatch down to position I. The swap happens only on
  // strictly smaller brightness, so equal swatches keep their order.
  for (size_t I = 0; I + 1 < Items.size(); ++I)
    for (size_t J = Items.size() - 1; J > I; --J)
      if (ColorBrightness(Items[J].Color1) < ColorBrightness(Items[J - 1].Color1)) std::swap(Items[J], Items[J - 1]);
}

void TSwatchList::Refresh(const T3DLut* Lut) {
  for (TColorSwatch& S : Items) S.Color2 = S.Global() ? S.Color1 : SwatchThroughLut(Lut, S.Color1);
}

bool TSwatchList::GetSwatchesImage(TImage32& Image, bool IncludeLocal, bool IncludeGlobal) const {
  std::vector<uint32_t> Chosen;
  for (const TColorSwatch& S : Items) {
    if (S.Global() ? !IncludeGlobal : !IncludeLocal) continue;
    // B, G, R from the TColor; alpha marks the kind.
    Chosen.push_back(ColorToBGRA(S.Color1) | (S.Global() ? 0u : 0xFF000000u));
  }
  // The image is disposed both when nothing was chosen and when allocation fails, so callers never
  // see a stale palette.
  if (Chosen.empty() || !Image.Alloc(int32_t(Chosen.size()), 1)) {
    Image.Dispose();
    return false;
  }
  for (size_t I = 0; I < Chosen.size(); ++I) Image.Pixels[I].Value = Chosen[I];
  return true;
}

TSwatchList::TLoadResult TSwatchList::Load(const std::string& FileName, const T3DLut* Lut,
                                           TRecentFiles& Recent) {
  TImage32 Palette;
  // A read failure returns before the prompt, so the current list stays untouched.
  if (!LoadSwatchesFromACO(FileName, Palette) || Palette.Pixels == nullptr) return TLoadResult::Failed;
  if (!Items.empty()) {
    const TPromptAnswer A = PlatformAskYesNoCancel(
        _("Confirmation"),
        _("You have colors in your color swatches panel, and loading a new colors set. Do you want to "
          "clear your current colors list?"),
        TMsgDlgType::Confirmation);
    // An answer other than Yes or No cancels and keeps the current swatches.
    if (A == TPromptAnswer::Yes)
      Clear();
    else if (A != TPromptAnswer::No)
      return TLoadResult::Cancelled;
  }
  for (int32_t I = 0; I < Palette.Width * Palette.Height; ++I) {
    const uint32_t P = Palette.Pixels[I].Value;
    // Alpha 128 or more gives a local swatch, matching the 0xFF alpha that GetSwatchesImage writes
    // for local swatches and the 0 it writes for global ones.
    Add(BGRAToColor(P), (P >> 24) < 128, Lut);
  }
  Recent.Add(FileName);
  return TLoadResult::Loaded;
}

bool TSwatchList::Save(const std::string& FileName, bool IncludeLocal, TRecentFiles& Recent) const {
  TImage32 Palette;
  // Global swatches are always included, and the result is not checked here.
  GetSwatchesImage(Palette, IncludeLocal, true);
  // The writer refuses an empty palette with its own message.
  if (!SaveSwatchesToACO(FileName, Palette)) {
    PlatformShowMessage(_("Failed to save color swatches to ") + FileName);
    return false;
  }
  Recent.Add(FileName);
  return true;
}

// Worked example: L0 G1 L2 G3 L4 with Drag 0 and Target 3. G3 is the other kind, so Target walks
// back to 2. K=0 swaps with the next "L", which is index 2, and K=1 (G) is skipped, so the result
// is 2. A Drag out of range comes back unchanged.
int32_t TSwatchList::DragTo(int32_t Drag, int32_t Target) {
  const int32_t Count = int32_t(Items.size());
  if (Drag < 0 || Drag >= Count) return Drag;
  // Clamping is valid here because the Drag check above ensures Count is at least 1.
  Target = std::clamp(Target, 0, Count - 1);
  const std::string Status = Items[size_t(Drag)].Status;
  while (Target != Drag && Items[size_t(Target)].Status != Status) Target += Target < Drag ? 1 : -1;
  // Swatch K changes places with the next one of its kind after it.
  auto SwapWithNext = [&](int32_t K) {
    if (Items[size_t(K)].Status != Status) return;
    for (int32_t J = K + 1; J < Count; ++J)
      if (Items[size_t(J)].Status == Status) {
        std::swap(Items[size_t(K)], Items[size_t(J)]);
        return;
      }
  };
  if (Target > Drag)
    for (int32_t K = Drag; K < Target; ++K) SwapWithNext(K);
  else
    for (int32_t K = Drag - 1; K >= Target; --K) SwapWithNext(K);
  return Target;
}

}  // namespace kromel
