#pragma once
// What a top list means on the stand-in, as on the service: a ranked select
// of the instruments (domains 0 and 4) whose first key takes a signed
// measure largest first ("0 - Change", "0 - PercentChange") holds only the
// instruments that measure puts above 0 (the gainers), one that takes it
// smallest first ("Change - 0") only those below 0 (the losers). The most
// traded ("0 - CumulativeTradeVolume", "0 - CumulativeTradeValue") hold only what has
// traded today. Other ranked lists are answered as they ask: the conditions
// of the cheapest and the gaps say what they hold already.

#include "peers/data_server/domain_table.h"
#include "peers/data_server/statement.h"

namespace peers {

// `scope` narrowed to the list's meaning; `scope` as it is when the
// statement is no top list.
RowFilter top_list_filter(int domain, const Statement& statement, RowFilter scope);

}  // namespace peers
