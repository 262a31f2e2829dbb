/*
 * Puts a TCurveEditor model on screen. The constructor wires the model's callbacks back into the
 * widget: repaint, value hint, focus moves, and mouse notifications relayed to the widget's
 * OnMouse handlers. It also creates the hidden position and value QLineEdits and builds the
 * operation buttons. Input events go to the model first; SyncEdits then copies the model's
 * PositionEdit and ValueEdit state (text, enabled, visible) into the line edits, with FSyncing
 * guarding the textEdited handler meanwhile. Typing flows the other way through SetEditText, and
 * key presses and focus loss in the edits are routed through eventFilter.
 */
#include "widgets/curve_editor_widget.h"

#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>

#include "platform/canvas.h"
#include "platform/translate.h"
#include "widgets/editor_input_map.h"

namespace kromel {

TCurveEditorWidget::TCurveEditorWidget(QWidget* Parent) : TVelWidget(Parent) {
  setFocusPolicy(Qt::StrongFocus);
  // The model draws with its own copy of the colour, so it starts with the widget's, and SetColor
  // keeps the two in step.
  Model.Color = Color();
  Model.OnInvalidate = [this] { update(); };
  Model.OnShowHint = [this](const std::string& Text) { ShowValueHint(Text); };
  Model.OnHideHint = [this] { HideValueHint(); };
  Model.OnMouseDown = [this](TEditButton B, uint32_t Shift, int32_t X, int32_t Y) {
    if (OnMouseDown) OnMouseDown(this, MouseButtonOf(B), Shift, X, Y);
  };
  Model.OnMouseUp = [this](TEditButton B, uint32_t Shift, int32_t X, int32_t Y) {
    if (OnMouseUp) OnMouseUp(this, MouseButtonOf(B), Shift, X, Y);
  };
  Model.OnMouseMove = [this](uint32_t Shift, int32_t X, int32_t Y) {
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
  };
  // The edits sit at fixed places and start hidden. The model decides when they show, through
  // SyncEdits.
  FPositionEdit = new QLineEdit(this);
  FValueEdit = new QLineEdit(this);
  FPositionEdit->setGeometry(5, 5, 40, 21);
  FValueEdit->setGeometry(50, 5, 40, 21);
  for (QLineEdit* E : {FPositionEdit, FValueEdit}) {
    E->hide();
    // Filtering the edits lets eventFilter send their key presses and focus loss to the model.
    E->installEventFilter(this);
    const bool Position = E == FPositionEdit;
    QObject::connect(E, &QLineEdit::textEdited, this, [this, Position](const QString& Text) {
      if (FSyncing) return;
      // "+" and "-" are never typed into the edits.
      std::string T = Text.toStdString();
      std::erase_if(T, [](char C) { return C == '+' || C == '-'; });
      // Position tells the model which of the two edits the text came from.
      Model.SetEditText(Position, T);
    });
  }
  Model.OnFocusEdit = [this] { FPositionEdit->setFocus(); };
  Model.OnFocusBox = [this] { setFocus(); };
  UpdateButtons();
}

// The callbacks that capture this to repaint or move focus are cleared before the children and the
// model are torn down.
TCurveEditorWidget::~TCurveEditorWidget() {
  Model.OnInvalidate = nullptr;
  Model.OnFocusBox = nullptr;
  Model.OnFocusEdit = nullptr;
}

void TCurveEditorWidget::SetColor(TColor Value) {
  Model.Color = Value;
  TVelWidget::SetColor(Value);
}

void TCurveEditorWidget::SetRulerColor(TColor Value) {
  Model.RulerColor = Value;
  update();
}

void TCurveEditorWidget::UpdateButtons() {
  // Buttons are recreated rather than relabelled, so their number, captions and places follow the
  // model's current list.
  for (QPushButton* B : FButtons) delete B;
  FButtons.clear();
  // The column is as wide as the longest caption of the language shown.
  int32_t Widest = 0;
  // Example: captions 80 and 120 pixels wide in the shown language give Widest 130, which includes
  // the 10-pixel margin.
  for (const TCurveButton& B : Model.Buttons())
    Widest = std::max(Widest, fontMetrics().horizontalAdvance(QString::fromStdString(_(B.Caption.c_str()))) + 10);
  // An empty button list leaves the model's button width as it was. The geometries below are read
  // after this call.
  if (!Model.Buttons().empty()) Model.SetButtonWidth(Widest);
  for (const TCurveButton& B : Model.Buttons()) {
    auto* Button = new QPushButton(QString::fromStdString(_(B.Caption.c_str())), this);
    Button->setGeometry(B.Left, B.Top, B.Width, B.Height);
    // NoFocus keeps a button click from taking focus away from the box and its edits.
    Button->setFocusPolicy(Qt::NoFocus);
    // The lambda captures the operation by value, not a reference into Model.Buttons().
    const TCurveOperation Operation = B.Operation;
    QObject::connect(Button, &QPushButton::clicked, this,
                     [this, Operation] { Model.Operate(Operation); });
    Button->show();
    FButtons.push_back(Button);
  }
}

void TCurveEditorWidget::changeEvent(QEvent* Event) {
  TVelWidget::changeEvent(Event);
  // Captions and the column width both depend on the language, so the buttons are rebuilt.
  if (Event->type() == QEvent::LanguageChange) UpdateButtons();
}

void TCurveEditorWidget::StartDragDot(int32_t Index) {
  // The drag starts at the pointer's current place in widget coordinates, because the later
  // positions come from another control.
  const QPoint P = mapFromGlobal(QCursor::pos());
  Model.StartDragDot(Index, P.x(), P.y());
}

void TCurveEditorWidget::SyncEdits() {
  FSyncing = true;
  const std::pair<QLineEdit*, const TCurveValueEdit*> Pairs[] = {
      {FPositionEdit, &Model.PositionEdit}, {FValueEdit, &Model.ValueEdit}};
  for (const auto& [Edit, State] : Pairs) {
    const QString Text = QString::fromStdString(State->Text);
    if (Edit->text() != Text) Edit->setText(Text);
    Edit->setEnabled(State->Enabled);
    Edit->setVisible(State->Visible);
  }
  FSyncing = false;
}

void TCurveEditorWidget::Paint(TImage32& Canvas) {
  TRawBitmap Bitmap(Canvas.Width, Canvas.Height, pf32bit);
  TCanvas C(Bitmap);
  C.Scale = PaintScale().Ratio;
  Model.DrawGraph(C);
  Canvas.CopyFrom(Bitmap);
}

void TCurveEditorWidget::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  setFocus(Qt::MouseFocusReason);
  // Unlike MouseMove, a press does not look at the focus policy when setting Active.
  Model.Active = isVisible() && isEnabled();
  Model.MouseDown(EditButtonOf(Button), Shift, X, Y);
  // SyncEdits follows each model input so the edits show what it changed. MouseUp is the only
  // input handler here that does not call it.
  SyncEdits();
}

void TCurveEditorWidget::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  Model.Active = isVisible() && isEnabled() && focusPolicy() != Qt::NoFocus;
  Model.MouseMove(Shift, X, Y);
  SyncEdits();
}

void TCurveEditorWidget::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  Model.MouseUp(EditButtonOf(Button), Shift, X, Y);
}

bool TCurveEditorWidget::MouseWheel(TShiftState Shift, int32_t WheelDelta, int32_t X, int32_t Y) {
  const bool Taken = Model.MouseWheel(Shift, WheelDelta, X, Y);
  SyncEdits();
  return Taken;
}

void TCurveEditorWidget::KeyDown(uint16_t& Key, TShiftState Shift) {
  // PadKey maps the main keyboard's plus and minus to the pad's. Key is zeroed, marking it
  // handled, only when the model took it.
  uint16_t K = PadKey(Key);
  if (Model.KeyDown(K, Shift)) Key = 0;
  SyncEdits();
}

void TCurveEditorWidget::resizeEvent(QResizeEvent*) {
  Model.SetSize(width(), height());
  // The buttons keep their captions and fonts; only their places follow.
  const std::vector<TCurveButton>& Places = Model.Buttons();
  // When the model's list length no longer matches the button count, a full rebuild replaces the
  // repositioning.
  if (Places.size() != FButtons.size()) return UpdateButtons();
  for (size_t I = 0; I < Places.size(); ++I)
    FButtons[I]->setGeometry(Places[I].Left, Places[I].Top, Places[I].Width, Places[I].Height);
}

// focusOutEvent never sets Focused back. It calls Model.FocusLost instead, except when focus moves
// into a value edit.
void TCurveEditorWidget::focusInEvent(QFocusEvent* Event) {
  Model.Focused = true;
  update();
  QWidget::focusInEvent(Event);
}

void TCurveEditorWidget::focusOutEvent(QFocusEvent* Event) {
  // Focus moving into a value edit keeps the box focused.
  QWidget* Next = QApplication::focusWidget();
  if (Next == FPositionEdit || Next == FValueEdit) {
    update();
  } else {
    Model.FocusLost();
    SyncEdits();
  }
  QWidget::focusOutEvent(Event);
}

bool TCurveEditorWidget::eventFilter(QObject* Watched, QEvent* Event) {
  // One filter serves both edits; Position says which one sent the event.
  const bool Position = Watched == FPositionEdit;
  if (Watched != FPositionEdit && Watched != FValueEdit)
    return TVelWidget::eventFilter(Watched, Event);
  if (Event->type() == QEvent::KeyPress) {
    auto* K = static_cast<QKeyEvent*>(Event);
    uint16_t Key = PadKey(VirtualKeyOf(*K));
    // A press that maps to key 0 is left to the edit.
    if (Key == 0) return false;
    Model.EditKeyDown(Position, Key);
    SyncEdits();
    // The press is consumed only when Key is 0 after EditKeyDown; it was non-zero before the call.
    return Key == 0;
  }
  if (Event->type() == QEvent::FocusOut) {
    QWidget* Next = QApplication::focusWidget();
    // Focus moving between the two edits or back to the box keeps the edit open. Only leaving all
    // three calls EditExit.
    if (Next != FPositionEdit && Next != FValueEdit && Next != this) {
      Model.EditExit();
      SyncEdits();
    }
  }
  return false;
}

}  // namespace kromel
