#pragma once
// How the data cache reaches the current server connection without knowing
// the connection layer above it: that layer installs a provider at start-up
// (its endpoint table), and the query pump asks it for the data source of
// the current endpoint on every call.

#include <memory>
#include <utility>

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

// Hands out one data source: for programs that talk to one server without
// the connection layer above (tests, benchmarks).
class FixedDataSourceProvider : public DataSourceProvider {
 public:
  explicit FixedDataSourceProvider(std::shared_ptr<WinDataSource> source)
      : source_(std::move(source)) {}
  std::shared_ptr<WinDataSource> GetDataSource() override { return source_; }

 private:
  std::shared_ptr<WinDataSource> source_;
};

}  // namespace data_module
