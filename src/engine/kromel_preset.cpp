#include "engine/kromel_preset.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/mask_slot.h"
#include "engine/mask_unit.h"
#include "engine/preset_xml.h"
#include "foundation/error_sink.h"
#include "foundation/files.h"
#include "platform/message_sink.h"
#include "platform/translate.h"

namespace kromel {

namespace {

constexpr const char* SectionStart = "<tab section=";
constexpr const char* SectionEnd = "</tab>";

// The first element "<" + Tag ... of Text that lies directly in the root
// section, not inside a nested one (the Master section has a ColorModel of
// its own); empty when there is none.
std::string RootLevelElement(const std::string& Text, const std::string& Tag) {
  int32_t Depth = 0;
  for (size_t At = Text.find('<'); At != std::string::npos; At = Text.find('<', At + 1)) {
    if (Text.compare(At, 13, SectionStart) == 0) {
      ++Depth;
    } else if (Text.compare(At, 6, SectionEnd) == 0) {
      --Depth;
    } else if (Depth <= 1 && IsStartTagAt(Text, At, Tag)) {
      return ElementAt(Text, At, Tag);
    }
  }
  return {};
}

}  // namespace

TKromelPreset::TKromelPreset() : TSectionPreset(nullptr, "KromelPreset") {
  EffectChain = new TLUTEffectChain(&Children);
  LogDecoder = dynamic_cast<TLogDecoderAdjustments*>(EffectChain->AddEffect(1, 0));
  LogEncoder = new TLogEncoderAdjustments(&Children);
  FilmCurve = new TFilmCurveAdjustments(&Children);
  Basic = new TBasicAdjustments(&Children);
  Clipping = new TClippingAdjustments(&Children);
  ChannelMixer = new TChannelMixerAdjustments(&Children);
  Volume = new TVolumeAdjustments(&Children);
  ABGrid = new TABGridAdjustments(&Children);
  CLGrid = new TCLGridAdjustments(&Children);
  ModelCurves = new TModelCurvesAdjustments(&Children);
  RGBContrast = new TRGBContrastAdjustments(&Children);
  ModelSaturation = new TModelSaturationAdjustments(&Children);
  RGBCurves = new TRGBCurvesAdjustments(&Children);
  Curves2D = new T2DCurvesAdjustments(&Children);
  ExternalLUT = new TExternalLUT(&Children);
  Mask = CreateMaskUnit(&Children);
  Master = new TMasterAdjustments(&Children);
  TabSwitches =
      new TControlledParameterSwitchesArray(&Children, "TabSwitches", PresetTabSwitchCount, 0);
  ExternalLUTPosition = new TControlledParameterInteger(&Children, "ExternalLUTPosition", 0);
  ColorModel = new TControlledParameterInteger(&Children, "ColorModel", PresetDefaultColorModel);
  MaskDestination = new TControlledParameterInteger(&Children, "MaskDestination", 0);
  CurvesEnabled = new TControlledParameterInteger(&Children, "CurvesEnabled", 0);
  // The ranges of their selectors.
  ExternalLUTPosition->SetRange(0, 5);
  ColorModel->SetRange(0, PresetColorModelCount - 1);
  MaskDestination->SetRange(0, 8);
  CurvesEnabled->SetRange(0, 1);
}

TKromelPreset::~TKromelPreset() {
  // These three go first; each leaves Children as it goes, and the section
  // destroys the rest from the last to the first.
  delete Basic.get();
  delete RGBCurves.get();
  delete Curves2D.get();
}

bool TKromelPreset::LoadFromXML(const std::string& Text) {
  bool Result = true;
  if (Text.empty()) return Result;
  for (int32_t I = 0; I < Children.Count(); ++I) {
    TControlledParameter* Child = Children.Get(I);
    if (Child == nullptr) continue;
    const bool IsSection = dynamic_cast<TSectionPreset*>(Child) != nullptr;
    const std::string Element = IsSection ? GetParameterElement(Text, Child->GetXMLTag())
                                          : RootLevelElement(Text, Child->GetXMLTag());
    if (Element.empty()) continue;  // absent: keeps its values
    if (!Child->LoadFromXML(Element)) Result = false;
  }
  if (TMaskAdjustments* Mask = MaskUnit()) Mask->WrapCurveByType();
  return Result;
}

namespace {

// Message with each "%s" replaced by the next of Values.
std::string Filled(std::string Message, std::initializer_list<std::string> Values) {
  size_t From = 0;
  for (const std::string& V : Values) {
    const size_t At = Message.find("%s", From);
    if (At == std::string::npos) break;
    Message.replace(At, 2, V);
    From = At + V.size();
  }
  return Message;
}

}  // namespace

bool LoadPresetFromFile(TKromelPreset& Preset, const std::string& FileName) {
  std::string Text;
  if (!LoadFileToString(FileName, Text)) return false;
  // All or nothing: a text that is no preset, is not well-formed XML or has
  // a section that cannot be read changes nothing.
  const TPresetXml Xml = ReadPresetXml(Text, Preset);
  // A text that does not start with a tag is not taken for a damaged preset.
  const size_t First = Text.find_first_not_of(" \t\r\n");
  std::string Refusal;
  if (!Xml.WellFormed && First != std::string::npos && Text[First] == '<') {
    Refusal = Filled(_("Error: the preset file %s is damaged at line %s (%s); nothing was loaded."),
                     {FileName, std::to_string(Xml.ErrorLine), Xml.Error});
  } else if (!Xml.IsPreset) {
    Refusal = Filled(_("Error: %s is not a preset file."), {FileName});
  } else if (!Xml.TwiceSection.empty()) {
    Refusal = Filled(_("Error: the preset file %s holds the section %s twice (again at line %s); nothing was loaded."),
                     {FileName, Xml.TwiceSection, std::to_string(Xml.TwiceLine)});
  } else {
    // The readers' reports go into the one refusal (their first line: a
    // grid's report carries its whole text); a load that works says them
    // when it loads for real.
    TKromelPreset Scratch;
    bool Read = false;
    std::vector<std::string> Said;
    {
      const TCapturedMessages Capture;
      Read = Scratch.LoadFromXML(Xml.Text);
      Said = Capture.Texts();
    }
    if (!Read) {
      Refusal = Filled(_("Error: the preset file %s is damaged; nothing was loaded."), {FileName});
      if (!Said.empty()) {
        const std::string& Reason = Said.front();
        const size_t From = std::min(Reason.size(), Reason.find_first_not_of('\n'));
        Refusal += "\n" + Reason.substr(From, Reason.find('\n', From) - From);
      }
    }
  }
  if (!Refusal.empty()) {
    PlatformShowMessage(Refusal);
    return false;
  }
  Preset.LoadFromXML(Xml.Text);
  if (!Xml.NotNumbers.empty()) {
    std::string Message =
        Filled(_("Warning: values in the preset file %s are not numbers or out of range; their defaults are used:"),
               {FileName});
    for (const TPresetNotANumber& V : Xml.NotNumbers)
      Message += "\n" + Filled(_("line %s: %s in section %s is \"%s\""),
                                {std::to_string(V.Line), V.Name, V.Section, V.Value});
    PlatformShowMessage(Message);
  }
  return true;
}

bool SavePresetToFile(TKromelPreset& Preset, const std::string& FileName) {
  std::string Text;
  Preset.SaveToXML(Text);
  return SaveStringToFile(FileName, Text, ErrorMessageProc);
}

bool SaveSectionPresetToFile(TKromelPreset& Preset, const std::string& FileName,
                             TControlledParameter* Section) {
  std::string Text;
  Preset.SaveChildToXML(Text, Section);
  return SaveStringToFile(FileName, Text, ErrorMessageProc);
}

}  // namespace kromel
