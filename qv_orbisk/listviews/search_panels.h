// The stock frame's search panels switched on in the panel factory: the
// caption (type 0) and "Stock Listings" (type 34), with what the listings
// need of the channel tree (its watchlists and channels as scopes, the
// instrument menu of a result).
#pragma once

namespace qv2 {

void RegisterSearchPanels();

}  // namespace qv2
