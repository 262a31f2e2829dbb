// The text preset (".lux", whole or one page) read into a preset, as it
// stands and through the XML check of the file reader. Whatever it holds,
// the preset it leaves writes a text that a fresh preset reads back to the
// same text, and that text is well-formed.
#include <string>

#include "engine/kromel_preset.h"
#include "engine/preset_xml.h"
#include "fuzz_support.h"

using namespace kromel;

namespace {

std::string Text(TKromelPreset& Preset) {
  std::string S;
  Preset.SaveToXML(S);
  return S;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  fuzz::SilenceReports();
  fuzz::QuietMessages();
  TKromelPreset Preset;
  const std::string Input = fuzz::AsText(Data, Size);
  const TPresetXml Xml = ReadPresetXml(Input, Preset);
  if (Xml.IsPreset) {
    TKromelPreset Checked;
    Checked.LoadFromXML(Xml.Text);
  }
  Preset.LoadFromXML(Input);
  const std::string Saved = Text(Preset);
  FUZZ_CHECK(ReadPresetXml(Saved, Preset).WellFormed);
  TKromelPreset Copy;
  FUZZ_CHECK(Copy.LoadFromXML(Saved));
  FUZZ_CHECK(Text(Copy) == Saved);
  SetMessageSink(nullptr);
  return 0;
}
