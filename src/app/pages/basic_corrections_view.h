// The basic corrections panel on screen, under the pages: the input and
// output log curves and the film curve, the white balance knobs with the
// picker and automatic switches, exposure (or brightness without a log
// input) and the tone knobs.
#pragma once
#include <QWidget>
#include <functional>
#include <vector>

#include "session/pages/basic_corrections.h"
#include "widgets/vel_widget.h"

class QToolButton;

namespace kromel {

struct TPresetEdit;

class TBasicCorrectionsView : public QWidget {
 public:
  TBasicCorrectionsView(TBasicCorrections& Model, TKromelSession& Session, QWidget* Parent);
  ~TBasicCorrectionsView() override;
  void PresetEdited(const TPresetEdit& Edit);

  TBasicCorrections& Model() const { return FModel; }
  QToolButton& PickerSwitch() const { return *FPicker; }
  // The pointer over the log maximum plate: its colour (TColor) as an
  // unprocessed colour source.
  std::function<void(uint32_t Color, TShiftState Shift, int32_t X, int32_t Y)> OnLogMaximumMove;

 protected:
  void changeEvent(QEvent* Event) override;

 private:
  void ShowState();
  // The tone bars' captions get the width of the longest in the language shown.
  void FitCaptions();

  TBasicCorrections& FModel;
  TKromelSession& FSession;
  QWidget* FExposure = nullptr;
  QWidget* FBrightness = nullptr;
  QToolButton* FPicker = nullptr;
  QWidget* FMaximumPlate = nullptr;
  std::vector<QWidget*> FTones;
};

}  // namespace kromel
