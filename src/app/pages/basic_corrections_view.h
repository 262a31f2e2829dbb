// The basic corrections panel on screen, under the pages: the input and
// output log curves and the film curve, the white balance knobs with the
// picker and automatic switches, exposure (or brightness without a log
// input) and the tone knobs.
#pragma once
#include <QWidget>

#include "session/pages/basic_corrections.h"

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

 private:
  void ShowState();

  TBasicCorrections& FModel;
  TKromelSession& FSession;
  QWidget* FExposure = nullptr;
  QWidget* FBrightness = nullptr;
  QToolButton* FPicker = nullptr;
};

}  // namespace kromel
