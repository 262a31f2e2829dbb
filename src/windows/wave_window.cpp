/*
 * Builds the waveform window: a waveform viewer fills the window above a fixed-height panel that
 * holds the Close button, the frequency and note labels and a detune bar running from -100 to 100
 * cents. A mouse move over the viewer turns the pixel under the pointer into a frame and then,
 * through AxisLabelsAt and the bar's detune, into frequency and note text. Moving the bar rewrites
 * the detune label, refills the note grid markers when the viewer has a marker list, and rebuilds
 * the viewer. The sound and markers come from ShowWaveWindow or, for a form built with a model,
 * from the model's Shown arguments at each opening.
 */
#include "windows/wave_window.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "audio/wave_record.h"
#include "controls/wave_frequency_axis.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "session/window_models.h"
#include "widgets/wave_form_viewer.h"

namespace kromel {

TWaveWindowForm::TWaveWindowForm(TSessionRoot& Root, QWidget* Parent)
    : TKromelWindow(Root, N_("Wave"), {}, Parent) {
  setObjectName("WaveWindowForm");
  // Every child widget inherits this 11-pixel font; the labels, button and bar below sit at fixed
  // pixel positions on the panel.
  QFont F = font();
  F.setPixelSize(11);
  setFont(F);
  WaveFormViewer1 = new TWaveFormViewer(this);
  WaveFormViewer1->setObjectName("WaveFormViewer1");
  // Markers on the viewer can be dragged with the mouse.
  WaveFormViewer1->View().MoveMarkers = true;
  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  // The panel has a fixed height, and the layout gives all extra height to the viewer through its
  // stretch of 1.
  Panel1->setFixedHeight(41);
  const auto MakeLabel = [&](const char* Name, int X, int Y) {
    auto* L = new QLabel(Panel1);
    L->setObjectName(Name);
    L->move(X, Y);
    return L;
  };
  // Empty until the mouse moves over the viewer.
  FreqLabel = MakeLabel("FreqLabel", 480, 8);
  NoteLabel = MakeLabel("NoteLabel", 480, 24);
  DetuneLabel = MakeLabel("DetuneLabel", 576, 25);
  // The label shows the caption Detune until the bar first moves; after that FDetuneShown makes it
  // show the value.
  SetTranslatedText(DetuneLabel, N_("Detune"));
  DetuneLabel->adjustSize();
  Button1 = new QPushButton(Panel1);
  Button1->setObjectName("Button1");
  SetTranslatedText(Button1, N_("Close"));
  Button1->setGeometry(288, 8, 145, 25);
  TuneScrollBar = new QScrollBar(Qt::Horizontal, Panel1);
  TuneScrollBar->setObjectName("TuneScrollBar");
  TuneScrollBar->setRange(-100, 100);
  TuneScrollBar->setPageStep(0);
  TuneScrollBar->setValue(0);
  TuneScrollBar->setGeometry(552, 8, 137, 17);

  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  Layout->addWidget(WaveFormViewer1, 1);
  Layout->addWidget(Panel1);
  resize(734, 543);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::WindowMinMaxButtonsHint, true);

  // Only the X position is used; Y and the shift state are ignored.
  WaveFormViewer1->OnMouseMove = [this](QWidget*, TShiftState, int32_t X, int32_t) {
    Guard("WaveFormViewer1MouseMove", [&] { WaveFormViewer1MouseMove(X); });
  };
  ConnectGuarded(TuneScrollBar, &QScrollBar::valueChanged, "TuneScrollBarChange", [this] { TuneScrollBarChange(); });
  // Close accepts the dialog, so exec returns QDialog::Accepted.
  QObject::connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  WaveFormViewer1->setFocus();
}

void TWaveWindowForm::WaveFormViewer1MouseMove(int32_t X) {
  const TWave* W = WaveFormViewer1->Wave();
  // Before SetWave has given a sound, the labels stay as they are.
  if (W == nullptr) return;
  // The viewer's own mapping turns the pixel into a frame. AxisLabelsAt gets that frame, the
  // wave's length and the detune in cents.
  const TAxisLabels Labels =
      AxisLabelsAt(WaveFormViewer1->View().PixelToFrame(X), W->Length(), TuneScrollBar->value());
  FreqLabel->setText(QString::fromStdString(Labels.Freq));
  NoteLabel->setText(QString::fromStdString(Labels.Note));
  FreqLabel->adjustSize();
  NoteLabel->adjustSize();
}

void TWaveWindowForm::TuneScrollBarChange() {
  const int32_t Cents = TuneScrollBar->value();
  DetuneLabel->setText(QString::fromStdString(DetuneText(Cents)));
  DetuneLabel->adjustSize();
  // From now on Retranslate rewrites the value instead of leaving the translated caption.
  FDetuneShown = true;
  if (TWaveMarkersList* Markers = WaveFormViewer1->MarkerList()) {
    const TWave* W = WaveFormViewer1->Wave();
    // With no wave, the grid is filled for a length of 0.
    FillNoteGridMarkers(*Markers, W != nullptr ? W->Length() : 0, Cents);
  }
  // The viewer is rebuilt whether or not there is a marker list.
  WaveFormViewer1->Rebuild();
}

void TWaveWindowForm::Retranslate() {
  // After the base retranslation, the value is rewritten in the new language, but only once the
  // bar has moved; before that the caption stays.
  TKromelWindow::Retranslate();
  if (FDetuneShown) {
    DetuneLabel->setText(QString::fromStdString(DetuneText(TuneScrollBar->value())));
    DetuneLabel->adjustSize();
  }
}

TWaveWindowForm::TWaveWindowForm(TSessionRoot& Root, TWaveModel& Model, QWidget* Parent)
    : TWaveWindowForm(Root, Parent) {
  FModel = &Model;
}

bool TWaveWindowForm::ModelBegun() {
  // A form built without a model keeps whatever its caller has set.
  if (FModel == nullptr) return true;
  const TWaveArgs& A = FModel->Shown;
  // The title is replaced only when a caption is given.
  if (A.Caption != nullptr) SetTranslatedTitle(this, A.Caption);
  // The marker list may be null; ShowMarkers follows whether one is given.
  WaveFormViewer1->SetMarkerList(A.Markers);
  WaveFormViewer1->View().ShowMarkers = A.Markers != nullptr;
  WaveFormViewer1->SetWave(A.Wave);
  return true;
}

int ShowWaveWindow(TSessionRoot& Root, QWidget* Parent, const char* Caption, TWave& Wave,
                   TWaveMarkersList* Markers) {
  // A stack object: exec runs its own event loop and the window is destroyed on return, so Wave
  // and Markers need only outlive this call.
  TWaveWindowForm Window(Root, Parent);
  if (Caption != nullptr) SetTranslatedTitle(&Window, Caption);
  Window.WaveFormViewer1->SetMarkerList(Markers);
  Window.WaveFormViewer1->View().ShowMarkers = Markers != nullptr;
  Window.WaveFormViewer1->SetWave(&Wave);
  return Window.exec();
}

}  // namespace kromel
