/*
 * Contains a caption box driven by a TLabelBoxControl model and the pop-up line edit used to type
 * a value for a control. The box passes mouse, wheel, key and double-click events to the model,
 * repaints when the model invalidates it, and paints its caption over the glyph or a plain colour.
 * The pop-up edit normalises each typed text through TPopupEditModel and pushes every value the
 * model can parse to its target with CMSetValueS. Enter or Escape hands the focus back, and losing
 * the focus tells the target CMEditClosed.
 */
#include "widgets/label_box.h"

#include <QKeyEvent>

#include "widgets/draw_helpers.h"
#include "widgets/stroke_draw.h"

namespace kromel {

TLabelBox::TLabelBox(QWidget* Parent)
    : TControlWidget(std::make_unique<TLabelBoxControl>(), Parent) {
  Init();
}

TLabelBox::TLabelBox(TLabelBoxControl& Model, QWidget* Parent) : TControlWidget(Model, Parent) {
  Init();
}

TLabelBox::~TLabelBox() { Box().OnInvalidate = nullptr; }

void TLabelBox::Init() {
  resize(9, 10);
  setFocusPolicy(Qt::NoFocus);
  Font.Size = 11;
  Box().OnInvalidate = [this](void*) { update(); };
}

void TLabelBox::SetCaption(const std::string& Text) {
  // Equal text returns early, so setting the same caption queues no repaint.
  if (Text == Caption) return;
  Caption = Text;
  update();
}

void TLabelBox::Paint(TImage32& Canvas) {
  const TPaintScale S = PaintScale();
  // A glyph under two rows high is treated as absent and the colour is filled instead; the glyph
  // is drawn unblended.
  if (Glyph.Height() < 2)
    Canvas.Fill(Color());
  else
    DrawPicture(Canvas, Glyph, 0, 0, S, false);
  // Every carriage return becomes a line feed in a copy, so both separators reach the text box as
  // line feeds, while the stored Caption keeps its carriage returns.
  std::string Text = Caption;
  for (char& C : Text)
    if (C == '\r') C = '\n';
  // The drawn copy takes the current FontColor, and the stored Font keeps its own colour.
  TFont F = Font;
  F.Color = FontColor();
  DrawTextBox(Canvas, Text, F, Color(), 0, 0, width(), height(), Alignment, S);
}

void TLabelBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TLabelBoxControl& B = Box();
  // Locked is read before the model's MouseDown, so the rest of this press follows the lock state
  // it began with.
  const bool Locked = B.Locked;
  if (Button == mbLeft && !Locked && (Shift & ssDouble) == 0 && focusPolicy() != Qt::NoFocus)
    setFocus(Qt::MouseFocusReason);
  if (B.MouseDown(static_cast<TPressButton>(Button), Shift, X, Y) && !Hint.empty())
    ShowValueHint(Hint);
  update();
  // A locked box still passes the press to the model and repaints, but a left press is kept from
  // the base class.
  if (Button == mbLeft && Locked) return;
  TControlWidget::MouseDown(Button, Shift, X, Y);
}

void TLabelBox::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  // The model sees moves only while the box is visible and enabled, but the base class sees every
  // move.
  if (isVisible() && isEnabled()) Box().MouseMove(X, Y);
  TControlWidget::MouseMove(Shift, X, Y);
}

void TLabelBox::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  HideValueHint();
  Box().MouseUp(static_cast<TPressButton>(Button), X, Y);
  TControlWidget::MouseUp(Button, Shift, X, Y);
}

void TLabelBox::DblClick() {
  Box().DblClick();
  TControlWidget::DblClick();
}

bool TLabelBox::MouseWheel(TShiftState, int32_t WheelDelta, int32_t, int32_t) {
  if (WheelDelta == 0) return false;
  Box().MouseWheel(WheelDelta);
  return true;
}

void TLabelBox::KeyDown(uint16_t& Key, TShiftState) {
  if (Box().KeyDown(Key)) Key = 0;
}

// ---------------------------------------------------------------------------
// TPopupEdit

TPopupEdit::TPopupEdit(TControlWidget* ATarget, QWidget* Parent) : QLineEdit(Parent), Target(ATarget) {
  // textEdited fires only for user edits and not for setText, so the rewrite in TextChanged does
  // not re-enter this slot.
  connect(this, &QLineEdit::textEdited, this, [this](const QString& T) { TextChanged(T); });
}

void TPopupEdit::TextChanged(const QString& Text) {
  std::string S = TPopupEditModel::NormalizeText(Text.toStdString());
  // When normalising changed the text, the text is replaced and the cursor is put back at its old
  // index.
  if (S != Text.toStdString()) {
    const int Cursor = cursorPosition();
    setText(QString::fromStdString(S));
    setCursorPosition(Cursor);
  }
  int64_t W = 0;
  // Only text the model can turn into a value reaches the target; other text stays in the edit
  // with no effect.
  if (Target != nullptr && Model.WParamOfText(S, W)) Target->CMSetValueS(W);
}

bool KeepEditingKey(QEvent* Event) {
  if (Event->type() != QEvent::ShortcutOverride) return false;
  auto* K = static_cast<QKeyEvent*>(Event);
  const bool Plain = (K->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
  // A key with Ctrl, Alt or Meta is kept only if it matches one of the listed editing sequences;
  // keys without those modifiers, Shift included, are always kept.
  if (!Plain && !K->matches(QKeySequence::SelectAll) && !K->matches(QKeySequence::Copy) &&
      !K->matches(QKeySequence::Cut) && !K->matches(QKeySequence::Paste) &&
      !K->matches(QKeySequence::Undo) && !K->matches(QKeySequence::Redo))
    return false;
  // Accepting the override makes Qt deliver the key to the edit as a key press instead of firing a
  // window shortcut.
  K->accept();
  return true;
}

bool TPopupEdit::event(QEvent* E) {
  if (KeepEditingKey(E)) return true;
  return QLineEdit::event(E);
}

void TPopupEdit::keyPressEvent(QKeyEvent* E) {
  // Enter commits the text if it parses, and then returns the focus to the target whether or not
  // it parsed.
  if (E->key() == Qt::Key_Return || E->key() == Qt::Key_Enter) {
    int64_t W = 0;
    if (Target != nullptr && Model.WParamOfText(text().toStdString(), W)) Target->CMSetValueS(W);
    if (Target != nullptr) Target->CMSetFocus();
    return;
  }
  // Escape sends the model's starting value, which undoes the live updates made while typing, and
  // then returns the focus.
  if (E->key() == Qt::Key_Escape) {
    int64_t W = 0;
    if (Target != nullptr && Model.StartWParam(W)) Target->CMSetValueS(W);
    if (Target != nullptr) Target->CMSetFocus();
    return;
  }
  QLineEdit::keyPressEvent(E);
}

void TPopupEdit::focusOutEvent(QFocusEvent* E) {
  QLineEdit::focusOutEvent(E);
  // FClosing blocks a nested focus-out raised while CMEditClosed runs, so the target is told only
  // once per close.
  if (hasFocus() || FClosing || Target == nullptr) return;
  FClosing = true;
  Target->CMEditClosed();
  FClosing = false;
}

TPopupEdit* ShowPopupEdit(QWidget* Parent, int32_t X, int32_t Y, TControlWidget* Target,
                          float MinValue, float MaxValue, float Value) {
  // The edit is a child of Parent, so Qt frees it along with the parent.
  auto* E = new TPopupEdit(Target, Parent);
  E->Model = {Value, MinValue, MaxValue};
  E->setGeometry(X, Y, 50, 25);
  E->setText(QString::fromStdString(TPopupEditModel::InitialText(Value)));
  E->show();
  E->setFocus(Qt::OtherFocusReason);
  return E;
}

}  // namespace kromel
