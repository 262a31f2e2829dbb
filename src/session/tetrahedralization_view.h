// The tetrahedralization viewer without its window: a mesh turned about the
// grey axis and drawn as a wire-frame into our own bitmap, with the probe
// colour the keys move, its mapped colour, the last extrapolation's
// geometry and the text lines. The form passes the mouse and the keys and
// shows Picture.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "images/image32.h"
#include "matching/tetrahedralization.h"
#include "platform/raw_bitmap.h"

namespace kromel {

// Key codes the viewer answers (letters are their capitals, whatever the
// case typed; the function keys' codes are those of small letters).
enum TViewerKey : uint16_t {
  vkViewerReturn = 13,
  vkViewerEscape = 27,
  vkViewerUp = 38,
  vkViewerDown = 40,
  vkViewerF1 = 112,
  vkViewerF2 = 113,
  vkViewerF10 = 121,
  vkViewerF11 = 122,
};

// The window size kept between openings for the run.
struct TViewerSize {
  int32_t Width = 1150;
  int32_t Height = 750;
};
TViewerSize& TetrahedralizationViewerSize();

class TTetrahedralizationView {
 public:
  TTetrahedralizationView();

  float ProbeB = 0.27f, ProbeG = 0.43f, ProbeR = 0.72f;
  TTetrahedralization Tetrahedralization;
  float Rotation = 0;
  float Tilt = 0;
  int32_t LastMouseX = 0;
  int32_t Selected = 0;
  std::string Filter;  // blank-separated slot numbers and ?point tokens
  bool HideTetrahedra = false;
  bool OnlyExternal = true;
  bool Gradient = false;
  bool GreyGradient = false;
  bool ShowNumbers = false;
  bool ShowDirections = false;
  bool OnlyNeutrals = false;

  // An input dialog (caption and prompt; Value preset, answered); false
  // when cancelled. None: the keys that ask do nothing.
  std::function<bool(const std::string& Caption, std::string& Value)> Ask;
  // Closes the window.
  std::function<void()> Close;
  // A message box (default: the platform's).
  std::function<void(const std::string& Text)> Message;

  // The picture's size in logical pixels and device pixels per one.
  void SetSize(int32_t Width, int32_t Height, double Scale = 1.0);
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  double Scale() const { return FScale; }
  // The last drawing, Width x Height times Scale.
  const TImage32& Picture() const { return FPicture; }

  // The logical pixel a colour projects to at the current turn and tilt.
  std::pair<int32_t, int32_t> Project(float R, float G, float B) const;
  bool FilterMatches(int32_t Slot) const;
  void DrawView();
  void ImageMouseMove(int32_t X, int32_t Y);
  void FormKeyDown(uint16_t Key, bool Shift);

  // What the last drawing wrote: each text with its top row, in order.
  const std::vector<std::pair<int32_t, std::string>>& TextLines() const { return FTextLines; }
  // Tetrahedra and edges the last drawing drew.
  int32_t DrawnTetrahedra() const { return FDrawnTetrahedra; }
  int32_t DrawnEdges() const { return FDrawnEdges; }

 private:
  class TPainter;
  void BuildInfo(TPainter& P, bool Hide, bool External, bool Neutrals);
  void StepSelected(int32_t Direction);

  int32_t FWidth = 0, FHeight = 0;
  double FScale = 1.0;
  TImage32 FPicture;
  std::vector<std::pair<int32_t, std::string>> FTextLines;
  int32_t FDrawnTetrahedra = 0, FDrawnEdges = 0;
};

}  // namespace kromel
