/*
 * Builds and refreshes a pop-up grid with one row per instrument code that a channel has just
 * reported. The entry function at the end looks among the open windows for one on the same channel
 * and hands it the new codes, or else makes a new window. A window sets up its grid and columns
 * first, then fills its model by querying each code in turn, and the grid follows the model as a
 * listener. The channel supplies the title and, if it is a Peloria channel, the result captions
 * and values. Toolbar commands go out through a shared hook with the focused row's code.
 */
#include "qv_orbisk/listviews/channel_trigger_info_dlg.h"

#include <algorithm>
#include <iterator>

#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/channels/channel_manager.h"
#include "qv_orbisk/channels/peloria_channel.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/listviews/alert_notice.h"
#include "qv_orbisk/listviews/instrument_list_view.h"
#include "qv_orbisk/session/alert_settings.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/widgets/report_items.h"

namespace qv2 {
namespace {

namespace T = trigger_rows;
using widget::kAlignCenter;
using widget::kAlignLeft;
using widget::kAlignRight;
using L = ListColumnSpec::Listed;

std::vector<ListColumnSpec> TriggerColumns() {
  auto price = ColumnItem<widget::CPriceHighlightItem>(3);
  std::vector<ListColumnSpec> columns = {
      {T::kCode, "Code", ColumnItem<widget::CTextRecordItem>(), 65, kAlignLeft, L::kAlways, false},
      {T::kName, "Name", ColumnItem<widget::CTextRecordItem>(), 100, kAlignLeft},
      {T::kLastValue, "Last Value", price, 80, kAlignRight},
      {T::kVolume, "Volume", ColumnItem<widget::CVolumnHighlightItem>(), 50, kAlignRight},
  };
  // Must hold at least T::kResultColumns names, since the loop below indexes it by that count. At
  // i = 2 the column gets id kFirstResult + 2 and the name "R3".
  static const char* const kResults[] = {"R1", "R2", "R3", "R4", "R5",
                                         "R6", "R7", "R8", "R9", "R10"};
  for (std::size_t i = 0; i < T::kResultColumns; ++i)
    columns.push_back({static_cast<int>(T::kFirstResult + i), kResults[i], price, 70, kAlignRight,
                       L::kNever, false});
  columns.push_back({T::kLastTraded, "Last Traded Time",
                     ColumnItem<widget::CTimeRecordItem>(std::string("%H:%M:%S %d/%m/%y")), 120,
                     kAlignCenter});
  return columns;
}

}  // namespace

CChannelTriggerInfoDlg::CChannelTriggerInfoDlg(std::string channel_code,
                                               std::vector<std::string> codes)
    : model_(T::kCellCount), channel_code_(std::move(channel_code)), codes_(std::move(codes)) {}

// grid_ is declared after model_ and so destroyed before it; unhooking here keeps the model from
// holding a pointer to a dead grid.
CChannelTriggerInfoDlg::~CChannelTriggerInfoDlg() { model_.remove_listener(&grid_); }

bool CChannelTriggerInfoDlg::Create() {
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadDialog(*this, nullptr, kResource)) return false;
  Centre();
  const AlertSettings settings = ReadAlertSettings();
  // The true result still means success here, so a caller has to ask IsClosing() as well. The flag
  // also stops a later result for this channel from reusing the window.
  if (!AnnounceAlert(*this, settings)) {
    // Alerts are off: the window goes at once, having shown nothing.
    closing_ = true;
    return true;
  }
  // An unknown channel is no failure: the title stays as loaded, and FillRows leaves the grid
  // empty.
  const auto channel = qv::channels::ChannelRepository::instance().find_channel(channel_code_);
  if (channel) SetTitle(wxString::FromUTF8(channel->caption()));
  if (!PutGridInPlaceholder(kGridPlaceholder, grid_)) return false;
  SetupColumns();
  FillRows();
  CreateToolBar();
  Layout();
  probe_ = AddRoadProbe({"channel-trigger", [] { return true; },
                         [this] {
                           return "channel trigger " + channel_code_ + ": " +
                                  std::to_string(model_.row_count()) + " rows";
                         },
                         this});
  return true;
}

void CChannelTriggerInfoDlg::SetupColumns() {
  if (kit::ReportControl* control = grid_.GetControl()) control->SetFitIntoView(false);
  // The result columns are marked kNever, so this test turns them down at set-up; FillRows deals
  // with them once the captions are known.
  AddListColumns(grid_, TriggerColumns(), [](L listed) { return listed != L::kNever; });
  grid_.SetKeepSelection(true);
  // Removing first keeps the grid registered once if set-up runs again. It must be listening
  // before FillRows inserts rows.
  model_.remove_listener(&grid_);
  model_.add_listener(&grid_);
}

// Only appends, so a refresh has to clear the model first.
void CChannelTriggerInfoDlg::FillRows() {
  const auto channel = qv::channels::ChannelRepository::instance().find_channel(channel_code_);
  if (!channel) return;
  qv::channels::PeloriaChannel::EntryMap entries;
  // For another kind of channel the cast gives null: entries stays empty and the rows are built
  // without result values.
  if (auto scan = std::dynamic_pointer_cast<qv::channels::PeloriaChannel>(channel)) {
    const std::vector<std::string> captions = T::ResultCaptions(scan->get_fields());
    if (kit::ReportControl* control = grid_.GetControl()) {
      for (std::size_t i = 0; i < captions.size(); ++i)
        NameResultColumn(*control, T::kFirstResult + static_cast<int>(i), &captions[i]);
    }
    // Held in a local map because the rows below take pointers into it while the pump dispatches
    // messages between queries.
    entries = scan->get_entry_map();
  }
  auto& instruments = CDataMediator::instance().instrument_engine();
  for (const std::string& code : codes_) {
    const Instrument record = instruments.get_instrument(code);
    std::string error;
    // The pump goes on dispatching the program's messages while it waits.
    const qv::RecordsPtr reply =
        data_module::QueryPump::instance().pump_sync_run(T::TriggerRowQuery(code), &error);
    if (!error.empty()) continue;  // this code's row is dropped; the others go on
    const auto values = entries.find(code);
    // Inserting at the row count appends, so rows keep the order of codes_ without gaps: if the
    // second of three codes fails, the third becomes row 1.
    model_.insert_row(model_.row_count(),
                      T::BuildTriggerRow(code, record.short_name, record.lot_unit, reply.get(),
                                         values == entries.end() ? nullptr : &values->second));
  }
}

void CChannelTriggerInfoDlg::CreateToolBar() {
  const bool scripts = UserPrivileges::instance().HasCustomScriptPrivilege();
  // The privilege is read once, when the toolbar is made; the filter refuses 3062 alone, and only
  // without that privilege.
  toolbar_ = AddInstrumentToolBar(*this, {std::begin(kToolCommands), std::end(kToolCommands)},
                                  [scripts](int id) { return id != 3062 || scripts; });
  for (int id : kCommands)
    Bind(
        wxEVT_TOOL, [this, id](wxCommandEvent&) { OnInstrumentCommand(id); }, id);
}

void CChannelTriggerInfoDlg::OnInstrumentCommand(int id) {
  if (std::find(std::begin(kCommands), std::end(kCommands), id) == std::end(kCommands)) return;
  const int focused = grid_.GetFocusedRowIndex();
  // With three rows, a focus of 0 to 2 passes, while -1 or 3 ends the call.
  if (focused < 0 || static_cast<std::size_t>(focused) >= model_.row_count()) return;
  // The code comes from the row's own cell, not from codes_, because dropped codes make the two
  // indexes differ.
  const CodeDeque codes{
      widget::cell_value_as_text(model_.get_row(static_cast<std::size_t>(focused))[T::kCode])};
  if (const auto& hook = GetInstrumentViewHooks().execute_command) hook(id, codes);
}

bool CChannelTriggerInfoDlg::ShowNewResults(std::vector<std::string> codes) {
  // Switched off since the window opened: the window stays as it is.
  const AlertSettings settings = ReadAlertSettings();
  // Tested before codes_ or the model is touched, so the old rows survive a refusal.
  if (!settings.enable_alert) return false;
  AnnounceAlert(*this, settings);
  codes_ = std::move(codes);
  // FillRows reads codes_ and appends, so the new codes must be in place and the old rows gone
  // before it runs.
  model_.clear();
  FillRows();
  Raise();
  return true;
}

CChannelTriggerInfoDlg* show_channel_trigger_info_dialog(std::string channel_code,
                                                         std::vector<std::string> codes) {
  // One window a channel: a scan's results come again every half minute
  // while its view is open, and windows piling up would hide each other.
  for (wxWindow* window : wxTopLevelWindows) {
    // The list holds the program's other top-level windows too; the cast gives null for those and
    // they are passed over.
    auto* open = dynamic_cast<CChannelTriggerInfoDlg*>(window);
    if (open == nullptr || open->IsClosing() || open->IsBeingDeleted() ||
        open->GetChannelCode() != channel_code)
      continue;
    // A refusal returns null at once and does not fall through to make a second window for the
    // channel.
    return open->ShowNewResults(std::move(codes)) ? open : nullptr;
  }
  return ShowAlertWindow(new CChannelTriggerInfoDlg(std::move(channel_code), std::move(codes)));
}

}  // namespace qv2
