/*
 * Maps typed property reads and writes onto the keys of one section in a settings store. The kind
 * asked for, or the type a value holds, picks the store call. Nested sections become longer paths
 * in the same store, so their exchanges share its contents.
 */
#include "kit/wx/profile_prop_exchange.h"

#include "kit/kit_error.h"

#include <stdexcept>

#include "kit/wx/profile_store.h"

namespace kit {

ProfilePropExchange::ProfilePropExchange(ProfileStore& store, std::string section, bool loading)
    : PropExchange(loading), store_(store), section_(std::move(section)) {}

std::optional<PropValue> ProfilePropExchange::ReadValue(std::string_view key, PropKind kind) {
  switch (kind) {
    case PropKind::Text:
      if (auto value = store_.ReadString(section_, key)) return PropValue(std::move(*value));
      break;
    case PropKind::Integer:
      if (auto value = store_.ReadInteger(section_, key)) return PropValue(*value);
      break;
    case PropKind::Double:
      if (auto value = store_.ReadDouble(section_, key)) return PropValue(*value);
      break;
    case PropKind::Boolean:
      if (auto value = store_.ReadBool(section_, key)) return PropValue(*value);
      break;
    case PropKind::Binary:
      if (auto value = store_.ReadBinary(section_, key)) return PropValue(std::move(*value));
      break;
  }
  // Reached when the key is absent or its text does not fit the kind: a Boolean kept as 2 gives no
  // value.
  return std::nullopt;
}

void ProfilePropExchange::WriteValue(std::string_view key, const PropValue& value) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // Types are compared exactly, so a bool is not taken for an integer; whatever matches none
        // of the four is written as binary.
        if constexpr (std::is_same_v<T, std::string>)
          store_.WriteString(section_, key, v);
        else if constexpr (std::is_same_v<T, long long>)
          store_.WriteInteger(section_, key, v);
        else if constexpr (std::is_same_v<T, double>)
          store_.WriteDouble(section_, key, v);
        else if constexpr (std::is_same_v<T, bool>)
          store_.WriteBool(section_, key, v);
        else
          store_.WriteBinary(section_, key, v);
      },
      value);
}

std::string ProfilePropExchange::SubSection(std::string_view name) const {
  // A sub-section is one more name, never a path of its own.
  if (name.empty() || name.find('/') != name.npos)
    throw kit::InvalidArgument("bad section name: " + std::string(name));
  // Under "Top" the name "Settings" gives "Top/Settings"; under the root, whose path is empty, it
  // gives "Settings".
  return section_.empty() ? std::string(name) : section_ + "/" + std::string(name);
}

std::unique_ptr<PropExchange> ProfilePropExchange::OpenSection(std::string_view name,
                                                               bool loading) {
  // The child refers to the store directly, so the store must outlive it.
  return std::make_unique<ProfilePropExchange>(store_, SubSection(name), loading);
}

void ProfilePropExchange::RemoveSection(std::string_view name) {
  // An empty name throws in SubSection, so this cannot remove the exchange's own section.
  store_.DeleteSection(SubSection(name));
}

}  // namespace kit
