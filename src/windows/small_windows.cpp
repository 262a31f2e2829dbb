/*
 * Builds three small windows. The About dialog is black and modal; it takes its text from the
 * model each time the model begins, and a press anywhere on it closes it. The What's New dialog
 * shows the release notes in a read-only memo, refilled at each begin, and places its memo and
 * button by hand at every resize. The History tool window lists the undo lines FList gives for the
 * session's presets. A click there jumps to that step, tells the owner and refills the list, which
 * is also refilled on show and, while visible, on each preset edit.
 */
#include "windows/small_windows.h"

#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "session/session_root.h"
#include "session/window_models.h"
#include "session/window_shell.h"

namespace kromel {

// ---------------------------------------------------------------- About

TKromelAboutForm::TKromelAboutForm(TSessionRoot& Root, TAboutModel& Model, QWidget* Parent)
    : TKromelAboutForm(Root, Parent) {
  // The delegated constructor has already built the controls; the model's text reaches the label
  // only at ModelBegun.
  FModel = &Model;
}

bool TKromelAboutForm::ModelBegun() {
  // Without a model the label keeps whatever SetText last set; the window opens either way.
  if (FModel != nullptr) SetText(FModel->Text);
  return true;
}

bool TKromelWhatsNewForm::ModelBegun() {
  // Updates are off while the whole text is replaced, so the memo paints only once it is complete.
  Memo1->setUpdatesEnabled(false);
  Memo1->setPlainText(QString::fromStdString(ReleaseNotesText()));
  Memo1->setUpdatesEnabled(true);
  return true;
}

TKromelAboutForm::TKromelAboutForm(TSessionRoot& Root, QWidget* Parent)
    : TKromelWindow(Root, ProductName, {}, Parent, Qt::Dialog) {
  setObjectName("KromelAboutForm");
  setModal(true);
  setStyleSheet("QDialog#KromelAboutForm { background: black; } QLabel { color: #E0E0E0; background: black; }");
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(24, 20, 24, 20);
  auto* Title = new QLabel(this);
  Title->setObjectName("Image1");
  Title->setText(QString::fromLatin1("<span style='font-size:22pt; font-weight:600; color:#f0f0f0'>Kromel</span>"
                                     "<span style='font-size:22pt; color:#c08040'> Pro</span>"));
  Layout->addWidget(Title);
  AboutLabel = new QLabel(this);
  AboutLabel->setObjectName("AboutLabel");
  AboutLabel->setTextFormat(Qt::PlainText);
  AboutLabel->setWordWrap(true);
  AboutLabel->setMinimumWidth(460);
  Layout->addWidget(AboutLabel);
  // Clicks on the picture and the text close it too.
  for (QWidget* W : {static_cast<QWidget*>(Title), static_cast<QWidget*>(AboutLabel)})
    W->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// adjustSize lets the window grow or shrink to the wrapped text; the label's 460-pixel minimum
// width keeps the wrapping width.
void TKromelAboutForm::SetText(const std::string& Text) {
  AboutLabel->setText(QString::fromStdString(Text));
  adjustSize();
}

void TKromelAboutForm::mousePressEvent(QMouseEvent* Event) {
  // Both labels let mouse events through, so a press on the title or the text also lands here and
  // closes the dialog.
  Event->accept();
  accept();
}

// ---------------------------------------------------------------- What's new

std::string ReleaseNotesText() {
  // Each empty entry becomes a blank line between two versions once the lines are joined below.
  static const char* const Lines[] = {
      "Version 1.52",
      "+ Analyzer window: colour circle and plane, LUT curves and a sorted colour strip",
      "+ Analyzer window lays its views out in one, two or three columns",
      "+ Colour swatches can be reordered by dragging",
      "+ History window lists every undo step",
      "",
      "Version 1.51",
      "+ Separate image window for a second screen",
      "+ Faster 3DLUT calculation on many cores",
      "",
      "Version 1.50",
      "+ Colour swatches can be saved and loaded as .aco palettes",
      "+ LUT statistics with the colour cast and the maximum amplification",
      "",
      "Version 1.49",
      "+ Vectorscope cube view",
      "+ RGB parade in the waveform",
      "",
      "Version 1.48",
      "+ Masked analysis: inside or outside the mask",
      "",
      "Version 1.47",
      "+ Reference images can be analyzed",
      "",
      "Version 1.46",
      "+ Gradient analyzer of local and global swatches",
      "",
      "Version 1.45",
      "+ Histogram of hue, saturation and luminance",
      "",
      "Version 1.44",
      "+ First release with the analyzer window",
  };
  std::string T;
  for (const char* L : Lines) {
    // The separator goes only between lines, so there is no trailing CRLF: "A", "", "B" gives
    // "A\r\n\r\nB". An empty first entry would be dropped, since T is still empty after it.
    if (!T.empty()) T += "\r\n";
    T += L;
  }
  return T;
}

TKromelWhatsNewForm::TKromelWhatsNewForm(TSessionRoot& Root, QWidget* Parent)
    : TKromelWindow(Root, N_("What's New"), {}, Parent, Qt::Dialog) {
  setObjectName("KromelWhatsNewForm");
  setModal(true);
  resize(520, 420);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  CloseButton = new QPushButton(this);
  CloseButton->setObjectName("CloseButton");
  SetTranslatedText(CloseButton, N_("Close"));
  ConnectGuarded(CloseButton, &QPushButton::clicked, "CloseButtonClick", [this] { accept(); });
}

void TKromelWhatsNewForm::resizeEvent(QResizeEvent* Event) {
  TKromelWindow::resizeEvent(Event);
  // The memo at the top; the button 30 pixels above the bottom edge.
  const int ButtonHeight = std::min(CloseButton->sizeHint().height(), 26);
  const int ButtonTop = height() - 30;
  // At a height of 420, ButtonTop is 390 and the memo is 382 high; the memo is never shorter than
  // 20.
  Memo1->setGeometry(0, 0, width(), std::max(20, ButtonTop - 8));
  const int W = std::max(90, CloseButton->sizeHint().width());
  // The button is at least 90 wide and centred: at a width of 520 with W = 90 it starts at x =
  // 215.
  CloseButton->setGeometry((width() - W) / 2, ButtonTop, W, ButtonHeight);
}

void TKromelWhatsNewForm::showEvent(QShowEvent* Event) {
  TKromelWindow::showEvent(Event);
  // Every opening starts at the top of the notes, whatever was scrolled before.
  Memo1->verticalScrollBar()->setValue(0);
  Memo1->moveCursor(QTextCursor::Start);
}

// ---------------------------------------------------------------- History

TKromelHistoryForm::TKromelHistoryForm(TSessionRoot& Root, QWidget* Parent)
    : TKromelWindow(Root, N_("History"), "History", Parent,
                    Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint),
      FList(*Root.Presets) {
  setObjectName("KromelHistoryForm");
  setMinimumHeight(100);
  resize(260, 360);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  HistoryListBox = new QListWidget(this);
  HistoryListBox->setObjectName("HistoryListBox");
  HistoryListBox->setStyleSheet(
      "QListWidget { background: #202020; color: #D8D8D8; } QListWidget::item:selected { background: #4A5A78; }");
  Layout->addWidget(HistoryListBox);
  ConnectGuarded(HistoryListBox, &QListWidget::itemClicked, "HistoryListBoxClick", [this](QListWidgetItem* Item) {
    // Clicks that arrive while Fill rebuilds the list, and null items, are ignored.
    if (FFilling || Item == nullptr) return;
    // The clicked row is passed to FList.Click. The owner hears of the chosen step before Fill
    // rebuilds the list from FList's new state.
    FList.Click(HistoryListBox->row(Item));
    if (OnStepChosen) OnStepChosen();
    Fill();
  });
}

void TKromelHistoryForm::Fill() {
  FFilling = true;
  // Box holds both the lines and the row to select.
  const TUndoListBox Box = FList.Lines();
  HistoryListBox->clear();
  for (const std::string& Line : Box.Items) HistoryListBox->addItem(QString::fromStdString(Line));
  // The current row comes from FList, not from the row just clicked.
  HistoryListBox->setCurrentRow(Box.ItemIndex);
  FFilling = false;
}

void TKromelHistoryForm::PresetEdited(const TPresetEdit&) {
  // A hidden window skips the refill; showEvent refills it at the next opening.
  if (isVisible()) Fill();
}

void TKromelHistoryForm::showEvent(QShowEvent* Event) {
  TKromelWindow::showEvent(Event);
  Fill();
}

void TKromelHistoryForm::hideEvent(QHideEvent* Event) {
  TKromelWindow::hideEvent(Event);
  // The owner is told after the base hide handling has run.
  if (OnHidden) OnHidden();
}

}  // namespace kromel
