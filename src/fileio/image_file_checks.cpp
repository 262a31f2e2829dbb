#include "fileio/image_file_checks.h"

#include <algorithm>
#include <cstring>
#include <climits>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace kromel {

namespace {

uint16_t BE16(const uint8_t* P) { return uint16_t(P[0] << 8 | P[1]); }
uint32_t BE32(const uint8_t* P) {
  return uint32_t(P[0]) << 24 | uint32_t(P[1]) << 16 | uint32_t(P[2]) << 8 | P[3];
}
uint64_t BE64(const uint8_t* P) { return uint64_t(BE32(P)) << 32 | BE32(P + 4); }
uint32_t LE32(const uint8_t* P) {
  return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}
uint64_t LE64(const uint8_t* P) { return uint64_t(LE32(P)) | uint64_t(LE32(P + 4)) << 32; }

// True when Row's PackBits packets unpack to exactly RowBytes bytes and use
// every byte of Row.
bool PackBitsRowExact(const std::vector<uint8_t>& Row, int64_t RowBytes) {
  const int64_t N = int64_t(Row.size());
  int64_t In = 0, Out = 0;
  while (In < N) {
    const int32_t Header = int8_t(Row[size_t(In++)]);
    if (Header >= 0) {
      const int64_t Count = Header + 1;
      if (In + Count > N) return false;
      In += Count;
      Out += Count;
    } else if (Header != -128) {
      if (In >= N) return false;
      ++In;
      Out += 1 - Header;
    }
    if (Out > RowBytes) return false;
  }
  return Out == RowBytes;
}

// Scan lines per chunk of each OpenEXR compression; 0 for unknown ones.
int64_t ExrLinesPerChunk(uint8_t Compression) {
  static const int64_t Lines[] = {1, 1, 1, 16, 32, 16, 32, 32, 32, 256};
  return Compression < std::size(Lines) ? Lines[Compression] : 0;
}

int64_t CeilDiv(int64_t A, int64_t B) { return (A + B - 1) / B; }

}  // namespace

bool PsdDataComplete(const TReadAt& Read, int64_t Size) {
  uint8_t H[26];
  if (Size < 26 || !Read(0, H, 26) || std::memcmp(H, "8BPS", 4) != 0) return false;
  const uint16_t Version = BE16(H + 4);
  const int64_t Channels = BE16(H + 12), Height = BE32(H + 14), Width = BE32(H + 18);
  const int64_t Depth = BE16(H + 22);
  if ((Version != 1 && Version != 2) || Channels < 1 || Channels > 56 || Height < 1 ||
      Width < 1 || (Depth != 1 && Depth != 8 && Depth != 16 && Depth != 32))
    return false;
  int64_t Pos = 26;
  // Colour mode data and image resources (32-bit lengths), then layers and
  // masks (64-bit in PSB files).
  for (int Section = 0; Section < 3; ++Section) {
    const int LengthBytes = Section == 2 && Version == 2 ? 8 : 4;
    uint8_t L[8];
    if (!Read(Pos, L, LengthBytes)) return false;
    const uint64_t Length = LengthBytes == 8 ? BE64(L) : BE32(L);
    Pos += LengthBytes;
    if (Length > uint64_t(Size - Pos)) return false;
    Pos += int64_t(Length);
  }
  uint8_t C[2];
  if (!Read(Pos, C, 2)) return false;
  Pos += 2;
  const uint16_t Compression = BE16(C);
  const int64_t RowBytes = (Width * Depth + 7) / 8;
  const int64_t Rows = Channels * Height;
  if (Compression == 0) return Rows <= (Size - Pos) / RowBytes;
  if (Compression != 1) return true;  // ZIP: not read by the decoder
  const int64_t CountBytes = Version == 2 ? 4 : 2;
  if (Rows > (Size - Pos) / CountBytes) return false;
  std::vector<uint8_t> Counts(size_t(Rows * CountBytes));
  if (!Read(Pos, Counts.data(), Rows * CountBytes)) return false;
  Pos += Rows * CountBytes;
  std::vector<uint8_t> Row;
  for (int64_t R = 0; R < Rows; ++R) {
    const uint8_t* P = Counts.data() + R * CountBytes;
    const int64_t Count = CountBytes == 4 ? int64_t(BE32(P)) : int64_t(BE16(P));
    if (Count > Size - Pos) return false;
    Row.resize(size_t(Count));
    if (Count > 0 && !Read(Pos, Row.data(), Count)) return false;
    if (!PackBitsRowExact(Row, RowBytes)) return false;
    Pos += Count;
  }
  return true;
}

// A name as OpenEXR reads it: characters up to a zero byte, but never more
// than MaxLength + 1 bytes (a longer name ends without its zero).
bool ReadExrName(const TReadAt& Read, int64_t& Pos, int32_t MaxLength, std::string& Name) {
  Name.clear();
  for (int32_t I = 0; I <= MaxLength; ++I) {
    uint8_t C;
    if (!Read(Pos++, &C, 1)) return false;
    if (C == 0) return true;
    Name += char(C);
  }
  return true;
}

// Bytes of the fixed-layout attribute types, which OpenEXR reads by their
// layout whatever length the file declares.
int64_t ExrFixedValueBytes(const std::string& Type) {
  static const std::pair<const char*, int64_t> Sizes[] = {
      {"box2i", 16},  {"box2f", 16},      {"chromaticities", 32}, {"compression", 1},
      {"double", 8},  {"envmap", 1},      {"float", 4},           {"int", 4},
      {"keycode", 28}, {"lineOrder", 1},  {"m33f", 36},           {"m33d", 72},
      {"m44f", 64},   {"m44d", 128},      {"rational", 8},        {"tiledesc", 9},
      {"timecode", 8}, {"v2i", 8},        {"v2f", 8},             {"v2d", 16},
      {"v3i", 12},    {"v3f", 12},        {"v3d", 24},            {"deepImageState", 1}};
  for (const auto& [Name, Bytes] : Sizes)
    if (Type == Name) return Bytes;
  return -1;
}

// Bytes OpenEXR takes for the value at Pos of an attribute of the type:
// channel lists run to their empty name, previews hold their pixels, other
// known types have fixed layouts, and the rest take the declared length.
// -1 when the value runs past the data.
int64_t ExrValueBytes(const TReadAt& Read, int64_t Size, int64_t Pos, const std::string& Type,
                      int64_t Declared) {
  const int64_t Fixed = ExrFixedValueBytes(Type);
  int64_t Bytes = Declared;
  if (Fixed >= 0) {
    Bytes = Fixed;
  } else if (Type == "chlist") {
    int64_t At = Pos;
    std::string Channel;
    for (;;) {
      if (!ReadExrName(Read, At, 255, Channel)) return -1;
      if (Channel.empty()) break;
      At += 16;
      if (At > Size) return -1;
    }
    Bytes = At - Pos;
  } else if (Type == "preview") {
    uint8_t D[8];
    if (!Read(Pos, D, 8)) return -1;
    const int64_t W = LE32(D), H = LE32(D + 4);
    if (W != 0 && H > Size / 4 / W) return -1;
    Bytes = 8 + W * H * 4;
  }
  if (Bytes < 0 || Bytes > Size - Pos) return -1;
  return Bytes;
}

// Walks one OpenEXR header from Pos as OpenEXR reads it: attributes (name,
// type, length, value) up to the empty name, each value within the data.
// Visit sees each attribute's name, type, value position and the bytes
// read of it. Pos ends past the header; an empty header sets Empty.
template <class TVisit>
bool WalkExrHeader(const TReadAt& Read, int64_t Size, int64_t& Pos, bool& Empty, TVisit Visit) {
  // Names of up to 255 characters are read whether or not the file's flags
  // allow long names.
  const int32_t MaxName = 255;
  std::string Name, Type;
  Empty = true;
  for (;;) {
    if (!ReadExrName(Read, Pos, MaxName, Name)) return false;
    if (Name.empty()) return true;
    Empty = false;
    uint8_t L[4];
    if (!ReadExrName(Read, Pos, MaxName, Type) || !Read(Pos, L, 4)) return false;
    Pos += 4;
    const int64_t Declared = int32_t(LE32(L));
    if (Declared < 0) return false;
    const int64_t Bytes = ExrValueBytes(Read, Size, Pos, Type, Declared);
    if (Bytes < 0 || !Visit(Name, Type, Pos, Bytes)) return false;
    Pos += Bytes;
  }
}

bool ExrDataComplete(const TReadAt& Read, int64_t Size) {
  uint8_t Head[8];
  if (Size < 8 || !Read(0, Head, 8) || LE32(Head) != 20000630u) return false;
  const uint32_t Flags = LE32(Head + 4) & ~0xFFu;
  const auto AnyAttribute = [](const std::string&, const std::string&, int64_t, int64_t) {
    return true;
  };
  int64_t Pos = 8;
  bool Empty = false;
  if (Flags & 0x1000u) {
    // Multi-part: headers up to an empty one; the parts are not looked into.
    for (int Part = 0;; ++Part) {
      if (!WalkExrHeader(Read, Size, Pos, Empty, AnyAttribute)) return false;
      if (Empty) return Part > 0;
    }
  }
  if (Flags & 0x800u) return WalkExrHeader(Read, Size, Pos, Empty, AnyAttribute) && !Empty;
  const bool Tiled = (Flags & 0x200u) != 0;

  int32_t Window[4] = {0, 0, -1, -1};
  bool HaveWindow = false, HaveCompression = false, HaveTiles = false;
  uint8_t Compression = 0, TileMode = 0;
  uint32_t TileX = 0, TileY = 0;
  const bool HeaderFits = WalkExrHeader(
      Read, Size, Pos, Empty,
      [&](const std::string& Name, const std::string& Type, int64_t At, int64_t Length) {
        uint8_t V[16];
        if (Name == "dataWindow" && Type == "box2i" && Length == 16) {
          if (!Read(At, V, 16)) return false;
          for (int I = 0; I < 4; ++I) Window[I] = int32_t(LE32(V + 4 * I));
          HaveWindow = true;
        } else if (Name == "compression" && Length == 1) {
          if (!Read(At, &Compression, 1)) return false;
          HaveCompression = true;
        } else if (Name == "tiles" && Type == "tiledesc" && Length == 9) {
          if (!Read(At, V, 9)) return false;
          TileX = LE32(V);
          TileY = LE32(V + 4);
          TileMode = V[8];
          HaveTiles = true;
        }
        return true;
      });
  if (!HeaderFits) return false;
  if (!HaveWindow || !HaveCompression) return false;
  const int64_t W = int64_t(Window[2]) - Window[0] + 1, H = int64_t(Window[3]) - Window[1] + 1;
  if (W < 1 || H < 1) return false;

  const int64_t TableStart = Pos;
  const int64_t ChunkHeader = Tiled ? 20 : 8;
  int64_t Chunks = 0;
  if (!Tiled) {
    const int64_t Lines = ExrLinesPerChunk(Compression);
    if (Lines == 0) return true;
    Chunks = CeilDiv(H, Lines);
  } else {
    if (!HaveTiles || TileX == 0 || TileY == 0) return false;
    if ((TileMode & 0x0F) == 0) {
      Chunks = CeilDiv(W, TileX) * CeilDiv(H, TileY);
    } else {
      // Level tables: the offsets run up to the first chunk.
      int64_t FirstChunk = Size;
      for (Pos = TableStart; Pos + 8 <= FirstChunk; Pos += 8, ++Chunks) {
        uint8_t O[8];
        if (!Read(Pos, O, 8)) return false;
        const uint64_t Offset = LE64(O);
        if (Offset < uint64_t(Pos + 8) || Offset > uint64_t(Size)) return false;
        FirstChunk = std::min<int64_t>(FirstChunk, int64_t(Offset));
      }
    }
  }
  if (Chunks < 1 || Chunks > (Size - TableStart) / 8) return false;
  const int64_t TableEnd = TableStart + Chunks * 8;
  std::vector<uint8_t> Table(size_t(Chunks * 8));
  if (!Read(TableStart, Table.data(), Chunks * 8)) return false;
  std::vector<std::pair<int64_t, int64_t>> Extents;
  Extents.reserve(size_t(Chunks));
  for (int64_t I = 0; I < Chunks; ++I) {
    const uint64_t Offset = LE64(Table.data() + I * 8);
    if (Offset < uint64_t(TableEnd) || Offset > uint64_t(Size - ChunkHeader)) return false;
    uint8_t Chunk[20];
    if (!Read(int64_t(Offset), Chunk, ChunkHeader)) return false;
    const int64_t DataSize = int32_t(LE32(Chunk + ChunkHeader - 4));
    if (DataSize < 0 || DataSize > Size - int64_t(Offset) - ChunkHeader) return false;
    Extents.emplace_back(int64_t(Offset), int64_t(Offset) + ChunkHeader + DataSize);
  }
  // Writers lay the chunks end to end after the table: a gap, an overlap or
  // bytes left over mean bytes inserted or lost inside a chunk, which the
  // decoder would read shifted.
  std::sort(Extents.begin(), Extents.end());
  int64_t End = TableEnd;
  for (const auto& [Start, Stop] : Extents) {
    if (Start != End) return false;
    End = Stop;
  }
  return End == Size;
}

namespace {

// A TIFF's byte order and offset width, read from its header.
struct TTiffLayout {
  bool Big = false;     // BigTIFF: 8-byte counts and offsets
  bool Motorola = false;
  uint64_t Get(const uint8_t* P, int Bytes) const {
    uint64_t V = 0;
    for (int I = 0; I < Bytes; ++I) V |= uint64_t(P[Motorola ? Bytes - 1 - I : I]) << (8 * I);
    return V;
  }
};

// One directory entry: its type, count and the position of its values.
struct TTiffEntry {
  uint16_t Type = 0;
  uint64_t Count = 0;
  int64_t ValuesAt = -1;
};

int TiffTypeBytes(uint16_t Type) {
  switch (Type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 16: case 17: case 18: return 8;
    default: return 0;
  }
}

// The unsigned integer values of an entry (BYTE, SHORT, LONG or LONG8), at
// most Max of them; false when they do not lie within the data.
bool TiffValues(const TReadAt& Read, const TTiffLayout& L, const TTiffEntry& E, uint64_t Max,
                std::vector<uint64_t>& Values) {
  const int Bytes = TiffTypeBytes(E.Type);
  if (E.ValuesAt < 0 || (E.Type != 1 && E.Type != 3 && E.Type != 4 && E.Type != 16)) return false;
  const uint64_t N = std::min(E.Count, Max);
  std::vector<uint8_t> Raw(size_t(N) * size_t(Bytes));
  if (!Raw.empty() && !Read(E.ValuesAt, Raw.data(), int64_t(Raw.size()))) return false;
  Values.resize(size_t(N));
  for (uint64_t I = 0; I < N; ++I) Values[size_t(I)] = L.Get(Raw.data() + I * Bytes, Bytes);
  return true;
}

}  // namespace

bool TiffDataComplete(const TReadAt& Read, int64_t Size, int64_t& DeclaredRows) {
  uint8_t H[16];
  if (!Read(0, H, 8)) return true;
  TTiffLayout L;
  if (H[0] == 'M' && H[1] == 'M')
    L.Motorola = true;
  else if (!(H[0] == 'I' && H[1] == 'I'))
    return true;
  const uint64_t Version = L.Get(H + 2, 2);
  int64_t Ifd = 0;
  if (Version == 42) {
    Ifd = int64_t(L.Get(H + 4, 4));
  } else if (Version == 43) {
    if (!Read(0, H, 16)) return true;
    L.Big = true;
    Ifd = int64_t(std::min<uint64_t>(L.Get(H + 8, 8), uint64_t(INT64_MAX)));
  } else {
    return true;
  }
  const int CountBytes = L.Big ? 8 : 2, EntryBytes = L.Big ? 20 : 12, Inline = L.Big ? 8 : 4;
  uint8_t C[8];
  if (Ifd < 8 || Ifd > Size || !Read(Ifd, C, CountBytes)) return true;
  const uint64_t Entries = L.Get(C, CountBytes);
  if (Entries > uint64_t(Size - Ifd) / EntryBytes) return true;
  std::vector<uint8_t> Dir(size_t(Entries) * EntryBytes);
  if (!Dir.empty() && !Read(Ifd + CountBytes, Dir.data(), int64_t(Dir.size()))) return true;
  std::map<uint16_t, TTiffEntry> Tags;
  for (uint64_t I = 0; I < Entries; ++I) {
    const uint8_t* P = Dir.data() + I * EntryBytes;
    TTiffEntry E;
    E.Type = uint16_t(L.Get(P + 2, 2));
    E.Count = L.Get(P + 4, L.Big ? 8 : 4);
    const uint8_t* V = P + 4 + (L.Big ? 8 : 4);
    const int Bytes = TiffTypeBytes(E.Type);
    if (Bytes > 0 && E.Count <= uint64_t(Size) / uint64_t(Bytes)) {
      const int64_t Total = int64_t(E.Count) * Bytes;
      E.ValuesAt = Total <= Inline ? Ifd + CountBytes + int64_t(I) * EntryBytes + 4 + (L.Big ? 8 : 4)
                                   : int64_t(std::min<uint64_t>(L.Get(V, Inline), uint64_t(Size)));
      if (E.ValuesAt > Size - Total) E.ValuesAt = -1;
    }
    Tags.emplace(uint16_t(L.Get(P, 2)), E);
  }
  // The first value of a tag, or Default when it is absent or unreadable.
  const auto First = [&](uint16_t Tag, uint64_t Default) {
    const auto It = Tags.find(Tag);
    std::vector<uint64_t> V;
    if (It == Tags.end() || !TiffValues(Read, L, It->second, 1, V) || V.empty()) return Default;
    return V[0];
  };
  const uint64_t Width = First(256, 0), Height = First(257, 0);
  const uint64_t Compression = First(259, 1), Samples = First(277, 1), Bits = First(258, 1);
  const uint64_t Planar = First(284, 1);
  // Old-style JPEG keeps its data elsewhere; odd sizes are the decoder's to refuse.
  if (Width == 0 || Height == 0 || Width > INT32_MAX || Height > INT32_MAX || Compression == 6 ||
      Samples == 0 || Samples > 64 || Bits == 0 || Bits > 64)
    return true;
  const uint64_t Planes = Planar == 2 ? Samples : 1;
  const bool Tiled = Tags.count(322) != 0 || Tags.count(324) != 0;
  uint64_t Across = 1, Down = 0, BlockWidth = Width, BlockRows = 0;
  if (Tiled) {
    BlockWidth = First(322, 0);
    BlockRows = First(323, 0);
    if (BlockWidth == 0 || BlockRows == 0 || BlockWidth > INT32_MAX || BlockRows > INT32_MAX) return true;
    Across = (Width + BlockWidth - 1) / BlockWidth;
  } else {
    // Rows per strip beyond the height (the default among them) mean one strip.
    BlockRows = std::min<uint64_t>(First(278, UINT32_MAX), Height);
    if (BlockRows == 0) return true;
  }
  Down = (Height + BlockRows - 1) / BlockRows;
  const uint64_t Blocks = Across * Down * Planes;
  const auto Offsets = Tags.find(Tiled ? 324 : 273), Counts = Tags.find(Tiled ? 325 : 279);
  if (Offsets == Tags.end()) return true;  // the decoder refuses it
  DeclaredRows = int64_t(Height);
  std::vector<uint64_t> Starts, Lengths;
  if (Offsets->second.Count < Blocks || !TiffValues(Read, L, Offsets->second, Blocks, Starts))
    return false;
  const bool HaveCounts = Counts != Tags.end();
  if (HaveCounts && (Counts->second.Count < Blocks || !TiffValues(Read, L, Counts->second, Blocks, Lengths)))
    return false;
  const uint64_t BlockRowBytes = (BlockWidth * Bits * (Planar == 2 ? 1 : Samples) + 7) / 8;
  for (uint64_t I = 0; I < Blocks; ++I) {
    const uint64_t Start = Starts[size_t(I)];
    if (Start >= uint64_t(Size)) return false;
    // Tiles are whole; the last strip of a plane holds the rows left.
    const uint64_t Row = (I % (Across * Down)) / Across;
    const uint64_t Rows = Tiled || Row + 1 < Down ? BlockRows : Height - Row * BlockRows;
    const uint64_t Needed = Compression == 1 ? Rows * BlockRowBytes : 0;
    if (Needed > uint64_t(Size) - Start) return false;
    if (!HaveCounts) continue;
    const uint64_t Length = Lengths[size_t(I)];
    if (Length == 0 || Length > uint64_t(Size) - Start) return false;
    // A single uncompressed strip's count is mended by the decoder from
    // the picture's size; other counts are taken as they are.
    if (Length < Needed && Blocks > 1) return false;
  }
  return true;
}

bool PlausiblePictureSize(int64_t Width, int64_t Height, int64_t Bpp, int64_t FileSize) {
  if (Width < 1 || Height < 1 || Bpp < 1 || Bpp > 128 || FileSize < 1) return false;
  if (Width > INT32_MAX || Height > INT32_MAX || Width * Height > INT32_MAX) return false;
  const int64_t PictureBytes = CeilDiv(Width * Bpp, 8) * Height;
  return FileSize >= CeilDiv(PictureBytes, MaxPictureBytesPerFileByte);
}

bool GifFrameSizePlausible(const TReadAt& Read, int64_t Size) {
  uint8_t H[13];
  if (!Read(0, H, 13) || std::memcmp(H, "GIF", 3) != 0) return false;
  int64_t Pos = 13;
  if (H[10] & 0x80) Pos += 3 * (int64_t(2) << (H[10] & 7));  // global colour table
  for (;;) {
    uint8_t Introducer;
    if (!Read(Pos++, &Introducer, 1)) return false;
    if (Introducer == 0x2C) {
      uint8_t D[8];
      if (!Read(Pos, D, 8)) return false;
      const int64_t Width = D[4] | D[5] << 8, Height = D[6] | D[7] << 8;
      return PlausiblePictureSize(Width, Height, 8, Size);
    }
    if (Introducer != 0x21) return false;  // trailer or garbage before any frame
    ++Pos;                                 // extension label
    for (;;) {                             // data sub-blocks up to an empty one
      uint8_t Length;
      if (!Read(Pos++, &Length, 1)) return false;
      if (Length == 0) break;
      Pos += Length;
    }
  }
}

}  // namespace kromel
