/*
 * Hosts the tetrahedralization viewer as a Qt window. The form owns a TTetrahedralizationView,
 * which draws the mesh and handles keys, and a TTetrahedralizationImage child, which copies the
 * view's picture to the screen and passes mouse moves to it. Load puts a prepared mesh and a probe
 * colour into the view and redraws it; ModelBegun does the same from the model's Shown arguments
 * when the form was built with a model. The view closes the window or asks for text through the
 * Close and Ask callbacks that the constructor sets. A resize while visible stretches the image
 * over the whole window and stores the size in TetrahedralizationViewerSize.
 */
#include "windows/tetrahedralization_form.h"

#include <QInputDialog>
#include <QKeyEvent>

#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "session/window_models.h"

namespace kromel {

TTetrahedralizationImage::TTetrahedralizationImage(TTetrahedralizationForm& Form, QWidget* Parent)
    : TVelWidget(Parent), FForm(Form) {
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
}

// The view is drawn again only when the widget's size, the device pixel ratio or the canvas size
// no longer match its last drawing. Otherwise the picture the view already holds is copied, so a
// plain repaint does not redraw the mesh.
void TTetrahedralizationImage::Paint(TImage32& Canvas) {
  TTetrahedralizationView& V = FForm.View;
  const double Ratio = PaintScale().Ratio;
  if (V.Width() != width() || V.Height() != height() || V.Scale() != Ratio ||
      V.Picture().Width != Canvas.Width || V.Picture().Height != Canvas.Height) {
    V.SetSize(width(), height(), Ratio);
    V.DrawView();
  }
  // Cleared to 0 first, so any part of the canvas the picture does not cover keeps no old pixels.
  Canvas.Fill(0);
  Canvas.DrawImage(V.Picture(), 0, 0);
}

void TTetrahedralizationImage::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  // The base handler runs first. The view then gets the position and the widget repaints, both
  // inside Guard under the name ImageMouseMove.
  TVelWidget::MouseMove(Shift, X, Y);
  TKromelWindow::Guard("ImageMouseMove", [&] {
    FForm.View.ImageMouseMove(X, Y);
    update();
  });
}

// Delegates to the plain constructor and only remembers Model; the mesh is loaded later, when
// ModelBegun runs.
TTetrahedralizationForm::TTetrahedralizationForm(TSessionRoot& Root, TTetrahedralizationModel& Model,
                                                 QWidget* Parent)
    : TTetrahedralizationForm(Root, Parent) {
  FModel = &Model;
}

bool TTetrahedralizationForm::ModelBegun() {
  // A form built without a model loads nothing at opening.
  if (FModel == nullptr) return true;
  const TTetrahedralizationArgs& A = FModel->Shown;
  // Its first drawing's word is shown before the viewer runs.
  Guard("Load", [&] { Load(std::move(*A.Prepared), A.Mode, A.R, A.G, A.B); });
  return true;
}

TTetrahedralizationForm::TTetrahedralizationForm(TSessionRoot& Root, QWidget* Parent)
    : TKromelWindow(Root, N_("Tetrahedralization"), {}, Parent) {
  setObjectName("TetrahedralizationForm");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
  setFocusPolicy(Qt::StrongFocus);
  // The image gets a reference back to the form, so Paint reads View directly.
  Image = new TTetrahedralizationImage(*this, this);
  Image->setObjectName("Image");
  resize(1150, 750);
  Image->setGeometry(0, 0, width(), 650);
  // The view closes the window by rejecting the dialog.
  View.Close = [this] { reject(); };
  // The view's text prompt is a modal input box that uses Caption as both title and label and
  // Value as its starting text. Value changes only when the user confirms, and the return value
  // tells whether they did.
  View.Ask = [this](const std::string& Caption, std::string& Value) {
    bool Ok = false;
    const QString Q = QString::fromStdString(Caption);
    const QString Answer =
        QInputDialog::getText(this, Q, Q, QLineEdit::Normal, QString::fromStdString(Value), &Ok);
    if (Ok) Value = Answer.toStdString();
    return Ok;
  };
  // The size stored by an earlier viewer in this run. resizeEvent ignores this resize while the
  // form is hidden, so the image keeps its 650-pixel height until the visible window is resized.
  const TViewerSize& Size = TetrahedralizationViewerSize();
  resize(Size.Width, Size.Height);
}

// Mode becomes OnlyExternal and R, G, B become the probe before Redraw draws at the image's
// current size.
void TTetrahedralizationForm::Load(TTetrahedralization&& Prepared, bool Mode, float R, float G,
                                   float B) {
  View.OnlyExternal = Mode;
  View.Tetrahedralization = std::move(Prepared);
  View.ProbeR = R;
  View.ProbeG = G;
  View.ProbeB = B;
  Redraw();
}

void TTetrahedralizationForm::Redraw() {
  // Unlike Paint, Redraw always draws, whether or not the size has changed.
  View.SetSize(Image->width(), Image->height(), Image->devicePixelRatioF());
  View.DrawView();
  Image->update();
}

// Maps Qt keys to the viewer's codes. Letters become their upper-case ASCII value, because
// Key_A..Key_Z are consecutive: Key_C gives 'A' + 2 = 'C'. A few named keys get vkViewer
// constants. Any other key leaves Key at 0 and goes to the base window's handler.
void TTetrahedralizationForm::keyPressEvent(QKeyEvent* Event) {
  uint16_t Key = 0;
  const int K = Event->key();
  if (K >= Qt::Key_A && K <= Qt::Key_Z)
    Key = uint16_t('A' + (K - Qt::Key_A));
  else
    switch (K) {
      case Qt::Key_Return:
      case Qt::Key_Enter: Key = vkViewerReturn; break;
      case Qt::Key_Escape: Key = vkViewerEscape; break;
      case Qt::Key_Up: Key = vkViewerUp; break;
      case Qt::Key_Down: Key = vkViewerDown; break;
      case Qt::Key_F1: Key = vkViewerF1; break;
      case Qt::Key_F2: Key = vkViewerF2; break;
      case Qt::Key_F10: Key = vkViewerF10; break;
      case Qt::Key_F11: Key = vkViewerF11; break;
      default: break;
    }
  if (Key == 0) {
    TKromelWindow::keyPressEvent(Event);
    return;
  }
  // The key is accepted so it does not travel on to the parent. Shift is the only modifier passed
  // along with it.
  Event->accept();
  const bool Shift = Event->modifiers().testFlag(Qt::ShiftModifier);
  Guard("FormKeyDown", [&] {
    View.FormKeyDown(Key, Shift);
    Image->update();
  });
}

void TTetrahedralizationForm::resizeEvent(QResizeEvent* Event) {
  TKromelWindow::resizeEvent(Event);
  // While the form is hidden, including during the constructor's resizes, the image and the stored
  // size are left alone.
  if (!isVisible()) return;
  Guard("FormResize", [&] {
    Image->setGeometry(0, 0, width(), height());
    // Written back so the next viewer opened in this run starts at this size.
    TViewerSize& Size = TetrahedralizationViewerSize();
    Size.Width = width();
    Size.Height = height();
    Redraw();
  });
}

}  // namespace kromel
