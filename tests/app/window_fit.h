// The controls of a window whose caption is cut: a button (ours drawn
// included), check box or label narrower (or a wrapped label lower) than its text needs, a label
// box smaller than its caption lines, and a control reaching outside what
// its parent shows.
#pragma once
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <string>
#include <vector>

#include "images/image32.h"
#include "platform/canvas.h"
#include "widgets/glyph_switch.h"
#include "widgets/label_box.h"
#include "widgets/style_gui.h"

namespace kromel {

struct TCutControl {
  std::string Name;  // object name, or class when it has none
  std::string Why;
};

// A button's text as shown: "&&" is one ampersand, a lone "&" marks the
// mnemonic and takes no room.
inline QString ShownButtonText(const QString& Text) {
  QString S;
  for (int I = 0; I < Text.size(); ++I) {
    if (Text[I] == '&' && I + 1 < Text.size()) ++I;
    S += Text[I];
  }
  return S;
}

// The width Widget's text needs, 0 when it has none to check; Text is set
// to the text measured.
inline int32_t TextNeed(QWidget* W, QString& Text) {
  if (auto* B = qobject_cast<QCheckBox*>(W)) {
    Text = B->text();
    return Text.isEmpty() ? 0 : B->sizeHint().width();
  }
  if (auto* B = qobject_cast<QRadioButton*>(W)) {
    Text = B->text();
    return Text.isEmpty() ? 0 : B->sizeHint().width();
  }
  if (auto* B = qobject_cast<QPushButton*>(W)) {
    Text = ShownButtonText(B->text());
    if (Text.isEmpty()) return 0;
    const int32_t Icon = B->icon().isNull() ? 0 : B->iconSize().width() + 4;
    return B->fontMetrics().horizontalAdvance(Text) + Icon + 6;
  }
  if (auto* B = qobject_cast<QToolButton*>(W)) {
    Text = ShownButtonText(B->text());
    // Without an icon a tool button shows its text whatever its style.
    const Qt::ToolButtonStyle Style = B->icon().isNull() ? Qt::ToolButtonTextOnly : B->toolButtonStyle();
    if (Text.isEmpty() || Style == Qt::ToolButtonIconOnly) return 0;
    const int32_t Icon = Style == Qt::ToolButtonTextBesideIcon ? B->iconSize().width() + 4 : 0;
    return B->fontMetrics().horizontalAdvance(Text) + Icon + 6;
  }
  if (auto* S = dynamic_cast<TGlyphSwitch*>(W)) {
    // Our own drawn caption, each item of a selector.
    const auto* Style = dynamic_cast<const TStyleGui*>(S->GUISkinner());
    const uint32_t FontStyle = Style != nullptr ? Style->FontStyle : 0;
    int32_t Need = 0;
    for (int32_t F = 0; F < S->FrameCount(); ++F)
      if (const int32_t N = GlyphSwitchCaptionNeed(*S, F, FontStyle); N > Need) {
        Need = N;
        Text = QString::fromStdString(GlyphSwitchShownCaption(*S, F));
      }
    return Need;
  }
  if (auto* L = qobject_cast<QLabel*>(W)) {
    Text = L->text();
    if (Text.isEmpty() || L->wordWrap() || L->textFormat() == Qt::RichText ||
        (L->textFormat() == Qt::AutoText && Qt::mightBeRichText(Text)))
      return 0;
    return L->sizeHint().width();
  }
  return 0;
}

// The cut controls among Root and its visible children.
inline std::vector<TCutControl> CutControls(QWidget& Root) {
  std::vector<TCutControl> Cut;
  QList<QWidget*> All = Root.findChildren<QWidget*>();
  for (QWidget* W : All) {
    if (!W->isVisible() || W->window() != Root.window()) continue;
    std::string Name = W->objectName().toStdString();
    if (Name.empty()) Name = W->metaObject()->className();
    QString Text;
    const int32_t Need = TextNeed(W, Text);
    const std::string Quoted = "\"" + Text.toStdString() + "\"";
    if (Need > W->width())
      Cut.push_back({Name, Quoted + " needs " + std::to_string(Need) + " px, has " + std::to_string(W->width())});
    if (auto* L = qobject_cast<QLabel*>(W); L != nullptr && L->wordWrap() && !L->text().isEmpty()) {
      const int32_t High = L->heightForWidth(L->width());
      if (High > L->height())
        Cut.push_back({Name, Quoted + " needs " + std::to_string(High) + " px of height, has " +
                                 std::to_string(L->height())});
    }
    if (auto* Box = dynamic_cast<TLabelBox*>(W); Box != nullptr && !Box->Caption.empty()) {
      TRawBitmap Bitmap(1, 1, pf32bit);
      TCanvas Canvas(Bitmap);
      Canvas.Font = Box->Font;
      std::string Lines = Box->Caption;
      for (char& C : Lines)
        if (C == '\n') C = '\r';
      int32_t TW = 0, TH = 0;
      MeasureTextLines(Canvas, Lines, TW, TH);
      if (TW > W->width() || TH > W->height())
        Cut.push_back({Name, "\"" + Box->Caption + "\" needs " + std::to_string(TW) + " x " + std::to_string(TH) +
                                 " px, has " + std::to_string(W->width()) + " x " + std::to_string(W->height())});
    }
    // Within what the parent shows; a scroll area's content moves under
    // its viewport.
    QWidget* P = W->parentWidget();
    if (P == nullptr || W->isWindow() || W == &Root) continue;
    if (auto* Area = qobject_cast<QAbstractScrollArea*>(P->parentWidget()); Area != nullptr && Area->viewport() == P) {
      // It may scroll up and down; sideways only where the area says so.
      const bool Sideways = Area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
      if (!Sideways && (W->x() + W->width() > P->width() || W->x() < 0))
        Cut.push_back({Name, "at " + std::to_string(W->x()) + ", " + std::to_string(W->width()) +
                                 " px wide, past its scroll area's view of " + std::to_string(P->width())});
      continue;
    }
    if (!P->rect().contains(W->geometry())) {
      const QRect G = W->geometry();
      Cut.push_back({Name, (Text.isEmpty() ? std::string() : Quoted + " ") + "at " + std::to_string(G.x()) + "," +
                               std::to_string(G.y()) + " " + std::to_string(G.width()) + " x " +
                               std::to_string(G.height()) + " outside its parent " +
                               P->objectName().toStdString() + " of " + std::to_string(P->width()) + " x " +
                               std::to_string(P->height())});
    }
  }
  return Cut;
}

}  // namespace kromel
