// A liveness pair for callbacks that may arrive after their owner went:
// the owner keeps a TLifeToken, each request a TLifeWatch of it. Both are
// main-thread objects.
#pragma once
#include <memory>

namespace kromel {

// Owner side: lives as long as the object that asked.
class TLifeToken {
 public:
  TLifeToken() : FAlive(std::make_shared<char>(0)) {}
  TLifeToken(const TLifeToken&) = delete;
  TLifeToken& operator=(const TLifeToken&) = delete;
  friend class TLifeWatch;

 private:
  std::shared_ptr<char> FAlive;
};

// Request side: Alive() while the owner's token exists.
class TLifeWatch {
 public:
  TLifeWatch() = default;
  TLifeWatch(const TLifeToken& Token) : FAlive(Token.FAlive) {}  // NOLINT: implicit by design
  bool Alive() const { return !FAlive.expired(); }

 private:
  std::weak_ptr<char> FAlive;
};

}  // namespace kromel
