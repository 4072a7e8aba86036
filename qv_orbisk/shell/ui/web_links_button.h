// A web-link menu of the command bars: the button downloads, once, the links
// document of its redirect type and, each time its menu opens, puts the
// document's entries in place of those it put there before (folders become
// sub-menus). A chosen entry opens its page through the process's one
// WebLinkOpener, which keeps one browser window per type number.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/shell/web_links.h"

class wxCommandEvent;
class wxMenu;
class wxMenuEvent;
class wxMenuItem;

class CQvWebLinksControlButton {
 public:
  // The ids of the generated entries, one a link, in document order.
  static constexpr int kFirstEntryId = 31000;
  static constexpr int kLastEntryId = 31999;

  // The button that fills `menu` (at its end); with a type other than 0 the
  // download of that type's document starts at once.
  CQvWebLinksControlButton(wxMenu& menu, int type);
  // A button for another menu that shows the same document as `source`.
  CQvWebLinksControlButton(wxMenu& menu, const CQvWebLinksControlButton& source);
  ~CQvWebLinksControlButton();
  CQvWebLinksControlButton(const CQvWebLinksControlButton&) = delete;
  CQvWebLinksControlButton& operator=(const CQvWebLinksControlButton&) = delete;

  // Removes the entries made last time and adds those of the document (none
  // until the download has ended, or when it failed).
  void Rebuild();
  // Opens the link of a generated entry; false for any other id.
  bool Execute(int id);

  const std::shared_ptr<RedirectDownloader>& downloader() const { return downloader_; }

  // The opener of every web-link menu; it lives until exit and opens its
  // windows through the program's browser windows (program_browser_windows),
  // which tests may replace (null restores the system browser).
  static WebLinkOpener& opener();
  static void set_window_factory(BrowserWindowFactory* factory);

 private:
  void Bind();
  void Unbind(wxMenu& menu);
  void AddEntries(wxMenu& menu, const std::vector<WebLinkEntry>& entries);
  void OnMenuOpen(wxMenuEvent& event);
  void OnMenuCommand(wxCommandEvent& event);

  wxMenu& menu_;
  std::shared_ptr<RedirectDownloader> downloader_;
  std::vector<wxMenuItem*> generated_;
  std::vector<wxMenu*> sub_menus_;  // owned by their items
  struct Link {
    std::string description;
    std::string caption;
  };
  std::map<int, Link> links_;
};
