/*
 * Keeps secrets in a map keyed by kind, user and server; while an unavailable reason is set, these
 * calls neither read nor change the map.
 */
#include "kit/memory_keyring.h"

namespace kit {
namespace {

MemoryKeyring::Key KeyOf(const KeyringEntry& entry) {
  return {entry.kind, entry.user, entry.server};
}

}  // namespace

std::string MemoryKeyring::Store(const KeyringEntry& entry, std::string_view secret) {
  if (!unavailable_.empty()) return unavailable_;
  entries_[KeyOf(entry)] = std::string(secret);
  return {};
}

std::optional<std::string> MemoryKeyring::Lookup(const KeyringEntry& entry) {
  if (!unavailable_.empty()) return std::nullopt;
  const auto it = entries_.find(KeyOf(entry));
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

bool MemoryKeyring::Remove(const KeyringEntry& entry) {
  if (!unavailable_.empty()) return false;
  // Erasing an absent key does nothing, so true means the keyring answered, not that an entry
  // existed.
  entries_.erase(KeyOf(entry));
  return true;
}

}  // namespace kit
