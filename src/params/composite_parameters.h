// Parameters whose value is a whole object: a curve, a dot grid, an array
// of integers or one colour-wheel point. The processing units read them;
// the editing controls work on the owned object directly.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "colour/colour_wheels.h"
#include "params/dot_grid.h"
#include "params/envelope_dots.h"
#include "params/parameters.h"

namespace kromel {

class TControlledParameterCurve : public TControlledParameter {
 public:
  // The curve reset to DefaultType and named Name (cut to 63 characters).
  TControlledParameterCurve(TParameterList* List, const std::string& Name,
                            TCurveDefaultType DefaultType);

  TEnvelopeDots Curve;

  void SetIsolate(bool Value) override;
  std::string GetXMLTag() const override;
  // "<curve name=.. points=..>", a pointx and a pointy line per dot, "</curve>";
  // flags="f0,f1,.." in the start tag when a dot has flags.
  void SaveToXML(std::string& Text) const override;
  // Reads the dots of a curve element (at most EnvelopeMaxDots; a missing
  // value reads as 0) and their flags (none when the list is absent or not
  // one whole number per dot). A bad count is reported and changes nothing;
  // an absent element keeps the curve. Calls the curve's OnChange.
  bool LoadFromXML(const std::string& Text) override;
};

// The brightness offset a grid dot may hold.
constexpr int32_t DotZMin = -128;
constexpr int32_t DotZMax = 128;

// Whether a grid dot's value text (of a "pointpinned", "pointx", "pointy"
// or "pointz" element) reads as the dot's default: no number, not finite, a
// pin other than 0 or 1, a Z beyond DotZMin..DotZMax, or a position beyond
// the grid's range by more than its span.
bool GridValueReadsAsDefault(const T2DEnvelopeDots& Grid, const std::string& Tag,
                             const std::string& Value);

class TControlledParameterGrid : public TControlledParameter {
 public:
  // A ColCount x RowCount rectangular grid over the given ranges.
  TControlledParameterGrid(TParameterList* List, const std::string& Name, int32_t ColCount,
                           int32_t RowCount, int32_t MinX, int32_t MaxX, int32_t MinY,
                           int32_t MaxY);

  T2DEnvelopeDots Grid;
  // How a text of another shape reads. A grid whose defaults are its
  // regular layout takes the layout the text states and, for a size,
  // layout or ranges of its own, is laid out afresh, at -Range..Range on
  // both axes when the layout's range is set (0 keeps the ranges). Any
  // other grid keeps its layout, ranges and defaults.
  struct TTextLayout {
    bool Regular = false;
    int32_t SquareRange = 0;
    int32_t CircularRange = 0;
  };
  TTextLayout TextLayout;

  std::string GetXMLTag() const override;
  // The grid element: pin flag, X, Y and Z of every dot, column-major; a
  // circular grid's start tag also holds ranges="MinX,MinY,MaxX,MaxY".
  void SaveToXML(std::string& Text) const override;
  // Reads counts, layout ("circular" 0 or 1; absent or other: the grid's
  // own; see TextLayout; a circular layout at the ranges its text states,
  // when they are sound) and dots (column-major), then spreads to the
  // unpinned dots. A value GridValueReadsAsDefault refuses reads as the dot's default, a
  // missing one as 0. Counts of 0 or less or above DotGridMaxCount are
  // reported and change nothing; an absent element keeps the grid. Calls
  // the grid's OnChange.
  bool LoadFromXML(const std::string& Text) override;
};

// Switches with no text form: nothing is written, and reading reports
// failure, so a text preset never changes them.
class TControlledParameterSwitchesArray : public TControlledParameter {
 public:
  TControlledParameterSwitchesArray(TParameterList* List, const std::string& Name, int32_t Count,
                                    uint8_t Default);

  std::vector<uint8_t> Switches;
  std::vector<uint8_t> ItemFlags;

  // 0 outside the array.
  uint8_t GetSwitch(int32_t Index) const;
  // Stores one switch without notification (an index outside is ignored).
  void SetSwitch(int32_t Index, uint8_t Value);
  void SaveToXML(std::string& Text) const override;
  bool LoadFromXML(const std::string& Text) override;
};

class TControlledParameterIntegerArray : public TControlledParameter {
 public:
  // Count (at least 2) values i * 1000 / (Count - 1): 3 give 0, 500, 1000.
  TControlledParameterIntegerArray(TParameterList* List, const std::string& Name, int32_t Count);

  std::vector<int32_t> Values;
  std::vector<uint8_t> ItemFlags;

  // 0 outside the array.
  int32_t GetValue(int32_t Index) const;
  // Stores the value (an index outside is ignored) and calls OnChange when
  // set, every time.
  void SetValue(int32_t Index, int32_t Value);
  std::string GetXMLTag() const override;
  void SaveToXML(std::string& Text) const override;
  // Reads "<valueN>" for the items the array has; an absent item keeps its
  // value. Calls OnChange once.
  bool LoadFromXML(const std::string& Text) override;
};

// The colour-wheel point: offset from the centre, paint colour, brightness.
struct TCWDotPoint {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Color = 0;
  int32_t Brightness = 0;
};

class TControlledParameterColorWheel;

// Whether the value text of a wheel's "x", "y" or "brightness" element reads
// as the point's default: no whole number in the value's range.
bool WheelValueReadsAsDefault(const TControlledParameterColorWheel& Wheel, const std::string& Tag,
                              const std::string& Value);

class TControlledParameterColorWheel : public TControlledParameter {
 public:
  TControlledParameterColorWheel(TParameterList* List, const std::string& Name);

  TCWDotPoint Point;
  // The range of the control bound to it; loading keeps the point in it.
  int32_t MinX = -100;
  int32_t MaxX = 100;
  int32_t MinY = -100;
  int32_t MaxY = 100;
  static constexpr int32_t MinBrightness = -128;
  static constexpr int32_t MaxBrightness = 128;

  void SetRange(int32_t NewMinX, int32_t NewMaxX, int32_t NewMinY, int32_t NewMaxY);
  // The point as the wheel maths reads it.
  TColorWheelValue WheelValue() const { return {Point.X, Point.Y, Point.Brightness}; }
  std::string GetXMLTag() const override;
  void SaveToXML(std::string& Text) const override;
  // Reads "<x>", "<y>" and "<brightness>"; an absent value keeps the one
  // the point holds, one WheelValueReadsAsDefault refuses reads as 0.
  // Calls OnChange.
  bool LoadFromXML(const std::string& Text) override;
};

}  // namespace kromel
