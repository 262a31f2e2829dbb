/*
 * Wraps Qt's file, colour and directory dialogs for the program's own dialog calls. TQtFileDialog
 * copies its Kind, Filter, FilterIndex, InitialDir, FileName, DefaultExt and Title onto a
 * QFileDialog, runs it modally, and on acceptance writes back Files, FileName and FilterIndex.
 * QtNameFilters turns the program's filter string into Qt's "Text (masks)" entries, and both
 * Execute and the helpers below it use those entries. Each of the three dialog runs holds a
 * TModalScope for as long as the dialog is open.
 */
#include "widgets/qt_dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <algorithm>

#include "platform/qt/qt_platform.h"
#include "platform/ui_state.h"
#include "widgets/vel_widget.h"

namespace kromel {

namespace {

QString Q(const std::string& S) { return QString::fromUtf8(S.data(), qsizetype(S.size())); }

class TQtFileDialog : public TFileDialog {
public:
  explicit TQtFileDialog(TFileDialogKind Kind) : TFileDialog(Kind) {}

  bool Execute() override {
    TModalScope Modal;
    QFileDialog D(DialogParent());
    D.setOption(QFileDialog::DontConfirmOverwrite);
    D.setAcceptMode(Kind == TFileDialogKind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    D.setFileMode(Kind == TFileDialogKind::OpenMulti ? QFileDialog::ExistingFiles
                  : Kind == TFileDialogKind::Open    ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
    QStringList Filters;
    for (const std::string& F : QtNameFilters(Filter)) Filters << Q(F);
    if (!Filters.isEmpty()) D.setNameFilters(Filters);
    // FilterIndex counts from 1; 0 or an index past the last filter leaves Qt's own choice of
    // filter.
    if (FilterIndex >= 1 && FilterIndex <= Filters.size()) D.selectNameFilter(Filters[FilterIndex - 1]);
    if (!InitialDir.empty()) D.setDirectory(Q(InitialDir));
    if (!FileName.empty()) D.selectFile(Q(FileName));
    if (!DefaultExt.empty()) D.setDefaultSuffix(Q(DefaultExt));
    if (!Title.empty()) D.setWindowTitle(Q(Title));
    // The lambda captures D, Filters and this by reference, which is sound because it only fires
    // inside exec(). FilterIndex is updated before OnTypeChange runs, so the handler sees the new
    // filter. DefaultExt is read again afterwards, so a suffix the handler sets takes effect at
    // once.
    QObject::connect(&D, &QFileDialog::filterSelected, [&](const QString& Selected) {
      // indexOf gives -1 for an unknown entry, which turns into FilterIndex 0.
      FilterIndex = int32_t(Filters.indexOf(Selected)) + 1;
      if (OnTypeChange) OnTypeChange();
      if (!DefaultExt.empty()) D.setDefaultSuffix(Q(DefaultExt));
    });
    if (D.exec() != QDialog::Accepted) return false;
    Files.clear();
    for (const QString& F : D.selectedFiles()) Files.push_back(F.toStdString());
    // With no selected file, FileName becomes empty and Execute reports failure even though the
    // dialog was accepted.
    FileName = Files.empty() ? std::string() : Files.front();
    FilterIndex = int32_t(Filters.indexOf(D.selectedNameFilter())) + 1;
    return !FileName.empty();
  }
};

}  // namespace

std::vector<std::string> QtNameFilters(const std::string& Filter) {
  const std::vector<std::string> Items = FilterItems(Filter);
  std::vector<std::string> Out;
  // Items alternate description and mask; a trailing description without a mask is dropped. For
  // example, the items "Text (*.txt)" and "*.txt;*.log" become "Text (*.txt *.log)".
  for (size_t I = 0; I + 1 < Items.size(); I += 2) {
    std::string Mask = Items[I + 1];
    std::replace(Mask.begin(), Mask.end(), ';', ' ');
    // A description that names its patterns already shows them once.
    std::string Text = Items[I];
    // Only a final " (...)" that contains a '*' is removed, so "Notes (old)" keeps its parentheses
    // and still gets the mask added after it.
    if (const size_t Open = Text.rfind(" (");
        Open != std::string::npos && Text.back() == ')' && Text.find('*', Open) != std::string::npos)
      Text.erase(Open);
    Out.push_back(Text + " (" + Mask + ")");
  }
  return Out;
}

std::unique_ptr<TFileDialog> NewQtFileDialog(TFileDialogKind Kind) {
  return std::make_unique<TQtFileDialog>(Kind);
}

bool ExecuteColorDialog(TColor& Color) {
  TModalScope Modal;
  const QColor C = QColorDialog::getColor(QColorOf(Color), DialogParent());
  if (!C.isValid()) return false;
  Color = ColorOfQColor(C);
  return true;
}

bool SelectDirectory(const std::string& Caption, std::string& Directory) {
  TModalScope Modal;
  const QString D =
      QFileDialog::getExistingDirectory(DialogParent(), Q(Caption), Q(Directory));
  if (D.isEmpty()) return false;
  Directory = D.toStdString();
  return true;
}

}  // namespace kromel
