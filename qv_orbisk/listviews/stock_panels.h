// The panels of a stock frame that this folder's windows make: Quick View
// (1) and Quick Info Line (2) in panes whose height follows their lines, the
// fact sheet (13) and the two "Wizard" panes (24, 25).
#pragma once

class PaneletFactoryImpl;

namespace qv2 {

void RegisterStockPanels(PaneletFactoryImpl& factory);

}  // namespace qv2
