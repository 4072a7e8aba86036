// The main frame's layout: its exchange with layout files and templates, the
// start-up restore, the save on close, import and export, and the commands
// of the saved-layouts button.
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/menu.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "kit/file_replace.h"
#include "kit/memory_prop_exchange.h"
#include "kit/prop_exchange.h"
#include "kit/wx/message_box.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/common/ui/window_helpers.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/session/version_sync.h"
#include "qv_orbisk/shell/startup_progress.h"
#include "qv_orbisk/shell/ui/layout_files.h"
#include "qv_orbisk/shell/ui/main_frame.h"
#include "qv_orbisk/shell/ui/template_layout_button.h"

namespace {

constexpr const char* kRestoreQuestion = "Do you want to restore the previous display layout?";
constexpr const char* kLayoutFilter = "Orbisk Layout(*.qvl)|*.qvl|All files (*.*)|*.*";
// The oldest layout version read; it has no "CommandBars".
constexpr int kOldestLayoutVersion = 5;

// How much of a window must lie on a display for the user to reach it.
constexpr int kReachableWidth = 100;
constexpr int kReachableHeight = 40;

// A window rectangle where no display shows enough of it comes to the
// middle of the first display, no larger than that display's work area.
wxRect OnADisplay(const wxRect& rect) {
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
    const wxRect seen = wxDisplay(i).GetGeometry().Intersect(rect);
    if (seen.width >= std::min(kReachableWidth, rect.width) &&
        seen.height >= std::min(kReachableHeight, rect.height))
      return rect;
  }
  if (wxDisplay::GetCount() == 0) return rect;
  const wxRect area = wxDisplay(0u).GetClientArea();
  const wxRect placed(wxPoint(), wxSize(std::min(rect.width, area.width), std::min(rect.height, area.height)));
  return placed.CentreIn(area);
}

}  // namespace

void COrbiskMainFrame::DoPropExchange(kit::PropExchange& px, int mode) {
  if (px.IsLoading())
    LoadLayout(px, mode);
  else
    StoreLayout(px, mode);
}

void COrbiskMainFrame::StoreLayout(kit::PropExchange& px, int mode) {
  int version = kLayoutVersion;
  px.Exchange("Ver", version);
  // A closed panelet the user added is not kept; the default ones are, so
  // that they come back closed.
  for (std::size_t i = 0; i < size();) {
    const PaneletPtr panelet = panelets()[i];
    const int id = panelet ? panelet->get_pane_id() : -1;
    kit::DockingPaneManager* manager = get_docking_pane_manager();
    if (id > kStockFramePane && manager && manager->HasPane(id) && manager->IsClosed(id)) {
      remove_panelet(panelet);
      continue;
    }
    ++i;
  }
  PaneletContainer::DoPropExchange(px, mode);
  if (bars_) ExchangeCommandBars(*px.GetSection("CommandBars"), *bars_);
  auto main = px.GetSection("MainFrame");
  // In full screen mode the window keeps the place it goes back to.
  std::string placement = full_screen_ ? window_placement_to_base64(saved_rect_, false)
                                       : window_placement_to_base64(this);
  main->Exchange("WinPos", placement);
  main->Exchange("FullScreen", full_screen_);
  main->Exchange("SearchMarket", search_market_choice_);
  qv::channels::CChannelManager::instance().SaveChannels(px);
}

void COrbiskMainFrame::LoadLayout(kit::PropExchange& px, int mode) {
  // Nothing of a layout of another version is applied.
  int version = 0;
  px.Exchange("Ver", version, 0);
  if (version != kOldestLayoutVersion && version != kLayoutVersion)
    throw std::runtime_error(kIncompatibleLayout);

  // The panes' docking layout holds the toolbars too; a layout without
  // "CommandBars" leaves them where they are.
  auto bars_before = std::make_shared<kit::PropNode>();
  if (bars_ && version < kLayoutVersion) {
    kit::MemoryPropExchange keep(bars_before, false);
    ExchangeCommandBars(keep, *bars_);
  }
  PaneletContainer::DoPropExchange(px, mode);
  if (bars_) {
    if (version >= kLayoutVersion) {
      ExchangeCommandBars(*px.GetSection("CommandBars"), *bars_);
    } else {
      kit::MemoryPropExchange back(bars_before, true);
      ExchangeCommandBars(back, *bars_);
    }
  }

  auto main = px.GetSection("MainFrame");
  std::string placement;
  bool full_screen = false;
  main->Exchange("WinPos", placement, "");
  main->Exchange("FullScreen", full_screen, false);
  // The placement is that of the window out of full screen mode; the mode
  // comes after it. Already in full screen mode, it is where the window
  // goes back to.
  const auto place = window_placement_from_base64(placement);
  if (full_screen_) {
    if (place) saved_rect_ = OnADisplay(place->normal);
    if (!full_screen) ToggleFullScreen();
  } else {
    if (place) {
      if (IsMaximized()) Maximize(false);
      SetSize(OnADisplay(place->normal));
      if (place->maximized) Maximize(true);
    }
    if (full_screen) ToggleFullScreen();
  }
  // The search keeps its market while the user may still see it; otherwise,
  // and for a layout without one, it searches every market.
  int search_market = kSearchAllMarkets;
  main->Exchange("SearchMarket", search_market, kSearchAllMarkets);
  const std::vector<SearchMarketEntry> offered = SearchMarketMenu("");
  if (std::none_of(offered.begin(), offered.end(),
                   [&](const SearchMarketEntry& e) { return e.id != 0 && e.id == search_market; }))
    search_market = kSearchAllMarkets;
  if (search_market != search_market_choice_) ChooseSearchMarket(search_market);

  qv::channels::CChannelManager::instance().LoadChannels(px);
}

bool COrbiskMainFrame::SaveLayoutFile(const std::string& path) {
  return ::SaveLayoutFile(*this, path).empty();
}

bool COrbiskMainFrame::ReadLayoutFile(const std::string& path, std::string* problem) {
  return ::ReadLayoutFile(*this, path, problem);
}

void COrbiskMainFrame::RestoreStartupLayout() {
  // A per-user folder that cannot be written is given up for the shared one.
  OptionManagerImpl& options = OptionManagerImpl::instance();
  if (options.IsEnableAppDataFolder() && !CanWriteLayoutFile(GetLayoutFilePath(kDefaultLayoutSlot)))
    options.SetEnableAppDataFolder(0);
  const std::string backup = GetLayoutFilePath(kBackupLayoutSlot);
  const std::string current = GetLayoutFilePath(kDefaultLayoutSlot);
  // The two differ when the last close did not finish its copy, or the files
  // were changed outside the program.
  const std::uintmax_t backup_size = LayoutFileSize(backup);
  const std::uintmax_t current_size = LayoutFileSize(current);
  const auto ask = [&] {
    return kit::MessageBox(kRestoreQuestion, kit::kWarningCaption, wxYES_NO, this) == wxID_YES;
  };
  bool asked = false;
  bool read = false;
  std::string problem;
  if (backup_size != current_size && backup_size != 0 && current_size != 0) {
    asked = true;
    if (ask()) read = ReadLayoutFile(backup);
  }
  // A last layout that does not read (empty, cut short, damaged at the same
  // size, unreadable, a folder in its place) offers the previous one, once.
  if (!asked) {
    read = ReadLayoutFile(current, &problem);
    if (!read && backup_size != 0 && ask()) read = ReadLayoutFile(backup);
  } else if (!read) {
    read = ReadLayoutFile(current, &problem);
  }
  keep_layout_backup_ = !read && backup_size != 0;
  keep_layout_file_ = false;
  if (!problem.empty()) {
    // The refused file is not lost to the save at the close: one with bytes
    // goes aside, one that cannot be read stays and is not written over.
    std::string text = "The screen layout could not be read from " + current + " (" + problem + ").";
    std::string bytes, why, aside_error;
    const std::filesystem::path aside =
        kit::ReadWholeFile(current, bytes, why) == kit::FileRead::kRead
            ? kit::KeepFileAside(current, &aside_error)
            : std::filesystem::path();
    if (!aside.empty()) {
      text += " The file is kept as " + aside.string() + ".";
    } else {
      keep_layout_file_ = true;
      text += " Nothing is saved over it.";
    }
    log_layout_problem(text);
    if (!asked && backup_size == 0) kit::ShowWarning(text, this);
  }
  if (!read) ResetDefaultLayout();
  LinkStockFrame();
}

void COrbiskMainFrame::SaveLayoutOnClose() {
  const std::string current = GetLayoutFilePath(kDefaultLayoutSlot);
  // The backup is made only from a layout saved whole; a failed save says so.
  if (!current.empty() && !keep_layout_file_) {
    const std::string error = ::SaveLayoutFile(*this, current);
    if (!error.empty()) {
      const std::string text = "The screen layout could not be saved to " + current + ": " + error;
      log_layout_problem(text);
      kit::ShowError(text + ".", this);
    } else if (!keep_layout_backup_) {
      const std::string backup = GetLayoutFilePath(kBackupLayoutSlot);
      if (const std::string copy_error = CopyLayoutFile(current, backup); !copy_error.empty())
        log_layout_problem("The screen layout's backup " + backup + " was not written: " + copy_error);
    }
  }
  SaveLayoutTemplate(*this, get_default_template_name());
}

std::optional<std::string> COrbiskMainFrame::ChooseLayoutFile(bool save) {
  const LayoutFileQuestion question{save, CommandTitle(save ? kExportLayout : kImportLayout),
                                    import_export_folder()};
  std::optional<std::string> path;
  if (layout_chooser_) {
    path = layout_chooser_(question);
  } else {
    const long style = save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    wxFileDialog dialog(this, wxString::FromUTF8(question.title),
                        wxString::FromUTF8(question.folder), wxString(), kLayoutFilter, style);
    if (dialog.ShowModal() == wxID_OK) path = dialog.GetPath().utf8_string();
  }
  if (!path || path->empty()) return std::nullopt;
  remember_import_export_folder(*path);
  // A name typed without an extension gets the layout files' one.
  if (save && std::filesystem::path(*path).extension().empty()) *path += kLayoutExtension;
  return path;
}

void COrbiskMainFrame::ImportLayout() {
  const auto path = ChooseLayoutFile(false);
  if (!path) return;
  if (!ReadLayoutFile(*path)) ResetDefaultLayout();
  LinkStockFrame();
}

void COrbiskMainFrame::ExportLayout() {
  const auto path = ChooseLayoutFile(true);
  if (!path) return;
  // The user chose the file and waits for it: a failure is said.
  const std::string error = ::SaveLayoutFile(*this, *path);
  if (!error.empty()) kit::ShowError("The layout could not be saved to " + *path + ": " + error, this);
}

bool COrbiskMainFrame::LoadFixedLayout(int slot) {
  const std::string path = GetLayoutFilePath(slot);
  if (path.empty() || !ReadLayoutFile(path)) return false;
  // The stock frame the layout made follows the channel windows again.
  LinkStockFrame();
  return true;
}

bool COrbiskMainFrame::LoadLayoutTemplate(int command) {
  if (command < kFirstLayoutTemplate || command > CTemplateLayoutButton::kLastTemplate) return false;
  const auto items = LayoutTemplates();
  const auto index = static_cast<std::size_t>(command - kFirstLayoutTemplate);
  if (index >= items.size() || !items[index]) return false;
  if (!::LoadLayoutTemplate(*items[index], *this)) return false;
  LinkStockFrame();
  return true;
}

std::unique_ptr<CTemplateLayoutButton> COrbiskMainFrame::CreateTemplateLayoutButton(
    wxMenu& menu, wxMenuItem* placeholder) {
  return std::make_unique<CTemplateLayoutButton>(menu, placeholder);
}

bool COrbiskMainFrame::OnLayoutCommand(int id) {
  switch (id) {
    case kImportLayout: ImportLayout(); return true;
    case kExportLayout: ExportLayout(); return true;
    case kLoadDefaultLayout:
    case kLoadFirstLayout:
    case kLoadSecondLayout: LoadFixedLayout(id); return true;
    case kSaveLayoutAs:
    case kOrganizeLayouts: {
      TemplateList list(kLayoutTemplateKind);
      CVersionTemplateGroupHelper helper(&list, "", get_template_extension());
      helper.Enumerate();
      if (id == kSaveLayoutAs)
        helper.SaveAsDialog(this);
      else
        helper.Organize();
      return true;
    }
    default: break;
  }
  if (id < kFirstLayoutTemplate || id > kLastLayoutTemplate) return false;
  LoadLayoutTemplate(id);
  return true;
}

bool COrbiskMainFrame::OnUpdateLayoutCommand(wxUpdateUIEvent& event) {
  const int id = event.GetId();
  switch (id) {
    case kImportLayout:
    case kExportLayout:
    case kLoadDefaultLayout:
    case kLoadFirstLayout:
    case kLoadSecondLayout: event.Enable(true); return true;
    case kSaveLayoutAs:
    case kOrganizeLayouts: event.Enable(HasTemplateDialog()); return true;
    default: break;
  }
  if (id < kFirstLayoutTemplate || id > kLastLayoutTemplate) return false;
  // A listed template loads; the id past the listed ones does nothing.
  event.Enable(id <= CTemplateLayoutButton::kLastTemplate);
  return true;
}
