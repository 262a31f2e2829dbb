// TNodeMemo: the results of a map that takes each node of a LUT on its own
// (three values in, three out), kept by node with the values they came
// from, so that a run whose nodes are mostly as before works out only the
// others.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

namespace kromel {

class TNodeMemo {
 public:
  // Kept for runs over Count nodes of the map that Key (bytes compared)
  // names; another count or key forgets every result. Up to MaxNodes
  // nodes, else nothing kept.
  template <class TKey>
  void Begin(int32_t Count, const TKey& Key) {
    static_assert(sizeof Key <= sizeof FKey);
    unsigned char Bytes[sizeof FKey] = {};
    std::memcpy(Bytes, &Key, sizeof Key);
    BeginKeyed(Count, Bytes);
  }
  void Forget() { FCount = 0; }
  // Whether node k's input In had its result kept: then Out is that
  // result. Otherwise In waits for Keep to give its result.
  bool Take(int32_t k, const float In[3], float Out[3]);
  // The result of node k's input given to the last Take.
  void Keep(int32_t k, const float Out[3]);

  static constexpr int32_t MaxNodes = 300000;

 private:
  void BeginKeyed(int32_t Count, const unsigned char* Key);
  struct TNode {
    float In[3];
    float Out[3];
    uint32_t Round = 0;  // known in that round of Begin's
  };
  std::vector<TNode> FNodes;
  int32_t FCount = 0;
  uint32_t FRound = 0;
  unsigned char FKey[64] = {};
};

}  // namespace kromel
