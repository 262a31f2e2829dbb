// The small box the pages open to type a value: its caption and its prompt
// are both Title, and it is wide enough for the caption to show whole.
#pragma once
#include <string>

class QWidget;

namespace kromel {

// Shows the box with Text filled in; false when cancelled, else Text is
// the answer.
bool AskValueText(QWidget* Parent, const std::string& Title, std::string& Text);

// The width that shows Title whole in Box's title bar, beside the window's
// icon and buttons.
int ValueDialogWidth(const QWidget& Box, const std::string& Title);

}  // namespace kromel
