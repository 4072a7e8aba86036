#include "kit/settings_store.h"

#include <atomic>
#include <stdexcept>

namespace kit {

namespace {

std::atomic<SettingsStore*> g_application{nullptr};

}  // namespace

SettingsStore& ApplicationSettings() {
  SettingsStore* store = g_application.load();
  if (!store) throw std::logic_error("the application's settings store is not open");
  return *store;
}

void SetApplicationSettings(SettingsStore* store) { g_application.store(store); }

}  // namespace kit
