#include "qv_orbisk/chart/drawing/figure_support.h"

#include "kit/prop_exchange.h"

void exchange_switch(kit::PropExchange& px, std::string_view key, int& value, bool def) {
  bool on = value != 0;
  px.Exchange(key, on, def);
  value = on ? 1 : 0;
}
