/*
 * Two settings selectors, each a QLabel with a "..." button on a TVelWidget: one holds a folder,
 * the other a file name. The folder selector shows its path elided in the middle. A click on its
 * label swaps in a line edit. Return, Enter, Escape or focus loss ends the edit, and the typed
 * text becomes the folder only if it names an existing directory. The file selector rebuilds its
 * label lazily: resizes and new names mark it stale, and the next Paint rebuilds it through
 * FileSelectorLabel. Each setter fires OnChange, and the browse buttons reach those setters.
 */
#include "widgets/vel_selectors.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <filesystem>

#include "fileio/file_dialogs.h"
#include "platform/message_sink.h"
#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "widgets/qt_dialogs.h"

namespace kromel {

// Takes the part after the last '/', then keeps Width / 8 bytes, so 8 pixels per byte; a negative
// width keeps none. Example: Width 80 and "/tmp/recording_long.wav" give Keep 10 and
// "recording_...". A name of 10 bytes or fewer comes back whole.
std::string FileSelectorLabel(const std::string& FileName, int32_t Width) {
  if (FileName.empty()) return _("<Empty>");
  const size_t Slash = FileName.find_last_of('/');
  std::string Name = Slash == std::string::npos ? FileName : FileName.substr(Slash + 1);
  const size_t Keep = size_t(std::max(Width / 8, 0));
  if (Name.size() > Keep) {
    // Cut starts at Keep, which is below Name.size() here, so Name[Cut] is in range. The loop
    // backs over continuation bytes (10xxxxxx) to the lead byte, so the whole partial character is
    // dropped.
    size_t Cut = Keep;
    // Never end inside a UTF-8 sequence.
    while (Cut > 0 && (static_cast<unsigned char>(Name[Cut]) & 0xC0) == 0x80) --Cut;
    Name = Name.substr(0, Cut) + "...";
  }
  return Name;
}

TColor SelectorLabelColor(TColor Color, TColor FontColor) {
  // Both zero means black text on a black back; the light grey keeps the caption readable then,
  // and any other pair keeps FontColor.
  return Color == 0 && FontColor == 0 ? 0xC0C0C0 : FontColor;
}

namespace {

// Sets the label's own palette; the Window colour shows only because the selectors turn on
// autoFillBackground.
void SetLabelColors(QLabel* L, TColor Back, TColor Text) {
  QPalette P = L->palette();
  P.setColor(QPalette::WindowText, QColorOf(Text));
  P.setColor(QPalette::Window, QColorOf(Back));
  L->setPalette(P);
}

}  // namespace

// ---------------------------------------------------------------------------
// TVelSettingsDirectorySelector

TVelSettingsDirectorySelector::TVelSettingsDirectorySelector(QWidget* Parent)
    : TVelWidget(Parent), FLabel(new QLabel(this)), FEdit(new QLineEdit(this)),
      FButton(new QPushButton("...", this)) {
  FLabel->setText(QString::fromStdString(_("<not selected>")));
  FLabel->setAutoFillBackground(true);
  FLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Both children report to eventFilter: a release on the label starts an edit, and keys and focus
  // loss in the edit end it.
  FLabel->installEventFilter(this);
  FEdit->hide();
  FEdit->installEventFilter(this);
  setFocusPolicy(Qt::StrongFocus);
  QObject::connect(FButton, &QPushButton::clicked, this, [this] { Browse(); });
  // Colours the label with TVelWidget's default colours before the first resize.
  ApplyLabelColor();
}

void TVelSettingsDirectorySelector::resizeEvent(QResizeEvent* E) {
  const int32_t W = width(), H = height();
  // The caption's top at the middle less half a line, its box inside the
  // selector.
  const int Top = std::max(H / 2 - 7, 0);
  // Example: 200 by 30 gives Top 8, a label 170 wide and 22 high, and the button at x 176, 22
  // wide. The max(1, ...) keeps every box non-empty when the selector is tiny.
  FLabel->setGeometry(0, Top, std::max(1, W - 30), std::max(1, H - Top));
  FEdit->setGeometry(0, 1, std::max(1, W - 30), std::max(1, H - 2));
  FButton->setGeometry(W - 24, 0, 22, std::max(1, H - 1));
  ApplyLabelColor();
  // The elided text depends on the label width just set, so it is redone on every resize.
  ShowDirectory();
  TVelWidget::resizeEvent(E);
}

void TVelSettingsDirectorySelector::ApplyLabelColor() {
  SetLabelColors(FLabel, Color(), SelectorLabelColor(Color(), FontColor()));
}

void TVelSettingsDirectorySelector::SetColor(TColor Value) {
  TVelWidget::SetColor(Value);
  ApplyLabelColor();
}

void TVelSettingsDirectorySelector::SetFontColor(TColor Value) {
  TVelWidget::SetFontColor(Value);
  ApplyLabelColor();
}

void TVelSettingsDirectorySelector::ShowDirectory() {
  if (FDirectory.empty()) {
    FLabel->setText(TranslatedText("<Empty>"));
    return;
  }
  const QString Full = QString::fromStdString(FDirectory);
  // ElideMiddle keeps both the path's start and the folder's own name; the full path stays
  // readable in the tooltip.
  FLabel->setText(FLabel->fontMetrics().elidedText(Full, Qt::ElideMiddle, std::max(1, FLabel->width())));
  FLabel->setToolTip(Full);
}

void TVelSettingsDirectorySelector::SetDirectory(const std::string& Value) {
  // The colour is reapplied even when the value is unchanged. OnChange fires only on a real
  // change, so setting the same folder is silent.
  ApplyLabelColor();
  if (Value == FDirectory) return;
  FDirectory = Value;
  ShowDirectory();
  if (OnChange) OnChange(this);
}

void TVelSettingsDirectorySelector::changeEvent(QEvent* E) {
  // The placeholder of no folder in the language now shown.
  if (E->type() == QEvent::LanguageChange) ShowDirectory();
  if (E->type() == QEvent::EnabledChange) {
    FLabel->setEnabled(isEnabled());
    FButton->setEnabled(isEnabled());
  }
  TVelWidget::changeEvent(E);
}

void TVelSettingsDirectorySelector::StartEdit() {
  FEdit->setText(QString::fromStdString(FDirectory));
  FEdit->show();
  FLabel->hide();
  FEdit->setFocus(Qt::OtherFocusReason);
}

void TVelSettingsDirectorySelector::EndEdit() {
  // An edit already ended returns here. Return, Enter and Escape move focus first, and if that
  // focus loss already ran EndEdit, the explicit second call does nothing.
  if (!FEdit->isVisible() && FLabel->isVisible()) return;
  FEdit->hide();
  FLabel->show();
  const std::string Typed = FEdit->text().toStdString();
  std::error_code Ec;
  // The error_code form keeps a bad or unreadable path from throwing. An empty or non-folder text
  // is refused with a beep and leaves Directory as it was. Escape with no folder set therefore
  // beeps too, since its restored text is empty.
  if (!Typed.empty() && std::filesystem::is_directory(Typed, Ec)) {
    SetDirectory(Typed);
  } else {
    ++BeepCount;
    QApplication::beep();
  }
}

bool TVelSettingsDirectorySelector::eventFilter(QObject* Watched, QEvent* E) {
  // Releases on a disabled selector fall through, so no edit opens.
  if (Watched == FLabel && E->type() == QEvent::MouseButtonRelease && isEnabled()) {
    StartEdit();
    return true;
  }
  if (Watched == FEdit && E->type() == QEvent::KeyPress) {
    const int K = static_cast<QKeyEvent*>(E)->key();
    // Escape puts the current folder back, so EndEdit sets an unchanged value and fires nothing.
    if (K == Qt::Key_Escape) FEdit->setText(QString::fromStdString(FDirectory));
    if (K == Qt::Key_Return || K == Qt::Key_Enter || K == Qt::Key_Escape) {
      // Focus goes to the selector itself before the edit hides, so it stays on this control.
      setFocus(Qt::OtherFocusReason);
      EndEdit();
      // Consumed, so the line edit never handles these keys itself.
      return true;
    }
  }
  // Clicking elsewhere commits the typed text, as Return would.
  if (Watched == FEdit && E->type() == QEvent::FocusOut && FEdit->isVisible()) EndEdit();
  return TVelWidget::eventFilter(Watched, E);
}

void TVelSettingsDirectorySelector::Browse() {
  if (ChooseApplication) {
    // With ChooseApplication, a file dialog opens at the current folder, filtered to *.app or all
    // files. A cancelled dialog returns an empty name and changes nothing.
    const std::string F = NewOpenFileDialog("Applications|*.app|*.*|*.*", FDirectory);
    if (!F.empty()) SetDirectory(F);
    return;
  }
  std::string D;
  // Otherwise a folder dialog with no start folder; Directory changes only when SelectDirectory
  // reports a choice.
  if (SelectDirectory("", D)) SetDirectory(D);
}

// ---------------------------------------------------------------------------
// TVelSettingsFileSelector

TVelSettingsFileSelector::TVelSettingsFileSelector(QWidget* Parent)
    : TVelWidget(Parent), FLabel(new QLabel("<not selected>", this)), FButton(new QPushButton("...", this)) {
  FLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FLabel->setAutoFillBackground(true);
  QObject::connect(FButton, &QPushButton::clicked, this, [this] { Browse(); });
}

void TVelSettingsFileSelector::resizeEvent(QResizeEvent* E) {
  const int32_t W = width(), H = height();
  const int Top = std::max(H / 2 - 8, 0);
  FLabel->setGeometry(0, Top, std::max(1, W - 30), std::max(1, H - Top));
  FButton->setGeometry(W - 24, 0, 22, std::max(1, H - 2));
  // Only marks the label stale; the width-based cut is redone at the next Paint.
  FLabelValid = false;
  update();
  TVelWidget::resizeEvent(E);
}

void TVelSettingsFileSelector::SetFileName(const std::string& Value) {
  // There is no equality check: OnChange fires on every call, even with the same name.
  FFileName = Value;
  FLabelValid = false;
  update();
  if (OnChange) OnChange(this);
}

void TVelSettingsFileSelector::UpdateLabel() {
  try {
    FLabel->setText(QString::fromStdString(FileSelectorLabel(FFileName, width())));
    SetLabelColors(FLabel, Color(), FontColor());
    FLabelValid = true;
  } catch (...) {
    PlatformShowMessage("Exception in FileSelector.UpdateLabel");
  }
}

void TVelSettingsFileSelector::Paint(TImage32& Canvas) {
  if (!FLabelValid) UpdateLabel();
  TVelWidget::Paint(Canvas);
}

void TVelSettingsFileSelector::changeEvent(QEvent* E) {
  if (E->type() == QEvent::EnabledChange) {
    FLabel->setEnabled(isEnabled());
    FButton->setEnabled(isEnabled());
  }
  TVelWidget::changeEvent(E);
}

void TVelSettingsFileSelector::Browse() {
  // The start folder is everything up to and including the last '/' or ':'; "/a/b/c.wav" gives
  // "/a/b/", and a bare name gives an empty folder.
  const size_t Cut = FFileName.find_last_of("/:");
  const std::string Folder = Cut == std::string::npos ? std::string() : FFileName.substr(0, Cut + 1);
  const std::string F = NewOpenFileDialog(Mask, Folder);
  if (!F.empty()) SetFileName(F);
}

}  // namespace kromel
