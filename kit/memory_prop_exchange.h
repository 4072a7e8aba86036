#pragma once

#include <map>
#include <memory>
#include <string>

#include "kit/prop_exchange.h"
#include "kit/settings_store.h"

namespace kit {

// A settings tree held in memory: values and named sub-sections.
struct PropNode {
  std::map<std::string, PropValue, std::less<>> values;
  std::map<std::string, std::shared_ptr<PropNode>, std::less<>> sections;
};

// The property exchange over a PropNode: for copying settings between objects,
// for defaults, and for tests of settings objects.
class MemoryPropExchange : public PropExchange {
 public:
  MemoryPropExchange(std::shared_ptr<PropNode> node, bool loading);

  const std::shared_ptr<PropNode>& GetNode() const { return node_; }
  std::unique_ptr<PropExchange> CopyForLoading() const override;

 protected:
  std::optional<PropValue> ReadValue(std::string_view key, PropKind kind) override;
  void WriteValue(std::string_view key, const PropValue& value) override;
  std::unique_ptr<PropExchange> OpenSection(std::string_view name, bool loading) override;
  void RemoveSection(std::string_view name) override;

 private:
  std::shared_ptr<PropNode> node_;
};

// A settings store held in memory, one PropNode a section: the application's
// settings where no profile is wanted (tests, tools that keep nothing).
class MemorySettingsStore : public SettingsStore {
 public:
  std::unique_ptr<PropExchange> OpenSection(std::string_view section, bool loading) override {
    auto& node = root->sections[std::string(section)];
    if (!node) node = std::make_shared<PropNode>();
    return std::make_unique<MemoryPropExchange>(node, loading);
  }
  bool Flush() override { return true; }

  std::shared_ptr<PropNode> root = std::make_shared<PropNode>();
};

}  // namespace kit
