// The main window's value controls as the form resource defines them, in
// the order the window binds them to the preset.
#include "controls/main_controls.h"

#include <string_view>
#include "platform/translate.h"

namespace kromel {

namespace {

using K = TControlKind;

// A two-state control: range 0..1, with both value slots set to 1 when On and 0 otherwise, and an
// item count of 2. It has no item list, group or index.
constexpr TControlDef Switch(const char* Name, int32_t Number, int32_t Tag, bool On,
                             const char* Section, const char* Parameter) {
  return {Name, K::Switch, Number, Tag, 0, 1, On ? 1 : 0, On ? 1 : 0, 1.0f, false,
          nullptr, 2, nullptr, 0, Section, Parameter};
}

// Selector ranges run from 0 to ModesCount - 1, with Position in both value slots. ModesCount is
// given apart from Items and is not derived from it.
constexpr TControlDef Selector(const char* Name, int32_t Number, int32_t Tag, const char* Items,
                               int32_t ModesCount, int32_t Position, const char* Section,
                               const char* Parameter) {
  // ChannelMixerLumaModeComboBox, with 3 modes at position 1, ranges 0..2 and starts on Multiply,
  // the second entry of "Gamma;Multiply;Add".
  return {Name, K::Selector, Number, Tag, 0, ModesCount - 1, Position, Position, 1.0f, false,
          Items, ModesCount, nullptr, 0, Section, Parameter};
}

// Captioned rows keep their own range, value and Scale; every other helper fixes the scale at
// 1.0f. Scale reaches the definition unchanged.
constexpr TControlDef Captioned(const char* Name, int32_t Number, int32_t Tag, int32_t Min,
                                int32_t Max, int32_t Value, float Scale, const char* Section,
                                const char* Parameter) {
  return {Name, K::CaptionedBar, Number, Tag, Min, Max, Value, Value, Scale, false,
          nullptr, 0, nullptr, 0, Section, Parameter};
}

// Like Captioned but with scale 1 and the Reverse flag, which in this table only
// ShadowsHighlightsBalanceScrollBar sets.
constexpr TControlDef Bar(const char* Name, int32_t Number, int32_t Tag, int32_t Min, int32_t Max,
                          int32_t Value, bool Reverse, const char* Section, const char* Parameter) {
  return {Name, K::Bar, Number, Tag, Min, Max, Value, Value, 1.0f, Reverse,
          nullptr, 0, nullptr, 0, Section, Parameter};
}

// A colour plate carries its colour in both value slots, with number, tag and range all zero.
constexpr TControlDef Plate(const char* Name, int32_t Color, const char* Section,
                            const char* Parameter) {
  return {Name, K::ColorPlate, 0, 0, 0, 0, Color, Color, 1.0f, false,
          nullptr, 0, nullptr, 0, Section, Parameter};
}

// A member of a radio group: Group names the group, and Index counts its button in
// MainRadioGroupTable's list. PagesCurvesSwitch's 4 is the fifth page entry, Curves.
constexpr TControlDef ButtonSwitch(const char* Group, int32_t Index, const char* Name,
                                   const char* Section, const char* Parameter) {
  return {Name, K::ButtonSwitch, 0, 0, 0, 1, 0, 0, 1.0f, false,
          nullptr, 2, Group, Index, Section, Parameter};
}

// Every colour wheel ranges -100..100, starts at 0 and sits in the Curves section, with tag 0.
constexpr TControlDef Wheel(const char* Name, int32_t Number, const char* Parameter) {
  return {Name, K::ColorWheel, Number, 0, -100, 100, 0, 0, 1.0f, false,
          nullptr, 0, nullptr, 0, "Curves", Parameter};
}

// The output curves: 29 entries, the count that OutputLogComboBox passes with it.
const char* const LogCurves =
    N_("Off;LogC;ACEScc;ACEScct;BMD Film;BMDFilm 4K;BMDFilm 4.6K;VisionLOG;Cinestyle;SLog;SLog2;SLog3;"
       "RedLog;RedLogFilm;Red LOG3G10;DJI Inspire Log;DJI D-Log Ph3;DJI D-Log Ph4Pro;Cineon;V-Log;"
       "Canon Log;Canon Log 2;Canon Log 3;Fuji F-Log;Z CAM Zlog;Insta360 I-Log;Linear;Rec709;PQ");
// The output list plus Custom and Load Custom 1DLUT, which makes 31 entries, the count that
// InputLogComboBox passes.
const char* const InputLogCurves =
    N_("Off;LogC;ACEScc;ACEScct;BMD Film;BMDFilm 4K;BMDFilm 4.6K;VisionLOG;Cinestyle;SLog;SLog2;SLog3;"
       "RedLog;RedLogFilm;Red LOG3G10;DJI Inspire Log;DJI D-Log Ph3;DJI D-Log Ph4Pro;Cineon;V-Log;"
       "Canon Log;Canon Log 2;Canon Log 3;Fuji F-Log;Z CAM Zlog;Insta360 I-Log;Linear;Rec709;PQ;Custom;"
       "Load Custom 1DLUT");
// 23 entries; Mask1ChannelComboBoxController starts at position 8, which is Luminance.
const char* const MaskChannels =
    N_("Red;Green;Blue;CMYK Cyan;CMYK Magenta;CMYK Yellow;CMYK K;RGBW White;Luminance;Hue;Saturation;"
       "Warmth;LAB AB distance;LAB LAB distance;HSPe AB distance;A HSP sat;A HSP phase;RGB distance;"
       "Difference;Color difference;HSP;LCH;3D HSL");
// 16 models and, unlike the other lists, not wrapped in N_. ColorModelComboBox starts at position
// 10, which is HSPe.
const char* const ColorModels =
    "LAB;LABn;LXY;MXY;MABe;MXYe;SXYe;HSPn;HSPne;HSP;HSPe;HSP3;HSP Itten;YUV;CMYK;RGBW";

// The same pointers name each group in MainRadioGroupTable and in the ButtonSwitch rows that
// belong to it.
const char* const Pages = "PagesRadioGroup";
const char* const SatLum = "SatLumRadioGroup";
const char* const MRGB = "CurvesMRGBRadioGroup";

// The rows of one page.
std::vector<TControlDef> OnPage(TPageId Page, std::vector<TControlDef> Rows) {
  // Rows arrive by value, so each group's list is stamped with its page and returned by move
  // rather than by another copy.
  for (TControlDef& R : Rows) R.Page = Page;
  return Rows;
}

// The step column: {row, step, step when switched off}.
struct TStepRow {
  // Compared with a definition's Name by text, not by pointer.
  const char* Name;
  const char* Step;
  // Null for rows whose step text does not depend on the switch state.
  const char* StepOff = nullptr;
};
// 40 rows. A definition whose name is not listed keeps whatever Step and StepOff it already had.
const TStepRow StepRows[] = {
    {"InputLogComboBox", N_("Switch Log decoding")},
    {"OutputLogComboBox", N_("Switch Log encoding")},
    {"FilmCurveComboBoxController", N_("Switch Film Curve")},
    {"LogMaximumColorShape", N_("Set LOG clipping color")},
    {"ChannelMixerRedOffsetLabelBox", N_("Channel Mixer Red offset change")},
    {"ChannelMixerGreenOffsetLabelBox", N_("Channel Mixer Green offset change")},
    {"ChannelMixerBlueOffsetLabelBox", N_("Channel Mixer Blue offset change")},
    {"ChannelMixerClipProtectGlyphSwitch", N_("Channel mixer clip protect switch")},
    {"ChannelMixerClipMaskGlyphSwitch", N_("Channel mixer clip mask switch")},
    {"ChannelMixerAutoGammaGlyphSwitch", N_("Switch Channel Mixer Auto gamma")},
    {"ChannelMixerLumaModeComboBox", N_("Switch Channel Mixer Luminance mode")},
    {"ChannelMixerModeComboBox", N_("Switch Channel Mixer mode")},
    {"VolumeLumaModeComboBox", N_("Change Volume Luminance mode")},
    {"VolumeModeComboBox", N_("Change Volume mode")},
    {"VolumeCheckBox", N_("Switch Volume")},
    {"DoubleCheckBox", N_("Switch Double Grid On"), N_("Switch Double Grid Off")},
    {"AffectShadowsCheckBox", N_("Turn on Shadows"), N_("Turn off Shadows")},
    {"AffectHighlightsCheckBox", N_("Turn on Highlights"), N_("Turn off Highlights")},
    {"ABLumaModeComboBox", N_("Switch A/B Luminance Mode")},
    {"ExternalLUTGlyphSwitch", N_("Switch Ext. LUT On"), N_("Switch Ext. LUT Off")},
    {"UtilityLUTModeComboBox", N_("Switch External LUT Mode")},
    {"LutModeComboBox", N_("Switch Grand Master mode")},
    {"MasterColorModelComboBox", N_("Switch Grand Master mode")},
    {"MasterGlyphSwitch", N_("Switch Mask")},
    {"MasterSmoothGlyphSwitch", N_("Switch Master Smoothing")},
    {"ShadowsHighlightsBalanceScrollBar", N_("Set A/B grid Shadows/Highlights threshold")},
    {"ColorModelComboBox", N_("Set Color model to %s")},
    {"CurvesMasterModeGlyphSwitch", N_("Switch curves mode")},
    {"CurvesMasterBeforeAfterGlyphSwitch", N_("Switch Master/RGB curve order")},
    {"CurvesRGBDepthGlyphScrollBar", N_("Change Blend to %s")},
    {"RGBCurvesHueGlyphScrollBar", N_("Change Hue to %s")},
    {"RGBCurvesGamutExtensionScrollBar", N_("Change Gamut extension to %s")},
    {"Curves2DRBGlyphSwitch", N_("Switch RB 2D Curve On"), N_("Switch RB 2D Curve Off")},
    {"Curves2DRGGlyphSwitch", N_("Switch RG 2D Curve On"), N_("Switch RG 2D Curve Off")},
    {"Curves2DGBGlyphSwitch", N_("Switch GB 2D Curve On"), N_("Switch GB 2D Curve Off")},
    {"Curves2DProportionalGlyphSwitch", N_("Switch 2D curves Proportional mode")},
    {"ColorWheelOffset", N_("Change Offset ring")},
    {"ColorWheelGamma", N_("Change Gamma ring")},
    {"ColorWheelGain", N_("Change Gain ring")},
    {"RingsMultiRangeScrollBar", N_("Change 3-Way correction range")},
};

std::vector<TControlDef> Join(std::initializer_list<std::vector<TControlDef>> Parts) {
  std::vector<TControlDef> All;
  // Parts are appended in the order given, and that order is kept in the finished table.
  for (const auto& P : Parts) All.insert(All.end(), P.begin(), P.end());
  // Each definition is tested against every step row with no break at a match, so if a name were
  // listed twice, the later row would win. Each definition needs a non-null Name for the
  // string_view compare.
  for (TControlDef& Def : All)
    for (const TStepRow& Row : StepRows)
      if (std::string_view(Def.Name) == Row.Name) {
        Def.Step = Row.Step;
        // StepOff is copied even when null, so a matched row without an off text leaves the
        // definition with none.
        Def.StepOff = Row.StepOff;
      }
  return All;
}

}  // namespace

// Built once on the first call; every call returns a reference to the same vector. Index order
// matters to ButtonSwitch rows: SatLumLumaSatSwitch takes index 2, "[x91]Luma/Sat", while
// SatLumSatLumaSwitch takes 1. CurvesMRGBRadioGroup's Green and Blue entries are named by no row
// here.
const std::vector<TRadioGroupDef>& MainRadioGroupTable() {
  // Only "[x21]Channels" is given; the other page switches take free numbers.
  static const std::vector<TRadioGroupDef> Groups = {
      {Pages,
       {N_("[x21]Channels"), N_("[x116]Volume"), N_("[x117]A/B"), N_("[x118]C/L"),
        N_("[x119]Curves"), N_("[x120]2DCurves"), N_("[x121]Mask")}},
      {SatLum, {N_("[x11]Luminance"), N_("[x12]Sat/Luma"), N_("[x91]Luma/Sat"), N_("[x66]Sat/Sat")}},
      {MRGB, {N_("[x13]Master"), N_("[x14]Red"), N_("Green"), N_("Blue")}},
  };
  return Groups;
}

// Built once and shared like the other tables. Each pair's second member is the number a master
// control carries in the table: 47 for MasterGlyphSwitch, 46 for GrandMasterOpacityScrollBar, and
// 49 to 51 for luminance, hue and saturation. The first members, 125 and 128 to 131, belong to no
// row, while the neighbouring master selectors use 126 and 127.
const std::vector<std::pair<int32_t, int32_t>>& MainFormerNumbers() {
  // Streams written before the master controls took their numbers.
  static const std::vector<std::pair<int32_t, int32_t>> Moved = {
      {125, 47}, {128, 46}, {129, 49}, {130, 50}, {131, 51}};
  return Moved;
}

// Built once on the first call. ButtonSwitch and Plate rows carry number 0. Every other row's
// number is distinct, with none repeated across pages.
const std::vector<TControlDef>& MainControlTable() {
  // Join concatenates the page groups in the listed order and then fills in step texts. Two
  // consecutive groups share TPageId::Mask, and three groups, the first and the last two, use
  // TPageId::Window.
  static const std::vector<TControlDef> Table = Join({
      OnPage(TPageId::Window, {
      // Page on/off switches.
      ButtonSwitch(Pages, 4, "PagesCurvesSwitch", nullptr, "CurvesEnabled"),
      ButtonSwitch(Pages, 5, "Pages2DCurvesSwitch", "2DCurves", "Enabled"),
      ButtonSwitch(Pages, 6, "PagesMaskSwitch", "Mask", "Enabled"),
      ButtonSwitch(Pages, 0, "PagesChannelsSwitch", "ChannelMixer", "Enabled"),
      ButtonSwitch(Pages, 1, "PagesVolumeSwitch", "Volume", "Enabled"),
      ButtonSwitch(Pages, 2, "PagesABSwitch", "ABGrid", "Enabled"),
      ButtonSwitch(Pages, 3, "PagesCLSwitch", "CLGrid", "Enabled"),
      }),
      OnPage(TPageId::ChannelMixer, {
      // Channel mixer page.
      Captioned("ChannelMixerLightenGlyphScrollBar", 22, 1, 0, 200, 100, 1, "ChannelMixer", "Lighten"),
      Captioned("ChannelMixerDarkenGlyphScrollBar", 23, 1, 0, 200, 100, 1, "ChannelMixer", "Darken"),
      Captioned("ChannelMixerGammaGlyphScrollBar", 24, 1, 50, 400, 240, 0.01f, "ChannelMixer",
                "ChannelMixerGamma"),
      Captioned("ChannelMixerSaturationLimitGlyphScrollBar", 57, 1, 0, 100, 100, 1, "ChannelMixer",
                "SaturationLimit"),
      Captioned("ChannelMixerRedOffsetLabelBox", 67, 1, -10000, 10000, 0, 0.0001f, "ChannelMixer",
                "OffsetR"),
      Captioned("ChannelMixerGreenOffsetLabelBox", 68, 1, -10000, 10000, 0, 0.0001f, "ChannelMixer",
                "OffsetG"),
      Captioned("ChannelMixerBlueOffsetLabelBox", 69, 1, -10000, 10000, 0, 0.0001f, "ChannelMixer",
                "OffsetB"),
      Switch("ChannelMixerAutoGammaGlyphSwitch", 71, 1, true, "ChannelMixer", "AutoGamma"),
      Selector("ChannelMixerLumaModeComboBox", 53, 1, N_("Gamma;Multiply;Add"), 3, 1, "ChannelMixer",
               "LumaMode"),
      Selector("ChannelMixerModeComboBox", 76, 1, N_("RGB Matrix;Camera calibration"), 2, 0,
               "ChannelMixer", "CameraCalibration"),
      Switch("ChannelMixerClipProtectGlyphSwitch", 58, 1, false, "ChannelMixer", "ClipProtect"),
      Switch("ChannelMixerClipMaskGlyphSwitch", 79, 1, false, "ChannelMixer", "NegativeMasking"),
      }),
      OnPage(TPageId::Volume, {
      // Volume page.
      Captioned("VolumeLightenGlyphScrollBar", 18, 2, 0, 200, 100, 1, "Volume", "Lighten"),
      Captioned("VolumeDarkenGlyphScrollBar", 19, 2, 0, 200, 100, 1, "Volume", "Darken"),
      Captioned("VolumeGammaGlyphScrollBar", 20, 2, 50, 400, 240, 0.01f, "Volume", "Gamma"),
      Captioned("VolumeChangeLimitGlyphScrollBar", 108, 2, 0, 100, 100, 0.01f, "Volume", "Limit"),
      Selector("VolumeLumaModeComboBox", 32, 2, N_("Add;Multiply;Gamma"), 3, 2, "Volume", "LumaMode"),
      Selector("VolumeModeComboBox", 72, 1, N_("Single;Shadows-Highlights;Darkest;Lightest"), 4, 0,
               "Volume", "Mode"),
      }),
      OnPage(TPageId::Basic, {
      // Basic corrections page: RAW/log panel and basic panel.
      Selector("InputLogComboBox", 25, 1, InputLogCurves, 31, 0, "LogDecoder", "InputLog"),
      Plate("LogMaximumColorShape", 16777215, "LogDecoder", "MaxColor"),
      Captioned("LogRecoveryGlyphScrollBar", 26, 1, 0, 100, 100, 1, "Clipping", "HighlightRecovery"),
      Captioned("ColorRecoveryGlyphScrollBar", 52, 1, 0, 100, 0, 1, "Clipping", "ColorRecovery"),
      Selector("OutputLogComboBox", 73, 1, LogCurves, 29, 0, "LogEncoder", "OutputLog"),
      Selector("FilmCurveComboBoxController", 105, 1, N_("Off;ACR2012;Exp+1;Exp+2"), 4, 0, "FilmCurve",
               "FilmCurve"),
      Captioned("TransformWhiteBalanceKnob", 1, 1, -1000, 1000, 0, 0.1f, "Basic", "Temperature"),
      Captioned("TransformTintKnob", 2, 1, -1000, 1000, 0, 1, "Basic", "Tint"),
      Captioned("TransformExposureKnob", 106, 1, -100, 100, 0, 0.05f, "Basic", "Exposure"),
      Captioned("TransformHueTwistKnob", 70, 3, 0, 100, 0, 1, "Basic", "HueTwist"),
      Captioned("BlacksGlyphScrollBar", 55, 1, -1000, 1000, 0, 1, "Basic", "Blacks"),
      Captioned("DynamicRangeScrollBar", 104, 1, -100, 100, 0, 1, "Basic", "DynamicRange"),
      Captioned("TransformSaturationKnob", 5, 3, 0, 200, 100, 1, "ModelSaturation", "Saturation"),
      Captioned("TransformContrastKnob", 4, 3, -100, 100, 0, 1, "RGBContrast", "Contrast"),
      Captioned("TransformPivotKnob", 56, 3, 0, 100, 50, 1, "RGBContrast", "Pivot"),
      }),
      OnPage(TPageId::ABGrid, {
      // A/B grid page.
      Captioned("TransformBrightnessKnob", 3, 1, -100, 100, 0, 1, "ABGrid", "Brightness"),
      Bar("ShadowsHighlightsBalanceScrollBar", 10, 0, -100, 100, 0, true, "ABGrid", "HSThreshold"),
      Switch("AffectHighlightsCheckBox", 8, 0, true, "ABGrid", "AffectHighlights"),
      Switch("AffectShadowsCheckBox", 7, 0, true, "ABGrid", "AffectShadows"),
      Switch("DoubleCheckBox", 9, 0, false, "ABGrid", "Double"),
      Selector("ABLumaModeComboBox", 33, 0, N_("Gamma;Multiply;Add;Compress"), 4, 0, "ABGrid",
               "LumaMode"),
      }),
      OnPage(TPageId::CLGrid, {
      // C/L grid page.
      Captioned("CLGridRotationGlyphScrollBar", 35, 1, -90, 90, 0, 1, "CLGrid", "GridRotation"),
      }),
      OnPage(TPageId::Curves, {
      // Curves page.
      ButtonSwitch(SatLum, 0, "SatLumLuminanceSwitch", "ModelCurves", "LuminanceCurveEnabled"),
      ButtonSwitch(SatLum, 2, "SatLumLumaSatSwitch", "ModelCurves", "LumaSatCurveEnabled"),
      ButtonSwitch(SatLum, 1, "SatLumSatLumaSwitch", "ModelCurves", "SatLumaCurveEnabled"),
      ButtonSwitch(SatLum, 3, "SatLumSaturationSwitch", "ModelCurves", "SaturationCurveEnabled"),
      Selector("CurvesMasterModeGlyphSwitch", 39, 0,
               N_("Normal;Uniform;Color;CMYK;CMYK2;RGBW;RGBW2;3-Way;S/M/H"), 9, 0, "Curves",
               "CurveMode"),
      Selector("CurvesMasterBeforeAfterGlyphSwitch", 43, 0, N_("Before;After"), 2, 0, "Curves",
               "MasterBefore"),
      ButtonSwitch(MRGB, 0, "CurvesMRGBMasterSwitch", "Curves", "MasterEnabled"),
      ButtonSwitch(MRGB, 1, "CurvesMRGBRGBSwitch", "Curves", "RGBEnabled"),
      Bar("CurvesRGBDepthGlyphScrollBar", 29, 0, 0, 200, 100, false, "Curves", "RGBDepth"),
      Bar("RGBCurvesHueGlyphScrollBar", 59, 0, -180, 180, 0, false, "Curves", "HueRotation"),
      Bar("RGBCurvesGamutExtensionScrollBar", 90, 0, -100, 100, 0, false, "Curves",
          "RGBGamutExtension"),
      Wheel("ColorWheelOffset", 92, "Offset"),
      Wheel("ColorWheelGamma", 95, "Gamma"),
      Wheel("ColorWheelGain", 98, "Gain"),
      {"RingsMultiRangeScrollBar", K::MultiRange, 101, 0, 0, 1000, 3, 0, 1.0f, false, nullptr, 0,
       nullptr, 0, "Curves", "Ranges"},
      }),
      OnPage(TPageId::Curves2D, {
      // 2D curves page.
      Captioned("Curves2DDepthScrollBar", 30, 0, 0, 200, 100, 1, "2DCurves", "Blend"),
      Switch("Curves2DRGGlyphSwitch", 82, 0, true, "2DCurves", "RGEnabled"),
      Switch("Curves2DRBGlyphSwitch", 81, 0, true, "2DCurves", "RBEnabled"),
      Switch("Curves2DGBGlyphSwitch", 83, 0, true, "2DCurves", "GBEnabled"),
      Switch("Curves2DProportionalGlyphSwitch", 17, 0, true, "2DCurves", "Proportional"),
      }),
      OnPage(TPageId::Mask, {
      // Mask page.
      Switch("Mask1EnableCurveGlyphSwitch", 62, 0, true, "Mask", "Curve1Enable"),
      Switch("Mask2EnableCurveGlyphSwitch", 63, 0, true, "Mask", "Curve2Enable"),
      Switch("Mask3EnableCurveGlyphSwitch", 64, 0, true, "Mask", "Curve3Enable"),
      Selector("Mask1ChannelComboBoxController", 36, 0, MaskChannels, 23, 8, "Mask", "MaskType"),
      Switch("MaskPreviewGlyphSwitch", 48, 0, false, "Mask", "Preview"),
      Switch("MaskInvertGlyphSwitch", 38, 0, false, "Mask", "Invert"),
      Plate("ToolsMask1ColorShape", 9879270, "Mask", "ReferenceColor"),
      Selector("MaskMethodComboBox", 42, 0, N_("Fade;Limit;Fit"), 3, 0, "Mask", "MaskMethod"),
      }),
      OnPage(TPageId::Mask, {
      // External LUT and master panel. The master's switch and amounts take
      // the numbers the stream migrations use (46, 47, 49..51); the others
      // free ones.
      Switch("ExternalLUTGlyphSwitch", 122, 0, false, "ExternalLUT", "ExtLUTSwitch"),
      Captioned("ExtLutBlendScrollBar", 123, 1, -200, 200, 100, 1, "ExternalLUT", "Blend"),
      Selector("UtilityLUTModeComboBox", 124, 1, N_("Input;After WB;Middle;Output;Mask;Masked alt."), 6,
               0, nullptr, "ExternalLUTPosition"),
      Switch("MasterGlyphSwitch", 47, 0, false, "Master", "MasterSwitch"),
      Selector("LutModeComboBox", 126, 0,
               N_("Normal;Lighten;Darken;Less Sat;More Sat;Multiply;Screen;Overlay;Soft Light;"
                  "Linear Light;LL Difference"),
               11, 0, "Master", "BlendingMode"),
      Selector("MasterColorModelComboBox", 127, 0, "LAB;SXY;HSP;YUV", 4, 0, "Master", "ColorModel"),
      Captioned("GrandMasterOpacityScrollBar", 46, 0, -200, 200, 100, 1, "Master", "Blend"),
      Captioned("MasterLuminanceScrollBar", 49, 0, -200, 200, 100, 1, "Master", "Luminance"),
      Captioned("MasterHueScrollBar", 50, 0, -200, 200, 100, 1, "Master", "Hue"),
      Captioned("MasterSaturationScrollBar", 51, 0, -200, 200, 100, 1, "Master", "Saturation"),
      Switch("MasterSmoothGlyphSwitch", 132, 0, false, "Master", "Smooth"),
      }),
      OnPage(TPageId::Window, {
      // Window-wide selectors.
      Selector("ColorModelComboBox", 6, 0, ColorModels, 16, 10, nullptr, "ColorModel"),
      Selector("MaskDestinationComboBox", 40, 0,
               N_("All;Channel mixer;CM+Vol;CM-CL;CM-Curves;Curves;All except ExtLUT;To Image Input;"
                  "To Image Output"),
               9, 0, nullptr, "MaskDestination"),
      }),
      OnPage(TPageId::Window, {
      // Registered controls bound to no parameter.
      Switch("Curves2DPinAllGlyphSwitch", 27, 0, false, nullptr, nullptr),
      Switch("PinAllButton", 28, 0, false, nullptr, nullptr),
      Switch("GridCLPinAllButton", 31, 0, false, nullptr, nullptr),
      Switch("VolumeCheckBox", 115, 2, false, nullptr, nullptr),
      Switch("ToolsMaskEnableGlyphSwitch", 137, 0, false, nullptr, nullptr),
      }),
  });
  // Every later call returns this same table, with pages and steps already applied.
  return Table;
}

}  // namespace kromel
