#pragma once
// Which page a chart's news item opens.

#include <string>

// The portal's redirect link type of a chart news item's content.
inline constexpr int kChartNewsContentLink = 28;

// The item's own url when it is an http or https address; otherwise (none,
// or another scheme such as "javascript:" or "file:") the portal's redirect
// link of type 28 with the item's redirect id.
std::string news_item_address(const std::string& url, const std::string& redirectId);
