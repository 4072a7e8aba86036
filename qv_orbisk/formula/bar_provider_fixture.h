#pragma once

#include <map>
#include <string>
#include <vector>

#include "qv_orbisk/formula/data_provider.h"

// A provider over fixed series, for tests: fields and texts are set
// directly; absent ones answer empty.
class FixedBarProvider : public DataProvider {
 public:
  // Bars with the given closes; open, high, low and volume derived from them
  // (open = close - 1, high = close + 2, low = close - 2, volume = 100 * bar
  // number), and bar times 1, 2, 3, ...
  static FixedBarProvider FromCloses(const std::vector<double>& closes);

  std::vector<double> GetSeries(int fieldId) override;
  const std::vector<double>* FindSeries(int fieldId) override;
  std::string GetText(int key) override;
  std::vector<double> GetFundamentalSeries(int index) override;
  void ExtendFundamentalData() override { ++extendCalls; }
  // Another cycle's series from `cycles`; the current cycle's from `fields`.
  std::vector<double> GetSeriesForCycle(const DataCycle& other, int fieldId) override;
  DataCycle GetDataCycle() override { return cycle; }
  bool IsFundamentalDataEmpty() override { return fundamentals.empty(); }

  std::map<int, std::vector<double>> fields;
  std::map<int, std::string> texts;
  std::map<int, std::vector<double>> fundamentals;
  int extendCalls = 0;
  DataCycle cycle;
  std::map<DataCycle, std::map<int, std::vector<double>>> cycles;
};
