#pragma once

#include <memory>
#include <string_view>

#include "kit/prop_exchange.h"

namespace kit {

// What headless code needs of a settings store: one section of it as a
// property exchange, and a way to make stored changes last. The profile store
// of the window layer is the program's one; code below that layer reaches it
// only through this interface, so that it links no toolkit.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;

  // The section `section` (names joined by "/") for loading or storing.
  virtual std::unique_ptr<PropExchange> OpenSection(std::string_view section, bool loading) = 0;
  // Makes the stored changes last; false when they could not be written.
  virtual bool Flush() = 0;
};

// The application's settings store, installed by whoever opens it at start-up
// (the profile store does so itself). ApplicationSettings() throws
// kit::LogicError while none is installed.
SettingsStore& ApplicationSettings();
void SetApplicationSettings(SettingsStore* store);

}  // namespace kit
