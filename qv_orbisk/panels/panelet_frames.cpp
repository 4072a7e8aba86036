/*
 * Fills frames with panelets through a chain of virtual AddPanelet overrides, saves and reloads
 * them, and copies stock-frame templates to and from a folder. Creating a frame runs
 * pre_install_panes for the panelets bar and post_install_panes for the first layout; loading a
 * layout or template goes through DoPropExchange instead. In a stock frame the Caption panel is
 * the hub: AddPanelet links panels to it, so it has to be added first, and current_code_ carries
 * its code across a template load that replaces it. The bar's state lives in two flags that hold
 * even when no bar exists. The export and import commands share one folder picker for the whole
 * process, guarded by a mutex.
 */
#include "qv_orbisk/panels/panelet_frames.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "kit/kit_error.h"
#include "kit/memory_prop_exchange.h"
#include "kit/prop_exchange.h"
#include "kit/settings_store.h"
#include "kit/wx/message_box.h"
#include "qv_orbisk/panels/panel_types.h"
#include "qv_orbisk/session/template_store.h"
#include "qv_orbisk/session/user_privileges.h"

namespace fs = std::filesystem;

namespace {

// Read only by IsAddPaneletEnabled, which decides about the add command; AddPanelet itself does
// not count linked charts.
constexpr int kDynamicChartsLimit = 4;

std::mutex g_picker_mutex;
GeneralStockFrame::FolderPicker g_picker;

// The picker is copied under the lock and run outside it, so an open folder dialog does not hold
// the mutex, and a picker that calls SetFolderPicker does not deadlock. No picker installed gives
// an empty string, the same as a cancelled choice.
std::string pick_folder(const std::string& title) {
  GeneralStockFrame::FolderPicker picker;
  {
    std::lock_guard<std::mutex> lock(g_picker_mutex);
    picker = g_picker;
  }
  return picker ? picker(title) : std::string();
}

// A null pointer casts to null, so callers may pass the get() of an empty PaneletPtr unchecked.
qv2::LinkableObserver* as_observer(Panelet* panelet) {
  return dynamic_cast<qv2::LinkableObserver*>(panelet);
}

// The whole file, or nothing when it cannot be read.
std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  // For an empty file this insertion sets the failbit of text and not of in, so the result is an
  // empty string, not nullopt.
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// A document the template store can load: well formed, with the root "Setting".
bool is_template_document(const std::string& text) {
  // The probe's callback exchanges nothing, so the verdict depends on the document alone and no
  // frame is touched.
  SerializableUIAdapter probe([](kit::PropExchange&) {});
  return load_template_text(text, probe);
}

bool has_xml_extension(const std::string& name) {
  const std::string extension = get_template_extension();
  // The name has to be longer than the extension. That keeps std::equal from running past the
  // front of the name, and guarantees ImportTemplates a stem of at least one character. If the
  // extension is ".xml", "a.XML" passes and ".xml" alone does not.
  if (name.size() <= extension.size()) return false;
  return std::equal(extension.rbegin(), extension.rend(), name.rbegin(), [](char a, char b) {
    // std::tolower is undefined for negative values other than EOF, which a plain char of a
    // non-ASCII name can hold, hence the casts.
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

// One box for the files a copy left out, each with its reason.
void report_skipped(const std::string& what, const std::vector<std::string>& skipped) {
  if (skipped.empty()) return;
  std::string text = "These files were not " + what + ":";
  for (const std::string& line : skipped) text += "\n" + line;
  kit::ShowWarning(text);
}

}  // namespace

void enumerate_frame_templates(TemplateList& list) {
  CTemplateGroupHelper helper(&list, std::string(), get_template_extension());
  helper.Enumerate();
}

// ---- LinkableContainer, GeneralFrame

bool LinkableContainer::LinkPanelet(const PaneletPtr& panelet) {
  qv2::LinkableObserver* observer = as_observer(panelet.get());
  // A null panelet ends here too, as its cast gives null. The cycle test has to come before
  // attach: a relayer hands codes on to its observers, so a loop of relayers could pass a code
  // round without end.
  if (!observer || would_close_link_cycle(*this, *observer)) return false;
  attach(observer);
  return true;
}

PaneletPtr GeneralFrame::AddPanelet(int type, unsigned flags, int direction) {
  PaneletFactory* factory = panelet_factory();
  PaneletPtr panelet = factory ? factory->create_panelet(type, flags, -1) : PaneletPtr();
  if (!panelet) return panelet;
  // The direction is clamped, not refused: -1 docks left (0) and 7 docks at the bottom (3).
  add_panelet(panelet, static_cast<kit::DockDirection>(std::clamp(direction, 0, 3)));
  return panelet;
}

bool GeneralFrame::RemovePanelet(int type) {
  PaneletPtr panelet = FindPaneletByType(type);
  if (!panelet) return false;
  remove_panelet(panelet);
  return true;
}

PaneletPtr GeneralFrame::FindPaneletByType(int type) const {
  auto it = std::find_if(begin(), end(),
                         [type](const PaneletPtr& p) { return p && p->get_type() == type; });
  return it == end() ? PaneletPtr() : *it;
}

int GeneralFrame::CountPaneletsOfType(int type) const {
  return static_cast<int>(std::count_if(
      begin(), end(), [type](const PaneletPtr& p) { return p && p->get_type() == type; }));
}

// ---- InteractiveFrame

std::vector<int> InteractiveFrame::GetAllowedPanelTypes() const {
  // The order here is the button order, and rights only add entries. A user with none of them gets
  // 3, 4, 5, 6, 12; one with the edition alone gets 3, 4, 5, 6, 12, 16, 15.
  const UserPrivileges& rights = UserPrivileges::instance();
  std::vector<int> types{3, 4, 5, 6};
  if (rights.HasPrivilege12()) types.push_back(11);
  types.push_back(12);
  if (rights.HasCustomScriptPrivilege()) types.push_back(30);
  if (rights.HasEdition()) {
    types.push_back(16);
    types.push_back(15);
  }
  return types;
}

void InteractiveFrame::DoPropExchange(kit::PropExchange& px, int mode) {
  const bool templated = mode == kTemplateMode;
  // The code has to be saved before the container's load replaces the panelets, and restored once
  // the new ones are there. Both hooks are empty in this class; GeneralStockFrame gives them their
  // content. A load in another mode skips them, so the codes of the stored layout stand.
  if (templated && px.IsLoading()) SaveCurrentCode();
  PaneletContainer::DoPropExchange(px, mode);
  bool shown = false;
  bool closeable = config_bar_closeable_ != 0;
  if (px.IsLoading()) {
    px.Exchange("ShowConfigBar", shown, false);
    px.Exchange("ConfigBarCloseable", closeable, true);
    // Loaded values go through the setters, so that a bar already on screen changes together with
    // the remembered flags.
    ShowPaneletsBar(shown);
    SetConfigBarCloseable(closeable);
  } else {
    // A template never brings its bar along.
    shown = !templated && IsPaneletsBarVisible();
    px.Exchange("ShowConfigBar", shown, false);
    px.Exchange("ConfigBarCloseable", closeable, true);
  }
  if (templated && px.IsLoading()) RestoreCurrentCode();
}

int InteractiveFrame::pre_install_panes() {
  if (!create_panelets_bar()) return 0;
  // The flags may have been set before the bar existed. Passing them through their own setters now
  // applies them to the new bar.
  ShowPaneletsBar(panelets_bar_shown_ != 0);
  SetConfigBarCloseable(config_bar_closeable_ != 0);
  return 1;
}

bool InteractiveFrame::post_install_panes() { return PaneletContainer::post_install_panes(); }

void InteractiveFrame::append_caption_menu(CaptionMenu& menu) {
  PaneletContainer::append_caption_menu(menu);
  menu.append_separator();
  menu.append(kPaneletsBarEntry, "Panelets Bar");
  // back() is the entry appended on the line before, so nothing may be appended in between.
  menu.entries.back().checked = IsPaneletsBarVisible();
}

bool InteractiveFrame::on_caption_menu_command(int id) {
  if (id == kPaneletsBarEntry) {
    ShowPaneletsBar(!IsPaneletsBarVisible());
    return true;
  }
  return PaneletContainer::on_caption_menu_command(id);
}

std::vector<PaneletsBarButton> InteractiveFrame::PaneletsBarButtons() const {
  std::vector<PaneletsBarButton> buttons;
  // The command is 501 plus the panel type, which OnAddPanelet undoes: type 34 becomes command
  // 535. The list comes from a virtual call, so a stock frame gets its own buttons here.
  for (int type : GetAllowedPanelTypes()) {
    const PanelTypeRow& row = lookup_panel_type(type);
    buttons.push_back(
        {kFirstAddCommand + type, row.name, std::string("Create ") + row.name, row.icon_id, false});
  }
  buttons.push_back({kTemplateCommand, "Template", std::string(), -1, true});
  return buttons;
}

void InteractiveFrame::ShowPaneletsBar(bool show) {
  // The flag is set whether or not a bar exists; pre_install_panes applies it once there is one.
  panelets_bar_shown_ = show ? 1 : 0;
  if (has_panelets_bar()) show_panelets_bar(show);
}

bool InteractiveFrame::IsPaneletsBarVisible() const {
  // An existing bar is asked directly, since it may have been hidden by other means than
  // ShowPaneletsBar, which would leave the flag behind.
  return has_panelets_bar() ? panelets_bar_visible() : panelets_bar_shown_ != 0;
}

void InteractiveFrame::SetConfigBarCloseable(bool closeable) {
  config_bar_closeable_ = closeable ? 1 : 0;
  if (has_panelets_bar()) set_panelets_bar_closeable(closeable);
}

PaneletPtr InteractiveFrame::OnAddPanelet(int id) {
  // The range covers types 0 to 36. AddPanelet is virtual, so an id in range can still give null
  // when the frame's own rules refuse the type.
  if (id < kFirstAddCommand || id > kLastAddCommand) return nullptr;
  const int type = id - kFirstAddCommand;
  return AddPanelet(type, 0, type == kStockListingsType ? kLeft : kBottom);
}

bool InteractiveFrame::IsAddPaneletEnabled(int /*id*/) const { return true; }

void InteractiveFrame::GetTemplateGroup(TemplateList& list) const {
  enumerate_frame_templates(list);
}

// Template i gets the id 8375 + i and the label number i + 1, so the first reads "&1 Name".
// RunTemplateCommand turns the id back into an index, which holds only while the list keeps its
// order.
CaptionMenu InteractiveFrame::TemplateMenu(const TemplateList& list) {
  CaptionMenu menu;
  menu.append(kSaveAsEntry, "Save as...");
  menu.append(kOrganizeEntry, "Organize...");
  menu.append_separator();
  for (std::size_t i = 0; i < list.items.size(); ++i)
    menu.append(kFirstTemplateEntry + static_cast<int>(i),
                "&" + std::to_string(i + 1) + " " + list.items[i]->GetName());
  return menu;
}

void InteractiveFrame::OnTemplateMenu() {
  TemplateList list(GetFrameTypeName());
  GetTemplateGroup(list);
  // The same list builds the menu and resolves the choice. Enumerating again in between could
  // shift the indexes.
  RunTemplateCommand(track_caption_menu(TemplateMenu(list)), list);
}

// True means that the id was an entry of the menu, not that the template loaded; ApplyTemplate
// reports a failure to the user itself. With three templates the ids 8375 to 8377 are accepted and
// 8378 returns false.
bool InteractiveFrame::RunTemplateCommand(int id, TemplateList& list) {
  CTemplateGroupHelper dialogs(&list, std::string(), get_template_extension());
  if (id == kSaveAsEntry) {
    dialogs.SaveAsDialog(this);
  } else if (id == kOrganizeEntry) {
    dialogs.Organize();
  } else if (id >= kFirstTemplateEntry &&
             id - kFirstTemplateEntry < static_cast<int>(list.items.size())) {
    // The entry's item stays alive while it loads, whatever the list does.
    const std::shared_ptr<CTemplateItem> item =
        list.items[static_cast<std::size_t>(id - kFirstTemplateEntry)];
    ApplyTemplate(*item);
  } else {
    return false;
  }
  return true;
}

bool InteractiveFrame::ApplyTemplate(CTemplateItem& item) {
  // What the frame holds now, codes and links included, for the way back.
  auto before = std::make_shared<kit::PropNode>();
  {
    // The flag false makes this exchange save, and true below makes it load. Mode 0 is used both
    // ways because template mode would store the bar as hidden and would carry the caption's code
    // around the load.
    kit::MemoryPropExchange store(before, false);
    DoPropExchange(store, 0);
  }
  // Taken before the load and compared with panelets() after a failure: an equal sequence means
  // the panels were not replaced and need no rebuilding.
  const Sequence held = panelets();
  bool loaded = false;
  try {
    // A throwing load counts the same as one that returns false, so both go on to the restore and
    // the warning.
    loaded = item.Load(this);
  } catch (...) {
  }
  if (loaded) return true;
  // A document the store refused never reached the frame; one that broke
  // while its panels were made took the frame's panels with it.
  if (panelets() != held) {
    try {
      kit::MemoryPropExchange load(before, true);
      DoPropExchange(load, 0);
    } catch (...) {
      // What could be restored is; the box below still tells the user.
    }
  }
  kit::ShowWarning("The template \"" + item.GetName() +
                   "\" could not be loaded. The frame is left as it was.");
  return false;
}

void InteractiveFrame::UpdateLinkedDynamicCharts(double time, double value) {
  for (const PaneletPtr& panelet : panelets()) {
    // Sharing the type is not enough: a panel without a crosshair target is passed over as well.
    if (!panelet || panelet->get_type() != kLinkedChartsType) continue;
    if (CrosshairTarget* chart = panelet->crosshair_target()) chart->MoveCrosshairTo(time, value);
  }
}

// ---- ConfigurableFrame

PaneletPtr ConfigurableFrame::AddPanelet(int type, unsigned flags, int direction) {
  // The Caption is refused before anything is removed, so a refused call leaves the Wizard in
  // place.
  if (type == GeneralStockFrame::kCaptionType) return nullptr;
  // In post_install_panes the frame is still empty when the Wizard is added, so nothing is removed
  // then. In a frame that has no Wizard left, RemovePanelet finds nothing and changes nothing.
  if (size() > 0) RemovePanelet(kWizardType);
  return InteractiveFrame::AddPanelet(type, flags | Panelet::kDropTarget, direction);
}

bool ConfigurableFrame::post_install_panes() {
  InteractiveFrame::post_install_panes();
  AddPanelet(kWizardType, 0, kBottom);
  ShowPaneletsBar(true);
  return true;
}

// ---- GeneralStockFrame

PaneletPtr GeneralStockFrame::AddPanelet(int type, unsigned flags, int direction) {
  // A stock frame takes one panel of a type; intraday and linked charts are the exceptions and may
  // repeat. A refused panel gives null, which callers have to expect.
  if (type != kIntradayChartType && type != kLinkedChartsType && FindPaneletByType(type))
    return nullptr;
  // Whatever flags the caller passes, a panel other than the Caption loses kDropTarget and gains
  // kNoHideable. The Caption keeps its flags as given.
  if (type != kCaptionType) flags = (flags & ~Panelet::kDropTarget) | Panelet::kNoHideable;
  PaneletPtr panelet = InteractiveFrame::AddPanelet(type, flags, direction);
  // The count is taken after the add. Caption and Wizard make 2, so the Wizard stays; the next
  // panel makes 3 and the Wizard goes.
  if (size() > 2) RemovePanelet(kWizardType);
  if (!panelet) return panelet;
  PaneletPtr caption = FindPaneletByType(kCaptionType);
  // The link is made only from a Caption that is already present. A panel added before the Caption
  // is not linked when the Caption comes later, so layouts add the Caption first.
  if (caption && caption != panelet) link_panelets(caption, panelet);
  if (type == kStockListingsType) follow_listing(caption, panelet);
  if (type == kLinkedChartsType) own_linked_chart(panelet);
  return panelet;
}

void GeneralStockFrame::follow_listing(const PaneletPtr& caption, const PaneletPtr& listing) {
  auto* own = dynamic_cast<FrameCaption*>(caption.get());
  if (own && listing) own->follow_listing(*listing);
}

void GeneralStockFrame::own_linked_chart(const PaneletPtr& chart) {
  if (!chart) return;
  // Makes this frame the chart's crosshair owner, the interface through which
  // UpdateLinkedDynamicCharts moves the linked charts.
  if (CrosshairTarget* target = chart->crosshair_target()) target->SetCrosshairOwner(this);
}

void GeneralStockFrame::SaveCurrentCode() {
  // Without a Caption the code recorded earlier is kept.
  if (qv2::LinkableObserver* caption = GetCaptionObserver()) current_code_ = caption->code();
}

void GeneralStockFrame::RestoreCurrentCode() {
  if (current_code_.empty()) return;
  qv2::LinkableObserver* caption = GetCaptionObserver();
  if (!caption) return;
  // A copy is needed because attach_code can call back into this frame's attach(), which assigns
  // current_code_ while the caption may still be reading its argument.
  const std::string code = current_code_;
  caption->attach_code(code);
  // Cleared only after a Caption took the code. When the loaded layout has its toggle bound,
  // BindCaptionToggleButton then makes the new Caption hand its code to the frame again.
  current_code_.clear();
}

std::vector<int> GeneralStockFrame::GetAllowedPanelTypes() const {
  const UserPrivileges& rights = UserPrivileges::instance();
  // Here the listings come first and the custom script right adds the linked chart, type 31, where
  // the general frame offers type 30. Without any rights the list is 34, 3, 4, 5, 6, 12.
  std::vector<int> types{kStockListingsType, 3, 4, 5, 6};
  if (rights.HasPrivilege12()) types.push_back(11);
  types.push_back(12);
  if (rights.HasCustomScriptPrivilege()) types.push_back(kLinkedChartsType);
  return types;
}

void GeneralStockFrame::DoPropExchange(kit::PropExchange& px, int mode) {
  InteractiveFrame::DoPropExchange(px, mode);
  bool bound = toggle_bound_ != 0;
  px.Exchange("ToggleBtn", bound, false);
  // Saving ends here. After a load the panelets are new objects that did not come through
  // AddPanelet, so the toggle, the followed listing and the chart owners have to be set up again
  // below.
  if (!px.IsLoading()) return;
  toggle_bound_ = bound ? 1 : 0;
  if (bound) BindCaptionToggleButton();
  PaneletPtr caption = FindPaneletByType(kCaptionType);
  if (PaneletPtr listing = FindPaneletByType(kStockListingsType)) follow_listing(caption, listing);
  for (const PaneletPtr& panelet : panelets())
    if (panelet && panelet->get_type() == kLinkedChartsType) own_linked_chart(panelet);
}

bool GeneralStockFrame::post_install_panes() {
  InteractiveFrame::post_install_panes();
  // The Caption goes in before the Wizard: it has to be there for later panels to link to, and the
  // two together stay within the count at which AddPanelet removes the Wizard.
  AddPanelet(kCaptionType, Panelet::kDropTarget, kBottom);
  AddPanelet(kWizardType, 0, kBottom);
  ShowPaneletsBar(true);
  SetConfigBarCloseable(false);
  BindCaptionToggleButton();
  return true;
}

bool GeneralStockFrame::IsAddPaneletEnabled(int id) const {
  const int type = id - kFirstAddCommand;
  // Command 532 is type 31 and stays enabled while fewer than four linked charts exist; command
  // 535 is type 34 and is enabled only while there is none.
  const int limit = type == kLinkedChartsType ? kDynamicChartsLimit : 1;
  return CountPaneletsOfType(type) < limit;
}

qv2::LinkableObserver* GeneralStockFrame::GetCaptionObserver() const {
  return as_observer(FindPaneletByType(kCaptionType).get());
}

void GeneralStockFrame::CaptionLink::attach(const std::string& code) {
  // With no Caption in the frame the code is dropped, not kept for a later one.
  if (qv2::LinkableObserver* caption = frame_.GetCaptionObserver()) caption->attach_code(code);
}

void GeneralStockFrame::CaptionLink::detach() {
  if (qv2::LinkableObserver* caption = frame_.GetCaptionObserver()) caption->detach_code();
}

void GeneralStockFrame::BindCaptionToggleButton() {
  // Set before the casts, so the binding is remembered and saved as "ToggleBtn" even when no
  // suitable Caption is present.
  toggle_bound_ = 1;
  PaneletPtr caption = FindPaneletByType(kCaptionType);
  auto* own = dynamic_cast<FrameCaption*>(caption.get());
  auto* source = dynamic_cast<qv2::AttachEventSource*>(caption.get());
  if (!own || !source) return;
  // The handler holds a bare pointer to this frame, so the Caption must not run it once the frame
  // is gone.
  own->set_toggle_handler([this] { OnCaptionToggle(); });
  // The caption hands its code to this frame at once, and every new one.
  source->attach(static_cast<qv2::LinkableObserver*>(this));
}

void GeneralStockFrame::OnCaptionToggle() { ShowPaneletsBar(!IsPaneletsBarVisible()); }

void GeneralStockFrame::attach(const std::string& code) {
  if (code != current_code_) current_code_ = code;
}

void GeneralStockFrame::detach() { current_code_.clear(); }

void GeneralStockFrame::SetFolderPicker(FolderPicker picker) {
  std::lock_guard<std::mutex> lock(g_picker_mutex);
  // An empty function uninstalls the picker. A pick already under way goes on with its own copy.
  g_picker = std::move(picker);
}

void GeneralStockFrame::ExportTemplates() {
  const std::string folder = pick_folder("Export Templates");
  if (folder.empty()) return;
  TemplateList list(kKind);
  enumerate_frame_templates(list);
  std::vector<std::string> skipped;
  for (const auto& item : list.items) {
    auto* file = dynamic_cast<CFileTemplateItem*>(item.get());
    // Templates that are not kept in files have nothing to copy and are passed over without a line
    // in the report.
    if (!file) continue;
    const std::string name = file->GetExistingPath();
    const fs::path target = fs::path(folder) / name;
    std::error_code ec;
    // A file already in the folder is left alone. When the check itself fails, exists returns
    // false and the write below decides.
    if (fs::exists(target, ec)) {
      skipped.push_back(name + ": a file of that name is already there");
      continue;
    }
    const std::optional<std::string> text = read_file(file->GetFilePath(file->GetName()));
    if (!text) {
      skipped.push_back(name + ": it could not be read");
      continue;
    }
    if (!write_template_file(target.string(), *text))
      skipped.push_back(name + ": it could not be written");
  }
  report_skipped("exported", skipped);
}

void GeneralStockFrame::ImportTemplates() {
  const std::string folder = pick_folder("Import Templates");
  if (folder.empty()) return;
  TemplateList list(kKind);
  CTemplateGroupHelper helper(&list, std::string(), get_template_extension());
  // Enumerating makes the kind folder when it is missing.
  helper.Enumerate();
  const fs::path kind_folder = helper.GetKindFolder();
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  // The entries are collected before anything is written, because the user may pick the kind
  // folder itself and new files must not disturb the walk. An error ends the walk without
  // throwing, and what was found so far is still imported.
  for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec))
    entries.push_back(*it);
  // Directory order is unspecified, so sorting makes the result repeatable. It also settles which
  // of two files with the same target wins.
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> skipped;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    std::error_code kind_error;
    if (entry.is_directory(kind_error)) {
      skipped.push_back(name + ": a folder");
      continue;
    }
    // A directory entry has a file name, so front() and back() have a character to read.
    if (name.front() == '.' || name.back() == '~') {
      skipped.push_back(name + ": a hidden or temporary file");
      continue;
    }
    if (!entry.is_regular_file(kind_error)) {
      skipped.push_back(name + ": not a plain file");
      continue;
    }
    if (!has_xml_extension(name)) {
      skipped.push_back(name + ": not an XML file");
      continue;
    }
    // Cannot underflow, as has_xml_extension has just shown the name to be longer than the
    // extension.
    const std::string stem = name.substr(0, name.size() - get_template_extension().size());
    if (!is_valid_template_name(stem)) {
      skipped.push_back(name + ": not a template name");
      continue;
    }
    const std::optional<std::string> text = read_file(entry.path());
    if (!text) {
      skipped.push_back(name + ": it could not be read");
      continue;
    }
    // The text checked here is the very text written below; the source file is not read a second
    // time.
    if (!is_template_document(*text)) {
      skipped.push_back(name + ": not a template (no XML document with the root \"Setting\")");
      continue;
    }
    // The target takes the store's own spelling of the extension. Where names are case-sensitive,
    // two files differing only in the case of the extension share one target: the first is
    // imported, the second reported as existing.
    const fs::path target = kind_folder / (stem + get_template_extension());
    if (fs::exists(target, kind_error)) {
      skipped.push_back(name + ": a template of that name exists");
      continue;
    }
    // Written as the store writes its own templates: the user's rights only.
    if (!write_template_file(target.string(), *text))
      skipped.push_back(name + ": it could not be written");
  }
  report_skipped("imported", skipped);
}

// ---- The preset frames

bool CStockFrame::post_install_panes() {
  InteractiveFrame::post_install_panes();
  // The Caption is made first so that each panel below is linked to it as it is added.
  PaneletPtr caption = AddPanelet(kCaptionType, 0x200A, kBottom);
  AddPanelet(1, 0xA, kBottom);
  AddPanelet(3, 0x2, kBottom);
  AddPanelet(5, 0x2, kBottom);
  AddPanelet(6, 0x2, kBottom);
  // This has to precede BindCaptionToggleButton, which links the Caption to this frame; after
  // that, LinkPanelet would refuse the link as a cycle. With links both ways, codes do not go
  // round because the frame's attach() records a code without relaying it.
  LinkPanelet(caption);
  ShowPaneletsBar(true);
  SetConfigBarCloseable(false);
  BindCaptionToggleButton();
  return true;
}

bool CChartFrame::post_install_panes() {
  InteractiveFrame::post_install_panes();
  const PaneletPtr caption = AddPanelet(kCaptionType, 0x3000, kTop);
  const PaneletPtr info = AddPanelet(2, 0x1008, kTop);
  const PaneletPtr sales = AddPanelet(3, 0x100A, kBottom);
  const PaneletPtr matrix = AddPanelet(4, 0x100A, kBottom);
  const PaneletPtr chart = AddPanelet(6, 0x100A, kBottom);
  const PaneletPtr volume = AddPanelet(5, 0x100A, kBottom);
  // AddPanelet places a panel only by a side of the frame, so positions relative to other panels
  // are set once they have all been made.
  dock_panelet(info, caption, kit::DockDirection::Bottom);
  attach_panelet(matrix, sales);
  attach_panelet(chart, sales);
  attach_panelet(volume, sales);
  set_style(get_style() | kLockedStyle);
  ShowPaneletsBar(false);
  SetConfigBarCloseable(false);
  BindCaptionToggleButton();
  // One missing panel makes the result false, but the panels that were made stay in the frame.
  return caption && info && sales && matrix && chart && volume;
}

void CChartFrame::ShowPaneletsOfType(int type) {
  kit::DockingPaneManager* manager = get_docking_pane_manager();
  // Without a docking manager there are no panes to show, and the call does nothing.
  if (!manager) return;
  for (const PaneletPtr& panelet : panelets())
    if (panelet && panelet->get_type() == type) manager->ShowPane(panelet->get_pane_id());
}

bool CPowerChartFrame::post_install_panes() {
  InteractiveFrame::post_install_panes();
  const PaneletPtr caption = AddPanelet(kCaptionType, 0x200A, kBottom);
  const std::vector<int> types = UserPrivileges::instance().HasCustomScriptPrivilege()
                                     ? std::vector<int>{kLinkedChartsType, 3, 5, 6}
                                     : std::vector<int>{3, 5, 6, 11};
  // made[0] is the Caption and made[1] to made[4] follow the type list. A panel that could not be
  // made keeps its place as a null, so the indexes below hold; a list of another length would need
  // the docking below changed with it.
  std::vector<PaneletPtr> made{caption};
  for (int type : types) made.push_back(AddPanelet(type, 0x2, kBottom));
  // The first panel (the chart) takes the middle; the others, docked right of
  // it and below one another, stand in a column beside it.
  if (kit::DockingPaneManager* manager = get_docking_pane_manager(); manager && made[1])
    manager->HideClient(true, made[1]->get_pane_id());
  dock_panelet(made[1], made[0], kit::DockDirection::Bottom);
  // With the custom script right, type 31 lies under the Caption, 3 to its right, 5 below 3 and 6
  // below 5.
  dock_panelet(made[2], made[1], kit::DockDirection::Right);
  dock_panelet(made[3], made[2], kit::DockDirection::Bottom);
  dock_panelet(made[4], made[3], kit::DockDirection::Bottom);
  ShowPaneletsBar(false);
  SetConfigBarCloseable(false);
  BindCaptionToggleButton();
  return std::all_of(made.begin(), made.end(), [](const PaneletPtr& p) { return p != nullptr; });
}

// ---- The multiple-pane grid and its cells

void CSingleInteractiveFrame::SetContents(int type, const std::string& code) {
  // Only stored here. The values are read once, in post_install_panes, so a later call does not
  // change a cell already built.
  cell_type_ = type;
  cell_code_ = code;
}

bool CSingleInteractiveFrame::post_install_panes() {
  InteractiveFrame::post_install_panes();
  const PaneletPtr caption = AddPanelet(kCaptionType, 0x3000, kTop);
  // The stock-frame rules apply: a second Caption is refused.
  const PaneletPtr content = AddPanelet(cell_type_, 0x100A, kBottom);
  // Type 0 ends up here, since the Caption above already takes that place, as does a type the
  // factory cannot make.
  if (!content) return false;
  dock_panelet(content, caption, kit::DockDirection::Bottom);
  link_panelets(caption, content);
  set_style(get_style() | kLockedStyle);
  ShowPaneletsBar(false);
  SetConfigBarCloseable(false);
  // The code comes last, when the content is already linked and can receive it through the
  // Caption.
  if (qv2::LinkableObserver* observer = GetCaptionObserver()) observer->attach_code(cell_code_);
  return true;
}

void CMultipleContainerFrame::SetContents(int type, std::deque<std::string> codes, int rows,
                                          int columns) {
  cell_type_ = type;
  codes_ = std::move(codes);
  rows_ = rows;
  columns_ = columns;
}

int CMultipleContainerFrame::MaxCells() {
  int cap = kDefaultMaxCells;
  try {
    if (auto section = kit::ApplicationSettings().OpenSection("MultiplePane", true))
      section->Exchange("MaxCells", cap, kDefaultMaxCells);
  } catch (const kit::Error&) {
    return kDefaultMaxCells;  // no settings store yet
  }
  // A setting out of range falls back to the default and is not clamped: 0 and 1001 both give 100,
  // while 1000 is kept.
  return cap >= 1 && cap <= kMaxCellsCeiling ? cap : kDefaultMaxCells;
}

bool CMultipleContainerFrame::FitsCap(long long rows, long long columns) {
  // Each factor is checked first, so that the product cannot overflow.
  const long long cap = MaxCells();
  // With the default cap of 100, 10 by 10 fits and 11 by 10 does not. As the cap is at most 1000,
  // the product is at most 1,000,000 when it is computed.
  return rows >= 1 && columns >= 1 && rows <= cap && columns <= cap && rows * columns <= cap;
}

bool CMultipleContainerFrame::post_install_panes() {
  InteractiveFrame::post_install_panes();
  // A frame without a size set, or with one past the cap, still counts as installed; it just has
  // no cells.
  if (rows_ <= 0 || columns_ <= 0) return true;
  // The channel manager refuses such a size with a box before it gets here.
  if (!FitsCap(rows_, columns_)) return true;
  const std::string title = lookup_panel_type(cell_type_).name;
  // Holds the lowest cell made so far in each column, the anchor for the next one below it.
  std::vector<PaneletPtr> last_of_column(static_cast<std::size_t>(columns_));
  const int cells = rows_ * columns_;
  for (int i = 0; i < cells; ++i) {
    const std::size_t at = static_cast<std::size_t>(i);
    // Cells beyond the last code start with an empty one, and codes beyond the last cell are not
    // used.
    const std::string code = at < codes_.size() ? codes_[at] : std::string();
    PaneletPtr cell = make_cell(cell_type_, code);
    // A cell that could not be made leaves its column's anchor as it was, so the next cell of that
    // column docks below the last one that exists.
    if (!cell) continue;
    cell->set_flags(kCellFlags);
    cell->set_caption(title);
    cell->set_icon(lookup_panel_type(kCellPanelType).icon_id);
    cell->set_default_size(cell_size());
    add_panelet(cell, kit::DockDirection::Right);
    const std::size_t column = at % static_cast<std::size_t>(columns_);
    if (i > 0) {
      // In a grid of 2 rows by 3 columns, cells 1 and 2 dock right of cells 0 and 1, and cell 3 (3
      // % 3 = 0) docks below cell 0. Within the first row the column equals i, which is at least
      // 1, so column - 1 is a valid index.
      if (i < columns_) {
        if (last_of_column[column - 1])
          dock_panelet(cell, last_of_column[column - 1], kit::DockDirection::Right);
      } else if (last_of_column[column]) {
        dock_panelet(cell, last_of_column[column], kit::DockDirection::Bottom);
      }
    }
    last_of_column[column] = cell;
  }
  return true;
}
