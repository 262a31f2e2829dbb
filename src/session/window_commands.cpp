/*
 * Implements the main window's commands on the session and preset objects, without drawing. Edits
 * that change the work or reference image swap or alter pixels inside a TRendererBlockGuard, then
 * call SourceImageChanged after the guard is released. The alpha marquee and variable blur go
 * through Presets.Apply so each becomes one undo step, and both are refused while a job runs. The
 * tool-key helpers compute codes that TToolSelection then selects.
 */
#include "session/window_commands.h"
#include <algorithm>
#include <cstdlib>

#include <utility>

#include "controls/preview_layout.h"
#include "engine/variable_blur.h"
#include "fileio/file_extension.h"
#include "fileio/image_files.h"
#include "foundation/files.h"
#include "images/image32.h"
#include "images/owned_image.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/pages/ab_grid_page.h"
#include "session/pages/cl_grid_page.h"
#include "session/pages/curves2d_page.h"
#include "session/pages/curves_page.h"
#include "session/pages/mask_page.h"
#include "session/headless_session.h"
#include "session/session_core.h"
#include "session/session_presets.h"
#include "session/session_profiles.h"

namespace kromel {

bool OpenPresetFile(TSessionPresets& Presets, const std::string& FileName) {
  // A pipe or a device would hold the reader for good.
  if (!CanReadRegularFile(FileName, 0)) {
    PlatformShowMessage(MissingFileText(FileName));
    return false;
  }
  // The extension is uppercased so ".lux", ".Lux" and ".LUX" all match.
  const std::string Ext = UpperFileExtension(FileName);
  bool Ok = false;
  // Created before any load, so AnyShown tells whether the load itself already reported a problem.
  const TMessageWatch Watch;
  if (Ext == ".LUX")
    Ok = Presets.LoadPresetXML(FileName);
  else if (Ext == ".LUC")
    Ok = Presets.LoadPreset(FileName);
  else if (!(Ok = Presets.Load3DL(FileName)) && !Watch.AnyShown())
    Presets.ShowPopupNotification(_("No preset found in ") + FileName);
  // A load that failed records nothing: the loads add the recent name
  // themselves once they succeed.
  if (Ok) Presets.CurrentPresetOnlineId = 1;
  return Ok;
}

bool PasteWorkImage(TKromelSession& Session, const TImage32& Clipboard) {
  if (Clipboard.Pixels == nullptr || Clipboard.Width <= 0 || Clipboard.Height <= 0) {
    PlatformShowMessage(_("No image in clipboard"));
    return false;
  }
  TOwnedImage<TImage64> Pasted;
  // A failed allocation returns false without a message, and the session is left untouched.
  if (!Pasted.Image.Alloc(Clipboard.Width, Clipboard.Height)) return false;
  for (int64_t I = 0; I < int64_t(Clipboard.Size); ++I) {
    const TBGRAPixel32& P = Clipboard.Pixels[I].BGRA;
    // Each 8-bit channel is shifted into the high byte, so 255 becomes 65280 and not 65535. Alpha
    // is always opaque, whatever the clipboard held.
    Pasted.Image.Pixels[I].Init(uint16_t(P.R << 8), uint16_t(P.G << 8), uint16_t(P.B << 8), 65535);
  }
  {
    TKromelSession::TRendererBlockGuard Block(Session);
    // After the swap the former image sits in Pasted and goes with it when the function returns.
    std::swap(Session.Image, Pasted.Image);
  }
  Session.ImageFileName = " *** Image from clipboard ***";
  Session.OriginalImageFileName.clear();
  // The old profile data is freed before the sRGB working profile replaces it.
  FreeICCProfileData(Session.ImageProfileData);
  Session.ImageProfileData = WorkingProfileData(TWorkingProfile::sRGB);
  Session.ImageProfileSourceFile.clear();
  Session.LoadInputProfile();
  // Dirty flags are cleared before SourceImageChanged.
  Session.Dirty.SetAll(false);
  Session.SourceImageChanged();
  return true;
}

bool TurnReferenceImage(TKromelSession& Session, bool Clockwise) {
  if (Session.ReferenceImage.IsEmpty()) return false;
  {
    TKromelSession::TRendererBlockGuard Block(Session);
    if (Clockwise)
      Session.ReferenceImage.RotateRight();
    else
      Session.ReferenceImage.RotateLeft();
  }
  // Called after the guard's scope ends, so the renderer is unblocked when it reacts.
  Session.SourceImageChanged();
  return true;
}

bool AlphaMarqueeOf(TPreviewLayout& Layout, const TRect& R, const TKromelSession& S, TAlphaMarquee& Out) {
  // Absolute sizes, because a drag may run in any direction.
  const int32_t W = std::abs(R.Right - R.Left), H = std::abs(R.Bottom - R.Top);
  int32_t Sx = -1, Sy = -1;
  Out = {};
  // The pane under the starting corner decides the target, and the reference counts only when it
  // is loaded.
  Out.OnReference = Layout.PaneAt(R.Left, R.Top, Sx, Sy) == IWZViewport::vpReference && !S.ReferenceImage.IsEmpty();
  const TImage64& I = Out.OnReference ? S.ReferenceImage : S.Image;
  if (I.IsEmpty()) return false;
  // Whole-picture bounds are the default result when the small-rectangle test returns true.
  Out.X2 = I.Width;
  Out.Y2 = I.Height;
  if (AlphaRectIsWholeImage(W, H)) return true;
  int32_t Ax = -1, Ay = -1, Bx = -1, By = -1;
  Layout.PaneAt(std::min(R.Left, R.Right), std::min(R.Top, R.Bottom), Ax, Ay);
  Layout.PaneAt(std::max(R.Left, R.Right), std::max(R.Top, R.Bottom), Bx, By);
  // Either corner outside every pane fails. The two corners are not checked to lie in the same
  // pane.
  if (Ax < 0 || Ay < 0 || Bx < 0 || By < 0) return false;
  Out.X1 = std::clamp(Ax, 0, I.Width);
  Out.Y1 = std::clamp(Ay, 0, I.Height);
  // The +1 makes the end exclusive: corners mapping to 10 and 20 give X1 10 and X2 21, then
  // clamped to the width.
  Out.X2 = std::clamp(Bx + 1, 0, I.Width);
  Out.Y2 = std::clamp(By + 1, 0, I.Height);
  return true;
}

bool AlphaMarqueeEdit(TSessionPresets& Presets, TImage64& Target, int32_t X1, int32_t Y1, int32_t X2,
                      int32_t Y2, bool Alt, bool Add) {
  if (Target.IsEmpty()) return false;
  TKromelSession& S = Presets.Session;
  // The running job works on the image and its result would take the
  // edit's place: refused, and said so.
  if (S.JobRunning()) {
    Presets.ShowPopupNotification(_("Please wait: a calculation is running"));
    return false;
  }
  const bool Done = Presets.Apply(_("Alpha channel marquee selection"), TSessionPresets::NoInvalidation,
                                      [&](TKromelPreset&) {
                                        TKromelSession::TRendererBlockGuard Block(S);
                                        // A plain marquee replaces the selection, so the whole
                                        // alpha is cleared first; Add and Alt keep it.
                                        if (!Add && !Alt) Target.SetAlpha(0);
                                        // FillAlphaRect is passed inclusive ends, hence the -1 on
                                        // the exclusive X2 and Y2.
                                        Target.FillAlphaRect(X1, Y1, X2 - 1, Y2 - 1, Alt ? 0 : 65535);
                                        return true;
                                      });
  // Only a completed Apply notifies the session, and it does so outside the guard.
  if (Done) S.SourceImageChanged();
  return Done;
}

bool VariableBlurEdit(TSessionPresets& Presets) {
  TKromelSession& S = Presets.Session;
  if (S.Image.IsEmpty()) return false;
  if (S.JobRunning()) {
    Presets.ShowPopupNotification(_("Please wait: a calculation is running"));
    return false;
  }
  const bool Done = Presets.Apply(_("Variable blur"), TSessionPresets::NoInvalidation, [&](TKromelPreset&) {
    TKromelSession::TRendererBlockGuard Block(S);
    // Fixed parameters, applied to the work image in place under the block.
    ProcessVariableBlur(S.Image, 5000, 2000, 300, 0);
    return true;
  });
  if (Done) S.SourceImageChanged();
  return Done;
}

void MarkPageBackgroundStale(TDistributionDirtyFlags& Dirty, TPageId Page) {
  switch (Page.Value) {
    // The case labels need each page's Id to be a constant expression. Pages not listed leave
    // every flag unchanged.
    case TABGridPage::Id.Value: Dirty.ABDistributionDirty = true; break;
    case TCLGridPage::Id.Value: Dirty.CLDistributionDirty = true; break;
    case TCurvesPage::Id.Value: Dirty.CurvesHistogramsDirty = true; break;
    case TCurves2DPage::Id.Value: Dirty.Curves2DDistributionDirty = true; break;
    case TMaskPage::Id.Value:
      // The mask page also marks the signal path, which the other pages never do.
      Dirty.MaskHistogramDirty = true;
      Dirty.SignalPathDirty = true;
      break;
    default: break;
  }
}

void MarkPageBackgroundStale(TKromelSession& Session, TPageId Page) { MarkPageBackgroundStale(Session.Dirty, Page); }

int32_t SubToolCount(int32_t Item) {
  // Only the pull-in and zoom-in items have several sub-tools.
  if (Item == ToolPullIn) return 2;
  if (Item == ToolZoomIn) return 3;
  return 1;
}

int32_t ToolKeyCode(int32_t Current, int32_t Item, bool NextSubTool) {
  // The current sub-tool is kept only when Item is already selected: current code 34 and Item 2
  // give Sub 1. With three sub-tools NextSubTool then gives 2, and with one sub-tool it always
  // gives 0.
  int32_t Sub = Current >= 0 && Current % 32 == Item ? Current / 32 : 0;
  if (NextSubTool) Sub = (Sub + 1) % SubToolCount(Item);
  return ToolCode(Item, Sub);
}

}  // namespace kromel
