/*
 * Serves series and texts to formula tests from maps that the test fills. Lookups use find, so
 * asking for an absent key gives an empty result, or null from FindSeries, and adds no entry.
 */
#include "qv_orbisk/formula/bar_provider_fixture.h"

FixedBarProvider FixedBarProvider::FromCloses(const std::vector<double>& closes) {
  FixedBarProvider provider;
  auto& f = provider.fields;
  for (std::size_t i = 0; i < closes.size(); ++i) {
    const double c = closes[i];
    f[kClose].push_back(c);
    f[kOpen].push_back(c - 1);
    f[kHigh].push_back(c + 2);
    f[kLow].push_back(c - 2);
    // Bars count from 1: closes {10, 12} give volumes {100, 200} and times {1, 2}.
    f[kVolume].push_back(100.0 * static_cast<double>(i + 1));
    f[kBarTime].push_back(static_cast<double>(i + 1));
  }
  return provider;
}

std::vector<double> FixedBarProvider::GetSeries(int fieldId) {
  const auto it = fields.find(fieldId);
  return it == fields.end() ? std::vector<double>() : it->second;
}

// The pointer leads into the map itself, so it is good until that entry is erased or the provider
// goes.
const std::vector<double>* FixedBarProvider::FindSeries(int fieldId) {
  const auto it = fields.find(fieldId);
  return it == fields.end() ? nullptr : &it->second;
}

std::string FixedBarProvider::GetText(int key) {
  const auto it = texts.find(key);
  return it == texts.end() ? std::string() : it->second;
}

std::vector<double> FixedBarProvider::GetFundamentalSeries(int index) {
  const auto it = fundamentals.find(index);
  return it == fundamentals.end() ? std::vector<double>() : it->second;
}

std::vector<double> FixedBarProvider::GetSeriesForCycle(const DataCycle& other, int fieldId) {
  // The current cycle is answered from fields even if cycles has an entry for it.
  if (other == cycle) return GetSeries(fieldId);
  const auto it = cycles.find(other);
  if (it == cycles.end()) return {};
  const auto field = it->second.find(fieldId);
  return field == it->second.end() ? std::vector<double>() : field->second;
}
