/*
 * Implements the base dialog that the side windows share. The constructor subscribes the window to
 * the root's session and EndSubscription, called from the destructor, unsubscribes it. The show,
 * hide, move and resize handlers keep the window's row in the root's stored placements current,
 * but only after the first showing has applied the stored geometry. ScreenImage converts an image
 * through the root's view colour transform so that it can be drawn.
 */
#include "windows/kromel_window.h"

#include "colour/colour_managed.h"
#include "platform/qt/qt_bitmap.h"
#include "platform/raw_bitmap.h"

#include <QEvent>

#include "platform/qt/qt_translate.h"
#include "platform/translate.h"
#include "session/session_root.h"
#include "windows/control_persistence.h"

namespace kromel {

TKromelWindow::TKromelWindow(TSessionRoot& Root, const char* Title, std::string PlacementKey,
                             QWidget* Parent, Qt::WindowFlags Flags)
    : QDialog(Parent, Flags), FRoot(Root), FPlacementKey(std::move(PlacementKey)) {
  SetTranslatedTitle(this, Title);
  FSession = Root.Session.get();
  // The root may have no session yet; the window then hears nothing, and Session() stays null.
  if (FSession != nullptr) FSession->Subscribe(this);
}

TKromelWindow::~TKromelWindow() { EndSubscription(); }

void TKromelWindow::EndSubscription() {
  if (FSession != nullptr) FSession->Unsubscribe(this);
  // Clearing the pointer makes a second call do nothing, so a subclass can end the subscription
  // early and the base destructor can still call this.
  FSession = nullptr;
}

TWindowPlacement* TKromelWindow::StoredPlacement() const {
  if (FPlacementKey.empty()) return nullptr;  // "" is the main window's
  // The key's position among the prefixes is its row in Settings.Placements. A key that matches no
  // prefix gets null, so such a window is never placed or stored.
  const std::vector<std::string> Prefixes = WindowPlacementPrefixes();
  for (size_t I = 0; I < Prefixes.size(); ++I)
    if (FPlacementKey == Prefixes[I]) {
      // A row added after the settings were made gets its place.
      if (FRoot.Settings.Placements.size() <= I) FRoot.Settings.Placements.resize(Prefixes.size());
      return &FRoot.Settings.Placements[I];
    }
  return nullptr;
}

void TKromelWindow::Retranslate() { RetranslateWindow(this); }

void TKromelWindow::StorePlacement() {
  TWindowPlacement* Stored = StoredPlacement();
  // Until the first showing has applied the stored placement, writing here would replace it with
  // the default geometry. A hidden window's moves and resizes are not kept.
  if (Stored == nullptr || !FPlaced || !isVisible()) return;
  *Stored = PlacementOf(*this);
}

void TKromelWindow::changeEvent(QEvent* Event) {
  QDialog::changeEvent(Event);
  if (Event->type() == QEvent::LanguageChange) Guard("Retranslate", [&] { Retranslate(); });
}

void TKromelWindow::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  if (!FPlaced) {
    Guard("LoadWindowPlacement", [&] {
      const TWindowPlacement* Stored = StoredPlacement();
      // A zero width or height means nothing was stored for this key, and Qt's default placement
      // stays.
      if (Stored != nullptr && Stored->Width > 0 && Stored->Height > 0) {
        ApplyPlacement(*this, *Stored);
        FPlacedFromStore = true;
      }
    });
    // Set even when the guarded load failed or found nothing, so the store is read at the first
    // showing only.
    FPlaced = true;
  }
  StorePlacement();
}

void TKromelWindow::hideEvent(QHideEvent* Event) {
  QDialog::hideEvent(Event);
  // Only the Visible flag changes; the geometry last stored while shown is kept.
  if (TWindowPlacement* Stored = StoredPlacement(); Stored != nullptr && FPlaced) Stored->Visible = false;
}

void TKromelWindow::moveEvent(QMoveEvent* Event) {
  QDialog::moveEvent(Event);
  StorePlacement();
}

void TKromelWindow::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  StorePlacement();
}

QImage TKromelWindow::ScreenImage(const TImage32& Image) const {
  TRawBitmap Bitmap;
  Bitmap.SetPixelFormat(pf32bit);
  // With no view colour object, a null transform is passed.
  ImageCMSCopyToBitmap(Image, Bitmap, FRoot.ViewColour != nullptr ? FRoot.ViewColour->ViewTransform() : nullptr);
  return QImageFromRawBitmap(Bitmap);
}

void MakeMatchButtons(QWidget& Parent, QPushButton*& Ok, QPushButton*& Cancel) {
  Ok = new QPushButton(&Parent);
  Ok->setObjectName("MatchOKButton");
  SetTranslatedText(Ok, N_("OK"));
  // The default button, so Return in the dialog triggers OK.
  Ok->setDefault(true);
  Cancel = new QPushButton(&Parent);
  Cancel->setObjectName("MatchCancelButton");
  SetTranslatedText(Cancel, N_("Cancel"));
}

}  // namespace kromel
