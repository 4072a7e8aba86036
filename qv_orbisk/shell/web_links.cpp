/*
 * Turns the downloaded list of web links into a tree of menu entries and opens the page behind a
 * chosen entry. RedirectDownloader fetches the text as a task, and parse_web_links makes folders
 * and links of it, each link carrying its attributes as a small XML description. WebLinkOpener
 * reads that description back, checks its type and address, and then opens the page in the
 * system's browser or in a window from its factory. The factory for the whole program is shared
 * state, looked up anew for each window.
 */
#include "qv_orbisk/shell/web_links.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "kit/shell_open.h"
#include "qv_orbisk/common/background_task_url_download.h"
#include "qv_orbisk/common/http_session.h"
#include "qv_orbisk/common/url_escape.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/shell/redirect_links.h"

namespace {

log4cplus::Logger& logger() {
  static log4cplus::Logger instance = log4cplus::Logger::getInstance("qv.shell");
  return instance;
}

// Folders and links share this element name, and the "item" attribute tells them apart; link
// descriptions use it too.
constexpr std::string_view kLinks = "qv_links";

// The link attributes of the element at the document's position.
WebLink read_link(const XmlDocument& document) {
  const auto at = document.current();
  // The braces fill WebLink by position, so this order has to match the order of its fields.
  return {document.get_attribute(at, "group"), document.get_attribute(at, "logon"),
          document.get_attribute(at, "name"), document.get_attribute(at, "type"),
          document.get_attribute(at, "url")};
}

// Reads one level in document order and calls itself for each folder. Entering and leaving go in
// pairs, so that the search goes on after the folder and not inside it. Elements with another
// "item" value are passed over.
void read_entries(XmlDocument& document, std::vector<WebLinkEntry>& entries, int depth) {
  while (document.find_element(kLinks)) {
    WebLink link = read_link(document);
    const std::string item = document.get_attribute(document.current(), "item");
    if (item == "link") {
      entries.push_back({false, link.name, make_link_description(link), {}});
    } else if (item == "folder" && depth < kMaxLinkFolderDepth) {
      // The depth test bounds the recursion however deeply the downloaded document nests; a folder
      // beyond the limit is left out with all it holds.
      WebLinkEntry folder{true, std::move(link.name), {}, {}};
      document.enter_element();
      read_entries(document, folder.children, depth + 1);
      document.leave_element();
      entries.push_back(std::move(folder));
    }
  }
}

// The host of an http or https address, in lower case, without user part and
// port; empty for any other text. A back slash ends the host as a slash does,
// as browsers read it.
std::string web_address_host(const std::string& url) {
  if (!is_web_address(url)) return {};
  // Relies on the test above: without "://", find would give npos, and npos + 3 wraps round to 2.
  const std::size_t from = url.find("://") + 3;
  const std::size_t end = url.find_first_of("/?#\\", from);
  std::string_view authority(url);
  authority = authority.substr(from, end == std::string::npos ? std::string::npos : end - from);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);
  std::string_view host = authority;
  if (host.starts_with('[')) {
    // The brackets stay, so "[::1]:8443" gives "[::1]"; without a closing one the host is empty,
    // which the opener refuses.
    const auto close = host.find(']');
    host = close == std::string_view::npos ? std::string_view{} : host.substr(0, close + 1);
  } else if (const auto colon = host.find(':'); colon != std::string_view::npos) {
    host = host.substr(0, colon);
  }
  std::string lower(host);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// An empty "type" gives 0; anything but decimal digits (or a number too large)
// gives none.
std::optional<int> type_number(const std::string& type) {
  if (type.empty()) return 0;
  int number = 0;
  const auto [end, error] = std::from_chars(type.data(), type.data() + type.size(), number);
  // from_chars reads a leading minus for an int, so "-5" and "-0" have to be refused by their
  // first character. Comparing the end refuses "12a", which would otherwise read as 12.
  if (error != std::errc() || end != type.data() + type.size() || type.front() == '-')
    return std::nullopt;
  return number;
}

// Adds nothing to BrowserWindow: that the object exists tells the caller that the page was handed
// over.
class ShellOpenedWindow : public BrowserWindow {};

}  // namespace

// done_ becomes true also when nothing could be started, so that waiting for it ends. on_done_ is
// not called in that case; the false return is the only sign.
bool RedirectDownloader::start(int type) {
  requested_ = true;
  auto task = std::make_unique<CTaskUrlDownload>();
  task->SetUrl(build_redirect_url(type, std::nullopt, true));
  try {
    if (Run(std::move(task))) return true;
  } catch (const std::exception& error) {
    // No dispatcher or no thread: the menu stays empty, as after a failed download.
    LOG4CPLUS_WARN(logger(),
                   "The web links of type " << type << " cannot be downloaded: " << error.what());
  }
  done_ = true;
  return false;
}

void RedirectDownloader::OnTaskDone(std::unique_ptr<CTaskTemplate> task) {
  if (auto* download = dynamic_cast<CTaskUrlDownload*>(task.get())) {
    text_ = std::move(download->GetResult());
    if (download->GetStatus() != CHttpSession::kSuccess) {
      // The menu stays empty; the log says why (a web service that timed out, say).
      LOG4CPLUS_WARN(logger(), "The web links cannot be downloaded from "
                                   << download->GetUrl() << ": " << download->GetError());
    }
  }
  // The task is let go and done_ set before the handler runs, so a handler that asks for the state
  // finds the download finished.
  task.reset();
  done_ = true;
  if (on_done_) on_done_();
}

// Text that is not XML, or has no "root", gives an empty list, just as a root without links does.
std::vector<WebLinkEntry> parse_web_links(std::string_view text) {
  std::vector<WebLinkEntry> entries;
  XmlDocument document;
  if (!document.set_document(text) || !document.find_element("root")) return entries;
  document.enter_element();
  read_entries(document, entries, 0);
  return entries;
}

// The counterpart of read_link_description: the element and attribute names here have to stay the
// same as those in read_link, or a chosen entry loses its values.
std::string make_link_description(const WebLink& link) {
  XmlDocument document;
  document.add_element(kLinks);
  const auto at = document.current();
  document.set_attribute(at, "group", link.group);
  document.set_attribute(at, "logon", link.logon);
  document.set_attribute(at, "name", link.name);
  document.set_attribute(at, "type", link.type);
  document.set_attribute(at, "url", link.url);
  return document.text();
}

std::optional<WebLink> read_link_description(std::string_view description) {
  XmlDocument document;
  document.set_document(description);
  // Only a missing element gives none; a missing attribute reads as empty text and is left for the
  // opener to judge.
  if (!document.find_element(kLinks)) return std::nullopt;
  return read_link(document);
}

namespace {

// Hands each window to the factory in place at the time.
class ProgramBrowserWindows : public BrowserWindowFactory {
 public:
  std::unique_ptr<BrowserWindow> create_window(const std::string& title,
                                               const std::string& url) override {
    return (factory ? *factory : system_browser).create_window(title, url);
  }
  SystemBrowserWindowFactory system_browser;
  // Not owned: whoever sets it keeps it alive until another factory or null is set. Null means the
  // system's browser.
  BrowserWindowFactory* factory = nullptr;
};

ProgramBrowserWindows& program_windows() {
  static ProgramBrowserWindows instance;
  return instance;
}

}  // namespace

// A caller may keep this reference, as a factory set later takes effect through the same object.
BrowserWindowFactory& program_browser_windows() { return program_windows(); }

void set_program_browser_windows(BrowserWindowFactory* factory) {
  program_windows().factory = factory;
}

std::unique_ptr<BrowserWindow> SystemBrowserWindowFactory::create_window(const std::string&,
                                                                         const std::string& url) {
  // Only the address can be passed on, so the title is ignored.
  if (!kit::ShellOpen(url)) return nullptr;
  return std::make_unique<ShellOpenedWindow>();
}

WebLinkOpener::Result WebLinkOpener::open(std::string_view description,
                                          const std::string& caption) {
  if (description.empty()) return Result::not_a_link;
  const auto link = read_link_description(description);
  if (!link) return Result::not_a_link;

  const auto type = type_number(link->type);
  // type_number gives 0 for an empty type, which is allowed only when the link has an address of
  // its own. A type such as "12a" is refused even with one.
  if (!type || (link->url.empty() && link->type.empty())) {
    LOG4CPLUS_WARN(logger(), "Web link \"" << link->name << "\" refused: its type \"" << link->type
                                           << "\" is not a number");
    return Result::refused;
  }
  std::string url = link->url;
  if (url.empty()) {
    url = build_redirect_url(*type, std::nullopt, false);
  } else {
    const std::string host = web_address_host(url);
    if (host.empty() || host != web_address_host(get_site_url())) {
      LOG4CPLUS_WARN(logger(), "Web link \"" << link->name << "\" refused: \"" << url
                                             << "\" is no http or https address of the portal");
      return Result::refused;
    }
  }

  // External links pass the same checks as the others but take no place in windows_, so they
  // replace no window.
  if (link->group == "External")
    return kit::ShellOpen(url) ? Result::opened_external : Result::failed;

  // One window per type: the window a link of this type showed goes first.
  windows_.erase(*type);
  auto window = factory_.create_window(caption, url);
  // The earlier window of this type is already gone here, so a failure leaves the type without
  // one.
  if (!window) return Result::failed;
  // Links without a type share the key 0 and so replace each other's window.
  windows_.emplace(*type, std::move(window));
  return Result::opened;
}

// The pointer is only lent: opening another link of the same type in a window ends the object
// behind it.
const BrowserWindow* WebLinkOpener::window(int type) const {
  const auto it = windows_.find(type);
  return it == windows_.end() ? nullptr : it->second.get();
}

// The window belongs to the caller, and earlier ones of the same type are left alone, unlike in
// WebLinkOpener.
std::unique_ptr<BrowserWindow> open_instrument_page(BrowserWindowFactory& factory, int type,
                                                    const std::string& code,
                                                    const std::string& title) {
  return factory.create_window(title, build_redirect_url(type, code, true));
}

// No window object comes back; the result tells only whether the address was handed over.
bool open_instrument_page_in_browser(int type, const std::string& code) {
  return kit::ShellOpen(build_redirect_url(type, code, false));
}
