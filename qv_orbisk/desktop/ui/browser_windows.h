// The browser frames as the program's browser windows: once installed, every
// page the program opens in a window of its own (web links, the instrument
// context menu's pages, news stories, the announcement page, the fact
// sheet's page) opens in a top-level CBrowserFrame, logged in to the portal.
// Dropping the window a page was given closes its frame.
#pragma once

#include <memory>
#include <string>

#include "qv_orbisk/shell/web_links.h"

namespace qv2 {

class CBrowserFrameWindows : public BrowserWindowFactory {
 public:
  std::unique_ptr<BrowserWindow> create_window(const std::string& title,
                                               const std::string& url) override;
  static CBrowserFrameWindows& instance();
};

// Makes the frames the program's browser windows and the news stories'
// window; Uninstall gives both back to the system browser.
void InstallBrowserFrames();
void UninstallBrowserFrames();

}  // namespace qv2
