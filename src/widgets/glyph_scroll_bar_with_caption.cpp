/*
 * Builds the captioned scroll bar from four children over one TCaptionedScrollBarControl: a
 * caption box and a glyph scroll bar over the model's own parts, a value label, and a hidden line
 * edit. The model computes the row's geometry from the measured caption width. Its OnTextChanged
 * keeps the label and edit text current. Clicking the label swaps in the edit, which hands keys
 * and text to the model and calls FinishEditing to swap back.
 */
#include "widgets/glyph_scroll_bar_with_caption.h"

#include "images/image32.h"
#include "platform/canvas.h"

#include <QKeyEvent>

#include "images/image32.h"
#include "widgets/glyph_scroll_bar.h"
#include "widgets/label_box.h"

namespace kromel {

namespace {

// The value edit: its keys and its leaving go to the model.
class TValueEdit : public QLineEdit {
public:
  TValueEdit(TCaptionedScrollBarControl& Model, QWidget* Parent, std::function<void()> Done)
      : QLineEdit(Parent), FModel(Model), FDone(std::move(Done)) {
    setFrame(false);
    // textEdited fires only on user edits, so text set from the model is not sent back to it.
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& T) { FModel.EditChange(T.toStdString()); });
  }

protected:
  bool event(QEvent* E) override { return KeepEditingKey(E) || QLineEdit::event(E); }
  void keyPressEvent(QKeyEvent* E) override {
    const uint16_t Key = VirtualKeyOf(*E);
    const bool Ends = Key == vk::Return || Key == vk::Tab || Key == vk::Escape;
    // The model decides whether a key is its own, and of those only the three ending keys close
    // the edit. Keys the model declines go to the line edit.
    if (Key != 0 && FModel.EditKeyDown(Key, ShiftStateOf(E->modifiers(), Qt::NoButton))) {
      if (Ends) FDone();
      return;
    }
    QLineEdit::keyPressEvent(E);
  }
  void focusOutEvent(QFocusEvent* E) override {
    QLineEdit::focusOutEvent(E);
    // Leaving the edit while the model is still editing commits the value and closes the edit.
    if (FModel.Editing) {
      FModel.EditDone();
      FDone();
    }
  }
  // Returning false keeps Tab from moving focus, so Tab reaches keyPressEvent and the model.
  bool focusNextPrevChild(bool) override { return false; }

private:
  TCaptionedScrollBarControl& FModel;
  std::function<void()> FDone;
};

}  // namespace

TGlyphScrollBarWithCaption::TGlyphScrollBarWithCaption(QWidget* Parent)
    : TControlWidget(std::make_unique<TCaptionedScrollBarControl>(), Parent) {
  Init();
}

TGlyphScrollBarWithCaption::TGlyphScrollBarWithCaption(TCaptionedScrollBarControl& Model, QWidget* Parent)
    : TControlWidget(Model, Parent) {
  Init();
}

TGlyphScrollBarWithCaption::~TGlyphScrollBarWithCaption() {
  // The model may be owned elsewhere, and its callback captures this widget.
  Bar().OnTextChanged = nullptr;
  // The children go first: they point into the model.
  delete ValueEdit;
  delete CaptionBox;
  delete ScrollBar;
  delete ValueLabel;
}

void TGlyphScrollBarWithCaption::Init() {
  TCaptionedScrollBarControl& M = Bar();
  // The composite takes no focus; its children do.
  setFocusPolicy(Qt::NoFocus);
  ScrollBar = new TGlyphScrollBar(M.ScrollBar, this);
  CaptionBox = new TLabelBox(M.CaptionBox, this);
  CaptionBox->Alignment = 0;
  CaptionBox->Caption = M.Caption;
  CaptionBox->setCursor(Qt::SizeHorCursor);
  ValueEdit = new TValueEdit(M, this, [this] { FinishEditing(); });
  ValueEdit->hide();
  // The edit stays hidden and disabled until StartEditing.
  ValueEdit->setEnabled(false);
  ValueLabel = new TLabelBox(this);
  ValueLabel->Alignment = 1;
  ValueLabel->setCursor(Qt::IBeamCursor);
  ValueLabel->Box().Locked = true;  // a click, not a drag
  ValueLabel->OnMouseUp = [this](QWidget*, TMouseButton Button, TShiftState, int32_t, int32_t) {
    if (Button == mbLeft) StartEditing();
  };
  M.OnTextChanged = [this](void*) {
    ValueLabel->SetCaption(Bar().ValueLabelText);
    // While editing, the edit's text is left alone so that typing is not overwritten.
    if (!Bar().Editing) ValueEdit->setText(QString::fromStdString(Bar().EditText));
  };
  // Fills in the texts and places the parts once, before the first resize.
  M.UpdateText();
  Arrange();
}

TVelWidget* TGlyphScrollBarWithCaption::CaptionLabel() { return CaptionBox; }
TVelWidget* TGlyphScrollBarWithCaption::InnerScrollBar() { return ScrollBar; }

void TGlyphScrollBarWithCaption::SetCaption(const std::string& Text) {
  Bar().Caption = Text;
  CaptionBox->SetCaption(Text);
  Arrange();
}

int32_t TGlyphScrollBarWithCaption::CaptionTextWidth() const {
  TRawBitmap Bitmap(1, 1, pf32bit);
  TCanvas C(Bitmap);
  C.Font = CaptionBox->Font;
  int32_t W = 0, H = 0;
  MeasureTextLines(C, CaptionBox->Caption, W, H);
  return W;
}

void TGlyphScrollBarWithCaption::Arrange() {
  // The caption's width in the font its box draws it in.
  TRawBitmap Bitmap(1, 1, pf32bit);
  TCanvas Canvas(Bitmap);
  Canvas.Font = CaptionBox->Font;
  int32_t TextW = 0, TextH = 0;
  MeasureTextLines(Canvas, CaptionBox->Caption, TextW, TextH);
  // The measured width goes into the model before Layout, which sizes the caption from it. The 1×1
  // canvas serves only for measuring.
  Bar().CaptionTextWidth = TextW;
  const TCaptionedLayout L = Bar().Layout(width(), height());
  auto Place = [](QWidget* W, const TBounds& B) { W->setGeometry(B.Left, B.Top, B.Width, B.Height); };
  Place(CaptionBox, L.Caption);
  Place(ScrollBar, L.Bar);
  ScrollBar->setVisible(L.BarVisible);
  Place(ValueEdit, L.Edit);
  Place(ValueLabel, L.ValueLabel);
}

void TGlyphScrollBarWithCaption::resizeEvent(QResizeEvent*) { Arrange(); }

void TGlyphScrollBarWithCaption::Paint(TImage32& Canvas) { Canvas.Fill(Color()); }

void TGlyphScrollBarWithCaption::StartEditing() {
  // The model hears of the click first; then the edit takes the model's EditText.
  Bar().ValueLabelClick();
  ValueLabel->hide();
  ValueEdit->setText(QString::fromStdString(Bar().EditText));
  ValueEdit->setEnabled(true);
  ValueEdit->show();
  ValueEdit->setFocus(Qt::MouseFocusReason);
}

void TGlyphScrollBarWithCaption::FinishEditing() {
  ValueEdit->hide();
  ValueEdit->setEnabled(false);
  ValueLabel->show();
  // Focus goes to the bar only when the layout shows it.
  if (ScrollBar->isVisible())
    ScrollBar->setFocus(Qt::OtherFocusReason);
}

}  // namespace kromel
