// What the "Stock Listings" panel tells its listeners: an instrument was
// chosen, or the scope it searches changed (a stock frame's caption listens).
#pragma once

#include <string>

#include "qv_orbisk/common/link_object_container.h"

namespace widget {

class CounterListListener : public LinkableObject<0> {
 public:
  virtual ~CounterListListener() = default;
  virtual void on_counter_selected(const std::string& code) = 0;
  virtual void on_selection_changed(const std::string& /*scope_name*/) {}
};

}  // namespace widget
