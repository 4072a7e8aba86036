#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kit/prop_exchange.h"
#include "qv_orbisk/formula/property_exchange.h"

// The formula runtime's persistence seam over the program's property exchange,
// so that visual attributes and formula outputs persist to the profile store
// or into an XML node like every other setting. Header-only: the formula
// library itself stays free of the kit and its GUI libraries; whoever stores
// formulas links the kit.
class KitPropertyExchange final : public PropertyExchange {
 public:
  explicit KitPropertyExchange(kit::PropExchange& px) : px_(px) {}
  explicit KitPropertyExchange(std::unique_ptr<kit::PropExchange> owned)
      : owned_(std::move(owned)), px_(*owned_) {}

  bool IsLoading() const override { return px_.IsLoading(); }

  void ExchangeInt(const std::string& key, int& value, int defaultValue) override {
    px_.Exchange(key, value, defaultValue);
  }

  void ExchangeUInt32(const std::string& key, std::uint32_t& value,
                      std::uint32_t defaultValue) override {
    long long wide = value;
    px_.Exchange(key, wide, static_cast<long long>(defaultValue));
    // A stored value outside the 32-bit range is not a colour: keep the default.
    value = (wide >= 0 && wide <= 0xFFFFFFFFLL) ? static_cast<std::uint32_t>(wide) : defaultValue;
  }

  void ExchangeFloat(const std::string& key, float& value, float defaultValue) override {
    double wide = value;
    px_.Exchange(key, wide, static_cast<double>(defaultValue));
    // A stored value that is no finite float (damaged or hand-edited
    // settings) keeps the default; narrowing it would be undefined.
    const bool fits = std::isfinite(wide) && std::fabs(wide) <= std::numeric_limits<float>::max();
    value = fits ? static_cast<float>(wide) : defaultValue;
  }

  void ExchangeString(const std::string& key, std::string& value,
                      const std::string& defaultValue) override {
    px_.Exchange(key, value, defaultValue);
  }

  std::vector<std::unique_ptr<PropertyExchange>> ExchangeEntries(const std::string& name,
                                                                 std::size_t count) override {
    kit::PropEnumerator list = px_.GetEnumerator(name);
    const std::size_t n = list.Begin(count);
    std::vector<std::unique_ptr<PropertyExchange>> entries;
    entries.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      entries.push_back(std::make_unique<KitPropertyExchange>(list.Item(i)));
    }
    return entries;
  }

 private:
  std::unique_ptr<kit::PropExchange> owned_;  // a list entry's own section
  kit::PropExchange& px_;
};
