#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The persistence seam of the formula runtime: visual attributes and formula
// outputs load and store themselves through this interface. The settings
// layer adapts its registry store and its XML documents to it; tests use an
// in-memory form. While loading, every Exchange call sets the value from the
// stored key (or from the default when the key is absent); while storing it
// writes the value under the key.
class PropertyExchange {
 public:
  virtual ~PropertyExchange() = default;

  virtual bool IsLoading() const = 0;
  virtual void ExchangeInt(const std::string& key, int& value, int defaultValue) = 0;
  virtual void ExchangeUInt32(const std::string& key, std::uint32_t& value,
                              std::uint32_t defaultValue) = 0;
  virtual void ExchangeFloat(const std::string& key, float& value, float defaultValue) = 0;
  virtual void ExchangeString(const std::string& key, std::string& value,
                              const std::string& defaultValue) = 0;
  // The entries of a named list. Storing: makes `count` new entries to write
  // into, in order. Loading: returns the stored entries (none when the list
  // is absent); `count` is ignored.
  virtual std::vector<std::unique_ptr<PropertyExchange>> ExchangeEntries(const std::string& name,
                                                                         std::size_t count) = 0;
};
