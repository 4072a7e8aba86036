#pragma once
// How the data cache reaches the current server connection without knowing
// the connection layer above it: that layer installs a provider at start-up
// (its endpoint table), and the query pump asks it for the data source of
// the current endpoint on every call.

#include <memory>

namespace data_module {

class WinDataSource;

class DataSourceProvider {
 public:
  virtual ~DataSourceProvider() = default;
  // The data source of the current endpoint; empty when there is none.
  virtual std::shared_ptr<WinDataSource> GetDataSource() = 0;

  // The installed provider (empty until one is installed). Thread-safe.
  static void Install(std::shared_ptr<DataSourceProvider> provider);
  static std::shared_ptr<DataSourceProvider> Installed();
};

}  // namespace data_module
