/*
 * Turns the main window's switches, selectors and knobs into a diagram of the processing chain.
 * SignalPathInputsOf reads the controls into flags, and LayoutSignalPath lays the stages out as
 * boxes and arrows on a grid. Row 1 is the main chain and row 2 holds side inputs. The external
 * LUT goes where its position selector puts it, and the mask box takes the column its destination
 * reserves. TSignalPathLayout answers lookups and the pixel width. Two helpers make the external
 * LUT's thumbnail and caption.
 */
#include "session/signal_path_layout.h"

#include <algorithm>
#include <string>

#include "controls/main_controls.h"
#include "foundation/platform_helpers.h"
#include "foundation/text_tokens.h"
#include "lut/lut.h"
#include "lut/lut_apply.h"
#include "platform/translate.h"

namespace kromel {

namespace {

bool SwitchOn(const TMainWindowControls& C, const char* Name) {
  // A control that is not found reads as off, and a missing selector as position 0.
  const auto* S = C.Get<TSwitchControl>(Name);
  return S != nullptr && S->State;
}

int32_t SelectorAt(const TMainWindowControls& C, const char* Name) {
  const auto* S = C.Get<TSwitchControl>(Name);
  return S != nullptr ? S->SelectorPosition : 0;
}

// A log selector is in use unless it shows "Off".
bool LogInUse(const TMainWindowControls& C, const char* Name) {
  auto* S = C.Get<TComboControl>(Name);
  // A missing combo counts as not in use.
  return S != nullptr && S->GetItem(S->SelectorPosition) != "Off";
}

bool ButtonSwitch(const TMainWindowControls& C, const char* Group, int32_t Index) {
  const TRadioGroupControl* G = C.FindGroup(Group);
  return G != nullptr && G->GetButtonSwitchState(Index);
}

// Builds the item list in the order the diagram is drawn.
class TBuilder {
public:
  TSignalPathLayout Out;
  int32_t Col = 0;

  // A column of -1 starts the arrow at the input edge, left of the first box.
  void Link(int32_t C1, int32_t R1, int32_t C2, int32_t R2, int32_t Bend = 0) {
    TSignalPathItem I;
    I.IsLink = true;
    I.Col = C1;
    I.Row = R1;
    I.ToCol = C2;
    I.ToRow = R2;
    I.Bend = Bend;
    Out.Items.push_back(I);
  }
  void Box(int32_t C, int32_t R, const std::string& Caption, bool Active, TColor Fill = SignalPathBoxFill,
           bool Wrapped = false) {
    TSignalPathItem I;
    I.Col = C;
    I.Row = R;
    I.Caption = Caption;
    I.Active = Active;
    I.Fill = Fill;
    I.Wrapped = Wrapped;
    Out.Items.push_back(I);
  }
  // A box at the next free column of row 1 with its arrow to the next cell.
  void Add(const std::string& Caption, bool Active, TColor Fill = SignalPathBoxFill) {
    // For example, with Col at 2 this puts the box at (2, 1), adds an arrow to (3, 1) and leaves
    // Col at 3.
    Box(Col, 1, Caption, Active, Fill);
    Link(Col, 1, Col + 1, 1);
    ++Col;
  }
};

}  // namespace

TSignalPathInputs SignalPathInputsOf(const TMainWindowControls& C) {
  TSignalPathInputs In;
  In.ExternalLutOn = SwitchOn(C, "ExternalLUTGlyphSwitch");
  In.ExternalLutPosition = SelectorAt(C, "UtilityLUTModeComboBox");
  In.MaskDestination = SelectorAt(C, "MaskDestinationComboBox");
  In.InputLog = LogInUse(C, "InputLogComboBox");
  In.OutputLog = LogInUse(C, "OutputLogComboBox");
  for (const char* Knob : {"TransformWhiteBalanceKnob", "TransformTintKnob"})
    if (const TController* K = C.Find(Knob); K != nullptr && K->GetControllerValue() != 0) In.WhiteBalance = true;
  for (int32_t I = 0; I < 7; ++I) In.PageSwitches[size_t(I)] = ButtonSwitch(C, "PagesRadioGroup", I);
  // Curves count as in use when either of the first two buttons of CurvesMRGB or the second of
  // SatLum is switched on.
  In.CurvesInUse = ButtonSwitch(C, "CurvesMRGBRadioGroup", 0) || ButtonSwitch(C, "CurvesMRGBRadioGroup", 1) ||
                   ButtonSwitch(C, "SatLumRadioGroup", 1);
  In.MasterOn = SwitchOn(C, "MasterGlyphSwitch");
  return In;
}

TSignalPathLayout LayoutSignalPath(const TSignalPathInputs& In) {
  TBuilder B;
  // Position is -1 when the external LUT is switched off, so none of the position checks below
  // match. Dest still reads the selector's position either way.
  const int32_t Position = In.ExternalLutOn ? In.ExternalLutPosition : -1;
  // In "Masked alt." mode the mask always works on everything.
  const int32_t Dest = In.ExternalLutPosition == 5 ? 0 : In.MaskDestination;
  const auto& Pages = In.PageSwitches;
  int32_t MaskCol = 0, MaskSourceCol = -1, MaskSourceRow = 1, MaskKeyCol = -1;
  // Claims the current column for the mask, but the box itself is only drawn at the end, after
  // every other stage has its column.
  auto ReserveMask = [&] { MaskCol = B.Col++; };

  B.Link(-1, 1, 0, 1);
  if (Dest == 7) ReserveMask();
  if (Position == 0) B.Add(_("ExtLUT"), true);
  // Without an external LUT in front, this yields -1, meaning the input edge. A log decoder then
  // overrides it.
  if (Dest == 6) MaskSourceCol = MaskKeyCol = B.Col - 1;
  if (In.InputLog) {
    MaskSourceCol = MaskKeyCol = B.Col;
    MaskSourceRow = 1;
    B.Add(_("LogDec"), true);
  }
  if (Position == 5) {
    B.Link(-1, 1, 0, 2);
    B.Box(0, 2, _("ExtLUT"), true);
    // The side LUT on row 2 becomes the mask's source.
    MaskSourceCol = 0;
    MaskSourceRow = 2;
  }
  B.Add(_("WB"), In.WhiteBalance);
  if (Position == 1) B.Add(_("ExtLUT"), true);
  B.Add(_("CM"), Pages[0]);
  if (Dest == 1) ReserveMask();
  if (In.OutputLog) B.Add(_("LogEnc"), true);
  B.Add(_("Volume"), Pages[1]);
  if (Dest == 2) ReserveMask();
  if (Position == 2) B.Add("ExtLUT", true);
  B.Add(_("A/B"), Pages[2], SignalPathGridBoxFill);
  B.Add(_("C/L"), Pages[3], SignalPathGridBoxFill);
  if (Dest == 5) MaskSourceCol = B.Col - 1;
  if (Dest == 3) ReserveMask();
  B.Add(_("Curves"), Pages[4] && In.CurvesInUse);
  if (Dest == 4 || Dest == 5) ReserveMask();
  B.Add(_("2DCur"), Pages[5]);
  if (Dest == 6) ReserveMask();
  if (Position == 3) B.Add(_("ExtLUT"), true);
  if (Dest == 0) ReserveMask();
  if (Position == 4) {
    // The external mask box gets two inputs from the input edge: one from the mask source's row
    // (bend 1) and one along row 1 (bend -1).
    B.Link(-1, MaskSourceRow, B.Col, 2, 1);
    B.Link(-1, 1, B.Col, 1, -1);
    B.Box(B.Col, 1, _("Ext") + "\r" + _("Mask"), true, SignalPathBoxFill, true);
    B.Link(B.Col, 1, B.Col + 1, 1);
    ++B.Col;
  }
  if (Dest == 8) ReserveMask();
  // The arrow out of the mask column is always added, even for the Dest values 7 and 8.
  B.Link(MaskCol, 1, MaskCol + 1, 1);
  // Master is placed by hand, not with Add, so it is the last box and Col is not advanced.
  B.Box(B.Col, 1, _("Master"), In.MasterOn);
  B.Link(B.Col, 1, B.Col + 1, 1);
  // Destinations 0 to 6 get the wrapped mask box with its source and key arrows. Destinations 7
  // and 8 get a plain box only. With nothing switched on and Dest 0, the chain runs WB, CM,
  // Volume, A/B, C/L, Curves and 2DCur in columns 0 to 6, the mask in 7 and Master in 8.
  if (Dest <= 6) {
    B.Link(MaskCol - 1, 1, MaskCol, 1);
    B.Link(MaskSourceCol, MaskSourceRow, MaskCol, 2);
    B.Link(MaskKeyCol, 1, MaskCol, 1, -1);
    B.Box(MaskCol, 1, _("Mask"), Pages[6], SignalPathBoxFill, true);
  } else {
    B.Box(MaskCol, 1, _("Mask"), Pages[6]);
  }
  return std::move(B.Out);
}

const TSignalPathItem* TSignalPathLayout::Box(const std::string& Caption) const {
  for (const TSignalPathItem& I : Items)
    if (!I.IsLink && I.Caption == Caption) return &I;
  return nullptr;
}

std::vector<std::string> TSignalPathLayout::BoxCaptions() const {
  std::vector<const TSignalPathItem*> Boxes;
  for (const TSignalPathItem& I : Items)
    if (!I.IsLink) Boxes.push_back(&I);
  // Sorts by row, then column; the stable sort keeps build order for boxes in the same cell.
  std::stable_sort(Boxes.begin(), Boxes.end(), [](const TSignalPathItem* A, const TSignalPathItem* B) {
    return A->Row != B->Row ? A->Row < B->Row : A->Col < B->Col;
  });
  std::vector<std::string> Out;
  for (const TSignalPathItem* I : Boxes) Out.push_back(I->Caption);
  return Out;
}

int32_t TSignalPathLayout::Width() const {
  int32_t Last = 0;
  // Takes the largest column any box or arrow end reaches: with Last at 8 the width is 8 x 45 + 53
  // + 8 = 421.
  for (const TSignalPathItem& I : Items) Last = std::max({Last, I.Col, I.IsLink ? I.ToCol : 0});
  // The right edge of the last cell's box and the arrow leaving it.
  return Last * 45 + 53 + 8;
}

void ExternalLutThumbnail(const TImage32& HueDisc, const T3DLut* Lut, TImage32& Thumbnail) {
  // The thumbnail is always 75 x 75; an empty hue disc just clears it.
  Thumbnail.SetSize(75, 75);
  if (!HasArea(HueDisc)) {
    Thumbnail.Clear();
    return;
  }
  Thumbnail.ResampleNearestFrom(HueDisc);
  // The LUT is applied in place only when it has data and more than one point per axis; otherwise
  // the plain resampled disc stays.
  if (Lut != nullptr && Lut->R != nullptr && Lut->Size > 1) ProcessImage(*Lut, Thumbnail, Thumbnail, false);
}

TExternalLutLabel ExternalLutLabel(const T3DLut* Lut,
                                   const std::function<int32_t(const std::string&)>& TextWidth,
                                   int32_t MaxWidth) {
  TExternalLutLabel L;
  // With no LUT, no name or an empty LUT, the caption and the hint both show the placeholder.
  if (Lut == nullptr || Lut->Name.empty() || Lut->IsEmpty()) {
    L.Caption = L.Hint = _("[No 3DLUT loaded]");
    return L;
  }
  L.HasPreset = Lut->Preset != nullptr && Lut->Preset->Size() > 0;
  std::string Suffix;
  if (L.HasPreset) {
    Suffix = _(" [Preset %u kb]");
    // The size is shown in whole kilobytes rounded down: 5000 bytes shows as 4.
    ReplaceFirst(Suffix, "%u", std::to_string(Lut->Preset->Size() / 1024));
  } else {
    Suffix = _(" [No preset]");
  }
  // MaxWidth limits only the shortened name, and the suffix is appended after it. The hint keeps
  // the full name.
  L.Caption = MinimizeName(Lut->Name, TextWidth, MaxWidth) + Suffix;
  L.Hint = Lut->Name;
  return L;
}

}  // namespace kromel
