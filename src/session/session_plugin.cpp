/*
 * Connects the editing session to a host plug-in through Link. Connect opens the link and loads
 * the host's image, TimerTick polls it, each calculated LUT is written into the link's LUT map,
 * and Apply sends the preset. The link calls back here to block and recreate the renderer, to swap
 * in a replaced source image, to refresh the preview and to save the preset to a file. PluginMode
 * is true only after all three opening steps succeed, and PresetSent is set when the link reports
 * a preset sent.
 */
#include "session/session_plugin.h"

#include <lcms2.h>

#include <utility>

#include "colour/icc_profiles.h"
#include "controls/binary_preset_file.h"
#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "lut/lut_images.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/session_core.h"

namespace kromel {

std::string PluginSendCaption() { return _("Apply"); }

TSessionPlugin::TSessionPlugin(TKromelSession& Session, std::string Folder)
    : Link(*this, std::move(Folder)), FSession(Session) {}

TSessionPlugin::~TSessionPlugin() {
  Link.KromelSMClose();
  Link.KromelSMImageClose();
}

bool TSessionPlugin::Connect() {
  // The && chain stops at the first failing step, so PluginMode is true only when opening, image
  // opening and image loading all succeed; the caption is refreshed either way.
  PluginMode = Link.KromelSMOpen(true) && Link.KromelSMImageOpen() && Link.KromelSMImageLoad();
  FSession.Notify([](TSessionView& V) { V.UpdateCaption(); });
  return PluginMode;
}

void TSessionPlugin::TimerTick() { Link.KromelSMImageCheck(); }

void TSessionPlugin::LutCalculated() {
  // In modal plugin mode, or while the link has no LUT map, no LUT is written.
  if (FSession.Preferences().ModalPluginMode || !Link.LutMapped()) return;
  T3DLut Lut;
  if (!FSession.CopyMainLut(Lut)) return;
  // The LUT map holds at most 64 levels: a finer LUT goes resampled.
  if (Lut.Size > PluginLutMaxLevels && !ResampleLut(Lut, PluginLutMaxLevels)) return;
  Link.KromelSMWriteLut(Lut);
}

bool TSessionPlugin::Apply() {
  const bool Sent = Link.KromelSMSavePreset();
  if (!Sent) PlatformShowMessage(_("Failed to send LUT Preset to Plug-in"));
  return Sent;
}

bool TSessionPlugin::RendererBlock() { return FSession.RendererBlock(); }

void TSessionPlugin::RendererCreate() { FSession.RendererCreate(); }

void TSessionPlugin::SourceImageReplaced(TImage64& Image) {
  // The link has blocked the renderer: the picture may change under it.
  std::swap(FSession.Image, Image);
  FSession.ImageProfileSourceFile.clear();
  // A host frame carries no profile: it is taken as Rec. 709.
  if (cmsHPROFILE Profile = CreateRec709Profile()) {
    FIICCPROFILE Bytes = CmsProfileToMemory(Profile);
    cmsCloseProfile(Profile);
    // Swapping then freeing leaves the new profile in the session and frees the session's previous
    // profile bytes.
    std::swap(FSession.ImageProfileData, Bytes);
    FreeICCProfileData(Bytes);
  } else {
    // With no Rec. 709 profile made, the old bytes are freed and the session gets an empty
    // profile.
    FreeICCProfileData(FSession.ImageProfileData);
    FSession.ImageProfileData = EmptyICCProfile();
  }
  // The whole picture is new, so every dirty flag is set before the session hears of it.
  FSession.Dirty.SetAll();
  FSession.SourceImageChanged();
}

void TSessionPlugin::UpdateImage() { FSession.UpdateImage(true, false); }

bool TSessionPlugin::SavePresetToFile(const std::string& FileName) {
  return SavePresetToBinaryFile(FSession.Preset(), FSession.Controls.Controllers, FileName, true);
}

bool TKromelSession::OpenPlugin(const std::string& Folder) {
  // The old link goes first, so its destructor closes it before a new one opens.
  Plugin.reset();
  Plugin = std::make_unique<TSessionPlugin>(*this, Folder);
  return Plugin->Connect();
}

void TSessionPlugin::SetPresetSent() {
  PresetSent = true;
  FSession.Notify([](TSessionView& V) { V.UpdateCaption(); });
}

}  // namespace kromel
