// A LUT's info text as the LUT manager reads it: the hint built from the
// description fields, the filters' tag and input-curve readers over it. The
// first bytes choose the filters; the rest is the text. Every reader gives a
// class in its table; with the filters off, or nothing chosen, every hint
// passes; a text of whole lines that holds its tags passes as the hint
// built from it, with the description's empty lines after it.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "lut/lut_statistics.h"
#include "session/lut_manager.h"
#include "session/lut_thumbnails.h"

using namespace kromel;
using namespace kromel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  QuietMessages();
  if (Size < 4) return 0;
  const uint8_t Mode = Data[0], Log = Data[1], Pick = Data[2], Pick2 = Data[3];
  const std::string Text = AsText(Data + 4, Size - 4);

  // The readers stay within their tables.
  const std::string Curve = GetInputCurveText(Text);
  FUZZ_CHECK(Curve.find('\n') == std::string::npos);
  for (int32_t C = 0; C < LUTColorCount; ++C) {
    const int32_t K = TextToColorPresense(Text, TLUTColor(C));
    FUZZ_CHECK(K >= 0 && K < 4);
  }
  FUZZ_CHECK(int32_t(TextToSaturationTag(Text)) >= 0);
  FUZZ_CHECK(int32_t(TextToHueChanges(Text)) >= 0);

  TLutFilters Filters;
  Filters.InputLogItems = {"Any", "None", "LogC", "S-Log3"};
  Filters.Enabled = false;
  FUZZ_CHECK(Filters.Passes(Text));
  Filters.Enabled = true;
  FUZZ_CHECK(Filters.Passes(Text));  // nothing chosen
  FUZZ_CHECK(Filters.Passes(""));

  // A choice from the first bytes: the input curve and one row of two lists.
  Filters.InputLog = Log % 5;  // 4 lies past the items: no condition
  const TLutFilterList A = TLutFilterList(Pick % LutFilterListCount);
  const TLutFilterList B = TLutFilterList(Pick2 % LutFilterListCount);
  if (!Filters.Selected[A].empty()) Filters.Selected[A][Pick / 16 % Filters.Selected[A].size()] = true;
  if ((Mode & 1) != 0 && !Filters.Selected[B].empty())
    Filters.Selected[B][Pick2 / 16 % Filters.Selected[B].size()] = true;
  const bool Passes = Filters.Passes(Text);

  // The hint a local file gets carries the text first: it passes the same
  // when the text holds its own tags and curve line.
  TLutDescription D;
  D.Info = Text;
  D.UseCount = int32_t(Mode >> 1);
  const std::string Hint = LutHintText(D);
  FUZZ_CHECK(Hint.compare(0, Text.size(), Text) == 0);
  FUZZ_CHECK((Hint.find("Use count: ") != std::string::npos) == (D.UseCount > 0) ||
             Text.find("Use count: ") != std::string::npos);
  if (!Text.empty() && Text.back() == '\n' && Text.find("Tags: ") != std::string::npos)
    FUZZ_CHECK(Filters.Passes(Hint) == Passes);
  return 0;
}
