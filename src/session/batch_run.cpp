/*
 * Drives batch grading: it reads and writes .lub presets, works out each output's name and folder,
 * lists a source folder, and runs the files one by one. Run resets the run state and lists the
 * files in folder mode. If grading is on, it then compiles the LUT once, and only afterwards calls
 * ProcessFile1 for each file in order. ProcessFile1 checks the destination and overwrite rules,
 * then runs ProcessFile through Job, which loads, resizes, grades and saves one picture. The Host
 * gets line, list, progress and overwrite calls along the way, and the TEnd guard clears the LUT
 * and context on every exit.
 */
#include "session/batch_run.h"

#include <FreeImage.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <set>

#include "colour/image64_transfer.h"
#include "fileio/file_extension.h"
#include "fileio/freeimage_io.h"
#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "fileio/lut_apply_bitmap.h"
#include "fileio/lut_files_by_name.h"
#include "fileio/raw_files.h"
#include "foundation/debug_log.h"
#include "foundation/file_search.h"
#include "foundation/files.h"
#include "foundation/number_format.h"
#include "foundation/paths.h"
#include "foundation/utf16.h"
#include "foundation/wide_string_list.h"
#include "platform/folders.h"
#include "platform/message_sink.h"
#include "platform/system_error_text.h"
#include "platform/translate.h"
#include "session/export_jobs.h"
#include "session/headless_session.h"
#include "session/session_core.h"
#include "session/session_profiles.h"
#include "session/session_raw.h"

namespace kromel {

// The folder search uses these masks, raw extensions included; BatchAddFilesFilter builds its own
// list for the file dialog.
const char* const BatchImageMasks =
    "*.jpg;*.jpeg;*.tif;*.tiff;*.png;*.bmp;*.exr;*.3fr;*.ari;*.arw;*.crw;*.cr2;*.dcr;*.dng;*.eip;"
    "*.fff;*.iiq;*.mef;*.mos;*.mrw;*.mxf;*.nef;*.orf;*.pef;*.r3d;*.raf;*.rw2;*.srw;*.x3f";
const char* const BatchPresetFilter = N_("Kromel Pro batch preset (*.lub)|*.lub|All files (*.*)|*.*");

// The status texts are marked with N_ and translated with _() where they are used, then appended
// to the source path in a list line.
const char* const BatchProcessing = N_(" processing...");
const char* const BatchProcessed = N_(" processed.");
const char* const BatchFailed = N_(" failed.");
const char* const BatchSkipped = N_(" exists, skipped.");
const char* const BatchCanceled = N_(" exists, canceled.");
const char* const BatchOwnSource = N_(" would overwrite its source, skipped.");

// The filter is a sequence of label|pattern pairs; the last pair matches every file.
std::string BatchAddFilesFilter() {
  const std::string Images = "*.jpg;*.jpeg;*.tif;*.tiff;*.png;*.bmp;*.exr";
  return _("All images (") + Images + ")|" + Images + "|" + _("RAW files (") + RawFileExtensions +
         ")|" + RawFileExtensions + "|*.*|*.*";
}

// ---------------------------------------------------------------- .lub

namespace {

// The stored keys in file order.
enum TKey { kProcessFolder, kSubfolders, kFolder, kSaveTo, kDestinationFolder,
            kDestinationSubfolder, kSkipExisting, kTargetFormat, kAttachToFilename,
            kPrefixPostfix, kProcessByLUT, kKeyCount };
// Indexed by TKey, so the names and the Values array in BatchPresetBytes must stay in the same
// order as the enum.
const std::array<const char*, kKeyCount> KeyNames = {
    "ProcessFolder", "Subfolders", "Folder", "SaveTo", "DestinationFolder",
    "DestinationSubfolder", "SkipExisting", "TargetFormat", "AttachToFilename",
    "PrefixPostfix", "ProcessByLUT"};

// Lowercases ASCII letters only; other bytes, including UTF-8 sequences, pass through unchanged.
std::string Lower(std::string S) {
  for (char& C : S)
    if (C >= 'A' && C <= 'Z') C = char(C - 'A' + 'a');
  return S;
}

// Only spaces and tabs are trimmed; an all-blank string gives an empty one.
std::string Trim(const std::string& S) {
  const size_t B = S.find_first_not_of(" \t");
  if (B == std::string::npos) return {};
  const size_t E = S.find_last_not_of(" \t");
  return S.substr(B, E - B + 1);
}

// True only when the first character is '1', so "true" or " 1" read as false; a missing or empty
// value gives Default.
bool BoolOf(const std::string* V, bool Default) {
  if (V == nullptr || V->empty()) return Default;
  return (*V)[0] == '1';
}

// An index of Count items; the default for anything else ("1.9", "0x10",
// "7"), which Bad then names.
int32_t IndexOf(const std::string* V, int32_t Count, int32_t Default, bool& Bad) {
  // A missing key returns Default and leaves Bad as the caller set it.
  if (V == nullptr) return Default;
  int64_t N = 0;
  Bad = !ParseWholeNumber(*V, 0, Count - 1, N);
  return Bad ? Default : int32_t(N);
}

}  // namespace

// Writes a [Main] section with one Key=Value line per key in TKey order, booleans as 1 or 0, and
// converts the text to UTF-16 little-endian bytes.
std::string BatchPresetBytes(const TBatchOptions& O) {
  const auto B = [](bool V) { return std::string(V ? "1" : "0"); };
  const std::array<std::string, kKeyCount> Values = {
      B(O.ProcessFolder), B(O.Subfolders), O.Folder, std::to_string(O.SaveTo),
      O.DestinationFolder, O.DestinationSubfolder, B(O.SkipExisting),
      std::to_string(O.TargetFormat), std::to_string(O.AttachToFilename), O.PrefixPostfix,
      B(O.ProcessByLUT)};
  std::string Text = "[Main]\n";
  for (int K = 0; K < kKeyCount; ++K) Text += std::string(KeyNames[K]) + "=" + Values[K] + "\n";
  return Utf16ToLEBytes(Utf8ToUtf16(Text));
}

bool ReadBatchPreset(const std::string& Bytes, TBatchOptions& O, std::vector<std::string>* Defaulted) {
  size_t Start = 0;
  // A byte-order mark written by another editor is passed over.
  if (Bytes.size() >= 2 && uint8_t(Bytes[0]) == 0xFF && uint8_t(Bytes[1]) == 0xFE) Start = 2;
  // The bytes are read as UTF-16 little-endian whether or not a mark was present.
  const std::string Text = Utf16ToUtf8(LEBytesToUtf16(Bytes.data() + Start, Bytes.size() - Start));
  std::array<std::string, kKeyCount> Values;
  std::array<bool, kKeyCount> Found{};
  bool InMain = false, HasMain = false;
  size_t Pos = 0;
  // The <= test lets a last line with no final line feed still be read.
  while (Pos <= Text.size()) {
    size_t End = Text.find('\n', Pos);
    if (End == std::string::npos) End = Text.size();
    std::string Line = Text.substr(Pos, End - Pos);
    // Carriage returns end no value (a value ending in one would not write
    // back: the file's lines end with a line feed).
    while (!Line.empty() && Line.back() == '\r') Line.pop_back();
    Pos = End + 1;
    // Only a truly empty line stops reading; a line of spaces goes on through the loop and is
    // skipped because it has no '='.
    if (Line.empty()) break;  // the reader stops at the first empty line
    const std::string T = Trim(Line);
    // Section names match case-insensitively after trimming, so "[ MAIN ]" counts, and any other
    // section header switches key reading off again.
    if (T.size() >= 2 && T.front() == '[' && T.back() == ']') {
      InMain = Lower(Trim(T.substr(1, T.size() - 2))) == "main";
      HasMain = HasMain || InMain;
      continue;
    }
    // The key is split at the first '=', so a value may itself contain '='; the key is trimmed but
    // the value is kept raw, so "Folder = /x" stores " /x".
    const size_t Eq = Line.find('=');
    if (!InMain || Eq == std::string::npos) continue;
    const std::string Key = Lower(Trim(Line.substr(0, Eq)));
    // Only the first occurrence of a key is kept; later duplicates are ignored.
    for (int K = 0; K < kKeyCount; ++K)
      if (!Found[K] && Key == Lower(KeyNames[K])) {
        Found[K] = true;
        Values[K] = Line.substr(Eq + 1);
      }
  }
  // Random bytes, a text in another encoding or another INI file: no
  // preset, and nothing of the window changes.
  if (!HasMain) return false;
  // V returns null for an absent key, so every lookup below falls back to its default.
  const auto V = [&](int K) { return Found[K] ? &Values[K] : nullptr; };
  const auto Index = [&](int K, int32_t Count, int32_t Default) {
    bool Bad = false;
    const int32_t N = IndexOf(V(K), Count, Default, Bad);
    // Each rejected index is recorded as "Key=raw value" for the warning.
    if (Bad && Defaulted) Defaulted->push_back(std::string(KeyNames[K]) + "=" + Values[K]);
    return N;
  };
  const auto S = [&](int K, const char* Default) {
    return Found[K] ? Values[K] : std::string(Default);
  };
  // Every field is assigned, so a [Main] section with no keys still succeeds and resets all of
  // these options to their defaults.
  O.ProcessFolder = BoolOf(V(kProcessFolder), true);
  O.Subfolders = BoolOf(V(kSubfolders), false);
  O.Folder = S(kFolder, "");
  O.SaveTo = Index(kSaveTo, 3, 0);
  O.DestinationFolder = S(kDestinationFolder, "");
  O.DestinationSubfolder = S(kDestinationSubfolder, "");
  O.SkipExisting = BoolOf(V(kSkipExisting), true);
  O.TargetFormat = Index(kTargetFormat, 3, 0);
  O.AttachToFilename = Index(kAttachToFilename, 3, 0);
  O.PrefixPostfix = S(kPrefixPostfix, "Proc");
  O.ProcessByLUT = BoolOf(V(kProcessByLUT), true);
  return true;
}

// A load failure or a file with no [Main] section returns false, leaving O unchanged; defaulted
// values only raise a warning and still return true.
bool LoadBatchPreset(const std::string& FileName, TBatchOptions& O) {
  std::string Bytes;
  if (!LoadFileToString(FileName, Bytes)) {
    PlatformShowMessage(_("Failed to load batch preset: ") + FileName);
    return false;
  }
  std::vector<std::string> Defaulted;
  if (!ReadBatchPreset(Bytes, O, &Defaulted)) {
    std::string Text = _("Error: %s is not a batch preset (it has no [Main] section); nothing was loaded.");
    Text.replace(Text.find("%s"), 2, FileName);
    PlatformShowMessage(Text);
    return false;
  }
  if (!Defaulted.empty()) {
    std::string Text = _("Warning: values in the batch preset %s are out of range or not whole numbers; their defaults are used:");
    Text.replace(Text.find("%s"), 2, FileName);
    for (const std::string& D : Defaulted) Text += "\n" + D;
    PlatformShowMessage(Text);
  }
  return true;
}

bool SaveBatchPreset(const TBatchOptions& O, const std::string& FileName) {
  const std::string Bytes = BatchPresetBytes(O);
  if (SaveBufferToFile(FileName, Bytes.data(), int64_t(Bytes.size()))) return true;
  // The system's error text for the failed write is appended to the message.
  PlatformShowMessage(_("Failed to save batch preset: ") + FileName + SystemErrorSuffix(LastWriteError()));
  return false;
}

// ---------------------------------------------------------------- naming

namespace {

// An empty string stays empty rather than becoming "/".
std::string WithSlash(std::string S) {
  if (!S.empty() && S.back() != '/') S += '/';
  return S;
}

// Indexed by TargetFormat, which BatchNameOf clamps to 0..2.
const char* const TargetExtensions[3] = {".tif", ".png", ".jpg"};

// The folder every output of a folder run goes under; empty when it
// follows each file (same folder without a folder run).
std::string DestinationRoot(const TBatchOptions& O) {
  const std::string Source = WithSlash(O.Folder);
  switch (O.SaveTo) {
    case 1: return WithSlash(Source + O.DestinationSubfolder);
    case 2: return WithSlash(O.DestinationFolder);
    default: return Source;
  }
}

// Paths are normalized so they can be compared. weakly_canonical resolves the part that exists,
// and on error the path is only tidied lexically, so "a/./b/../c" becomes "a/c".
std::string Normal(const std::string& Path) {
  std::error_code E;
  std::filesystem::path P = std::filesystem::weakly_canonical(std::filesystem::path(Path), E);
  if (E) P = std::filesystem::path(Path).lexically_normal();
  return P.string();
}

}  // namespace

// If ExtractFilePathW gives "/in/sub/" for Folder "/in", then Relative is "/sub/" and, without
// prefixing, the output lands in "sub/" under the destination folder; a file directly in "/in"
// gives "/", which is cleared.
TBatchName BatchNameOf(const TBatchOptions& O, const std::string& Source) {
  TBatchName N;
  N.SourceFolder = ExtractFilePathW(Source);
  if (O.ProcessFolder) {
    const std::string Folder = WithoutTrailingSlash(O.Folder);
    N.Relative = N.SourceFolder.size() > Folder.size() ? N.SourceFolder.substr(Folder.size()) : "";
    if (N.Relative == "/") N.Relative.clear();
    N.SourceFolder = WithSlash(O.Folder);
  }
  std::string Affix = O.PrefixPostfix;
  // Raw sources get "LogC" after the affix, so postfix mode turns "a.raw" with "Proc" into
  // "aProcLogC.tif".
  if (IsRawFileExtension(Source)) Affix += "LogC";
  switch (O.SaveTo) {
    case 1: N.DestFolder = N.SourceFolder + O.DestinationSubfolder; break;
    case 2: N.DestFolder = O.DestinationFolder; break;
    default: N.DestFolder = N.SourceFolder;
  }
  N.DestFolder = WithSlash(N.DestFolder);
  N.BaseName = RemoveFileExtW(ExtractFileNameW(Source));
  // Prefix mode flattens the relative folder into the name, so "/sub/" and "a" become "_sub_a"; it
  // needs both the folder run and the subfolder search.
  if (O.SubfoldersToPrefixes && O.Subfolders && O.ProcessFolder) {
    N.BaseName = N.Relative + N.BaseName;
    std::replace(N.BaseName.begin(), N.BaseName.end(), '\\', '_');
    std::replace(N.BaseName.begin(), N.BaseName.end(), '/', '_');
  } else {
    N.DestFolder += N.Relative.empty() ? "" : N.Relative.substr(N.Relative[0] == '/' ? 1 : 0);
  }
  N.DestFolder = WithSlash(N.DestFolder);
  std::string Name = N.BaseName;
  if (O.AttachToFilename == 1) Name = Affix + Name;
  if (O.AttachToFilename == 2) Name += Affix;
  N.Dest = N.DestFolder + Name + TargetExtensions[std::clamp(O.TargetFormat, 0, 2)];
  return N;
}

std::vector<std::string> ListBatchFolder(const TBatchOptions& O) {
  TWideStringList List;
  FindFilesInFolderW(WithSlash(O.Folder), BatchImageMasks, List, false, O.Subfolders);
  std::vector<std::string> Files;
  // The run's own outputs inside the source tree are not graded again.
  const std::string Source = WithSlash(Normal(O.Folder));
  const std::string Root = WithSlash(Normal(DestinationRoot(O)));
  // Outputs are skipped only when subfolders are searched and the destination root lies strictly
  // inside the source. The prefix test compares slash-ended paths, so "/in2/" is not taken to be
  // inside "/in/".
  const bool Skip = O.Subfolders && Root.size() > Source.size() && Root.compare(0, Source.size(), Source) == 0;
  for (int32_t I = 0; I < List.GetCount(); ++I) {
    const std::string F = List.Get(I);
    if (Skip && Normal(F).compare(0, Root.size(), Root) == 0) continue;
    // A folder named like a picture is no picture.
    if (DirectoryExistsW(F)) continue;
    Files.push_back(F);
  }
  return Files;
}

// Multiplies in 64 bits before dividing, so a large Index cannot overflow; 3 of 8 gives 37, and a
// Count of 0 gives 0.
int32_t BatchGauge(int32_t Index, int32_t Count) {
  return Count > 0 ? int32_t(int64_t(Index) * 100 / Count) : 0;
}

// ---------------------------------------------------------------- context

TBatchContext::TBatchContext(TBatchContext&&) noexcept = default;
TBatchContext& TBatchContext::operator=(TBatchContext&&) noexcept = default;
TBatchContext::~TBatchContext() { MainImage.Dispose(); }

// The compile input is prepared now at the export LUT size, and the lambda holds it through a
// shared pointer so Run can compile later from this snapshot. The main image is only needed when
// LUT files are among the sources.
bool BatchContextOf(TKromelSession& S, TBatchContext& C, bool WithImage) {
  auto In = std::make_shared<TLutCompileInput>();
  if (!S.PrepareLutCompile(S.GetExportLutSize(), false, *In)) return false;
  C.CompileLut = [In](TJobScope& Job) { return CompileLutFrom(*In, Job, 0, 1); };
  C.Prefs = S.Preferences();
  if (WithImage) C.MainImage.Copy(S.Image);
  return true;
}

// ---------------------------------------------------------------- the run

void TBatchRun::SetLine(int32_t Index, const std::string& Text) {
  // An index outside Lines is ignored, and the Host is told only about lines that actually
  // changed.
  if (Index < 0 || Index >= int32_t(Lines.size())) return;
  Lines[size_t(Index)] = Text;
  if (Host != nullptr) Host->LineChanged(Index);
}

// Without a RunJob hook the work runs inline, and any exception turns into false.
bool TBatchRun::Job(const std::function<void()>& Work) {
  if (RunJob) return RunJob(Work);
  try {
    Work();
    return true;
  } catch (...) {
    return false;
  }
}

// The normalized source set is built on first use; Run clears FSourcesKnown whenever the file list
// changes, so it is rebuilt.
bool TBatchRun::IsSource(const std::string& Dest) {
  if (!FSourcesKnown) {
    FSources.clear();
    for (const std::string& F : Files) FSources.insert(Normal(F));
    FSourcesKnown = true;
  }
  return FSources.count(Normal(Dest)) > 0;
}

bool TBatchRun::Run(TBatchContext Context) {
  // A second Run while one is active returns false at once, without touching the running state.
  if (FRunning) return false;
  FRunning = true;
  OverwriteAll = false;
  AbortRequested = false;
  Paused = false;
  FContext = std::move(Context);
  bool Ok = true;
  // TEnd's destructor runs on every return below, releasing the LUT and the context and clearing
  // FRunning.
  struct TEnd {
    TBatchRun& R;
    ~TEnd() {
      R.FLut.reset();
      R.FContext = TBatchContext();
      R.FRunning = false;
    }
  } End{*this};
  if (Options.ProcessFolder) {
    if (WithoutTrailingSlash(Options.Folder).empty()) {
      PlatformShowMessage(_("Error: Source folder is not chosen. Nothing to process"));
      return false;
    }
    Files = ListBatchFolder(Options);
  }
  // Each list line starts as the bare source path, and SetLine later appends a status to it.
  Lines = Files;
  FSourcesKnown = false;
  if (Host != nullptr) Host->ListChanged();
  // The LUT first: without it nothing would be graded.
  const bool NeedsLut = Options.ProcessByLUT && !Files.empty();
  if (NeedsLut) {
    std::vector<std::string> Why;
    Job([&] {
      TCapturedMessages Captured;
      TJobScope Scope(nullptr, "");
      // Messages raised while compiling are captured so they can be listed under the cancel
      // message.
      if (FContext.CompileLut) FLut = FContext.CompileLut(Scope);
      Why = Captured.Texts();
    });
    // A missing LUT, or one with fewer than 2 points per side, cancels the whole run before any
    // file is touched.
    if (!FLut || FLut->Size < 2) {
      std::string Text = _("The grading could not be compiled into a LUT. Batch canceled");
      for (const std::string& W : Why) Text += "\n" + W;
      PlatformShowMessage(Text);
      return false;
    }
  }
  const int32_t Count = int32_t(Files.size());
  // Progress is reported before each file. Pausing is checked only between files, and an abort,
  // including one set by a Cancel answer, stops the run with false.
  for (int32_t I = 0; I < Count; ++I) {
    if (Host != nullptr) Host->FileStarted(I, BatchGauge(I, Count));
    if (!ProcessFile1(I)) {
      Ok = false;
      break;
    }
    if (Paused && !AbortRequested && Host != nullptr)
      Host->WaitUntil([this] { return !Paused || AbortRequested; });
    if (AbortRequested) {
      Ok = false;
      break;
    }
  }
  return Ok;
}

// False stops the whole batch, while true moves on to the next file, including after a skip.
bool TBatchRun::ProcessFile1(int32_t Index) {
  const std::string Source = Files.at(size_t(Index));
  try {
    if (!FileExists(Source)) {
      PlatformShowMessage(MissingFileText(Source) + "\n" + _("Batch canceled"));
      return false;
    }
    SetLine(Index, Source + _(BatchProcessing));
    if (ExtractFilePathW(Source).empty()) {
      PlatformShowMessage(_("Kromel Pro error: file path missing: ") + Source);
      SetLine(Index, Source + _(BatchFailed));
      return false;
    }
    const TBatchName N = BatchNameOf(Options, Source);
    if (WithoutTrailingSlash(N.DestFolder).empty()) {
      PlatformShowMessage(_("Kromel Pro error: Destination path not set"));
      SetLine(Index, Source + _(BatchFailed));
      return false;
    }
    if (!DirectoryExistsW(N.DestFolder) && !ForceFoldersW(N.DestFolder)) {
      PlatformShowMessage(_("Failed to create directory: ") + N.DestFolder);
      SetLine(Index, Source + _(BatchFailed));
      return false;
    }
    // Writing over one of the run's own sources is always skipped, ahead of the overwrite
    // question.
    if (IsSource(N.Dest)) {
      SetLine(Index, Source + _(BatchOwnSource));
      return true;
    }
    if (FileExists(N.Dest)) {
      if (Options.SkipExisting) {
        SetLine(Index, Source + _(BatchSkipped));
        return true;
      }
      // Without a Host the answer is Cancel. YesToAll stops any further questions for the rest of
      // this run.
      if (!OverwriteAll) {
        const TOverwriteAnswer A =
            Host != nullptr ? Host->AskOverwrite(N.Dest) : TOverwriteAnswer::Cancel;
        if (A == TOverwriteAnswer::Cancel) {
          SetLine(Index, Source + _(BatchCanceled));
          AbortRequested = true;
          return false;
        }
        if (A == TOverwriteAnswer::No) {
          SetLine(Index, Source + _(BatchSkipped));
          return true;
        }
        if (A == TOverwriteAnswer::YesToAll) OverwriteAll = true;
      }
    }
    std::string Error;
    bool Done = false;
    // If the job itself fails with no error text, a fixed message stands in so the dialog is not
    // empty.
    if (!Job([&] { Done = ProcessFile(Source, N.Dest, Error); })) {
      Done = false;
      if (Error.empty()) Error = "Exception in BatchProcessing.ProcessFile 2";
    }
    SetLine(Index, Source + _(Done ? BatchProcessed : BatchFailed));
    if (!Done) PlatformShowMessage(Error);
    return Done;
  } catch (...) {
    PlatformShowMessage("Exception in ProcessFile1: " + Source);
    SetLine(Index, Source + _(BatchFailed));
    return false;
  }
}

namespace {

// The FreeImage JPEG flags of a " JPEG Save quality " item.
int JpegFlags(int32_t Item) {
  // Items 0, 1 and 3 map to FreeImage's quality flags, and any other item, 2 included, gives 95.
  switch (Item) {
    case 0: return JPEG_QUALITYNORMAL;
    case 1: return JPEG_QUALITYGOOD;
    case 3: return JPEG_QUALITYSUPERB;
    default: return 95;
  }
}

// Items 1 and 4 map to Adobe RGB, 2 and 5 to ProPhoto RGB, and anything else to sRGB.
TWorkingProfile RawProfileOf(int32_t ColorItem) {
  switch (ColorItem) {
    case 1:
    case 4: return TWorkingProfile::AdobeRGB;
    case 2:
    case 5: return TWorkingProfile::ProPhotoRGB;
    default: return TWorkingProfile::sRGB;
  }
}

// Bitmap takes Replacement, keeping its ICC profile when the conversion
// dropped it; false when the conversion failed.
bool Replace(TFreeBitmapPtr& Bitmap, FIBITMAP* Replacement) {
  // A null result means the conversion failed, and the old bitmap is kept untouched.
  if (Replacement == nullptr) return false;
  if (Replacement == Bitmap.get()) return true;
  const FIICCPROFILE* Old = FreeImage_GetICCProfile(Bitmap.get());
  const FIICCPROFILE* New = FreeImage_GetICCProfile(Replacement);
  if (Old != nullptr && Old->size > 0 && (New == nullptr || New->size == 0))
    FreeImage_CreateICCProfile(Replacement, Old->data, long(Old->size));
  // The old bitmap is released only here, after its profile has been copied across.
  Bitmap.reset(Replacement);
  return true;
}

}  // namespace

bool TBatchRun::ProcessFile(const std::string& Source, const std::string& Dest,
                            std::string& Error) const {
  const TPreferences& Prefs = FContext.Prefs;
  TCapturedMessages Captured;
  const auto Fail = [&](const std::string& Text) {
    Error = Text;
    for (const std::string& T : Captured.Texts()) Error += "\n" + T;
    return false;
  };
  // A name counts as a LUT only if FreeImage cannot read it as a picture; such sources are
  // rendered from the session's main image.
  const bool IsLut = IsLUTFileName(Source) && !IsFreeImageFileExtension(Source);
  const bool IsRaw = !IsLut && IsRawFileExtension(Source);
  TFreeBitmapPtr Bitmap;
  if (IsLut) {
    if (FContext.MainImage.IsEmpty())
      return Fail(_("Can not batch process LUT because you didn't load any image."));
    Bitmap.reset(CreateFreeBitmapFromImage64(FContext.MainImage));
  } else if (IsRaw) {
    TImage64 Image;
    std::array<uint16_t, 3> Clip{};
    float R = 1, G = 1, B = 1;
    std::array<double, 9> Matrix{};
    const TFreeBitmapPtr Scratch(FreeImage_Allocate(10, 10, 24));
    if (!LoadImage64FromRawFile(Image, Source, RawOutputColor(Prefs.LibRawColor), Prefs.LibrawUniWB,
                                Clip, Prefs.LibrawHighlights, Prefs.RawDemosaic(),
                                Prefs.LibrawDenoise, R, G, B, Matrix, Scratch.get()))
      return Fail(_("Failed to load image: ") + Source);
    Image64ConvertLinearToLogC(Image, 8.0f);
    Bitmap.reset(CreateFreeBitmapFromImage64(Image));
    Image.Dispose();
  } else {
    TFreeImageSource File;
    if (File.OpenFile(Source)) Bitmap = File.Load(Source);
    if (!Bitmap) return Fail(PictureLoadFailureText(_("Failed to load image: "), Source, File));
    const FREE_IMAGE_TYPE Type = FreeImage_GetImageType(Bitmap.get());
    const unsigned Bpp = FreeImage_GetBPP(Bitmap.get());
    if (Type == FIT_RGBF || Type == FIT_RGBAF || Type == FIT_FLOAT) {
      // Floating-point pictures (EXR) as the main window loads them.
      TImage64 Image;
      if (!ConvertFreeBitmapToImage64(Bitmap.get(), Image, false, Prefs.OpenEXRinSRGB ? 1.0f : 0.0625f))
        return Fail(_("Failed to load image: ") + Source);
      if (Prefs.OpenEXRinSRGB) Image64ConvertLinearToSRGB(Image);
      if (!Replace(Bitmap, CreateFreeBitmapFromImage64(Image)))
        return Fail(_("Failed to load image: ") + Source);
      Image.Dispose();
    } else if (Bpp < 24) {
      if (!Replace(Bitmap, FreeImage_ConvertTo24Bits(Bitmap.get())))
        return Fail(_("Failed to load image: ") + Source);
    } else if (Bpp > 24 && Bpp < 64) {
      if (!Replace(Bitmap, FreeImage_ConvertToRGBA16(Bitmap.get())))
        return Fail(_("Failed to load image: ") + Source);
    }
  }
  if (!Bitmap) return Fail(_("Failed to load image: ") + Source);
  // Resize 1 halves and 2 quarters each side, never below 1 pixel; 4000x3000 at quarter size
  // becomes 1000x750.
  if (Options.Resize == 1 || Options.Resize == 2) {
    const int Div = Options.Resize == 1 ? 2 : 4;
    const int W = std::max(1, int(FreeImage_GetWidth(Bitmap.get())) / Div);
    const int H = std::max(1, int(FreeImage_GetHeight(Bitmap.get())) / Div);
    if (!Replace(Bitmap, FreeImage_Rescale(Bitmap.get(), W, H, FILTER_BICUBIC)))
      return Fail(_("Kromel Pro Batch error: Failed to save ") + Dest);
  }
  // Grading happens only when the option is set and a LUT was compiled.
  if (Options.ProcessByLUT && FLut && !ProcessFreeBitmapByLUT(Bitmap.get(), *FLut))
    return Fail(_("Kromel Pro Batch error: Failed to save ") + Dest);
  // Raw outputs drop any profile they carry and get the working profile chosen for raw decoding.
  if (IsRaw) {
    FIICCPROFILE Profile = WorkingProfileData(RawProfileOf(Prefs.LibRawColor));
    FreeImage_DestroyICCProfile(Bitmap.get());
    if (Profile.size > 0) FreeImage_CreateICCProfile(Bitmap.get(), Profile.data, long(Profile.size));
    FreeICCProfileData(Profile);
  }
  int Flags = 0;
  const std::string Ext = UpperFileExtension(Dest);
  if (Ext == ".JPG" || Ext == ".JPEG") {
    // JPEG output needs a standard 24-bit bitmap, so anything else is converted first.
    if (FreeImage_GetBPP(Bitmap.get()) != 24 || FreeImage_GetImageType(Bitmap.get()) != FIT_BITMAP)
      if (!Replace(Bitmap, FreeImage_ConvertTo24Bits(Bitmap.get())))
        return Fail(_("Kromel Pro Batch error: Failed to save ") + Dest);
    Flags = JpegFlags(Prefs.JPEGQuality);
  }
  const FREE_IMAGE_FORMAT Fif = FreeImage_GetFIFFromFilename(Dest.c_str());
  FIBITMAP* Out = Bitmap.get();
  // The save callback writes to the file name that StagedWrite passes in, rather than straight to
  // Dest.
  const bool Saved = StagedWrite(
      Dest, [&](const std::string& Name) { return SaveFreeBitmapToFile(Out, Fif, Name, Flags); },
      [] { return true; });
  if (!Saved) return Fail(_("Kromel Pro Batch error: Failed to save ") + Dest);
  return true;
}

}  // namespace kromel
