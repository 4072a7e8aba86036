// The profile in memory, installed as the application's settings for one test.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "kit/memory_prop_exchange.h"
#include "kit/settings_store.h"

namespace qv::testing {

class MemorySettings : public kit::SettingsStore {
 public:
  MemorySettings() { kit::SetApplicationSettings(this); }
  ~MemorySettings() override { kit::SetApplicationSettings(nullptr); }
  std::unique_ptr<kit::PropExchange> OpenSection(std::string_view section, bool loading) override {
    auto& node = root->sections[std::string(section)];
    if (!node) node = std::make_shared<kit::PropNode>();
    return std::make_unique<kit::MemoryPropExchange>(node, loading);
  }
  bool Flush() override { return true; }
  // The portal address, "Connection"/"SetUrlAddress".
  void set_site(const std::string& url) {
    std::string value = url;
    OpenSection("Connection", false)->Exchange("SetUrlAddress", value);
  }
  std::shared_ptr<kit::PropNode> root = std::make_shared<kit::PropNode>();
};

}  // namespace qv::testing
