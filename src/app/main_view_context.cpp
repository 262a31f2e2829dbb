/*
 * Implements the view context on top of the main form. Each request from a page view is passed to
 * the form, its shell, its wiring or its window opener. Style, keys, and the tool and plate-colour
 * calls first check HasShell or HasWiring. When that part is absent they return null or an empty
 * keyboard state, or do nothing.
 */
#include "app/main_view_context.h"

#include "app/main_form.h"
#include "app/main_form_commands.h"
#include "app/main_form_shell.h"
#include "app/main_form_wiring.h"
#include "app/window_opener.h"

namespace kromel {

TSessionRoot& TMainViewContext::Root() { return FForm.Root(); }
TImageWithZoom& TMainViewContext::Preview() { return FForm.Preview(); }
QWidget* TMainViewContext::DialogParent() { return &FForm; }
void TMainViewContext::ShowStatus(const std::string& Text) { FForm.ShowPopupNotification(Text); }
void TMainViewContext::SelectPage(TPageId Id) { FForm.SelectPage(Id); }
TPageView* TMainViewContext::PageView(TPageId Id) const { return FForm.PageView(Id); }

TStyleGui* TMainViewContext::Style() const {
  // Null until the form has a shell, so every caller must accept a missing style.
  return FForm.HasShell() ? FForm.Shell().StyleGui1 : nullptr;
}

TKeyboardState TMainViewContext::Keys() const {
  // With no shell this reports a default-constructed state, so views see no keys held.
  return FForm.HasShell() ? FForm.Shell().Keys : TKeyboardState{};
}

void TMainViewContext::SetTool(int32_t Code) {
  if (FForm.HasWiring()) FForm.Wiring().SetTool(Code);
}

void TMainViewContext::SyncToolControls() {
  if (FForm.HasWiring()) FForm.Wiring().SyncToolControls();
}

void TMainViewContext::PlateColourDown(uint32_t Color, bool Global, TMouseButton Button, TShiftState Shift,
                                       int32_t X, int32_t Y) {
  if (FForm.HasWiring()) FForm.Wiring().PlateColourDown(Color, Global, Button, Shift, X, Y);
}

void TMainViewContext::PlateColourMove(uint32_t Color, TShiftState Shift, int32_t X, int32_t Y) {
  if (FForm.HasWiring()) FForm.Wiring().PlateColourMove(Color, Shift, X, Y);
}

void TMainViewContext::PlateColourUp() {
  if (FForm.HasWiring()) FForm.Wiring().PlateColourUp();
}

bool TMainViewContext::ShowsBefore() const { return FForm.ViewMode() == TViewMode::Before; }

// Clears both the reference view and compare mode so the preview shows only the graded image. Each
// setter is called only when its flag is on, so a call with both off changes nothing.
void TMainViewContext::ShowGradedOnly() {
  if (FForm.ShowReference()) FForm.SetShowReference(false);
  if (FForm.Commands().Compare()) FForm.Commands().SetCompare(false);
}

bool TMainViewContext::OpenWindow(const std::string& Id, TWindowArgs* Args) {
  return FForm.Windows().Open(Id, Args);
}

// Unlike the other forwarders this one checks neither HasWiring nor HasShell, so both must exist
// when it is called. Each hook is moved out of Hooks into its owner.
void TMainViewContext::SetChartHooks(TChartHooks Hooks) {
  FForm.Wiring().OnToolsSynced = std::move(Hooks.ToolsSynced);
  FForm.Shell().OnUpdateColorChartGrid = std::move(Hooks.UpdateGrid);
  FForm.Shell().OnCollectChartPatches = std::move(Hooks.CollectPatches);
  FForm.Shell().OnChartCornerDump = std::move(Hooks.CornerDump);
}

}  // namespace kromel
