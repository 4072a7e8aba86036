// The panel windows of the window folders, switched on in the panelet
// factory by their panel type: the News pane (9), the Intraday Market Ticker
// (29), the stock caption (0) and "Stock Listings" (34). The news items'
// pages go through the portal's redirect links; the screener's custom
// indicators are chosen in the formula manager.
#pragma once

// Registers the makers and the news links; once, before the first layout.
void RegisterPanelWindows();
