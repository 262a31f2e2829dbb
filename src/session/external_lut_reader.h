// Reading a LUT file or stream into the preset's external LUT: the reader
// chosen by the name's extension, profiles sampled against the image's own
// profile, and a DNG camera profile's matrix put on the channel mixer.
#pragma once
#include <cstdint>
#include <string>

#include "colour/channel_mixer.h"
#include "colour/log_gamma.h"
#include "foundation/byte_stream.h"
#include "lut/lut.h"

namespace kromel {

class TKromelPreset;
class TKromelSession;
class TSessionPresets;

// The reader a name goes to, by its extension in any case: ".ICC" and
// ".ICM" profiles; ".PNG", ".TIF", ".TIFF" pictures in the GPU layout when
// the upper-cased name holds "GPUIMAGE", else in the Hald layout; ".KRS"
// LUT streams; ".3DL"; ".DCP" camera profiles; ".CSP" is written, never
// read; every other extension (".CUBE" among them) is read as CUBE.
enum class TExternalLutReader { Icc, GpuImage, HaldImage, Krs, ThreeDL, Dcp, Cube, Unsupported };
TExternalLutReader ExternalLutReaderOf(const std::string& FileName);

// What a reader made: the LUT and, from a camera profile, its matrix.
struct TExternalLutRead {
  T3DLut Lut;
  bool HasMatrix = false;
  double Matrix[9] = {};
};

// Reads FileName (or Name's bytes from the rest of Stream) into Read; the
// readers say why they failed. A stream holds profiles, LUT streams and
// CUBE and 3DL texts; pictures are read from the file called Name; a
// camera profile is "unsupported" there. The preset is not touched.
bool ReadExternalLutByName(TKromelSession& Session, const std::string& FileName,
                           TExternalLutRead& Read);
bool ReadExternalLutFromStream(TKromelSession& Session, TByteStream& Stream,
                               const std::string& Name, TExternalLutRead& Read);

// A camera profile's matrix (camera to XYZ) as a mixer for the image's
// colour space: into ProPhoto, or adapted from D50 to D65 into linear sRGB;
// as it is for the others.
TChannelMixerParams CameraMatrixToMixer(const double (&Matrix)[9], TImageProfile Space);

// Read becomes P's external LUT named Name (P: the preset an edit hands
// over, at a level that reaches stage 1): ExtLutFileName is Name, a camera
// matrix goes to the channel mixer (the LUT then sits at "Output" and the
// Channels page is on) and the signal path is stale. False, nothing
// changed, when the LUT cannot be copied.
bool PutExternalLut(TSessionPresets& Presets, TKromelPreset& P, TExternalLutRead& Read,
                    const std::string& Name);

// Read put in the preset with the LUT switched on, as one step named Step;
// with Reset after the default preset, the two one step that the preview
// never shows apart. False, with the preset as at the last step, when the
// LUT cannot be copied.
bool PutExternalLutAsStep(TSessionPresets& Presets, TExternalLutRead& Read, const std::string& Name,
                          const std::string& Step, bool Reset = false);

// FileName read and put in the preset with the LUT switched on, as one
// step named Step, and added to the recent LUTs. A failed read changes
// nothing and records nothing; the caller says it failed when the reader
// did not.
bool LoadExternalLutFile(TSessionPresets& Presets, const std::string& FileName,
                         const std::string& Step);

// The stream's LUT switched on with the step "Load External LUT from " +
// Name; a failed read changes nothing and records nothing.
bool LoadExternalLutFromStream(TSessionPresets& Presets, TByteStream& Stream,
                               const std::string& Name);

}  // namespace kromel
