/*
 * Each typed call goes through one template that writes the value under its key when storing and
 * looks it up when loading. Lists become child sections, each wrapped in its own exchange of the
 * same mode.
 */
#include "qv_orbisk/formula/memory_property_exchange_fixture.h"

template <class T>
void MemoryPropertyExchange::Exchange(const std::string& key, T& value, const T& defaultValue) {
  if (!loading_) {
    section_->keys[key] = value;
    return;
  }
  const auto it = section_->keys.find(key);
  // The stored type must match exactly: a key written as an int and read as a float yields the
  // default, with no conversion.
  const T* stored = it == section_->keys.end() ? nullptr : std::get_if<T>(&it->second);
  value = stored ? *stored : defaultValue;
}

void MemoryPropertyExchange::ExchangeInt(const std::string& key, int& value, int defaultValue) {
  Exchange(key, value, defaultValue);
}

void MemoryPropertyExchange::ExchangeUInt32(const std::string& key, std::uint32_t& value,
                                            std::uint32_t defaultValue) {
  Exchange(key, value, defaultValue);
}

void MemoryPropertyExchange::ExchangeFloat(const std::string& key, float& value,
                                           float defaultValue) {
  Exchange(key, value, defaultValue);
}

void MemoryPropertyExchange::ExchangeString(const std::string& key, std::string& value,
                                            const std::string& defaultValue) {
  Exchange(key, value, defaultValue);
}

std::vector<std::unique_ptr<PropertyExchange>> MemoryPropertyExchange::ExchangeEntries(
    const std::string& name, std::size_t count) {
  auto& list = section_->lists[name];
  if (!loading_) {
    // Storing again replaces the list, so three entries followed by a store of two leave two.
    list.clear();
    for (std::size_t i = 0; i < count; ++i) {
      list.push_back(std::make_shared<MemorySection>());
    }
  }
  // When loading, the stored entries set the length and count is ignored; an unknown name gives
  // none.
  std::vector<std::unique_ptr<PropertyExchange>> entries;
  for (const auto& entry : list) {
    entries.push_back(std::make_unique<MemoryPropertyExchange>(entry, loading_));
  }
  return entries;
}
