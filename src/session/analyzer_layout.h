// Where the analyzer window puts its switches and panels, without widgets:
// one, two or three columns by the window's width, a second switch row in
// a narrow window, each view stacked in its fixed order and the window's
// height following its content.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace kromel {

// The views in the order of the switch row (the popup button follows the
// ninth; the swatch switch sits apart).
enum class TAnalyzerView : int32_t {
  Histogram, Waveform, Vectorscope, Averages, ColorSort, ColorCircle, LutCurves, Statistics,
  GradientAnalyzer, Swatches
};
constexpr size_t AnalyzerViewCount = 10;

struct TAnalyzerRect {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool Visible = false;
  bool operator==(const TAnalyzerRect&) const = default;
};

struct TAnalyzerPoint {
  int32_t X = 0, Y = 0;
  bool operator==(const TAnalyzerPoint&) const = default;
};

constexpr int32_t AnalyzerMinWidth = 342, AnalyzerMaxWidth = 1556;
// Narrower windows take the switches on a second row.
constexpr int32_t AnalyzerOneRowWidth = 642;
constexpr int32_t AnalyzerSwitchWidth = 36, AnalyzerSwitchHeight = 22;
constexpr int32_t AnalyzerPopupWidth = 23;
constexpr int32_t WaveformNormalHeight = 201, WaveformDoubleHeight = 513;
constexpr int32_t AnalyzerMaxScope = 512;
// Two columns of whole scopes.
constexpr int32_t AnalyzerTwoColumnsWidth = 2 * AnalyzerMaxScope + 16;
// The frame's share of a window height of the layout.
constexpr int32_t AnalyzerFrameHeight = 40;

constexpr int32_t WaveformHeightOf(bool Double) { return Double ? WaveformDoubleHeight : WaveformNormalHeight; }

struct TAnalyzerLayoutInput {
  int32_t WindowWidth = 653;
  int32_t ClientWidth = 653;
  int32_t ClientHeight = 871;
  int32_t DesktopHeight = 1080;
  std::array<bool, AnalyzerViewCount> On{};
  int32_t WaveformHeight = WaveformNormalHeight;
  // The swatch panel's rows (34 pixels each) and whether it shows the
  // empty-panel caption (15 pixels).
  int32_t SwatchRows = 0;
  bool SwatchCaption = true;
  bool AutoHeight = true;
};

struct TAnalyzerLayout {
  int32_t ContentTop = 26;
  int32_t Columns = 1;
  // Width of the histogram and waveform: min(window width - 16, 512).
  int32_t ScopeWidth = 256;
  int32_t VectorscopeSize = 256;
  std::array<TAnalyzerRect, AnalyzerViewCount> Panels{};
  // Top-left corners of the view switches (by view) and the popup button.
  std::array<TAnalyzerPoint, AnalyzerViewCount> Switches{};
  TAnalyzerPoint PopupButton;
  // Window heights (frame included, 40 pixels more than the client).
  int32_t MinHeight = 0, MaxHeight = 0;
  // The client height the window takes (its own with auto height off).
  int32_t ClientHeight = 0;
  int32_t LayoutHeight = 0;
  // The window height (frame included) that shows every view whole, and
  // whether the desktop has it.
  int32_t NeededHeight = 0;
  bool Fits = true;
  const TAnalyzerRect& Panel(TAnalyzerView V) const { return Panels[size_t(V)]; }
};

TAnalyzerLayout ArrangeAnalyzer(const TAnalyzerLayoutInput& In);

// The width at which the views fit the desktop's height: In's own when
// they fit there, else the narrowest wider one up to ScreenWidth that takes
// them in more columns, else the one that cuts least.
int32_t AnalyzerWidthToFit(TAnalyzerLayoutInput In, int32_t ScreenWidth);

// Auto height after a resize by the user: on while the window is at most
// 50 pixels short of its maximum height.
constexpr bool AnalyzerAutoHeight(int32_t WindowHeight, int32_t MaxHeight) {
  return WindowHeight >= MaxHeight - 50;
}

}  // namespace kromel
