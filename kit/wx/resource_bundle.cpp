/*
 * Loads one zip archive of user interface resources into memory and serves them by number. Load
 * reads every entry first, then parses the layouts, strings, toolbars, pictures and texts out of
 * that map, and throws ResourceBundleError as soon as a part is missing or malformed, so no
 * half-filled bundle is returned. The lookups then work on the filled maps and report an unknown
 * id through an empty or null result. One bundle can be made current for the whole process; it is
 * held by shared pointer behind a mutex, and LoadResourceString reads through it.
 */
#include "kit/wx/resource_bundle.h"

#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>
#include <wx/zipstrm.h>

#include <charconv>
#include <mutex>

#include "kit/standard_folders.h"

namespace kit {

namespace {

using Entries = std::map<std::string, std::string>;

std::string Describe(const std::filesystem::path& file) { return "\"" + file.string() + "\""; }

// Every entry of the archive, by name. Throws when the archive cannot be read.
Entries ReadArchive(const std::filesystem::path& file) {
  std::error_code error;
  // The error_code overload keeps std::filesystem from throwing its own exception, so a missing
  // file and a folder of that name both end in ResourceBundleError.
  if (!std::filesystem::is_regular_file(file, error)) {
    throw ResourceBundleError("The resource bundle " + Describe(file) + " was not found.");
  }
  wxFFileInputStream in(file.string(), "rb");
  if (!in.IsOk()) {
    throw ResourceBundleError("The resource bundle " + Describe(file) + " cannot be opened.");
  }
  wxZipInputStream zip(in);
  Entries entries;
  std::unique_ptr<wxZipEntry> entry;
  // GetNextEntry hands over ownership of the entry and opens its data for reading; the comma then
  // tests the new pointer, and null ends the loop.
  while (entry.reset(zip.GetNextEntry()), entry) {
    if (entry->IsDir()) continue;
    std::string bytes;
    char buffer[16384];
    while (true) {
      zip.Read(buffer, sizeof buffer);
      const size_t got = zip.LastRead();
      // A read of zero bytes comes at the end of the entry and also after a failure, so the
      // stream's error state is checked below before the bytes are kept.
      if (got == 0) break;
      bytes.append(buffer, got);
    }
    if (zip.GetLastError() != wxSTREAM_EOF && zip.GetLastError() != wxSTREAM_NO_ERROR) {
      throw ResourceBundleError("The resource bundle " + Describe(file) + " is damaged: entry \"" +
                                entry->GetName().utf8_string() + "\" cannot be read.");
    }
    // The Unix form of the name has forward slashes on every platform, which the "pictures/" and
    // "text/" prefixes in Load depend on.
    entries[entry->GetName(wxPATH_UNIX).utf8_string()] = std::move(bytes);
  }
  // A file that is no zip at all shows up here, since it yields no entries; an archive holding
  // nothing but folders is refused the same way.
  if (entries.empty()) {
    throw ResourceBundleError("The resource bundle " + Describe(file) +
                              " is damaged: it is no archive of resources.");
  }
  return entries;
}

// The decimal id at the start of `name` (as in "10072.xml"); -1 when there is none.
int IdOfName(std::string_view name) {
  int id = -1;
  // Parsing stops at the first character that is no digit, and only a dot or the end may follow:
  // "10072.xml" gives 10072, while "12ab", an empty name and a number too large for int give -1.
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
  if (ec != std::errc() || id < 0) return -1;
  if (end != name.data() + name.size() && *end != '.') return -1;
  return id;
}

// Gives null both for malformed XML and for a document without a root, so callers may use
// GetRoot() once the pointer is set.
std::unique_ptr<wxXmlDocument> ParseXml(const std::string& bytes) {
  wxMemoryInputStream in(bytes.data(), bytes.size());
  auto document = std::make_unique<wxXmlDocument>();
  if (!document->Load(in) || !document->GetRoot()) return nullptr;
  return document;
}

// The toolbars of "toolbars.xml"; `damaged` makes the error for a bad entry.
template <class Damaged>
std::map<int, ToolBarLayout> ReadToolBars(const wxXmlNode& root, const Damaged& damaged) {
  std::map<int, ToolBarLayout> bars;
  for (auto* bar = root.GetChildren(); bar; bar = bar->GetNext()) {
    // White space and comments between elements are nodes too, and are passed over.
    if (bar->GetType() != wxXML_ELEMENT_NODE) continue;
    const int id = IdOfName(bar->GetAttribute("id").utf8_string());
    if (bar->GetName() != "toolbar" || id < 0) {
      throw damaged("toolbars.xml holds an entry without a numeric toolbar id.");
    }
    ToolBarLayout layout;
    for (auto* node = bar->GetChildren(); node; node = node->GetNext()) {
      if (node->GetType() != wxXML_ELEMENT_NODE) continue;
      ToolBarItem item;
      const wxString kind = node->GetName();
      // A separator takes nothing but its kind; the other fields keep their defaults and its
      // attributes are not read.
      if (kind == "separator") {
        item.kind = ToolBarItem::Kind::Separator;
      } else {
        if (kind == "control")
          item.kind = ToolBarItem::Kind::Control;
        else if (kind == "popup")
          item.kind = ToolBarItem::Kind::Popup;
        else if (kind != "button")
          throw damaged("toolbar " + std::to_string(id) + " holds an unknown item \"" +
                        kind.utf8_string() + "\".");
        item.id = IdOfName(node->GetAttribute("id").utf8_string());
        // Items need an id above zero, whereas a toolbar itself may be numbered 0.
        if (item.id <= 0) {
          throw damaged("toolbar " + std::to_string(id) + " holds an item without a command id.");
        }
        item.label = node->GetAttribute("label").utf8_string();
        item.tip = node->GetAttribute("tip").utf8_string();
        item.text = node->GetAttribute("text") == "1";
        // An absent menu attribute is fine, but one that is present must hold a positive number.
        if (node->HasAttribute("menu")) {
          item.menu = IdOfName(node->GetAttribute("menu").utf8_string());
          if (item.menu <= 0) {
            throw damaged("toolbar " + std::to_string(id) + " names a menu without a numeric id.");
          }
        }
        item.submenu = node->GetAttribute("submenu").utf8_string();
        item.split = item.kind == ToolBarItem::Kind::Popup && node->GetAttribute("split") == "1";
      }
      layout.items.push_back(std::move(item));
    }
    // emplace leaves the first toolbar in place and returns false for a repeated id, which turns a
    // duplicate into an error.
    if (!bars.emplace(id, std::move(layout)).second) {
      throw damaged("toolbars.xml holds toolbar " + std::to_string(id) + " twice.");
    }
  }
  return bars;
}

std::mutex& CurrentLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<ResourceBundle>& CurrentBundle() {
  static std::shared_ptr<ResourceBundle> bundle;
  return bundle;
}

}  // namespace

// The layouts come from memory, so wxWidgets is told not to look for changed files to reload.
ResourceBundle::ResourceBundle() : layouts_(std::make_unique<wxXmlResource>(wxXRC_NO_RELOADING)) {}

ResourceBundle::~ResourceBundle() = default;

namespace {

std::vector<std::function<wxXmlResourceHandler*()>>& LayoutHandlerMakers() {
  static std::vector<std::function<wxXmlResourceHandler*()>> makers;
  return makers;
}

}  // namespace

void ResourceBundle::AddLayoutHandlerMaker(std::function<wxXmlResourceHandler*()> make) {
  // Each wxXmlResource owns and deletes its handlers, so make() is called afresh for the current
  // bundle here and for every later Load. The call has to come before make is moved into the list.
  if (const auto bundle = Current()) bundle->layouts_->AddHandler(make());
  LayoutHandlerMakers().push_back(std::move(make));
}

std::unique_ptr<ResourceBundle> ResourceBundle::Load(const std::filesystem::path& file) {
  // Parsing problems are reported by our exception, not by wxWidgets' log windows.
  wxLogNull quiet;
  // Image handlers are registered for the whole process and owned by wxImage, so a second Load
  // must not add another.
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  Entries entries = ReadArchive(file);
  auto damaged = [&](const std::string& why) {
    return ResourceBundleError("The resource bundle " + Describe(file) + " is damaged: " + why);
  };
  auto bundle = std::unique_ptr<ResourceBundle>(new ResourceBundle);
  bundle->layouts_->InitAllHandlers();
  for (const auto& make : LayoutHandlerMakers()) bundle->layouts_->AddHandler(make());

  for (const char* layout : {"dialogs.xrc", "menus.xrc"}) {
    auto it = entries.find(layout);
    if (it == entries.end()) throw damaged(std::string(layout) + " is missing.");
    auto document = ParseXml(it->second);
    if (!document || document->GetRoot()->GetName() != "resource") {
      throw damaged(std::string(layout) + " is no XRC document.");
    }
    // The menu ids are gathered before LoadDocument, because release() below gives the document
    // away and leaves this pointer null. Objects whose name is not numeric are left out of the
    // lists but still load with the layout.
    for (auto* node = document->GetRoot()->GetChildren(); node; node = node->GetNext()) {
      const wxString kind = node->GetAttribute("class");
      const int id = IdOfName(node->GetAttribute("name").utf8_string());
      if (id < 0) continue;
      if (kind == "wxMenu") bundle->menus_.push_back(id);
      if (kind == "wxMenuBar") bundle->menu_bars_.push_back(id);
    }
    if (!bundle->layouts_->LoadDocument(document.release(), layout)) {
      throw damaged(std::string(layout) + " cannot be used.");
    }
  }

  auto strings = entries.find("strings.xml");
  if (strings == entries.end()) throw damaged("strings.xml is missing.");
  auto table = ParseXml(strings->second);
  if (!table || table->GetRoot()->GetName() != "strings") {
    throw damaged("strings.xml is no string table.");
  }
  for (auto* node = table->GetRoot()->GetChildren(); node; node = node->GetNext()) {
    if (node->GetType() != wxXML_ELEMENT_NODE) continue;
    const int id = IdOfName(node->GetAttribute("id").utf8_string());
    if (node->GetName() != "string" || id < 0) {
      throw damaged("strings.xml holds an entry without a numeric id.");
    }
    if (!bundle->strings_.emplace(id, node->GetNodeContent().utf8_string()).second) {
      throw damaged("strings.xml holds string " + std::to_string(id) + " twice.");
    }
  }

  // Unlike the layouts and strings.xml, this entry is optional; without it ToolBar returns null
  // for every id.
  if (auto toolbars = entries.find("toolbars.xml"); toolbars != entries.end()) {
    auto document = ParseXml(toolbars->second);
    if (!document || document->GetRoot()->GetName() != "toolbars") {
      throw damaged("toolbars.xml is no toolbar table.");
    }
    bundle->toolbars_ = ReadToolBars(*document->GetRoot(), damaged);
  }

  for (const auto& [name, bytes] : entries) {
    if (name.rfind("pictures/", 0) == 0) {
      // The 9 is the length of "pictures/", so "pictures/12.png" leaves "12.png" and gives id 12.
      // Entries matching neither this prefix nor "text/" are passed over here.
      const int id = IdOfName(std::string_view(name).substr(9));
      wxMemoryInputStream in(bytes.data(), bytes.size());
      wxImage picture;
      // The id is tested first, so a badly named picture is not decoded at all.
      if (id < 0 || !picture.LoadFile(in, wxBITMAP_TYPE_ANY)) {
        throw damaged("picture \"" + name + "\" cannot be read.");
      }
      bundle->pictures_[id] = picture;
    } else if (name.rfind("text/", 0) == 0) {
      const int id = IdOfName(std::string_view(name).substr(5));
      if (id < 0) throw damaged("text resource \"" + name + "\" has no numeric id.");
      bundle->texts_[id] = bytes;
    }
  }
  return bundle;
}

std::filesystem::path ResourceBundle::DefaultPath() {
  return ProgramFilesFolder() / "orbisk_res.zip";
}

void ResourceBundle::SetCurrent(std::shared_ptr<ResourceBundle> bundle) {
  std::lock_guard guard(CurrentLock());
  // Passing null clears the current bundle; callers that still hold the former one keep it alive.
  CurrentBundle() = std::move(bundle);
}

std::shared_ptr<ResourceBundle> ResourceBundle::Current() {
  std::lock_guard guard(CurrentLock());
  // The pointer is copied under the lock, so the caller's bundle stays valid even if SetCurrent
  // replaces it meanwhile.
  return CurrentBundle();
}

std::string ResourceBundle::String(int id) const {
  // An unknown id and a string that is stored empty look the same to the caller.
  auto it = strings_.find(id);
  return it == strings_.end() ? std::string() : it->second;
}

wxImage ResourceBundle::Picture(int id) const {
  auto it = pictures_.find(id);
  // For an unknown id the image is one whose IsOk() is false.
  return it == pictures_.end() ? wxImage() : it->second;
}

std::string ResourceBundle::Text(int id) const {
  auto it = texts_.find(id);
  return it == texts_.end() ? std::string() : it->second;
}

bool ResourceBundle::LoadDialog(wxDialog& dialog, wxWindow* parent, int id) const {
  wxLogNull quiet;
  // Layout objects are named by their decimal id, hence to_string. The dialog must be constructed
  // but its window not yet created; false means that the layout could not be loaded.
  return layouts_->LoadDialog(&dialog, parent, std::to_string(id));
}

bool ResourceBundle::LoadPanel(wxPanel& panel, wxWindow* parent, int id) const {
  wxLogNull quiet;
  return layouts_->LoadPanel(&panel, parent, std::to_string(id));
}

wxMenu* ResourceBundle::LoadMenu(int id) const {
  wxLogNull quiet;
  // The caller owns the returned menu until it is attached to a menu bar or another menu.
  return layouts_->LoadMenu(std::to_string(id));
}

wxMenuBar* ResourceBundle::LoadMenuBar(int id) const {
  wxLogNull quiet;
  // Created without a parent, so the caller has to attach the bar to its frame.
  return layouts_->LoadMenuBar(nullptr, std::to_string(id));
}

const ToolBarLayout* ResourceBundle::ToolBar(int id) const {
  auto it = toolbars_.find(id);
  // The pointer leads into the bundle's own map, so the caller must keep the bundle alive while
  // using it.
  return it == toolbars_.end() ? nullptr : &it->second;
}

std::string LoadResourceString(int id) {
  auto bundle = ResourceBundle::Current();
  return bundle ? bundle->String(id) : std::string();
}

}  // namespace kit
