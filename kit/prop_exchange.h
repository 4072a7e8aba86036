#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kit {

// One typed settings value. The kinds are in the order of the variant.
using PropValue = std::variant<std::string, long long, double, bool, std::vector<std::uint8_t>>;
enum class PropKind { Text = 0, Integer = 1, Double = 2, Boolean = 3, Binary = 4 };

// Text form of a value, shared by the backends that keep text only: integers
// in decimal, doubles with round-trip precision in the C locale, booleans as
// "1"/"0", binary as lower-case hex.
std::string FormatPropValue(const PropValue& value);
// The value of that kind read from text; nothing when the text does not hold one.
std::optional<PropValue> ParsePropValue(std::string_view text, PropKind kind);
// The value converted to the kind (through its text form when the kinds differ).
std::optional<PropValue> ConvertPropValue(const PropValue& value, PropKind kind);

class PropEnumerator;

// The one persistence interface: a settings object writes one Exchange()
// routine that either loads its fields (taking the defaults for what is not
// stored) or stores them, over whatever backend it is given: the profile
// store, an XML node, or memory.
class PropExchange {
 public:
  virtual ~PropExchange() = default;
  PropExchange(const PropExchange&) = delete;
  PropExchange& operator=(const PropExchange&) = delete;

  bool IsLoading() const { return loading_; }
  bool IsStoring() const { return !loading_; }

  // Loading sets the value from the store, or to the default when the store has
  // no usable value; storing writes the value and ignores the default.
  void Exchange(std::string_view key, std::string& value, std::string_view def = {});
  void Exchange(std::string_view key, int& value, int def = 0);
  void Exchange(std::string_view key, long& value, long def = 0);
  void Exchange(std::string_view key, long long& value, long long def = 0);
  // Colours and other 32-bit words; kept as integers.
  void Exchange(std::string_view key, std::uint32_t& value, std::uint32_t def = 0);
  void Exchange(std::string_view key, double& value, double def = 0);
  // Kept as a double; a stored value that is no finite float loads as the default.
  void Exchange(std::string_view key, float& value, float def = 0);
  void Exchange(std::string_view key, bool& value, bool def = false);
  void Exchange(std::string_view key, std::vector<std::uint8_t>& value);

  bool HasValue(std::string_view key);

  // A sub-section with the same direction; made when storing into it.
  std::unique_ptr<PropExchange> GetSection(std::string_view name);

  // An enumerated list of like items named `name` (see PropEnumerator).
  PropEnumerator GetEnumerator(std::string_view name);

  // Removes the sub-section `name` and everything in it (nothing when absent).
  void DeleteSection(std::string_view name) { RemoveSection(name); }

  // A loading exchange over a copy of what this one holds, which outlives
  // this one and its backend (for settings read later, when the object they
  // belong to is made); null where the backend cannot copy itself.
  virtual std::unique_ptr<PropExchange> CopyForLoading() const { return nullptr; }

 protected:
  explicit PropExchange(bool loading) : loading_(loading) {}

  // The backend's primitives. ReadValue gives the stored value converted to the
  // kind, or nothing when it is missing or does not convert.
  virtual std::optional<PropValue> ReadValue(std::string_view key, PropKind kind) = 0;
  virtual void WriteValue(std::string_view key, const PropValue& value) = 0;
  virtual std::unique_ptr<PropExchange> OpenSection(std::string_view name, bool loading) = 0;
  virtual void RemoveSection(std::string_view name) = 0;

  // Enumerated lists. The default form keeps a section `name` holding "Count"
  // and the items as sub-sections "Item0", "Item1", ...; a backend with a
  // natural list form (repeated XML elements) overrides both.
  virtual std::size_t BeginList(std::string_view name, std::size_t storeCount);
  virtual std::unique_ptr<PropExchange> OpenListItem(std::string_view name, std::size_t index);

  friend class PropEnumerator;

 private:
  template <typename T>
  void ExchangeIntegral(std::string_view key, T& value, T def);

  bool loading_;
};

// An enumerated list. Storing: Begin(count) announces the items (replacing any
// stored before), then Item(i) is each item to store into. Loading: Begin()
// returns the number of stored items, then Item(i) is each item to read.
class PropEnumerator {
 public:
  std::size_t Begin(std::size_t storeCount = 0);
  std::unique_ptr<PropExchange> Item(std::size_t index);
  std::size_t Count() const { return count_; }

 private:
  friend class PropExchange;
  PropEnumerator(PropExchange& owner, std::string_view name) : owner_(owner), name_(name) {}

  PropExchange& owner_;
  std::string name_;
  std::size_t count_ = 0;
};

// Loads or stores an enumerated list of items that each exchange themselves
// (item.DoPropExchange(px)): loading replaces the container's items with
// default-made items read in stored order.
template <class Container>
void ExchangeItemList(PropExchange& px, std::string_view name, Container& items) {
  auto list = px.GetEnumerator(name);
  if (px.IsLoading()) {
    items.clear();
    const std::size_t count = list.Begin();
    for (std::size_t i = 0; i < count; ++i) {
      typename Container::value_type item;
      item.DoPropExchange(*list.Item(i));
      items.push_back(std::move(item));
    }
  } else {
    list.Begin(items.size());
    std::size_t i = 0;
    for (auto& item : items) item.DoPropExchange(*list.Item(i++));
  }
}

}  // namespace kit
