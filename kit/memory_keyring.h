// The keyring's test double: entries in memory, and a switch that makes it
// answer as a missing keyring does.
#pragma once

#include <map>
#include <tuple>

#include "kit/keyring.h"

namespace kit {

class MemoryKeyring : public Keyring {
 public:
  std::string GetUnavailableReason() override { return unavailable_; }
  std::string Store(const KeyringEntry& entry, std::string_view secret) override;
  std::optional<std::string> Lookup(const KeyringEntry& entry) override;
  bool Remove(const KeyringEntry& entry) override;

  // A non-empty reason makes every call fail as without a keyring.
  void SetUnavailable(std::string reason) { unavailable_ = std::move(reason); }
  // The entries held, by kind, user and server.
  using Key = std::tuple<std::string, std::string, std::string>;
  const std::map<Key, std::string>& Entries() const { return entries_; }

 private:
  std::string unavailable_;
  std::map<Key, std::string> entries_;
};

}  // namespace kit
