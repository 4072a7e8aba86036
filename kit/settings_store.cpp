/*
 * Holds one atomic, non-owning pointer through which the whole program reaches its settings store.
 */
#include "kit/settings_store.h"

#include <atomic>

#include "kit/kit_error.h"

namespace kit {

namespace {

std::atomic<SettingsStore*> g_application{nullptr};

}  // namespace

SettingsStore& ApplicationSettings() {
  SettingsStore* store = g_application.load();
  if (!store) throw LogicError("the application's settings store is not open");
  return *store;
}

// Null uninstalls the store, after which ApplicationSettings() throws; the previous store is not
// deleted.
void SetApplicationSettings(SettingsStore* store) { g_application.store(store); }

}  // namespace kit
