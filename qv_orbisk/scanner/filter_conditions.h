#pragma once

#include <memory>

#include "qv_orbisk/scanner/stock_filter.h"

// The conditions the filter scanner offers: a composite "Category" whose
// children "Basic", "Financials" and "Warrant" hold the conditions in order.
// The "Volume" range counts in units of `volume_scale` shares.
std::shared_ptr<CCompositeFilter> BuildConditionCatalogue(int volume_scale = 1);

// What a new filter scanner starts with: the stock-type choice and nine
// ranges, none active and none bounded.
std::shared_ptr<CCompositeFilter> BuildDefaultFilter();

// The instrument and warrant type codes of the market data.
inline constexpr const char* kInstrumentTypeStock = "S";
inline constexpr const char* kInstrumentTypeWarrant = "W";
inline constexpr const char* kWarrantTypeCall = "C";
inline constexpr const char* kWarrantTypePut = "P";
