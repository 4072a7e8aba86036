#pragma once
// The links documents of the terminal's web-link buttons on the web-service
// stand-in, behind the portal's redirect page
// "/home/redirect.html?&type=https_menu_<name>": a "root" of "qv_links"
// folders and links for the fundamentals, technicals, other filters and
// useful links menus. Every link names a page type of the portal's redirect
// page and no address, so each opens a page of this stand-in: nothing the
// menus lead to is outside the machine.

#include "peers/web_service/web_service.h"

namespace peers {

class WebLinksEndpoints {
 public:
  WebService::Handler Handler();
  // The document of a menu's redirect type ("https_menu_fundamentals"), or
  // empty for another type.
  static std::string Document(const std::string& type);
};

}  // namespace peers
