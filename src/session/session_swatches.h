// The colour swatches of the analyzer window without widgets: the list in
// panel order (local "L" swatches are image colours shown before and after
// the main LUT, global "G" ones are target colours shown as they are), its
// two-column layout, the palette image and the .aco files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "images/image32.h"

namespace kromel {

class T3DLut;
class TRecentFiles;

struct TColorSwatch {
  uint32_t Color1 = 0;  // TColor (red lowest)
  uint32_t Color2 = 0;  // local: Color1 through the main LUT; global: Color1
  std::string Status = "L";
  bool Global() const { return Status == "G"; }
};

struct TSwatchBounds {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TSwatchBounds&) const = default;
};

struct TSwatchLayout {
  std::vector<TSwatchBounds> Bounds;  // one per swatch, in list order
  int32_t Rows = 0;                   // rows in use
  bool Caption = false;               // "No color swatches"
  int32_t Height = 0;                 // the panel content's height
};

constexpr int32_t SwatchWidth = 246, SwatchHeight = 35, SwatchStep = 34;
constexpr int32_t SwatchTwoColumnWidth = 493;
constexpr int32_t SwatchCaptionHeight = 15;

// Narrower than 493: one column in list order; else local swatches left
// and global ones right, each stacked in its own column.
TSwatchLayout ArrangeColorSwatches(const std::vector<TColorSwatch>& Swatches, int32_t PanelWidth);

// A TColor through the LUT (the colour itself without a LUT).
uint32_t SwatchThroughLut(const T3DLut* Lut, uint32_t Color);

class TSwatchList {
 public:
  std::vector<TColorSwatch> Items;

  // Appends a swatch; Color2 is Color through Lut for a local one.
  void Add(uint32_t Color, bool Global, const T3DLut* Lut);
  // "L" <-> "G" and Color2 to match. False for a bad index.
  bool ToggleStatus(size_t Index, const T3DLut* Lut);
  bool Delete(size_t Index);
  // Index and every swatch after it.
  bool DeleteFrom(size_t Index);
  void Clear() { Items.clear(); }
  // Every Color2 again (after the LUT changed).
  void Refresh(const T3DLut* Lut);
  // Every local swatch becomes global and every global one local.
  void SwapKinds(const T3DLut* Lut);
  // Both kinds together by ascending brightness of Color1 (a bubble sort:
  // equal ones keep their order).
  void SortByLuminance();
  // Drag reordering: the swatch at Drag goes to Target (brought back
  // towards Drag onto a swatch of the same kind) by exchanges with the
  // next swatch of its kind; the other kind keeps its places. Answers the
  // index the dragged swatch has now.
  int32_t DragTo(int32_t Drag, int32_t Target);

  // One pixel per chosen swatch in list order, B, G, R from Color1, alpha
  // 255 for local and 0 for global. False (Image empty) when none is chosen.
  bool GetSwatchesImage(TImage32& Image, bool IncludeLocal, bool IncludeGlobal) const;

  enum class TLoadResult { Loaded, Failed, Cancelled };
  // Reads the file; with swatches present asks whether to clear them first
  // (Yes clears, No appends, Cancel stops). Alpha below 128 makes a global
  // swatch. On success the name goes first in Recent.
  TLoadResult Load(const std::string& FileName, const T3DLut* Lut, TRecentFiles& Recent);
  // The chosen swatches to FileName; on success the name goes first in
  // Recent, on failure "Failed to save color swatches to " + FileName.
  bool Save(const std::string& FileName, bool IncludeLocal, TRecentFiles& Recent) const;
};

}  // namespace kromel
