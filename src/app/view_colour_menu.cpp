/*
 * Links the root's view colour management to the preview and to the View and Image menus. The
 * constructor installs two display conversions on the preview: ToDisplay writes 64-bit sources
 * into 32-bit targets through ViewTransform16, and ResultToDisplay rewrites 32-bit results in
 * place through ViewTransform. It then loads the stored settings and builds the transforms. Every
 * menu handler changes FColour and then calls Changed, which syncs the proofing items, writes the
 * mode back to the settings and refreshes the preview. The destructor clears both conversions,
 * because they capture this object.
 */
#include "app/view_colour_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSignalBlocker>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "app/menu_bar.h"
#include "app/x11_monitor_profile.h"
#include "fileio/file_dialogs.h"
#include "platform/translate.h"
#include "session/session_core.h"
#include "session/session_root.h"
#include "session/session_view_colour.h"
#include "widgets/guarded.h"
#include "widgets/image_with_zoom.h"

namespace kromel {

namespace {

// Description and pattern pairs separated by '|'; both profile open dialogs use this filter.
const char* const ProfileFilter = "*.icc;*.icm|*.icc;*.icm";

// A, R, G, B bytes (the display transforms' output) into B, G, R, A pixels.
void ArgbToBgra(uint8_t* Row, int32_t Count) {
  // The bytes of each pixel are reversed in place. For example, A,R,G,B = 10,20,30,40 becomes
  // 40,30,20,10.
  for (int32_t I = 0; I < Count; ++I) {
    uint8_t* P = Row + 4 * I;
    const uint8_t A = P[0], R = P[1], G = P[2], B = P[3];
    P[0] = B;
    P[1] = G;
    P[2] = R;
    P[3] = A;
  }
}

bool NamesProofingProfile(const std::string& FileName) { return !FileName.empty() && FileName != "<none>"; }

}  // namespace

TViewColourMenu::TViewColourMenu(TSessionRoot& Root, TImageWithZoom& Preview, TSessionView& Notices)
    : FColour(*Root.ViewColour), FSession(*Root.Session), FPreview(Preview), FNotices(Notices) {
  // The image profile to the monitor's, through the proofing profile while
  // proofing is on.
  FPreview.ToDisplay = [this](const TImage64& Source, TImage32& Target) {
    cmsHTRANSFORM T = FColour.ViewTransform16();
    if (T == nullptr) {
      // With no transform, the source is copied without conversion.
      Source.CopyToImage32(Target);
      return;
    }
    for (int32_t Y = 0; Y < Source.Height; ++Y) {
      // Target rows are addressed by Target's width while Source.Width pixels are written into
      // each one, so Target must be at least as large as Source.
      uint8_t* Row = reinterpret_cast<uint8_t*>(Target.Pixels + size_t(Y) * size_t(Target.Width));
      cmsDoTransform(T, Source.Pixels + size_t(Y) * size_t(Source.Width), Row, cmsUInt32Number(Source.Width));
      ArgbToBgra(Row, Source.Width);
    }
  };
  FPreview.ResultToDisplay = [this](TImage32& Image) {
    // Null when the pixels are shown as they are: nothing to do per frame.
    cmsHTRANSFORM T = FColour.ViewTransform();
    if (T == nullptr || Image.Pixels == nullptr) return;
    // The transform reads a row and writes into a separate scratch row. The scratch row is
    // reordered and then copied back over the original. It is allocated once and reused for every
    // row.
    std::vector<uint8_t> Out(size_t(Image.Width) * 4);
    for (int32_t Y = 0; Y < Image.Height; ++Y) {
      TVPixel32* Row = Image.Pixels + size_t(Y) * size_t(Image.Width);
      cmsDoTransform(T, Row, Out.data(), cmsUInt32Number(Image.Width));
      ArgbToBgra(Out.data(), Image.Width);
      std::copy(Out.begin(), Out.end(), reinterpret_cast<uint8_t*>(Row));
    }
  };
  Guarded("ManageColorProfile", [&] {
    const TMainSettings& M = FSession.SessionSettings().Main;
    // The stored mode is clamped to the four menu modes, 0 to 3; for example, a stored 7 becomes
    // 3.
    FColour.ICCMode = std::clamp(M.ICCMode, 0, 3);
    FColour.CustomICC = M.CustomICC;
    FColour.DiscardImageProfiles = M.DiscardImageProfile;
    FColour.Intent = FSession.Preferences().CMSIntent;
    FColour.ProofingProfileFileName = M.ProofingProfileFileName;
    // A stored proofing profile offers its items at once; it loads when one is ticked.
    FColour.ProofingItemsEnabled = NamesProofingProfile(FColour.ProofingProfileFileName);
    // The LAB transforms and the monitor profile are set before ManageColorProfile builds the
    // chain. The image's input profile is loaded last.
    FColour.MakeLABTransforms();
    // The display's own profile when X publishes one, else the built-in sRGB.
    FColour.SetSystemMonitorProfile(X11MonitorProfileBytes());
    FColour.ManageColorProfile(false, true);
    FColour.LoadInputProfile(FSession.ImageProfileData, FSession.ImageProfileSourceFile);
  });
}

TViewColourMenu::~TViewColourMenu() {
  // The conversions capture this, so they are removed before the object goes away.
  FPreview.ToDisplay = nullptr;
  FPreview.ResultToDisplay = nullptr;
}

QAction* TViewColourMenu::Add(QMenu& Menu, const char* Text, const char* Key, std::function<void(bool)> Fn) {
  return AddMenuAction(&Menu, Text, QKeySequence(QString::fromLatin1(Key)), this, std::move(Fn));
}

void TViewColourMenu::AddViewItems(QMenu& View) {
  QMenu* Cms = AddTranslatedMenu(&View, "Color Management");
  // The monitor profile in use, for reading only.
  FMonitorItem = Cms->addAction(QString::fromStdString(_("Current profile loaded: ") + FColour.MonitorProfileName));
  FMonitorItem->setObjectName("FileMonitorCurrentprofileloaded");
  FMonitorItem->setEnabled(false);
  Cms->addSeparator();
  // The exclusive group keeps exactly one mode ticked.
  auto* ModeGroup = new QActionGroup(this);
  const struct {
    const char* Text;
    int32_t Mode;
  } Modes[] = {{N_("Automatic monitor color profile"), ICCModeAutomatic},
               {N_("Load monitor color profile..."), ICCModeLoaded},
               {N_("Discard monitor color profile"), ICCModeDiscarded},
               {N_("Disable color management"), ICCModeDisabled}};
  for (const auto& M : Modes) {
    const int32_t Mode = M.Mode;
    QAction* A = Add(*Cms, M.Text, "", [this, Mode](bool) {
      FColour.ICCMode = Mode;
      if (Mode == ICCModeLoaded) {
        // If the dialog is cancelled, the earlier custom profile is kept, but the mode is still
        // switched to Loaded.
        const std::string F = NewOpenFileDialog(ProfileFilter, {});
        if (!F.empty()) FColour.CustomICC = F;
      }
      FColour.ManageColorProfile(false, true);
      Changed();
    });
    A->setCheckable(true);
    // The initial tick comes from the mode read in the constructor.
    A->setChecked(Mode == FColour.ICCMode);
    ModeGroup->addAction(A);
  }
  QAction* Discard = Add(*Cms, N_("Discard image profiles for displaying"), "", [this](bool On) {
    FColour.DiscardImageProfiles = On;
    FColour.MakeCMSTransforms();
    Changed();
  });
  Discard->setCheckable(true);
  Cms->addSeparator();
  FLoadProofing = Add(*Cms, N_("Load proofing profile..."), "", [this](bool) {
    std::string Folder;
    // The dialog opens in the stored profile's folder when there is one, otherwise in the default
    // folder.
    if (NamesProofingProfile(FColour.ProofingProfileFileName))
      Folder = std::filesystem::path(FColour.ProofingProfileFileName).parent_path().string();
    const std::string F = NewOpenFileDialog(ProfileFilter, Folder);
    if (F.empty()) return;
    FColour.LoadProofingProfile(F);
    Changed();
  });
  // Makes the handler for one FColour flag. It loads the stored proofing profile if that has not
  // happened yet, then flips the flag itself instead of using the action's checked state. Changed
  // then sets the ticks from the flags.
  auto ProofToggle = [this](bool& Flag) {
    return [this, &Flag](bool) {
      if (!FColour.ProofingProfileFileName.empty() && !FColour.HasProofingProfile())
        FColour.LoadProofingProfile(FColour.ProofingProfileFileName);
      Flag = !Flag;
      FColour.MakeCMSTransforms();
      Changed();
    };
  };
  FSoftProofing = Add(View, N_("Soft proofing"), "Ctrl+Alt+Y", ProofToggle(FColour.SoftProofing));
  FGamut = Add(View, N_("Gamut warning"), "Ctrl+Shift+Y", ProofToggle(FColour.GamutWarning));
  FBlackPoint = Add(View, N_("Black Point Compensation"), "", [this](bool On) {
    FColour.BlackPointCompensation = On;
    FColour.MakeCMSTransforms();
    Changed();
  });
  for (QAction* A : {FSoftProofing, FGamut, FBlackPoint}) {
    A->setCheckable(true);
    // These items work only when a proofing profile is stored or loaded.
    A->setEnabled(FColour.ProofingItemsEnabled);
  }
  FBlackPoint->setChecked(true);
  Retranslate();
}

void TViewColourMenu::AddImageItems(QMenu& Image) {
  Add(Image, N_("Export image profile..."), "", [this](bool) {
    // Missing profile data produces a notice instead of a save dialog.
    if (FSession.ImageProfileData.size == 0 || FSession.ImageProfileData.data == nullptr) {
      FNotices.ShowPopupNotification(_("No image profile loaded, can't export."));
      return;
    }
    std::string FilterName;
    const std::string F = NewSaveFileDialog("ICC Profile (*.icc)|*.icc|*.*|*.*", {}, "image.icc", -1, FilterName);
    if (!F.empty()) ExportImageProfile(F);
  });
}

void TViewColourMenu::Retranslate() {
  if (FLoadProofing != nullptr) FLoadProofing->setText(QString::fromStdString(FColour.ProofingItemCaption()));
  if (FMonitorItem != nullptr)
    FMonitorItem->setText(QString::fromStdString(_("Current profile loaded: ") + FColour.MonitorProfileName));
}

void TViewColourMenu::Changed() {
  if (FSoftProofing != nullptr) {
    const bool On = FColour.ProofingItemsEnabled;
    // The blockers stop setChecked from firing the toggle handlers, which would otherwise flip the
    // flags again.
    const QSignalBlocker B1(FSoftProofing), B2(FGamut), B3(FBlackPoint);
    for (QAction* A : {FSoftProofing, FGamut, FBlackPoint}) A->setEnabled(On);
    FSoftProofing->setChecked(FColour.SoftProofing);
    FGamut->setChecked(FColour.GamutWarning);
    FBlackPoint->setChecked(FColour.BlackPointCompensation);
  }
  Retranslate();
  // Only the ICC mode and the custom profile are written back to the settings here.
  FSession.SessionSettings().Main.ICCMode = FColour.ICCMode;
  FSession.SessionSettings().Main.CustomICC = FColour.CustomICC;
  FPreview.InvalidateBefore();
  FPreview.ReferenceChanged();
  // The session is refreshed only once it is ready; before that, invalidating the preview is
  // enough.
  if (FSession.Ready.load()) FSession.RefreshPreview();
  if (OnCaption) OnCaption();
}

bool TViewColourMenu::ExportImageProfile(const std::string& FileName) {
  return kromel::ExportImageProfile(FSession.ImageProfileData, FileName, &FNotices);
}

}  // namespace kromel
