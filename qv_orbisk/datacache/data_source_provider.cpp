/*
 * Keeps one process-wide provider pointer, which Install replaces and Installed copies out under
 * the same mutex.
 */
#include "qv_orbisk/datacache/data_source_provider.h"

#include <mutex>

namespace data_module {
namespace {

std::mutex& provider_lock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<DataSourceProvider>& installed_provider() {
  static std::shared_ptr<DataSourceProvider> provider;
  return provider;
}

}  // namespace

void DataSourceProvider::Install(std::shared_ptr<DataSourceProvider> provider) {
  std::lock_guard guard(provider_lock());
  // The replaced provider may be destroyed here with the lock still held, so its destructor must
  // not call Install or Installed.
  installed_provider() = std::move(provider);
}

std::shared_ptr<DataSourceProvider> DataSourceProvider::Installed() {
  std::lock_guard guard(provider_lock());
  return installed_provider();
}

}  // namespace data_module
