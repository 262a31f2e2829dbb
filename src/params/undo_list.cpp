/*
 * Keeps an undo history as a vector of owned records, each with a state's bytes in up to three
 * parts, a size capped to 32 bits and a caption cut to UndoCaptionMaxLength code points. AddState
 * drops the redo states, appends the new state, then trims from index 1 so that the base state at
 * index 0 stays. FTotalSize is updated on every add and delete. Undo, Redo and GoToState move
 * Current and write that state's parts into a memory stream. Comparisons walk the parts of both
 * sides without joining them.
 */
#include "params/undo_list.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string_view>
#include <cstring>

#include "foundation/utf16.h"

namespace kromel {

namespace {

// Text cut to Max characters (code points), never inside one.
std::string CutCaption(const std::string& Text, int32_t Max) {
  // Only lead bytes are counted, so the cut falls just before character Max + 1: with Max = 2,
  // "aéb" keeps "aé".
  int32_t Characters = 0;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (IsContinuationByte(Text[I])) continue;
    if (Characters == Max) return Text.substr(0, I);
    ++Characters;
  }
  return Text;
}

// The three parts of Bytes in order.
std::array<std::string_view, 3> PartsOf(const TUndoBytes& Bytes) {
  return {std::string_view(Bytes.Head),
          Bytes.Shared ? std::string_view(*Bytes.Shared) : std::string_view(),
          std::string_view(Bytes.Tail)};
}

// Whether two byte sequences in parts hold the same bytes.
bool SameBytes(const std::array<std::string_view, 3>& A, const std::array<std::string_view, 3>& B) {
  // Both sides are walked part by part, skipping empty or used-up parts and comparing the longest
  // run both have left; they match only when both run out together.
  size_t I = 0, J = 0, OffA = 0, OffB = 0;
  while (true) {
    while (I < 3 && OffA == A[I].size()) ++I, OffA = 0;
    while (J < 3 && OffB == B[J].size()) ++J, OffB = 0;
    if (I == 3 || J == 3) return I == 3 && J == 3;
    const size_t N = std::min(A[I].size() - OffA, B[J].size() - OffB);
    if (std::memcmp(A[I].data() + OffA, B[J].data() + OffB, N) != 0) return false;
    OffA += N;
    OffB += N;
  }
}

}  // namespace

std::string TUndoBytes::Joined() const {
  std::string Bytes;
  Bytes.reserve(size_t(Size()));
  for (std::string_view Part : PartsOf(*this)) Bytes.append(Part);
  return Bytes;
}

bool operator==(const TUndoBytes& A, const TUndoBytes& B) {
  if (A.Size() != B.Size()) return false;
  // Parted alike around one shared part: only the rest can differ.
  if (A.Shared == B.Shared && A.Head.size() == B.Head.size()) return A.Head == B.Head && A.Tail == B.Tail;
  return SameBytes(PartsOf(A), PartsOf(B));
}

void TUndoRedoList::AddState(const void* Data, int32_t Size, const std::string& Caption) {
  TUndoBytes Bytes;
  // A null Data, or a Size of zero or less, records an empty state.
  if (Size > 0 && Data != nullptr) Bytes.Head.assign(static_cast<const char*>(Data), size_t(Size));
  AddState(std::move(Bytes), Caption);
}

void TUndoRedoList::AddState(TUndoBytes Data, const std::string& Caption) {
  while (Current < Count() - 1) DeleteState(Current + 1);

  auto Record = std::make_unique<TUndoRecord>();
  // FTotalSize adds the capped Size, so DeleteState subtracts exactly what was added.
  Record->Size = int32_t(std::min<int64_t>(Data.Size(), INT32_MAX));
  Record->Data = std::move(Data);
  Record->Caption = CutCaption(Caption, UndoCaptionMaxLength);
  FTotalSize += Record->Size;
  FStates.push_back(std::move(Record));

  // Removes at most n + 1 states; nothing while fewer than KeepCount.
  const int32_t N = Count() - KeepCount;
  // Deleting index 1 removes the oldest state after the base, so index 0 stays. With KeepCount 10,
  // MaxCount 100 and 101 states, N = 91: the first pass removes one state and later passes find no
  // limit exceeded.
  for (int32_t I = 0; N >= 0 && I <= N; ++I)
    if ((MaxCount > 2 && Count() > MaxCount) || GetTotalSize() > MaxMemory) DeleteState(1);
  Current = Count() - 1;
}

bool TUndoRedoList::StateEquals(int32_t Index, const void* Data, int32_t Size) const {
  if (Index < 0 || Index >= Count() || Size < 0) return false;
  const TUndoRecord& R = State(Index);
  if (R.Size != Size) return false;
  // A null Data is read as no bytes, so with a Size above 0 it never matches.
  const std::string_view Flat(static_cast<const char*>(Data), Data != nullptr ? size_t(Size) : 0);
  return SameBytes(PartsOf(R.Data), {Flat, {}, {}});
}

bool TUndoRedoList::StateEquals(int32_t Index, const TUndoBytes& Data) const {
  if (Index < 0 || Index >= Count()) return false;
  return State(Index).Data == Data;
}

void TUndoRedoList::DeleteState(int32_t Index) {
  if (Index < 0 || Index >= Count()) return;
  FTotalSize -= FStates[size_t(Index)]->Size;
  FStates.erase(FStates.begin() + Index);
  // Current is only clamped, to 0 when the list becomes empty.
  Current = std::clamp(Current, 0, std::max(Count() - 1, 0));
}

std::string TUndoRedoList::GetUndoCaption() const {
  // The undo caption is the current state's, the step that produced it; the redo caption is the
  // next state's.
  if (Count() > 0 && Current > 0 && Current <= Count() - 1) return State(Current).Caption;
  return {};
}

std::string TUndoRedoList::GetRedoCaption() const {
  if (Count() > 0 && Current >= 0 && Current < Count() - 1) return State(Current + 1).Caption;
  return {};
}

bool TUndoRedoList::Undo(TMemoryStream& Stream, std::string& Caption) {
  if (Current <= 0 || Current >= Count()) return false;
  // The caption is read before Current moves back, so it names the step being undone.
  Caption = State(Current).Caption;
  --Current;
  CopyStateTo(Current, Stream);
  return true;
}

bool TUndoRedoList::Redo(TMemoryStream& Stream, std::string& Caption) {
  if (Current < 0 || Current >= Count() - 1) return false;
  ++Current;
  Caption = State(Current).Caption;
  CopyStateTo(Current, Stream);
  return true;
}

bool TUndoRedoList::GoToState(int32_t Index, TMemoryStream& Stream) {
  if (Count() == 0) return false;
  Index = std::clamp(Index, 0, Count() - 1);
  CopyStateTo(Index, Stream);
  Current = Index;
  return true;
}

void TUndoRedoList::FillListBox(TUndoListBox& Box) const {
  const size_t N = FStates.size();
  // Existing lines are overwritten in place and extra ones dropped rather than clearing the box;
  // ItemIndex is left alone for an empty history.
  if (Box.Items.size() > N) Box.Items.resize(N);
  for (size_t I = 0; I < N; ++I) {
    if (I < Box.Items.size())
      Box.Items[I] = FStates[I]->Caption;
    else
      Box.Items.push_back(FStates[I]->Caption);
  }
  if (!Box.Items.empty() && Box.ItemIndex != Current) Box.ItemIndex = Current;
}

void TUndoRedoList::CopyStateTo(int32_t Index, TMemoryStream& Stream) const {
  const TUndoRecord& R = State(Index);
  const int64_t Keep = Stream.Position();
  Stream.SetSize(R.Size);
  Stream.SetPosition(0);
  for (std::string_view Part : PartsOf(R.Data))
    if (!Part.empty()) Stream.WriteBuffer(Part.data(), int64_t(Part.size()));
  Stream.SetPosition(std::min<int64_t>(Keep, R.Size));
}

}  // namespace kromel
