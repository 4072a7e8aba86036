#pragma once

#include <string>

#include "kit/prop_exchange.h"

namespace kit {

class ProfileStore;

// The property exchange over one section of a profile store. Storing changes
// the store in memory; the owner flushes it.
class ProfilePropExchange : public PropExchange {
 public:
  ProfilePropExchange(ProfileStore& store, std::string section, bool loading);

 protected:
  std::optional<PropValue> ReadValue(std::string_view key, PropKind kind) override;
  void WriteValue(std::string_view key, const PropValue& value) override;
  std::unique_ptr<PropExchange> OpenSection(std::string_view name, bool loading) override;
  void RemoveSection(std::string_view name) override;

 private:
  std::string SubSection(std::string_view name) const;

  ProfileStore& store_;
  std::string section_;
};

}  // namespace kit
