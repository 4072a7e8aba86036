#pragma once
// The chart data behind the formula built-ins that read another instrument
// or the fundamentals: providers come from the current provider's data
// source on the user-interface thread (a script on a scanner worker waits
// for it there), and fundamentals from the process-wide service.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/formula/other_data_access.h"

class ChartFormulaDataAccess : public OtherDataAccess {
 public:
  // How long a worker waits for the user-interface thread to hand over a
  // provider before the call fails.
  static constexpr std::chrono::seconds kProviderWait{10};

  std::shared_ptr<DataProvider> ProviderOf(const std::shared_ptr<DataProvider>& current,
                                           const std::string& code) override;
  void LoadFundamentals(const std::vector<double>& dailyTimes,
                        const std::shared_ptr<DataProvider>& provider) override;
};

// Installs the chart data's access for the formula built-ins, once.
void install_formula_data_access();
