/*
 * Implements the radio group. Each item string gets a child button: a glyph switch, or a nested
 * stacked TVelRadioGroup of variants for items marked as tool groups. SetItems copies the strings
 * into the widget and the TRadioGroupControl model, UpdateButtons creates, replaces or deletes
 * children to match, and ArrangeButtons places them. A click reaches ButtonClick, which writes the
 * model's ItemIndex, and ApplySelection pushes it back to every button, ignoring clicks while
 * FUpdating is set. A stacked group shows only the selected button and opens a menu of all its
 * items when a button is held for 150 ms.
 */
#include "widgets/vel_radio_group.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>

#include "platform/message_sink.h"
#include "widgets/draw_helpers.h"
#include "widgets/vel_image.h"

namespace kromel {

namespace {

// Any exception from Fn is caught, shown as Message and swallowed, so the caller carries on; a
// return inside Fn leaves only Fn.
template <class F>
void Guarded(const char* Message, F Fn) {
  try {
    Fn();
  } catch (...) {
    PlatformShowMessage(Message);
  }
}

}  // namespace

TVelRadioGroup::TVelRadioGroup(QWidget* Parent, std::string Name)
    : TControlWidget(std::make_unique<TRadioGroupControl>(std::move(Name), std::vector<std::string>{}),
                     Parent) {
  // The single-shot timer starts on a button press in a stacked group and stops on release, so it
  // fires only after a 150 ms hold.
  FHoldTimer.setInterval(150);
  FHoldTimer.setSingleShot(true);
  QObject::connect(&FHoldTimer, &QTimer::timeout, this, [this] {
    FHoldTimer.stop();
    if (FStacked) ShowSubtoolMenu();
  });
  // Every change through the model reapplies the selection to the buttons before OnChange is
  // reported.
  Group().OnChange = [this](void*) {
    ApplySelection();
    if (OnChange) OnChange(this);
  };
}

TVelRadioGroup::~TVelRadioGroup() = default;

TControlWidget* TVelRadioGroup::Button(int32_t I) const {
  // An out-of-range index gives nullptr, so the helpers and the per-button getters and setters
  // below do nothing for it.
  return I >= 0 && I < ButtonCount() ? FButtons[size_t(I)] : nullptr;
}
TGlyphSwitch* TVelRadioGroup::SwitchButton(int32_t I) const { return dynamic_cast<TGlyphSwitch*>(Button(I)); }
TVelRadioGroup* TVelRadioGroup::ToolButton(int32_t I) const { return dynamic_cast<TVelRadioGroup*>(Button(I)); }

void TVelRadioGroup::SetItems(const std::vector<std::string>& Items) {
  Guarded("TVelRadioGroup.SetItems - Exception", [&] {
    FItems = Items;
    Group().Items = Items;
    // The index is clamped only from above: 3 items and index 5 give 2, and an empty list gives
    // -1.
    if (Group().ItemIndex >= int32_t(FItems.size())) Group().ItemIndex = int32_t(FItems.size()) - 1;
    UpdateButtons();
    ResetButtonGlyphs();
  });
}

void TVelRadioGroup::SetLoading(bool Value) {
  FLoading = Value;
  // Leaving loading rebuilds the buttons; while loading, ArrangeButtons does nothing.
  if (!Value) UpdateButtons();
}

void TVelRadioGroup::SetItemIndex(int32_t Value) {
  // While loading, the index is stored raw, with no clamping and no OnChange, since the buttons
  // may not exist yet.
  if (FLoading) {
    Group().ItemIndex = Value;
    return;
  }
  // The value is clamped to the last button, 9 becoming 3 with 4 buttons, and passed to the
  // model's setter rather than written directly.
  Group().SetItemIndex(std::min(Value, ButtonCount() - 1));
}

void TVelRadioGroup::ApplySelection() {
  const int32_t Index = Group().ItemIndex;
  // ButtonClick ignores anything raised while these state writes run.
  FUpdating = true;
  for (int32_t I = 0; I < ButtonCount(); ++I) {
    if (TGlyphSwitch* S = SwitchButton(I)) S->Switch().SetState(I == Index);
    if (TVelRadioGroup* T = ToolButton(I)) T->SetState(I == Index);
  }
  FUpdating = false;
  if (FStacked)
    for (int32_t I = 0; I < ButtonCount(); ++I) FButtons[size_t(I)]->setVisible(I == ShownIndex(Index));
  update();
}

void TVelRadioGroup::SetColumns(int32_t Value) {
  // The column count stays within 1..16, so 0 becomes 1 and 20 becomes 16; an unchanged count
  // skips rearranging.
  Value = std::clamp(Value, 1, 16);
  if (Value == FColumns) return;
  FColumns = Value;
  ArrangeButtons();
  update();
}

void TVelRadioGroup::SetStacked(bool Value) {
  FStacked = Value;
  ArrangeButtons();
}

void TVelRadioGroup::SetCaption(const std::string& Value) {
  Group().Caption = Value;
  ArrangeButtons();
  update();
}

void TVelRadioGroup::HookButton(TControlWidget* B) {
  B->OnMouseDown = [this](QWidget*, TMouseButton, TShiftState, int32_t, int32_t) {
    // Only a stacked group starts the hold timer, and any release cancels it.
    if (FStacked) FHoldTimer.start();
  };
  B->OnMouseUp = [this](QWidget*, TMouseButton, TShiftState, int32_t, int32_t) { FHoldTimer.stop(); };
}

TGlyphSwitch* TVelRadioGroup::AddSwitch(int32_t Index) {
  auto* S = new TGlyphSwitch(this, skTumbler);
  S->OnClick = [this](QWidget* W) { ButtonClick(W); };
  S->SetOnSwitchClick(FOnSwitchClick);
  S->SetOnSwitchChange(FOnSwitchChange);
  S->Switch().Tag = Index;
  HookButton(S);
  S->show();
  return S;
}

void TVelRadioGroup::UpdateButtons() {
  Guarded("Exception in TVelRadioGroup.UpdateButtons", [&] {
    const int32_t Count = int32_t(FItems.size());
    while (ButtonCount() < Count) FButtons.push_back(AddSwitch(ButtonCount()));
    while (ButtonCount() > Count) {
      delete FButtons.back();
      FButtons.pop_back();
    }
    for (int32_t I = 0; I < Count; ++I) {
      const TRadioItemMarkup M = ParseRadioItem(FItems[size_t(I)]);
      TControlWidget*& B = FButtons[size_t(I)];
      if (M.ToolGroup) {
        auto* T = dynamic_cast<TVelRadioGroup*>(B);
        // A tool-group item needs a nested group; a switch left in its place is deleted and
        // replaced by one named after this group plus "Tool" and the index.
        if (T == nullptr) {
          delete B;
          T = new TVelRadioGroup(this, Group().Name + "Tool" + std::to_string(I));
          HookButton(T);
          T->show();
          B = T;
        }
        T->Controller().Tag = I;
        T->FStacked = true;
        // Items and handlers are reassigned only when the variants changed, so an unchanged nested
        // group keeps its buttons and selection.
        if (T->FItems != M.Variants) {
          T->SetItems(M.Variants);
          T->OnClick = [this](QWidget* W) { ButtonClick(W); };
          T->OnChange = [this](QWidget*) {
            if (OnChange) OnChange(this);
          };
        }
        continue;
      }
      // A plain item needs a glyph switch; a nested group left in its place is deleted and
      // replaced.
      auto* S = dynamic_cast<TGlyphSwitch*>(B);
      if (S == nullptr) {
        delete B;
        S = AddSwitch(I);
        B = S;
      }
      S->Switch().Tag = I;
      S->SetKind(M.WithoutButton ? skTumblerWithoutButton : skTumbler);
      // The hint is overwritten only when the markup carries one, so an earlier hint otherwise
      // stays.
      if (M.HasHint) S->Hint = M.Hint;
      S->SetSwitchControllerNumber(M.SwitchNumber);
      S->SetHasSwitch(M.HasSwitch);
      S->SetCaption(M.Caption);
    }
    // With no selection (ItemIndex -1), button states are left as they are.
    if (Group().ItemIndex >= 0) ApplySelection();
    ArrangeButtons();
    update();
  });
}

void TVelRadioGroup::ArrangeButtons() {
  // Nothing is placed while there are no buttons, the width is zero or loading is on; a later
  // resize or SetLoading(false) arranges them.
  if (FButtons.empty() || width() == 0 || FLoading) return;
  Guarded("Exception in TVelRadioGroup.ArrangeButtons", [&] {
    FLastVisibleCount = GetVisibleItemCount();
    const std::vector<TButtonPlace> P = ArrangeRadioButtons(
        FItems, FColumns, width(), height(), FStacked, !Group().Caption.empty(), Group().ItemIndex);
    // Only as many buttons are placed as both lists cover.
    for (size_t I = 0; I < P.size() && I < FButtons.size(); ++I) {
      FButtons[I]->setGeometry(P[I].Left, P[I].Top, P[I].Width, P[I].Height);
      FButtons[I]->setVisible(P[I].Visible);
    }
  });
}

void TVelRadioGroup::ResetButtonGlyphs() {
  // Only switches have their OnGlyph picture cleared; nested groups are left as they are.
  for (int32_t I = 0; I < ButtonCount(); ++I)
    if (TGlyphSwitch* S = SwitchButton(I)) S->OnGlyph().Clear();
}

void TVelRadioGroup::resizeEvent(QResizeEvent* E) {
  ArrangeButtons();
  ResetButtonGlyphs();
  TControlWidget::resizeEvent(E);
}

void TVelRadioGroup::Paint(TImage32& Canvas) {
  Canvas.Fill(Color());
  // A stacked group shows its caption in the band under the button.
  if (FStacked && !Group().Caption.empty() && height() > 15) {
    TFont F;
    F.Size = 10;
    F.Color = FontColor();
    const int32_t Top = std::max(15, height() - 14);
    DrawTextBox(Canvas, Group().Caption, F, Color(), 0, Top, width(), height() - Top, 2, PaintScale());
  }
}

void TVelRadioGroup::ButtonClick(QWidget* Sender) {
  if (FUpdating) return;
  int32_t D = -1;
  Guarded("Exception in TVelRadioGroup.ButtonClick", [&] {
    setFocus(Qt::OtherFocusReason);
    // The sender's position is found by pointer comparison, and an unknown sender changes nothing.
    for (int32_t I = 0; I < ButtonCount(); ++I)
      if (FButtons[size_t(I)] == Sender) D = I;
    if (D < 0) return;
    // A click on the already selected button does not fire OnClick. With AllowAllOff the index
    // goes to -1 without ApplySelection or OnChange; otherwise the button is forced back on and
    // OnChange fires.
    if (D == Group().ItemIndex) {
      // The selected button toggled itself off: it stays selected.
      if (AllowAllOff) {
        Group().ItemIndex = -1;
        return;
      }
      FUpdating = true;
      if (TGlyphSwitch* S = SwitchButton(D)) S->Switch().SetState(true);
      if (TVelRadioGroup* T = ToolButton(D)) T->SetState(true);
      FUpdating = false;
      if (OnChange) OnChange(this);
      return;
    }
    // A new selection is written directly, pushed to every button, and then reported through
    // OnChange followed by OnClick.
    Group().ItemIndex = D;
    ApplySelection();
    if (OnChange) OnChange(this);
    if (OnClick) OnClick(this);
  });
}

void TVelRadioGroup::SetButtonSwitchState(int32_t I, bool V) {
  if (TGlyphSwitch* S = SwitchButton(I)) S->SetSwitchState(V);
}
bool TVelRadioGroup::GetButtonSwitchState(int32_t I) const {
  const TGlyphSwitch* S = SwitchButton(I);
  return S != nullptr && S->SwitchState();
}
TGlyphSwitch* TVelRadioGroup::GetButtonSwitch(int32_t I) const {
  TGlyphSwitch* S = SwitchButton(I);
  return S ? S->SwitchControl() : nullptr;
}
bool TVelRadioGroup::GetButtonIsolate(int32_t I) const {
  TControlWidget* B = Button(I);
  // Isolate works through the base controller, so it applies to switches and nested groups alike.
  return B != nullptr && B->Controller().GetIsolate();
}
void TVelRadioGroup::SetButtonIsolate(int32_t I, bool V) {
  if (TControlWidget* B = Button(I)) B->Controller().Isolate = V;
}

void TVelRadioGroup::SetOnSwitchClick(TNotifyHandler H) {
  // The handler is stored so that switches created later by AddSwitch get it, and it is passed to
  // every existing switch now.
  FOnSwitchClick = std::move(H);
  for (int32_t I = 0; I < ButtonCount(); ++I)
    if (TGlyphSwitch* S = SwitchButton(I)) S->SetOnSwitchClick(FOnSwitchClick);
}
void TVelRadioGroup::SetOnSwitchChange(TNotifyHandler H) {
  FOnSwitchChange = std::move(H);
  for (int32_t I = 0; I < ButtonCount(); ++I)
    if (TGlyphSwitch* S = SwitchButton(I)) S->SetOnSwitchChange(FOnSwitchChange);
}

int32_t TVelRadioGroup::ItemIndexWithSubtools() const {
  const TVelRadioGroup* T = ToolButton(ItemIndex());
  // When the selected button is not a nested group, the inner index passed is 0.
  return kromel::ItemIndexWithSubtools(ItemIndex(), T != nullptr, T ? T->ItemIndex() : 0);
}

void TVelRadioGroup::NextSubtool() {
  TVelRadioGroup* T = ToolButton(ItemIndex());
  // The selected nested group's variant advances and wraps: 3 variants at index 2 go to 0; nothing
  // happens when the selection is a plain switch.
  if (T && !T->FItems.empty()) T->SetItemIndex((T->ItemIndex() + 1) % int32_t(T->FItems.size()));
}

void TVelRadioGroup::ShowSubtoolMenu() {
  // The menu opens at the group's top-right corner in screen coordinates.
  const QPoint At = mapToGlobal(QPoint(width(), 0));
  if (FItems.empty()) return;
  const TSubtoolEntry First = ParseSubtoolEntry(FItems[0]);
  const QList<QAction*> Existing = FMenu.actions();
  // As in the combo box, the cached menu is rebuilt only when its first caption no longer matches
  // the first item.
  if (Existing.isEmpty() || Existing[0]->text().toStdString() != First.Caption) {
    FMenu.clear();
    for (int32_t I = 0; I < int32_t(FItems.size()); ++I) {
      const TSubtoolEntry E = ParseSubtoolEntry(FItems[size_t(I)]);
      QAction* A = FMenu.addAction(QString::fromStdString(E.Caption));
      A->setData(I);
      A->setCheckable(true);
      // Blank entries get no tooltip; a picture becomes the icon only when GlyphBitmapFromText
      // accepts its pattern, and G is freed once the pixmap holds a deep copy.
      if (!E.Blank) A->setToolTip(QString::fromStdString(E.Hint));
      if (!E.Picture.empty()) {
        TImage32 G;
        if (GlyphBitmapFromText(E.Picture, G))
          A->setIcon(QIcon(QPixmap::fromImage(QImageOver(G, true).copy())));
        G.Dispose();
      }
      QObject::connect(A, &QAction::triggered, this, [this, I] { MenuClick(I); });
    }
  }
  const QList<QAction*> Actions = FMenu.actions();
  // The checked entry is the one actually shown, ShownIndex of the selection, not the raw
  // ItemIndex.
  for (int32_t I = 0; I < int32_t(Actions.size()); ++I) Actions[I]->setChecked(I == ShownIndex(ItemIndex()));
  FMenu.popup(At);
}

void TVelRadioGroup::MenuClick(int32_t Tag) {
  Guarded("Exception in TVelRadioGroup.MenuClick", [&] {
    // A chosen entry goes through SetItemIndex, so it is clamped and goes to the model's setter
    // before OnClick fires.
    SetItemIndex(Tag);
    if (OnClick) OnClick(this);
  });
}

}  // namespace kromel
