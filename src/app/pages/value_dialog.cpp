/*
 * Builds and sizes the value entry box. The width measures the title in a bold, slightly enlarged
 * title-bar font and adds room for the window's decorations. It never goes below the box's own
 * size hint.
 */
#include "app/pages/value_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace kromel {

int ValueDialogWidth(const QWidget& Box, const std::string& Title) {
  // Title bars use a bold face, often a little larger than the box's own.
  QFont Font = QApplication::font("QMdiSubWindowTitleBar");
  Font.setBold(true);
  // Takes the larger of the title-bar and box point sizes and enlarges it by a tenth: 12 and 13
  // give 14.3.
  Font.setPointSizeF(std::max(Font.pointSizeF(), Box.font().pointSizeF()) * 1.1);
  const int Text = QFontMetrics(Font).horizontalAdvance(QString::fromStdString(Title));
  // The icon on the left, three buttons on the right and the frame.
  constexpr int Decoration = 170;
  // A title 200 px wide needs 370 pixels unless the box's size hint is wider.
  return std::max(Box.minimumSizeHint().width(), Text + Decoration);
}

bool AskValueText(QWidget* Parent, const std::string& Title, std::string& Text) {
  QDialog Box(Parent);
  const QString T = QString::fromStdString(Title);
  Box.setWindowTitle(T);
  auto* Layout = new QVBoxLayout(&Box);
  auto* Prompt = new QLabel(T, &Box);
  auto* Edit = new QLineEdit(QString::fromStdString(Text), &Box);
  Prompt->setBuddy(Edit);
  auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &Box);
  QObject::connect(Buttons, &QDialogButtonBox::accepted, &Box, &QDialog::accept);
  QObject::connect(Buttons, &QDialogButtonBox::rejected, &Box, &QDialog::reject);
  Layout->addWidget(Prompt);
  Layout->addWidget(Edit);
  Layout->addWidget(Buttons);
  Box.setMinimumWidth(ValueDialogWidth(Box, Title));
  // The text starts selected and focused, so typing replaces it.
  Edit->selectAll();
  Edit->setFocus();
  if (Box.exec() != QDialog::Accepted) return false;
  Text = Edit->text().toStdString();
  return true;
}

}  // namespace kromel
