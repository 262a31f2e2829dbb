// A text preset read as XML. The file must be well-formed (pugixml, with the
// rules it leaves to its caller checked here: one root element, no text
// outside it, references (the five predefined entities and character
// references; entities a DOCTYPE declares are refused), attribute values,
// comments, control characters and UTF-8); the section readers then read
// the same elements written one per line as the preset writer writes them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "params/parameters.h"

namespace kromel {

// A scalar whose value is not a number.
struct TPresetNotANumber {
  std::string Section;
  std::string Name;
  std::string Value;
  int32_t Line = 0;
};

struct TPresetXml {
  bool WellFormed = false;
  // Where and why the text is not well-formed (Line counts from 1).
  int32_t ErrorLine = 0;
  std::string Error;
  // The root element is <tab section="KromelPreset">.
  bool IsPreset = false;
  // A section held twice in one parent (the readers would take the first):
  // its name and the line of the second, else empty.
  std::string TwiceSection;
  int32_t TwiceLine = 0;
  // The elements, one per line, as the section readers read them.
  std::string Text;
  // The scalars of Root's sections, and its own, found in the text with a
  // value that is not a number, in the order of the sections.
  std::vector<TPresetNotANumber> NotNumbers;
};

// Reads Text; Root names the sections and scalars to look for.
TPresetXml ReadPresetXml(const std::string& Text, const TSectionPreset& Root);

}  // namespace kromel
