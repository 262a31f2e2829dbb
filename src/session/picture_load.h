// Decoding a picture file apart from the session, on any thread: the
// decoded picture and what the session needs to take it on the main thread.
#pragma once
#include <functional>
#include <string>

#include "fileio/freeimage_io.h"
#include "images/image64.h"
#include "session/job_progress.h"
#include "session/session_raw.h"
#include "session/session_settings.h"

namespace kromel {

// A decoded picture not yet shown: owns its pixels and profile until taken.
struct TDecodedPicture {
  TDecodedPicture();
  ~TDecodedPicture();
  TDecodedPicture(const TDecodedPicture&) = delete;
  TDecodedPicture& operator=(const TDecodedPicture&) = delete;

  std::string Name;          // the file asked for
  std::string NewName;       // the file shown: Name, or the LogC copy of a RAW or EXR
  std::string Original;      // Name when NewName is its LogC copy
  bool Decoded = false;
  bool IsRaw = false;
  TRawDecodeResult Raw;
  int32_t LogMaximum = 0;
  TImage64 Image;
  FIICCPROFILE Profile;
  TFreeBitmapPtr Metadata;
};

// A snapshot of what decoding reads, taken on the main thread.
struct TPictureLoadOptions {
  TPreferences Prefs;
  bool Silent = false;
  bool WarnExisting = false;
};

// Decodes Name into Picture (Picture.Decoded tells the outcome), reporting
// each failure once. Touches no session state; Job's cancel is looked at
// before anything is written beside the file.
void DecodePictureFile(const std::string& Name, const TPictureLoadOptions& Options,
                       TDecodedPicture& Picture, TJobScope& Job);

using TPictureDecoder = std::function<void(const std::string&, const TPictureLoadOptions&,
                                           TDecodedPicture&, TJobScope&)>;

}  // namespace kromel
