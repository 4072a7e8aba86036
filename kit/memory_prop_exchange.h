#pragma once

#include <map>
#include <memory>
#include <string>

#include "kit/prop_exchange.h"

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

 protected:
  std::optional<PropValue> ReadValue(std::string_view key, PropKind kind) override;
  void WriteValue(std::string_view key, const PropValue& value) override;
  std::unique_ptr<PropExchange> OpenSection(std::string_view name, bool loading) override;
  void RemoveSection(std::string_view name) override;

 private:
  std::shared_ptr<PropNode> node_;
};

}  // namespace kit
