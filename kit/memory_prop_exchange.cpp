/*
 * Reads and writes settings in a tree of PropNodes. An exchange shares ownership of its node, so a
 * section opened for storing writes into the same tree and stays usable after its parent exchange
 * is gone. CopyForLoading ends that sharing by cloning the whole tree.
 */
#include "kit/memory_prop_exchange.h"

#include "kit/kit_error.h"

#include <stdexcept>

namespace kit {

MemoryPropExchange::MemoryPropExchange(std::shared_ptr<PropNode> node, bool loading)
    : PropExchange(loading), node_(std::move(node)) {
  // Checked once here, because the other methods dereference node_ without a test.
  if (!node_) throw kit::InvalidArgument("a memory exchange needs a node");
}

std::optional<PropValue> MemoryPropExchange::ReadValue(std::string_view key, PropKind kind) {
  const auto found = node_->values.find(key);
  if (found == node_->values.end()) return std::nullopt;
  return ConvertPropValue(found->second, kind);
}

void MemoryPropExchange::WriteValue(std::string_view key, const PropValue& value) {
  node_->values.insert_or_assign(std::string(key), value);
}

std::unique_ptr<PropExchange> MemoryPropExchange::OpenSection(std::string_view name, bool loading) {
  auto found = node_->sections.find(name);
  if (found == node_->sections.end()) {
    // A section read but never stored reads as empty; it is not added to the tree.
    auto node = std::make_shared<PropNode>();
    // Must come before the move below, which gives the pointer away; tree and exchange then share
    // the node.
    if (!loading) node_->sections.emplace(std::string(name), node);
    return std::make_unique<MemoryPropExchange>(std::move(node), loading);
  }
  return std::make_unique<MemoryPropExchange>(found->second, loading);
}

namespace {
// Copying a PropNode directly would copy only the section pointers, and later stores into the
// original would show in the copy.
std::shared_ptr<PropNode> DeepCopy(const PropNode& node) {
  auto copy = std::make_shared<PropNode>();
  copy->values = node.values;
  for (const auto& [name, section] : node.sections)
    if (section) copy->sections.emplace(name, DeepCopy(*section));
  return copy;
}
}  // namespace

std::unique_ptr<PropExchange> MemoryPropExchange::CopyForLoading() const {
  return std::make_unique<MemoryPropExchange>(DeepCopy(*node_), true);
}

void MemoryPropExchange::RemoveSection(std::string_view name) {
  const auto found = node_->sections.find(name);
  // An exchange still open on this section keeps its node alive, but what it stores no longer
  // reaches the tree.
  if (found != node_->sections.end()) node_->sections.erase(found);
}

}  // namespace kit
