/*
 * Moves settings fields to and from a backend. Each Exchange overload follows the direction:
 * storing wraps the field in a PropValue for WriteValue, while loading asks ReadValue for the
 * wanted kind and falls back to the default, or to an empty vector for binary. The format, parse
 * and convert functions carry values between kinds by way of text. Lists are built from sections:
 * PropEnumerator gets the count through BeginList and then opens items one by one, so Begin has to
 * come before Item.
 */
#include "kit/prop_exchange.h"

#include "kit/kit_error.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace kit {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Largest list read back from a store: a damaged count must not make a
// caller loop over billions of items.
constexpr std::size_t kMaxListItems = 1'000'000;

// Gives 0 to 15, or -1 for a character that is no hex digit. Upper case is accepted although
// FormatPropValue writes lower case.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string ItemName(std::size_t index) { return "Item" + std::to_string(index); }

}  // namespace

std::string FormatPropValue(const PropValue& value) {
  switch (static_cast<PropKind>(value.index())) {
    case PropKind::Text:
      return std::get<std::string>(value);
    case PropKind::Integer:
      return std::to_string(std::get<long long>(value));
    case PropKind::Double: {
      char buffer[64];
      // Without a precision, to_chars writes the shortest text that reads back as the same double,
      // whatever the locale. That is far shorter than 64 characters, so the result needs no error
      // check.
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(value));
      return std::string(buffer, result.ptr);
    }
    case PropKind::Boolean:
      return std::get<bool>(value) ? "1" : "0";
    case PropKind::Binary: {
      const auto& bytes = std::get<std::vector<std::uint8_t>>(value);
      std::string text;
      text.reserve(bytes.size() * 2);
      for (const auto byte : bytes) {
        // High half first: 0x3F becomes "3f".
        text += kHexDigits[byte >> 4];
        text += kHexDigits[byte & 0x0F];
      }
      return text;
    }
  }
  return {};
}

std::optional<PropValue> ParsePropValue(std::string_view text, PropKind kind) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  switch (kind) {
    case PropKind::Text:
      return PropValue(std::string(text));
    case PropKind::Integer: {
      long long value = 0;
      const auto result = std::from_chars(first, last, value);
      // from_chars stops at the first character it cannot use, so the end pointer is what rejects
      // "12x"; the error code catches numbers too large for a long long.
      if (text.empty() || result.ec != std::errc() || result.ptr != last) return std::nullopt;
      return PropValue(value);
    }
    case PropKind::Double: {
      double value = 0;
      const auto result = std::from_chars(first, last, value);
      // from_chars also reads "inf" and "nan", which is why finiteness is tested separately.
      if (text.empty() || result.ec != std::errc() || result.ptr != last || !std::isfinite(value))
        return std::nullopt;
      return PropValue(value);
    }
    case PropKind::Boolean:
      if (text == "1" || text == "true") return PropValue(true);
      if (text == "0" || text == "false") return PropValue(false);
      return std::nullopt;
    case PropKind::Binary: {
      // An even length also keeps text[i + 1] below within the text.
      if (text.size() % 2 != 0) return std::nullopt;
      std::vector<std::uint8_t> bytes;
      bytes.reserve(text.size() / 2);
      for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexValue(text[i]);
        const int low = HexValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // For "3f" this is 3 << 4 | 15, which is 63.
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
      }
      return PropValue(std::move(bytes));
    }
  }
  return std::nullopt;
}

std::optional<PropValue> ConvertPropValue(const PropValue& value, PropKind kind) {
  // A value already of the wanted kind skips the text form and the checks made there, so an
  // infinity held as a double comes back unchanged.
  if (static_cast<PropKind>(value.index()) == kind) return value;
  // The double 2.0 formats as "2" and so converts to an integer; 2.5 leaves ".5" unread and gives
  // nothing.
  return ParsePropValue(FormatPropValue(value), kind);
}

// Shared by the four integer overloads. Values travel as long long, which holds the full range of
// each field type, so the range test below compares without loss: 1099511627776 read for an int
// exceeds 2147483647 and gives def.
template <typename T>
void PropExchange::ExchangeIntegral(std::string_view key, T& value, T def) {
  if (IsStoring()) {
    WriteValue(key, PropValue(static_cast<long long>(value)));
    return;
  }
  const auto stored = ReadValue(key, PropKind::Integer);
  if (!stored) {
    value = def;
    return;
  }
  const long long number = std::get<long long>(*stored);
  // A stored number that does not fit the field is as good as none.
  value = number < std::numeric_limits<T>::min() || number > std::numeric_limits<T>::max()
              ? def
              : static_cast<T>(number);
}

void PropExchange::Exchange(std::string_view key, std::string& value, std::string_view def) {
  if (IsStoring()) return WriteValue(key, PropValue(value));
  const auto stored = ReadValue(key, PropKind::Text);
  value = stored ? std::get<std::string>(*stored) : std::string(def);
}

void PropExchange::Exchange(std::string_view key, int& value, int def) {
  ExchangeIntegral(key, value, def);
}

void PropExchange::Exchange(std::string_view key, long& value, long def) {
  ExchangeIntegral(key, value, def);
}

void PropExchange::Exchange(std::string_view key, long long& value, long long def) {
  ExchangeIntegral(key, value, def);
}

void PropExchange::Exchange(std::string_view key, std::uint32_t& value, std::uint32_t def) {
  ExchangeIntegral(key, value, def);
}

void PropExchange::Exchange(std::string_view key, double& value, double def) {
  if (IsStoring()) return WriteValue(key, PropValue(value));
  const auto stored = ReadValue(key, PropKind::Double);
  value = stored ? std::get<double>(*stored) : def;
}

void PropExchange::Exchange(std::string_view key, float& value, float def) {
  if (IsStoring()) return WriteValue(key, PropValue(static_cast<double>(value)));
  const auto stored = ReadValue(key, PropKind::Double);
  // Damaged or hand-edited settings may hold a double no float can carry;
  // narrowing it would be undefined.
  const bool fits =
      stored && std::fabs(std::get<double>(*stored)) <= std::numeric_limits<float>::max();
  // A NaN compares false above and an infinity exceeds the limit, so both end in def.
  value = fits ? static_cast<float>(std::get<double>(*stored)) : def;
}

void PropExchange::Exchange(std::string_view key, bool& value, bool def) {
  if (IsStoring()) return WriteValue(key, PropValue(value));
  const auto stored = ReadValue(key, PropKind::Boolean);
  value = stored ? std::get<bool>(*stored) : def;
}

void PropExchange::Exchange(std::string_view key, std::vector<std::uint8_t>& value) {
  if (IsStoring()) return WriteValue(key, PropValue(value));
  const auto stored = ReadValue(key, PropKind::Binary);
  value = stored ? std::get<std::vector<std::uint8_t>>(*stored) : std::vector<std::uint8_t>();
}

bool PropExchange::HasValue(std::string_view key) {
  // Asks for Text because every kind has a text form, so the stored kind does not matter to a
  // backend that reads through ConvertPropValue.
  return ReadValue(key, PropKind::Text).has_value();
}

std::unique_ptr<PropExchange> PropExchange::GetSection(std::string_view name) {
  return OpenSection(name, loading_);
}

// The enumerator copies the name but refers to this exchange, which must therefore outlive it.
PropEnumerator PropExchange::GetEnumerator(std::string_view name) { return {*this, name}; }

std::size_t PropExchange::BeginList(std::string_view name, std::size_t storeCount) {
  if (IsStoring()) {
    // Without the removal, storing two items over five would leave Item2 to Item4 behind. It must
    // precede the opening, or the count would go into the section being removed.
    RemoveSection(name);
    auto list = OpenSection(name, false);
    long long count = static_cast<long long>(storeCount);
    list->Exchange("Count", count);
    return storeCount;
  }
  auto list = OpenSection(name, true);
  long long count = 0;
  list->Exchange("Count", count, 0);
  // Tested before the cast: -1 as a std::size_t would be huge and come out as kMaxListItems items.
  if (count <= 0) return 0;
  return std::min<std::size_t>(static_cast<std::size_t>(count), kMaxListItems);
}

std::unique_ptr<PropExchange> PropExchange::OpenListItem(std::string_view name, std::size_t index) {
  // The list section is opened anew for each item and its exchange ends with this statement, so a
  // backend's item must stay usable without it.
  return OpenSection(name, loading_)->OpenSection(ItemName(index), loading_);
}

std::size_t PropEnumerator::Begin(std::size_t storeCount) {
  // Until this runs count_ is 0, so Item throws for any index.
  count_ = owner_.BeginList(name_, storeCount);
  return count_;
}

std::unique_ptr<PropExchange> PropEnumerator::Item(std::size_t index) {
  if (index >= count_) throw kit::OutOfRange("list item beyond the list");
  return owner_.OpenListItem(name_, index);
}

}  // namespace kit
