/*
 * Small platform-facing helpers: modifier-key queries, shortening paths for display, block writes
 * and file copies that report to the user, process launch, packed-color arithmetic, number parsing
 * and waveforms. A color holds red in the low byte, green in bits 8–15 and blue in bits 16–23.
 * Channel unpacks a channel, Pack packs it again, and the color routines keep each channel in
 * 0..255 before packing. MinimizeName calls CutFirstDirectory again and again until the caller's
 * width function accepts the text. The only shared state is the space-key flag, which
 * SetSpaceKeyDown writes and IsSpaceKeyDown reads.
 */
#include "foundation/platform_helpers.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <numbers>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/files.h"
#include "foundation/paths.h"
#include "platform/folders.h"
#include "platform/message_sink.h"
#include "platform/system_error_text.h"
#include "platform/process_runner.h"
#include "platform/prompt.h"
#include "platform/ui_state.h"

namespace kromel {

namespace {

// Atomic, so one thread can set the flag while another reads it without a lock.
std::atomic<bool> GSpaceKeyDown{false};

int32_t Channel(TColor C, int Shift) { return static_cast<int32_t>((C >> Shift) & 0xFF); }
// Each channel is masked to 8 bits, so Pack(255, 0, 0) is 0x0000FF.
TColor Pack(int32_t R, int32_t G, int32_t B) {
  return static_cast<TColor>(R & 0xFF) | (static_cast<TColor>(G & 0xFF) << 8) |
         (static_cast<TColor>(B & 0xFF) << 16);
}

// Halves to even, for weights computed from a position already in 0..1.
int32_t RoundWeight(double V) { return static_cast<int32_t>(std::nearbyint(V)); }

float ClampPosition(float X) {
  // NaN and negative values map to 0, and values above 1 map to 1.
  if (std::isnan(X) || X < 0) return 0;
  return X > 1 ? 1 : X;
}

// Frac with the sign of its argument.
double Frac(double X) { return X - std::trunc(X); }

// Works on backslash-separated text: "\a\b\c\" becomes "\...\b\c\", then "\...\c\", then "\...\".
void CutFirstDirectory(std::string& Folder) {
  if (Folder == "\\") {
    Folder.clear();
    return;
  }
  bool Root = !Folder.empty() && Folder[0] == '\\';
  if (Root) Folder.erase(0, 1);
  // A leading "." is the "...\" marker left by an earlier cut; erasing 4 bytes removes it before
  // the next directory is cut.
  if (!Folder.empty() && Folder[0] == '.') Folder.erase(0, std::min<std::size_t>(4, Folder.size()));
  std::size_t Slash = Folder.find('\\');
  if (Slash != std::string::npos) {
    Folder.erase(0, Slash + 1);
    Folder.insert(0, "...\\");
  } else {
    Folder.clear();
  }
  if (Root) Folder.insert(0, "\\");
}

}  // namespace

std::string GetTempFolder() { return TempFolder(); }

std::string GetProgramFileName() {
  PlatformShowMessage("GetModuleFileName not found");
  return {};
}

bool IsAltKeyDown() { return (GetKeyState(18) & 0x80) != 0; }
bool IsShiftKeyDown() { return (GetKeyState(16) & 0x8000) != 0; }
bool IsCommandKeyDown() { return ((GetKeyState(91) | GetKeyState(92)) & 0x8000) != 0; }
bool IsNumLockKeyDown() { return GetKeyState(144) < 0; }
bool IsSpaceKeyDown() { return GSpaceKeyDown.load(); }
void SetSpaceKeyDown(bool Down) { GSpaceKeyDown.store(Down); }
int32_t GetModalLevel() { return ModalLevel(); }

std::string MinimizeName(const std::string& FileName,
                         const std::function<int32_t(const std::string&)>& TextWidth, int32_t MaxLen) {
  std::string Result = FileName;
  std::string Folder = ExtractFilePathW(FileName);
  const std::string Name = ExtractFileNameW(FileName);
  std::string Drive;
  // A second character of ":" marks a drive such as "C:", which is kept apart so the folder can be
  // cut separately.
  if (Folder.size() >= 2 && Folder[1] == ':') {
    Drive = Folder.substr(0, 2);
    Folder.erase(0, 2);
  }
  // Stops when the text fits or when no folder or drive is left; the file name itself is never
  // shortened.
  while ((!Folder.empty() || !Drive.empty()) && TextWidth(Result) > MaxLen) {
    // Once only "\...\" is left, the drive goes and the folder becomes "...\", which the next cut
    // empties.
    if (Folder == "\\...\\") {
      Drive.clear();
      Folder = "...\\";
    } else if (Folder.empty()) {
      Drive.clear();
    } else {
      CutFirstDirectory(Folder);
    }
    Result = Drive + Folder + Name;
  }
  return Result;
}

bool WriteBlockWithRetry(int Fd, const void* Buffer, int32_t Count) {
  if (Count <= 0) return true;
  // The start offset is saved so that each retry rewinds and writes the whole block again from the
  // same place.
  off_t Start = lseek(Fd, 0, SEEK_CUR);
  if (Start < 0) return false;
  const char* P = static_cast<const char*>(Buffer);
  for (;;) {
    std::size_t Done = 0;
    while (Done < static_cast<std::size_t>(Count)) {
      ssize_t N = write(Fd, P + Done, static_cast<std::size_t>(Count) - Done);
      // EINTR is retried; a zero or failed write ends the pass as a short write.
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) break;
      Done += static_cast<std::size_t>(N);
    }
    if (Done == static_cast<std::size_t>(Count)) return true;
    if (!PlatformAskOkCancel("Error",
                             "Can't write the file. Check if destination drive have enough free space and try again."))
      return false;
    if (lseek(Fd, Start, SEEK_SET) < 0) return false;
  }
}

bool SaveBufferToFileUTF8(const std::string& FileName, const void* Buffer, int32_t Count) {
  return SaveBufferToFile(FileName, Buffer, Count);
}

int32_t RunProcessAndWait(const std::string& Name, const std::vector<std::string>& Args, uint16_t) {
  // The command line is echoed and flushed before the child starts, so the echo is not left in the
  // buffer behind the child's output.
  std::string Line = FormatCommandLine(Name, Args) + "\n";
  std::fputs(Line.c_str(), stdout);
  std::fflush(stdout);
  TProcessOptions Options;
  Options.StderrToStdout = true;
  pid_t Pid = StartProcess(Name, Args, Options);
  if (Pid < 0) return -1;
  return WaitForProcess(Pid);
}

bool RunProcessNoWait(const std::string& Name, const std::vector<std::string>& Args, uint16_t) {
  std::string Line = FormatCommandLine(Name, Args) + "\n";
  std::fputs(Line.c_str(), stdout);
  std::fflush(stdout);
  pid_t Pid = StartProcess(Name, Args);
  if (Pid < 0) return false;
  // Hands the pid to ReapProcessInBackground and returns as soon as the start succeeds.
  ReapProcessInBackground(Pid);
  return true;
}

TColor AddColors(TColor A, TColor B) {
  // Per-channel sum capped at 255: red values 0xC0 and 0x80 give 255.
  return Pack(std::min(Channel(A, 0) + Channel(B, 0), 255), std::min(Channel(A, 8) + Channel(B, 8), 255),
              std::min(Channel(A, 16) + Channel(B, 16), 255));
}

TColor SubtractColors(TColor A, TColor B) {
  return Pack(std::max(Channel(A, 0) - Channel(B, 0), 0), std::max(Channel(A, 8) - Channel(B, 8), 0),
              std::max(Channel(A, 16) - Channel(B, 16), 0));
}

TColor BlendColors(TColor A, TColor B, int32_t W) {
  W = std::clamp(W, 0, 256);
  // W 0 gives A and W 256 gives B; red values 200 and 100 with W 128 give (128·200 + 128·100) >> 8
  // = 150.
  auto Mix = [&](int Shift) { return ((256 - W) * Channel(A, Shift) + W * Channel(B, Shift)) >> 8; };
  return Pack(Mix(0), Mix(8), Mix(16));
}

TColor OffsetColor(TColor C, int32_t DR, int32_t DG, int32_t DB) {
  // Adding in 64 bits keeps huge offsets from overflowing before the clamp.
  auto Limit = [](int64_t V) { return static_cast<int32_t>(std::max<int64_t>(std::min<int64_t>(V, 255), 0)); };
  return Pack(Limit(int64_t(Channel(C, 0)) + DR), Limit(int64_t(Channel(C, 8)) + DG),
              Limit(int64_t(Channel(C, 16)) + DB));
}

int32_t ColorDistance(TColor A, TColor B) {
  // Sum of the absolute channel differences, from 0 to 765.
  return std::abs(Channel(A, 0) - Channel(B, 0)) + std::abs(Channel(A, 8) - Channel(B, 8)) +
         std::abs(Channel(A, 16) - Channel(B, 16));
}

TColor GradientColor3(TColor C1, TColor C2, TColor C3, float X) {
  X = ClampPosition(X);
  // X 0.25 blends C1 and C2 with weight 128; X 0.5 falls to the second band with weight 0, which
  // gives C2.
  if (X < 0.5f) return BlendColors(C1, C2, RoundWeight(double(X) * 2 * 256));
  return BlendColors(C2, C3, RoundWeight((double(X) - 0.5) * 2 * 256));
}

TColor GradientColor4(TColor C1, TColor C2, TColor C3, TColor C4, float X) {
  X = ClampPosition(X);
  // The cap is needed at the top: X 1 gives (1 − 0.666) / 0.333 · 256 ≈ 256.8, which rounds to 257
  // and is cut to 256.
  if (X < 0.333f) return BlendColors(C1, C2, std::min(RoundWeight(double(X) / 0.333 * 256), 256));
  if (X < 0.666f) return BlendColors(C2, C3, std::min(RoundWeight((double(X) - 0.333) / 0.333 * 256), 256));
  return BlendColors(C3, C4, std::min(RoundWeight((double(X) - 0.666) / 0.333 * 256), 256));
}

bool DoubleToReal48(uint8_t (&R)[6], double D) {
  uint8_t B[8];
  std::memcpy(B, &D, 8);
  uint64_t Bits;
  std::memcpy(&Bits, &D, 8);
  const int Exponent = static_cast<int>((Bits >> 52) & 0x7FF);
  // Zero, and exponent fields of 893 or less, give six zero bytes and true; 1150 or more gives
  // false and leaves R as it was.
  if (D == 0 || Exponent <= 893) {
    std::memset(R, 0, 6);
    return true;
  }
  if (Exponent >= 1150) return false;
  R[0] = static_cast<uint8_t>(Exponent - 894);
  R[1] = 0;
  // Each result byte joins the low 5 bits of one double byte with the top 3 bits of the byte below
  // it; the top bit of R[5] is then replaced by the sign bit of D.
  for (int K = 2; K <= 5; ++K) R[K] = static_cast<uint8_t>((B[K + 1] << 3) | (B[K] >> 5));
  R[5] = static_cast<uint8_t>((R[5] & 0x7F) | (B[7] & 0x80));
  return true;
}

int32_t HexTextToInt(const std::string& S) {
  uint32_t R = 0;
  for (char Ch : S) {
    unsigned char C = static_cast<unsigned char>(Ch);
    if (C >= 'a' && C <= 'z') C = static_cast<unsigned char>(C - 32);
    // Subtracts 48, and 7 more for letters: 'F' (70) gives 15, and lowercase letters are raised by
    // 32 first; the sum is unsigned, so "FFFFFFFF" returns -1.
    R = R * 16 + C - 48;
    if (C > '9') R -= 7;
  }
  return static_cast<int32_t>(R);
}

int32_t StrToIntVal(const std::string& S) {
  std::size_t P = 0;
  while (P < S.size() && (S[P] == ' ' || S[P] == '\t')) ++P;
  bool Negative = false;
  if (P < S.size() && (S[P] == '+' || S[P] == '-')) Negative = S[P++] == '-';
  int Base = 10;
  // After blanks and a sign, "$" or "0x" selects hex: "$1F" gives 31 and "-0x10" gives -16.
  if (P < S.size() && S[P] == '$') {
    Base = 16;
    ++P;
  } else if (P + 1 < S.size() && S[P] == '0' && (S[P + 1] == 'x' || S[P + 1] == 'X')) {
    Base = 16;
    P += 2;
  }
  // A sign or prefix with no digits after it gives 0.
  if (P >= S.size()) return 0;
  int64_t V = 0;
  for (; P < S.size(); ++P) {
    char C = S[P];
    int Digit;
    if (C >= '0' && C <= '9') Digit = C - '0';
    else if (Base == 16 && C >= 'a' && C <= 'f') Digit = C - 'a' + 10;
    else if (Base == 16 && C >= 'A' && C <= 'F') Digit = C - 'A' + 10;
    else return 0;
    V = V * Base + Digit;
    // One past INT32_MAX is allowed while adding up, so "-2147483648" is accepted; any other
    // character, or a value out of range, gives 0.
    if (V > int64_t(INT32_MAX) + 1) return 0;
  }
  if (Negative) V = -V;
  if (V > INT32_MAX || V < INT32_MIN) return 0;
  return static_cast<int32_t>(V);
}

float SinhSingle(float X) { return std::sinh(X); }

// Looks at the fraction of X/2π: X 4 gives about 0.64, so 1; X π gives exactly 0.5, so -1.
float SquareWave(float X) { return Frac(double(X) / (2 * std::numbers::pi)) > 0.5 ? 1.0f : -1.0f; }

float TriangleWave(float X) {
  // Adding 10 keeps the argument positive for X above −20π, so F stays in 0..1: X 0 gives -1 and X
  // π gives 1.
  double F = Frac(double(X) * 0.5 / std::numbers::pi + 10);
  return static_cast<float>(F < 0.5 ? F * 4 - 1 : 1 - (F - 0.5) * 4);
}

float SeededRandom(int32_t N) {
  // A generator of its own, so the program's random draws are untouched.
  const uint32_t U = static_cast<uint32_t>(N);
  // The seed comes from N with 32-bit wraparound, so the same N always gives the same number.
  std::mt19937 Engine(U * 1612798u + U * U);
  Engine();
  // Drops the first output and scales the top 24 bits of the second into [0, 1).
  return static_cast<float>(Engine() >> 8) * (1.0f / 16777216.0f);
}

bool HasCyrillicVowel1251(const std::string& S) {
  static const unsigned char Vowels[] = {0xA8, 0xB8, 0xC0, 0xC5, 0xC8, 0xCE, 0xD3, 0xDB, 0xDD, 0xDE,
                                         0xDF, 0xE0, 0xE5, 0xE8, 0xEE, 0xF3, 0xFB, 0xFD, 0xFE, 0xFF};
  // Compares single bytes against the table and returns true on the first match; an empty S gives
  // false.
  for (char C : S)
    for (unsigned char V : Vowels)
      if (static_cast<unsigned char>(C) == V) return true;
  return false;
}

void SwapCardinals(uint32_t& A, uint32_t& B) { std::swap(A, B); }

bool CopyFileBlocks(const std::string& Source, const std::string& Dest) {
  int In = OpenRegularFileForReading(Source, 0);
  if (In < 0) {
    PlatformShowMessage("Error: " + LastReadFailure());
    return false;
  }
  TSafeFileWriter Out(Dest);
  bool Ok = Out.Opened();
  char Block[4096];
  // Stops at end of file, on a read error or on a failed write; EINTR is retried.
  while (Ok) {
    ssize_t N = read(In, Block, sizeof Block);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) {
      Ok = false;
      break;
    }
    if (N == 0) break;
    Ok = Out.Write(Block, static_cast<std::size_t>(N));
  }
  int ReadError = errno;
  close(In);
  // Commit is tried only after every block has been written.
  if (Ok) Ok = Out.Commit();
  if (!Ok) {
    // Uses the writer's error code first, then the errno saved after the loop, then EIO.
    int Code = Out.ErrorCode() ? Out.ErrorCode() : ReadError;
    Out.Discard();
    PlatformShowMessage(std::string("Error: ") + SystemErrorText(Code ? Code : EIO));
  }
  return Ok;
}

int64_t FileSizeOf(const std::string& FileName) {
  struct stat St;
  // A missing path and a folder both give 0, the same as an empty file.
  if (stat(FileName.c_str(), &St) != 0 || S_ISDIR(St.st_mode)) return 0;
  return static_cast<int64_t>(St.st_size);
}

bool DeleteFileConfirm(const std::string& Name) {
  // On cancel, returns false and deletes nothing.
  if (!PlatformAskOkCancel("Confirm", "Do you want to delete file " + Name + "?")) return false;
  return DeleteFileSafe(Name);
}

void IgnoreText(int32_t, int32_t, const std::string&, const void*) {}
void DoNothing() {}

}  // namespace kromel
