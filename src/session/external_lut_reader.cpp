/*
 * Turns a LUT file, or a stream of its bytes, into a TExternalLutRead and puts that read into the
 * preset as one undo step. ExternalLutReaderOf picks a reader by extension, and the two Read
 * functions dispatch on that choice. CUBE and 3DL texts pass through WithEmbeddedPreset to keep a
 * preset they carry, and DCP profiles also yield a camera matrix. PutExternalLut copies a read
 * into a preset handed over by an edit, converting any matrix with CameraMatrixToMixer, and
 * PutExternalLutAsStep wraps that in Presets.Apply. The loaders read before they touch the preset,
 * so a failed read changes nothing.
 */
#include "session/external_lut_reader.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "colour/channel_mixer.h"
#include "controls/binary_preset.h"
#include "controls/controller.h"
#include "engine/channel_mixer_unit.h"
#include "engine/external_lut.h"
#include "engine/kromel_preset.h"
#include "fileio/dcp_export.h"
#include "fileio/image_files.h"
#include "fileio/lut_files_by_name.h"
#include "foundation/ascii_case.h"
#include "foundation/byte_codecs.h"
#include "foundation/error_sink.h"
#include "images/image64.h"
#include "lut/lut_chunks.h"
#include "lut/lut_file_3dl.h"
#include "lut/lut_file_cube.h"
#include "lut/lut_icc.h"
#include "lut/lut_images.h"
#include "platform/message_sink.h"
#include "platform/translate.h"
#include "session/pages/page_model.h"
#include "session/session_presets.h"
#include "session/session_profiles.h"

namespace kromel {

namespace {

// XYZ to ProPhoto and to linear sRGB, rows of output.
constexpr double XYZToProPhoto[9] = {1.345943, -0.255607, -0.051112, -0.544599, 1.508167,
                                     0.020535, 0,         0,         1.211813};
constexpr double XYZToSRGB[9] = {3.240454,  -1.537138, -0.498531, -0.969266, 1.876011,
                                 0.041556,  0.055643,  -0.204026, 1.057225};

// Bradford adaptation of XYZ from D50 (a camera profile's) to D65 (sRGB's).
constexpr double D50ToD65[9] = {0.9555766, -0.0230393, 0.0631636, -0.0282895, 1.0099416,
                                0.0210077, 0.0122982,  -0.0204830, 1.3299098};

// A camera profile's matrix the mixer can take: finite, invertible and
// not nearly singular at any scale.
bool FormableMatrix(const double (&M)[9]) {
  // Checked first so that the determinant and the condition number below are only computed on
  // finite entries.
  for (double V : M)
    if (!std::isfinite(V)) return false;
  // Copied into mixer parameters so that the mixer's own determinant and condition helpers judge
  // it. A determinant within 1e-6 of zero, or a condition above ChannelMixerMaxCondition, refuses
  // the matrix.
  TChannelMixerParams P;
  std::copy(M, M + 9, P.Matrix);
  return std::fabs(ChannelMixerDeterminant(P)) > 1e-6 && ChannelMixerConditionNumber(P) <= ChannelMixerMaxCondition;
}

// Index of the page switch that PutExternalLut turns on when a camera matrix is loaded.
constexpr int32_t ChannelsSwitch = 0;
// Position of UtilityLUTModeComboBox that PutExternalLut sets together with a camera matrix.
constexpr int32_t OutputPosition = 3;

// A picture's layout is told by its name; a picture that can't be decoded
// is reported once, a picture of the wrong size by its reader.
bool ReadPicture(T3DLut& Lut, const std::string& FileName, bool Gpu) {
  TImage64 Image;
  bool Ok = false;
  // Started before the load, so that ShowUnlessShown adds the generic text only when the loader
  // has not already shown a message of its own.
  const TMessageWatch Watch;
  if (!LoadImage64FromFile(Image, FileName, false, 1.0f)) {
    Watch.ShowUnlessShown(_("Failed to load LUT from ") + FileName);
  } else {
    // The name is set only on success, so a failed read leaves Lut.Name as it was.
    Ok = Gpu ? LoadFromGPUImage(Lut, Image, true) : LoadFromHaldImage(Lut, Image, true);
    if (Ok) Lut.Name = FileName;
  }
  // Released on both paths, whether the read failed or not.
  Image.Dispose();
  return Ok;
}

// Shows the message and returns false, so that the dispatchers can return its result directly.
bool Unsupported(const std::string& Name) {
  PlatformShowMessage(_("Unsupported LUT type: ") + Name);
  return false;
}

// The image's profile and colour space, as the readers of profiles want.
struct TImageSpace {
  TProfilePtr Profile;
  TImageProfile Space;
  // Both are taken from the session's current image profile at construction, so the ICC and DCP
  // readers sample against the image being edited.
  explicit TImageSpace(const TKromelSession& S)
      : Profile(ImageProfileHandle(S.ImageProfileData)),
        Space(ImageColorSpaceFromDescription(S.ImageProfileDescription)) {}
};

// A CUBE or 3DL read keeps the preset it carries after "#64BLOB"; a block
// that does not decode whole refuses the file.
bool WithEmbeddedPreset(T3DLut& Lut, bool Read, const TPresetLines& Lines, const std::string& Name) {
  // A failed read passes through unchanged, and a read without a preset block succeeds with no
  // preset attached.
  if (!Read || !Lines) return Read;
  std::unique_ptr<TMemoryStream> Stream = DecodeLinesWhole(Lines.get());
  std::vector<std::string> Said;
  bool Whole = false;
  // An empty or undecodable block leaves Whole false and is refused like a damaged one. Messages
  // raised while checking are captured rather than shown, and only the first is appended to the
  // single damage notice.
  if (Stream && Stream->Size() > 0) {
    const TCapturedMessages Capture;
    Stream->SetPosition(0);
    Whole = PresetStreamReadsWhole(*Stream);
    Said = Capture.Texts();
  }
  if (!Whole) {
    std::string Text = _("The preset in %s is damaged; nothing was loaded.");
    Text.replace(Text.find("%s"), 2, Name);
    // Leading newlines of the captured message are skipped. A message made only of newlines
    // becomes empty, because find_first_not_of gives npos and the min clamps it to the size.
    if (!Said.empty()) Text += "\n" + Said.front().substr(std::min(Said.front().size(), Said.front().find_first_not_of('\n')));
    PlatformShowMessage(Text);
    return false;
  }
  // Left positioned at its end when the LUT takes ownership of it.
  Stream->SetPosition(Stream->Size());
  Lut.Preset = std::move(Stream);
  return true;
}

}  // namespace

TExternalLutReader ExternalLutReaderOf(const std::string& FileName) {
  // The extension is upper-cased, so ".cube" and ".CUBE" match alike. A name with no extension, or
  // an unknown one, falls through to the CUBE reader.
  const std::string Ext = UpperLutFileExt(FileName);
  if (Ext == ".ICC" || Ext == ".ICM") return TExternalLutReader::Icc;
  if (Ext == ".PNG" || Ext == ".TIF" || Ext == ".TIFF")
    return UpperAscii(FileName).find("GPUIMAGE") != std::string::npos ? TExternalLutReader::GpuImage
                                                                      : TExternalLutReader::HaldImage;
  if (Ext == ".KRS") return TExternalLutReader::Krs;
  if (Ext == ".3DL") return TExternalLutReader::ThreeDL;
  if (Ext == ".DCP") return TExternalLutReader::Dcp;
  if (Ext == ".CSP") return TExternalLutReader::Unsupported;
  return TExternalLutReader::Cube;
}

bool ReadExternalLutByName(TKromelSession& Session, const std::string& FileName,
                           TExternalLutRead& Read) {
  const TPreferences& Prefs = Session.Preferences();
  T3DLut& Lut = Read.Lut;
  switch (ExternalLutReaderOf(FileName)) {
    case TExternalLutReader::Icc: {
      const TImageSpace Image(Session);
      return ICCTo3DLUT(FileName, Lut, Image.Profile.get(), true, Image.Space,
                        Prefs.InputICCForCaptureOne);
    }
    case TExternalLutReader::GpuImage: return ReadPicture(Lut, FileName, true);
    case TExternalLutReader::HaldImage: return ReadPicture(Lut, FileName, false);
    case TExternalLutReader::Krs:
      if (!ReadKrsFile(FileName, Lut)) return false;
      Lut.Name = FileName;
      return true;
    case TExternalLutReader::ThreeDL: {
      TPresetLines Lines;
      return WithEmbeddedPreset(Lut, LoadFrom3DL(&Lut, FileName, true, &Lines), Lines, FileName);
    }
    case TExternalLutReader::Dcp: {
      const TImageSpace Image(Session);
      // LoadFromDCP's result is stored as HasMatrix, so a failed load and a matrix refused below
      // both return false.
      Read.HasMatrix = LoadFromDCP(Lut, FileName, Prefs.DCPApplyHueSat, Image.Profile.get(), Read.Matrix);
      if (Read.HasMatrix && !FormableMatrix(Read.Matrix)) {
        // Without a forward matrix the mixer would turn the picture black.
        PlatformShowMessage(_("The camera profile has no usable forward matrix: ") + FileName);
        Read.HasMatrix = false;
      }
      return Read.HasMatrix;
    }
    case TExternalLutReader::Cube: {
      TPresetLines Lines;
      return WithEmbeddedPreset(Lut, LoadFromCube(&Lut, FileName, true, &Lines), Lines, FileName);
    }
    case TExternalLutReader::Unsupported: return Unsupported(FileName);
  }
  // Reached only for a value outside the enum.
  return false;
}

bool ReadExternalLutFromStream(TKromelSession& Session, TByteStream& Stream,
                               const std::string& Name, TExternalLutRead& Read) {
  T3DLut& Lut = Read.Lut;
  // Reads everything left in the stream. A negative Remaining gives an empty string, and a short
  // read shrinks the string to what Read returned. Only the text branches call it, so the other
  // branches consume nothing from the stream.
  const auto Text = [&Stream] {
    std::string Bytes(size_t(std::max<int64_t>(0, Stream.Remaining())), '\0');
    Bytes.resize(size_t(std::max<int64_t>(0, Stream.Read(Bytes.data(), int64_t(Bytes.size())))));
    return Bytes;
  };
  switch (ExternalLutReaderOf(Name)) {
    case TExternalLutReader::Icc: {
      const TImageSpace Image(Session);
      return ICCTo3DLUTFromStream(Stream, Name, Lut, Image.Profile.get(), true, Image.Space,
                                  Session.Preferences().InputICCForCaptureOne);
    }
    // Pictures ignore Stream and are read from the file called Name.
    case TExternalLutReader::GpuImage: return ReadPicture(Lut, Name, true);
    case TExternalLutReader::HaldImage: return ReadPicture(Lut, Name, false);
    case TExternalLutReader::Krs:
      if (!ReadKrsStream(Stream, Lut)) return false;
      Lut.Name = Name;
      return true;
    case TExternalLutReader::ThreeDL: {
      TPresetLines Lines;
      return WithEmbeddedPreset(Lut, LoadFrom3DLText(&Lut, Text(), Name, true, &Lines), Lines, Name);
    }
    case TExternalLutReader::Cube: {
      TPresetLines Lines;
      return WithEmbeddedPreset(Lut, LoadFromCubeText(&Lut, Text(), Name, true, &Lines), Lines, Name);
    }
    // Camera profiles cannot come from a stream and are reported as unsupported.
    case TExternalLutReader::Dcp:
    case TExternalLutReader::Unsupported: return Unsupported(Name);
  }
  return false;
}

TChannelMixerParams CameraMatrixToMixer(const double (&Matrix)[9], TImageProfile Space) {
  TChannelMixerParams M;
  for (int32_t I = 0; I < 9; ++I) M.Matrix[I] = Matrix[I];
  // For sRGB the D50-to-D65 adaptation is combined in first, then the XYZ-to-space matrix.
  // ProPhoto gets only its conversion, and any other space returns the camera matrix unchanged.
  const double* To = Space == ipProphotoRGB ? XYZToProPhoto : Space == ipSRGB ? XYZToSRGB : nullptr;
  if (Space == ipSRGB) {
    TChannelMixerParams Adapt;
    for (int32_t I = 0; I < 9; ++I) Adapt.Matrix[I] = D50ToD65[I];
    ChannelMixerMultiply(M, Adapt);
  }
  if (To != nullptr) {
    TChannelMixerParams B;
    for (int32_t I = 0; I < 9; ++I) B.Matrix[I] = To[I];
    ChannelMixerMultiply(M, B);
  }
  return M;
}

bool PutExternalLut(TSessionPresets& Presets, TKromelPreset& P, TExternalLutRead& Read,
                    const std::string& Name) {
  TKromelSession& S = Presets.Session;
  // Dereferences the preset's external LUT unit without a check. CopyFrom is the only step that
  // can fail, and it runs before anything is written.
  T3DLUTWithStatistics& Ext = *P.ExternalLUT->ExternalLUT;
  if (!Ext.CopyFrom(Read.Lut)) return false;
  Ext.Name = Name;
  Presets.ExtLutFileName = Name;
  if (Read.HasMatrix) {
    const TImageProfile Space = ImageColorSpaceFromDescription(S.ImageProfileDescription);
    P.ChannelMixer->SetMatrix(CameraMatrixToMixer(Read.Matrix, Space));
    if (TController* C = S.Controls.Find("UtilityLUTModeComboBox"))
      C->SetControllerValue(OutputPosition);
    SetPageSwitch(S, ChannelsSwitch, true);
  }
  // Set on every success so that the signal path is rebuilt with the new LUT.
  S.Dirty.SignalPathDirty = true;
  return true;
}

bool PutExternalLutAsStep(TSessionPresets& Presets, TExternalLutRead& Read, const std::string& Name,
                          const std::string& Step, bool Reset) {
  TKromelSession& S = Presets.Session;
  // The reset runs outside Apply, so a failed Apply must undo it too. RevertToCurrentState returns
  // the preset to its last recorded step, which undoes both.
  if (Reset) Presets.ResetToDefaultPreset(false, false);
  const bool Done = Presets.Apply(Step, 0, [&](TKromelPreset& P) {
    if (!PutExternalLut(Presets, P, Read, Name)) return false;
    // The LUT is switched on inside the same step, so loading and switching form one undo entry.
    if (TController* C = S.Controls.Find("ExternalLUTGlyphSwitch")) C->SetControllerValue(1);
    return true;
  });
  if (!Done) Presets.RevertToCurrentState();
  return Done;
}

namespace {

bool LoadExternalLutAs(TSessionPresets& Presets, const std::string& Name, const std::string& Step,
                      const std::function<bool(TExternalLutRead&)>& Reader) {
  // Read aside first: what can't be read changes nothing.
  TExternalLutRead Read;
  // Short-circuit: PutExternalLutAsStep runs only after Reader succeeded, and Reader writes only
  // into the local Read.
  return Reader(Read) && PutExternalLutAsStep(Presets, Read, Name, Step);
}

}  // namespace

bool LoadExternalLutFile(TSessionPresets& Presets, const std::string& FileName,
                         const std::string& Step) {
  TKromelSession& S = Presets.Session;
  const bool Loaded = LoadExternalLutAs(Presets, FileName, Step, [&](TExternalLutRead& Read) {
    return ReadExternalLutByName(S, FileName, Read);
  });
  // Only a successful load is added to the recent LUTs.
  if (Loaded)
    S.RecentExternalLuts.Add(FileName);
  else
    S.RefreshPreview();  // a cancelled or failed load still shows the grade afresh
  return Loaded;
}

bool LoadExternalLutFromStream(TSessionPresets& Presets, TByteStream& Stream,
                               const std::string& Name) {
  // Stream loads get a step name of their own and are not added to the recent LUTs.
  return LoadExternalLutAs(Presets, Name, _("Load External LUT from ") + Name,
                           [&](TExternalLutRead& Read) {
                             return ReadExternalLutFromStream(Presets.Session, Stream, Name, Read);
                           });
}

}  // namespace kromel
