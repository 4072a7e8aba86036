/*
 * Makes a callable that reads one fundamental series, chosen by index, from the provider, first
 * asking the other-data access to load the rows if the provider has none; without a provider it
 * answers an empty series.
 */
#include "qv_orbisk/formula/builtin_fundamental.h"

#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/other_data_access.h"

BuiltinFunction builtin_fundamental(int index) {
  return [index](std::shared_ptr<DataProvider> provider,
                 std::deque<FormulaValue>&) -> FormulaValue {
    if (!provider) return std::make_shared<FormulaData>();
    if (provider->IsFundamentalDataEmpty()) {
      if (const std::shared_ptr<OtherDataAccess> access = other_data_access()) {
        access->LoadFundamentals(
            provider->GetSeriesForCycle(DataCycle{DAY, 1}, DataProvider::kBarTime), provider);
      }
    }
    return std::make_shared<FormulaData>(provider->GetFundamentalSeries(index));
  };
}
