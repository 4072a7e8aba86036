/*
 * Chooses between a news item's own address and a portal redirect link made from its redirect id.
 */
#include "qv_orbisk/chart/marks/news_address.h"

#include <optional>

#include "qv_orbisk/common/url_escape.h"
#include "qv_orbisk/shell/redirect_links.h"

std::string news_item_address(const std::string& url, const std::string& redirectId) {
  if (is_web_address(url)) return url;
  return build_redirect_url(kChartNewsContentLink, redirectId, false);
}
