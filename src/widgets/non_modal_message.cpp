/*
 * Provides a lazily made message window that collects texts as lines without blocking, and a
 * lazily made sample dialog with a curve view and a spectrum view. Both sit behind function-local
 * statics. The message window is a raw pointer freed only by FreeNonModalMessageForm. The dialog
 * is held in a QPointer that turns null when Qt deletes it with its owner, after which
 * EnsureDialog makes a new one. The spectrum view draws decade lines on a logarithmic frequency
 * axis and, when given data, a level curve in dB.
 */
#include "widgets/non_modal_message.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "platform/qt/qt_translate.h"
#include "widgets/canvas_paint.h"

namespace kromel {

namespace {

TNonModalMessageForm*& Form() {
  static TNonModalMessageForm* F = nullptr;
  return F;
}

QPointer<TSampleModalDlg>& Dialog() {
  static QPointer<TSampleModalDlg> D;
  return D;
}

TSampleModalDlg& EnsureDialog(QWidget* Owner) {
  // The QPointer is null both before first use and after the owner has destroyed the dialog, so a
  // new dialog is made in either case.
  if (Dialog().isNull()) Dialog() = new TSampleModalDlg(Owner);
  return *Dialog();
}

}  // namespace

bool NonModalMessagesSuppressed(const std::string& ProgramPath) {
  // A match anywhere in the path counts.
  return ProgramPath.find("vudovoz.exe") != std::string::npos;
}

TNonModalMessageForm::TNonModalMessageForm() : CloseButton(TranslatedText("Close")) {
  SetTranslatedTitle(this, "Messages");
  Memo1.setReadOnly(true);
  auto* L = new QVBoxLayout(this);
  L->addWidget(&Memo1);
  auto* Row = new QHBoxLayout();
  Row->addStretch();
  Row->addWidget(&CloseButton);
  L->addLayout(Row);
  resize(420, 260);
  QObject::connect(&CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });
}

void TNonModalMessageForm::CloseButtonClick() {
  hide();
  // Closing empties the memo, so the next message starts a new list.
  Memo1.clear();
}

void ShowNonModalMessage(const std::string& Text) {
  const QStringList Args = QCoreApplication::arguments();
  // The first argument is taken as the program path; an empty argument list never suppresses
  // messages.
  if (!Args.isEmpty() && NonModalMessagesSuppressed(Args[0].toStdString())) return;
  if (Form() == nullptr) Form() = new TNonModalMessageForm();
  Form()->Memo1.appendPlainText(QString::fromStdString(Text));
  Form()->show();
  Form()->raise();
  // Processing events lets the window appear and paint even while the caller keeps the event loop
  // busy.
  QCoreApplication::processEvents();
}

TNonModalMessageForm* NonModalMessageForm() { return Form(); }

void FreeNonModalMessageForm() {
  delete Form();
  // The pointer is reset so the next message makes a new window.
  Form() = nullptr;
}

TEQFrequencyPlot::TEQFrequencyPlot(QWidget* Parent) : TVelWidget(Parent) { SetColor(0x202020); }

void TEQFrequencyPlot::Paint(TImage32& Image) {
  Image.Fill(Color());
  // The plot is drawn in the buffer's own pixels, at any density.
  const int32_t W = Image.Width, H = Image.Height;
  // Low is held at 1 or more so the logarithms stay finite, and High at least twice Low so
  // log(High / Low) is positive. For example, Low 20 and High 20000 give lines at 100, 1000 and
  // 10000.
  const float Low = std::max(LowFrequency, 1.0f), High = std::max(HighFrequency, Low * 2);
  PaintOnCanvas(Image, [&](TCanvas& C) {
    C.Pen.Width = PaintScale().Length(1);
    // Decade lines on the logarithmic frequency axis.
    C.Pen.Color = 0x404040;
    for (float F = std::pow(10.0f, std::ceil(std::log10(Low))); F <= High; F *= 10) {
      // X is log(F / Low) / log(High / Low) * (W - 1); with W = 401 and the range above, 1000 Hz
      // lands at int(0.566 * 400) = 226.
      const auto X = int32_t(std::log(F / Low) / std::log(High / Low) * float(W - 1));
      CanvasLine(C, X, 0, X, H);
    }
    const TSample32* S = AnalyzerData;
    // The curve needs the flag, data holding at least two samples and a positive rate; otherwise
    // only the grid shows.
    if (!ShowAnalyzer || S == nullptr || !S->HoldsData() || S->Count < 2 || AnalyzerRate <= 0) return;
    // The data are log-spaced from the low to the high frequency, as the
    // axis is; levels in dB, 0 to -96.
    C.Pen.Color = 0x40C0FF;
    bool Started = false;
    for (int32_t X = 0; X < W; ++X) {
      // Columns map linearly onto sample indices from first to last, and max(W - 1, 1) avoids a
      // division by zero on a one-pixel plot.
      const auto K = int64_t(double(X) * double(S->Count - 1) / double(std::max(W - 1, 1)));
      if (K < 0 || K >= S->Count) continue;
      const float V = std::fabs(S->Data[K]);
      // Magnitude becomes dB clamped to -96..0, and zero maps to -96; for example, 0.1 gives -20
      // dB.
      const float Db = V > 0 ? std::clamp(20 * std::log10(V), -96.0f, 0.0f) : -96.0f;
      // 0 dB is the top row; -20 dB with H = 201 lands at row int(20 / 96 * 200) = 41.
      const auto Y = int32_t(-Db / 96.0f * float(H - 1));
      if (Started)
        C.LineTo(X, Y);
      else
        C.MoveTo(X, Y);
      // The first column only moves the pen, and each later column draws a line to its point.
      Started = true;
    }
  });
}

TSampleModalDlg::TSampleModalDlg(QWidget* Owner) : QDialog(Owner) {
  SetTranslatedTitle(this, "Samples");
  auto* L = new QVBoxLayout(this);
  GraphBox1 = new TGraphBox(this);
  GraphBox1->setMinimumSize(400, 200);
  EQFrequencyPlot1 = new TEQFrequencyPlot(this);
  EQFrequencyPlot1->setMinimumSize(400, 200);
  L->addWidget(GraphBox1, 1);
  L->addWidget(EQFrequencyPlot1, 1);
  auto* Row = new QHBoxLayout();
  Row->addStretch();
  OKBtn = new QPushButton(this);
  SetTranslatedText(OKBtn, "OK");
  CancelBtn = new QPushButton(this);
  SetTranslatedText(CancelBtn, "Cancel");
  Row->addWidget(OKBtn);
  Row->addWidget(CancelBtn);
  L->addLayout(Row);
  QObject::connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  QObject::connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  resize(440, 300);
}

void TSampleModalDlg::changeEvent(QEvent* Event) {
  QDialog::changeEvent(Event);
  if (Event->type() == QEvent::LanguageChange) RetranslateWindow(this);
}

TSampleModalDlg* SampleModalDlg() { return Dialog().data(); }

void ShowSampleModalGraph(const TSample32* Samples, QWidget* Owner, bool Bipolar) {
  TSampleModalDlg& D = EnsureDialog(Owner);
  D.GraphBox1->setVisible(true);
  D.GraphBox1->Samples = Samples;
  D.GraphBox1->Bipolar = Bipolar;
  D.GraphBox1->update();
  // Hiding the spectrum leaves only the curve visible when the dialog next opens.
  D.EQFrequencyPlot1->setVisible(false);
}

void ShowSampleModalSpectrum(const TSample32* Samples, QWidget* Owner, bool, int32_t LowFrequency,
                             int32_t HighFrequency, float Rate) {
  TSampleModalDlg& D = EnsureDialog(Owner);
  D.GraphBox1->setVisible(false);
  TEQFrequencyPlot& P = *D.EQFrequencyPlot1;
  P.LowFrequency = float(LowFrequency);
  P.HighFrequency = float(HighFrequency);
  P.setVisible(true);
  P.AnalyzerData = Samples;
  P.ShowAnalyzer = Rate > 0;
  P.AnalyzerRate = Rate;
  // exec blocks until OK or Cancel, and its result is not used.
  D.exec();
}

}  // namespace kromel
