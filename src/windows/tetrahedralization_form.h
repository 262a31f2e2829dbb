// The tetrahedralization viewer's window: a debugging form over the view
// model of session/tetrahedralization_view.h. The picture follows the
// window's size, the mouse turns and tilts the mesh, the keys go to the
// model; the size is kept for the next opening in the same run.
#pragma once
#include "session/tetrahedralization_view.h"
#include "widgets/vel_widget.h"
#include "windows/kromel_window.h"

namespace kromel {

class TTetrahedralizationForm;

// The drawing surface: shows the model's picture at the screen's density
// and passes the mouse on.
class TTetrahedralizationImage : public TVelWidget {
 public:
  TTetrahedralizationImage(TTetrahedralizationForm& Form, QWidget* Parent);
  std::string ClassName() const override { return "TImage"; }

 protected:
  void Paint(TImage32& Canvas) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;

 private:
  TTetrahedralizationForm& FForm;
};

class TTetrahedralizationModel;

class TTetrahedralizationForm : public TKromelWindow {
 public:
  explicit TTetrahedralizationForm(TSessionRoot& Root, QWidget* Parent = nullptr);
  // Loads Model's mesh at each opening.
  TTetrahedralizationForm(TSessionRoot& Root, TTetrahedralizationModel& Model, QWidget* Parent = nullptr);

  TTetrahedralizationView View;
  TTetrahedralizationImage* Image = nullptr;

  // Takes a prepared mesh (ShowTetrahedralizationViewer's copy); Mode sets
  // OnlyExternal; the probe is (R, G, B).
  void Load(TTetrahedralization&& Prepared, bool Mode, float R, float G, float B);
  // The model drawn again at the image's size and shown.
  void Redraw();
  bool ModelBegun() override;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  TTetrahedralizationModel* FModel = nullptr;
};

}  // namespace kromel
