#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/common/data_cycle.h"

class DataProvider;

// Where charts and scripts get the provider of an instrument code. A holder
// gives every provider it obtained back once through ReleaseDataProvider.
class DataSource : public std::enable_shared_from_this<DataSource> {
 public:
  virtual ~DataSource() = default;
  // The shared provider of a code; range is kept for callers that pass one.
  // Refresh asks for a new download even when one exists.
  virtual std::shared_ptr<DataProvider> GetDataProvider(const std::string& code,
                                                        const DataCycle& cycle, int range,
                                                        bool refresh) = 0;
  // Drop asks for the code's entry to be forgotten once unused.
  virtual void ReleaseDataProvider(const std::shared_ptr<DataProvider>& provider, bool drop) = 0;
};
