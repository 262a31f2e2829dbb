/*
 * Writes the session's grading to disk. SaveLut sends curve formats to their savers and all other
 * extensions to a writer from LutWriterOf, which ExportLutJob runs on a LUT compiled in a
 * background job. ProcessImageJob compiles a LUT, applies it to a copy of Image and reports Done,
 * Cancelled or Failed; ProcessFullImage and SaveImage build on it. Both job paths write through
 * StagedWrite with a predicate that stops on cancellation.
 */
#include <functional>
#include <memory>
#include <vector>

#include "engine/basic_adjustments.h"
#include "engine/kromel_preset.h"
#include "fileio/curves_acv.h"
#include "fileio/file_extension.h"
#include "fileio/image_save.h"
#include "foundation/byte_codecs.h"
#include "foundation/debug_log.h"
#include "lut/lut_apply.h"
#include "lut/lut_file_3dl.h"
#include "lut/lut_file_cinespace.h"
#include "lut/lut_file_cube.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/export_jobs.h"
#include "session/lut_export_options.h"
#include "session/session_core.h"

namespace kromel {

namespace {
constexpr const char* Creator = "Kromel Pro";

// The LUT's embedded preset as "#64BLOB" lines; empty without one.
std::vector<std::string> PresetLinesOf(const T3DLut& Lut) {
  if (!Lut.Preset) return {};
  TMemoryStream Stream(Lut.Preset->Bytes());
  return EncodeStreamToLines(Stream);
}
}  // namespace

int32_t JpegQualityOfItem(int32_t Item) {
  // Item indexes 0 to 3 map to a JPEG quality; any other index, negative ones included, yields 95.
  static const int32_t Qualities[4] = {50, 75, 95, 100};
  return Item >= 0 && Item < 4 ? Qualities[Item] : 95;
}

bool TKromelSession::SaveLut(const std::string& FileName, const TLutExportOptions* Options) {
  if (DebugLogEnabled()) DebugLogAdd("SaveTo3DLUT Click", 0);
  const std::string Ext = UpperFileExtension(FileName);
  SetSaving(true);
  bool Saved = false;
  // Checks run in order: ACV curves, then other curve formats (a true return from
  // SaveCurvesInOtherFormat means it handled the file and set Saved), then a DCP with no base
  // profile, then any LUT writer. An empty writer means the extension is unsupported.
  if (Ext == ".ACV") {
    const TRGBCurvesAdjustments& C = *Preset().RGBCurves;
    Saved = SaveACVCurves(FileName, &C.Master->Curve, &C.Red->Curve, &C.Green->Curve,
                          &C.Blue->Curve);
  } else if (SaveCurvesInOtherFormat(FileName, Ext, Saved)) {
  } else if (Ext == ".DCP" && (Options ? Options->Dcp.BaseProfile : Settings.Main.DCPBaseProfile).empty()) {
    // Reached for a .DCP whose base profile is empty; the profile comes from Options when given
    // and from Settings otherwise. Nothing is written.
    PlatformShowMessage(_("A DNG camera profile is built on a base camera profile; none is set "
                          "(\"Base on profile:\" of the DCP export): ") +
                        FileName);
  } else if (const TLutWriter Write = LutWriterOf(FileName, Ext, Options)) {
    const bool Picture = Ext == ".PNG" || Ext == ".TIF" || Ext == ".TIFF";
    // Only picture exports with options get a size; 0 makes ExportLutJob use GetExportLutSize.
    const int32_t Size = Options && Picture ? Options->Png.Size() : 0;
    const bool Icc = Ext == ".ICC" || Ext == ".ICM";
    // White balance is reset only when Options is given, and then only for ICC or ICM built from
    // scratch input, or for a DCP that asks for it.
    const bool ResetWhiteBalance =
        Options && ((Icc && Options->Icc.FromScratchInput() && Options->Icc.ResetWhiteBalance) ||
                    (Ext == ".DCP" && Options->Dcp.ResetWhiteBalance));
    Saved = ExportLutJob(FileName, Write, Size, ResetWhiteBalance);
  } else {
    PlatformShowMessage(_("Unsupported 3DLUT file type: ") + FileName);
  }
  SetSaving(false);
  return Saved;
}

TKromelSession::TLutWriter TKromelSession::LutWriterOf(const std::string& FileName,
                                                       const std::string& Ext,
                                                       const TLutExportOptions* Options) const {
  // Only the four text LUT formats are handled here; every other extension goes to
  // PictureOrProfileWriterOf.
  if (Ext != ".3DL" && Ext != ".CUBE" && Ext != ".CSP" && Ext != ".CMS")
    return PictureOrProfileWriterOf(FileName, Ext, Options);
  // Ext is captured by value, so the writer stays valid after this call returns. Preset lines are
  // passed as null when the LUT has no preset, and CSP takes none. .CMS is the remaining case.
  return [Ext](const T3DLUTWithStatistics& Lut, const std::string& Name) {
    const std::vector<std::string> PresetLines = PresetLinesOf(Lut);
    const std::vector<std::string>* Lines = PresetLines.empty() ? nullptr : &PresetLines;
    if (Ext == ".3DL") return SaveTo3DL(Lut, Name, Lines, Creator, "", "", true);
    if (Ext == ".CUBE") return Save3dLutCube(Lut, Name, Lines, Creator, "");
    if (Ext == ".CSP") return Save3DLutCinespace(Lut, Name);
    return SaveCubeWithComments(Lut, Name, Lines, Creator);
  };
}

bool TKromelSession::ExportLutJob(const std::string& FileName, const TLutWriter& Write, int32_t Size,
                                  bool ResetWhiteBalance) {
  TLutCompileInput In;
  if (!PrepareLutCompile(Size > 0 ? Size : GetExportLutSize(), true, In)) return false;
  // Temperature and tint in the compile input's preset are reset to their defaults before
  // compiling.
  if (ResetWhiteBalance && In.Preset && In.Preset->Basic) {
    TBasicAdjustments& B = *In.Preset->Basic;
    B.Temperature->Value = B.Temperature->DefaultValue;
    B.Tint->Value = B.Tint->DefaultValue;
  }
  const std::string Label = _("Exporting LUT ") + FileName;
  bool Saved = false;
  RunJob([&] {
    TJobScope Job(Progress, Label);
    // Compilation fills progress from 0 to 0.9. The write runs only if a LUT was produced and the
    // job was not cancelled.
    const std::unique_ptr<T3DLUTWithStatistics> Lut = CompileLutFrom(In, Job, 0, 0.9);
    if (Lut && !Job.Cancelled())
      Saved = StagedWrite(
          FileName, [&](const std::string& Name) { return Write(*Lut, Name); },
          [&Job] { return !Job.Cancelled(); });
    Job.Step(1);
    Job.Succeed(Saved);
  });
  return Saved;
}

TKromelSession::TJobOutcome TKromelSession::ProcessImageJob(
    int32_t Size, bool Flag, const std::string& Label, TImage64& Out,
    const std::function<bool(const TImage64&, TJobScope&)>& Finish) {
  // Fails without starting a job if the image is empty, preparation fails or the copy comes out
  // empty.
  if (Image.IsEmpty()) return TJobOutcome::Failed;
  TLutCompileInput In;
  if (!PrepareLutCompile(Size, Flag, In)) return TJobOutcome::Failed;
  Out.Copy(Image);
  if (Out.IsEmpty()) return TJobOutcome::Failed;
  const bool UseAlpha = Prefs.SaveAlphaChannel;
  TJobOutcome Outcome = TJobOutcome::Failed;
  RunJob([&] {
    TJobScope Job(Progress, Label);
    const std::unique_ptr<T3DLUTWithStatistics> Lut = CompileLutFrom(In, Job, 0, 0.3);
    if (Lut && !Job.Cancelled()) {
      // The LUT is applied to Out in place, so Image itself is untouched.
      ProcessImage64(*Lut, Out, Out, UseAlpha);
      Job.Step(0.6);
      // An empty Finish counts as success; otherwise Finish's result decides whether the outcome
      // is Done.
      if (!Job.Cancelled() && (!Finish || Finish(Out, Job))) Outcome = TJobOutcome::Done;
    }
    // A job that did not reach Done and was cancelled reports Cancelled instead of Failed.
    if (Outcome != TJobOutcome::Done && Job.Cancelled()) Outcome = TJobOutcome::Cancelled;
    Job.Step(1);
    Job.Succeed(Outcome == TJobOutcome::Done);
  });
  return Outcome;
}

bool TKromelSession::ProcessFullImage(TImage64& Out) {
  return ProcessImageJob(GetExportLutSize(), false, _("Processing image with the LUT"), Out, {}) ==
         TJobOutcome::Done;
}

bool TKromelSession::SaveImage(const std::string& FileName) {
  const std::string Ext = UpperFileExtension(FileName);
  if (Ext != ".TIF" && Ext != ".TIFF" && Ext != ".PNG" && Ext != ".JPG" && Ext != ".JPEG") {
    PlatformShowMessage(_("Unsupported image file type (use .tif, .png or .jpg): ") + FileName);
    return false;
  }
  SetSaving(true);
  TImageSaveOptions Options;
  Options.KeepAlpha = Prefs.SaveAlphaChannel;
  Options.JpegQuality = JpegQualityOfItem(Prefs.JPEGQuality);
  // Profile is built from ImageProfileData before the job starts; its Profile is passed to
  // SaveImage64ToFileAs.
  const TProfileCopy Profile(ImageProfileData);
  bool Written = false;
  TImage64 Out;
  const TJobOutcome Outcome =
      ProcessImageJob(GetExportLutSize(), false, _("Saving image ") + FileName, Out,
                      [&](const TImage64& Processed, TJobScope& Job) {
                        // Written only records that processing reached this step, not that the
                        // file was written. It limits the no-image message to failures that
                        // happened before processing finished.
                        Written = true;
                        return StagedWrite(
                            FileName,
                            [&](const std::string& Name) {
                              return SaveImage64ToFileAs(Processed, Name, Profile.Profile, Options);
                            },
                            [&Job] { return !Job.Cancelled(); });
                      });
  if (Outcome == TJobOutcome::Failed && !Written) PlatformShowMessage(_("No image to save"));
  SetSaving(false);
  Out.Dispose();
  return Outcome == TJobOutcome::Done;
}

}  // namespace kromel
