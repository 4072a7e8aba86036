/*
 * Sets up the chart frame's toolbars, fills their popup menus before they show, and carries out
 * the commands they send. Build registers icons, installs the hooks that make controls and popups,
 * then adds the bars the feature bits allow. Command numbers tie the parts together: list entries
 * are numbered by position and OnCommand turns the number back into a position, so filling and
 * handling must walk the same list in the same order. OnUpdateUi sets checks and enabled states
 * from the chart and the model. The static hooks are shared by all frames.
 */
#include "qv_orbisk/chart/ui/chart_frame_command_bars.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <wx/menu.h>

#include "kit/wx/command_bars.h"
#include "kit/wx/control_popup.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/channels/watchlist_channel.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/drawing/drawing_tool_table.h"
#include "qv_orbisk/chart/frame/chart_frame_model.h"
#include "qv_orbisk/chart/frame/favourite_tools.h"
#include "qv_orbisk/chart/ui/chart_pro_frame.h"
#include "qv_orbisk/chart/ui/data_cycle_combo_box.h"
#include "qv_orbisk/chart/ui/chart_window_ctrl.h"
#include "qv_orbisk/chart/ui/favourites_dialog.h"
#include "qv_orbisk/chart/window/chart_window_extras.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/widgets/ui/counter_search_combo.h"
#include "qv_orbisk/widgets/ui/drawing_toolbar.h"

namespace {

using Bars = ChartFrameCommandBars;

// Each of these hooks is a static inside a function, made on first use, so it can be set during
// another file's static initialisation. An empty function means that nothing has been set.
std::function<int()>& featured_brokers() {
  static std::function<int()> counter;
  return counter;
}
std::function<bool()>& mail_check() {
  static std::function<bool()> check;
  return check;
}
ChartFrameCommandBars::AlertEditor& alert_editor() {
  static ChartFrameCommandBars::AlertEditor editor;
  return editor;
}
std::function<void(const std::string&)>& trade_opener() {
  static std::function<void(const std::string&)> opener;
  return opener;
}
constexpr const char* kNoAlertTip = "Alerts cannot be set here: the alert editor is not available";

ChartFrameCommandBars::MenuTracker& market_menu_tracker() {
  static ChartFrameCommandBars::MenuTracker tracker;
  return tracker;
}

// The commands' icons, as (picture, command).
const std::vector<kit::CommandIcons::Pair>& IconTable() {
  static const std::vector<kit::CommandIcons::Pair> table = {
      {10161, 57603}, {10078, 12042}, {10077, 12041}, {10081, 12045}, {10079, 12043},
      {10080, 12044}, {10148, 12216}, {10165, 12054}, {10144, 12052}, {10143, 12051},
      {10166, 12055}, {10140, 12050}, {10145, 12053}, {10160, 12227}, {10090, 12088},
      {10098, 12160}, {10167, 12246}, {10138, 12161}, {10139, 12162}, {10147, 12183},
      {10093, 12218}, {10153, 12223}, {10152, 12222}, {10150, 12220}, {10151, 12221},
      {10083, 12168}, {10141, 12170}, {10084, 12169}, {10146, 12241}, {10164, 12237},
      {10164, 12232}, {10177, 12279}, {10157, 12224}, {10085, 12226}, {10091, 12244},
      {10156, 12245}, {12319, 12320}, {10092, 57612}, {10095, 12126}, {10180, 12290},
      {10082, 12049}, {10142, 12167}, {10094, 12123}, {10196, 12206}, {10096, 12231},
      {10162, 12240}, {10093, 12110}, {10167, 12117}, {10139, 12098}, {10138, 12097},
      {10093, 12109}, {10167, 12111}, {10147, 12107}, {10149, 12114}, {10161, 12094},
      {10157, 12112}, {10138, 12105}, {10139, 12101}, {10159, 12278}, {10168, 12277},
      {10169, 12276}, {10086, 12089}, {10087, 12090}, {10088, 12091}, {10089, 12092},
      // The popups that show another command's icon.
      {10091, Bars::kStatisticPopup}, {10165, Bars::kChartStylePopup}, {10097, Bars::kImagePopup},
  };
  return table;
}

// The names of the transaction kinds.
std::string TransactionKindName(int kind) {
  switch (kind) {
    case 0: return "Buy";
    case 1: return "Sell";
    case 2: return "Bonus Issue";
    case 3: return "Dividend";
    case 4: return "Add Share";
    case 5: return "Share Split";
    case 6: return "Share Consolidation";
    default: return {};
  }
}

// Position 0 is taken each time because the remaining items move up. Destroy also deletes the item
// and its sub-menu, where Remove would hand the item back to the caller.
void Clear(wxMenu& menu) {
  while (menu.GetMenuItemCount() > 0) menu.Destroy(menu.FindItemByPosition(0));
}

// The checked argument is a command number, not a position. With the default 0 nothing is checked
// unless an item has the number 0.
void AppendList(wxMenu& menu, const std::vector<CItemInfo::Item>& items, int checked = 0) {
  for (const CItemInfo::Item& item : items) {
    wxMenuItem* entry = menu.AppendCheckItem(item.id, wxString::FromUTF8(item.name));
    entry->Check(item.id == checked);
  }
}

// Writes one line for each entry, with a sub-menu's entries two spaces deeper right after their
// parent: "Line Weight", then "  Thin [on]". The label is read without its mnemonic mark, so
// "&Save Studies" appears as "Save Studies".
void Describe(const wxMenu& menu, const std::string& indent, std::vector<std::string>& out) {
  for (const wxMenuItem* item : menu.GetMenuItems()) {
    if (item->IsSeparator()) {
      out.push_back(indent + "-");
      continue;
    }
    std::string text = indent + item->GetItemLabelText().utf8_string();
    if (!item->IsEnabled()) text += " [off]";
    if (item->IsCheckable() && item->IsChecked()) text += " [on]";
    out.push_back(text);
    if (item->GetSubMenu()) Describe(*item->GetSubMenu(), indent + "  ", out);
  }
}

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::stringstream dirs(path);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty entry in PATH, which a shell reads as the current directory, is passed over.
    if (dir.empty()) continue;
    std::error_code error;
    const std::filesystem::path file = std::filesystem::path(dir) / program;
    // The overload with an error code returns false for a directory that cannot be read instead of
    // throwing, so the search goes on with the next one.
    if (std::filesystem::is_regular_file(file, error)) return true;
  }
  return false;
}

}  // namespace

// Build reads the counter once to decide on the trade button, so it has to be set before the frame
// builds its bars; a later change does not bring the button in or take it out.
void ChartFrameCommandBars::SetFeaturedBrokerCounter(std::function<int()> counter) {
  featured_brokers() = std::move(counter);
}

void ChartFrameCommandBars::SetMailProgramCheck(std::function<bool()> check) {
  mail_check() = std::move(check);
}

void ChartFrameCommandBars::SetMarketMenuTracker(MenuTracker tracker) {
  market_menu_tracker() = std::move(tracker);
}

void ChartFrameCommandBars::SetAlertEditor(AlertEditor editor) {
  alert_editor() = std::move(editor);
}

// The opener is looked up at each click, so unlike the broker counter it may be set after Build.
void ChartFrameCommandBars::SetTradeOpener(std::function<void(const std::string& code)> opener) {
  trade_opener() = std::move(opener);
}

bool ChartFrameCommandBars::HasAlertEditor() {
  const AlertEditor& editor = alert_editor();
  // The available function is optional: an editor that gives only open counts as available.
  return editor.open && (!editor.available || editor.available());
}

bool ChartFrameCommandBars::HasPatternPage() {
  return static_cast<bool>(chart_window_extra_factories().patternPage);
}

bool ChartFrameCommandBars::HasMailProgram() {
  // A check that has been set replaces the PATH search altogether, whatever it answers.
  return mail_check() ? mail_check()() : OnPath("xdg-email");
}

ChartFrameCommandBars::ChartFrameCommandBars(CChartProFrame& frame, wxAuiManager& aui,
                                             std::uint32_t features)
    : frame_(frame), features_(features), bars_(std::make_unique<kit::CommandBars>(aui)) {}

// Defined where kit::CommandBars is a complete type, which the unique_ptr needs in order to delete
// it.
ChartFrameCommandBars::~ChartFrameCommandBars() = default;

void ChartFrameCommandBars::Build() {
  ChartFrameModel& model = frame_.Model();
  // Without a current bundle no icon is registered, and the bars are still built.
  if (auto bundle = kit::ResourceBundle::Current()) {
    bars_->Icons().Register(IconTable(), *bundle);
    // Every drawing tool's own icon.
    for (const DrawingToolEntry& tool : drawing_tool_table())
      bars_->Icons().Register(tool.icon, tool.command, *bundle);
  }
  // This hook and the popup hook are installed before the first AddToolBar. Both outlive Build,
  // and the reference to the model goes with them, so the model must live as long as the bars can
  // call back.
  bars_->SetCreateControl([this, &model](wxAuiToolBar& bar, const kit::ToolBarItem& item) -> wxControl* {
    if (item.id == kDataCycleBox) {
      cycle_ = new CDataCycleComboBox(
          &bar, kDataCycleBox, model.Lists().periodTexts,
          [&model](const std::string& source, const std::string& text) {
            model.OnEditBoxText(source, text);
          });
      // The provider may not be there yet; the box then keeps the cycle it was made with.
      if (const auto& provider = model.GetDataProvider()) cycle_->SetDataCycle(provider->GetDataCycle());
      return cycle_;
    }
    if (item.id == kSearchBox) {
      // Its choices reach the frame as "StockSearch" (message 9).
      auto* search = new qv2::CCounterSearchCombo();
      // The control is made in two steps, so when Create fails the object has to be destroyed
      // here. search_ is then left untouched, and OnMarketFilter tests it before use.
      if (!search->Create(&bar, kSearchBox, wxDefaultPosition, bar.FromDIP(wxSize(130, -1)))) {
        search->Destroy();
        return nullptr;
      }
      search->SetOwnerWindow(&frame_);
      search_ = search;
      return search;
    }
    return nullptr;
  });
  bars_->SetCreatePopup([this](wxAuiToolBar&, const kit::ToolBarItem& item, kit::PopupButton& popup) {
    const int command = item.id;
    // The durations with the "Units" box: a popup of controls.
    if (command == kDurationPopup) {
      popup.SetControlPopup([this](kit::ControlPopup& controls) { FillDurations(controls); });
      // Returning here skips the menu hook below, so FillPopup is not asked for the durations.
      return;
    }
    // The menu is rebuilt before it shows, so that checks, saved templates, watchlists and recent
    // codes match the present state. Without the clearing, each refill would add the entries a
    // second time.
    popup.SetBeforeShow([this, command](wxMenu& menu) {
      Clear(menu);
      FillPopup(command, menu);
    });
  });

  const std::uint32_t f = features_;
  // The hook is tested before it is called because calling an empty std::function throws. No
  // counter, or a count of 0, leaves the trade button out of the quick links.
  const bool brokers = featured_brokers() && featured_brokers()() > 0;
  // Returns a layout editor that owns its list of commands, so it does not depend on the vector
  // passed in. Separators are kept in the first pass, whatever their number, and tidied in the
  // second.
  const auto leave_out = [](std::vector<int> ids) {
    return [ids = std::move(ids)](kit::ToolBarLayout& layout) {
      std::erase_if(layout.items, [&](const kit::ToolBarItem& item) {
        return item.kind != kit::ToolBarItem::Kind::Separator &&
               std::find(ids.begin(), ids.end(), item.id) != ids.end();
      });
      // A separator left before nothing, or before another, goes too.
      auto& items = layout.items;
      // The index stays where it is after an erase, because the next item slides into that place.
      // From "A | N | B" without N comes "A | | B"; at index 1 the separator is followed by
      // another, so it goes and "A | B" is left. A separator at the front or the end goes the same
      // way.
      for (std::size_t i = 0; i < items.size();) {
        const bool separator = items[i].kind == kit::ToolBarItem::Kind::Separator;
        const bool lone = i + 1 == items.size() || i == 0 ||
                          items[i + 1].kind == kit::ToolBarItem::Kind::Separator;
        if (separator && lone)
          items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        else
          ++i;
      }
    };
  };
  std::vector<int> standardOut;
  if (!(f & kFeaturePatterns)) standardOut.push_back(kPatterns);
  if (!(f & kFeatureNews)) standardOut.push_back(kNews);
  if (!(f & kFeatureTransactions)) standardOut.push_back(kTransactions);
  // Without the markers the "more" popup follows the zoom group directly.
  const bool markers = standardOut.size() < 3;
  std::vector<int> templateOut;
  if (!(f & kFeatureDrawings)) templateOut.push_back(kStudiesPopup);
  if (!(f & kFeatureLinkedCharts)) templateOut.push_back(kLinkedCharts);

  bars_->AddToolBar(kTimeFrameBar, kTimeFrameBar, "Time Frame");
  bars_->AddToolBar(kStandardBar, kStandardBar, "Standard", [&](kit::ToolBarLayout& layout) {
    leave_out(standardOut)(layout);
    // With patterns, news and transactions all left out, standardOut holds three numbers, markers
    // is false and the remaining separators are dropped as well. With one or two left out, only
    // the lone separators go.
    if (!markers)
      std::erase_if(layout.items, [](const kit::ToolBarItem& item) {
        return item.kind == kit::ToolBarItem::Kind::Separator;
      });
  });
  bars_->AddToolBar(kTemplateBar, kTemplateBar, "Template", leave_out(templateOut));
  if (f & kFeatureQuickLinks)
    bars_->AddToolBar(kQuickLinksBar, kQuickLinksBar, "Quick Links",
                      leave_out(brokers ? std::vector<int>{} : std::vector<int>{kTrade}));
  if (f & kFeatureDrawings)
    bars_->AddToolBar(
        kDrawingBar, kDrawingBar, "Drawing",
        [](kit::ToolBarLayout& layout) {
          // After "Favourites", the default favourite tools.
          for (int command : default_favourite_tools())
            if (const DrawingToolEntry* tool = find_drawing_tool(command)) {
              // A favourite that the tool table does not know adds no button.
              kit::ToolBarItem item;
              item.id = command;
              item.label = tool->caption;
              layout.items.push_back(item);
            }
        },
        [](wxWindow& parent, long style) -> wxAuiToolBar* {
          return new DrawingToolbar(&parent, wxID_ANY, style);
        });
  if (f & kFeatureSymbolList) bars_->AddToolBar(kQuickSearchBar, kQuickSearchBar, "Quick Search");
  // The captions the frame's state gives; the bars' own until it has one.
  const auto caption = [this](int command, const std::string& text) {
    if (!text.empty()) bars_->SetButtonText(command, text);
  };
  caption(kScalePopup, model.Lists().scales->FindName(model.GetScaleCommand()));
  caption(kLayoutPopup, model.GetTemplateMenuCaption());
  caption(kStudiesPopup, model.GetStudiesMenuCaption());
  caption(kDurationPopup, model.Durations().FindText(model.GetDuration()));
  // Two rows of bars, docked after the last AddToolBar. The lists may name a bar that the feature
  // bits kept out above.
  bars_->DockToolBars({{kTimeFrameBar, kStandardBar, kTemplateBar},
                       {kQuickLinksBar, kDrawingBar, kQuickSearchBar}});
  // A chart narrower than a row of bars keeps every bar in sight.
  bars_->KeepRowsInWidth();
}

// Expects an emptied menu, which the hook in Build provides. Entries taken from a list get the
// first number of their range plus their position, and OnCommand reverses that sum. A command with
// no case here leaves the menu empty.
void ChartFrameCommandBars::FillPopup(int command, wxMenu& menu) {
  ChartFrameModel& model = frame_.Model();
  const ChartOptionLists& lists = model.Lists();
  switch (command) {
    case kScalePopup: AppendList(menu, lists.scales->Items(), model.GetScaleCommand()); break;
    case kStatisticPopup: {
      // Mode 0 means no pop-out, 1 the statistic and 2 the clip statistic, so at most one of the
      // two entries is checked.
      const int mode = frame_.Chart().GetStatisticMode();
      menu.AppendCheckItem(kStatisticInfo, "Statistic Info")->Check(mode == 1);
      menu.AppendCheckItem(kClipStatisticInfo, "Clip Statistic Info")->Check(mode == 2);
      break;
    }
    case kAutoScalePopup:
      menu.Append(12044, "Auto Scale-X");
      menu.Append(12043, "Auto Scale-Y");
      menu.Append(12045, "Auto Scale-XY");
      break;
    case kChartStylePopup: AppendList(menu, lists.chartStyles->Items()); break;
    case kMorePopup: FillMore(menu); break;
    case kLayoutPopup:
      // The saved layouts carry the model's numbers, and the shift moves them into a range of the
      // menu's own: kFirstLayoutCommand + 2 becomes kFirstLayoutEntry + 2. OnCommand moves them
      // back. The studies below use the model's numbers as they are, hence their shift of 0.
      AppendSaved(menu, {{12122, "&Save as Default"}, {12120, "Save as..."}, {12158, "Organize..."}},
                  model.GetLayoutMenu(), model.GetTemplateName(),
                  kFirstLayoutEntry - ChartFrameModel::kFirstLayoutCommand);
      break;
    case kStudiesPopup:
      AppendSaved(menu,
                  {{12056, "&Hide studies"}, {12119, "&Save Studies"}, {12121, "Save as..."},
                   {12159, "Organize..."}},
                  model.GetStudiesMenu(), model.GetStudiesName(), 0);
      break;
    case kImagePopup:
      menu.Append(kPrintImageEntry, "Print Image");
      menu.Append(12224, "Copy Image");
      menu.Append(kSaveImageEntry, "Save Image");
      // Asked again at each filling, so a change in the answer shows the next time the menu opens.
      if (HasMailProgram()) menu.Append(kEmailImageEntry, "Email Image");
      break;
    case kWatchlistPopup: {
      using qv::channels::ChannelPtr;
      const ChannelPtr watchlists =
          qv::channels::ChannelRepository::instance().find_channel("WATCHLISTS.ALL");
      if (!watchlists) break;
      // The limit is held at 0 or above before the cast, since a negative number would become a
      // huge unsigned one and no list would ever count as full. A limit of 0 marks each list as
      // full.
      const std::size_t most =
          static_cast<std::size_t>(std::max(0, UserPrivileges::instance().GetMaxWatchlistEntries()));
      int i = 0;
      for (const ChannelPtr& list : *watchlists) {
        const bool full = list->contents().size() >= most;
        // A full list is disabled but keeps its number. Leaving it out would shift the later
        // entries, and AddToWatchlist would then count to the wrong list.
        wxMenuItem* entry = menu.Append(kFirstWatchlist + i++,
                                        wxString::FromUTF8(list->caption() + (full ? " (Full)" : "")));
        entry->Enable(!full);
      }
      break;
    }
    case kRecentPopup: {
      const auto& codes = model.GetRecentCodes();
      // The first code is the one on show, so the entries start with the second. Code i gets the
      // number kFirstRecentCode + i - 1, and the "&" makes the digit after it the key that picks
      // the entry.
      for (std::size_t i = 1; i < codes.size(); ++i) {
        const Instrument instrument =
            CDataMediator::instance().instrument_engine().get_instrument(codes[i]);
        // An instrument without a short name is listed by its code.
        const std::string name = instrument.short_name.empty() ? codes[i] : instrument.short_name;
        menu.Append(kFirstRecentCode + static_cast<int>(i) - 1,
                    wxString::FromUTF8("&" + std::to_string(i) + "  " + name));
      }
      break;
    }
    default: break;
  }
}

// The saved entry to check is found by name, not by number; shift changes only the number the menu
// uses. The model decides which of the fixed entries can be used.
void ChartFrameCommandBars::AppendSaved(wxMenu& menu, const std::vector<CItemInfo::Item>& fixed,
                                        const std::vector<CItemInfo::Item>& saved,
                                        const std::string& current, int shift) {
  // The fixed entries one a group, then the saved ones, the current checked;
  // the dialogs' entries wait for the template store's dialogs.
  for (std::size_t i = 0; i < fixed.size(); ++i) {
    if (i > 0) menu.AppendSeparator();
    menu.Append(fixed[i].id, wxString::FromUTF8(fixed[i].name))
        ->Enable(frame_.Model().IsTemplateCommandEnabled(fixed[i].id));
  }
  // No separator is added when nothing would follow it.
  if (!saved.empty()) menu.AppendSeparator();
  for (const CItemInfo::Item& item : saved)
    menu.AppendCheckItem(item.id + shift, wxString::FromUTF8(item.name))->Check(item.name == current);
}

void ChartFrameCommandBars::FillDurations(kit::ControlPopup& popup) {
  ChartFrameModel& model = frame_.Model();
  // A separator between durations of different kinds, days first.
  std::int32_t kind = ChartDuration::kDays;
  // The entry to check is looked up once from the model's duration, which may have been set by
  // other means than this popup.
  const int current = model.Durations().FindId(model.GetDuration());
  for (const CDurationItemInfo::Item& item : model.Durations().Items()) {
    // Starting from days means that a list beginning with days gets no separator at its top. Two
    // day entries followed by one of another kind get a single separator, between the second and
    // the third.
    if (item.duration.kind != kind) popup.AddSeparator();
    kind = item.duration.kind;
    if (item.id == CDurationItemInfo::kUnitsId) {
      // The box starts with the duration's number of bars but never below 1, so a stored 0 shows
      // as "1". Edits go straight to the model, and the entry takes no check mark.
      popup.AddNumberBox(item.id, "Units", std::to_string(std::max(1, item.duration.bars)),
                         [&model](const std::string& text, int step) {
                           return model.OnUnitsEdit(text, step);
                         });
      continue;
    }
    popup.AddEntry(item.id, item.name, item.id == current);
  }
}

void ChartFrameCommandBars::FillMore(wxMenu& menu) {
  ChartFrameModel& model = frame_.Model();
  const std::shared_ptr<ChartTheme>& theme = frame_.Chart().GetTheme();
  // This and the other sub-menus are made with new and handed to a menu item, which deletes them
  // along with itself.
  auto* weight = new wxMenu;
  for (const auto& [id, caption, width] : {std::tuple{12168, "Thin", 1.0f}, {12170, "Medium", 2.0f},
                                           {12169, "Thick", 3.0f}})
    weight->AppendCheckItem(id, caption)->Check(theme && theme->LineWidth == width);
  // Each sub-menu shows the picture of the choice in force.
  const auto sub_menu = [&](int id, const char* caption, wxMenu* entries, int shown) {
    auto* item = new wxMenuItem(&menu, id, caption, wxString(), wxITEM_NORMAL, entries);
    // The picture is set before the item is appended, as wxWidgets requires for menu bitmaps. A
    // command without a usable icon gets a plain entry.
    if (const wxBitmap icon = bars_->Icons().Get(shown); icon.IsOk()) item->SetBitmap(icon);
    menu.Append(item);
  };
  const float width = theme ? theme->LineWidth : 1.0f;
  // The picture goes by thresholds while the check marks above need an exact width. A width of 2.5
  // therefore shows the Medium picture, 12170, with no entry checked. Without a theme the width
  // counts as 1 and the Thin picture is shown.
  sub_menu(kLineWeightPopup, "Line Weight", weight, width >= 3 ? 12169 : width >= 2 ? 12170 : 12168);
  // The grid-line entry pictures whether the lines are on, whoever set the theme.
  ShowGridlineIcon();
  auto* grid = new wxMenuItem(&menu, kGridlines, "Show/Hide Gridline");
  // ShowGridlineIcon has to run before this, since the icon fetched here is the one it registers
  // for the command.
  if (const wxBitmap icon = bars_->Icons().Get(kGridlines); icon.IsOk()) grid->SetBitmap(icon);
  menu.Append(grid);
  auto* themes = new wxMenu;
  AppendList(*themes, model.Lists().themes->Items(), model.GetThemeCommand());
  menu.AppendSubMenu(themes, "Theme");
  auto* cross = new wxMenu;
  for (const auto& [id, caption, style] : {std::tuple{12223, "Cross", 3}, {12222, "Horizontal", 2},
                                           {12220, "Vertical", 1}, {12221, "None", 0}})
    cross->AppendCheckItem(id, caption)->Check(theme && theme->CrosshairStyle == style);
  static constexpr int kCrosshairCommand[] = {12221, 12220, 12222, 12223};  // by style 0-3
  // The mask keeps the index within the four commands whatever the theme holds: style 5 gives 5 &
  // 3 = 1, the vertical line. Without a theme the picture is that of style 3, the full cross.
  sub_menu(kCrosshairPopup, "Cross-hair", cross, kCrosshairCommand[theme ? theme->CrosshairStyle & 3 : 3]);
  const std::shared_ptr<DataProvider>& provider = model.GetDataProvider();
  if (features_ & kFeatureNews) {
    auto* news = new wxMenu;
    int i = 0;
    // A source is checked while its markers show.
    const std::vector<std::string> hidden = frame_.Chart().GetNewsSettings().Sources;
    if (provider)
      for (const auto& [source, items] : provider->GetNews()) {
        // Numbering stops at the end of the range that OnCommand accepts for news sources. The
        // position i is also the index that ToggleNewsSource steps to in the provider's news.
        if (i == kNewsSourceCount) break;
        news->AppendCheckItem(kFirstNewsSource + i++, wxString::FromUTF8(source))
            ->Check(std::find(hidden.begin(), hidden.end(), source) == hidden.end());
      }
    // With no provider or no news nothing was added, so the sub-menu is shown disabled rather than
    // opening empty.
    menu.AppendSubMenu(news, "Config News")->Enable(i > 0);
  }
  if (features_ & kFeatureTransactions) {
    auto* kinds = new wxMenu;
    int i = 0;
    const std::vector<int> hidden = frame_.Chart().GetTransactionSettings().Types;
    if (provider)
      for (const auto& [kind, items] : provider->GetTransactions()) {
        // The same limit as for the news sources, here for the range that leads to
        // ToggleTransactionKind.
        if (i == kTransactionKindCount) break;
        kinds->AppendCheckItem(kFirstTransactionKind + i++, wxString::FromUTF8(TransactionKindName(kind)))
            ->Check(std::find(hidden.begin(), hidden.end(), kind) == hidden.end());
      }
    menu.AppendSubMenu(kinds, "Config Transactions")->Enable(i > 0);
  }
  // Disabled until the chart configuration has its pattern page.
  if (features_ & kFeaturePatterns)
    menu.Append(kConfigPatterns, "Config Patterns...")->Enable(HasPatternPage());
}

// Without rebuild the entries are those the menu holds from its last filling. A command that has
// no popup gives an empty list.
std::vector<std::string> ChartFrameCommandBars::PopupEntries(int command, bool rebuild) {
  std::vector<std::string> entries;
  if (kit::PopupButton* popup = bars_->GetPopup(command)) {
    if (rebuild) popup->PrepareMenu();
    Describe(popup->menu(), "", entries);
  }
  return entries;
}

bool ChartFrameCommandBars::DropPopup(int command) { return bars_->DropPopup(command); }

// Returns true when the command was dealt with, even if it had nothing to act on, and false for an
// unknown number. Durations and scales are looked up first, then come the fixed commands, then the
// chart styles and the numbered ranges. The first match wins, so a new number must not fall into a
// list or range tested before its own case.
bool ChartFrameCommandBars::OnCommand(int id) {
  ChartFrameModel& model = frame_.Model();
  const ChartOptionLists& lists = model.Lists();
  for (const CDurationItemInfo::Item& item : model.Durations().Items())
    if (item.id == id) {
      model.OnDurationCommand(id);
      return true;
    }
  if (!lists.scales->FindName(id).empty()) {
    model.OnScaleCommand(id);
    // The caption is read back from the model rather than taken from id, so the button shows the
    // scale that is in force after the call.
    bars_->SetButtonText(kScalePopup, lists.scales->FindName(model.GetScaleCommand()));
    return true;
  }
  // A dynamic chart opens a chart linked to it.
  if (id == kLinkedCharts) {
    model.OpenLinkedCharts();
    return true;
  }
  switch (id) {
    case 12043:
    case 12044:
    case 12045: model.OnAutoScaleCommand(id); return true;
    case 12122:
    case 12120:
    case 12158: model.OnTemplateCommand(id); return true;
    case 12056:
    case 12119:
    case 12121:
    case 12159: model.OnStudiesCommand(id); return true;
    case 12123: model.ReloadChart(); return true;
    case kOptionButton: frame_.ToggleOptionBar(); return true;
    case kZoomIn: frame_.Chart().Zoom(0.8); return true;
    case kZoomOut: frame_.Chart().Zoom(1.5); return true;
    case kStatisticPopup:
    case kStatisticInfo:
    case kClipStatisticInfo: OnStatisticInfo(id); return true;
    case kDragMode:
      // Mode 0 becomes 1 and any other mode goes back to 0; OnUpdateUi checks the button for mode
      // 1 only.
      frame_.Chart().SetPointerMode(frame_.Chart().GetPointerMode() == 0 ? 1 : 0);
      return true;
    case kGridlines: OnToggleGridline(); return true;
    case kAdjustedPrices:
      // The provider rebuilds its series and tells the chart.
      if (const std::shared_ptr<DataProvider>& provider = model.GetDataProvider())
        provider->SetAdjusted(!provider->IsAdjusted());
      return true;
    case 12176:
    case 12175:
    case 12247: OnToggleThemeSwitch(id); return true;
    case kPatterns: frame_.Chart().EnablePatternMarking(!frame_.Chart().IsPatternMarkingEnabled()); return true;
    case kNews: model.OnNewsCommand(); return true;
    case kTransactions: model.OnToggleTransactions(); return true;
    case 12220:
    case 12221:
    case 12222:
    case 12223: OnCrosshairStyle(id); return true;
    case 12168:
    case 12169:
    case 12170: OnLineWidth(id); return true;
    case 57607:
    // The menu entry has its own number but posts the main command, so both ways of printing go
    // through the same place in the frame. Saving and mailing the image work alike.
    case kPrintImageEntry: frame_.PostFrameCommand(57607); return true;
    case 57603:
    case kSaveImageEntry: frame_.PostFrameCommand(57603); return true;
    case kEmailImage:
    case kEmailImageEntry: frame_.PostFrameCommand(kEmailImage); return true;
    case 12224: frame_.Ctrl().CopyToClipboard(); return true;
    case kFavourites: FavouritesDialog::Open(frame_); return true;
    case kMarketFilter: OnMarketFilter(); return true;
    case kFactSheet: OnFactSheet(); return true;
    case kAddToAlert: OnAddToAlert(); return true;
    case kTrade:
      // Without an opener or a symbol the click does nothing, yet it still counts as handled.
      if (trade_opener() && !frame_.GetSymbol().empty()) trade_opener()(frame_.GetSymbol());
      return true;
    case kConfigPatterns:
      frame_.Chart().ShowConfigurationDialog(ChartHitInfo::kPatternMark, "");
      return true;
    case kPointerToolCommand: frame_.Chart().ResetMouseState(); return true;
    // The model's hooks, which the Alt shortcuts reach too.
    case kEraseToolCommand: model.OnErase(); return true;
    case kEraseAllToolCommand: frame_.Chart().RemoveAllDrawingObjects(true); return true;
    case kUndoToolCommand: model.OnUndo(); return true;
    case kRedoToolCommand: model.OnRedo(); return true;
    default: break;
  }
  if (!lists.chartStyles->FindName(id).empty()) {
    model.OnChartStyle(id);
    return true;
  }
  if (id >= kFirstTheme && id <= kLastTheme) {
    model.OnThemeCommand(id);
    return true;
  }
  if (id >= kFirstWatchlist && id < kFirstWatchlist + kWatchlistCount) {
    AddToWatchlist(static_cast<std::size_t>(id - kFirstWatchlist));
    return true;
  }
  if (id >= kFirstNewsSource && id < kFirstNewsSource + kNewsSourceCount) {
    ToggleNewsSource(static_cast<std::size_t>(id - kFirstNewsSource));
    return true;
  }
  if (id >= kFirstTransactionKind && id < kFirstTransactionKind + kTransactionKindCount) {
    ToggleTransactionKind(static_cast<std::size_t>(id - kFirstTransactionKind));
    return true;
  }
  if (id >= kFirstDrawingToolCommand && id <= kLastDrawingToolCommand) {
    model.BeginDrawing(drawing_tool_key(id));
    return true;
  }
  if (id >= kFirstLayoutEntry && id < kFirstLayoutEntry + ChartFrameModel::kLayoutCommandCount) {
    // Takes back the shift that FillPopup applied, so kFirstLayoutEntry + 2 reaches the model as
    // kFirstLayoutCommand + 2.
    model.OnTemplateCommand(ChartFrameModel::kFirstLayoutCommand + id - kFirstLayoutEntry);
    return true;
  }
  if (id >= ChartFrameModel::kFirstLayoutCommand &&
      id < ChartFrameModel::kFirstLayoutCommand + ChartFrameModel::kLayoutCommandCount) {
    model.OnTemplateCommand(id);
    return true;
  }
  if (id >= ChartFrameModel::kFirstStudyCommand &&
      id < ChartFrameModel::kFirstStudyCommand + ChartFrameModel::kStudyCommandCount) {
    model.OnStudiesCommand(id);
    return true;
  }
  const auto& codes = model.GetRecentCodes();
  // One number fewer than there are codes, as the code on show is not offered. Three codes give
  // two numbers, for codes[1] and codes[2]. The cast keeps the subtraction signed, so an empty
  // list gives -1 and nothing matches.
  if (id >= kFirstRecentCode && id < kFirstRecentCode + static_cast<int>(codes.size()) - 1) {
    // The code is copied out of the list, so it stays good even if picking it changes the recent
    // codes.
    const std::string code = codes[static_cast<std::size_t>(id - kFirstRecentCode + 1)];
    frame_.PickSymbol(code);
    return true;
  }
  return false;
}

namespace {
// The frame's toolbars in the order they are shown and hidden together.
const std::vector<int> kToolbarIds = {Bars::kTimeFrameBar, Bars::kStandardBar, Bars::kTemplateBar,
                                      Bars::kDrawingBar,   Bars::kQuickSearchBar, Bars::kQuickLinksBar};
}  // namespace

// A bar that was never added is passed over, so a feature that is switched off does not make the
// answer false.
bool ChartFrameCommandBars::AllToolbarsShown() const {
  for (int id : kToolbarIds)
    if (bars_->GetToolBar(id) && !bars_->IsToolBarShown(id)) return false;
  return true;
}

void ChartFrameCommandBars::ShowToolbars(bool on) { bars_->ShowToolBars(kToolbarIds, on); }

// The picture is registered first and the bars are redrawn after it. Without a bundle, or when
// Register reports failure, the refresh is skipped.
void ChartFrameCommandBars::SetIcon(int command, int icon) {
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bars_->Icons().Register(icon, command, *bundle)) return;
  bars_->RefreshIcons();
}

// Returns true for the commands whose state is decided here and false for the rest. The chart and
// the model are only read; besides the event, the one thing changed is the alert button's tip.
bool ChartFrameCommandBars::OnUpdateUi(wxUpdateUIEvent& event) {
  ChartWindow& chart = frame_.Chart();
  switch (event.GetId()) {
    case kDragMode: event.Check(chart.GetPointerMode() == 1); return true;
    case kPatterns: event.Check(chart.IsPatternMarkingEnabled()); return true;
    case kNews: event.Check(chart.IsNewsShown()); return true;
    case kTransactions: event.Check(chart.IsTransactionsShown()); return true;
    // A frame without an option panel counts as having it closed.
    case kOptionButton: event.Check(frame_.OptionBarPanel() && frame_.OptionBarPanel()->is_open()); return true;
    case kAdjustedPrices: {
      const std::shared_ptr<DataProvider>& provider = frame_.Model().GetDataProvider();
      event.Check(provider && provider->IsAdjusted());
      return true;
    }
    case kWatchlistPopup:
      // The popup can be opened even without a symbol; AddToWatchlist then returns without adding
      // anything.
      event.Enable(true);
      return true;
    case kFactSheet: event.Enable(!frame_.GetSymbol().empty()); return true;
    case kStatisticPopup:
    case kStatisticInfo:
    case kClipStatisticInfo: {
      // The pop-out's mode: 12243 on with any, 12244 and 12245 by theirs.
      const int mode = chart.GetStatisticMode();
      const int id = event.GetId();
      // In mode 2 the popup button and the clip entry are checked and the plain statistic entry is
      // not. In mode 0 none of the three is.
      event.Check(mode != 0 && (id == kStatisticPopup || (mode == 1 && id == kStatisticInfo) ||
                                (mode == 2 && id == kClipStatisticInfo)));
      return true;
    }
    case 12176:
    case 12175:
    case 12247: {
      const std::shared_ptr<ChartTheme>& theme = chart.GetTheme();
      // Without a theme the event counts as handled and its check is left alone.
      if (!theme) return true;
      const int id = event.GetId();
      event.Check((id == 12176 ? theme->HideLabel : id == 12175 ? theme->HideValue : theme->TrucLableValue) != 0);
      return true;
    }
    // The entry reads "Hide studies", so its check means that the drawings are hidden.
    case 12056: event.Check(!chart.AreDrawingObjectsVisible()); return true;
    // The recent codes after the one shown.
    case kRecentPopup: event.Enable(frame_.Model().GetRecentCodes().size() > 1); return true;
    case kAddToAlert: {
      const bool available = HasAlertEditor();
      event.Enable(available && !frame_.GetSymbol().empty());
      // The tip explains only a missing editor. An empty symbol disables the button too, but
      // leaves the tip as it is.
      ShowAlertReason(available);
      return true;
    }
    case kConfigPatterns: event.Enable(HasPatternPage()); return true;
    default: break;
  }
  const int id = event.GetId();
  ChartFrameModel& model = frame_.Model();
  if (id >= kFirstTheme && id <= kLastTheme) {
    event.Check(id == model.GetThemeCommand());
    return true;
  }
  for (const CDurationItemInfo::Item& item : model.Durations().Items())
    if (item.id == id) {
      event.Check(id == model.Durations().FindId(model.GetDuration()));
      return true;
    }
  return false;
}

void ChartFrameCommandBars::ShowAlertReason(bool available) {
  // Only when the state flips: the update runs at every idle time.
  if (alertReasonShown_ == !available) return;
  alertReasonShown_ = !available;
  wxAuiToolBar* bar = bars_->GetToolBar(kQuickLinksBar);
  if (!bar || !bar->FindTool(kAddToAlert)) return;
  // The button's own tip is saved just before it is replaced, and comes back when the editor is
  // available again. The early return above matters here: a second pass in the same state would
  // save the replacement text as the button's own.
  if (!available) alertTip_ = bar->GetToolShortHelp(kAddToAlert).utf8_string();
  bar->SetToolShortHelp(kAddToAlert, wxString::FromUTF8(available ? alertTip_ : kNoAlertTip));
}

void ChartFrameCommandBars::OnAddToAlert() {
  const std::string symbol = frame_.GetSymbol();
  // Availability is asked again at the click, as it may have changed since the last update of the
  // button.
  if (symbol.empty() || !HasAlertEditor()) return;
  alert_editor().open(symbol);
}

void ChartFrameCommandBars::OnFactSheet() {
  const std::string symbol = frame_.GetSymbol();
  if (symbol.empty()) return;
  qv::channels::CChannelManager::instance().ExecuteInstrumentCommand(kFactSheetCommand, {symbol});
}

void ChartFrameCommandBars::AddToWatchlist(std::size_t position) {
  // The entry's place in the popup names the watchlist.
  using qv::channels::ChannelPtr;
  const ChannelPtr watchlists =
      qv::channels::ChannelRepository::instance().find_channel("WATCHLISTS.ALL");
  const std::string symbol = frame_.GetSymbol();
  if (!watchlists || symbol.empty()) return;
  std::size_t i = 0;
  for (const ChannelPtr& list : *watchlists) {
    // Every list is counted, whatever its type, just as FillPopup numbers them. A position past
    // the end falls out of the loop and nothing is added.
    if (i++ != position) continue;
    // A channel of another type at that position is left alone, since only a WatchlistChannel
    // takes codes.
    if (auto* watchlist = dynamic_cast<qv::channels::WatchlistChannel*>(list.get()))
      qv::channels::add_codes_to_watchlist(*watchlist, symbol, "");
    return;
  }
}

void ChartFrameCommandBars::ToggleNewsSource(std::size_t index) {
  const std::shared_ptr<DataProvider>& provider = frame_.Model().GetDataProvider();
  if (!provider) return;
  // This is a local copy, and source below refers into it, so it has to live until the end of the
  // method.
  const auto news = provider->GetNews();
  // The provider's news may have changed since the menu was filled, so the index is tested again
  // before stepping to it.
  if (index >= news.size()) return;
  const std::string& source = std::next(news.begin(), static_cast<std::ptrdiff_t>(index))->first;
  // The settings list the hidden sources: a chosen one shows again or hides.
  std::vector<std::string> hidden = frame_.Chart().GetNewsSettings().Sources;
  if (const auto at = std::find(hidden.begin(), hidden.end(), source); at != hidden.end())
    hidden.erase(at);
  else
    hidden.push_back(source);
  // The chart is given the whole new list of hidden sources, not just the change.
  frame_.Chart().SetNewsSources(hidden);
}

void ChartFrameCommandBars::ToggleTransactionKind(std::size_t index) {
  const std::shared_ptr<DataProvider>& provider = frame_.Model().GetDataProvider();
  if (!provider) return;
  const auto kinds = provider->GetTransactions();
  if (index >= kinds.size()) return;
  const int kind = std::next(kinds.begin(), static_cast<std::ptrdiff_t>(index))->first;
  // Kind -1 cannot be switched, so a click on its entry changes nothing.
  if (kind == -1) return;
  std::vector<int> hidden = frame_.Chart().GetTransactionSettings().Types;
  if (const auto at = std::find(hidden.begin(), hidden.end(), kind); at != hidden.end())
    hidden.erase(at);
  else
    hidden.push_back(kind);
  frame_.Chart().SetTransactionTypes(hidden);
}

// Any number but kClipStatisticInfo means mode 1, so the popup button acts like the plain
// statistic entry. With mode 1 on show, kStatisticInfo leads to 0 and kClipStatisticInfo to 2.
void ChartFrameCommandBars::OnStatisticInfo(int id) {
  // The mode shown already hides the pop-out; the other one switches to it.
  const int mode = id == kClipStatisticInfo ? 2 : 1;
  ChartWindow& chart = frame_.Chart();
  chart.ShowStatistic(chart.GetStatisticMode() == mode ? 0 : mode);
  // The button takes the picture of the entry last used, even when that click hid the pop-out.
  SetIcon(kStatisticPopup, id == kClipStatisticInfo ? 10156 : 10091);
}

void ChartFrameCommandBars::OnCrosshairStyle(int id) {
  const std::shared_ptr<ChartTheme>& current = frame_.Chart().GetTheme();
  if (!current) return;
  static constexpr std::pair<int, int> kStyles[] = {{12220, 1}, {12221, 0}, {12222, 2}, {12223, 3}};
  // The theme is held through a shared pointer, so the change is made in a copy and other holders
  // of the present theme do not see it. The other theme commands below work the same way.
  auto theme = std::make_shared<ChartTheme>(*current);
  for (const auto& [command, style] : kStyles)
    if (command == id) theme->CrosshairStyle = style;
  frame_.Chart().SetTheme(theme);
}

void ChartFrameCommandBars::OnLineWidth(int id) {
  const std::shared_ptr<ChartTheme>& current = frame_.Chart().GetTheme();
  if (!current) return;
  auto theme = std::make_shared<ChartTheme>(*current);
  // Whatever is neither 12168 nor 12170 gives the thick line, which is right for 12169, the only
  // other number OnCommand sends here.
  theme->LineWidth = id == 12168 ? 1.0f : id == 12170 ? 2.0f : 3.0f;
  frame_.Chart().SetTheme(theme);
}

void ChartFrameCommandBars::OnMarketFilter() {
  // The button's caption names the market searched.
  wxAuiToolBar* bar = bars_->GetToolBar(22);
  if (!bar || !search_ || !bar->FindTool(kMarketFilter)) return;
  const auto choice = qv2::TrackSearchMarketMenu(bars_->GetButtonText(kMarketFilter), [&](wxMenu& menu) {
    // A tracker that has been set answers in place of the real popup, so no menu opens on screen.
    if (market_menu_tracker()) return market_menu_tracker()(menu);
    // Below the button.
    return bar->GetPopupMenuSelectionFromUser(menu, bar->GetToolRect(kMarketFilter).GetBottomLeft());
  });
  // With no choice made, both the caption and the filter stay as they were. Otherwise the two
  // change together, so that the button keeps naming the market searched.
  if (!choice) return;
  bars_->SetButtonText(kMarketFilter, choice->caption);
  search_->SetMarketFilter(choice->market);
}

void ChartFrameCommandBars::OnToggleThemeSwitch(int id) {
  // Indicator names, values and their truncation: the chart's own copy.
  const std::shared_ptr<ChartTheme>& current = frame_.Chart().GetTheme();
  if (!current) return;
  auto theme = std::make_shared<ChartTheme>(*current);
  // A reference into the copy, so the line below changes the new theme only. The numbers are
  // matched to the fields as in OnUpdateUi, which keeps each check mark on its own switch.
  int& flag = id == 12176 ? theme->HideLabel : id == 12175 ? theme->HideValue : theme->TrucLableValue;
  flag = flag ? 0 : 1;
  frame_.Chart().SetTheme(theme);
}

void ChartFrameCommandBars::OnToggleGridline() {
  const std::shared_ptr<ChartTheme>& current = frame_.Chart().GetTheme();
  if (!current) return;
  auto theme = std::make_shared<ChartTheme>(*current);
  // Any mode other than 0 turns the lines off, and turning them on always gives 3. A theme that
  // came with mode 1 therefore goes to 0 and returns as 3.
  theme->GridMode = theme->GridMode == 0 ? 3 : 0;
  frame_.Chart().SetTheme(theme);
  // Comes after SetTheme because it reads the grid mode back from the chart's theme.
  ShowGridlineIcon();
}

void ChartFrameCommandBars::ShowGridlineIcon() {
  const std::shared_ptr<ChartTheme>& theme = frame_.Chart().GetTheme();
  if (!theme) return;
  const int icon = theme->GridMode != 0 ? kGridlinesOnIcon : kGridlinesOffIcon;
  // SetIcon refreshes the bars, so it is skipped when the picture is already right, as it often is
  // when FillMore calls this.
  if (bars_->Icons().IconOf(kGridlines) != icon) SetIcon(kGridlines, icon);
}
