/*
 * Keeps curve and grid editors in step with the preset and turns their proposals into steps of a
 * page's gesture. Each link subscribes to the session when built and unsubscribes when destroyed,
 * showing the editor fresh copies after every edit. Curve links also register in the context, so
 * PickerMoved can show them again once it has set the markers. A page's first DragStep begins its
 * gesture and DragEnd records it. The page set sends colour-source gestures to the page on show
 * after the rules every page shares, and passes the session's edits to every page.
 */
#include "session/pages/page_model.h"

#include <algorithm>

#include "controls/curve_editor.h"
#include "controls/dot_grid_editor.h"
#include "engine/kromel_preset.h"
#include "engine/lut_pipeline.h"
#include "engine/preview_modes.h"
#include "engine/mask_unit.h"
#include "engine/model_curves.h"
#include "engine/rgb_curves.h"
#include "platform/translate.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/mask_page.h"
#include "session/session_core.h"
#include "session/session_presets.h"
#include "session/session_presets.h"

namespace kromel {

TCurveLink::TCurveLink(TPageContext& Context, TCurveEditor& Editor,
                       std::function<const TEnvelopeDots*(int32_t Slot)> Curve, int32_t Slots)
    : FContext(Context), FEditor(Editor), FCurve(std::move(Curve)),
      FSlots(std::clamp(Slots, 0, TCurveEditor::Slots)) {
  FContext.Session.Subscribe(this);
  // Registered so that TPageSet::PickerMoved can show this editor again; the destructor removes
  // it.
  FContext.CurveLinks.push_back(this);
  Show();
}

TCurveLink::~TCurveLink() {
  auto& Links = FContext.CurveLinks;
  // Erase-remove drops every entry for this link, so the context keeps no pointer to a destroyed
  // link.
  Links.erase(std::remove(Links.begin(), Links.end(), this), Links.end());
  FContext.Session.Unsubscribe(this);
}

void TCurveLink::Show() {
  if (!FCurve) return;
  // A slot whose lookup returns nullptr is not shown again, so the editor keeps what it last
  // showed there.
  for (int32_t I = 0; I < FSlots; ++I)
    if (const TEnvelopeDots* C = FCurve(I)) FEditor.ShowCurve(I, *C);
}

void TCurveLink::PresetEdited(const TPresetEdit&) { Show(); }

void TakeCurveProposal(TEnvelopeDots& Curve, const TEnvelopeDots& Proposal) {
  Curve.CopyFrom(&Proposal);
  Curve.Attenuation = Proposal.Attenuation;
  Curve.SelectedDot = Proposal.SelectedDot;
}

std::unique_ptr<TCurveLink> TPageModel::LinkCurves(
    TCurveEditor& Editor, int32_t Slots, std::function<const TEnvelopeDots*(int32_t Slot)> Curve) {
  return std::make_unique<TCurveLink>(Context, Editor, std::move(Curve), Slots);
}

bool TPageModel::ProposeCurve(int32_t Level, const std::function<TEnvelopeDots*(TKromelPreset&)>& Curve,
                              const TEnvelopeDots& Proposal,
                              const std::function<void(TKromelPreset&)>& Also) {
  return DragStep(Level, [&](TKromelPreset& P) {
    // A missing lookup function or a null curve makes the change return false, which the drag step
    // reports as declined.
    TEnvelopeDots* C = Curve ? Curve(P) : nullptr;
    if (C == nullptr) return false;
    TakeCurveProposal(*C, Proposal);
    // Also runs only after the proposal is written, inside the same step, so the switches it turns
    // on are recorded together with the curve.
    if (Also) Also(P);
    return true;
  });
}

TEditorLink::TEditorLink(TKromelSession& Session, TDotGridEditor& Editor,
                         std::function<const T2DEnvelopeDots*()> Grid)
    : FSession(Session), FEditor(Editor), FGrid(std::move(Grid)) {
  FSession.Subscribe(this);
  Show();
}

TEditorLink::~TEditorLink() { FSession.Unsubscribe(this); }

void TEditorLink::Show() {
  if (const T2DEnvelopeDots* G = FGrid ? FGrid() : nullptr) FEditor.ShowGrid(*G);
}

void TEditorLink::PresetEdited(const TPresetEdit&) { Show(); }

std::unique_ptr<TEditorLink> TPageModel::LinkGrid(TDotGridEditor& Editor,
                                                  std::function<const T2DEnvelopeDots*()> Grid) {
  return std::make_unique<TEditorLink>(Context.Session, Editor,
                                       [Grid = std::move(Grid)]() -> const T2DEnvelopeDots* {
                                         return Grid ? Grid() : nullptr;
                                       });
}

bool TPageModel::ProposeGrid(int32_t Level, const std::function<T2DEnvelopeDots*(TKromelPreset&)>& Grid,
                             const T2DEnvelopeDots& Proposal,
                             const std::function<void(TKromelPreset&)>& Also) {
  return DragStep(Level, [&](TKromelPreset& P) {
    T2DEnvelopeDots* G = Grid(P);
    if (G == nullptr) return false;
    G->AssignEdits(Proposal);
    // As with ProposeCurve, Also runs after the grid has taken the proposal, in the same step.
    if (Also) Also(P);
    return true;
  });
}

void TPageModel::TakeSelection(const T2DEnvelopeDots* Grid, const T2DEnvelopeDots& Proposal) {
  // This goes through Select rather than DragStep, so it neither begins a gesture nor touches
  // FDrag.
  Context.Presets().Select([&](TPresetSelection& P) { P.Of(Grid).AssignSelection(Proposal); });
}

TPageModel::TPageModel(TPageContext& Context)
    : TControlListener(Context.Session.ControlListeners), Context(Context) {}

void TPageContext::SetBrushColor(uint32_t Color) {
  // Only the low 24 bits are kept, so any alpha byte is dropped: 0xFF123456 becomes 0x123456, and
  // OnBrushColor receives that masked value.
  BrushColor = Color & 0xFFFFFFu;
  if (OnBrushColor) OnBrushColor(BrushColor);
}

bool TPageModel::DragStep(int32_t Level, const std::function<bool(TKromelPreset&)>& Change) {
  // The first step begins the drag at this step's Level. Later steps reuse that drag and pass
  // their own Level to Step.
  if (!FDrag.Active()) FDrag = Context.Presets().BeginDrag(Level);
  return FDrag.Step(Change, Level);
}

bool TPageModel::DragEnd(const std::string& Step, const void* MergeKey, TStepMerge Merge,
                         bool Notify) {
  // Ending with no gesture under way first begins one at NoInvalidation, so End always has a drag
  // to run on.
  if (!FDrag.Active()) FDrag = Context.Presets().BeginDrag(TSessionPresets::NoInvalidation);
  return FDrag.End(Step, Notify, MergeKey, Merge);
}

void TPageModel::DragPreview(uint8_t Mode, const T2DEnvelopeDots* Grid, int32_t Level,
                             int32_t Lightness) {
  if (!FDrag.Active()) FDrag = Context.Presets().BeginDrag(Level);
  FDrag.Preview(Mode, Grid, Lightness, Level);
}

void TPageModel::DragPreviewEnd() {
  // Only an active gesture is ended, and it is given an empty step name.
  if (FDrag.Active()) FDrag.End({});
}

bool SetPageSwitch(TKromelSession& Session, int32_t Button, bool On) {
  TRadioGroupControl* Group = Session.Controls.FindGroup("PagesRadioGroup");
  if (Group == nullptr) return false;
  // Changed is read before the set, so the result says whether the button really flipped; the
  // state is written either way.
  const bool Changed = Group->GetButtonSwitchState(Button) != On;
  Group->SetButtonSwitchState(Button, On);
  return Changed;
}

void TPageSet::Add(TPageId Id, std::unique_ptr<TPageModel> Page) {
  if (Page && Find(Id) == nullptr) FPages.emplace_back(Id, std::move(Page));
}

TPageModel* TPageSet::Find(TPageId Id) const {
  for (const auto& [PageId, Page] : FPages)
    if (PageId == Id) return Page.get();
  return nullptr;
}

void TPageSet::Select(TPageId Id) {
  // An unknown id leaves both the page on show and Context.Tools.Page unchanged.
  if (Find(Id) == nullptr) return;
  FCurrent = Id;
  Context.Tools.Page = Id;
}

void TPageSet::ColourPress(const TColourPress& Press) {
  TPageModel* Page = Current();
  // Only left-button presses reach any of the rules below.
  if (Page == nullptr || Press.Button != TPressButton::Left) return;
  // The running job's result would replace the pick's edit: it is refused,
  // and said so.
  if (Context.Session.JobRunning()) {
    Context.Presets().ShowPopupNotification(_("Please wait: a calculation is running"));
    return;
  }
  // The white-balance picker comes before swatches and tools, but only while a handler is set;
  // without one the press falls through to the rules below.
  if (Context.Tools.WhiteBalancePicker && OnWhiteBalancePick) {
    OnWhiteBalancePick(Press.Colour);
    return;
  }
  const int32_t Code = Context.Tools.Code();
  // A swatch: the swatch tool, or Alt and Shift with any tool (Command
  // makes it a target colour).
  if (Code == ToolAddSwatch || (Press.Alt() && Press.ShiftKey())) {
    // The press is consumed even when no swatch handler is set.
    if (OnAddSwatch) OnAddSwatch(BGRAToColor(Press.Colour), Press.FromReference || Press.Command());
    return;
  }
  // The reference colour of the replace tools: a press on the reference,
  // or Alt with a tool that moves no grid dots.
  const bool GridTool = Code == ToolMovePoint || Code == ToolMoveFour || Code == ToolPullIn ||
                        Code == ToolMarquee || Code == ToolAlphaMarquee || Code == ToolPushOut;
  if (Page->PicksReferenceColour() &&
      (Press.FromReference || (Press.Alt() && !Press.ShiftKey() && !GridTool))) {
    Context.SetBrushColor(
        BGRAToColor(Press.FromReference ? Press.Colour : Context.Stage(1, Press.Colour)));
    return;
  }
  // Everything not taken above goes to the page. The mask page returns false from
  // PicksReferenceColour, so its Alt presses arrive here.
  Page->ColourPress(Press);
}

void TPageSet::ColourDrag(const TColourPress& Drag) {
  if (TPageModel* Page = Current()) Page->ColourDrag(Drag);
}

bool TPageSet::DragActive() const {
  const TPageModel* Page = Current();
  return Page != nullptr && Page->DragActive();
}

bool TPageSet::ColourRelease() {
  TPageModel* Page = Current();
  return Page != nullptr && Page->ColourRelease();
}

void TPageSet::PickerMoved() {
  // The markers are hidden first, so a picker off the preview, or a page that sets no markers,
  // leaves every editor's marker hidden.
  Context.CurvesMarkers = {};
  Context.MaskMarkers = {-1, -1, -1};
  TPageModel* Page = Current();
  if (Page != nullptr && Context.Picker.PointerOverPreview) {
    Page->PickerMoved();
    // The grid position is taken through stage 1 on the A/B page and through stage 2 on every
    // other page.
    Context.Picker.SetGridPosition(Context.Stage(
        FCurrent == TABGridPage::Id ? 1 : 2, Context.Picker.PickerColor));
  }
  // The editors draw the markers of the curves they show (marks on the
  // curves, not preset data).
  const TKromelPreset& K = Context.Session.Preset();
  // These curves receive markers whatever page is on show, but the mask curves receive them only
  // on the mask page.
  if (K.ModelCurves) {
    const TControlledParameterCurve* SatLum[4] = {K.ModelCurves->Luminance, K.ModelCurves->SatLuma,
                                            K.ModelCurves->LumaSat, K.ModelCurves->Saturation};
    for (size_t I = 0; I < 4; ++I)
      if (SatLum[I]) SatLum[I]->Curve.SetPickerPosition(Context.CurvesMarkers.SatLum[I]);
  }
  if (K.RGBCurves) {
    const TControlledParameterCurve* MRGB[4] = {K.RGBCurves->Master, K.RGBCurves->Red,
                                          K.RGBCurves->Green, K.RGBCurves->Blue};
    for (size_t I = 0; I < 4; ++I)
      if (MRGB[I]) MRGB[I]->Curve.SetPickerPosition(Context.CurvesMarkers.MRGB[I]);
  }
  if (Page != nullptr && FCurrent == TMaskPage::Id)
    if (const TMaskAdjustments* M = K.MaskUnit()) {
      const TControlledParameterCurve* Curves[3] = {M->Curve1, M->Curve2, M->Curve3};
      for (size_t I = 0; I < 3; ++I)
        if (Curves[I]) Curves[I]->Curve.SetPickerPosition(Context.MaskMarkers[I]);
    }
  // A copy of the list is walked, so a link added or removed during a Show cannot disturb the
  // loop.
  for (TCurveLink* Link : std::vector<TCurveLink*>(Context.CurveLinks)) Link->Show();
}

// FHearing is built before this body runs, so it exists when subscribed. The destructor
// unsubscribes it before the members are destroyed.
TPageSet::TPageSet(TPageContext& Context) : Context(Context) { Context.Session.Subscribe(&FHearing); }

TPageSet::~TPageSet() { Context.Session.Unsubscribe(&FHearing); }

void TPageSet::THearing::PresetEdited(const TPresetEdit& Edit) {
  // Every page hears the edit, not only the one on show.
  for (auto& [Id, Page] : FSet.FPages) Page->PresetEdited(Edit);
}

}  // namespace kromel
