// The profile in memory, installed as the application's settings for one test.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "kit/memory_prop_exchange.h"
#include "kit/settings_store.h"

namespace qv::testing {

class MemorySettings : public kit::MemorySettingsStore {
 public:
  MemorySettings() { kit::SetApplicationSettings(this); }
  ~MemorySettings() override { kit::SetApplicationSettings(nullptr); }
  // The portal address, "Connection"/"SetUrlAddress".
  void set_site(const std::string& url) {
    std::string value = url;
    OpenSection("Connection", false)->Exchange("SetUrlAddress", value);
  }
};

}  // namespace qv::testing
