/*
 * Tests batch processing: the .lub preset format, how output names are built, the progress gauge,
 * and whole runs of TBatchRun over real pictures. Preset tests turn TBatchOptions into UTF-16LE
 * INI bytes and back with BatchPresetBytes, SaveBatchPreset, ReadBatchPreset and LoadBatchPreset,
 * and check the values a file's text gives, which files are refused and the messages the capture
 * sink collects. Run tests write small pictures into a temporary folder, fill Run.Files and
 * Run.Options, and call Run.Run with a context whose CompileLut returns an inverting LUT. They
 * then check the per-file states, the gauge, the overwrite questions the recording host answers,
 * and the files left on disk. TBatchRun and the host point at each other, and SetUp links them
 * before any run. Tests that need iconv, ffmpeg or exiftool skip when the program is absent, and
 * the JPEG quality check runs only when identify is found.
 */
#include "session/batch_run.h"

#include <gtest/gtest.h>

#include <FreeImage.h>

#include <deque>
#include <filesystem>
#include <functional>

#include "fileio/freeimage_io.h"
#include "fileio/image_files.h"
#include "fileio/image_save.h"
#include "fileio/damaged_pictures.h"
#include "fileio/tiff_fixtures.h"
#include "foundation/utf16.h"
#include "lut/lut_apply.h"
#include "lut/lut_file_cube.h"
#include "session_test_support.h"

namespace kromel {
namespace {

namespace fs = std::filesystem;
using testing::ProgramAvailable;
using testing::ReadText;
using testing::RunProgram;
using testing::WriteText;

// ---------------------------------------------------------------- .lub

std::string Lub(const std::string& Text) { return Utf16ToLEBytes(Utf8ToUtf16(Text)); }

// The eleven keys appear in this exact order with the window's values, and Resize and
// SubfoldersToPrefixes are not among them.
TEST(BatchPresetFile, WindowDefaultsWriteTheElevenKeysInOrderAsUtf16) {
  const std::string Bytes = BatchPresetBytes(TBatchOptions{});
  const std::string Text =
      "[Main]\nProcessFolder=0\nSubfolders=0\nFolder=\nSaveTo=0\nDestinationFolder=\n"
      "DestinationSubfolder=Processed\nSkipExisting=0\nTargetFormat=0\nAttachToFilename=0\n"
      "PrefixPostfix=Proc\nProcessByLUT=1\n";
  EXPECT_EQ(Bytes, Lub(Text));
  // No byte-order mark, no CR.
  ASSERT_GE(Bytes.size(), 2u);
  // The first UTF-16LE code unit is '[' followed by a zero high byte, so the text starts directly
  // with the section header.
  EXPECT_EQ(Bytes.substr(0, 2), std::string("[\0", 2));
  EXPECT_EQ(Bytes.find(std::string("\r\0", 2)), std::string::npos);
}

// iconv decodes the saved bytes on its own, which shows that the preset is real UTF-16LE and that
// Cyrillic and accented characters are encoded correctly.
TEST(BatchPresetFile, IconvReadsTheSavedFileAndANonAsciiFolderSurvives) {
  if (!ProgramAvailable("iconv")) GTEST_SKIP() << "iconv not found";
  testing::TTestTempDir Dir{"kromel_batch_lub"};
  TBatchOptions O;
  O.Folder = "/photos/Лето été";
  O.PrefixPostfix = "Ок";
  ASSERT_TRUE(SaveBatchPreset(O, Dir.File("a.lub")));
  // iconv's output is captured in out.txt and read back as UTF-8.
  ASSERT_EQ(RunProgram({"iconv", "-f", "UTF-16LE", "-t", "UTF-8", Dir.File("a.lub")}, Dir.File("out.txt")), 0);
  const std::string Out = ReadText(Dir.File("out.txt"));
  // rfind with position 0 returns 0 only when the text starts with this prefix.
  EXPECT_EQ(Out.rfind("[Main]\nProcessFolder=0\n", 0), 0u) << Out;
  EXPECT_NE(Out.find("\nFolder=/photos/Лето été\n"), std::string::npos) << Out;
  TBatchOptions Back;
  ASSERT_TRUE(LoadBatchPreset(Dir.File("a.lub"), Back));
  // Whole-struct equality also covers the non-ASCII PrefixPostfix.
  EXPECT_EQ(Back, O);
}

// Each case's text is read on top of an options object whose Resize is 2. The expected result is
// Missing with the case's own edits applied, so any key a case doesn't mention must take Missing's
// value.
TEST(BatchPresetFile, ReadingTable) {
  // What a file missing every key gives.
  TBatchOptions Missing;
  // These values differ from the window defaults: an absent ProcessFolder or SkipExisting reads as
  // true, and an absent DestinationSubfolder reads as empty instead of "Processed".
  Missing.ProcessFolder = true;
  Missing.Subfolders = false;
  Missing.DestinationSubfolder = "";
  Missing.SkipExisting = true;
  Missing.PrefixPostfix = "Proc";
  Missing.ProcessByLUT = true;
  struct TCase {
    const char* Text;
    std::function<void(TBatchOptions&)> Expect;  // changes from Missing
  };
  // As the cases show, "true" and "yes" read as false and "1x" reads as true. An empty value
  // counts as absent. Indexes outside 0..2, such as 7, -1 or 3, fall back to the default. Reading
  // stops at the first empty line, so the TargetFormat and PrefixPostfix after it are ignored.
  // Only trailing carriage returns are cut: "/in\t\r\r" keeps its tab and "a\rb" keeps its inner
  // CR.
  const TCase Cases[] = {
      {"[Main]\n", [](TBatchOptions&) {}},
      {"[Main]\nProcessFolder=true\nSkipExisting=yes\nProcessByLUT=0\n",
       [](TBatchOptions& O) { O.ProcessFolder = O.SkipExisting = O.ProcessByLUT = false; }},
      {"[Main]\nProcessFolder=\nSubfolders=1x\n", [](TBatchOptions& O) { O.Subfolders = true; }},
      {"[Main]\nSaveTo=x\nTargetFormat=2\nAttachToFilename=1\n",
       [](TBatchOptions& O) { O.TargetFormat = 2, O.AttachToFilename = 1; }},
      {"[Main]\nSaveTo=7\nTargetFormat=-1\nAttachToFilename=3\n", [](TBatchOptions&) {}},
      // Whole numbers however spelt.
      {"[Main]\nSaveTo=+1\nTargetFormat=2.0\nAttachToFilename= 2 \n",
       [](TBatchOptions& O) { O.SaveTo = 1, O.TargetFormat = 2, O.AttachToFilename = 2; }},
      {"[Main]\nSaveTo=2\n\nTargetFormat=1\nPrefixPostfix=Z\n", [](TBatchOptions& O) { O.SaveTo = 2; }},
      // Any order, any case of the key; another section is not read.
      {"[Other]\nSaveTo=1\n[Main]\nprefixpostfix=Pre\nFolder=/in\nsaveto=1\n",
       [](TBatchOptions& O) { O.PrefixPostfix = "Pre", O.Folder = "/in", O.SaveTo = 1; }},
      {"[Main]\r\nFolder=/in\r\nDestinationSubfolder=out\r\n",
       [](TBatchOptions& O) { O.Folder = "/in", O.DestinationSubfolder = "out"; }},
      // A value ends before its carriage returns (one ending in one would
      // not write back).
      {"[Main]\nFolder=/in\t\r\r\nPrefixPostfix=a\rb\r\n",
       [](TBatchOptions& O) { O.Folder = "/in\t", O.PrefixPostfix = "a\rb"; }},
  };
  // Each case starts from fresh options, so values from one case never leak into the next.
  for (const TCase& C : Cases) {
    TBatchOptions Read;
    Read.Resize = 2;  // not stored: kept
    // Every text here has a [Main] section, so the read is accepted even when every value in it is
    // rejected.
    EXPECT_TRUE(ReadBatchPreset(Lub(C.Text), Read));
    TBatchOptions Want = Missing;
    Want.Resize = 2;
    // Expect edits only the fields that the case's text changes.
    C.Expect(Want);
    EXPECT_EQ(Read, Want) << C.Text;
  }
}

// Mended: random bytes, a UTF-8 text or an INI file without "[Main]" was
// taken as a preset of all defaults without a word. It is refused with one
// message and the window keeps its options.
class BatchPresetMessages : public testing::TCaptureTest {
protected:
  // Each test gets its own temporary folder for the preset files it writes.
  testing::TTestTempDir Dir{"kromel_batch_lub"};
};

// Each case must return false, leave the options exactly as they were, and give one error naming
// the file, both from bytes and from a file on disk.
TEST_F(BatchPresetMessages, FileWithoutAMainSectionIsRefused) {
  std::string Random;
  // A fixed formula fills 300 bytes with values from 0 to 250, so the "random" input is the same
  // on every run.
  for (int I = 0; I < 300; ++I) Random += char((I * 7919 + 13) % 251);
  const struct {
    const char* Name;
    std::string Bytes;
  } Cases[] = {
      {"empty", ""},
      {"random bytes", Random},
      {"UTF-8 text", "[Main]\nSaveTo=1\n"},
      {"other section", Lub("[Other]\nSaveTo=1\n")},
      {"[Main] after the first empty line", Lub("\n[Main]\nSaveTo=1\n")},
      {"NUL bytes", std::string(64, '\0')},
  };
  TBatchOptions Options;
  Options.Folder = "/kept";
  Options.SaveTo = 2;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TBatchOptions Read = Options;
    // On refusal the target keeps /kept and SaveTo 2, so no partial read leaks into it.
    EXPECT_FALSE(ReadBatchPreset(C.Bytes, Read));
    EXPECT_EQ(Read, Options);
    const std::string Name = Dir.File("x.lub");
    // The same bytes go through LoadBatchPreset too, which also produces the message that names
    // the file.
    testing::WriteText(Name, C.Bytes);
    // Clearing the sink before each load makes the check see only this case's message.
    Sink.Clear();
    EXPECT_FALSE(LoadBatchPreset(Name, Read));
    EXPECT_EQ(Read, Options);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error: " + Name +
                                                        " is not a batch preset (it has no [Main] section); "
                                                        "nothing was loaded."});
  }
}

// Mended: an index spelt "1.9", "0x10", "1e999" or beyond the items read as
// the default without a word. The default is still used, and one message
// names each value.
TEST_F(BatchPresetMessages, IndexesThatAreNoWholeNumberOfTheItemsAreDefaultedAndNamed) {
  // Each bad SaveTo is replaced by its default of 0 while the other keys still load. A single
  // warning lists the key and its raw text, including an empty value, numbers beyond 32 or 64
  // bits, and the out-of-range 3 and -1.
  const std::string Name = Dir.File("x.lub");
  for (const char* Bad : {"1e999", "-inf", "nan", "1.9", "0x10", "abc", "-2147483649", "99999999999999999999",
                          "1.7e308", "3", "-1", ""}) {
    SCOPED_TRACE(Bad);
    testing::WriteText(Name, Lub(std::string("[Main]\nFolder=/in\nSaveTo=") + Bad + "\nTargetFormat=1\n"));
    TBatchOptions Read;
    // Starting from 2 shows that the loaded default 0 replaces the old value rather than keeping
    // it.
    Read.SaveTo = 2;
    Sink.Clear();
    // Bad values produce a warning but not a refusal, so the load still returns true.
    ASSERT_TRUE(LoadBatchPreset(Name, Read));
    EXPECT_EQ(Read.SaveTo, 0);
    EXPECT_EQ(Read.TargetFormat, 1);
    EXPECT_EQ(Read.Folder, "/in");
    EXPECT_EQ(Messages(), std::vector<std::string>{"Warning: values in the batch preset " + Name +
                                                        " are out of range or not whole numbers; their "
                                                        "defaults are used:\nSaveTo=" + Bad});
  }
  // A real preset missing keys loads silently with their defaults.
  testing::WriteText(Name, Lub("[Main]\nSaveTo=1\n"));
  // This file has a valid SaveTo and no other keys; the absent keys must produce no warning.
  TBatchOptions Read;
  Sink.Clear();
  ASSERT_TRUE(LoadBatchPreset(Name, Read));
  EXPECT_EQ(Read.SaveTo, 1);
  EXPECT_TRUE(Messages().empty());
}

// Every stored field is set away from its default, so a key that was dropped or mixed up on write
// or read would show as a difference.
TEST(BatchPresetFile, WriteThenReadGivesTheSameControls) {
  TBatchOptions O;
  O.ProcessFolder = true;
  O.Subfolders = true;
  O.Folder = "/in";
  O.SaveTo = 2;
  O.DestinationFolder = "/out";
  O.DestinationSubfolder = "Graded";
  O.SkipExisting = true;
  O.TargetFormat = 2;
  O.AttachToFilename = 2;
  O.PrefixPostfix = "_v2";
  O.ProcessByLUT = false;
  TBatchOptions Back;
  // The return value is ignored here; only the round-tripped options are compared.
  ReadBatchPreset(BatchPresetBytes(O), Back);
  EXPECT_EQ(Back, O);
  TBatchOptions Defaults;
  // Back is reused, so this also shows that every written key overwrites what the previous read
  // left in it.
  ReadBatchPreset(BatchPresetBytes(TBatchOptions{}), Back);
  EXPECT_EQ(Back, Defaults);
}

// ---------------------------------------------------------------- naming

TEST(BatchNaming, NamingTable) {
  // Set edits default options, and BatchNameOf on Source must give the folder below Folder with
  // slashes at both ends, the name without its last extension, and the full target path.
  struct TCase {
    std::function<void(TBatchOptions&)> Set;
    const char* Source;
    const char* Relative;
    const char* BaseName;
    const char* Dest;
  };
  // By the cases: SaveTo 0 writes beside the source, 1 into its DestinationSubfolder and 2 into
  // DestinationFolder; TargetFormat 0, 1 and 2 give .tif, .png and .jpg. AttachToFilename 2
  // appends the PrefixPostfix and 1 prepends it, and a .cr2 source also gets LogC. A trailing
  // slash on Folder or DestinationFolder never doubles. With prefixes, each subfolder becomes "_"
  // plus its name in front of the base name, so "/a/b/" plus "x" gives "_a_b_x".
  const TCase Cases[] = {
      {[](TBatchOptions& O) { O.AttachToFilename = 2; }, "/p/x.cr2", "", "x", "/p/xProcLogC.tif"},
      {[](TBatchOptions& O) { O.AttachToFilename = 1; }, "/p/x.cr2", "", "x", "/p/ProcLogCx.tif"},
      {[](TBatchOptions&) {}, "/p/x.cr2", "", "x", "/p/x.tif"},
      {[](TBatchOptions& O) { O.AttachToFilename = 2, O.TargetFormat = 2; }, "/p/x.y.jpg", "", "x.y",
       "/p/x.yProc.jpg"},
      {[](TBatchOptions& O) { O.SaveTo = 1, O.TargetFormat = 1; }, "/p/x.tif", "", "x",
       "/p/Processed/x.png"},
      {[](TBatchOptions& O) { O.SaveTo = 2, O.DestinationFolder = "/out"; }, "/p/x.jpg", "", "x",
       "/out/x.tif"},
      // A folder run repeats the tree under the destination...
      {[](TBatchOptions& O) { O.ProcessFolder = O.Subfolders = true, O.Folder = "/in", O.SaveTo = 2,
                              O.DestinationFolder = "/out/"; },
       "/in/a/b/x.jpg", "/a/b/", "x", "/out/a/b/x.tif"},
      {[](TBatchOptions& O) { O.ProcessFolder = O.Subfolders = true, O.Folder = "/in/", O.SaveTo = 1; },
       "/in/a/b/x.jpg", "/a/b/", "x", "/in/Processed/a/b/x.tif"},
      // ...or folds it into the names.
      {[](TBatchOptions& O) { O.ProcessFolder = O.Subfolders = O.SubfoldersToPrefixes = true,
                              O.Folder = "/in", O.SaveTo = 2, O.DestinationFolder = "/out"; },
       "/in/a/b/x.jpg", "/a/b/", "_a_b_x", "/out/_a_b_x.tif"},
      // Prefixes need Subfolders.
      {[](TBatchOptions& O) { O.ProcessFolder = O.SubfoldersToPrefixes = true, O.Folder = "/in",
                              O.SaveTo = 2, O.DestinationFolder = "/out"; },
       "/in/a/b/x.jpg", "/a/b/", "x", "/out/a/b/x.tif"},
      {[](TBatchOptions& O) { O.ProcessFolder = O.Subfolders = O.SubfoldersToPrefixes = true,
                              O.Folder = "/in"; },
       "/in/x.jpg", "", "x", "/in/x.tif"},
  };
  // Options start at their defaults for each case, so only the edits made by Set apply.
  for (const TCase& C : Cases) {
    TBatchOptions O;
    C.Set(O);
    const TBatchName N = BatchNameOf(O, C.Source);
    EXPECT_EQ(N.Relative, C.Relative) << C.Source << " -> " << C.Dest;
    EXPECT_EQ(N.BaseName, C.BaseName) << C.Dest;
    EXPECT_EQ(N.Dest, C.Dest);
  }
}

// The percent is Index*100/Count with integer division, so 1 of 3 gives 33 and 2 of 3 gives 66.
// Since Index stays below Count, 100 is never reached, and a count of 0 gives 0 without dividing.
TEST(BatchNaming, GaugeShowsIndexTimesHundredDivCountNeverHundred) {
  EXPECT_EQ(BatchGauge(0, 3), 0);
  EXPECT_EQ(BatchGauge(1, 3), 33);
  EXPECT_EQ(BatchGauge(2, 3), 66);
  EXPECT_EQ(BatchGauge(0, 1), 0);
  EXPECT_EQ(BatchGauge(0, 0), 0);
}

// ---------------------------------------------------------------- runs

// A host that records and answers from a script.
class TRecordingHost : public TBatchHost {
 public:
  // Answers are used first-in first-out; once they run out, every further question is answered
  // Cancel.
  std::deque<TOverwriteAnswer> Answers;
  // Each destination the run asked about, in the order it asked.
  std::vector<std::string> Asked;
  // The percent passed at each file's start, one entry per file begun.
  std::vector<int32_t> Gauge;
  // Back pointer to the run, used by the pausing host to release a pause from inside WaitUntil.
  TBatchRun* Run = nullptr;
  // Optional hook called with the file index after its percent is recorded, so a test can abort or
  // pause mid-run.
  std::function<void(int32_t)> OnFile;
  void FileStarted(int32_t Index, int32_t Percent) override {
    Gauge.push_back(Percent);
    if (OnFile) OnFile(Index);
  }
  TOverwriteAnswer AskOverwrite(const std::string& Dest) override {
    Asked.push_back(Dest);
    if (Answers.empty()) return TOverwriteAnswer::Cancel;
    const TOverwriteAnswer A = Answers.front();
    Answers.pop_front();
    return A;
  }
};

// A LUT that inverts: easy to see in every output.
std::unique_ptr<T3DLUTWithStatistics> InvertLut() {
  // A 17-point lattice in which each output channel is 1 minus its own input coordinate. For
  // example, R=16 gives 1-16/16 = 0.
  auto L = std::make_unique<T3DLUTWithStatistics>();
  const int32_t N = 17;
  L->SetSize(N);
  for (int32_t B = 0; B < N; ++B)
    for (int32_t G = 0; G < N; ++G)
      for (int32_t R = 0; R < N; ++R) {
        // R varies fastest, then G, then B; the 64-bit product keeps the flat index from
        // overflowing for large sizes.
        const int64_t I = R + int64_t(N) * (G + int64_t(N) * B);
        L->R[I] = 1.0f - R / float(N - 1);
        L->G[I] = 1.0f - G / float(N - 1);
        L->B[I] = 1.0f - B / float(N - 1);
      }
  return L;
}

class BatchRunTest : public session_test::SessionTest {
 public:
  using SessionTest::File;
  // The run reports to the host and the host can reach the run, so both links must exist before
  // any test calls Run.
  void SetUp() override {
    SessionTest::SetUp();
    Run.Host = &Host;
    Host.Run = &Run;
  }
  // CompileLut ignores the job scope and returns whatever Make builds. A Make that returns null
  // makes the compile fail, which is how a LUT that cannot be compiled is tested.
  TBatchContext Context(std::function<std::unique_ptr<T3DLUTWithStatistics>()> Make = InvertLut) {
    TBatchContext C;
    C.CompileLut = [Make](TJobScope&) { return Make(); };
    return C;
  }
  // A small 8-bit picture: a red-to-blue ramp.
  std::string Picture(const std::string& Name, int W = 24, int H = 16) {
    // Parent folders are created first, so names like "f1/a.png" or "in/sub/b.jpg" work.
    const std::string F = File(Name);
    fs::create_directories(fs::path(F).parent_path());
    TImage32 I;
    I.Alloc(W, H);
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < W; ++X) I.Pixels[Y * W + X].Value = 0xFF000000u | uint32_t(X * 10) << 16 | uint32_t(Y * 15);
    EXPECT_TRUE(SaveImage32ToFile(I, F));
    I.Dispose();
    return F;
  }
  std::vector<std::string> States() const {
    std::vector<std::string> S;
    // Each run line begins with its file's path, so the text after that prefix is the state, such
    // as " processed."; a file never reached has an empty state. The minimum guards against the
    // two lists having different lengths.
    for (size_t I = 0; I < std::min(Run.Lines.size(), Run.Files.size()); ++I) S.push_back(Run.Lines[I].substr(Run.Files[I].size()));
    return S;
  }
  TBatchRun Run;
  TRecordingHost Host;
};

TEST_F(BatchRunTest, ProcessesAListIntoASubfolderAndTheGaugeNeverReachesHundred) {
  Run.Files = {Picture("a.png"), Picture("b.jpg"), Picture("c.tif")};
  Run.Options.SaveTo = 1;
  EXPECT_TRUE(Run.Run(Context()));
  // All three formats, including a .tif source, go to Processed as .tif because SaveTo 1 uses the
  // default DestinationSubfolder.
  EXPECT_EQ(States(), std::vector<std::string>(3, " processed."));
  // Three files give 0, 33 and 66, so the gauge is shown before each file and not after the last.
  EXPECT_EQ(Host.Gauge, (std::vector<int32_t>{0, 33, 66}));
  for (const char* N : {"a.tif", "b.tif", "c.tif"}) {
    TImage32 Out;
    ASSERT_TRUE(LoadImage32FromFile(Out, File(std::string("Processed/") + N))) << N;
    // Inverted: the first pixel (black) became white (near it for JPEG).
    for (int Shift : {0, 8, 16}) EXPECT_GE((Out.Pixels[0].Value >> Shift) & 0xFF, 0xF0u) << N;
    Out.Dispose();
  }
  EXPECT_TRUE(Silent()) << ::testing::PrintToString(Messages());
  // Nothing left beside the outputs (no staging folder).
  int Count = 0;
  // A folder adds 100, so any subfolder left behind breaks the expected count of 3.
  for (const auto& E : fs::directory_iterator(File("Processed"))) Count += E.is_regular_file() ? 1 : 100;
  EXPECT_EQ(Count, 3);
}

TEST_F(BatchRunTest, OverwriteQuestions) {
  Run.Files = {Picture("a.png"), Picture("b.png"), Picture("c.png")};
  Run.Options.SaveTo = 1;
  // The first run writes into an empty Processed folder, so there is nothing to ask about.
  ASSERT_TRUE(Run.Run(Context()));
  ASSERT_TRUE(Host.Asked.empty());
  // "Yes to All" answers the rest of the run.
  Host.Answers = {TOverwriteAnswer::YesToAll};
  // Only a.tif is asked about; after YesToAll, b.tif and c.tif are overwritten silently.
  EXPECT_TRUE(Run.Run(Context()));
  EXPECT_EQ(Host.Asked, std::vector<std::string>{File("Processed/a.tif")});
  EXPECT_EQ(States(), std::vector<std::string>(3, " processed."));
  // A new run asks again; No skips, Yes goes on, Cancel stops.
  Host.Asked.clear();
  // The answers go to a, b and c in order: a is skipped, b is overwritten, and Cancel stops the
  // run at c.
  Host.Answers = {TOverwriteAnswer::No, TOverwriteAnswer::Yes, TOverwriteAnswer::Cancel};
  const auto Before = fs::last_write_time(File("Processed/c.tif"));
  // A canceled run returns false, sets AbortRequested and leaves c.tif untouched, as its unchanged
  // write time shows.
  EXPECT_FALSE(Run.Run(Context()));
  EXPECT_EQ(Host.Asked.size(), 3u);
  EXPECT_EQ(States(), (std::vector<std::string>{" exists, skipped.", " processed.", " exists, canceled."}));
  EXPECT_TRUE(Run.AbortRequested);
  EXPECT_EQ(fs::last_write_time(File("Processed/c.tif")), Before);
  // Skip existing asks nothing.
  Host.Asked.clear();
  // With SkipExisting, every existing output is skipped before any question, so the Cancel default
  // of an empty answer list never comes into play.
  Run.Options.SkipExisting = true;
  EXPECT_TRUE(Run.Run(Context()));
  EXPECT_TRUE(Host.Asked.empty());
  EXPECT_EQ(States(), std::vector<std::string>(3, " exists, skipped."));
  EXPECT_TRUE(Silent()) << ::testing::PrintToString(Messages());
}

TEST_F(BatchRunTest, NeverWritesOverASource) {
  // Same folder, original name, TIFF: a TIFF source would be its own target.
  const std::string Tif = Picture("a.tif");
  const std::string Png = Picture("b.png");
  // "b.tif" would be written over another source of the list.
  const std::string Other = Picture("b.tif");
  const std::string Bytes = ReadText(Tif);
  // With default options a.tif targets itself, b.png targets b.tif, which is another source in the
  // list, and b.tif targets itself. All three are skipped without a question, even though YesToAll
  // is ready.
  Run.Files = {Tif, Png, Other};
  Host.Answers = {TOverwriteAnswer::YesToAll};
  // Skipping a file to protect a source is not a failure, so the run still returns true.
  EXPECT_TRUE(Run.Run(Context()));
  EXPECT_EQ(States(), (std::vector<std::string>{" would overwrite its source, skipped.",
                                                " would overwrite its source, skipped.",
                                                " would overwrite its source, skipped."}));
  EXPECT_TRUE(Host.Asked.empty());
  EXPECT_EQ(ReadText(Tif), Bytes);
  // An empty subfolder name (a ".lub"'s default) is the same folder.
  Run.Files = {Tif};
  Run.Options.SaveTo = 1;
  // SaveTo 1 with an empty subfolder resolves to the source's own folder, so the .tif source would
  // be its own target again.
  Run.Options.DestinationSubfolder = "";
  EXPECT_TRUE(Run.Run(Context()));
  EXPECT_EQ(States(), std::vector<std::string>{" would overwrite its source, skipped."});
  EXPECT_EQ(ReadText(Tif), Bytes);
  EXPECT_TRUE(Silent());
}

TEST_F(BatchRunTest, EachFailureIsOneMessageAndEndsTheRun) {
  // Each case prepares one failure. The run must return false and give exactly one message
  // starting with Message, and later files keep empty states because the run ends at the failure.
  struct TCase {
    const char* Name;
    std::function<void(BatchRunTest&)> Set;
    const char* Message;  // the start of the one message
    std::vector<std::string> States;
  };
  // A vanished file or a corrupt picture fails on reaching it, after earlier files are done. A
  // destination that cannot be made fails on the first file.
  const TCase Cases[] = {
      {"no source folder", [](BatchRunTest& T) { T.Run.Options.ProcessFolder = true; },
       "Error: Source folder is not chosen. Nothing to process", {}},
      {"vanished file",
       [](BatchRunTest& T) {
         // The middle path is never written, so the run meets a missing file after processing the
         // first one.
         T.Run.Files = {T.Picture("f1/a.png"), T.File("f1/gone.png"), T.Picture("f1/c.png")};
       },
       "File not found: ", {" processed.", "", ""}},
      {"uncreatable destination",
       [](BatchRunTest& T) {
         T.Run.Files = {T.Picture("f2/a.png"), T.Picture("f2/b.png")};
         // A plain file named "plain" stands where the destination's parent folder must go, so the
         // directory cannot be created.
         WriteText(T.File("f2/plain"), "x");
         T.Run.Options.SaveTo = 2;
         T.Run.Options.DestinationFolder = T.File("f2/plain/out");
       },
       "Failed to create directory: ", {" failed.", ""}},
      {"unwritable destination",
       [](BatchRunTest& T) {
         T.Run.Files = {T.Picture("f3/a.png"), T.Picture("f3/b.png")};
         // A folder in the way of the target (a read-only folder does not
         // stop every user).
         fs::create_directories(T.File("f3/a.tif"));
         // A folder at the target path is not treated as an existing output to skip; the save is
         // tried and fails.
         T.Run.Options.SkipExisting = true;
       },
       "Kromel Pro Batch error: Failed to save ", {" failed.", ""}},
      {"corrupt image",
       [](BatchRunTest& T) {
         T.Run.Files = {T.Picture("f4/a.png"), T.File("f4/b.jpg"), T.Picture("f4/c.png")};
         // The content is not a valid picture, so loading fails on the second file after the first
         // is done.
         WriteText(T.File("f4/b.jpg"), "\xFF\xD8\xFF not a picture");
       },
       "Failed to load image: ", {" processed.", " failed.", ""}},
      {"one-pixel image", [](BatchRunTest& T) { T.Run.Files = {T.Picture("f5/a.png", 1, 1)}; },
       "Failed to load image: ", {" failed."}},
      {"LUT entry without an image",
       [](BatchRunTest& T) {
         fs::create_directories(T.File("f6"));
         WriteText(T.File("f6/look.cube"), "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n");
         T.Run.Files = {T.File("f6/look.cube")};
       },
       "Can not batch process LUT because you didn't load any image.", {" failed."}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Run.Files.clear();
    // Options and messages are reset for each case, so one case's settings or message never count
    // in the next.
    Run.Options = TBatchOptions{};
    ClearMessages();
    C.Set(*this);
    EXPECT_FALSE(Run.Run(Context()));
    ASSERT_EQ(Messages().size(), 1u) << ::testing::PrintToString(Messages());
    EXPECT_EQ(Messages()[0].rfind(C.Message, 0), 0u) << Messages()[0];
    EXPECT_EQ(States(), C.States);
  }
  // The vanished file's message names it and says the batch ended.
  ClearMessages();
  Run.Options = TBatchOptions{};
  Run.Files = {File("f1/gone.png")};
  EXPECT_FALSE(Run.Run(Context()));
  // The whole message is checked: the path, a newline, then "Batch canceled".
  EXPECT_EQ(Messages(), std::vector<std::string>{"File not found: " + File("f1/gone.png") + "\nBatch canceled"});
  // A TIFF whose strip does not hold the rows it declares names itself and why.
  ClearMessages();
  const std::string Tall = File("f7/tall.tiff");
  fs::create_directories(File("f7"));
  // The fixture's TIFF declares 65535 rows that its data does not hold; the load error states that
  // count and no output file is created.
  testing::WriteBytes(Tall, fileio_test::StripTiff(65535));
  Run.Files = {Tall};
  EXPECT_FALSE(Run.Run(Context()));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Failed to load image: " + Tall +
                                                 ": the picture's strips or tiles do not hold the 65535 rows its "
                                                 "header declares"});
  EXPECT_FALSE(fs::exists(File("f7/tall.tif")));
}

TEST_F(BatchRunTest, ALutThatCannotBeCompiledStopsBeforeTheFirstFile) {
  Run.Files = {Picture("a.png"), Picture("b.png")};
  Run.Options.SaveTo = 1;
  // The null LUT is caught before any file starts: one message, no Processed folder and no gauge
  // entry.
  EXPECT_FALSE(Run.Run(Context([] { return std::unique_ptr<T3DLUTWithStatistics>(); })));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].rfind("The grading could not be compiled into a LUT. Batch canceled", 0), 0u);
  EXPECT_FALSE(fs::exists(File("Processed")));
  EXPECT_TRUE(Host.Gauge.empty());
  // Without the LUT step nothing needs compiling.
  ClearMessages();
  // With ProcessByLUT off, CompileLut returning null does no harm because the run never calls it.
  Run.Options.ProcessByLUT = false;
  EXPECT_TRUE(Run.Run(Context([] { return std::unique_ptr<T3DLUTWithStatistics>(); })));
  EXPECT_TRUE(fs::exists(File("Processed/a.tif")));
  EXPECT_TRUE(Silent());
}

TEST_F(BatchRunTest, AbortAndPauseTakeEffectBetweenFiles) {
  Run.Files = {Picture("a.png"), Picture("b.png"), Picture("c.png")};
  Run.Options.SaveTo = 1;
  // Abort during the second file: it is finished, the third is not begun.
  Host.OnFile = [this](int32_t I) {
    if (I == 1) Run.AbortRequested = true;
  };
  // An aborted run returns false.
  EXPECT_FALSE(Run.Run(Context()));
  EXPECT_EQ(States(), (std::vector<std::string>{" processed.", " processed.", ""}));
  EXPECT_FALSE(fs::exists(File("Processed/c.tif")));
  // Pause holds the run before the next file until released; a new run
  // begins unpaused.
  struct TPausingHost : TRecordingHost {
    int Waits = 0;
    // WaitUntil receives the run's resume condition. It is false while paused; this host clears
    // the pause itself and checks that the condition then holds.
    void WaitUntil(const std::function<bool()>& Done) override {
      ++Waits;
      EXPECT_FALSE(Done());
      Run->Paused = false;
      EXPECT_TRUE(Done());
    }
  } Pausing;
  Pausing.Run = &Run;
  // Outputs from the aborted run exist already, so one YesToAll answers every overwrite question.
  Pausing.Answers = {TOverwriteAnswer::YesToAll};
  Pausing.OnFile = [&](int32_t I) {
    if (I == 0) Run.Paused = true;
  };
  Run.Host = &Pausing;
  // Paused is set before the run to show that a run clears it on start. Only the pause set during
  // file 0 causes a wait, so Waits is exactly 1.
  Run.Paused = true;
  EXPECT_TRUE(Run.Run(Context()));
  EXPECT_EQ(Pausing.Waits, 1);
  EXPECT_EQ(States(), std::vector<std::string>(3, " processed."));
  EXPECT_TRUE(Silent());
}

TEST_F(BatchRunTest, AFolderRunSkipsItsOwnOutputsInsideTheTree) {
  Picture("in/a.png");
  Picture("in/sub/b.jpg");
  WriteText(File("in/notes.txt"), "not a picture");
  Run.Options.ProcessFolder = true;
  Run.Options.Subfolders = true;
  Run.Options.Folder = File("in");
  Run.Options.SaveTo = 1;
  Run.Options.SkipExisting = true;
  // A folder run rebuilds Files from the listing; this hand-made entry must vanish, and notes.txt
  // is not listed because it is not a picture.
  Run.Files = {"/hand/made.png"};  // replaced by the listing
  ASSERT_TRUE(Run.Run(Context()));
  ASSERT_EQ(Run.Files.size(), 2u);
  EXPECT_TRUE(fs::exists(File("in/Processed/a.tif")));
  EXPECT_TRUE(fs::exists(File("in/Processed/sub/b.tif")));
  // The next run lists the same two, not its own outputs.
  ASSERT_TRUE(Run.Run(Context()));
  EXPECT_EQ(Run.Files.size(), 2u);
  EXPECT_EQ(States(), std::vector<std::string>(2, " exists, skipped."));
  // Prefixes put everything in one folder.
  Run.Options.SubfoldersToPrefixes = true;
  Run.Options.SaveTo = 2;
  Run.Options.DestinationFolder = File("flat");
  ASSERT_TRUE(Run.Run(Context()));
  // A file directly in the folder may come out with or without a leading underscore; the test
  // accepts either.
  EXPECT_TRUE(fs::exists(File("flat/_a.tif")) || fs::exists(File("flat/a.tif")));
  EXPECT_TRUE(fs::exists(File("flat/_sub_b.tif")));
}

TEST_F(BatchRunTest, AFolderNamedWithSemicolonsOrWildcardsListsItsOwnPictures) {
  // Semicolons, '*' and '?' in folder names are taken literally: each folder lists its own two
  // pictures, and a folder named like a picture is left out.
  for (const char* Name : {"Shoot; day 1", "best*", "take?"}) {
    SCOPED_TRACE(Name);
    const std::string Folder = File(Name);
    Picture(std::string(Name) + "/a.png");
    Picture(std::string(Name) + "/sub;2/b.jpg");
    fs::create_directories(Folder + "/folder.png");  // no picture
    Run.Options.Folder = Folder;
    Run.Options.Subfolders = true;
    // Listing is checked directly through ListBatchFolder, and the expected order puts the
    // subfolder's file first.
    EXPECT_EQ(ListBatchFolder(Run.Options),
              (std::vector<std::string>{Folder + "/sub;2/b.jpg", Folder + "/a.png"}));
  }
}

TEST_F(BatchRunTest, ResizeHalvesAndQuartersAndJpegQualitiesReachTheFile) {
  const std::string Src = Picture("big.png", 80, 40);
  Run.Files = {Src};
  Run.Options.SaveTo = 2;
  Run.Options.TargetFormat = 2;
  Run.Options.ProcessByLUT = false;
  // JPEGQuality is an item index from 0 to 3; these are the qualities that identify must read back
  // for each item.
  const int Qualities[4] = {50, 75, 95, 100};
  for (int Item = 0; Item < 4; ++Item) {
    TBatchContext C = Context();
    C.Prefs.JPEGQuality = Item;
    // Items 0, 1, 2 and 3 give Resize 0, 1, 2 and 0, so the 80x40 picture comes out at 80x40,
    // 40x20, 20x10 and 80x40 again.
    Run.Options.Resize = Item % 3;
    Run.Options.DestinationFolder = File("q" + std::to_string(Item));
    ASSERT_TRUE(Run.Run(std::move(C)));
    const std::string Out = File("q" + std::to_string(Item) + "/big.jpg");
    TFreeImageSource F;
    ASSERT_TRUE(F.OpenFile(Out));
    TFreeBitmapPtr B = F.Load(Out);
    ASSERT_TRUE(B);
    EXPECT_EQ(FreeImage_GetWidth(B.get()), 80u >> (Item % 3));
    EXPECT_EQ(FreeImage_GetHeight(B.get()), 40u >> (Item % 3));
    // 24 bits means the JPEG holds plain RGB with no alpha.
    EXPECT_EQ(FreeImage_GetBPP(B.get()), 24u);
    if (ProgramAvailable("identify")) {
      ASSERT_EQ(RunProgram({"identify", "-format", "%Q", Out}, File("q.txt")), 0);
      EXPECT_EQ(ReadText(File("q.txt")), std::to_string(Qualities[Item]));
    }
  }
}

TEST_F(BatchRunTest, PngAndTiffKeepAlphaAndSixteenBits) {
  TImage64 I = session_test::PhotoLike(40, 30);
  // Row 0 of the image gets alpha 1000 while the rest stays fully opaque.
  for (int32_t X = 0; X < 40; ++X) I.Pixels[X].A = 1000;  // a transparent top row
  TImageSaveOptions Keep;
  ASSERT_TRUE(SaveImage64ToFileAs(I, File("alpha.png"), EmptyICCProfile(), Keep));
  I.Dispose();
  Run.Files = {File("alpha.png")};
  Run.Options.SaveTo = 1;
  // Format 0 writes TIFF and 1 writes PNG; both must stay 16-bit RGBA after grading.
  for (int Format : {0, 1}) {
    Run.Options.TargetFormat = Format;
    ASSERT_TRUE(Run.Run(Context()));
    const std::string Out = File(Format == 0 ? "Processed/alpha.tif" : "Processed/alpha.png");
    TFreeImageSource F;
    ASSERT_TRUE(F.OpenFile(Out));
    TFreeBitmapPtr B = F.Load(Out);
    ASSERT_TRUE(B);
    EXPECT_EQ(FreeImage_GetImageType(B.get()), FIT_RGBA16) << Out;
    // FreeImage stores scanlines bottom-up, so scanline 29 is the image's top row and scanline 0
    // its bottom.
    const auto* Top = reinterpret_cast<const FIRGBA16*>(FreeImage_GetScanLine(B.get(), 29));
    const auto* Bottom = reinterpret_cast<const FIRGBA16*>(FreeImage_GetScanLine(B.get(), 0));
    EXPECT_EQ(Top[5].alpha, 1000) << Out;
    EXPECT_EQ(Bottom[5].alpha, 65535) << Out;
  }
}

// A 16-bit TIFF graded by the session's own LUT agrees with ffmpeg's lut3d
// over the cube the session exports.
TEST_F(BatchRunTest, SixteenBitTiffAgreesWithFfmpegLut3dThroughTheExportedCube) {
  if (!ProgramAvailable("ffmpeg")) GTEST_SKIP() << "ffmpeg not found";
  // The session is made non-trivial, its LUT is compiled at export size and saved as a cube, and
  // BatchContextOf builds the batch context from the same session.
  TKromelSession S{nullptr, nullptr, 33};
  S.Show();
  session_test::MakeNonTrivial(S);
  TImage64 I = session_test::PhotoLike(64, 48);
  ASSERT_TRUE(SaveImage64ToFile(I, File("photo.tif"), EmptyICCProfile()));
  I.Dispose();
  auto Lut = S.CompileLut(S.GetExportLutSize(), false);
  ASSERT_TRUE(Lut);
  ASSERT_TRUE(Save3dLutCube(*Lut, File("grade.cube"), nullptr, "Kromel Pro", ""));
  TBatchContext C;
  ASSERT_TRUE(BatchContextOf(S, C));
  Run.Files = {File("photo.tif")};
  Run.Options.SaveTo = 1;
  ASSERT_TRUE(Run.Run(std::move(C)));
  // The session is closed only after the batch run that uses a context built from it.
  S.Close();
  // ffmpeg applies the exported cube to the same source in 16-bit RGB with tetrahedral
  // interpolation.
  ASSERT_EQ(RunProgram({"ffmpeg", "-y", "-loglevel", "error", "-i", File("photo.tif"), "-vf",
                        "format=rgb48,lut3d=file=" + File("grade.cube") + ":interp=tetrahedral",
                        "-pix_fmt", "rgb48le", File("ffmpeg.tif")},
                       File("ffmpeg.txt")),
            0)
      << ReadText(File("ffmpeg.txt"));
  TImage64 Ours, Theirs;
  ASSERT_TRUE(LoadImage64FromFile(Ours, File("Processed/photo.tif"), false, 1.0f));
  ASSERT_TRUE(LoadImage64FromFile(Theirs, File("ffmpeg.tif"), false, 1.0f));
  TFreeImageSource F;
  ASSERT_TRUE(F.OpenFile(File("Processed/photo.tif")));
  // At least 48 bits per pixel confirms that the output kept 16 bits per channel.
  EXPECT_GE(FreeImage_GetBPP(F.Load("").get()), 48u);
  ASSERT_EQ(Ours.Width, Theirs.Width);
  int Worst = 0, Moved = 0;
  TImage64 Src;
  ASSERT_TRUE(LoadImage64FromFile(Src, File("photo.tif"), false, 1.0f));
  for (int32_t Y = 0; Y < Ours.Height; ++Y)
    for (int32_t X = 0; X < Ours.Width; ++X)
      for (const auto Ch : {&TPixel64::R, &TPixel64::G, &TPixel64::B}) {
        Worst = std::max(Worst, std::abs(int(Ours.Row(Y)[X].*Ch) - int(Theirs.Row(Y)[X].*Ch)));
        // Moved counts channel values that differ from the source by more than 512.
        Moved += std::abs(int(Ours.Row(Y)[X].*Ch) - int(Src.Row(Y)[X].*Ch)) > 512;
      }
  // The two gradings must agree within one 16-bit code value.
  EXPECT_LE(Worst, 1) << "16-bit code values";
  // More moved channel values than there are pixels shows that the grade really changed the
  // picture, so the agreement is not trivial.
  EXPECT_GT(Moved, Ours.Width * Ours.Height);
}

// A RAW file comes out LogC (its name says so) with the profile its colour
// item names, as exiftool reads it (iccdump reads no version 4 profiles).
TEST_F(BatchRunTest, RawComesOutLogCWithTheProfileOfItsColourItem) {
  if (!ProgramAvailable("exiftool")) GTEST_SKIP() << "exiftool not found";
  // The DNG comes from a built-in fixture, so no sample file is needed.
  testing::WriteBytes(File("shot.dng"), fileio_test::MakeTestDng(fileio_test::TDngFixture{}));
  Run.Files = {File("shot.dng")};
  Run.Options.SaveTo = 1;
  // AttachToFilename 2 with a RAW source gives the ProcLogC suffix on shot.
  Run.Options.AttachToFilename = 2;
  Run.Options.ProcessByLUT = false;
  const struct {
    int32_t Item;
    const char* Name;
  } Items[] = {{0, "sRGB"}, {4, "AdobeRGB"}, {2, "ProPhoto"}};
  for (const auto& It : Items) {
    TBatchContext C = Context();
    C.Prefs.LibRawColor = It.Item;
    // From the second pass on, the output already exists, so one Yes lets each pass overwrite it.
    Host.Answers = {TOverwriteAnswer::Yes};
    ASSERT_TRUE(Run.Run(std::move(C))) << ::testing::PrintToString(Messages());
    const std::string Out = File("Processed/shotProcLogC.tif");
    ASSERT_TRUE(fs::exists(Out));
    ASSERT_EQ(RunProgram({"exiftool", "-s3", "-ICC_Profile:ProfileDescription", "-BitsPerSample", Out},
                         File("desc.txt")),
              0);
    const std::string Desc = ReadText(File("desc.txt"));
    EXPECT_NE(Desc.find(It.Name), std::string::npos) << Desc;
    // exiftool prints BitsPerSample as "16 16 16" for a 16-bit RGB TIFF.
    EXPECT_NE(Desc.find("16 16 16"), std::string::npos) << Desc;
  }
  EXPECT_TRUE(Silent()) << ::testing::PrintToString(Messages());
}

}  // namespace
}  // namespace kromel
