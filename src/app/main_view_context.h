// The main window's side of the view context: what its views may ask of it.
#pragma once
#include "app/view_context.h"

namespace kromel {

class TKromelMainForm;

// Adapts TKromelMainForm to the TViewContext interface, so page views reach the main window only
// through these overrides.
class TMainViewContext : public TViewContext {
 public:
  // Holds a reference and not a copy, so the form must outlive this context and every view that
  // keeps it.
  explicit TMainViewContext(TKromelMainForm& Form) : FForm(Form) {}

  TSessionRoot& Root() override;
  TImageWithZoom& Preview() override;
  QWidget* DialogParent() override;
  void ShowStatus(const std::string& Text) override;
  void SelectPage(TPageId Id) override;
  TPageView* PageView(TPageId Id) const override;
  TStyleGui* Style() const override;
  TKeyboardState Keys() const override;
  void SetTool(int32_t Code) override;
  void SyncToolControls() override;
  void PlateColourDown(uint32_t Color, bool Global, TMouseButton Button, TShiftState Shift, int32_t X,
                       int32_t Y) override;
  void PlateColourMove(uint32_t Color, TShiftState Shift, int32_t X, int32_t Y) override;
  void PlateColourUp() override;
  bool ShowsBefore() const override;
  void ShowGradedOnly() override;
  bool OpenWindow(const std::string& Id, TWindowArgs* Args) override;
  void SetChartHooks(TChartHooks Hooks) override;

 private:
  // Every override reads or calls through this one form.
  TKromelMainForm& FForm;
};

}  // namespace kromel
