// The web-link menus of the command bars: each downloads, once, a links
// document from the portal's redirect page of its own type and turns it into
// nested entries; choosing an entry opens its page in a browser window kept per
// type number, or in the system browser for the "External" group.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv_orbisk/common/background_task.h"

// The background download of one menu's links document. `text` is written
// and read on the user-interface thread only (the completion arrives there).
class RedirectDownloader : public CAsyncRunner {
 public:
  // Starts the download of the redirect page of `type` (with the platform
  // parameter); false (and done) when it could not be started.
  bool start(int type);

  // Called on the user-interface thread once the download has ended (also
  // when it failed); for the menu that wants to rebuild.
  void set_on_done(std::function<void()> callback) { on_done_ = std::move(callback); }

  const std::string& text() const { return text_; }
  bool requested() const { return requested_; }
  bool done() const { return done_; }

 protected:
  void OnTaskDone(std::unique_ptr<CTaskTemplate> task) override;

 private:
  std::string text_;
  bool requested_ = false;
  bool done_ = false;
  std::function<void()> on_done_;
};

// One entry of a links menu: a page link (its description is the one-element
// "qv_links" document the entry opens) or a folder with entries of its own.
struct WebLinkEntry {
  bool folder = false;
  std::string name;
  std::string description;             // links only
  std::vector<WebLinkEntry> children;  // folders only
};

// The entries of a links document ("root" holding "qv_links" elements, nested
// in folders). Elements of other names, items that are neither "link" nor
// "folder", and folders nested deeper than kMaxLinkFolderDepth are skipped
// with their children: every reader of the entries (the menus, their
// destruction) walks them recursively, and a hostile document must not run
// it out of stack. A text that does not parse or has no "root" gives no
// entries.
inline constexpr int kMaxLinkFolderDepth = 32;
std::vector<WebLinkEntry> parse_web_links(std::string_view text);

// The attributes a link description carries.
struct WebLink {
  std::string group;
  std::string logon;
  std::string name;
  std::string type;
  std::string url;
};

// The one-element document "qv_links" with "group", "logon", "name", "type"
// and "url" in this order.
std::string make_link_description(const WebLink& link);
// The link of a description; none when it holds no "qv_links" element.
std::optional<WebLink> read_link_description(std::string_view description);

// A browser window of the program; destroying it closes the window.
class BrowserWindow {
 public:
  virtual ~BrowserWindow() = default;
};

// Makes the program's browser windows: titled, 940 x 600, showing `url`.
// Null when no window could be made.
class BrowserWindowFactory {
 public:
  virtual ~BrowserWindowFactory() = default;
  virtual std::unique_ptr<BrowserWindow> create_window(const std::string& title,
                                                       const std::string& url) = 0;
};

// A "window" that is the page handed to the system browser (kit::ShellOpen);
// closing it is not possible. The program's pages go there only until the
// application has set its own browser windows.
class SystemBrowserWindowFactory : public BrowserWindowFactory {
 public:
  std::unique_ptr<BrowserWindow> create_window(const std::string& title,
                                               const std::string& url) override;
};

// The program's browser windows, the one maker that every page of the
// program opens through (web links, instrument pages, news stories, the
// announcement page, the fact sheet's page in a window): the system browser
// until the application sets its browser frames at start-up. Null restores
// the system browser; the factory must outlive its use. UI thread only.
BrowserWindowFactory& program_browser_windows();
void set_program_browser_windows(BrowserWindowFactory* factory);

// Opens the pages of link entries and keeps one browser window per type number:
// a link of a type already shown replaces that window. The page address must
// be an http or https address on the portal's host; any other address, or a
// "type" that is not a decimal number, is refused with a log line.
class WebLinkOpener {
 public:
  explicit WebLinkOpener(BrowserWindowFactory& factory) : factory_(factory) {}

  enum class Result { opened, opened_external, refused, not_a_link, failed };
  // `caption` is the entry's caption, the title of its window.
  Result open(std::string_view description, const std::string& caption);

  // The window shown for a type number, or null.
  const BrowserWindow* window(int type) const;

 private:
  BrowserWindowFactory& factory_;
  std::map<int, std::unique_ptr<BrowserWindow>> windows_;
};

// The portal's pages about one instrument: the redirect page of `type` for
// `code`. In a browser window of the program titled `title` (with the
// platform parameter; null when none could be made), or handed to the
// user's browser (without it; false when it could not be started).
std::unique_ptr<BrowserWindow> open_instrument_page(BrowserWindowFactory& factory, int type,
                                                    const std::string& code,
                                                    const std::string& title);
bool open_instrument_page_in_browser(int type, const std::string& code);
