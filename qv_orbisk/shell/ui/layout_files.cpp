#include "qv_orbisk/shell/ui/layout_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <wx/aui/aui.h>
#include <wx/aui/auibar.h>
#include <wx/display.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "kit/file_replace.h"
#include "kit/prop_exchange.h"
#include "kit/wx/command_bars.h"
#include "qv_orbisk/common/data_folders.h"
#include "qv_orbisk/common/xml_document.h"
#include "qv_orbisk/common/xml_prop_exchange.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/version_sync.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFreshLayout = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings/>\n";

// Docked sides of a toolbar, as the docking manager numbers them.
bool MayDockAt(const wxAuiPaneInfo& pane, int direction) {
  switch (direction) {
    case wxAUI_DOCK_TOP: return pane.IsTopDockable();
    case wxAUI_DOCK_BOTTOM: return pane.IsBottomDockable();
    case wxAUI_DOCK_LEFT: return pane.IsLeftDockable();
    case wxAUI_DOCK_RIGHT: return pane.IsRightDockable();
    default: return false;
  }
}

// Rows, layers and positions beyond these are no layout anybody made.
constexpr int kMaxDockIndex = 99;

bool InRange(int value) { return value >= 0 && value <= kMaxDockIndex; }

bool OnSomeDisplay(const wxPoint& point) { return wxDisplay::GetFromPoint(point) != wxNOT_FOUND; }

}  // namespace

std::string GetLayoutFileName(int slot) {
  const char* name = "Unknown";
  switch (slot) {
    case kBackupLayoutSlot: name = "Default.bak"; break;
    case kDefaultLayoutSlot: name = "Default"; break;
    case kFirstLayoutSlot: name = "1"; break;
    case kSecondLayoutSlot: name = "2"; break;
    default: break;
  }
  return std::string(name) + kLayoutExtension;
}

std::string GetLayoutFolder() {
  return OptionManagerImpl::instance().IsEnableAppDataFolder() ? get_user_data_folder()
                                                               : get_common_data_folder();
}

std::string GetLayoutFilePath(int slot) {
  const std::string folder = GetLayoutFolder();
  return folder.empty() ? std::string() : folder + GetLayoutFileName(slot);
}

std::string StoreLayoutText(SerializableUI& source) {
  XmlDocument doc;
  doc.set_document(kFreshLayout);
  doc.reset_position();
  doc.find_element();
  XmlPropExchange px(doc, doc.current(), false);
  source.DoPropExchange(px, 0);
  return doc.text();
}

std::string SaveLayoutFile(SerializableUI& source, const std::string& path) {
  std::string error;
  try {
    error = kit::ReplaceFileContents(path, StoreLayoutText(source), kLayoutFileMode);
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unknown error";
  }
  return error;
}

bool ReadLayoutFile(SerializableUI& target, const std::string& path) {
  try {
    XmlDocument doc;
    if (!doc.load_file(path)) return false;
    doc.reset_position();
    if (!doc.find_element() || doc.get_tag_name(doc.current()) != kLayoutRoot) return false;
    XmlPropExchange px(doc, doc.current(), true);
    target.DoPropExchange(px, 0);
    return true;
  } catch (...) {
    // "Incompatible Layout File" among others: the caller falls back.
  }
  return false;
}

std::string CopyLayoutFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return "cannot read " + from;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return "cannot read " + from;
  return kit::ReplaceFileContents(to, bytes.str(), kLayoutFileMode);
}

std::uintmax_t LayoutFileSize(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : size;
}

bool CanWriteLayoutFile(const std::string& path) {
  if (path.empty()) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, kLayoutFileMode);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void ExchangeCommandBars(kit::PropExchange& px, kit::CommandBars& bars) {
  kit::PropEnumerator list = px.GetEnumerator("Bar");
  if (px.IsStoring()) {
    std::vector<std::pair<int, wxAuiPaneInfo>> panes;
    for (int id : bars.GetBarIds()) {
      wxAuiToolBar* bar = bars.GetToolBar(id);
      wxAuiManager* aui = bar ? wxAuiManager::GetManager(bar) : nullptr;
      if (!aui || !aui->GetPane(bar).IsOk()) continue;
      panes.emplace_back(id, aui->GetPane(bar));
    }
    list.Begin(panes.size());
    for (std::size_t i = 0; i < panes.size(); ++i) {
      auto [id, pane] = panes[i];
      auto entry = list.Item(i);
      bool shown = pane.IsShown(), floating = pane.IsFloating();
      entry->Exchange("BarID", id);
      entry->Exchange("Visible", shown);
      entry->Exchange("Floating", floating);
      entry->Exchange("Direction", pane.dock_direction);
      entry->Exchange("Layer", pane.dock_layer);
      entry->Exchange("Row", pane.dock_row);
      entry->Exchange("Position", pane.dock_pos);
      entry->Exchange("FloatX", pane.floating_pos.x);
      entry->Exchange("FloatY", pane.floating_pos.y);
    }
    return;
  }

  const std::size_t count = list.Begin();
  std::vector<wxAuiManager*> changed;
  for (std::size_t i = 0; i < count; ++i) {
    auto entry = list.Item(i);
    int id = -1, direction = 0, layer = -1, row = -1, position = -1;
    bool shown = true, floating = false;
    wxPoint at(wxDefaultPosition);
    entry->Exchange("BarID", id, -1);
    entry->Exchange("Visible", shown, true);
    entry->Exchange("Floating", floating, false);
    entry->Exchange("Direction", direction, 0);
    entry->Exchange("Layer", layer, -1);
    entry->Exchange("Row", row, -1);
    entry->Exchange("Position", position, -1);
    entry->Exchange("FloatX", at.x, wxDefaultPosition.x);
    entry->Exchange("FloatY", at.y, wxDefaultPosition.y);
    wxAuiToolBar* bar = bars.GetToolBar(id);
    wxAuiManager* aui = bar ? wxAuiManager::GetManager(bar) : nullptr;
    if (!aui) continue;
    wxAuiPaneInfo& pane = aui->GetPane(bar);
    if (!pane.IsOk() || !MayDockAt(pane, direction) || !InRange(layer) || !InRange(row) ||
        !InRange(position))
      continue;
    pane.Direction(direction).Layer(layer).Row(row).Position(position);
    // A floating bar goes back to its dock when its place is on no display.
    if (floating && pane.IsFloatable() && OnSomeDisplay(at))
      pane.Float().FloatingPosition(at);
    else
      pane.Dock();
    pane.Show(shown);
    if (std::find(changed.begin(), changed.end(), aui) == changed.end()) changed.push_back(aui);
  }
  for (wxAuiManager* aui : changed) aui->Update();
}

std::vector<std::shared_ptr<CTemplateItem>> LayoutTemplates() {
  TemplateList list(kLayoutTemplateKind);
  CVersionTemplateGroupHelper helper(&list, "", get_template_extension());
  helper.Enumerate();
  return {list.items.begin(), list.items.end()};
}

bool LoadLayoutTemplate(CTemplateItem& item, SerializableUI& target) {
  try {
    return item.Load(&target);
  } catch (...) {
    return false;
  }
}

bool SaveLayoutTemplate(SerializableUI& source, const std::string& name) {
  try {
    TemplateList list(kLayoutTemplateKind);
    CVersionTemplateGroupHelper helper(&list, "", get_template_extension());
    helper.Enumerate();
    return helper.SaveAs(&source, name) != nullptr;
  } catch (...) {
    return false;
  }
}
