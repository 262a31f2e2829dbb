// LUT exports beyond the text formats: Hald and GPU pictures, ICC profiles,
// DNG camera profiles and the curve files of other programs.
#include <lcms2.h>

#include <memory>

#include "colour/cms_handles.h"
#include "colour/icc_profiles.h"
#include "fileio/capture_one_style.h"
#include "fileio/curves_acv.h"
#include "fileio/curves_capture_one.h"
#include "fileio/curves_lightroom.h"
#include "fileio/curves_rawtherapee.h"
#include "fileio/curves_xmp.h"
#include "fileio/dcp_export.h"
#include "fileio/file_extension.h"
#include "fileio/lut_image_files.h"
#include "foundation/paths.h"
#include "lut/lut_icc_export.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/export_jobs.h"
#include "session/lut_export_options.h"
#include "session/session_core.h"
#include "session/session_profiles.h"

namespace kromel {

namespace {

std::string WithoutExtension(const std::string& FileName) {
  const std::string Name = ExtractFileNameW(FileName);
  const size_t Dot = Name.find_last_of('.');
  return Dot == std::string::npos ? Name : Name.substr(0, Dot);
}

}  // namespace

TKromelSession::TLutExportFiles TKromelSession::LutExportFiles(const std::string& FileName) const {
  const std::string Ext = UpperFileExtension(FileName);
  const std::string& IccBase = Settings.Main.ICCBaseProfile;
  const std::string& DcpBase = Settings.Main.DCPBaseProfile;
  if ((Ext == ".ICC" || Ext == ".ICM") && !IccBase.empty()) return {{IccBase}, {FileName}};
  if (Ext == ".DCP" && !DcpBase.empty())
    return {{DcpBase},
            DCPExportFileNames(DcpBase, FileName, Settings.Main.DCPLightroomCurvesFolder,
                               WithoutExtension(FileName))};
  return {{}, {FileName}};
}

bool TKromelSession::SaveCurvesInOtherFormat(const std::string& FileName, const std::string& Ext,
                                             bool& Saved) {
  if (Ext == ".COPRESET" || Ext == ".XMP" || Ext == ".LRTEMPLATE" || Ext == ".RTC") {
    const TImageProfile Space = ImageColorSpaceFromDescription(ImageProfileDescription);
    const TRGBCurvesAdjustments& C = *Preset().RGBCurves;
    if (Ext == ".COPRESET") {
      Saved = SaveCaptureOneCurves(FileName, &C.Master->Curve, &C.Red->Curve, &C.Green->Curve,
                                   &C.Blue->Curve, &Preset().ModelCurves->Luminance->Curve);
    } else if (Ext == ".RTC") {
      Saved = SaveRTCCurve(FileName, C.Master->Curve);
    } else {
      // Lightroom and Camera Raw curves are in MelissaRGB, as the loaders
      // expect.
      TEnvelopeDots Curves[4];
      const TControlledParameterCurve* From[4] = {C.Master, C.Red, C.Green, C.Blue};
      for (int32_t I = 0; I < 4; I++) {
        Curves[I].CopyFrom(&From[I]->Curve);
        ProcessCurveGammaChangeGammaProfile(Curves[I], Space, ipMelissaRGB);
      }
      Saved = Ext == ".XMP"
                  ? SaveXMPCurves(FileName, &Curves[0], &Curves[1], &Curves[2], &Curves[3], "")
                  : SaveLRTemplateCurves(FileName, &Curves[0], &Curves[1], &Curves[2],
                                         &Curves[3], "");
    }
    return true;
  }
  return false;
}

TKromelSession::TLutWriter TKromelSession::PictureOrProfileWriterOf(const std::string& FileName,
                                                                    const std::string& Ext,
                                                                    const TLutExportOptions* Options) const {
  if (Ext == ".PNG" || Ext == ".TIF" || Ext == ".TIFF") {
    const TLutImageLayout Layout = Options ? Options->Png.Layout() : LutImageLayoutOfFile(FileName);
    return [Layout](const T3DLUTWithStatistics& Lut, const std::string& Name) {
      return SaveLutToImageFile(Lut, Name, Layout);
    };
  }
  const bool Icc = Ext == ".ICC" || Ext == ".ICM";
  if (!Icc && Ext != ".DCP") return {};
  // The writers read these on the job's thread.
  const auto Profile = std::make_shared<const TProfileCopy>(ImageProfileData);
  if (Icc) {
    const TImageProfile Space = ImageColorSpaceFromDescription(ImageProfileDescription);
    const auto Intent = static_cast<cmsUInt32Number>(Prefs.CMSIntent);
    if (Options == nullptr) {
      const std::string Base = Settings.Main.ICCBaseProfile;
      return [Profile, Space, Base, Intent](const T3DLUTWithStatistics& Lut, const std::string& Name) {
        const TProfilePtr Working = ImageProfileHandle(Profile->Profile);
        return SaveICC(Lut, Name, Lut.Size, Working.get(), Space,
                       Base.empty() ? cmsSigAbstractClass : cmsSigInputClass, false, true, Base, Intent);
      };
    }
    static const cmsProfileClassSignature Classes[] = {cmsSigAbstractClass, cmsSigOutputClass,
                                                       cmsSigDisplayClass, cmsSigInputClass};
    const TIccExportOptions O = Options->Icc;
    const cmsProfileClassSignature Class = Classes[static_cast<int32_t>(O.Type)];
    const std::string Base = O.UsesBase() ? O.BaseProfile : std::string();
    const bool Costyle = O.Type == TIccExportType::Input && O.CreateCostyle;
    return [Profile, Space, Intent, Class, O, Base, Costyle, FileName](const T3DLUTWithStatistics& Lut,
                                                                       const std::string& Name) {
      const TProfilePtr Working = ImageProfileHandle(Profile->Profile);
      const bool Scratch = O.FromScratchInput();
      if (!SaveICC(Lut, Name, Lut.Size, Working.get(), Space, Class, Scratch && O.LogC, Scratch && O.Gamma18,
                   Base, Intent))
        return false;
      // Capture One finds the profile through a style of the same name.
      if (Costyle) {
        const std::string Style = RemoveFileExtW(FileName) + ".costyle";
        const std::string ProfileName = ExtractFileNameW(FileName);
        SaveCaptureOneStyle(Style, ProfileName, WithoutExtension(FileName));
      }
      return true;
    };
  }
  const std::string Base = Options ? Options->Dcp.BaseProfile : Settings.Main.DCPBaseProfile;
  const std::string CurvesFolder = Options ? Options->Dcp.PresetsFolder : Settings.Main.DCPLightroomCurvesFolder;
  const std::string ProfileName = WithoutExtension(FileName);
  const bool DropHueSat = Options && !Options->Dcp.InheritHSV;
  const bool IgnoreLook = Options && !Options->Dcp.InheritLookTable;
  const bool IgnoreTone = Options && !Options->Dcp.InheritToneCurve;
  return [Profile, Base, CurvesFolder, ProfileName, DropHueSat, IgnoreLook, IgnoreTone](
             const T3DLUTWithStatistics& Lut, const std::string& Name) {
    const TProfilePtr Working = ImageProfileHandle(Profile->Profile);
    return Save3DLutDCP(Lut, Base, Name, CurvesFolder, ProfileName, DropHueSat, IgnoreLook, IgnoreTone, false,
                        Working.get());
  };
}

}  // namespace kromel
