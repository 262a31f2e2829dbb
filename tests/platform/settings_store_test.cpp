/*
 * Tests TRegistry and TSettingsFile, a key and value store kept in one XML settings file. A
 * TRegistry opens a backslash-separated key path on a TSettingsFile, reads and writes typed
 * values, and Flush saves pending changes. A fresh TSettingsFile on the same name loads what was
 * saved, which is how each round trip is checked. The fixture routes user messages into a
 * THeadlessMessageSink so tests can count them: unreadable, read-only or unwritable files must
 * each be reported once, while normal use reports nothing. Unparsable files are moved aside under
 * .bad names that are never reused.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/message_sink.h"
#include "platform/settings_store.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "support/test_support.h"

using namespace kromel;
using kromel::testing::ReadText;
using kromel::testing::RunOnThreadsTogether;
using kromel::testing::TScopedEnv;
using kromel::testing::TTestTempDir;
using kromel::testing::WriteText;
namespace fs = std::filesystem;

namespace {

// The trailing separator is deliberate: later calls open the same key without it, or with doubled
// or leading separators, and must reach the same key.
constexpr const char* kKey = "Software\\Kromel\\";

class SettingsStore : public ::testing::Test {
protected:
  void SetUp() override {
    // Messages are kept only in the sink, so tests can read them without writing to stderr.
    Sink.EchoToStderr = false;
    SetMessageSink(&Sink);
  }
  void TearDown() override { SetMessageSink(nullptr); }
  // Each call makes a new TSettingsFile that loads FileName from disk, standing for a new run of
  // the program.
  std::shared_ptr<TSettingsFile> Fresh() const { return std::make_shared<TSettingsFile>(FileName); }

  TTestTempDir Dir{"kromel_settings"};
  std::string FileName = Dir.File("settings.xml");
  THeadlessMessageSink Sink;
};

// Texts that test XML escaping: markup characters and a CDATA end, line breaks with CR and CRLF
// that XML parsers would normalise in attributes, outer whitespace, multibyte UTF-8 up to a
// four-byte character, backslashes like those in key paths, and the empty string.
const std::vector<std::string> kTexts = {
    "",
    "plain",
    "<tag attr=\"v\"> & 'q' &amp; ]]>",
    "line one\nline two\n",
    "crlf\r\nand cr\r",
    "  leading and trailing  \t",
    "Grüße, Цвет, 色彩 \xF0\x9F\x8E\xA8",
    "C:\\path\\with\\backslashes\\",
};

}  // namespace

TEST_F(SettingsStore, EveryValueTypeRoundTripsThroughTheFile) {
  const std::vector<int32_t> Ints = {0, 51, -1, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()};
  // EXPECT_EQ demands exact equality, so the file must keep enough digits for a tiny negative
  // value, one third, the smallest subnormal double and a value near the top of the range.
  const std::vector<double> Floats = {0.0, 0.1, -2.5e-300, 1.0 / 3.0, 4.9e-324, 1e308};
  {
    // The writing registry lives in its own scope, which ends before the file is read back by a
    // fresh one.
    TRegistry R(Fresh());
    ASSERT_TRUE(R.OpenKey(kKey, true));
    for (size_t I = 0; I < Ints.size(); ++I) R.WriteInteger("Int" + std::to_string(I), Ints[I]);
    R.WriteBool("True", true);
    R.WriteBool("False", false);
    for (size_t I = 0; I < kTexts.size(); ++I) R.WriteString("Text" + std::to_string(I), kTexts[I]);
    for (size_t I = 0; I < Floats.size(); ++I) R.WriteFloat("Float" + std::to_string(I), Floats[I]);
    R.WriteDateTime("LastUpdateCheck", 45678.123456789);
    EXPECT_TRUE(R.Flush());
  }
  // The key path is stored as written, trailing backslash included, in a path attribute.
  EXPECT_NE(ReadText(FileName).find("path=\"Software\\Kromel\\\""), std::string::npos);

  TRegistry R(Fresh());
  ASSERT_TRUE(R.OpenKeyReadOnly("Software\\Kromel"));
  for (size_t I = 0; I < Ints.size(); ++I) {
    EXPECT_EQ(R.GetDataType("Int" + std::to_string(I)), TRegDataType::Integer);
    EXPECT_EQ(R.ReadInteger("Int" + std::to_string(I)), Ints[I]);
  }
  EXPECT_EQ(R.GetDataType("True"), TRegDataType::Boolean);
  EXPECT_TRUE(R.ReadBool("True"));
  EXPECT_FALSE(R.ReadBool("False"));
  for (size_t I = 0; I < kTexts.size(); ++I) {
    EXPECT_EQ(R.GetDataType("Text" + std::to_string(I)), TRegDataType::String);
    EXPECT_EQ(R.ReadString("Text" + std::to_string(I)), kTexts[I]) << "text " << I;
  }
  for (size_t I = 0; I < Floats.size(); ++I)
    EXPECT_EQ(R.ReadFloat("Float" + std::to_string(I)), Floats[I]) << "float " << I;
  EXPECT_EQ(R.GetDataType("LastUpdateCheck"), TRegDataType::DateTime);
  EXPECT_EQ(R.ReadDateTime("LastUpdateCheck"), 45678.123456789);
  // A clean round trip must produce no user message.
  EXPECT_TRUE(Sink.Messages().empty());
}

TEST_F(SettingsStore, ReadsOfMissingOrOtherTypedValuesFail) {
  TRegistry R(Fresh());
  // Writing with no key open throws rather than being ignored; OpenKey without create fails
  // because the fresh file has no such key yet.
  EXPECT_THROW(R.WriteInteger("X", 1), ERegistryException);  // no key open
  EXPECT_FALSE(R.OpenKey(kKey, false));
  ASSERT_TRUE(R.OpenKey(kKey, true));
  R.WriteString("SettingsVersion", "fifty-one");
  R.WriteInteger("Flag", 1);
  R.WriteBool("On", true);
  R.WriteFloat("F", 1.5);
  EXPECT_THROW(R.ReadInteger("SettingsVersion"), ERegistryException);
  EXPECT_THROW(R.ReadInteger("Missing"), ERegistryException);
  EXPECT_THROW(R.ReadBool("Missing"), ERegistryException);
  EXPECT_THROW(R.ReadFloat("SettingsVersion"), ERegistryException);
  EXPECT_THROW(R.ReadString("Flag"), ERegistryException);
  // ReadString of a missing name returns an empty string, while the other readers throw.
  EXPECT_EQ(R.ReadString("Missing"), "");
  EXPECT_TRUE(R.ReadBool("Flag"));  // integers and Booleans read as each other
  EXPECT_EQ(R.ReadInteger("On"), 1);
  // Floats and date-times read as each other too, as a value written by WriteFloat reads through
  // ReadDateTime.
  EXPECT_EQ(R.ReadDateTime("F"), 1.5);
  EXPECT_EQ(R.GetDataType("Missing"), TRegDataType::None);

  // A value written over with another type takes the new type.
  R.WriteInteger("SettingsVersion", 51);
  EXPECT_EQ(R.ReadInteger("SettingsVersion"), 51);

  // Key paths ignore doubled and outer separators; parents exist.
  EXPECT_TRUE(R.KeyExists("\\Software\\\\Kromel"));
  EXPECT_TRUE(R.KeyExists("Software"));
  // Paths match by whole components, so a prefix of Kromel is not a key.
  EXPECT_FALSE(R.KeyExists("Software\\Krome"));
}

TEST_F(SettingsStore, DeletedValuesAndKeysStayDeletedInTheFile) {
  {
    TRegistry R(Fresh());
    ASSERT_TRUE(R.OpenKey(kKey, true));
    R.WriteString("A", "a");
    R.WriteString("B", "b");
    R.WriteString("C", "c");
    // The second delete of the same name returns false, and only A and C remain listed.
    EXPECT_TRUE(R.DeleteValue("B"));
    EXPECT_FALSE(R.DeleteValue("B"));
    EXPECT_EQ(R.GetValueNames(), (std::vector<std::string>{"A", "C"}));
    ASSERT_TRUE(R.OpenKey("Software\\Kromel\\Old", true));
    R.WriteInteger("X", 1);
    // CloseKey saves pending changes, so the next fresh file sees both the values and the Old key.
    R.CloseKey();
  }
  {
    TRegistry R(Fresh());
    ASSERT_TRUE(R.OpenKey(kKey, false));
    EXPECT_EQ(R.GetValueNames(), (std::vector<std::string>{"A", "C"}));
    EXPECT_FALSE(R.ValueExists("B"));
    // Deleting Old removes only that subkey, and the deletion reaches disk without an explicit
    // Flush, as the third block no longer finds it.
    EXPECT_TRUE(R.DeleteKey("Software\\Kromel\\Old"));
    EXPECT_TRUE(R.ValueExists("A"));  // the parent keeps its values
  }
  TRegistry R(Fresh());
  EXPECT_FALSE(R.KeyExists("Software\\Kromel\\Old"));
  EXPECT_TRUE(R.KeyExists(kKey));
  // A key opened read-only rejects writes with an exception; the ASSERT_TRUE inside the block
  // still stops the test if the open itself fails.
  EXPECT_THROW(
      {
        ASSERT_TRUE(R.OpenKeyReadOnly(kKey));
        R.WriteString("A", "changed");
      },
      ERegistryException);
}

TEST_F(SettingsStore, UnreadableFilesGiveAnEmptyStoreOneMessageAndAreKept) {
  std::string Whole;
  {
    TRegistry R(Fresh());
    ASSERT_TRUE(R.OpenKey(kKey, true));
    R.WriteInteger("SettingsVersion", 51);
    R.WriteString("CustomICC", "/profiles/monitor.icc");
  }
  // The whole valid file is the source of the broken variants below.
  Whole = ReadText(FileName);
  ASSERT_FALSE(Whole.empty());

  struct TCase {
    const char* Name;
    std::string Bytes;
  };
  // Each case is a file that cannot be loaded: empty, cut in half, missing only its closing root
  // element, binary bytes, and well-formed XML with another root element.
  const std::vector<TCase> Cases = {
      {"empty", ""},
      {"truncated", Whole.substr(0, Whole.size() / 2)},
      {"cut before the closing root", Whole.substr(0, Whole.rfind("</settings>"))},
      {"not XML", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
      {"foreign XML", "<?xml version=\"1.0\"?><config><key path=\"Software\\Kromel\\\"/></config>"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Sink.Clear();
    // Removing the previous case's copy lets each case land under the plain .bad name that the
    // checks read.
    fs::remove(FileName + ".bad");
    WriteText(FileName, C.Bytes);
    auto F = Fresh();
    EXPECT_FALSE(F->LoadError().empty());
    EXPECT_FALSE(F->KeyExists(kKey));
    // Each failed load gives exactly one message, and it names the file.
    ASSERT_EQ(Sink.Messages().size(), 1u);
    EXPECT_NE(Sink.Messages()[0].find("Could not read the settings file " + FileName),
              std::string::npos);
    // The kept bytes are compared only for non-empty input.
    if (!C.Bytes.empty()) {
      EXPECT_EQ(ReadText(FileName + ".bad"), C.Bytes);
    }

    // Saving afterwards writes a whole new file and leaves the old bytes aside.
    TRegistry R(F);
    ASSERT_TRUE(R.OpenKey(kKey, true));
    R.WriteInteger("SettingsVersion", 51);
    EXPECT_TRUE(R.Flush());
    TRegistry Back(Fresh());
    ASSERT_TRUE(Back.OpenKeyReadOnly(kKey));
    // The new file holds only what was written after the failed load, nothing from the broken
    // bytes.
    EXPECT_EQ(Back.GetValueNames(), std::vector<std::string>{"SettingsVersion"});
    // Saving over the settings name must leave the kept-aside copy untouched.
    if (!C.Bytes.empty()) {
      EXPECT_EQ(ReadText(FileName + ".bad"), C.Bytes);
    }
  }

  // A missing file is a first run: empty, without a message.
  Sink.Clear();
  fs::remove(FileName);
  auto F = Fresh();
  // A missing file has an empty LoadError, unlike every broken case above.
  EXPECT_TRUE(F->LoadError().empty());
  EXPECT_FALSE(F->KeyExists(kKey));
  EXPECT_TRUE(Sink.Messages().empty());
}

TEST_F(SettingsStore, UnknownValueTypesAreKeptButNotRead) {
  // A hand-written file with a value of a type the store does not know and an integer whose data
  // is not a number.
  WriteText(FileName,
            "<?xml version=\"1.0\"?><settings version=\"1\"><key path=\"Software\\Kromel\\\">"
            "<value name=\"Blob\" type=\"binary\" data=\"00ff\"/>"
            "<value name=\"N\" type=\"integer\" data=\"12x\"/></key></settings>");
  {
    TRegistry R(Fresh());
    ASSERT_TRUE(R.OpenKey(kKey, false));
    // The unknown type reports Unknown and cannot be read even as a string.
    EXPECT_EQ(R.GetDataType("Blob"), TRegDataType::Unknown);
    EXPECT_THROW(R.ReadString("Blob"), ERegistryException);
    EXPECT_THROW(R.ReadInteger("N"), ERegistryException);  // not a number
    // Writing another value makes the store save the file, and that save must still carry the
    // binary value unchanged.
    R.WriteInteger("Other", 3);
  }
  EXPECT_NE(ReadText(FileName).find("type=\"binary\" data=\"00ff\""), std::string::npos);
  // Neither odd value counts as an unreadable file, so there is no message.
  EXPECT_TRUE(Sink.Messages().empty());
}

TEST_F(SettingsStore, UserStoreIsOneFileUnderTheConfigFolderSharedByEveryHandle) {
  // With XDG_CONFIG_HOME pointed into the temporary folder, the user file becomes
  // config/kromel/settings.xml under it.
  TScopedEnv Config("XDG_CONFIG_HOME", Dir.Path.string() + "/config");
  const std::string Expected = Dir.Path.string() + "/config/kromel/settings.xml";
  EXPECT_EQ(TSettingsFile::UserFileName(), Expected);
  TRegistry A;
  TRegistry B;
  // Default-constructed registries share one TSettingsFile, so a value written through A is
  // readable through B before any save.
  EXPECT_EQ(&A.File(), &B.File());
  ASSERT_TRUE(A.OpenKey(kKey, true));
  A.WriteString("ProgramPath", "/opt/kromel");
  ASSERT_TRUE(B.OpenKey(kKey, false));
  EXPECT_EQ(B.ReadString("ProgramPath"), "/opt/kromel");
  A.CloseKey();
  EXPECT_TRUE(fs::exists(Expected));  // the folder is made on save
  // Once CloseKey has saved, no changes are pending.
  EXPECT_FALSE(A.File().Modified());
}

TEST_F(SettingsStore, ConcurrentSavesOfTwoCopiesLeaveOneWholeFile) {
  // Two copies of one file stand for two processes saving at once.
  auto First = Fresh();
  auto Second = Fresh();
  // Both threads start together and each saves 60 times; Payload grows by one character per round,
  // so a mixed or half-written file would show a wrong length or letter.
  RunOnThreadsTogether(2, [&](int Which) {
    TRegistry R(Which == 0 ? First : Second);
    ASSERT_TRUE(R.OpenKey(kKey, true));
    for (int I = 0; I < 60; ++I) {
      R.WriteInteger("Writer", Which);
      R.WriteString("Payload", std::string(2000 + I, char('a' + Which)));
      R.WriteInteger("Round", I);
      EXPECT_TRUE(R.Flush());
    }
  });
  Sink.Clear();
  TRegistry R(Fresh());
  EXPECT_TRUE(Sink.Messages().empty());
  ASSERT_TRUE(R.OpenKey(kKey, false));
  // Either writer may win, but the winner's own letter, final round 59 and 2059-character payload
  // (2000 + 59) must all match.
  const int32_t Writer = R.ReadInteger("Writer");
  EXPECT_EQ(R.ReadInteger("Round"), 59);
  EXPECT_EQ(R.ReadString("Payload"), std::string(2059, char('a' + Writer)));
  // Counting entries checks that only settings.xml is left, with no temporary from either save.
  int Files = 0;
  for (const auto& E : fs::directory_iterator(Dir.Path)) {
    (void)E;
    ++Files;
  }
  EXPECT_EQ(Files, 1);  // no temporary file left behind
}

TEST_F(SettingsStore, FailedSaveKeepsTheChangesPending) {
  // The folder cannot be made while a plain file holds its name.
  const fs::path Blocked = Dir.Path / "blocked";
  WriteText(Blocked.string(), "x");
  auto F = std::make_shared<TSettingsFile>((Blocked / "settings.xml").string());
  TRegistry R(F);
  ASSERT_TRUE(R.OpenKey(kKey, true));
  R.WriteInteger("X", 1);
  EXPECT_FALSE(R.Flush());
  // A failed flush leaves the store marked modified, so the same changes are saved once the
  // obstacle is gone.
  EXPECT_TRUE(F->Modified());
  fs::remove(Blocked);
  EXPECT_TRUE(R.Flush());
  EXPECT_FALSE(F->Modified());
}

using kromel::testing::TFileSizeLimit;

// A full disk (here a file size limit) through a session up to its end:
// the settings file keeps what it held, and the user is told once, with
// the reason, that the settings could not be written.
TEST_F(SettingsStore, WriteFailureIsSaidOnceWithItsReason) {
  {
    TRegistry R(Fresh());
    ASSERT_TRUE(R.OpenKey(kKey, true));
    R.WriteString("Kept", "yes");
  }
  const std::string Kept = ReadText(FileName);
  Sink.Clear();
  {
    // TFileSizeLimit caps file size at 1024 bytes, below the 4096-character value, so every save
    // in this scope fails.
    const TFileSizeLimit Full(1024);
    TRegistry R(Fresh());
    ASSERT_TRUE(R.OpenKey(kKey, false));
    R.WriteString("Big", std::string(4096, 'x'));
    EXPECT_FALSE(R.Flush());
    R.WriteInteger("X", 2);
    // A second failure after further changes must not add a message.
    EXPECT_FALSE(R.Flush());
  }  // closing the key tries once more
  // The failed saves never replaced the old file, even partly.
  EXPECT_EQ(ReadText(FileName), Kept);
  ASSERT_EQ(Sink.Messages().size(), 1u) << ::testing::PrintToString(Sink.Messages());
  const std::string Said = Sink.Messages()[0];
  EXPECT_NE(Said.find("could not be written"), std::string::npos) << Said;
  EXPECT_NE(Said.find(FileName), std::string::npos) << Said;
  // The message carries the system's text for EFBIG, the error a write past the size limit gives.
  EXPECT_NE(Said.find(std::generic_category().message(EFBIG)), std::string::npos) << Said;
}

// A settings file its owner made read-only is read, left byte for byte as
// it is, and the user is told once that changes will not be kept.
TEST_F(SettingsStore, ReadOnlyFileIsReadNeverRewrittenAndSaidOnce) {
  {
    TRegistry R(Fresh());
    ASSERT_TRUE(R.OpenKey(kKey, true));
    R.WriteString("CustomICC", "/profiles/monitor.icc");
  }
  const std::string Kept = ReadText(FileName);
  // Without owner write permission the file is read-only to its owner.
  fs::permissions(FileName, fs::perms::owner_read | fs::perms::group_read);
  Sink.Clear();
  auto F = Fresh();
  {
    TRegistry R(F);
    ASSERT_TRUE(R.OpenKey(kKey, false));
    EXPECT_EQ(R.ReadString("CustomICC"), "/profiles/monitor.icc");
    R.WriteString("CustomICC", "/other.icc");
    // The write is refused at Flush; the later change and the save on close also fail but stay
    // silent.
    EXPECT_FALSE(R.Flush());
    R.WriteInteger("X", 2);
  }
  EXPECT_EQ(ReadText(FileName), Kept);
  // The store has not given the file its write permission back.
  EXPECT_EQ(fs::status(FileName).permissions() & fs::perms::owner_write, fs::perms::none);
  ASSERT_EQ(Sink.Messages().size(), 1u);
  EXPECT_NE(Sink.Messages()[0].find("read-only"), std::string::npos);
  EXPECT_NE(Sink.Messages()[0].find("will not be kept"), std::string::npos);
  // Owner write is restored so the file is left as it was before the test.
  fs::permissions(FileName, fs::perms::owner_write, fs::perm_options::add);
}

// Text that XML 1.0 cannot carry (control characters, broken UTF-8) goes
// into the file in a form other XML readers accept and reads back whole.
TEST_F(SettingsStore, ControlCharactersKeepTheFileValidXml) {
  // Each string holds something XML 1.0 text cannot carry directly: a NUL, other control
  // characters, bytes that are not valid UTF-8, an encoded surrogate and a noncharacter, plus DEL,
  // which XML allows.
  const std::vector<std::string> Odd = {
      std::string("nul\0inside", 10), "bell\a and escape \x1b[0m", "form\ffeed\vtab",
      "broken \xC3 utf-8 \xFF", "surrogate \xED\xA0\x80", "noncharacter \xEF\xBF\xBF", "\x7F del is fine"};
  // A control byte in a key path must survive as well as one in a value name.
  const std::string OddKey = "Software\\Kromel\\Odd\x01Key";
  {
    TRegistry R(Fresh());
    ASSERT_TRUE(R.OpenKey(kKey, true));
    for (size_t I = 0; I < Odd.size(); ++I) R.WriteString("Text" + std::to_string(I), Odd[I]);
    R.WriteString("name\x02with control", "v");
    ASSERT_TRUE(R.OpenKey(OddKey, true));
    R.WriteInteger("N", 7);
    EXPECT_TRUE(R.Flush());
  }
  // Plain text stays plain.
  EXPECT_NE(ReadText(FileName).find("data=\"\x7F del is fine\""), std::string::npos);
  TRegistry R(Fresh());
  ASSERT_TRUE(R.OpenKeyReadOnly(kKey));
  for (size_t I = 0; I < Odd.size(); ++I)
    EXPECT_EQ(R.ReadString("Text" + std::to_string(I)), Odd[I]) << I;
  EXPECT_EQ(R.ReadString("name\x02with control"), "v");
  ASSERT_TRUE(R.OpenKeyReadOnly(OddKey));
  EXPECT_EQ(R.ReadInteger("N"), 7);
  EXPECT_TRUE(Sink.Messages().empty());
  // The values have already read back by this point; only the xmllint check depends on the program
  // being installed.
  if (!kromel::testing::ProgramAvailable("xmllint")) GTEST_SKIP() << "xmllint not installed";
  // xmllint --noout exits 0 only for well-formed XML; its output goes to lint.txt and is printed
  // on failure.
  EXPECT_EQ(kromel::testing::RunProgram({"xmllint", "--noout", FileName}, Dir.File("lint.txt")), 0)
      << ReadText(Dir.File("lint.txt"));
}

// Every unreadable file is kept under a name of its own; when none is free
// the file stays in place and the store never saves over it.
TEST_F(SettingsStore, KeptAsideCopiesAreNeverReplaced) {
  // Each of three junk files is moved aside under the next free name, .bad, then .bad.1, then
  // .bad.2, with one message each.
  for (int I = 0; I < 3; ++I) {
    WriteText(FileName, "junk " + std::to_string(I));
    auto F = Fresh();
    TRegistry R(F);
    ASSERT_TRUE(R.OpenKey(kKey, true));
    R.WriteInteger("Run", I);
    EXPECT_TRUE(R.Flush());
  }
  EXPECT_EQ(ReadText(FileName + ".bad"), "junk 0");
  EXPECT_EQ(ReadText(FileName + ".bad.1"), "junk 1");
  EXPECT_EQ(ReadText(FileName + ".bad.2"), "junk 2");
  EXPECT_EQ(Sink.Messages().size(), 3u);
  EXPECT_NE(Sink.Messages()[2].find("kept as " + FileName + ".bad.2"), std::string::npos);

  // With .bad and .bad.1 to .bad.999 all taken, the store finds no free name for the next junk
  // file.
  for (int I = 3; I < 1000; ++I) WriteText(FileName + ".bad." + std::to_string(I), "older");
  WriteText(FileName, "junk to keep");
  Sink.Clear();
  auto F = Fresh();
  ASSERT_EQ(Sink.Messages().size(), 1u);
  // The message then says the settings are not saved instead of naming a kept copy.
  EXPECT_NE(Sink.Messages()[0].find("settings are not saved"), std::string::npos);
  TRegistry R(F);
  ASSERT_TRUE(R.OpenKey(kKey, true));
  R.WriteInteger("Run", 9);
  // Flush refuses to write, so the unreadable file stays byte for byte.
  EXPECT_FALSE(R.Flush());
  EXPECT_EQ(ReadText(FileName), "junk to keep");
}
