#include "qv_orbisk/chart/ui/chart_frame_command_bars.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <wx/combobox.h>
#include <wx/menu.h>

#include "kit/wx/command_bars.h"
#include "kit/wx/control_popup.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/chart/drawing/drawing_tool_table.h"
#include "qv_orbisk/chart/frame/chart_frame_model.h"
#include "qv_orbisk/chart/frame/favourite_tools.h"
#include "qv_orbisk/chart/ui/chart_pro_frame.h"
#include "qv_orbisk/chart/ui/data_cycle_combo_box.h"
#include "qv_orbisk/chart/ui/chart_window_ctrl.h"
#include "qv_orbisk/chart/ui/favourites_dialog.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/widgets/ui/drawing_toolbar.h"

namespace {

using Bars = ChartFrameCommandBars;

std::function<int()>& featured_brokers() {
  static std::function<int()> counter;
  return counter;
}
std::function<bool()>& mail_check() {
  static std::function<bool()> check;
  return check;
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

void Clear(wxMenu& menu) {
  while (menu.GetMenuItemCount() > 0) menu.Destroy(menu.FindItemByPosition(0));
}

void AppendList(wxMenu& menu, const std::vector<CItemInfo::Item>& items, int checked = 0) {
  for (const CItemInfo::Item& item : items) {
    wxMenuItem* entry = menu.AppendCheckItem(item.id, wxString::FromUTF8(item.name));
    entry->Check(item.id == checked);
  }
}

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
    if (dir.empty()) continue;
    std::error_code error;
    const std::filesystem::path file = std::filesystem::path(dir) / program;
    if (std::filesystem::is_regular_file(file, error)) return true;
  }
  return false;
}

}  // namespace

void ChartFrameCommandBars::SetFeaturedBrokerCounter(std::function<int()> counter) {
  featured_brokers() = std::move(counter);
}

void ChartFrameCommandBars::SetMailProgramCheck(std::function<bool()> check) {
  mail_check() = std::move(check);
}

bool ChartFrameCommandBars::HasMailProgram() {
  return mail_check() ? mail_check()() : OnPath("xdg-email");
}

ChartFrameCommandBars::ChartFrameCommandBars(CChartProFrame& frame, wxAuiManager& aui,
                                             std::uint32_t features)
    : frame_(frame), features_(features), bars_(std::make_unique<kit::CommandBars>(aui)) {}

ChartFrameCommandBars::~ChartFrameCommandBars() = default;

void ChartFrameCommandBars::Build() {
  ChartFrameModel& model = frame_.Model();
  if (auto bundle = kit::ResourceBundle::Current()) {
    bars_->Icons().Register(IconTable(), *bundle);
    // Every drawing tool's own icon.
    for (const DrawingToolEntry& tool : drawing_tool_table())
      bars_->Icons().Register(tool.icon, tool.command, *bundle);
  }
  bars_->SetCreateControl([this, &model](wxAuiToolBar& bar, const kit::ToolBarItem& item) -> wxControl* {
    if (item.id == kDataCycleBox) {
      cycle_ = new CDataCycleComboBox(
          &bar, kDataCycleBox, model.Lists().periodTexts,
          [&model](const std::string& source, const std::string& text) {
            model.OnEditBoxText(source, text);
          });
      if (const auto& provider = model.GetDataProvider()) cycle_->SetDataCycle(provider->GetDataCycle());
      return cycle_;
    }
    if (item.id == kSearchBox) {
      auto* search = new wxComboBox(&bar, kSearchBox, wxString(), wxDefaultPosition,
                                    bar.FromDIP(wxSize(130, -1)), wxArrayString(),
                                    wxTE_PROCESS_ENTER);
      search->Bind(wxEVT_TEXT_ENTER, [this, search](wxCommandEvent&) {
        const std::string code = search->GetValue().utf8_string();
        if (!code.empty()) frame_.Model().OnEditBoxText("StockSearch", code);
      });
      return search;
    }
    return nullptr;
  });
  bars_->SetCreatePopup([this](wxAuiToolBar&, const kit::ToolBarItem& item, kit::PopupButton& popup) {
    const int command = item.id;
    // The durations with the "Units" box: a popup of controls.
    if (command == kDurationPopup) {
      popup.SetControlPopup([this](kit::ControlPopup& controls) { FillDurations(controls); });
      return;
    }
    popup.SetBeforeShow([this, command](wxMenu& menu) {
      Clear(menu);
      FillPopup(command, menu);
    });
  });

  const std::uint32_t f = features_;
  const bool brokers = featured_brokers() && featured_brokers()() > 0;
  const auto leave_out = [](std::vector<int> ids) {
    return [ids = std::move(ids)](kit::ToolBarLayout& layout) {
      std::erase_if(layout.items, [&](const kit::ToolBarItem& item) {
        return item.kind != kit::ToolBarItem::Kind::Separator &&
               std::find(ids.begin(), ids.end(), item.id) != ids.end();
      });
      // A separator left before nothing, or before another, goes too.
      auto& items = layout.items;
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
  bars_->DockToolBars({{kTimeFrameBar, kStandardBar, kTemplateBar},
                       {kQuickLinksBar, kDrawingBar, kQuickSearchBar}});
}

void ChartFrameCommandBars::FillPopup(int command, wxMenu& menu) {
  ChartFrameModel& model = frame_.Model();
  const ChartOptionLists& lists = model.Lists();
  switch (command) {
    case kScalePopup: AppendList(menu, lists.scales->Items(), model.GetScaleCommand()); break;
    case kStatisticPopup:
      menu.Append(12244, "Statistic Info");
      menu.Append(12245, "Clip Statistic Info");
      break;
    case kAutoScalePopup:
      menu.Append(12044, "Auto Scale-X");
      menu.Append(12043, "Auto Scale-Y");
      menu.Append(12045, "Auto Scale-XY");
      break;
    case kChartStylePopup: AppendList(menu, lists.chartStyles->Items()); break;
    case kMorePopup: FillMore(menu); break;
    case kLayoutPopup:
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
      if (HasMailProgram()) menu.Append(kEmailImageEntry, "Email Image");
      break;
    case kWatchlistPopup: {
      using qv::channels::ChannelPtr;
      const ChannelPtr watchlists =
          qv::channels::ChannelRepository::instance().find_channel("WATCHLISTS.ALL");
      if (!watchlists) break;
      const std::size_t most =
          static_cast<std::size_t>(std::max(0, UserPrivileges::instance().GetMaxWatchlistEntries()));
      int i = 0;
      for (const ChannelPtr& list : *watchlists) {
        const bool full = list->contents().size() >= most;
        wxMenuItem* entry = menu.Append(kFirstWatchlist + i++,
                                        wxString::FromUTF8(list->caption() + (full ? " (Full)" : "")));
        entry->Enable(!full);
      }
      break;
    }
    case kRecentPopup: {
      const auto& codes = model.GetRecentCodes();
      for (std::size_t i = 1; i < codes.size(); ++i) {
        const Instrument instrument =
            CDataMediator::instance().instrument_engine().get_instrument(codes[i]);
        const std::string name = instrument.short_name.empty() ? codes[i] : instrument.short_name;
        menu.Append(kFirstRecentCode + static_cast<int>(i) - 1,
                    wxString::FromUTF8("&" + std::to_string(i) + "  " + name));
      }
      break;
    }
    default: break;
  }
}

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
  if (!saved.empty()) menu.AppendSeparator();
  for (const CItemInfo::Item& item : saved)
    menu.AppendCheckItem(item.id + shift, wxString::FromUTF8(item.name))->Check(item.name == current);
}

void ChartFrameCommandBars::FillDurations(kit::ControlPopup& popup) {
  ChartFrameModel& model = frame_.Model();
  // A separator between durations of different kinds, days first.
  std::int32_t kind = ChartDuration::kDays;
  const int current = model.Durations().FindId(model.GetDuration());
  for (const CDurationItemInfo::Item& item : model.Durations().Items()) {
    if (item.duration.kind != kind) popup.AddSeparator();
    kind = item.duration.kind;
    if (item.id == CDurationItemInfo::kUnitsId) {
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
  auto* weight = new wxMenu;
  weight->Append(12168, "Thin");
  weight->Append(12170, "Medium");
  weight->Append(12169, "Thick");
  menu.AppendSubMenu(weight, "Line Weight")->SetId(12233);
  menu.Append(12241, "Show/Hide Gridline");
  auto* themes = new wxMenu;
  AppendList(*themes, model.Lists().themes->Items(), model.GetThemeCommand());
  menu.AppendSubMenu(themes, "Theme");
  auto* cross = new wxMenu;
  cross->Append(12223, "Cross");
  cross->Append(12222, "Horizontal");
  cross->Append(12220, "Vertical");
  cross->Append(12221, "None");
  menu.AppendSubMenu(cross, "Cross-hair");
  const std::shared_ptr<DataProvider>& provider = model.GetDataProvider();
  if (features_ & kFeatureNews) {
    auto* news = new wxMenu;
    int i = 0;
    if (provider)
      for (const auto& [source, items] : provider->GetNews())
        news->Append(kFirstNewsSource + i++, wxString::FromUTF8(source));
    menu.AppendSubMenu(news, "Config News")->Enable(i > 0);
  }
  if (features_ & kFeatureTransactions) {
    auto* kinds = new wxMenu;
    int i = 0;
    if (provider)
      for (const auto& [kind, items] : provider->GetTransactions())
        kinds->Append(kFirstTransactionKind + i++, wxString::FromUTF8(TransactionKindName(kind)));
    menu.AppendSubMenu(kinds, "Config Transactions")->Enable(i > 0);
  }
  if (features_ & kFeaturePatterns) menu.Append(12232, "Config Patterns...");
}

std::vector<std::string> ChartFrameCommandBars::PopupEntries(int command) {
  std::vector<std::string> entries;
  if (kit::PopupButton* popup = bars_->GetPopup(command)) {
    popup->PrepareMenu();
    Describe(popup->menu(), "", entries);
  }
  return entries;
}

bool ChartFrameCommandBars::DropPopup(int command) { return bars_->DropPopup(command); }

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
    case 12160: frame_.ToggleOptionBar(); return true;
    case 57607:
    case kPrintImageEntry: frame_.PostFrameCommand(57607); return true;
    case 57603:
    case kSaveImageEntry: frame_.PostFrameCommand(57603); return true;
    case 12224: frame_.Ctrl().CopyToClipboard(); return true;
    case kFavourites: FavouritesDialog::Open(frame_); return true;
    case kPointerToolCommand: frame_.Chart().ResetMouseState(); return true;
    case kEraseToolCommand: frame_.Chart().BeginErase(); return true;
    case kEraseAllToolCommand: frame_.Chart().RemoveAllDrawingObjects(true); return true;
    case kUndoToolCommand: frame_.Chart().Undo(); return true;
    case kRedoToolCommand: frame_.Chart().Redo(); return true;
    default: break;
  }
  if (id >= kFirstDrawingToolCommand && id <= kLastDrawingToolCommand) {
    frame_.Chart().BeginDrawing(drawing_tool_key(id));
    return true;
  }
  if (id >= kFirstLayoutEntry && id < kFirstLayoutEntry + ChartFrameModel::kLayoutCommandCount) {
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
  if (id >= kFirstRecentCode && id < kFirstRecentCode + static_cast<int>(codes.size()) - 1) {
    const std::string code = codes[static_cast<std::size_t>(id - kFirstRecentCode + 1)];
    frame_.PickSymbol(code);
    return true;
  }
  return false;
}
