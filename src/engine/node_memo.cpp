#include "engine/node_memo.h"

#include <algorithm>

namespace kromel {

void TNodeMemo::BeginKeyed(int32_t Count, const unsigned char* Key) {
  if (Count > MaxNodes || Count < 0) Count = 0;
  if (Count == FCount && std::memcmp(Key, FKey, sizeof FKey) == 0) return;
  std::memcpy(FKey, Key, sizeof FKey);
  // Results of an earlier round are unknown in this one: the nodes need no
  // clearing while their number stays.
  if (++FRound == 0 || FNodes.size() != size_t(Count)) {
    FNodes.assign(size_t(Count), TNode());
    FRound = 1;
  }
  FCount = Count;
}

bool TNodeMemo::Take(int32_t k, const float In[3], float Out[3]) {
  if (k < 0 || k >= FCount) return false;
  TNode& N = FNodes[size_t(k)];
  if (N.Round == FRound && std::memcmp(N.In, In, sizeof N.In) == 0) {
    std::copy(N.Out, N.Out + 3, Out);
    return true;
  }
  std::copy(In, In + 3, N.In);
  N.Round = 0;
  return false;
}

void TNodeMemo::Keep(int32_t k, const float Out[3]) {
  if (k < 0 || k >= FCount) return;
  TNode& N = FNodes[size_t(k)];
  std::copy(Out, Out + 3, N.Out);
  N.Round = FRound;
}

}  // namespace kromel
