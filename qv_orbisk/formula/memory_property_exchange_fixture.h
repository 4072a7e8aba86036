/*
 * Keeps settings in a tree of sections in memory, reached through an exchange that either stores
 * or loads. The mode is fixed at construction and handed down to list entries, so reading back
 * takes a second exchange over the same root section.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "qv_orbisk/formula/property_exchange.h"

// An in-memory section of keys with nested entry lists, for tests of the
// persistence seam. The same section serves storing and, afterwards, loading.
struct MemorySection {
  using Value = std::variant<int, std::uint32_t, float, std::string>;
  std::map<std::string, Value> keys;
  // Shared ownership keeps an entry's section alive for an exchange still holding it after the
  // list is cleared.
  std::map<std::string, std::vector<std::shared_ptr<MemorySection>>> lists;
};

class MemoryPropertyExchange : public PropertyExchange {
 public:
  MemoryPropertyExchange(std::shared_ptr<MemorySection> section, bool loading)
      : section_(std::move(section)), loading_(loading) {}

  bool IsLoading() const override { return loading_; }
  void ExchangeInt(const std::string& key, int& value, int defaultValue) override;
  void ExchangeUInt32(const std::string& key, std::uint32_t& value,
                      std::uint32_t defaultValue) override;
  void ExchangeFloat(const std::string& key, float& value, float defaultValue) override;
  void ExchangeString(const std::string& key, std::string& value,
                      const std::string& defaultValue) override;
  std::vector<std::unique_ptr<PropertyExchange>> ExchangeEntries(const std::string& name,
                                                                 std::size_t count) override;

 private:
  // T must be one of the alternatives of MemorySection::Value, since the lookup asks the variant
  // for exactly that type.
  template <class T>
  void Exchange(const std::string& key, T& value, const T& defaultValue);

  std::shared_ptr<MemorySection> section_;
  bool loading_;
};
