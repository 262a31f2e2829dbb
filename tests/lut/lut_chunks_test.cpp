/*
 * Tests the readers and writers of the "3DLB" full chunk, the "3DLA" single-channel chunk and the
 * "KRBl" stream file. They check byte layouts, round trips, the Changed flag and OnChange, older
 * and newer versions, and that malformed input fails with the LUT and stream position left as they
 * were. Snapshot flattens every observable part of a LUT into one string, so a test can compare
 * the state before and after a read. SaveChunk and SaveSingleChannel wrap the writers into
 * strings. Hostile3DLB builds malformed full chunks that the single-channel test reuses after
 * retagging them.
 */
#include "lut/lut_chunks.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "lut/lut.h"
#include "lut/lut_lookup.h"
#include "lut_bytes.h"
#include "lut_test_support.h"
#include "support/temp_dir.h"
#include "support/test_support.h"

namespace kromel {
namespace {

using test::F32At;
using test::I32At;
using test::LutMessages;
using test::LutTest;
using test::MakeIdentity;
using test::TBytes;
using testing::ReadText;

// Adds nothing to LutTest; it gives the chunk tests their own suite, and KrsTest derives from it.
class LutChunkTest : public LutTest {};

// Everything a failed read must leave as it was.
std::string Snapshot(const T3DLut& Lut) {
  // Scalar fields are joined with '|', and the preset appears as its bytes or "-" when absent, so
  // having no preset and having an empty one differ.
  std::string S = Lut.Name + "|" + std::to_string(Lut.Size) + "|" + std::to_string(Lut.NLRH) +
                  "|" + std::to_string(Lut.NLGS) + "|" + std::to_string(Lut.NLBL) + "|" +
                  std::to_string(Lut.NonCubic) + "|" + (Lut.Preset ? Lut.Preset->Bytes() : "-");
  // Each non-null plane contributes Count raw floats and null planes contribute nothing, so
  // comparisons are bitwise: a 0.0 that became -0.0 shows up.
  for (const float* P : std::initializer_list<const float*>{Lut.R, Lut.G, Lut.B, Lut.A})
    if (P != nullptr) S.append(reinterpret_cast<const char*>(P), sizeof(float) * Lut.Count);
  return S;
}

std::string SaveChunk(const T3DLut& Lut, bool IncludePreset = true) {
  TMemoryStream S;
  // A failed write is recorded by EXPECT_TRUE, but the test goes on with whatever bytes were
  // written.
  EXPECT_TRUE(WriteLut3DChunk(S, Lut, IncludePreset));
  return S.Bytes();
}

std::string SaveSingleChannel(const T3DLut& Lut) {
  TMemoryStream S;
  EXPECT_TRUE(WriteLutSingleChannelChunk(S, Lut));
  return S.Bytes();
}

// --- "3DLB" ---

TEST_F(LutChunkTest, SeventeenPointChunkLayout) {
  T3DLut Lut;
  MakeIdentity(Lut, 17);
  Lut.Name = "A";
  const std::string S = SaveChunk(Lut);
  // 58998 = 34 bytes of header and name + 4913 nodes × 12 bytes (58956) + "LPRS" tag + 4-byte
  // preset length.
  ASSERT_EQ(S.size(), 58998u);
  EXPECT_EQ(S.substr(0, 4), "3DLB");
  // 19672 = 20 + 4 × 4913 nodes, the same rule that gives 20 for the empty chunk below and 52 for
  // the two-level chunks.
  EXPECT_EQ(I32At(S, 4), 19672);
  EXPECT_EQ(I32At(S, 8), 17);
  EXPECT_EQ(I32At(S, 12), 3);
  EXPECT_EQ(I32At(S, 16), 17);
  EXPECT_EQ(I32At(S, 20), 17);
  EXPECT_EQ(I32At(S, 24), 17);
  // The name length is 1, yet two bytes follow: the name and a zero. An empty name writes none, so
  // the next part then starts at offset 32.
  EXPECT_EQ(I32At(S, 28), 1);
  EXPECT_EQ(S.substr(32, 2), std::string("A\0", 2));
  // Node 1 is (1/16, 0, 0); nodes interleave R, G, B.
  EXPECT_EQ(F32At(S, 34 + 12), 1.0f / 16);
  EXPECT_EQ(F32At(S, 34 + 16), 0.0f);
  EXPECT_EQ(S.substr(58990, 4), "LPRS");
  // The preset part is always present in version 3; its length is zero here because the LUT has no
  // preset.
  EXPECT_EQ(I32At(S, 58994), 0);

  T3DLut Back;
  TMemoryStream In(S);
  bool Changed = false;
  ASSERT_TRUE(ReadLut3DChunk(In, Back, Changed));
  // Back started empty, so taking 17 levels is a change.
  EXPECT_TRUE(Changed);
  EXPECT_EQ(In.Position(), In.Size());
  EXPECT_EQ(Back.Name, "A");
  EXPECT_EQ(Back.Size, 17);
  EXPECT_FALSE(Back.NonCubic);
  EXPECT_EQ(Snapshot(Back), Snapshot(Lut));
  EXPECT_TRUE(Messages().empty());
}

// A read reports a change exactly when a node or the shape differs from
// what the LUT held (the single-channel chunk holds red only).
TEST_F(LutChunkTest, AReadReportsAChangeExactlyWhenTheNodesDiffer) {
  T3DLut Saved;
  MakeIdentity(Saved, 5);
  // Both chunks are saved once from an unedited 5-level identity and read into each edited copy.
  const std::string Full = SaveChunk(Saved), Single = SaveSingleChannel(Saved);
  struct TCase {
    const char* Name;
    std::function<void(T3DLut&)> Edit;
    // ChangedInRed is the expected flag for the single-channel read. The -0.0f green edit only
    // counts as a change because nodes are compared by their bits.
    bool Changed, ChangedInRed;
  };
  const TCase Cases[] = {
      {"the same nodes", [](T3DLut&) {}, false, false},
      {"a red node", [](T3DLut& L) { L.R[7] += 1e-6f; }, true, true},
      {"a green node", [](T3DLut& L) { L.G[0] = -0.0f; }, true, false},
      {"the last blue node", [](T3DLut& L) { L.B[L.Count - 1] = 0.5f; }, true, false},
      {"another size", [](T3DLut& L) { MakeIdentity(L, 3); }, true, true},
  };
  for (const TCase& C : Cases)
    for (const bool OneChannel : {false, true}) {
      T3DLut Lut;
      MakeIdentity(Lut, 5);
      C.Edit(Lut);
      TMemoryStream In(OneChannel ? Single : Full);
      // Changed is seeded with the opposite of the expected value, so the test shows the reader
      // sets it either way.
      bool Changed = !C.Changed;
      ASSERT_TRUE(OneChannel ? ReadLutSingleChannelChunk(In, Lut, Changed) : ReadLut3DChunk(In, Lut, Changed));
      EXPECT_EQ(Changed, OneChannel ? C.ChangedInRed : C.Changed) << C.Name << (OneChannel ? ", single channel" : "");
    }
}

TEST_F(LutChunkTest, EmptyLutChunk) {
  T3DLut Empty;
  Empty.NLRH = Empty.NLGS = Empty.NLBL = 9;  // counts without planes are not written
  const std::string S = SaveChunk(Empty);
  // 40 = 32 bytes of header + "LPRS" + zero preset length; no name bytes and no nodes.
  ASSERT_EQ(S.size(), 40u);
  EXPECT_EQ(I32At(S, 4), 20);
  // The size, the three counts and the name length are all zero; offset 12 keeps the version.
  for (int Off : {8, 16, 20, 24, 28}) EXPECT_EQ(I32At(S, Off), 0) << Off;
  EXPECT_EQ(S.substr(32, 4), "LPRS");
  EXPECT_EQ(Empty.NLRH, 9);  // the LUT itself is not changed by saving

  T3DLut Lut;
  MakeIdentity(Lut, 5);
  TMemoryStream In(S);
  bool Changed = false;
  ASSERT_TRUE(ReadLut3DChunk(In, Lut, Changed));
  EXPECT_TRUE(Changed);
  EXPECT_TRUE(Lut.IsEmpty());
  // Reading an empty chunk frees the existing planes rather than keeping stale nodes.
  EXPECT_EQ(Lut.R, nullptr);
}

TEST_F(LutChunkTest, EmbeddedPreset) {
  T3DLut Lut;
  MakeIdentity(Lut, 2);
  Lut.Preset = std::make_unique<TMemoryStream>("KRMP and chunks");
  const std::string With = SaveChunk(Lut, true);
  // Two levels give 8 nodes × 12 = 96 bytes after the 32-byte header; the preset length then sits
  // after the 4-byte tag, and 15 is the length of "KRMP and chunks".
  EXPECT_EQ(I32At(With, 32 + 96 + 4), 15);
  EXPECT_EQ(With.substr(32 + 96 + 8), "KRMP and chunks");
  const std::string Without = SaveChunk(Lut, false);
  // Without the preset, the tag and a zero length are still written.
  EXPECT_EQ(Without.size(), 32u + 96 + 8);
  EXPECT_EQ(I32At(Without, 32 + 96 + 4), 0);

  T3DLut Back;
  // The "old" preset shows that a read replaces the preset, and that a chunk with none removes it.
  Back.Preset = std::make_unique<TMemoryStream>("old");
  bool Changed;
  TMemoryStream In(With);
  ASSERT_TRUE(ReadLut3DChunk(In, Back, Changed));
  ASSERT_TRUE(Back.Preset);
  EXPECT_EQ(Back.Preset->Bytes(), "KRMP and chunks");
  TMemoryStream In2(Without);
  ASSERT_TRUE(ReadLut3DChunk(In2, Back, Changed));
  EXPECT_FALSE(Back.Preset);
}

// A chunk written from a LUT whose preset stream is kept matches it without
// the preset's bytes being read again, until the stream or the nodes
// change; a stream of another kind, or another stream, is read whole.
TEST_F(LutChunkTest, AKeptPresetIsReadAgainOnlyWhenItMayHaveChanged) {
  // A 4096-byte preset, so a reread of the bytes is measurable through the compare counter.
  const std::string Carried(4096, 'p');
  const struct {
    const char* Name;
    std::function<void(T3DLut&)> After;  // what happens to the LUT once its chunk is written
    bool Matches;
    // Counted as the rise of Lut3DPresetsCompared over the two Lut3DChunkMatchesKept calls.
    int64_t Compares;  // of the preset's bytes, over two checks
  } Cases[] = {
      {"nothing", [](T3DLut&) {}, true, 0},
      {"a write into the stream", [](T3DLut& L) { L.Preset->WriteBuffer("q", 1); }, false, 2},
      {"a write of the same bytes", [&](T3DLut& L) {
         // Rewrites the first byte with its own value: the stream saw a write, so one compare is
         // needed, after which the result is kept again.
         L.Preset->SetPosition(0);
         L.Preset->WriteBuffer(Carried.data(), 1);
       }, true, 1},
      {"another kept stream of the same length",
       [&](T3DLut& L) { L.Preset = std::make_unique<TKeptPresetStream>(std::string(Carried.size(), 'q')); },
       false, 2},
      {"another kept stream with the same bytes",
       [&](T3DLut& L) { L.Preset = std::make_unique<TKeptPresetStream>(Carried); }, true, 1},
      {"a plain stream with the same bytes",
       [&](T3DLut& L) { L.Preset = std::make_unique<TMemoryStream>(Carried); }, true, 2},
      {"a stream cut short", [](T3DLut& L) { static_cast<TMemoryStream&>(*L.Preset).SetSize(10); }, false, 0},
      {"a node changed", [](T3DLut& L) { L.G[5] += 0.25f; }, false, 0},
      {"no preset", [](T3DLut& L) { L.Preset.reset(); }, false, 0},
  };
  // Each case starts from a fresh 9-level LUT with a kept preset, writes and keeps its chunk,
  // applies the edit, then checks the kept match twice and the plain match once.
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    T3DLut Lut;
    MakeIdentity(Lut, 9);
    Lut.Preset = std::make_unique<TKeptPresetStream>(Carried);
    TMemoryStream Written;
    ASSERT_TRUE(WriteLut3DChunk(Written, Lut, true));
    // Held by shared_ptr so that KeepLutPresetIn and later checks refer to this exact chunk
    // object.
    const auto Chunk = std::make_shared<const std::string>(Written.Bytes());
    KeepLutPresetIn(Lut, Chunk);
    Case.After(Lut);
    const int64_t Before = Lut3DPresetsCompared();
    EXPECT_EQ(Lut3DChunkMatchesKept(Chunk, Lut), Case.Matches);
    EXPECT_EQ(Lut3DChunkMatchesKept(Chunk, Lut), Case.Matches);
    EXPECT_EQ(Lut3DPresetsCompared() - Before, Case.Compares);
    // The plain comparison, which has nothing kept, must reach the same verdict as the kept path.
    EXPECT_EQ(Lut3DChunkMatches(*Chunk, Lut, true), Case.Matches);
    // An equal chunk held elsewhere is read once, then kept.
    if (Case.Matches && Case.Compares == 0) {
      const auto Copy = std::make_shared<const std::string>(*Chunk);
      const int64_t Again = Lut3DPresetsCompared();
      EXPECT_TRUE(Lut3DChunkMatchesKept(Copy, Lut));
      EXPECT_TRUE(Lut3DChunkMatchesKept(Copy, Lut));
      EXPECT_EQ(Lut3DPresetsCompared() - Again, 1);
    }
  }
  // A chunk read back carries a kept preset.
  T3DLut Lut, Back;
  MakeIdentity(Lut, 5);
  // The source preset is a plain TMemoryStream; the reader still hands Back a TKeptPresetStream.
  Lut.Preset = std::make_unique<TMemoryStream>(Carried);
  const auto Chunk = std::make_shared<const std::string>(SaveChunk(Lut));
  TMemoryStream In(*Chunk);
  bool Changed = false;
  ASSERT_TRUE(ReadLut3DChunk(In, Back, Changed));
  EXPECT_TRUE(dynamic_cast<const TKeptPresetStream*>(Back.Preset.get()) != nullptr);
  const int64_t Before = Lut3DPresetsCompared();
  EXPECT_TRUE(Lut3DChunkMatchesKept(Chunk, Back));
  EXPECT_TRUE(Lut3DChunkMatchesKept(Chunk, Back));
  // The first check compares the preset once, and the second is answered from what was kept.
  EXPECT_EQ(Lut3DPresetsCompared() - Before, 1);
}

// The size told ahead is what is written: empty, cubic, non-cubic, a name
// beyond ASCII, with and without the preset.
TEST_F(LutChunkTest, TheSizeToldAheadIsWhatIsWritten) {
  T3DLut Empty, Cube, Mask;
  MakeIdentity(Cube, 9);
  // The name is multi-byte UTF-8, so a size computed from the character count rather than the byte
  // count would disagree.
  Cube.Name = "Kodak \xc2\xb7 \xd0\xbf\xd0\xbb\xd1\x91\xd0\xbd\xd0\xba\xd0\xb0 \xf0\x9f\x8e\x9e";
  Cube.Preset = std::make_unique<TMemoryStream>("KRMP and chunks");
  // 144 × 10 × 16 levels: a non-cubic LUT with 23040 nodes.
  ASSERT_TRUE(Mask.SetLevels(144, 10, 16));
  for (const T3DLut* Lut : {&Empty, &Cube, &Mask})
    for (const bool WithPreset : {true, false})
      EXPECT_EQ(Lut3DChunkSize(*Lut, WithPreset), int64_t(SaveChunk(*Lut, WithPreset).size()))
          << Lut->Name << " " << WithPreset;
}

TEST_F(LutChunkTest, NonCubicRoundTrip) {
  T3DLut Mask;
  ASSERT_TRUE(Mask.SetLevels(144, 10, 16));
  // A distinct ramp in every node, so any node landing at the wrong place changes the snapshot.
  for (int i = 0; i < Mask.Count; ++i) Mask.R[i] = Mask.G[i] = Mask.B[i] = i * 1e-4f;
  const std::string S = SaveChunk(Mask);
  // A Size field of 0 marks the chunk as non-cubic; the three counts carry the shape.
  EXPECT_EQ(I32At(S, 8), 0);
  T3DLut Back;
  // Back starts as a 33-level cube, so the read must replace both the shape and the planes.
  MakeIdentity(Back, 33);
  TMemoryStream In(S);
  bool Changed;
  ASSERT_TRUE(ReadLut3DChunk(In, Back, Changed));
  EXPECT_TRUE(Back.NonCubic);
  EXPECT_EQ(Back.Size, 0);
  EXPECT_EQ(Snapshot(Back), Snapshot(Mask));
}

// Older layouts: version 1 (no version field, no "LPRS" part), version 2
// (one size), and a newer version read like the current one.
TEST_F(LutChunkTest, OlderAndNewerVersionsRead) {
  // Node i gets R = i × 0.25, G = 0.5, B = 1 − i × 0.125; for example R[3] = 0.75 and B[7] =
  // 0.125, which the loop below checks.
  auto Nodes = [](TBytes& B, int N) {
    for (int i = 0; i < N * N * N; ++i) B.F32(i * 0.25f).F32(0.5f).F32(1.0f - i * 0.125f);
  };
  TBytes V1;
  // Version 1 is told apart by its block size, 12 × 8 + 4 = 100 for two levels, and goes straight
  // from the size to the name.
  V1.Raw("3DLB").I32(12 * 8 + 4).I32(2).Name("old");
  Nodes(V1, 2);
  // Bytes after the chunk that belong to whatever follows it in the stream.
  V1.Raw("NEXT");
  TBytes V2;
  // Version 2: block size 52, one size of 2, version 2 and no per-axis counts.
  V2.Raw("3DLB").I32(52).I32(2).I32(2).Name("two");
  Nodes(V2, 2);
  V2.Raw("LPRS").I32(3).Raw("abc");
  TBytes V7;
  // Version 7 is newer than the writer's 3, yet it is read with the current layout.
  V7.Raw("3DLB").I32(52).I32(2).I32(7).I32(2).I32(2).I32(2).Name("");
  Nodes(V7, 2);
  V7.Raw("LPRS").I32(0);
  for (const TBytes* B : {&V1, &V2, &V7}) {
    T3DLut Lut;
    TMemoryStream In(B->S);
    bool Changed;
    ASSERT_TRUE(ReadLut3DChunk(In, Lut, Changed));
    EXPECT_EQ(Lut.Size, 2);
    EXPECT_EQ(Lut.R[3], 0.75f);
    EXPECT_EQ(Lut.B[7], 1.0f - 7 * 0.125f);
  }
  T3DLut Lut;
  TMemoryStream In(V1.S);
  bool Changed;
  ASSERT_TRUE(ReadLut3DChunk(In, Lut, Changed));
  EXPECT_EQ(Lut.Name, "old");
  EXPECT_EQ(In.Position(), In.Size() - 4);  // "NEXT" is left for the caller
  EXPECT_TRUE(Messages().empty());
}

TEST_F(LutChunkTest, WrongTagLeavesStreamAndReports) {
  T3DLut Lut;
  MakeIdentity(Lut, 3);
  // The tag at offset 2 is "3DLA", not the expected "3DLB".
  TMemoryStream In("xx3DLA....");
  In.SetPosition(2);
  bool Changed = true;
  EXPECT_FALSE(ReadLut3DChunk(In, Lut, Changed));
  EXPECT_FALSE(Changed);
  EXPECT_EQ(In.Position(), 2);
  EXPECT_TRUE(Reported("Error loading T3DLUT from stream!"));
  // Unlike the malformed chunks further down, a wrong tag leaves the planes freed, while the level
  // counts survive for SetDefault.
  EXPECT_EQ(Lut.R, nullptr);
  // The preset loader then resets to identity at the old level counts.
  Lut.SetDefault();
  EXPECT_EQ(Lut.Size, 3);
}

TEST_F(LutChunkTest, ChangedAndOnChange) {
  T3DLut Lut;
  MakeIdentity(Lut, 4);
  int Fired = 0;
  // Counts callbacks, to show OnChange fires only on a real change.
  Lut.OnChange = [&](TLut*) { ++Fired; };
  const std::string Same = SaveChunk(Lut);
  bool Changed = true;
  TMemoryStream In(Same);
  ASSERT_TRUE(ReadLut3DChunk(In, Lut, Changed));
  // An identical chunk reports no change and raises no callback.
  EXPECT_FALSE(Changed);
  EXPECT_EQ(Fired, 0);

  T3DLut Other;
  MakeIdentity(Other, 4);
  Other.B[10] = 0.3f;  // blue plane only
  TMemoryStream In2(SaveChunk(Other));
  ASSERT_TRUE(ReadLut3DChunk(In2, Lut, Changed));
  EXPECT_TRUE(Changed);
  // A change in a single blue node is enough to fire the callback once.
  EXPECT_EQ(Fired, 1);
  EXPECT_EQ(Lut.B[10], 0.3f);
}

// --- "3DLA" ---

TEST_F(LutChunkTest, SingleChannelKinds) {
  T3DLut Mask;
  MakeIdentity(Mask, 2);
  // Red alternates 0.0 and -0.0; both count as zero for the chunk kind.
  for (int i = 0; i < 8; ++i) Mask.R[i] = (i % 2) ? -0.0f : 0.0f;
  std::string S = SaveSingleChannel(Mask);
  // 36 = 32 bytes of header (version 4, empty name) + a 4-byte kind of 1, which means an all-zero
  // red plane and no node data.
  ASSERT_EQ(S.size(), 36u);
  EXPECT_EQ(S.substr(0, 4), "3DLA");
  EXPECT_EQ(I32At(S, 4), 52);
  EXPECT_EQ(I32At(S, 12), 4);
  EXPECT_EQ(I32At(S, 32), 1);

  Mask.R[5] = 1e-30f;
  S = SaveSingleChannel(Mask);
  // Any nonzero value, however tiny, gives kind 0 followed by 8 red floats (32 bytes).
  ASSERT_EQ(S.size(), 36u + 32);
  EXPECT_EQ(I32At(S, 32), 0);
  // R[5] sits at 36 + 5 × 4.
  EXPECT_EQ(F32At(S, 36 + 20), 1e-30f);

  Mask.R[5] = std::numeric_limits<float>::quiet_NaN();
  // NaN does not compare equal to zero either, so it also forces kind 0.
  EXPECT_EQ(I32At(SaveSingleChannel(Mask), 32), 0);

  // Read back: R only, G and B zero, name taken, no OnChange.
  Mask.R[5] = 0.5f;
  Mask.Name = "mask";
  const std::string Data = SaveSingleChannel(Mask);
  T3DLut Back;
  MakeIdentity(Back, 2);
  // The preset is there to show that the single-channel read drops it.
  Back.Preset = std::make_unique<TMemoryStream>("p");
  int Fired = 0;
  Back.OnChange = [&](TLut*) { ++Fired; };
  TMemoryStream In(Data);
  bool Changed = false;
  ASSERT_TRUE(ReadLutSingleChannelChunk(In, Back, Changed));
  EXPECT_TRUE(Changed);
  // Changed is reported, yet OnChange stays silent for this reader.
  EXPECT_EQ(Fired, 0);
  EXPECT_EQ(Back.Name, "mask");
  EXPECT_FALSE(Back.Preset);
  EXPECT_EQ(Back.R[5], 0.5f);
  EXPECT_EQ(Back.G[7], 0.0f);
  EXPECT_EQ(Back.B[7], 0.0f);
}

TEST_F(LutChunkTest, SingleChannelOlderVersionHasNoKind) {
  TBytes V3;
  // Version 3 has no kind field; the red floats follow the name at once.
  V3.Raw("3DLA").I32(52).I32(2).I32(3).I32(2).I32(2).I32(2).Name("m");
  for (int i = 0; i < 8; ++i) V3.F32(i / 8.0f);
  T3DLut Lut;
  TMemoryStream In(V3.S);
  bool Changed;
  ASSERT_TRUE(ReadLutSingleChannelChunk(In, Lut, Changed));
  EXPECT_EQ(Lut.R[7], 7 / 8.0f);
  EXPECT_EQ(In.Position(), In.Size());
}

// --- Hostile chunks: each fails cleanly, leaving the LUT and the stream
// position as they were. ---

struct THostileCase {
  // Labels the case in failure messages and picks out which cases the single-channel test skips.
  const char* What;
  // The whole chunk, starting at its tag.
  std::string Bytes;
};

std::vector<THostileCase> Hostile3DLB() {
  // Every header claims the empty-chunk block size of 20 and version 3, whatever the counts;
  // callers append the name and any data.
  auto Head = [](int64_t Size, int64_t NR, int64_t NG, int64_t NB) {
    TBytes B;
    B.Raw("3DLB").I32(20).I32(Size).I32(3).I32(NR).I32(NG).I32(NB);
    return B;
  };
  std::vector<THostileCase> Cases;
  Cases.push_back({"huge level counts", Head(0, 100000, 100000, 100000).Name("").S});
  // 2048 × 2048 × 1024 = 2^32, which wraps to 0 in 32 bits.
  Cases.push_back({"counts whose product wraps 32 bits", Head(0, 2048, 2048, 1024).Name("").S});
  Cases.push_back({"negative counts", Head(-17, -17, -17, -17).Name("").S});
  // One level yields a single node with no interval to interpolate.
  Cases.push_back({"one level", Head(1, 1, 1, 1).Name("").F32(0).F32(0).F32(0).S});
  Cases.push_back({"a zero among counts", Head(0, 0, 17, 17).Name("").S});
  // Size says 9 while the counts say 2, even though full 96-byte node data follows.
  Cases.push_back({"Size field disagrees", Head(9, 2, 2, 2).Name("").Raw(std::string(96, 0)).S});
  // Ends after the block size and size fields.
  Cases.push_back({"header cut short", TBytes().Raw("3DLB").I32(52).I32(2).S});
  // Claims a 255-byte name, but only six bytes follow.
  Cases.push_back({"name length 255", Head(2, 2, 2, 2).I32(255).Raw("abcdef").S});
  Cases.push_back({"name length -1", Head(2, 2, 2, 2).I32(-1).Raw(std::string(200, 0)).S});
  // 95 bytes, one short of the 96 that 8 nodes need.
  Cases.push_back({"node data cut short", Head(2, 2, 2, 2).Name("x").Raw(std::string(95, 0)).S});
  Cases.push_back({"no node data", Head(17, 17, 17, 17).Name("x").S});
  Cases.push_back({"preset size beyond the end",
                   Head(2, 2, 2, 2).Name("").Raw(std::string(96, 0)).Raw("LPRS").I32(1000).S});
  Cases.push_back({"negative preset size",
                   Head(2, 2, 2, 2).Name("").Raw(std::string(96, 0)).Raw("LPRS").I32(-5).S});
  Cases.push_back({"preset size cut short",
                   Head(2, 2, 2, 2).Name("").Raw(std::string(96, 0)).Raw("LPRS").Raw("\1").S});
  // Each proper prefix of the "LPRS" tag.
  for (const char* Cut : {"L", "LP", "LPR"})
    Cases.push_back({"preset tag cut short",
                     Head(2, 2, 2, 2).Name("").Raw(std::string(96, 0)).Raw(Cut).S});
  // Version 1 by its block size, with a size beyond 256 levels.
  Cases.push_back({"version 1 with 257 levels",
                   TBytes().Raw("3DLB").I32(12LL * 257 * 257 * 257 + 4).I32(257).Name("").S});
  return Cases;
}

TEST_F(LutChunkTest, HostileFullChunksFailCleanly) {
  for (const THostileCase& C : Hostile3DLB()) {
    LutMessages().clear();
    T3DLut Lut;
    MakeIdentity(Lut, 3);
    Lut.Name = "before";
    Lut.Preset = std::make_unique<TMemoryStream>("preset");
    const std::string Before = Snapshot(Lut);
    // Three leading bytes with the position set to 3, so the reader must return to a nonzero start
    // rather than to zero.
    TMemoryStream In("..." + C.Bytes);
    In.SetPosition(3);
    bool Changed = true;
    EXPECT_FALSE(ReadLut3DChunk(In, Lut, Changed)) << C.What;
    EXPECT_FALSE(Changed) << C.What;
    EXPECT_EQ(In.Position(), 3) << C.What;
    EXPECT_EQ(Snapshot(Lut), Before) << C.What;
    // Each failure reports exactly one message, carrying the loader's prefix.
    ASSERT_EQ(Messages().size(), 1u) << C.What;
    EXPECT_EQ(Messages()[0].rfind("Exception in T3DLut.LoadFromStream ", 0), 0u) << C.What;
  }
}

TEST_F(LutChunkTest, HostileSingleChannelChunksFailCleanly) {
  std::vector<THostileCase> Cases;
  for (THostileCase C : Hostile3DLB()) {
    // Retags each full-chunk case as "3DLA" so the same malformed headers are tried on the
    // single-channel reader.
    C.Bytes.replace(0, 4, "3DLA");
    Cases.push_back(C);
  }
  auto Head = [](int64_t Kind) {
    TBytes B;
    // Version 4 with two levels; Kind −1 leaves out the kind field.
    B.Raw("3DLA").I32(52).I32(2).I32(4).I32(2).I32(2).I32(2).Name("");
    if (Kind >= 0) B.I32(Kind);
    return B;
  };
  Cases.push_back({"missing kind", Head(-1).S});
  // Kind 0 needs 8 red floats (32 bytes); only 31 follow.
  Cases.push_back({"kind 0 with short data", Head(0).Raw(std::string(31, 0)).S});
  for (const THostileCase& C : Cases) {
    const std::string What = C.What;
    // The single-channel chunk has no preset part, and its 2-level data
    // fits in the bytes the full chunk found too short.
    if (What.find("preset") != std::string::npos || What == "node data cut short") continue;
    LutMessages().clear();
    T3DLut Lut;
    MakeIdentity(Lut, 3);
    const std::string Before = Snapshot(Lut);
    // These chunks start at position 0, so a failed read must rewind to 0.
    TMemoryStream In(C.Bytes);
    bool Changed = true;
    EXPECT_FALSE(ReadLutSingleChannelChunk(In, Lut, Changed)) << C.What;
    EXPECT_EQ(In.Position(), 0) << C.What;
    EXPECT_EQ(Snapshot(Lut), Before) << C.What;
    ASSERT_EQ(Messages().size(), 1u) << C.What;
    EXPECT_EQ(Messages()[0].rfind("Exception in T3DLut.LoadFromStreamSingleChannel ", 0), 0u)
        << C.What;
  }
}

// --- "KRBl" stream files ---

class KrsTest : public LutChunkTest {
 protected:
  // A fresh temporary directory for the files each test writes.
  testing::TTestTempDir Dir{"kromel_lut_krs"};
};

TEST_F(KrsTest, FileSizesAndBytes) {
  T3DLut Lut;
  MakeIdentity(Lut, 2);
  Lut.R[1] = 1.25f;  // clamped in the file only
  Lut.G[2] = 0.5f;   // 127.5 and 32767.5 go to the even neighbour
  const std::string F8 = Dir.File("eight.krs"), F16 = Dir.File("sixteen.krs");
  ASSERT_TRUE(WriteKrsFile(F8, Lut, "Teal", true));
  ASSERT_TRUE(WriteKrsFile(F16, Lut, "Teal", false));
  EXPECT_EQ(Lut.R[1], 1.25f);
  const std::string S8 = ReadText(F8), S16 = ReadText(F16);
  // 88 bytes of header and name field + 8 nodes × 3 bytes = 112 in 8 bits; with 6 bytes per node,
  // 16 bits give 136.
  ASSERT_EQ(S8.size(), 112u);
  ASSERT_EQ(S16.size(), 136u);
  EXPECT_EQ(S8.substr(0, 4), "KRBl");
  EXPECT_EQ(I32At(S8, 4), 1);
  EXPECT_EQ(I32At(S8, 8), 0);
  // Offset 8 carries the flag: 0 for 8-bit data, 1 for 16-bit data.
  EXPECT_EQ(I32At(S16, 8), 1);
  EXPECT_EQ(I32At(S8, 12), 2);
  EXPECT_EQ(I32At(S8, 20), 2);
  // The name field starts at 24 with a length byte, then the name, then zero padding to offset 88.
  EXPECT_EQ(S8[24], 4);
  EXPECT_EQ(S8.substr(25, 4), "Teal");
  EXPECT_EQ(S8.substr(29, 59), std::string(59, '\0'));
  // Each 8-bit node is 3 bytes; node 1 red is at 88 + 3, and 1.25 is clamped to 255.
  EXPECT_EQ(static_cast<uint8_t>(S8[88 + 3]), 255);      // node 1 red
  EXPECT_EQ(static_cast<uint8_t>(S8[88 + 7]), 128);      // node 2 green
  // Each 16-bit node is 6 bytes, little-endian; node 1 red is 0xFFFF.
  EXPECT_EQ(static_cast<uint8_t>(S16[88 + 6]), 0xFF);    // node 1 red, low byte
  EXPECT_EQ(static_cast<uint8_t>(S16[88 + 7]), 0xFF);
  // Node 2 green is at 88 + 12 + 2; 32767.5 rounds to the even 32768, which is 0x8000.
  EXPECT_EQ(static_cast<uint8_t>(S16[88 + 14]), 0x00);   // node 2 green 32768
  EXPECT_EQ(static_cast<uint8_t>(S16[88 + 15]), 0x80);

  T3DLut Back;
  ASSERT_TRUE(ReadKrsFile(F16, Back));
  EXPECT_EQ(Back.Name, "Teal");
  EXPECT_EQ(Back.Size, 2);
  EXPECT_FALSE(Back.NonCubic);
  EXPECT_EQ(Back.R[1], 1.0f);
  // 16-bit values are read back as value / 65535 and 8-bit values as value / 255.
  EXPECT_EQ(Back.G[2], static_cast<float>(32768 / 65535.0));
  ASSERT_TRUE(ReadKrsFile(F8, Back));
  EXPECT_EQ(Back.G[2], static_cast<float>(128 / 255.0));
  EXPECT_NEAR(Back.G[2], 0.50196f, 1e-5f);
}

TEST_F(KrsTest, LongNamesAreCut) {
  T3DLut Lut;
  MakeIdentity(Lut, 2);
  const std::string Long(80, 'n');
  ASSERT_TRUE(WriteKrsFile(Dir.File("a.krs"), Lut, Long, true));
  std::string S = ReadText(Dir.File("a.krs"));
  // The name is capped at 63 bytes, one less than the 64-byte field.
  EXPECT_EQ(S[24], 63);
  EXPECT_EQ(S.substr(25, 63), Long.substr(0, 63));
  // A cut never splits a UTF-8 sequence.
  const std::string Accents = std::string(62, 'x') + "\xC3\xA9\xC3\xA9";
  ASSERT_TRUE(WriteKrsFile(Dir.File("b.krs"), Lut, Accents, true));
  S = ReadText(Dir.File("b.krs"));
  EXPECT_EQ(S[24], 62);
  T3DLut Back;
  ASSERT_TRUE(ReadKrsFile(Dir.File("b.krs"), Back));
  EXPECT_EQ(Back.Name, std::string(62, 'x'));
}

TEST_F(KrsTest, VersionsAndMagic) {
  // Builds a header with the given magic and version, flags 0, counts 2, a zeroed 64-byte name
  // field and 24 bytes of 0x80 nodes.
  auto File = [](int32_t Version, const char* Magic) {
    TBytes B;
    B.Raw(Magic).I32(Version).I32(0).I32(2).I32(2).I32(2).Raw(std::string(64, '\0'));
    B.Raw(std::string(24, '\x80'));
    return B.S;
  };
  T3DLut Lut;
  TMemoryStream V0(File(0, "KRBl"));
  // Version 0 is still accepted.
  EXPECT_TRUE(ReadKrsStream(V0, Lut));
  EXPECT_EQ(Lut.R[0], static_cast<float>(128 / 255.0));
  EXPECT_TRUE(Messages().empty());

  MakeIdentity(Lut, 3);
  const std::string Before = Snapshot(Lut);
  TMemoryStream V2(File(2, "KRBl"));
  // Version 2 is refused with a message, and the LUT and position stay unchanged.
  EXPECT_FALSE(ReadKrsStream(V2, Lut));
  EXPECT_TRUE(
      Reported("This file was created with a newer version of the software. Please update."));
  EXPECT_EQ(Snapshot(Lut), Before);
  EXPECT_EQ(V2.Position(), 0);

  LutMessages().clear();
  // "KRBL" differs only in case; it is refused without any message.
  TMemoryStream Other(File(1, "KRBL"));
  EXPECT_FALSE(ReadKrsStream(Other, Lut));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Snapshot(Lut), Before);
}

// Differing level counts stay a non-cubic LUT.
TEST_F(KrsTest, NonCubicStreamFile) {
  T3DLut Lut;
  ASSERT_TRUE(Lut.SetLevels(33, 17, 9));
  Lut.SetDefault();
  ASSERT_TRUE(WriteKrsFile(Dir.File("nc.krs"), Lut, "nc", true));
  // 8-bit data: 88 bytes + 3 bytes per node over 33 × 17 × 9 nodes.
  EXPECT_EQ(ReadText(Dir.File("nc.krs")).size(), 88u + 3 * 33 * 17 * 9);
  T3DLut Back;
  MakeIdentity(Back, 5);
  ASSERT_TRUE(ReadKrsFile(Dir.File("nc.krs"), Back));
  EXPECT_EQ(Back.NLRH, 33);
  EXPECT_EQ(Back.NLGS, 17);
  EXPECT_EQ(Back.NLBL, 9);
  EXPECT_TRUE(Back.NonCubic);
  EXPECT_EQ(Back.Size, 0);
  EXPECT_FALSE(Back.IsEmpty());
  float R = 0.5f, G = 0.25f, B = 1;
  // A lookup on the non-cubic identity must return red within one 8-bit step of the input.
  ProcessColorTetrahedralSingle(Back, R, G, B);
  EXPECT_NEAR(R, 0.5f, 1.0f / 255);
}

TEST_F(KrsTest, WriterFailures) {
  T3DLut Empty;
  // An empty LUT has no nodes to write.
  EXPECT_FALSE(WriteKrsFile(Dir.File("e.krs"), Empty, "e", true));
  T3DLut Lut;
  MakeIdentity(Lut, 2);
  EXPECT_FALSE(WriteKrsFile(Dir.File("missing/folder/x.krs"), Lut, "x", true));
  EXPECT_FALSE(ReadKrsFile(Dir.File("not-there.krs"), Lut));
  // None of these failures report a message.
  EXPECT_TRUE(Messages().empty());
}

TEST_F(KrsTest, HostileStreamFilesFailCleanly) {
  // A version-1 header; callers append the name field and node data.
  auto Head = [](int64_t Flags, int64_t NR, int64_t NG, int64_t NB) {
    TBytes B;
    B.Raw("KRBl").I32(1).I32(Flags).I32(NR).I32(NG).I32(NB);
    return B;
  };
  // A name field with length byte 5, then "abcde", padded to 64 bytes.
  const std::string Name64 = std::string(1, '\x05') + "abcde" + std::string(58, '\0');
  const THostileCase Cases[] = {
      {"huge counts", Head(0, 1 << 30, 1 << 30, 1 << 30).Raw(Name64).S},
      {"counts whose product wraps", Head(0, 65536, 65536, 2).Raw(Name64).S},
      {"negative counts", Head(0, -2, -2, -2).Raw(Name64).Raw(std::string(24, 0)).S},
      {"zero counts", Head(0, 0, 0, 0).Raw(Name64).S},
      {"one level", Head(0, 1, 1, 1).Raw(Name64).Raw(std::string(3, 0)).S},
      {"257 levels", Head(0, 257, 2, 2).Raw(Name64).Raw(std::string(3 * 257 * 4, 0)).S},
      {"header cut short", TBytes().Raw("KRBl").I32(1).I32(0).I32(2).S},
      {"name field cut short", Head(0, 2, 2, 2).Raw(std::string(40, 0)).S},
      {"8-bit data cut short", Head(0, 2, 2, 2).Raw(Name64).Raw(std::string(23, 0)).S},
      {"16-bit data cut short", Head(1, 2, 2, 2).Raw(Name64).Raw(std::string(47, 0)).S},
      {"only the magic", "KRBl"},
  };
  for (const THostileCase& C : Cases) {
    T3DLut Lut;
    MakeIdentity(Lut, 3);
    Lut.Name = "kept";
    const std::string Before = Snapshot(Lut);
    TMemoryStream In(C.Bytes);
    EXPECT_FALSE(ReadKrsStream(In, Lut)) << C.What;
    EXPECT_EQ(In.Position(), 0) << C.What;
    EXPECT_EQ(Snapshot(Lut), Before) << C.What;
  }
  // Every rejected stream file fails without reporting a message.
  EXPECT_TRUE(Messages().empty());
}

// A length byte of 255 is capped at 63: the name is read, nothing beyond
// the 64-byte field.
TEST_F(KrsTest, NameLengthCapped) {
  std::string Field(64, 'q');
  // A length byte of 255 on a field holding 63 'q' bytes after it.
  Field[0] = '\xFF';
  TBytes B;
  B.Raw("KRBl").I32(1).I32(0).I32(2).I32(2).I32(2).Raw(Field).Raw(std::string(24, '\0'));
  T3DLut Lut;
  TMemoryStream In(B.S);
  ASSERT_TRUE(ReadKrsStream(In, Lut));
  EXPECT_EQ(Lut.Name, std::string(63, 'q'));
  // 112 = 88 bytes of header and name field + 24 bytes of node data: the reader consumed exactly
  // the file.
  EXPECT_EQ(In.Position(), 112);
}

}  // namespace
}  // namespace kromel
