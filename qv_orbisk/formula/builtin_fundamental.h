#pragma once

#include <deque>
#include <memory>

#include "qv_orbisk/formula/builtin_function_table.h"

// The company fundamentals as series on the chart's bars: "EARNINGS", "NAV",
// "NTA", "CASHFLOW", "DIVIDEND" and "SHARES". The first call for a provider
// that holds no fundamental rows has them loaded (once the provider holds
// them, later calls only read); the series come aligned from the provider.
BuiltinFunction builtin_fundamental(int index);
