// TNodeMemoOf: the results of a map that takes each node of a LUT on its
// own (Inputs values in, Outputs values out), kept by node with the values they
// came from, so that a run whose nodes are mostly as before works out only
// the others. Used by one run at a time; each node by one thread.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kromel {

template <int Inputs, int Outputs>
class TNodeMemoOf {
 public:
  // Kept for runs over Count nodes of the map that Key (its bytes
  // compared, so padding must be cleared) names; another count or key
  // forgets every result. Up to MaxNodes nodes, else nothing kept.
  template <class TKey>
  void Begin(int32_t Count, const TKey& Key) {
    static_assert(sizeof Key <= KeyBytes);
    unsigned char Bytes[KeyBytes] = {};
    std::memcpy(Bytes, &Key, sizeof Key);
    if (Count > MaxNodes || Count < 0) Count = 0;
    if (Count == FCount && std::memcmp(Bytes, FKey, KeyBytes) == 0) return;
    std::memcpy(FKey, Bytes, KeyBytes);
    // Results of an earlier round are unknown in this one: the nodes need
    // no clearing while their number stays.
    if (++FRound == 0 || FNodes.size() != size_t(Count)) {
      FNodes.assign(size_t(Count), TNode());
      FRound = 1;
    }
    FCount = Count;
  }
  void Forget() { FCount = 0; }
  // Whether node k's input Input had its result kept: then Output is that
  // result. Otherwise Input waits for Keep to give its result.
  bool Take(int32_t k, const float* Input, float* Output) {
    if (k < 0 || k >= FCount) return false;
    TNode& N = FNodes[size_t(k)];
    if (N.Round == FRound && std::memcmp(N.In, Input, sizeof N.In) == 0) {
      std::copy(N.Out, N.Out + Outputs, Output);
      return true;
    }
    std::copy(Input, Input + Inputs, N.In);
    N.Round = 0;
    return false;
  }
  // The result of node k's input given to the last Take.
  void Keep(int32_t k, const float* Output) {
    if (k < 0 || k >= FCount) return;
    TNode& N = FNodes[size_t(k)];
    std::copy(Output, Output + Outputs, N.Out);
    N.Round = FRound;
  }

  static constexpr int32_t MaxNodes = 300000;

 private:
  static constexpr size_t KeyBytes = 64;
  struct TNode {
    float In[Inputs];
    float Out[Outputs];
    uint32_t Round = 0;  // known in that round of Begin's
  };
  std::vector<TNode> FNodes;
  int32_t FCount = 0;
  uint32_t FRound = 0;
  unsigned char FKey[KeyBytes] = {};
};

using TNodeMemo = TNodeMemoOf<3, 3>;

}  // namespace kromel
