#pragma once

// For tests of property-exchange backends: a settings object of the kind the
// program persists (plain values of every type, a sub-section and an
// enumerated list) and a filled instance with awkward values.
#include <string>
#include <vector>

#include "kit/prop_exchange.h"

namespace kit::testing {

struct PropSample {
  std::string name = "n";
  int count = 0;
  long long big = 0;
  double ratio = 0;
  bool flag = false;
  std::vector<std::uint8_t> blob;
  std::string nested;
  std::vector<int> items;

  void Exchange(PropExchange& px) {
    px.Exchange("Name", name, "default name");
    px.Exchange("Count", count, 42);
    px.Exchange("Big", big, -1);
    px.Exchange("Ratio", ratio, 2.5);
    px.Exchange("Flag", flag, true);
    px.Exchange("Blob", blob);
    px.GetSection("Inner")->Exchange("Nested", nested, "inner default");
    auto list = px.GetEnumerator("Item");
    const std::size_t n = list.Begin(items.size());
    if (px.IsLoading()) items.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) list.Item(i)->Exchange("Value", items[i], -7);
  }

  bool operator==(const PropSample&) const = default;

  // What loading from an empty store must give.
  static PropSample Defaults() {
    PropSample s;
    s.name = "default name";
    s.count = 42;
    s.big = -1;
    s.ratio = 2.5;
    s.flag = true;
    s.nested = "inner default";
    return s;
  }

  static PropSample Filled() {
    PropSample s;
    s.name = "a & b <c> \"d\" 'e'";
    s.count = -3;
    s.big = 1LL << 40;
    s.ratio = 1.0 / 3.0;
    s.flag = false;
    s.blob = {0, 0x7F, 0x80, 0xFF};
    s.nested = "deep";
    s.items = {5, 6, 7};
    return s;
  }
};

}  // namespace kit::testing
