/*
 * Tests the file helpers of foundation/files.h against real entries in a per-test temporary
 * folder. It covers saves that leave the previous file intact when they fail, and whole-file reads
 * that refuse anything that is not a regular file. It also covers folder creation, renaming,
 * deleting, moving to the trash and launching a program. Failures are checked through Report,
 * which appends to one shared static list that SetUp clears, and through LastWriteError and
 * LastReadFailure. Some cases lower a file size limit or strip folder permissions for the length
 * of a scope.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/date_time.h"
#include "foundation/files.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "support/test_support.h"

using namespace kromel;
namespace fs = std::filesystem;

namespace {

using kromel::testing::ReadText;
using kromel::testing::WriteText;

// A function-local static gives the plain function Report a place to store texts, so it can be
// passed as the error callback; the list outlives each test, so SetUp must clear it.
std::vector<std::string>& Reports() {
  static std::vector<std::string> R;
  return R;
}
// Each failure text is appended in call order, so a test can compare the whole vector and prove
// exactly one report was made.
void Report(const std::string& Text) { Reports().push_back(Text); }

using kromel::testing::TFileSizeLimit;

class FilesTest : public ::testing::Test {
protected:
  void SetUp() override { Reports().clear(); }
  // FailedSaveLeavesThePreviousFile leaves Dir read-and-search only while it runs; adding
  // owner_all back, without replacing other bits, lets the temporary folder be emptied even if a
  // check stopped the test early.
  void TearDown() override { fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::add); }
  // Entries of Dir other than the given ones (left-over temporary files).
  std::vector<std::string> Others(const std::vector<std::string>& Known) {
    std::vector<std::string> R;
    for (const auto& E : fs::directory_iterator(Dir)) {
      std::string N = E.path().filename().string();
      if (std::find(Known.begin(), Known.end(), N) == Known.end()) R.push_back(N);
    }
    return R;
  }
  kromel::testing::TTestTempDir Temp{"kromel_files"};
  // Dir is declared after Temp, so it is initialized from the folder Temp has already made.
  fs::path Dir = Temp.Path;
};

}  // namespace

TEST_F(FilesTest, SaveStringToFileWritesExactBytes) {
  fs::path F = Dir / "a.cube";
  // An empty text still creates the file, with zero length.
  ASSERT_TRUE(SaveStringToFile(F.string(), "", Report));
  EXPECT_TRUE(fs::exists(F));
  EXPECT_EQ(fs::file_size(F), 0u);
  // The length 15 is given so the embedded NUL and the two bytes after it are kept; the \r\n pair
  // checks that nothing is translated on writing.
  const std::string Text("line 1\r\nline\0 2", 15);
  ASSERT_TRUE(SaveStringToFile(F.string(), Text, Report));
  EXPECT_EQ(ReadText(F), Text);
  EXPECT_TRUE(Reports().empty());
  EXPECT_TRUE(Others({"a.cube"}).empty());

  // A null callback is accepted.
  ASSERT_TRUE(SaveStringToFile(F.string(), "x", nullptr));
  EXPECT_EQ(ReadText(F), "x");
}

TEST_F(FilesTest, SaveKeepsModeAndFollowsLinks) {
  fs::path F = Dir / "p.txt";
  WriteText(F, "old");
  // The mode is set to 0640 before the save; masking st_mode with 07777 afterwards compares only
  // permission and special bits, showing that the replacement keeps the old mode.
  ASSERT_EQ(chmod(F.c_str(), 0640), 0);
  ASSERT_TRUE(SaveStringToFile(F.string(), "new"));
  struct stat St;
  ASSERT_EQ(stat(F.c_str(), &St), 0);
  EXPECT_EQ(St.st_mode & 07777, 0640u);

  fs::path Link = Dir / "link.txt";
  fs::create_symlink(F, Link);
  // Saving through a symlink writes the file it points to, and the link stays a link instead of
  // being replaced by a regular file.
  ASSERT_TRUE(SaveStringToFile(Link.string(), "via link"));
  EXPECT_TRUE(fs::is_symlink(Link));
  EXPECT_EQ(ReadText(F), "via link");

  // A folder as the target fails at the create step, and the reason is the system's error text.
  EXPECT_FALSE(SaveStringToFile(Dir.string(), "a folder", Report));
  EXPECT_EQ(Reports(), (std::vector<std::string>{"Failed to create file " + Dir.string() + ": Is a directory"}));
}

// Only regular files go through temporary-and-rename: a named pipe (or a
// link to one) is refused and stays a pipe.
TEST_F(FilesTest, SaveOntoANamedPipeIsRefused) {
  fs::path Pipe = Dir / "pipe";
  ASSERT_EQ(mkfifo(Pipe.c_str(), 0600), 0);
  fs::path Link = Dir / "pipe-link";
  fs::create_symlink(Pipe, Link);
  for (const fs::path& Target : {Pipe, Link}) {
    Reports().clear();
    EXPECT_FALSE(SaveStringToFile(Target.string(), "text", Report));
    EXPECT_EQ(Reports(), (std::vector<std::string>{"Failed to create file " + Target.string() +
                                                   ": not a regular file"}));
    // The buffer variant takes no callback and is refused the same way; the fifo check shows the
    // pipe was never replaced.
    EXPECT_FALSE(SaveBufferToFile(Target.string(), "abc", 3));
    EXPECT_TRUE(fs::is_fifo(Pipe));
  }
  EXPECT_TRUE(Others({"pipe", "pipe-link"}).empty());
}

TEST_F(FilesTest, FailedSaveLeavesThePreviousFile) {
  fs::path F = Dir / "grade.cube";
  const std::string Old = "TITLE \"old\"\nLUT_3D_SIZE 2\n";
  WriteText(F, Old);

  {
    // While Limit is alive, writing 4096 bytes fails with "File too large"; the check after the
    // scope shows F still holds Old, so the new bytes never landed in F itself.
    TFileSizeLimit Limit(8);
    EXPECT_FALSE(SaveStringToFile(F.string(), std::string(4096, 'n'), Report));
  }
  EXPECT_EQ(ReadText(F), Old);
  EXPECT_EQ(Reports(), (std::vector<std::string>{"Failed to save file " + F.string() + ": File too large"}));
  EXPECT_TRUE(Others({"grade.cube"}).empty());

  {
    TFileSizeLimit Limit(8);
    const std::string Big(100, 'b');
    EXPECT_FALSE(SaveBufferToFile(F.string(), Big.data(), 100));
    // The buffer variant reports through LastWriteError, which holds the errno value EFBIG.
    EXPECT_EQ(LastWriteError(), EFBIG);
  }
  EXPECT_EQ(ReadText(F), Old);
  EXPECT_TRUE(Others({"grade.cube"}).empty());

  Reports().clear();
  fs::path Missing = Dir / "no" / "such.cube";
  // A missing parent folder fails already at the create step.
  EXPECT_FALSE(SaveStringToFile(Missing.string(), "x", Report));
  EXPECT_EQ(Reports(),
            (std::vector<std::string>{"Failed to create file " + Missing.string() + ": No such file or directory"}));

  // Root ignores folder permissions, so this case would not fail there.
  if (geteuid() != 0) {  // permissions do not stop root
    Reports().clear();
    // With Dir read-and-search only, no new entry can be made in it, so the save fails at the
    // create step with "Permission denied" while F itself is untouched.
    fs::permissions(Dir, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(SaveStringToFile(F.string(), "new", Report));
    // Write permission is restored at once, before any check, so a failing expectation cannot
    // leave the folder locked for the remaining steps.
    fs::permissions(Dir, fs::perms::owner_all);
    EXPECT_EQ(ReadText(F), Old);
    EXPECT_EQ(Reports(), (std::vector<std::string>{"Failed to create file " + F.string() + ": Permission denied"}));
    EXPECT_TRUE(Others({"grade.cube"}).empty());
  }
}

TEST_F(FilesTest, LoadFileToStringAndBuffer) {
  fs::path F = Dir / "data.bin";
  std::string Bytes;
  // The bytes 0 to 99, including NUL, show that the loaders do not stop at a zero byte.
  for (int I = 0; I < 100; ++I) Bytes += static_cast<char>(I);
  WriteText(F, Bytes);

  std::string Text = "stale";
  EXPECT_TRUE(LoadFileToString(F.string(), Text));
  EXPECT_EQ(Text, Bytes);
  // A failed load does not keep the old text: Text becomes empty.
  EXPECT_FALSE(LoadFileToString((Dir / "missing").string(), Text));
  EXPECT_EQ(Text, "");

  std::vector<uint8_t> Buf;
  int64_t Size = -7;
  // The last argument is the buffer size: with 10 only the first ten bytes are read, yet Size
  // reports the full file size of 100.
  ASSERT_TRUE(LoadFileToBuffer(F.string(), Buf, Size, 10));
  EXPECT_EQ(Size, 100);
  ASSERT_EQ(Buf.size(), 10u);
  EXPECT_EQ(Buf[9], 9);
  ASSERT_TRUE(LoadFileToBuffer(F.string(), Buf, Size, 0));
  EXPECT_EQ(Buf.size(), 100u);
  // A buffer larger than the file is kept at that size, with the bytes past the end of the file
  // zero, as Buf[119] shows.
  ASSERT_TRUE(LoadFileToBuffer(F.string(), Buf, Size, 120));  // room beyond the file is zero
  ASSERT_EQ(Buf.size(), 120u);
  EXPECT_EQ(Buf[99], 99);
  EXPECT_EQ(Buf[119], 0);

  Size = -7;
  // A missing file leaves Size at its old value -7 but still empties Buf.
  EXPECT_FALSE(LoadFileToBuffer((Dir / "missing").string(), Buf, Size, 0));
  EXPECT_EQ(Size, -7);
  EXPECT_TRUE(Buf.empty());

  // A read that fails (a folder opens but cannot be read) is no success and
  // leaves no buffer.
  Buf.assign(5, 1);
  // Buf holds five bytes beforehand, so the empty result proves the failed read clears it.
  EXPECT_FALSE(LoadFileToBuffer(Dir.string(), Buf, Size, 16));
  EXPECT_TRUE(Buf.empty());

  fs::path Empty = Dir / "empty";
  WriteText(Empty, "");
  // An empty file is reported as a failure, yet unlike a missing file it sets Size to 0.
  EXPECT_FALSE(LoadFileToBuffer(Empty.string(), Buf, Size, 0));
  EXPECT_EQ(Size, 0);
  EXPECT_TRUE(Buf.empty());
}

// What is no regular file is refused by every whole-file read at once,
// with its reason: a pipe without a writer (opening it would wait for
// good), a device without end, a folder, a loop of links and a file in a
// folder that may not be searched. A file over the limit is refused too.
TEST_F(FilesTest, ReadsRefuseWhatIsNoRegularFileWithoutWaiting) {
  // Nobody writes to this fifo, so a plain blocking open would wait; the case checks that the read
  // refuses it without waiting.
  ASSERT_EQ(mkfifo((Dir / "pipe.cube").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", Dir / "zero.cube");
  fs::create_directory(Dir / "folder.cube");
  // The two links point at each other, so resolving either ends in a loop.
  fs::create_symlink(Dir / "b.cube", Dir / "a.cube");
  fs::create_symlink(Dir / "a.cube", Dir / "b.cube");
  fs::create_directory(Dir / "locked");
  WriteText(Dir / "locked" / "in.cube", "LUT_3D_SIZE 2\n");
  // With no permissions on the folder, in.cube inside it cannot be reached.
  fs::permissions(Dir / "locked", fs::perms::none);
  const fs::path Sparse = Dir / "huge.cube";
  WriteText(Sparse, "");
  // One byte over MaxReadFileBytes is the smallest size that must be refused.
  fs::resize_file(Sparse, static_cast<std::uintmax_t>(MaxReadFileBytes) + 1);  // sparse: no disk used
  const struct {
    const char* Name;
    std::string Reason;
  } Cases[] = {
      {"pipe.cube", "Not a regular file"},
      {"zero.cube", "Not a regular file"},
      {"folder.cube", "Is a directory"},
      {"a.cube", "Too many levels of symbolic links"},
      {"locked/in.cube", "Permission denied"},
      {"huge.cube", "File too large"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Name = (Dir / C.Name).string();
    // rfind with position 0 tests whether the name begins with "locked/"; root can enter any
    // folder, so that case is skipped for it.
    if (std::string(C.Name).rfind("locked/", 0) == 0 && geteuid() == 0) continue;  // root searches any folder
    std::string Text = "stale";
    EXPECT_FALSE(LoadFileToString(Name, Text));
    EXPECT_EQ(Text, "");
    // Each entry point sets LastReadFailure to the same reason text, checked after every call.
    EXPECT_EQ(LastReadFailure(), C.Reason);
    std::vector<uint8_t> Buf(3, 1);
    int64_t Size = -7;
    EXPECT_FALSE(LoadFileToBuffer(Name, Buf, Size, 0));
    EXPECT_EQ(Size, -7);
    EXPECT_TRUE(Buf.empty());
    EXPECT_EQ(LastReadFailure(), C.Reason);
    EXPECT_EQ(OpenRegularFileStream(Name), nullptr);
    EXPECT_EQ(LastReadFailure(), C.Reason);
    EXPECT_FALSE(CanReadRegularFile(Name));
  }
  // The folder is opened again so the following steps, and the cleanup of the temporary folder,
  // can reach it.
  fs::permissions(Dir / "locked", fs::perms::owner_all);
  // A regular file, and a link to one, still open (the stream reads).
  std::FILE* F = OpenRegularFileStream((Dir / "locked" / "in.cube").string());
  ASSERT_NE(F, nullptr);
  char Head[4] = {};
  EXPECT_EQ(std::fread(Head, 1, 3, F), 3u);
  EXPECT_EQ(std::string(Head), "LUT");
  std::fclose(F);
  fs::create_symlink(Dir / "locked" / "in.cube", Dir / "link.cube");
  // CanReadRegularFile follows the link to the regular file behind it.
  EXPECT_TRUE(CanReadRegularFile((Dir / "link.cube").string()));
  // None of the probes replaced or removed the pipe.
  EXPECT_TRUE(fs::is_fifo(Dir / "pipe.cube"));
}

TEST_F(FilesTest, SizesBeyond32Bits) {
  fs::path F = Dir / "sparse.bin";
  // Big is 5 GiB plus 3, that is 5368709123 bytes, more than 32 bits can hold.
  const int64_t Big = (int64_t(5) << 30) + 3;
  {
    std::ofstream Out(F, std::ios::binary);
    Out << "HEAD";
  }
  fs::resize_file(F, static_cast<std::uintmax_t>(Big));  // sparse: no disk used
  std::vector<uint8_t> Buf;
  int64_t Size = 0;
  ASSERT_TRUE(LoadFileToBuffer(F.string(), Buf, Size, 4));
  // Only 4 bytes are read, but Size still carries the full 64-bit length.
  EXPECT_EQ(Size, Big);
  EXPECT_EQ(std::string(Buf.begin(), Buf.end()), "HEAD");
}

TEST_F(FilesTest, FoldersRenameAndDelete) {
  // For a missing path a trailing separator decides: with it the path counts as a folder, without
  // it not; an existing folder counts even without one.
  EXPECT_TRUE(IsFolderW("/no/such/"));
  EXPECT_FALSE(IsFolderW("/no/such"));
  EXPECT_TRUE(IsFolderW(Dir.string()));
  EXPECT_TRUE(DirectoryExistsW(Dir.string()));
  EXPECT_FALSE(DirectoryExistsW((Dir / "x").string()));

  const std::string D = Dir.string();
  struct Case {
    std::string Path;
    std::vector<std::string> Made;
    std::string NotMade;
  };
  // With a trailing separator every part is made; without one the last part is taken as a file
  // name and not made, as in "/a/b/c"; a doubled separator makes no empty part.
  const Case Cases[] = {
      {D + "/x/y/", {"/x", "/x/y"}, ""},
      {D + "/p//q/", {"/p", "/p/q"}, ""},
      {D + "/a/b/c", {"/a", "/a/b"}, "/a/b/c"},
  };
  for (const Case& C : Cases) {
    EXPECT_TRUE(ForceFoldersW(C.Path)) << C.Path;
    for (const std::string& M : C.Made) EXPECT_TRUE(fs::is_directory(D + M)) << M;
    if (!C.NotMade.empty()) {
      EXPECT_FALSE(fs::exists(D + C.NotMade));
    }
  }
  // A name with no separator has no folder to make, and succeeds.
  EXPECT_TRUE(ForceFoldersW("nofolder"));
  WriteText(Dir / "file", "f");
  // An existing file in the middle of the path cannot become a folder, so the call fails.
  EXPECT_FALSE(ForceFoldersW(D + "/file/sub/"));

  EXPECT_TRUE(CreateFolder(D + "/one"));
  // CreateFolder makes only one level: it fails when the folder already exists or when its parent
  // is missing.
  EXPECT_FALSE(CreateFolder(D + "/one"));
  EXPECT_FALSE(CreateFolder(D + "/two/three"));

  EXPECT_TRUE(RenameFileW(D + "/file", D + "/one/moved \xC3\xA9"));
  EXPECT_EQ(ReadText(D + "/one/moved \xC3\xA9"), "f");
  // The source was moved away by the step before, so a second rename fails.
  EXPECT_FALSE(RenameFileW(D + "/file", D + "/again"));
  EXPECT_TRUE(DeleteFileSafe(D + "/one/moved \xC3\xA9"));
  EXPECT_FALSE(DeleteFileSafe(D + "/one/moved \xC3\xA9"));
  EXPECT_EQ(Utf8ToSystemEncoding("caf\xC3\xA9"), "caf\xC3\xA9");
  // Valid UTF-8 passes through unchanged, while an invalid byte is replaced by the three bytes
  // shown.
  EXPECT_EQ(Utf8ToSystemEncoding("bad\xFF"), "bad\xEF\xBF\xBD");
}

TEST_F(FilesTest, OpenModeDateAndHandle) {
  fs::path F = Dir / "m.txt";
  WriteText(F, "m");
  EXPECT_TRUE(CanOpenFile(F.string()));
  EXPECT_FALSE(CanOpenFile((Dir / "missing").string()));
  std::string T;
  LoadFileToString(F.string(), T);
  // As the line comments say, CanOpenFile uses the mode of the last load or save: read-only after
  // the load, so the running program's file opens, and read/write after the save, when it is
  // refused.
  EXPECT_TRUE(CanOpenFile("/proc/self/exe"));  // read-only now
  SaveStringToFile(F.string(), "m");
  EXPECT_FALSE(CanOpenFile("/proc/self/exe"));  // read/write again: a running program refuses

  const TDateTime Stamp = EncodeDateTime(2021, 3, 4, 5, 6, 7, 0);
  int Y, Mo, D, H, Mi, S, Ms;
  DecodeDateTime(Stamp, Y, Mo, D, H, Mi, S, Ms);
  std::tm Tm{};
  Tm.tm_year = Y - 1900;
  Tm.tm_mon = Mo - 1;
  Tm.tm_mday = D;
  Tm.tm_hour = H;
  Tm.tm_min = Mi;
  Tm.tm_sec = S;
  // tm_isdst of -1 lets mktime decide for itself whether daylight saving applies to that local
  // time.
  Tm.tm_isdst = -1;
  timespec Times[2];
  Times[0].tv_sec = Times[1].tv_sec = std::mktime(&Tm);
  // 250000000 ns is 0.25 s; TDateTime counts days, so the expected value adds 0.25 / 86400, and
  // the tolerance of 1e-9 days is about 86 microseconds.
  Times[0].tv_nsec = Times[1].tv_nsec = 250000000;
  ASSERT_EQ(utimensat(AT_FDCWD, F.c_str(), Times, 0), 0);
  EXPECT_NEAR(GetFileDateTime(F.string()), Stamp + 0.25 / 86400, 1e-9);
  // A missing file gives the date value 0.
  EXPECT_EQ(GetFileDateTime((Dir / "missing").string()), 0);

  std::FILE* Fp = std::fopen(F.c_str(), "rb");
  ASSERT_NE(Fp, nullptr);
  EXPECT_EQ(GetFileHandle(Fp), fileno(Fp));
  std::fclose(Fp);
  EXPECT_EQ(GetFileHandle(nullptr), -1);
}

TEST_F(FilesTest, MoveFileToTrashNamesAndNeverOverwrites) {
  // XDG_DATA_HOME is pointed into Dir for this scope, so the trash is made there.
  kromel::testing::TScopedEnv DataHome("XDG_DATA_HOME", (Dir / "data").string());
  fs::create_directories(Dir / "one");
  fs::create_directories(Dir / "two");
  WriteText(Dir / "one" / "grade.cube", "first");
  WriteText(Dir / "two" / "grade.cube", "second");
  WriteText(Dir / "two" / ".hidden", "h");
  WriteText(Dir / "two" / "noext", "n");

  std::string Files = GetTrashFolder((Dir / "one" / "grade.cube").string());
  // The trash's files folder is returned with a trailing separator.
  EXPECT_EQ(Files, (Dir / "data" / "Trash" / "files").string() + "/");

  ASSERT_TRUE(MoveFileToTrash((Dir / "one" / "grade.cube").string()));
  EXPECT_EQ(ReadText(Files + "grade.cube"), "first");  // a free name is kept exactly
  // A second file of the same name leaves the first trashed copy untouched and gets a new name.
  ASSERT_TRUE(MoveFileToTrash((Dir / "two" / "grade.cube").string()));
  EXPECT_EQ(ReadText(Files + "grade.cube"), "first");
  ASSERT_TRUE(MoveFileToTrash((Dir / "two" / ".hidden").string()));
  ASSERT_TRUE(MoveFileToTrash((Dir / "two" / "noext").string()));
  WriteText(Dir / "two" / "noext", "n2");
  ASSERT_TRUE(MoveFileToTrash((Dir / "two" / "noext").string()));

  std::vector<std::string> Names;
  for (const auto& E : fs::directory_iterator(Files)) Names.push_back(E.path().filename().string());
  std::sort(Names.begin(), Names.end());
  // The five entries are the two grade files, .hidden and the two noext files.
  ASSERT_EQ(Names.size(), 5u);
  std::string Second, SecondNoExt;
  for (const std::string& N : Names) {
    // A taken name gets a blank and six characters of blanks or digits, put before the extension
    // or, with no extension, at the end.
    if (std::regex_match(N, std::regex("grade [ 0-9]{6}\\.cube"))) Second = N;
    if (std::regex_match(N, std::regex("noext [ 0-9]{6}"))) SecondNoExt = N;
  }
  ASSERT_FALSE(Second.empty());
  ASSERT_FALSE(SecondNoExt.empty());
  EXPECT_EQ(ReadText(Files + Second), "second");
  EXPECT_EQ(ReadText(Files + SecondNoExt), "n2");
  EXPECT_EQ(ReadText(Files + ".hidden"), "h");
  EXPECT_EQ(ReadText(Files + "noext"), "n");
  // The info entry is named after the name the file got in the trash, plus .trashinfo.
  EXPECT_TRUE(fs::exists(Dir / "data" / "Trash" / "info" / (Second + ".trashinfo")));
  // The number is right-aligned with blanks: its digits follow the blanks.
  EXPECT_TRUE(std::regex_match(Second, std::regex("grade  *[0-9]+\\.cube")));

  EXPECT_FALSE(MoveFileToTrash((Dir / "two" / "missing.cube").string()));
}

TEST_F(FilesTest, RunProgramPassesTwoWholeArguments) {
  fs::path Out = Dir / "copy of it";
  WriteText(Dir / "a \"quoted\" name", "payload");
  // The source name holds quotes and blanks, and the target holds a blank; the copy succeeds only
  // if each is passed as one whole argument.
  ASSERT_TRUE(RunProgram("/usr/bin/cp", (Dir / "a \"quoted\" name").string(), Out.string()));
  // cp runs on independently; wait for its result without a timer.
  for (int I = 0; I < 5000 && ReadText(Out) != "payload"; ++I) usleep(1000);
  EXPECT_EQ(ReadText(Out), "payload");
  // A program that does not exist is reported as a failure by RunProgram itself.
  EXPECT_FALSE(RunProgram("/no/such/program", "", ""));
}
