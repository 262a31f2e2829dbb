// Temporaries of a writer killed with SIGKILL are removed by the next
// writer into the folder; nothing else is.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/safe_file_writer.h"
#include "support/temp_dir.h"

namespace kromel {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const fs::path& Dir) {
  std::set<std::string> S;
  for (const auto& E : fs::directory_iterator(Dir)) S.insert(E.path().filename().string());
  return S;
}

void Touch(const fs::path& P) { std::ofstream(P) << "x"; }

// A child that writes Target through the safe writer and a file into a
// staging folder beside it, says so through a pipe and waits to be killed.
pid_t StartWriterChild(const fs::path& Dir, const std::string& Target) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return -1;
  const pid_t Pid = fork();
  if (Pid == 0) {
    close(Pipe[0]);
    TSafeFileWriter W((Dir / Target).string());
    const std::string Bytes(1 << 16, 'L');
    W.Write(Bytes.data(), Bytes.size());
    const fs::path Staging = Dir / StagingFolderName(1);
    fs::create_directory(Staging);
    Touch(Staging / "x.cube");
    const char Ready = 1;
    if (write(Pipe[1], &Ready, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(Pipe[1]);
  char Ready = 0;
  const bool Ok = read(Pipe[0], &Ready, 1) == 1;
  close(Pipe[0]);
  if (!Ok) {
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
    return -1;
  }
  return Pid;
}

TEST(StaleTemporaries, KilledWritersLitterGoesWithTheNextWriteAndNothingElse) {
  testing::TTestTempDir Dir("kromel_stale");
  // A killed writer: its temporary file and its staging folder stay.
  const pid_t Dead = StartWriterChild(Dir.Path, "look.cube");
  ASSERT_GT(Dead, 0);
  kill(Dead, SIGKILL);
  waitpid(Dead, nullptr, 0);
  const std::set<std::string> Litter = Names(Dir.Path);
  ASSERT_EQ(Litter.size(), 2u);
  const std::string DeadId = std::to_string(Dead);
  for (const std::string& N : Litter) EXPECT_NE(N.find(DeadId), std::string::npos) << N;

  // A live writer elsewhere: the same names with its process number stay.
  fs::create_directory(Dir.Path / "live");
  const pid_t Alive = StartWriterChild(Dir.Path / "live", "other.cube");
  ASSERT_GT(Alive, 0);
  const std::string AliveId = std::to_string(Alive);
  Touch(Dir.Path / (".~keep.cube." + AliveId + ".0123abcd.tmp"));
  fs::create_directory(Dir.Path / (".kromel-" + AliveId + "-4.part"));
  // This process's own writer, still open.
  TSafeFileWriter Open((Dir.Path / "mine.cube").string());
  ASSERT_TRUE(Open.Opened());
  // Names near the patterns, and the user's own files.
  const std::string D = DeadId;
  for (const std::string& N : std::vector<std::string>{
           "photo.png", ".~notes.txt", "x." + D + ".0123abcd.tmp", ".~a." + D + ".0123abcd.tmp.bak",
        ".~a." + D + ".0123abcX.tmp", ".~a.x" + D + ".0123abcd.tmp", ".kromel-" + D + "-1.partial",
        ".kromel-" + D + ".part", "kromel-" + D + "-1.part"})
    Touch(Dir.Path / N);
  fs::create_directory(Dir.Path / (".kromel-" + D + "-x.part"));
  // A symbolic link by a stale name is not followed or taken for ours.
  fs::create_directory(Dir.Path / "target");
  Touch(Dir.Path / "target" / "kept");
  fs::create_directory_symlink(Dir.Path / "target", Dir.Path / (".kromel-" + D + "-9.part"));
  // The dead writer's name on another user's file.
  const bool Root = geteuid() == 0;
  const std::string Foreign = ".~theirs.cube." + D + ".0123abcd.tmp";
  if (Root) {
    Touch(Dir.Path / Foreign);
    ASSERT_EQ(chown((Dir.Path / Foreign).c_str(), 65534, 65534), 0);
  }
  std::set<std::string> Expected = Names(Dir.Path);
  for (const std::string& N : Litter) Expected.erase(N);
  Expected.insert("out.cube");

  // The next write into the folder.
  TSafeFileWriter W((Dir.Path / "out.cube").string());
  ASSERT_TRUE(W.Write("abc", 3));
  ASSERT_TRUE(W.Commit());
  EXPECT_EQ(Names(Dir.Path), Expected);
  EXPECT_TRUE(fs::exists(Dir.Path / "target" / "kept"));
  EXPECT_EQ(Names(Dir.Path / "live").size(), 2u);

  // Once the other writer is killed too, a write into its folder clears it.
  kill(Alive, SIGKILL);
  waitpid(Alive, nullptr, 0);
  EXPECT_EQ(RemoveStaleTemporaries((Dir.Path / "live").string()), 2);
  EXPECT_TRUE(Names(Dir.Path / "live").empty());
  Open.Discard();
}

}  // namespace
}  // namespace kromel
