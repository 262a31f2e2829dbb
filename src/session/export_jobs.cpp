/*
 * Runs the off-thread side of an export. CompileLutFrom builds the finished LUT from a
 * TLutCompileInput that was copied on the main thread. StagedWrite writes files into a fresh
 * folder beside the target and moves them into place only after the write succeeded and Keep()
 * still allows it. Progress and cancellation pass through the TJobScope, and failures become
 * messages rather than exceptions leaving the job.
 */
#include "session/export_jobs.h"

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "engine/kromel_preset.h"
#include "engine/preset_calculator.h"
#include "foundation/error_sink.h"
#include "lut/lut_chunks.h"
#include "platform/message_sink.h"
#include "platform/safe_file_writer.h"
#include "platform/system_error_text.h"
#include "platform/translate.h"

namespace kromel {

namespace fs = std::filesystem;

TLutCompileInput::TLutCompileInput() = default;
TLutCompileInput::~TLutCompileInput() = default;
TLutCompileInput::TLutCompileInput(TLutCompileInput&&) noexcept = default;
TLutCompileInput& TLutCompileInput::operator=(TLutCompileInput&&) noexcept = default;

// A null or empty source gives an empty copy with null data and size 0; the flags are copied in
// either case.
TProfileCopy::TProfileCopy(const FIICCPROFILE& From) {
  if (From.data != nullptr && From.size > 0) {
    const auto* Data = static_cast<const uint8_t*>(From.data);
    Bytes.assign(Data, Data + From.size);
  }
  Profile.flags = From.flags;
  Profile.size = static_cast<DWORD>(Bytes.size());
  Profile.data = Bytes.empty() ? nullptr : Bytes.data();
}

std::unique_ptr<T3DLUTWithStatistics> CompileLutFrom(TLutCompileInput& In, TJobScope& Job,
                                                     double From, double To) {
  try {
    const int32_t Size = In.Size;
    // The throw only reaches the catch below, which reports it and returns null.
    if (!ValidLutLevels(Size) || !In.Preset) throw std::invalid_argument("size");
    T3DLut A, B, C, E;
    auto R = std::make_unique<T3DLUTWithStatistics>();
    if (!A.SetSize(Size) || !B.SetSize(Size) || !C.SetSize(Size) || !E.SetSize(Size) ||
        !R->SetSize(Size))
      return nullptr;
    // A calculator of its own over the copy: the session's stage LUTs and
    // a run under way are left alone.
    TKromelPresetCalculator Calc;
    Calc.SetPreset(In.Preset.get());
    // Maps the calculator's block number onto the bar: block 1 gives From and block 8 gives To.
    // For example, From 0.2, To 0.6 and block 3 give 0.2 + 0.4·2/7 ≈ 0.314. Returning false stops
    // the run.
    Calc.ContinueRun = [&Job, From, To](int32_t Block) {
      Job.Step(From + (To - From) * (Block - 1) / 7.0);
      return !Job.Cancelled();
    };
    TColorModelPreferences& Settings = In.Settings;
    if (!Calc.CalcLutMaskKey(B, Settings)) return nullptr;
    T3DLut* Source = &B;
    T3DLut* Key = &A;
    T3DLut* Mask = &A;
    Calc.ProcessMask(Source, Key, Mask, nullptr, nullptr, Settings);
    if (!Calc.CalcLutTransform(*R, R.get(), R.get(), nullptr, &E, R.get(), R.get(), &B, &C, &A, Size,
                               Settings, smNone, nullptr)) {
      if (Calc.Abandoned) return nullptr;  // cancelled
      throw std::runtime_error("calculation");
    }
    // The embedded preset is joined only when head, tail and one form of the chunk are all
    // present. A ready chunk is used ahead of writing one from PresetLut.
    if (In.PresetHead && In.PresetTail && (In.PresetLut || In.PresetLutChunk)) {
      auto Stream = std::make_unique<TKeptPresetStream>();
      Stream->WriteBuffer(In.PresetHead->Memory(), In.PresetHead->Size());
      if (In.PresetLutChunk)
        Stream->WriteBuffer(In.PresetLutChunk->data(), int64_t(In.PresetLutChunk->size()));
      else if (!WriteLut3DChunk(*Stream, *In.PresetLut, In.LutWithPreset))
        throw std::runtime_error("preset");
      Stream->WriteBuffer(In.PresetTail->Memory(), In.PresetTail->Size());
      In.PresetStream = std::move(Stream);
    }
    // Without the parts above, whatever PresetStream already holds, or null, moves to the LUT, so
    // In loses its stream either way.
    R->Preset = std::move(In.PresetStream);
    Job.Step(To);
    return R;
  } catch (...) {
    ErrorMessageProc("Exception in CompileLut");
    return nullptr;
  }
}

namespace {

// A folder beside Target no other writer picks; empty when none can be made.
fs::path MakeStagingFolder(const fs::path& Target) {
  static std::atomic<uint64_t> Counter{0};
  const fs::path Folder = Target.parent_path().empty() ? fs::path(".") : Target.parent_path();
  // What a killed export left here goes first.
  RemoveStaleTemporaries(Folder.string());
  // Only a name clash, where create_directory returns false with no error, tries another name, up
  // to eight times.
  for (int Attempt = 0; Attempt < 8; ++Attempt) {
    const fs::path Staging = Folder / StagingFolderName(++Counter);
    std::error_code Error;
    if (fs::create_directory(Staging, Error)) return Staging;
    if (Error) return {};  // not a clash: the folder cannot take one
  }
  return {};
}

std::string ReplacedAll(std::string Text, const std::string& From, const std::string& To) {
  if (From.empty()) return Text;
  // The search resumes after the inserted text, so a To that contains From is not replaced again.
  for (size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size()))
    Text.replace(At, From.size(), To);
  return Text;
}

// Runs Write(Name) and shows what it said as one message, the staging
// names (the file, then the folder) replaced by the user's; a writer that
// failed without a word is said to have failed, with the system's reason.
bool WriteSayingOnce(const std::function<bool(const std::string& Name)>& Write, const std::string& Name,
                     const fs::path& Staging, const fs::path& Target) {
  std::vector<std::string> Said;
  bool Ok = false;
  {
    const TCapturedMessages Capture;
    ResetLastWriteError();
    Ok = Write(Name);
    Said = Capture.Texts();
    if (!Ok && Said.empty() && LastWriteError() != 0)
      Said.push_back(_("Failed to save file ") + Target.string() + SystemErrorSuffix(LastWriteError()));
  }
  std::string Text;
  for (const std::string& S : Said) {
    std::string Line = S;
    if (!Staging.empty()) {
      // The staged file name goes first, because it contains the folder path. Any remaining folder
      // path then becomes the target's folder.
      Line = ReplacedAll(Line, Name, Target.string());
      Line = ReplacedAll(Line, Staging.string(), Staging.parent_path().string());
    }
    // A line already present in the text is dropped, so a writer repeating itself is shown once.
    if (Text.find(Line) == std::string::npos) Text += (Text.empty() ? "" : "\n") + Line;
  }
  if (!Text.empty()) PlatformShowMessage(Text);
  return Ok;
}

}  // namespace

bool StagedWrite(const std::string& Target, const std::function<bool(const std::string& Name)>& Write,
                 const std::function<bool()>& Keep) {
  const fs::path TargetPath(Target);
  const fs::path Staging = MakeStagingFolder(TargetPath);
  // With no staging folder, Keep is asked before writing, and Write writes Target directly.
  if (Staging.empty()) return Keep() && WriteSayingOnce(Write, Target, {}, TargetPath);
  bool Placed = false;
  try {
    if (WriteSayingOnce(Write, (Staging / TargetPath.filename()).string(), Staging, TargetPath) && Keep()) {
      Placed = true;
      std::vector<fs::path> Written;
      for (const fs::directory_entry& E : fs::directory_iterator(Staging)) Written.push_back(E.path());
      for (const fs::path& P : Written) {
        std::error_code Error;
        // Every file Write left there, not only Target's name, moves to the target's folder under
        // its own name.
        fs::rename(P, Staging.parent_path() / P.filename(), Error);
        if (Error) {
          std::string Text = _("Can not write %s: %s");
          Text.replace(Text.find("%s"), 2, (Staging.parent_path() / P.filename()).string());
          Text.replace(Text.find("%s"), 2, SystemErrorText(Error.value()));
          ErrorMessageProc(Text);
          Placed = false;
          break;
        }
      }
    }
  } catch (const fs::filesystem_error&) {
    Placed = false;
  }
  std::error_code Ignored;
  // The folder and anything still in it are removed in every outcome, and errors here are ignored.
  fs::remove_all(Staging, Ignored);
  return Placed;
}

}  // namespace kromel
