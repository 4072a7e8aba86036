#pragma once

#include <memory>
#include <string>
#include <vector>

class DataProvider;

// What the built-ins that read beyond the current provider need of the chart
// data: another instrument's provider, and the fundamentals' first load. The
// chart data installs its implementation; the formula folder only calls it.
class OtherDataAccess {
 public:
  virtual ~OtherDataAccess() = default;
  // The provider of another instrument code on the time axis of `current`
  // (one value per current bar, NaN until its history has arrived); nullptr
  // when `current` comes from no data source. May be called from any thread.
  virtual std::shared_ptr<DataProvider> ProviderOf(const std::shared_ptr<DataProvider>& current,
                                                   const std::string& code) = 0;
  // Makes a provider load its fundamental rows aligned to its daily bar times.
  virtual void LoadFundamentals(const std::vector<double>& dailyTimes,
                                const std::shared_ptr<DataProvider>& provider) = 0;
};

// The process-wide access; empty until the chart data installs one. Setting
// replaces it for the calls that start afterwards.
void set_other_data_access(std::shared_ptr<OtherDataAccess> access);
std::shared_ptr<OtherDataAccess> other_data_access();
