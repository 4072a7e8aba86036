/*
 * Drives the running program as a user would and reports what its windows show. Each step object
 * is polled: a call does at most a small piece of work, keeps its place in the object and returns
 * a state, and a failed state leaves its reason in the problem text. Actions that may open a modal
 * window are mostly queued on the event loop, so the polling goes on inside the modal loop. A
 * probe serial taken just before an action goes into the later probe lookup, to tell the window
 * the action opened from earlier ones. Pictures are taken a tick after a forced repaint.
 */
#include "qv_orbisk/road/road_run.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <vector>

#include <wx/app.h>
#include <wx/aui/framemanager.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <sstream>

#include "kit/wx/aui_docking_pane_manager.h"
#include "kit/wx/colour_picker.h"
#include "kit/wx/command_bars.h"
#include "kit/wx/cut_texts.h"
#include "kit/wx/mdi_tab_host.h"
#include "kit/wx/report_control.h"
#include "kit/wx/screen_picture.h"
#include "kit/wx/shortcut_bar.h"
#include "qv_orbisk/chart/canvas/chart_theme.h"
#include "qv_orbisk/chart/canvas/formula_panel.h"
#include "qv_orbisk/chart/canvas/pane_painter.h"
#include "qv_orbisk/chart/drawing/drawing_tool_table.h"
#include "qv_orbisk/chart/marks/candle_stick_pattern_manager.h"
#include "qv_orbisk/chart/ui/chart_frame_command_bars.h"
#include "qv_orbisk/chart/ui/chart_pop_outs.h"
#include "qv_orbisk/chart/ui/chart_pro_frame.h"
#include "qv_orbisk/chart/ui/chart_window_ctrl.h"
#include "qv_orbisk/chart/ui/check_box_report_list.h"
#include "qv_orbisk/chart/ui/linked_chart_frames.h"
#include "qv_orbisk/chart/ui/news_frame.h"
#include "qv_orbisk/chart/ui/pattern_dialog.h"
#include "qv_orbisk/chart/ui/symbol_list_task_panel.h"
#include "qv_orbisk/common/ole_date.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/market_time.h"
#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/formula/formula_data.h"
#include "qv_orbisk/formula/script_formula.h"
#include "qv_orbisk/listviews/channel_list_view.h"
#include "qv_orbisk/listviews/instrument_menu_popup.h"
#include "qv_orbisk/options/login_options_page.h"
#include "qv_orbisk/session/user_options.h"
#include "qv_orbisk/trading/trade_system_manager.h"
#include "qv_orbisk/widgets/cell_value.h"
#include "qv_orbisk/widgets/report_header_menu.h"
#include "qv_orbisk/widgets/ui/counter_search_combo.h"
#include "qv_orbisk/widgets/ui/header_menu_popup.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"
#include "qv_orbisk/widgets/ui/report_header_handler.h"

namespace {

// A positive whole number from the environment: `fallback` when unset, 0
// (and `problem` saying why) when the value is something else.
long env_count(const char* name, long fallback, std::string& problem) {
  const char* value = std::getenv(name);
  // A variable that is set but empty counts as unset and gives the fallback, so a script can blank
  // a setting without removing it.
  if (!value || !*value) return fallback;
  const std::string text(value);
  // The length and digit tests come before std::stol, so it cannot throw here: at most nine digits
  // means at most 999999999, which fits a 32-bit long and the int the callers cast to. "12a" and
  // "-5" fail the digit test, and "0" fails the last one.
  if (text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos ||
      std::stol(text) <= 0) {
    // The text is assigned, not appended, and a good value leaves it alone. After a series of
    // reads any bad variable is therefore still known, and when several are bad the last one read
    // is named.
    problem = std::string(name) + ": not a positive whole number: " + text;
    return 0;
  }
  return std::stol(text);
}

// The item of the menu or its sub-menus with the id.
wxMenuItem* find_item(wxMenu& menu, int id) {
  // Depth first, in menu order. An entry that opens a sub-menu is not returned even when its own
  // id matches, because it cannot be picked as a command; its sub-menu is searched instead.
  for (wxMenuItem* item : menu.GetMenuItems()) {
    if (item->GetId() == id && !item->IsSubMenu()) return item;
    if (wxMenu* sub = item->GetSubMenu())
      if (wxMenuItem* found = find_item(*sub, id)) return found;
  }
  return nullptr;
}

}  // namespace

// The picture is cut from the screen at the window's rectangle, so whatever lies over the window
// is in it too. Callers raise and repaint the window a tick earlier for that reason.
void save_window_picture(wxWindow& window, const std::string& file) {
  save_window_picture_of_area(window.GetScreenRect(), file);
}

void save_road_picture_in(const std::string& dir, const wxRect& area, const std::string& name) {
  // An empty directory turns pictures off for the run, which lets callers ask for one without
  // testing first.
  if (dir.empty()) return;
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  const std::string file = dir + "/" + name;
  save_window_picture_of_area(area, file);
  std::cout << "picture " << file << std::endl;
  // A second copy goes into a "screenshots" directory beside dir: for "out/road" that is
  // "out/screenshots". The parent is worked out from the path text, so dir must come without a
  // trailing slash, or the copy would land inside it. Errors of creating and copying are dropped,
  // so a failed copy does not stop the run, and a picture of the same name is replaced.
  const std::filesystem::path shots = std::filesystem::path(dir).parent_path() / "screenshots";
  std::filesystem::create_directories(shots, ignored);
  std::filesystem::copy_file(file, shots / name, std::filesystem::copy_options::overwrite_existing,
                             ignored);
}

void save_window_picture_of_area(const wxRect& area, const std::string& file) {
  kit::SaveScreenArea(area, file);
  // What the picture shows cut, window by window, for the reader of the run.
  for (wxWindow* top : wxTopLevelWindows) {
    // Windows that are hidden or lie wholly outside the area cannot show in the picture, so their
    // cut texts would only mislead the reader of the output.
    if (!top || !top->IsShownOnScreen() || !top->GetScreenRect().Intersects(area)) continue;
    const std::vector<kit::CutText> cut = kit::FindCutTexts(*top);
    if (!cut.empty())
      std::cout << "cut texts in " << std::filesystem::path(file).filename().string() << ": "
                << kit::DescribeCutTexts(cut) << std::endl;
  }
}

// Answers whether a window that came up unprompted has painted something. The result sticks: once
// a face that is not all black was read, later calls return at once without reading the screen
// again.
RoadFaceWatch::State RoadFaceWatch::Check(wxWindow& top, const std::string& name) {
  constexpr auto kLimit = std::chrono::seconds(5);
  if (shown_) return State::kShown;
  const auto now = std::chrono::steady_clock::now();
  // A default time point means the watch has not begun. The five seconds therefore run from the
  // first call, not from the construction of the object.
  if (since_ == std::chrono::steady_clock::time_point{}) since_ = now;
  // The face is read before the time limit is looked at, so a window that painted late still
  // passes if the first call after the limit finds it painted.
  if (!kit::ShowsOnlyBlack(kit::ReadClientArea(top))) {
    shown_ = true;
    return State::kShown;
  }
  if (now - since_ < kLimit) return State::kWaiting;
  problem_ = "the window \"" + name + "\" popped up but its face stayed black for " +
             std::to_string(kLimit.count()) + " s";
  return State::kFailed;
}

// The probe serial is drawn here and not in Step, so the object has to exist before the login
// sheet opens. The waiting time starts here as well.
RoadLoginPage::RoadLoginPage(std::string user, std::string password, std::string picture,
                             std::chrono::seconds limit)
    : user_(std::move(user)),
      password_(std::move(password)),
      picture_(std::move(picture)),
      serial_(qv2::NextRoadProbeSerial()),
      started_(std::chrono::steady_clock::now()),
      limit_(limit) {}

// Works over several calls: wait for the sheet, fill in the fields and repaint, picture the login
// page and turn to the markets page, then picture that and press OK. The time limit covers only
// the wait for the sheet to be ready; once it is, a call either moves on or fails.
RoadLoginPage::State RoadLoginPage::Step() {
  const qv2::RoadProbe* probe = qv2::FindRoadProbe(serial_, "options");
  if (!probe || !probe->ready || !probe->ready() || !probe->window) {
    if (std::chrono::steady_clock::now() - started_ <= limit_) return State::kWaiting;
    problem_ = "the login page did not show within " + std::to_string(limit_.count()) + " s";
    return State::kFailed;
  }
  wxWindow* sheet = wxGetTopLevelParent(probe->window);
  // The lookup runs from the top-level sheet because the OK button need not be inside the probed
  // page. A failed cast and a missing control both give null, so the one test below catches a
  // sheet of the wrong kind as well as an absent field.
  auto* user = dynamic_cast<wxTextCtrl*>(sheet->FindWindow(qv2::CUserOptions::kUserId));
  auto* password = dynamic_cast<wxTextCtrl*>(sheet->FindWindow(qv2::CUserOptions::kPassword));
  auto* automatic = dynamic_cast<wxCheckBox*>(sheet->FindWindow(qv2::CUserOptions::kAutoConnect));
  auto* ok = dynamic_cast<wxButton*>(sheet->FindWindow(wxID_OK));
  if (!user || !password || !automatic || !ok) {
    problem_ = "the sheet that opened has no login page";
    return State::kFailed;
  }
  if (!repainted_) {
    // Typed as the user types them; the picture a tick after the repaint.
    user->SetValue(wxString::FromUTF8(user_));
    password->SetValue(wxString::FromUTF8(password_));
    automatic->SetValue(true);
    // wxCheckBox::SetValue sends no event, so the handlers that react to a tick would not hear of
    // it. The event is built by hand with the box as its source and 1 as the checked state.
    wxCommandEvent tick(wxEVT_CHECKBOX, automatic->GetId());
    tick.SetEventObject(automatic);
    tick.SetInt(1);
    automatic->ProcessWindowEvent(tick);
    repainted_ = true;
    sheet->Raise();
    sheet->Refresh();
    sheet->Update();
    return State::kWaiting;
  }
  // The flag is set before anything else, so this branch runs once. If the probe cannot turn to
  // the markets page, control falls through to the report and OK in the same call, and no second
  // picture is made.
  if (!markets_looked_at_) {
    markets_looked_at_ = true;
    if (!picture_.empty()) save_window_picture(*sheet, picture_);
    // A new user looks at the markets page the first login offers too; its
    // picture a tick after the repaint.
    if (probe->command && probe->command(qv2::options_page::kMarket)) {
      sheet->Refresh();
      sheet->Update();
      return State::kWaiting;
    }
  } else if (!picture_.empty()) {
    // "login.png" becomes "login-markets.png", while a name without that ending just gets the
    // suffix: "login" becomes "login-markets". The length test keeps a bare ".png" from turning
    // into a name that starts with the suffix.
    const std::string markets = picture_.size() > 4 && picture_.ends_with(".png")
                                    ? picture_.substr(0, picture_.size() - 4) + "-markets.png"
                                    : picture_ + "-markets";
    save_window_picture(*sheet, markets);
  }
  // The report is read before OK is queued, because the sheet and its probe may be gone once the
  // click has been handled.
  std::cout << probe->report() << std::endl;
  // OK from the loop, not from inside this step: it ends the modal sheet.
  sheet->CallAfter([ok] {
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(ok);
    ok->ProcessWindowEvent(click);
  });
  return State::kAnswered;
}

// There are two kinds of empty result. With a problem text the settings are wrong; without one,
// nothing was asked for and the run has no command step. The caller must pass an empty problem,
// since leftover text would be taken for a failed read here.
std::optional<RoadCommandStep::Request> RoadCommandStep::FromEnvironment(std::string& problem) {
  Request request;
  request.command = static_cast<int>(env_count("QV_SMOKE_COMMAND", 0, problem));
  request.row_command = static_cast<int>(env_count("QV_SMOKE_ROW_COMMAND", 0, problem));
  request.rows = static_cast<int>(env_count("QV_SMOKE_ROWS", 1, problem));
  request.limit = std::chrono::seconds(env_count("QV_SMOKE_WINDOW_WAIT", 60, problem));
  request.window_command = static_cast<int>(env_count("QV_SMOKE_WINDOW_COMMAND", 0, problem));
  request.header_command = static_cast<int>(env_count("QV_SMOKE_HEADER_COMMAND", 0, problem));
  request.cell_click = static_cast<int>(env_count("QV_SMOKE_CELL_CLICK", 0, problem));
  if (const char* code = std::getenv("QV_SMOKE_ROW_CODE")) request.row_code = code;
  if (const char* trade = std::getenv("QV_SMOKE_TRADE_REQUEST"))
    request.trade_request = *trade == '1';
  if (const char* name = std::getenv("QV_SMOKE_RESTORED_PROBE")) request.restored = name;
  if (const char* text = std::getenv("QV_SMOKE_RESTORED_REPORT")) request.restored_report = text;
  request.button = static_cast<int>(env_count("QV_SMOKE_BUTTON", 0, problem));
  if (const char* name = std::getenv("QV_SMOKE_WINDOW")) request.window = name;
  request.tab_command = static_cast<int>(env_count("QV_SMOKE_TAB_COMMAND", 0, problem));
  request.list_command = static_cast<int>(env_count("QV_SMOKE_LIST_COMMAND", 0, problem));
  if (const char* accept = std::getenv("QV_SMOKE_ACCEPT"))
    request.accept = std::string(accept) == "1";
  if (const char* text = std::getenv("QV_SMOKE_TYPE")) request.type_text = text;
  request.repeat = static_cast<int>(env_count("QV_SMOKE_REPEAT", 1, problem));
  // All variables are read before the first test of the problem, so a bad number is reported ahead
  // of a bad combination. That matters because a bad number reads as 0, which the rules below
  // would take for "not asked for".
  if (!problem.empty()) return std::nullopt;
  if (request.repeat > 1 && request.window_command == 0) {
    problem = "QV_SMOKE_REPEAT: a window command is what is sent again";
    return std::nullopt;
  }
  if (request.button != 0 && request.command == 0) {
    problem = "QV_SMOKE_BUTTON: a button is pressed in the window of a main-frame command only";
    return std::nullopt;
  }
  // The window name filters the probe lookup after a command, so without a main-frame or row
  // command there would be nothing for it to choose from.
  if (!request.window.empty() && request.command == 0 && request.row_command == 0) {
    problem = "QV_SMOKE_WINDOW: a window is chosen among those a command opens";
    return std::nullopt;
  }
  if (!request.restored.empty() &&
      (request.command != 0 || request.row_command != 0 || request.trade_request)) {
    problem = "QV_SMOKE_RESTORED_PROBE: a restored window is waited for without a command";
    return std::nullopt;
  }
  if (!request.restored_report.empty() && request.restored.empty()) {
    problem = "QV_SMOKE_RESTORED_REPORT: a report chooses among the restored windows of a name";
    return std::nullopt;
  }
  // A restored window needs none of the rules that follow, because Send returns before it looks at
  // any command. A window command, typing and OK still apply to it, as Check handles those once
  // the window is ready.
  if (!request.restored.empty()) return request;
  if (request.trade_request && (request.command != 0 || request.row_command != 0)) {
    problem = "a road run sends a command or makes the trade-hub request, not both";
    return std::nullopt;
  }
  if (request.trade_request) return request;
  if (request.cell_click != 0 && (request.command != 0 || request.row_command != 0 ||
                                  request.tab_command != 0 || request.header_command != 0)) {
    problem = "QV_SMOKE_CELL_CLICK: a cell is clicked in place of a command";
    return std::nullopt;
  }
  // Each term is a bool counted as 0 or 1. A tab command with a main-frame command adds up to 2
  // and is refused. A main-frame and a row command share one term, so that pair gives 1 here and
  // gets its own message from the next test.
  if ((request.tab_command != 0) + (request.header_command != 0) + (request.list_command != 0) +
          (request.command != 0 || request.row_command != 0) >
      1) {
    problem = "a road run sends one command: a main-frame, a row, a tab or a header command";
    return std::nullopt;
  }
  if (request.command != 0 && request.row_command != 0) {
    problem = "a road run sends a main-frame command or a row command, not both";
    return std::nullopt;
  }
  if (!request.row_code.empty() && request.row_command == 0) {
    problem = "QV_SMOKE_ROW_CODE: a row is chosen for a row command only";
    return std::nullopt;
  }
  // Nothing to send is a normal outcome and leaves the problem empty. Only a window command
  // without something to open its window is reported.
  if (request.command == 0 && request.row_command == 0 && request.tab_command == 0 &&
      request.header_command == 0 && request.cell_click == 0 && request.list_command == 0) {
    if (request.window_command != 0)
      problem = "QV_SMOKE_WINDOW_COMMAND: a window command goes to a window a command opened";
    return std::nullopt;
  }
  return request;
}

// Returns why the action could not be sent, or an empty text once it was sent or queued. A queued
// list or tab command that turns out to be refused later can only write to the error stream; the
// run then sees it as the time limit in Check running out.
std::string RoadCommandStep::Send(wxWindow& frame, qv2::CChannelListView* list) {
  sent_ = std::chrono::steady_clock::now();
  // The restored window may have added its probe before the run looked.
  if (!request_.restored.empty()) return {};
  // Drawn before the branches below act, so a window opened at once, inside the sending itself, is
  // already newer than the serial.
  serial_ = qv2::NextRoadProbeSerial();
  if (request_.row_command != 0) {
    if (!list)
      return "the row command " + std::to_string(request_.row_command) + " needs an open list";
    return SendRowCommand(*list);
  }
  if (request_.tab_command != 0) {
    if (!list)
      return "the tab command " + std::to_string(request_.tab_command) + " needs an open list";
    return SendTabCommand(*list);
  }
  if (request_.list_command != 0) {
    if (!list)
      return "the list command " + std::to_string(request_.list_command) + " needs an open list";
    // From the event loop, as a click on the button: what it opens may be modal.
    const int id = request_.list_command;
    list->CallAfter([list, id] {
      if (!list->OnCommand(id))
        std::cerr << "road run: the list takes no command " << id << std::endl;
    });
    return {};
  }
  if (request_.header_command != 0) {
    if (!list)
      return "the header command " + std::to_string(request_.header_command) +
             " needs an open list";
    return SendHeaderCommand(*list);
  }
  if (request_.cell_click != 0) {
    if (!list) return "the cell click needs an open list";
    return SendCellClick(*list);
  }
  if (request_.trade_request) {
    // Later, from the event loop: the request runs the modal login dialog,
    // and the run keeps watching from inside its loop.
    frame.CallAfter([] { trading::CTradeSystemManager::instance().RequestAccountList(); });
    return {};
  }
  // A user cannot send what the menu or toolbar shows disabled.
  wxUpdateUIEvent state(request_.command);
  state.SetEventObject(&frame);
  frame.GetEventHandler()->ProcessEvent(state);
  // GetSetEnabled tells whether a handler gave an opinion at all. A command that no handler
  // updates passes this test and is left to ProcessEvent below, which reports when nothing answers
  // it.
  if (state.GetSetEnabled() && !state.GetEnabled())
    return "the command " + std::to_string(request_.command) + " is disabled";
  // A checked toggle shows its window already (the News pane of the default
  // layout): the user closes it and opens it again, so that the window the
  // run pictures is the one the command opened.
  const int sends = state.GetSetChecked() && state.GetChecked() ? 2 : 1;
  for (int i = 0; i < sends; ++i) {
    wxCommandEvent command(wxEVT_MENU, request_.command);
    command.SetEventObject(&frame);
    if (!frame.GetEventHandler()->ProcessEvent(command))
      return "nothing answers the command " + std::to_string(request_.command);
  }
  return {};
}

// Plays the whole gesture in one call: select the rows, install a chooser that answers the context
// menu, send the right click, put the old chooser back. The click is processed synchronously, so
// the outcome is known when ProcessEvent returns.
std::string RoadCommandStep::SendRowCommand(qv2::CChannelListView& list) {
  kit::ReportControl* control = list.GetReport().GetControl();
  const int rows = request_.rows;
  // Checked for a row picked by code as well. With the default of one row it also guarantees that
  // row 0, the one clicked when no code is given, exists.
  if (!control || control->GetRowCount() < rows)
    return "the list has fewer than " + std::to_string(rows) + " rows";
  std::vector<int> first;
  int clicked = 0;
  if (!request_.row_code.empty()) {
    // The row the user finds the instrument on.
    clicked = -1;
    std::string shown_codes;
    for (int row = 0; row < control->GetRowCount() && clicked < 0; ++row) {
      // Rows that yield no code are passed over. The codes seen on the way are kept for the
      // failure text, which then tells a wrong code from a list that is filled with something
      // else.
      const auto codes = list.GetCodesOfRows({row});
      if (codes.empty()) continue;
      if (codes.front() == request_.row_code) clicked = row;
      shown_codes += (shown_codes.empty() ? "" : " ") + codes.front();
    }
    if (clicked < 0)
      return "no row of the list shows " + request_.row_code + " (it shows " + shown_codes + ")";
    first.push_back(clicked);
  } else {
    for (int row = 0; row < rows; ++row) first.push_back(row);
  }
  control->SelectRows(first);
  // The menu the right click shows is answered with the command's item, as
  // the user would pick it; a command the menu lacks or disables is refused.
  std::string refused;
  bool shown = false;
  const int wanted = request_.row_command;
  // The chooser captures local variables by reference, which is sound only because it is taken out
  // again before this method returns. Any new return between here and the restoring call would
  // leave it pointing at a dead stack frame.
  const qv2::InstrumentMenuChooser previous =
      qv2::SetInstrumentMenuChooser([&](wxWindow&, wxMenu& menu) {
        shown = true;
        // A command past the toolkit's ids (a template's) has an item id of its own.
        const int item_id = qv2::InstrumentMenuItemOf(wanted);
        wxMenuItem* item = item_id ? find_item(menu, item_id) : nullptr;
        if (!item)
          refused = "the context menu has no command " + std::to_string(wanted);
        else if (!item->IsEnabled())
          refused = "the context menu's command " + std::to_string(wanted) + " is disabled";
        // The item's id answers the menu as if it had been picked. After a refusal 0 is returned
        // instead, the same value that stands for a command without an item, so no command is
        // named.
        return refused.empty() ? item_id : 0;
      });
  // A right click on the chosen row's second column, as the pointer gives it.
  control->EnsureVisible(clicked);
  // The row is scrolled into view first because the rectangle depends on the scroll position.
  // GetColumn takes a position and gives the column's item, which is what GetCellRect wants. A
  // cell at (60, 40) that is 20 high is clicked at (64, 50).
  const wxRect cell = control->GetCellRect(clicked, control->GetColumn(1)->item);
  wxWindow* body = control->GetBody();
  wxMouseEvent click(wxEVT_RIGHT_DOWN);
  click.SetPosition(cell.GetPosition() + wxPoint(4, cell.height / 2));
  click.SetEventObject(body);
  body->GetEventHandler()->ProcessEvent(click);
  // Both flags are final here, since the click was handled inside ProcessEvent. Restoring comes
  // before the returns below, so each way out leaves the earlier chooser in place.
  qv2::SetInstrumentMenuChooser(previous);
  if (!refused.empty()) return refused;
  if (!shown) return "a right click on the list's first row showed no menu";
  return {};
}

// Presses a button in a window the command opened, then makes the step start over for whatever the
// button opens. Returns why it could not, or an empty text.
std::string RoadCommandStep::PressButton(wxWindow& top) {
  wxWindow* button = top.FindWindow(request_.button);
  // Walks from the button up to the window and selects the page at every level where the parent is
  // a book control, so a button on a page inside another page comes into view too.
  if (!button) return "no button " + std::to_string(request_.button) + " in the window";
  // The user first shows the page the button is on.
  for (wxWindow* child = button; child && child != &top; child = child->GetParent()) {
    auto* book = dynamic_cast<wxBookCtrlBase*>(child->GetParent());
    if (!book) continue;
    const int page = book->FindPage(child);
    if (page != wxNOT_FOUND) book->SetSelection(static_cast<std::size_t>(page));
  }
  // A new serial and a new start time make Check wait for the button's window with a full time
  // limit of its own. Clearing the repaint flag makes that window go through raising and
  // repainting again, and the pressed flag keeps the button from being pressed a second time.
  serial_ = qv2::NextRoadProbeSerial();
  sent_ = std::chrono::steady_clock::now();
  repainted_ = false;
  pressed_ = true;
  // The click runs later from the event loop, when the window may already have been closed; the
  // weak reference then reads as null and the click is dropped.
  wxWeakRef<wxWindow> target(button);
  wxTheApp->CallAfter([target] {
    if (!target) return;
    wxCommandEvent click(wxEVT_BUTTON, target->GetId());
    click.SetEventObject(target.get());
    target->GetEventHandler()->ProcessEvent(click);
  });
  return {};
}

namespace {

// The item of the list's first shown column: the header the user clicks.
int first_shown_column(const kit::ReportControl& control) {
  // Goes by position but returns the column's item, the number that the header menu and the cell
  // lookups take. -1 means that every column is hidden or there are none.
  for (int i = 0; i < control.GetColumnCount(); ++i)
    if (control.GetColumn(i)->visible) return control.GetColumn(i)->item;
  return -1;
}

const widget::MenuEntry* find_entry(const std::vector<widget::MenuEntry>& entries, int id) {
  for (const widget::MenuEntry& entry : entries) {
    if (entry.id == id) return &entry;
    if (const widget::MenuEntry* found = find_entry(entry.submenu, id)) return found;
  }
  return nullptr;
}

void collect_views(const std::vector<widget::MenuEntry>& entries, std::vector<std::string>& names) {
  for (const widget::MenuEntry& entry : entries) {
    // Views are told from the other header commands by their id alone: everything from kFirstView
    // up counts as one. An entry's own name is added before those of its sub-menu, so the order is
    // that of the menu as read from top to bottom.
    if (entry.id >= widget::header_command::kFirstView) names.push_back(entry.text);
    collect_views(entry.submenu, names);
  }
}

}  // namespace

std::string describe_header_views(qv2::CChannelListView& list) {
  const kit::ReportControl* control = list.GetReport().GetControl();
  // A list without a control or without a visible column has no header menu. The line then ends
  // after "header views:" with no names, which keeps the output the same shape for whoever
  // compares runs.
  const int item = control ? first_shown_column(*control) : -1;
  std::vector<std::string> names;
  if (item >= 0) collect_views(list.GetReport().GetHeaderHandler().BuildMenu(item), names);
  std::string line = "header views:";
  for (std::size_t i = 0; i < names.size(); ++i) line += (i ? ", " : " ") + names[i];
  return line;
}

// No click is made here. The header handler is asked for the menu it would show on the first
// visible column, the wanted entry is looked up in it, and the command is then run on the handler
// from the event loop.
std::string RoadCommandStep::SendHeaderCommand(qv2::CChannelListView& list) {
  const kit::ReportControl* control = list.GetReport().GetControl();
  const int item = control ? first_shown_column(*control) : -1;
  if (item < 0) return "the list shows no column header to right-click";
  widget::ReportHeaderHandler& header = list.GetReport().GetHeaderHandler();
  const widget::MenuEntry* entry = find_entry(header.BuildMenu(item), request_.header_command);
  if (!entry || !entry->enabled)
    return "the header menu has no enabled command " + std::to_string(request_.header_command);
  // The user's pick from the menu; what it opens is modal, so from the loop.
  const int wanted = request_.header_command;
  // The queued call holds the header handler by plain reference. The handler is reached through
  // the list, so the weak reference to the list window is what tells whether it may still be used.
  wxWeakRef<wxWindow> window(&list);
  list.CallAfter([window, &header, item, wanted] {
    if (window) header.RunCommand(item, wanted);
  });
  return {};
}

// Finds the first row that holds data, finds the column by its item, brings the cell into view in
// both directions and queues a left click on its middle. Each thing that is missing gives its own
// message, so a hidden column is told from an absent one.
std::string RoadCommandStep::SendCellClick(qv2::CChannelListView& list) {
  kit::ReportControl* control = list.GetReport().GetControl();
  if (!control) return "the list has no rows to click";
  const int item = request_.cell_click;
  int row = -1;
  // Group headings and rows without a record are passed over, because a click there would not be a
  // click on an instrument's cell.
  for (int r = 0; r < control->GetRowCount() && row < 0; ++r)
    if (!control->IsGroupByRow(r) && control->GetRowRecord(r)) row = r;
  if (row < 0) return "the list has no row to click";
  const kit::ReportColumnInfo* column = nullptr;
  for (int i = 0; i < control->GetColumnCount() && !column; ++i)
    if (control->GetColumn(i)->item == item) column = control->GetColumn(i);
  if (!column) return "the list has no column of item " + std::to_string(item);
  if (!column->visible) return "the list hides its column of item " + std::to_string(item);
  control->EnsureVisible(row);
  // The user scrolls sideways until the cell is in view.
  wxWindow* body = control->GetBody();
  const int width = body->GetClientSize().GetWidth();
  wxRect cell = control->GetCellRect(row, item);
  // Columns are scrolled off on the left one at a time until the cell's right edge is inside. In a
  // body 400 wide, a cell ending at 520 ends at 370 once a first column 150 wide is gone, and the
  // loop stops. It also stops when the cell turns empty or the columns run out; the test below
  // then refuses the click.
  for (int left = 1;
       !cell.IsEmpty() && cell.GetRight() >= width && left < control->GetColumnCount(); ++left) {
    control->SetLeftColumn(left);
    cell = control->GetCellRect(row, item);
  }
  if (cell.IsEmpty() || cell.GetRight() >= width)
    return "the list shows no cell of item " + std::to_string(item) + " to click";
  // A left click in the middle of the cell, as the pointer gives it; what it
  // opens may be modal, so from the event loop.
  const wxPoint at(cell.x + cell.width / 2, cell.y + cell.height / 2);
  wxWeakRef<wxWindow> target(body);
  body->CallAfter([target, at] {
    // The press and the release are separate events, and the body is checked before each one,
    // because handling the press may already have destroyed it. The left-down state is true for
    // the press only, as it is with a real pointer.
    for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
      if (!target) return;
      wxMouseEvent click(type);
      click.SetPosition(at);
      click.SetLeftDown(type == wxEVT_LEFT_DOWN);
      click.SetEventObject(target.get());
      target->GetEventHandler()->ProcessEvent(click);
    }
  });
  return {};
}

// Right-clicks the middle of the list's tab and lets a tracker answer the menu that follows. The
// tab can be found only while the list sits in a tab host and its tab has a rectangle.
std::string RoadCommandStep::SendTabCommand(qv2::CChannelListView& list) {
  kit::MdiTabHost* host = list.GetHost();
  const wxRect tab = host ? host->GetTabRect(&list) : wxRect();
  if (tab.IsEmpty()) return "the list has no tab to right-click";
  // The menu the right click on the tab shows is answered with the
  // command's entry, as the user would pick it. What the command opens may
  // be modal: the click comes from the event loop, not from here.
  const int wanted = request_.tab_command;
  // The tracker outlives this call, so it takes the command by value. Returning 0 means no pick. A
  // missing or disabled command can only be written to the error stream from here, and the step
  // then ends by its time limit.
  host->SetMenuTracker([wanted](wxMenu& menu, const wxPoint&) {
    wxMenuItem* item = find_item(menu, wanted);
    if (!item) {
      std::cerr << "road run: the tab menu has no command " << wanted << std::endl;
      return 0;
    }
    if (!item->IsEnabled()) {
      std::cerr << "road run: the tab menu's command " << wanted << " is disabled" << std::endl;
      return 0;
    }
    return wanted;
  });
  const wxPoint at = tab.GetPosition() + wxPoint(tab.width / 2, tab.height / 2);
  // Queued on the host itself, so the call goes away with the host. The tracker is emptied as soon
  // as the click has been handled; otherwise it would go on answering tab menus that are opened
  // later.
  host->CallAfter([host, at] {
    host->OnTabRightClick(at);
    host->SetMenuTracker({});
  });
  return {};
}

// One poll of the step. For a ready window the stages come in a fixed order: window command,
// typing, raise and repaint, button, OK, and then ready to picture. A stage that does something
// returns a waiting state, so its effect is handled by the event loop before the next poll looks.
RoadCommandStep::State RoadCommandStep::Check() {
  // Until the queued marker has run, the window may still show its state from before the command
  // and would be pictured too early.
  if (window_command_settled_ && !*window_command_settled_) return State::kWaiting;
  const qv2::RoadProbe* found = probe();
  const auto waited = std::chrono::steady_clock::now() - sent_;
  if (found && found->ready && found->ready()) {
    if (request_.window_command != 0 && !window_command_sent_) {
      // The user's pick from the window's own menu; the picture shows what
      // it changed once the window is ready again.
      window_command_sent_ = true;
      // The window reached is reported before its command opens another
      // (a dialog), whose report ends the run.
      if (found->report) std::cout << found->report() << std::endl;
      // Drawn after the report and before the first command goes out, so that probe() prefers a
      // window which one of these commands opens over the window that received them.
      window_command_serial_ = qv2::NextRoadProbeSerial();
      // All repeats go out within this one poll. Nothing is handled between them except what the
      // command itself runs at once.
      for (int sent = 0; sent < request_.repeat; ++sent) {
        if (!found->command || !found->command(request_.window_command)) {
          problem_ = "the window \"" + found->name + "\" takes no command " +
                     std::to_string(request_.window_command);
          return State::kFailed;
        }
      }
      // Queued after what the commands queued, so it runs once they ran
      // (inside the modal loop of a dialog one of them opens).
      window_command_settled_ = std::make_shared<bool>(false);
      // The queued call holds its own share of the flag, so setting it stays valid even if this
      // step object has been destroyed by the time the loop gets there.
      wxTheApp->CallAfter([settled = window_command_settled_] { *settled = true; });
      return State::kWaiting;
    }
    wxWindow* top = found->window ? wxGetTopLevelParent(found->window) : nullptr;
    if (!top) {
      problem_ = "the window \"" + found->name + "\" has no top-level window to picture";
      return State::kFailed;
    }
    if (!request_.type_text.empty() && !typed_) {
      // Typed as the user types; the picture shows it after a repaint.
      typed_ = true;
      if (!found->type || !found->type(request_.type_text)) {
        problem_ =
            "the window \"" + found->name + "\" took no typing of \"" + request_.type_text + "\"";
        return State::kFailed;
      }
      // The typing changed what the window shows, so the raise and repaint stage has to run after
      // it, even if it had run before.
      repainted_ = false;
      return State::kWaiting;
    }
    // The button waits until the window that holds it has been raised and painted once.
    // PressButton clears the repaint flag, and the following polls then look for the window the
    // button opened.
    if (repainted_ && request_.button != 0 && !pressed_) {
      problem_ = PressButton(*top);
      return problem_.empty() ? State::kWaiting : State::kFailed;
    }
    // With text to type, OK is not pressed here but by ConfirmAfterPicture, so that the picture
    // still shows the window with the text in it.
    if (repainted_ && request_.accept && !accepted_ && request_.type_text.empty()) {
      // OK pressed as the user presses it; what it shows (a message box)
      // must not run inside this check, so the click comes from the loop.
      accepted_ = true;
      auto* ok = dynamic_cast<wxButton*>(top->FindWindow(wxID_OK));
      if (!ok) {
        problem_ = "the window \"" + found->name + "\" has no OK button";
        return State::kFailed;
      }
      // From here on the step waits for what OK brings up. The serial is drawn before the click is
      // queued, and the time limit begins anew.
      serial_ = qv2::NextRoadProbeSerial();
      sent_ = std::chrono::steady_clock::now();
      repainted_ = false;
      top->CallAfter([ok] {
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        click.SetEventObject(ok);
        ok->ProcessWindowEvent(click);
      });
      return State::kWaiting;
    }
    // The flag was set by an earlier poll, so the loop has had a turn since the repaint and the
    // window can be pictured.
    if (repainted_) return State::kReady;
    // The face has to be judged before the Refresh and Update below. Those force a paint, after
    // which a window that had stayed black by itself would look as if it had painted.
    if (found->opens_by_itself) {
      const RoadFaceWatch::State face = face_.Check(*top, found->name);
      if (face == RoadFaceWatch::State::kWaiting) return State::kWaiting;
      if (face == RoadFaceWatch::State::kFailed) {
        problem_ = face_.problem();
        return State::kFailed;
      }
    }
    BringTabForward(*found->window);
    // A tick after a full repaint of the raised window the picture is taken.
    repainted_ = true;
    top->Raise();
    // Its own dialogs stay over it, as a window manager keeps them (the
    // virtual display has none): a probe of a dialog pictured over its
    // window shows both.
    for (wxWindow* other : wxTopLevelWindows)
      if (other != top && other->IsShown() && other->GetParent() &&
          wxGetTopLevelParent(other->GetParent()) == top)
        other->Raise();
    top->Layout();
    top->Refresh();
    top->Update();
    return State::kWaiting;
  }
  // Reached only while there is no window or it is not ready yet. The time counts from the last
  // send, which a button press or OK sets anew.
  if (waited <= request_.limit) return State::kWaiting;
  const std::string what =
      !request_.restored.empty()   ? std::string("the restored layout")
      : request_.trade_request     ? std::string("the trade-hub request")
      : request_.tab_command != 0  ? "the tab command " + std::to_string(request_.tab_command)
      : request_.list_command != 0 ? "the list command " + std::to_string(request_.list_command)
      : request_.cell_click != 0
          ? "the click on the cell of item " + std::to_string(request_.cell_click)
      : request_.command != 0 ? "the command " + std::to_string(request_.command)
                              : "the row command " + std::to_string(request_.row_command);
  problem_ =
      found ? "the window \"" + found->name + "\" that " + what + " opened was not ready within " +
                  std::to_string(request_.limit.count()) + " s"
            : what + " opened no window within " + std::to_string(request_.limit.count()) + " s";
  return State::kFailed;
}

// Presses OK after the picture of a window that was typed into. False means there is nothing to
// confirm or no OK button to press; true means the click is queued, and the caller then polls
// Confirmed until the window has gone.
bool RoadCommandStep::ConfirmAfterPicture() {
  if (!request_.accept || request_.type_text.empty()) return false;
  const qv2::RoadProbe* found = probe();
  wxWindow* top = found && found->window ? wxGetTopLevelParent(found->window) : nullptr;
  auto* ok = top ? dynamic_cast<wxButton*>(top->FindWindow(wxID_OK)) : nullptr;
  if (!ok) return false;
  // Remembered because Confirmed looks for this very name. Once the window is closed its probe is
  // gone and the name could not be read from it any more.
  probe_name_ = found->name;
  top->CallAfter([ok] {
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(ok);
    ok->ProcessWindowEvent(click);
  });
  return true;
}

// The window counts as confirmed once no probe of its name can be found for the serial, so this is
// a test for its disappearance and not for the result of OK.
bool RoadCommandStep::Confirmed() const {
  return qv2::FindRoadProbe(serial_, probe_name_) == nullptr;
}

const qv2::RoadProbe* RoadCommandStep::probe() const {
  // A window opened by the window command comes first, whatever its name. While there is none the
  // lookup falls through to the window that got the command, so a command that merely changes that
  // window still ends in a picture of it.
  if (window_command_serial_ != 0) {
    if (const qv2::RoadProbe* opened = qv2::FindRoadProbe(window_command_serial_, {}))
      return opened;
  }
  if (request_.restored.empty()) return qv2::FindRoadProbe(serial_, request_.window);
  // Without a wanted report the name alone decides. With one, several restored windows of the same
  // name are told apart by a piece of text that has to occur in the report.
  if (request_.restored_report.empty()) return qv2::FindRoadProbe(serial_, request_.restored);
  const std::string& wanted = request_.restored_report;
  // A report is read once its window is ready only: before that it may have
  // nothing to tell (a restored list whose rows are still on their way).
  return qv2::FindRoadProbe(serial_, request_.restored, [&wanted](const qv2::RoadProbe& found) {
    return found.ready && found.ready() && found.report &&
           found.report().find(wanted) != std::string::npos;
  });
}

void RoadCommandStep::BringTabForward(wxWindow& window) {
  // The page of every tab group on the way up that holds the window.
  for (wxWindow* w = &window; w && !w->IsTopLevel(); w = w->GetParent()) {
    auto* book = dynamic_cast<wxBookCtrlBase*>(w->GetParent());
    if (!book) continue;
    const int page = book->FindPage(w);
    // A page that is selected already is left alone, which avoids a needless page change just
    // before the repaint.
    if (page != wxNOT_FOUND && book->GetSelection() != page)
      book->SetSelection(static_cast<std::size_t>(page));
  }
}

namespace {

// The picture of the probe's top-level window into `file`, or when that is
// empty into <road_dir>/<probe name><suffix>.png; the path written.
std::string save_probe_picture(const qv2::RoadProbe* found, const std::string& file,
                               const std::string& road_dir, const std::string& suffix = {}) {
  // An empty path tells the caller that no picture was written: there was no window, or neither a
  // file nor a directory to put it in.
  if (!found || !found->window) return {};
  std::string target = file;
  if (target.empty()) {
    if (road_dir.empty()) return {};
    std::error_code ignored;
    std::filesystem::create_directories(road_dir, ignored);
    // The suffix is used only for a name made up here: a probe named "news" with "-after" in
    // directory "road" gives "road/news-after.png". A file name given by the caller is taken as it
    // stands.
    target = road_dir + "/" + found->name + suffix + ".png";
  }
  wxWindow& top = *wxGetTopLevelParent(found->window);
  // The area grows to take in the main frame only when the probe asks for that and the frame is
  // another window that is shown. The frame is painted first and the window raised after it, so
  // the window ends up on top in the picture.
  wxRect area = top.GetScreenRect();
  if (wxWindow* main = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
      found->with_main_frame && main && main != &top && main->IsShown()) {
    area = area.Union(main->GetScreenRect());
    // Both painted as they are now, the window over the frame.
    main->Refresh();
    main->Update();
    top.Raise();
    top.Refresh();
    top.Update();
  }
  save_window_picture_of_area(area, target);
  return target;
}

}  // namespace

std::string RoadCommandStep::SavePicture(const std::string& file,
                                         const std::string& road_dir) const {
  return save_probe_picture(probe(), file, road_dir);
}

// Gives the window that received the window command, but only once the dialog the command opened
// has been confirmed. It is found with the older serial and the requested name, which passes by
// the preference that probe() has for the dialog.
const qv2::RoadProbe* RoadCommandStep::origin() const {
  if (window_command_serial_ == 0 || !Confirmed()) return nullptr;
  return qv2::FindRoadProbe(serial_, request_.window);
}

std::string RoadCommandStep::SaveOriginPicture(const std::string& file,
                                               const std::string& road_dir) const {
  constexpr const char* kAfter = "-after";
  std::string target;
  if (!file.empty()) {
    const std::filesystem::path path(file);
    // "out/list.png" becomes "out/list-after.png", so the picture from before the command is kept.
    // Without a file the target stays empty, and the name is made from the probe's name and the
    // same suffix.
    target =
        (path.parent_path() / (path.stem().string() + kAfter + path.extension().string())).string();
  }
  return save_probe_picture(origin(), target, road_dir, kAfter);
}

RoadSymbolPick::RoadSymbolPick(CChartProFrame& frame, std::string code, std::chrono::seconds limit,
                               Where where)
    : frame_(&frame),
      code_(std::move(code)),
      started_(std::chrono::steady_clock::now()),
      limit_(limit),
      where_(where) {}

// Picks the code through the toolbar's search box in three steps: type it once the drop-down has
// rows, press Enter once the drop-down's focus is on the code, then wait for the chart to switch.
// The step number lives in the object, so it carries over from poll to poll.
RoadSymbolPick::State RoadSymbolPick::StepInSearchBox(CChartProFrame& frame) {
  qv2::CCounterSearchCombo* combo =
      frame.CommandBars() ? frame.CommandBars()->SearchBox() : nullptr;
  if (!combo || !combo->IsShownOnScreen()) {
    problem_ = "the chart's toolbar shows no search box";
    return State::kFailed;
  }
  qv2::CPopupReportCtrl& list = combo->GetPopupList();
  switch (step_) {
    case 0:
      // Text typed while the list behind the box is still empty would find nothing to offer, so
      // typing waits for the first rows.
      if (list.GetModel().row_count() == 0) break;
      // As typed: the text changes, and with it the drop-down.
      combo->GetTextCtrl()->SetFocus();
      combo->GetTextCtrl()->SetValue(wxString::FromUTF8(code_));
      typed_at_ = std::chrono::steady_clock::now();
      step_ = 1;
      return State::kWaiting;
    case 1: {
      // Brings the list up to date with the typed text before its focused code is read; otherwise
      // the check below could look at the rows from before the typing.
      list.ApplyPendingChanges();
      if (list.GetFocusedCode() != code_) {
        // A window that took the keyboard meanwhile closes the drop-down:
        // back into the box to type again.
        if (std::chrono::steady_clock::now() - typed_at_ > std::chrono::seconds(1)) step_ = 0;
        break;
      }
      wxKeyEvent enter(wxEVT_KEY_DOWN);
      enter.m_keyCode = WXK_RETURN;
      enter.SetEventObject(combo->GetTextCtrl());
      combo->GetTextCtrl()->GetEventHandler()->ProcessEvent(enter);
      step_ = 2;
      return State::kWaiting;
    }
    case 2:
      // The new symbol alone is not enough, since the bars may arrive later. The pick is done when
      // the chart also holds more than one bar.
      if (frame.GetSymbol() == code_ && frame.BarCount() > 1) return State::kDone;
      break;
  }
  // One limit covers all three steps, counted from the construction. It is checked only when a
  // step made no progress in this poll.
  if (std::chrono::steady_clock::now() - started_ <= limit_) return State::kWaiting;
  problem_ = step_ < 2 ? "the search box offered no " + code_
                       : "the chart did not switch to " + code_ + " within " +
                             std::to_string(limit_.count()) + " s";
  return State::kFailed;
}

RoadSymbolPick::State RoadSymbolPick::Step() {
  CChartProFrame* frame = frame_.get();
  if (!frame) {
    problem_ = "the chart closed";
    return State::kFailed;
  }
  if (where_ == Where::kSearchBox) return StepInSearchBox(*frame);
  kit::ShortcutBar* bar = frame->OptionBar();
  // The page has to be open and visible already. The pick does not open the option bar itself,
  // because a user could not search in a list that is not on screen.
  auto* symbols =
      bar ? dynamic_cast<CSymbolListTaskPanel*>(bar->GetPage(CChartProFrame::kSymbolListItem))
          : nullptr;
  if (!symbols || !symbols->IsShownOnScreen()) {
    problem_ = "the option bar shows no symbol list";
    return State::kFailed;
  }
  widget::CCounterList& list = symbols->List();
  switch (step_) {
    case 0:
      list.SetSearchText(code_);
      step_ = 1;
      return State::kWaiting;
    case 1: {
      const auto& model = list.GetModel();
      // The rows are looked through again on each poll, as the search may fill the list some time
      // after the text was set. The code must match exactly, so a longer code that merely contains
      // the searched one is not taken.
      for (std::size_t row = 0; row < model.row_count(); ++row)
        if (widget::cell_value_as_text(model.get_row(row)[widget::CCounterList::kCode]) == code_) {
          list.on_cell_double_click(static_cast<int>(row), widget::CCounterList::kCode);
          step_ = 2;
          return State::kWaiting;
        }
      break;
    }
    case 2:
      if (frame->GetSymbol() == code_ && frame->BarCount() > 1) return State::kDone;
      break;
  }
  if (std::chrono::steady_clock::now() - started_ <= limit_) return State::kWaiting;
  problem_ = step_ == 1 ? "the symbol list found no row of " + code_
                        : "the chart did not switch to " + code_ + " within " +
                              std::to_string(limit_.count()) + " s";
  return State::kFailed;
}

namespace {

// The dynamic chart a chart is, or the one it is linked to; null for others.
qv2::CQvDynamicChartFrame* dynamic_chart_of(CChartProFrame* chart) {
  if (auto* dynamic = dynamic_cast<qv2::CQvDynamicChartFrame*>(chart)) return dynamic;
  auto* linked = dynamic_cast<qv2::CQvChartFrameBase*>(chart);
  qv2::DynamicChartLinks* owner = linked ? linked->Links().owner_chart() : nullptr;
  return owner ? dynamic_cast<qv2::CQvDynamicChartFrame*>(&owner->slots()) : nullptr;
}

bool shows_bars_of(CChartProFrame& chart, const std::string& code) {
  return chart.GetSymbol() == code && chart.BarCount() > 1;
}

// The column where the pictures differ most in pixels of the colour that
// the second has (the crosshair's dotted line drawn over the first), and
// how many pixels it holds.
std::pair<int, int> column_drawn_in(const wxImage& before, const wxImage& after,
                                    const wxColour& colour) {
  // The pair starts as "no column". Pictures of different sizes cannot be compared pixel by pixel
  // and return it unchanged, which the caller's minimum of pixels then turns into a failure.
  std::pair<int, int> best{-1, 0};
  if (before.GetSize() != after.GetSize()) return best;
  const auto is = [&](const wxImage& image, int x, int y) {
    const auto near = [](unsigned char a, unsigned char b) { return std::abs(a - b) <= 8; };
    return near(image.GetRed(x, y), colour.Red()) && near(image.GetGreen(x, y), colour.Green()) &&
           near(image.GetBlue(x, y), colour.Blue());
  };
  for (int x = 0; x < after.GetWidth(); ++x) {
    int count = 0;
    // Only pixels that took on the colour since the first picture count, so anything that was
    // drawn in that colour before drops out. Each channel may be off by 8. On a tie the leftmost
    // column stays, because a later one has to hold strictly more.
    for (int y = 0; y < after.GetHeight(); ++y)
      if (is(after, x, y) && !is(before, x, y)) ++count;
    if (count > best.second) best = {x, count};
  }
  return best;
}

}  // namespace

// The chart handed in may be the dynamic chart or one linked to it; what is kept is the dynamic
// one. If there is none, Charts stays empty and the first Step fails with that reason.
RoadLinkedCharts::RoadLinkedCharts(CChartProFrame& chart, std::string code, std::size_t linked,
                                   std::chrono::seconds limit)
    : dynamic_(dynamic_chart_of(&chart)),
      code_(std::move(code)),
      linked_(linked),
      started_(std::chrono::steady_clock::now()),
      limit_(limit) {}

RoadLinkedCharts::~RoadLinkedCharts() = default;

std::vector<CChartProFrame*> RoadLinkedCharts::Charts() const {
  std::vector<CChartProFrame*> charts;
  // The downcast needs no check because the constructor stores nothing but a dynamic chart here. A
  // closed chart reads as null and gives an empty list.
  auto* dynamic = static_cast<qv2::CQvDynamicChartFrame*>(dynamic_.get());
  if (!dynamic) return charts;
  // The dynamic chart goes in first and the linked ones after it. Step reads the symbol from the
  // front, and MoveCrosshair moves the mouse in the chart at the back, so this order has to stay.
  charts.push_back(dynamic);
  for (qv2::CQvChartFrameBase* chart : dynamic->LinkedCharts()) charts.push_back(chart);
  return charts;
}

wxRect RoadLinkedCharts::Area() const {
  wxRect area;
  for (CChartProFrame* chart : Charts()) {
    const wxRect rect = wxGetTopLevelParent(chart)->GetScreenRect();
    area = area.IsEmpty() ? rect : area.Union(rect);
  }
  return area;
}

// Waits until every chart shows the same bars, switches the dynamic chart to another code if one
// was asked for, waits for all the others to follow, and then checks the crosshair. One more poll
// passes before it reports done, so the caller pictures painted windows.
RoadLinkedCharts::State RoadLinkedCharts::Step() {
  const std::vector<CChartProFrame*> charts = Charts();
  if (charts.empty()) {
    problem_ = "no dynamic chart to work on";
    return State::kFailed;
  }
  const std::string shown = charts.front()->GetSymbol();
  switch (step_) {
    case 0: {
      // Every linked chart in, with the dynamic chart's bars.
      if (charts.size() != linked_ + 1) break;
      bool all = true;
      for (CChartProFrame* chart : charts) all = all && shows_bars_of(*chart, shown);
      if (!all) break;
      // With no code, or the one that is already shown, there is nothing to pick. The code is
      // filled in and the next poll goes straight to the check that all charts show it.
      if (code_.empty() || code_ == shown) {
        code_ = shown;
        step_ = 2;
      } else {
        pick_ = std::make_unique<RoadSymbolPick>(*charts.front(), code_, limit_);
        step_ = 1;
      }
      return State::kWaiting;
    }
    case 1:
      switch (pick_->Step()) {
        case State::kWaiting:
          return State::kWaiting;
        case State::kFailed:
          problem_ = pick_->problem();
          return State::kFailed;
        case State::kDone:
          step_ = 2;
          return State::kWaiting;
      }
      break;
    case 2: {
      bool all = true;
      for (CChartProFrame* chart : charts) all = all && shows_bars_of(*chart, code_);
      if (!all) break;
      // The step number is moved on before the crosshair check runs, so that check is made once;
      // its own result says whether the next poll goes on to the end.
      step_ = 3;
      return MoveCrosshair(charts);
    }
    case 3:
      // A tick for the windows to show the crosshairs, for the picture.
      step_ = 4;
      return State::kDone;
    default:
      return State::kDone;
  }
  if (std::chrono::steady_clock::now() - started_ <= limit_) return State::kWaiting;
  std::ostringstream why;
  why << "the dynamic chart (" << shown << ") and " << linked_
      << " linked charts did not all show ";
  why << (step_ == 0 ? "the same bars" : code_) << " within " << limit_.count() << " s (";
  const char* gap = "";
  for (CChartProFrame* chart : charts) {
    why << gap << chart->GetSymbol() << " bars=" << chart->BarCount();
    gap = ", ";
  }
  why << ")";
  problem_ = why.str();
  return State::kFailed;
}

RoadLinkedCharts::State RoadLinkedCharts::MoveCrosshair(
    const std::vector<CChartProFrame*>& charts) {
  // The user option that shares one crosshair among linked charts, as a
  // user who links charts has it ticked on the options' chart page.
  OptionManagerImpl::instance().SetEnableSyncCrosshair(1);
  // The mouse moves in the last linked chart and not in the dynamic one, so the crosshair has to
  // travel from a linked chart to all the others. Without linked charts the same expression gives
  // the dynamic chart itself.
  CChartProFrame& mover = *charts.back();
  ChartWindowCtrl& ctrl = mover.Ctrl();
  // Each chart's own picture before the move, to tell its crosshair from
  // whatever else is drawn in that colour.
  std::vector<wxImage> before;
  for (CChartProFrame* chart : charts) before.push_back(chart->Chart().Paint().ConvertToImage());
  // Over the close of a recent bar, which every chart of the instrument
  // shows whatever its width: the sixth from the last.
  const auto& provider = mover.Model().GetDataProvider();
  const ChartWindow::PanePtr main = mover.Chart().FindPanel("Main", 0);
  const std::vector<double> times =
      provider ? provider->GetSeries(DataProvider::kBarTime) : std::vector<double>();
  const std::vector<double> closes =
      provider ? provider->GetSeries(DataProvider::kClose) : std::vector<double>();
  // Six bars are the least from which the sixth from the end can be taken. With 200 bars the index
  // is 194. Times and closes are read with the same index, so they must have the same length.
  if (!main || times.size() < 6 || closes.size() != times.size()) {
    problem_ = "the chart " + code_ + " has no price pane with bars to move the mouse over";
    return State::kFailed;
  }
  const std::size_t bar = times.size() - 6;
  const PointF at = main->DataToPoint(times[bar], closes[bar]);
  wxMouseEvent move(wxEVT_MOTION);
  move.m_x = static_cast<int>(std::lround(at.X));
  move.m_y = static_cast<int>(std::lround(at.Y));
  move.SetEventObject(&ctrl);
  ctrl.ProcessWindowEvent(move);
  std::ostringstream report;
  report << "linked charts: " << code_ << " in the dynamic chart and " << charts.size() - 1
         << " linked charts; one crosshair in all " << charts.size() << " at columns ";
  const char* gap = "";
  for (std::size_t i = 0; i < charts.size(); ++i) {
    CChartProFrame* chart = charts[i];
    ChartWindow& window = chart->Chart();
    // Where this chart puts the point: the mouse in the chart it is over.
    const float expected =
        chart == &mover ? window.GetLastMousePosition().X : window.GetCrosshairPoint().X;
    const wxImage picture = window.Paint().ConvertToImage();
    const auto [column, pixels] =
        column_drawn_in(before[i], picture, argb_to_colour(window.GetTheme()->CrosshairColor));
    // A crosshair counts as drawn when at least 20 new pixels stand in one column, at most one
    // column away from the expected place. An expected 312.6 rounds to 313, so columns 312 to 314
    // pass.
    if (!picture.IsOk() || pixels < 20 ||
        std::abs(column - static_cast<int>(std::lround(expected))) > 1) {
      problem_ = "the chart " + chart->GetSymbol() + " draws no crosshair at column " +
                 std::to_string(std::lround(expected)) +
                 " of its picture (the most crosshair pixels, " + std::to_string(pixels) +
                 ", are in column " + std::to_string(column) + ")";
      return State::kFailed;
    }
    report << gap << column;
    gap = ", ";
  }
  report_ = report.str();
  for (CChartProFrame* chart : charts) {
    wxWindow* top = wxGetTopLevelParent(chart);
    top->Raise();
    top->Refresh();
    top->Update();
  }
  return State::kWaiting;
}

CChartProFrame* RoadChartWork::ChartOf(wxWindow* window) {
  return dynamic_cast<CChartProFrame*>(window);
}

std::vector<std::string> FilledPanesIn(wxWindow& window, int least,
                                       std::vector<std::string>* squeezed) {
  std::vector<std::string> filled;
  const std::function<void(wxWindow&)> walk = [&](wxWindow& at) {
    // The manager of a window can be found from its child windows too. Comparing the managed
    // window makes each manager's panes come out once, at the window it manages, and not again for
    // every child.
    if (wxAuiManager* aui = wxAuiManager::GetManager(&at); aui && aui->GetManagedWindow() == &at) {
      const wxAuiPaneInfoArray& panes = aui->GetAllPanes();
      for (std::size_t i = 0; i < panes.GetCount(); ++i) {
        const wxAuiPaneInfo& pane = panes.Item(i);
        // The container's own panes; a host's own middle window is not one.
        if (!pane.IsShown() || pane.dock_direction != wxAUI_DOCK_CENTER || !pane.window ||
            !pane.name.StartsWith("pane"))
          continue;
        const wxSize size = pane.window->GetSize();
        // A line reads like "News 420x180": the caption, then the width and height of the pane's
        // own window in pixels. The same text goes into the squeezed list when the height is under
        // the least one.
        const std::string line = pane.caption.utf8_string() + " " + std::to_string(size.x) + "x" +
                                 std::to_string(size.y);
        filled.push_back(line);
        if (squeezed && size.y < least) squeezed->push_back(line);
      }
    }
    for (wxWindow* child : at.GetChildren())
      if (child->IsShown()) walk(*child);
  };
  walk(window);
  return filled;
}

// Looks at the panes docked round the middle of this one window, without going into its children.
// A pane counts as a sliver when it is smaller than its least docked extent across the docking
// direction.
std::vector<std::string> SliverPanesIn(wxWindow& window) {
  std::vector<std::string> slivers;
  wxAuiManager* aui = wxAuiManager::GetManager(&window);
  if (!aui || aui->GetManagedWindow() != &window) return slivers;
  const wxAuiPaneInfoArray& panes = aui->GetAllPanes();
  for (std::size_t i = 0; i < panes.GetCount(); ++i) {
    const wxAuiPaneInfo& pane = panes.Item(i);
    if (!pane.IsShown() || !pane.IsDocked() || pane.IsToolbar() ||
        pane.dock_direction == wxAUI_DOCK_CENTER || !pane.name.StartsWith("pane"))
      continue;
    const bool side =
        pane.dock_direction == wxAUI_DOCK_LEFT || pane.dock_direction == wxAUI_DOCK_RIGHT;
    // Panes at the left and right are measured by width, those at the top and bottom by height. A
    // left pane 12 wide and 500 high is listed as "12x500" when its least extent is 80, however
    // tall it is.
    if ((side ? pane.rect.width : pane.rect.height) >= kit::LeastDockedExtent(*aui, pane)) continue;
    slivers.push_back(pane.caption.utf8_string() + " " + std::to_string(pane.rect.width) + "x" +
                      std::to_string(pane.rect.height));
  }
  return slivers;
}

// Depth first, with hidden children skipped along with all that is under them, so a chart on a
// page in the background is not found. The window handed in is itself not tested for being shown.
CChartProFrame* RoadChartWork::FirstChartIn(wxWindow& window) {
  if (CChartProFrame* chart = ChartOf(&window)) return chart;
  for (wxWindow* child : window.GetChildren())
    if (CChartProFrame* chart = child->IsShown() ? FirstChartIn(*child) : nullptr) return chart;
  return nullptr;
}

namespace {

// The patterns a chart marks and its colours, as the road run prints them.
std::string describe_patterns(ChartWindow& chart) {
  auto* marks = dynamic_cast<CandleStickPatternManager*>(&chart.PatternMarks());
  if (!marks) return "no pattern marks";
  std::ostringstream text;
  text << (chart.IsPatternMarkingEnabled() ? "on" : "off") << ":";
  // The line has the form "on:Doji,Engulfing:" followed by three colours as eight hex digits each.
  // "default" takes the place of the names when no choice is stored. The colours need 27
  // characters and the end mark, which fits the buffer of 40.
  if (marks->StoredPatterns().empty()) text << "default";
  const char* comma = "";
  for (const auto& f : marks->StoredPatterns()) {
    text << comma << f->GetFullName();
    comma = ",";
  }
  const CandlePatternColors c = marks->GetColors();
  char colours[40];
  std::snprintf(colours, sizeof colours, ":%08X,%08X,%08X", c.Bull, c.Bear, c.Indecision);
  return text.str() + colours;
}

// Sends the button event straight to the button, so all that its handler does has run when this
// returns. A window without such a button is left alone without a word.
void press(wxWindow& window, int id) {
  wxWindow* button = window.FindWindow(id);
  if (!button) return;
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

}  // namespace

// Puts the chart's state into a single line, so that the lines of two runs can be compared as text
// to see whether the state was kept. Parts with nothing to show stay empty after their name.
std::string RoadChartWork::Describe(CChartProFrame& frame) {
  std::ostringstream text;
  text << "chart " << frame.GetSymbol() << " cycle=";
  if (const auto& provider = frame.Model().GetDataProvider()) text << provider->GetDataCycle();
  text << " drawings=" << frame.Chart().DrawingObjects().CountObjects();
  // The toolbars' rows, "|" between rows.
  if (ChartFrameCommandBars* bars = frame.CommandBars()) {
    text << " bars=";
    const char* row_gap = "";
    // Docked rows holding the bars 1 and 2, then 3, print as "1,2|3". Starting each separator as
    // an empty text and setting it after the first item keeps it from appearing in front.
    for (const std::vector<int>& row : bars->Bars().DockedRows()) {
      text << row_gap;
      row_gap = "|";
      const char* gap = "";
      for (int id : row) {
        text << gap << id;
        gap = ",";
      }
    }
  }
  // The markers and pop-outs the chart keeps with its settings.
  text << " patterns=" << describe_patterns(frame.Chart());
  text << " news=" << (frame.Chart().IsNewsShown() ? "on" : "off") << " hidden=";
  const char* comma = "";
  for (const std::string& source : frame.Chart().GetNewsSettings().Sources) {
    text << comma << source;
    comma = ",";
  }
  text << " statistic=" << frame.Chart().GetStatisticMode();
  return text.str();
}

// Hands the event directly to the chart's control without moving the real pointer, so where the
// pointer is does not matter. The flag is the state of the left button after the event: true for a
// press, false for a release.
void RoadChartWork::SendMouse(CChartProFrame& frame, int type, wxPoint at, bool down) {
  ChartWindowCtrl& ctrl = frame.Ctrl();
  wxMouseEvent event(static_cast<wxEventType>(type));
  event.SetPosition(at);
  event.SetLeftDown(down);
  event.SetEventObject(&ctrl);
  ctrl.GetEventHandler()->ProcessEvent(event);
}

void RoadChartWork::DrawLine(CChartProFrame& frame, wxPoint from, wxPoint to) {
  // A click fixes the line's start, the pointer moves, a click its end.
  SendMouse(frame, wxEVT_MOTION, from, false);
  SendMouse(frame, wxEVT_LEFT_DOWN, from, true);
  SendMouse(frame, wxEVT_LEFT_UP, from, false);
  // The product is formed before the division, so the last of the four points is exactly the end
  // point. Over a distance of 10 the moves land at 2, 5, 7 and 10.
  for (int i = 1; i <= 4; ++i) SendMouse(frame, wxEVT_MOTION, from + (to - from) * i / 4, false);
  SendMouse(frame, wxEVT_LEFT_DOWN, to, true);
  SendMouse(frame, wxEVT_LEFT_UP, to, false);
}

RoadChartWork::RoadChartWork(CChartProFrame& frame, std::chrono::seconds limit)
    : frame_(&frame), started_(std::chrono::steady_clock::now()), limit_(limit) {}

// Leaves marks of a user's work on a chart: another data cycle, a line, a moved toolbar, news and
// statistics, and one news source hidden. Each step first checks that the one before it took
// effect.
RoadChartWork::State RoadChartWork::Step() {
  CChartProFrame* frame = frame_.get();
  if (!frame) {
    problem_ = "the chart closed";
    return State::kFailed;
  }
  const auto& provider = frame->Model().GetDataProvider();
  switch (step_) {
    case 0:
      // The data-cycle box hands its text on as message 9 does.
      frame->Model().OnEditBoxText("CycleEdit", kCycle);
      step_ = 1;
      return State::kWaiting;
    case 1: {
      std::ostringstream cycle;
      if (provider) cycle << provider->GetDataCycle();
      // The switch of the cycle is not immediate. Until the provider reports the wanted cycle and
      // at least two bars, the line would be drawn over the old chart or an empty one.
      if (cycle.str() != kCycle || provider->BarCount() < 2) break;
      // The line tool, then across the price pane.
      ChartWindowCtrl& ctrl = frame->Ctrl();
      const wxSize size = ctrl.GetClientSize();
      // In a control of 1200 by 800 the line runs from (300, 200) to (800, 400), across the upper
      // middle of the chart and away from its edges.
      const wxPoint from(size.x / 4, size.y / 4), to(size.x * 2 / 3, size.y / 2);
      frame->Chart().BeginDrawing("Line");
      DrawLine(*frame, from, to);
      step_ = 2;
      return State::kWaiting;
    }
    case 2: {
      // Finished, the line is in the undo history (the studies question
      // at closing looks there).
      if (frame->Chart().DrawingObjects().CountObjects() != 1 || !frame->Chart().CanUndo()) {
        problem_ = "the line drawn on the chart did not stay";
        return State::kFailed;
      }
      // "Quick Search" dragged to the front of the "Quick Links" row, as
      // the user drops it there.
      ChartFrameCommandBars* bars = frame->CommandBars();
      wxAuiToolBar* search =
          bars ? bars->Bars().GetToolBar(ChartFrameCommandBars::kQuickSearchBar) : nullptr;
      wxAuiToolBar* links =
          bars ? bars->Bars().GetToolBar(ChartFrameCommandBars::kQuickLinksBar) : nullptr;
      wxAuiManager* aui = search ? wxAuiManager::GetManager(search) : nullptr;
      if (!aui || !links) {
        problem_ = "the chart has no \"Quick Search\" and \"Quick Links\" bars";
        return State::kFailed;
      }
      const wxAuiPaneInfo& row = aui->GetPane(links);
      wxAuiPaneInfoArray& panes = aui->GetAllPanes();
      // Every bar of the target row moves 1000 places back, which frees position 0 and keeps their
      // order: 0, 1, 2 become 1000, 1001, 1002. If the search bar is in that row it moves too and
      // is then put at 0. The row's reference stays usable because only its direction, layer and
      // row number are read afterwards.
      for (std::size_t i = 0; i < panes.GetCount(); ++i)
        if (wxAuiPaneInfo& pane = panes.Item(i); pane.dock_direction == row.dock_direction &&
                                                 pane.dock_layer == row.dock_layer &&
                                                 pane.dock_row == row.dock_row)
          pane.Position(pane.dock_pos + 1000);
      aui->GetPane(search)
          .Direction(row.dock_direction)
          .Layer(row.dock_layer)
          .Row(row.dock_row)
          .Position(0);
      aui->Update();
      bars->Bars().FitRows();
      // News on and the statistics following the pointer, from the bars.
      bars->OnCommand(ChartFrameCommandBars::kNews);
      bars->OnCommand(ChartFrameCommandBars::kClipStatisticInfo);
      step_ = 3;
      return State::kWaiting;
    }
    case 3: {
      // Once the news came, "QV Express" unticked in the "Config News" menu.
      std::size_t index = 0;
      const auto news = provider ? provider->GetNews() : DataProvider::NewsBuckets{};
      for (const auto& [source, bars] : news) {
        if (source == kHiddenSource) {
          frame->CommandBars()->OnCommand(ChartFrameCommandBars::kFirstNewsSource +
                                          static_cast<int>(index));
          return State::kDone;
        }
        ++index;
      }
      // The news has its own message here, since the one at the end of the method speaks of bars
      // that did not come. Both use the same limit, counted from the construction.
      if (std::chrono::steady_clock::now() - started_ <= limit_) return State::kWaiting;
      problem_ = std::string("the chart's news brought no \"") + kHiddenSource + "\" within " +
                 std::to_string(limit_.count()) + " s";
      return State::kFailed;
    }
  }
  if (std::chrono::steady_clock::now() - started_ <= limit_) return State::kWaiting;
  problem_ = std::string("the chart showed no ") + kCycle + " bars within " +
             std::to_string(limit_.count()) + " s";
  return State::kFailed;
}

// ---- a grid's context menu

namespace {

// The first report grid in the window or under it.
kit::ReportControl* first_grid(wxWindow& window) {
  if (auto* grid = dynamic_cast<kit::ReportControl*>(&window)) return grid;
  for (wxWindow* child : window.GetChildren())
    if (kit::ReportControl* grid = child->IsShown() ? first_grid(*child) : nullptr) return grid;
  return nullptr;
}

}  // namespace

// One counter for the whole process, handed out by reference so that whoever sees an assertion can
// raise it. The context menu step compares it with the value it had at its own start, so earlier
// assertions do not count.
int& road_assertion_count() {
  static int count = 0;
  return count;
}

// The installed tracker holds a pointer to this object, so the object must stay where it is until
// its destructor clears the tracker. There is a single tracker, and a second object of this kind
// would take the place of the first one's.
RoadContextMenu::RoadContextMenu(wxWindow& window, std::string dir, std::string name)
    : window_(&window), dir_(std::move(dir)), name_(std::move(name)),
      assertions_(road_assertion_count()) {
  // The grid's menu is caught as it comes up, and shown as it would be.
  widget::SetPopupMenuTracker([this](wxWindow& over, wxMenu& menu) {
    // The call that shows the menu returns only after the menu has closed. While it runs the
    // pointer to the menu is set, and Step, called from inside the menu's loop, can measure,
    // picture and close it.
    shown_ = &menu;
    const int chosen = over.GetPopupMenuSelectionFromUser(menu);
    shown_ = nullptr;
    returned_ = true;
    return chosen;
  });
}

// Without this the tracker would be left with a pointer to a destroyed object and would use it at
// the next context menu.
RoadContextMenu::~RoadContextMenu() { widget::SetPopupMenuTracker({}); }

// Moves the real pointer over the list, right-clicks, pictures the menu that comes up, checks its
// place and closes it. Pointer and clicks go through the system, so each step waits until the one
// before it can be seen to have arrived.
RoadContextMenu::State RoadContextMenu::Step() {
  constexpr int kMostTicks = 100;
  wxWindow* window = window_.get();
  if (!window) {
    problem_ = "the window closed";
    return State::kFailed;
  }
  // Checked on every poll, ahead of the steps. A menu that is up is closed before failing, since
  // the call that shows it would otherwise not return.
  if (road_assertion_count() != assertions_) {
    problem_ = "the toolkit reported an assertion after the right-click";
    if (shown_) kit::CloseShownMenu(*shown_);
    return State::kFailed;
  }
  switch (step_) {
    case 0: {
      kit::ReportControl* grid = first_grid(*window);
      wxWindow* body = grid ? grid->GetBody() : nullptr;
      if (!body) {
        problem_ = "the window " + name_ + " shows no list to right-click";
        return State::kFailed;
      }
      const wxSize size = body->GetClientSize();
      // The middle of the width, and half the height but at most 60 down, which keeps the click on
      // the upper rows of a tall list. A body of 400 by 300 is clicked at (200, 60), one of 400 by
      // 80 at (200, 40).
      at_ = body->ClientToScreen(wxPoint(size.x / 2, std::min(size.y / 2, 60)));
      wxUIActionSimulator().MouseMove(at_);
      step_ = 1;
      return State::kWaiting;
    }
    case 1:
      // The simulated move may take effect later than the call. Clicking before the pointer is
      // there would open a menu of whatever lies under its old place.
      if (wxGetMousePosition() != at_) break;
      wxUIActionSimulator().MouseClick(wxMOUSE_BTN_RIGHT);
      step_ = 2;
      ticks_ = 0;
      return State::kWaiting;
    case 2: {
      // A few ticks for the menu to be mapped and painted.
      const wxRect area = shown_ ? kit::ShownMenuScreenRect(*shown_) : wxRect();
      if (area.IsEmpty() || ticks_++ < 3) break;
      std::string entries;
      for (const wxMenuItem* item : shown_->GetMenuItems())
        if (!item->IsSeparator())
          entries += (entries.empty() ? "" : " | ") + item->GetItemLabelText().utf8_string();
      const wxPoint corner = area.GetTopLeft();
      std::ostringstream line;
      line << "context menu: " << entries << "; at " << corner.x - at_.x << "," << corner.y - at_.y
           << " from the pointer";
      lines_.push_back(line.str());
      save_road_picture_in(dir_, wxGetTopLevelParent(window)->GetScreenRect().Union(area),
                           name_ + "-context-menu.png");
      // A menu far from the pointer is not the one the click asked for.
      if (!wxRect(area).Inflate(40).Contains(at_)) {
        problem_ = "the menu opened away from the pointer: " + line.str();
        kit::CloseShownMenu(*shown_);
        return State::kFailed;
      }
      kit::CloseShownMenu(*shown_);
      step_ = 3;
      return State::kWaiting;
    }
    case 3:
      // Closing the menu is only a request. The step is done when the tracker's call has come
      // back, because that call still writes to this object.
      if (returned_) return State::kDone;
      break;
  }
  if (++ticks_ < kMostTicks) return State::kWaiting;
  problem_ = step_ < 2 ? "the pointer did not reach the list" : "the right-click opened no menu";
  return State::kFailed;
}

// ---- a figure drawn with the mouse

RoadChartDrawing::RoadChartDrawing(CChartProFrame& frame, std::string tool, std::string dir)
    : frame_(&frame), tool_(std::move(tool)), dir_(std::move(dir)) {}

// Draws one figure with the real pointer. The steps do not run in the order of their numbers: 0
// chooses the points, 6 and 5 arm the tool by its key if it has one, then 1 presses and drags, 2
// releases, 3 right-clicks and 4 checks the result.
RoadChartDrawing::State RoadChartDrawing::Step() {
  constexpr int kMostTicks = 100;
  CChartProFrame* frame = frame_.get();
  if (!frame) {
    problem_ = "the chart closed";
    return State::kFailed;
  }
  ChartWindow& chart = frame->Chart();
  ChartWindowCtrl& ctrl = frame->Ctrl();
  wxUIActionSimulator mouse;
  switch (step_) {
    case 0: {
      // Between the highest and the lowest close of recent bars, the earlier first.
      const auto& provider = frame->Model().GetDataProvider();
      const ChartWindow::PanePtr main = chart.FindPanel("Main", 0);
      const std::vector<double> times =
          provider ? provider->GetSeries(DataProvider::kBarTime) : std::vector<double>();
      const std::vector<double> closes =
          provider ? provider->GetSeries(DataProvider::kClose) : std::vector<double>();
      if (!main || times.size() < 40 || closes.size() != times.size()) {
        problem_ = "the chart has no price pane with 40 bars to draw over";
        return State::kFailed;
      }
      // At most the last 150 bars are searched, and the newest 10 are left out so that the drag
      // stays away from the chart's edge. With 500 bars the search covers indexes 350 to 489.
      // Adding 10 to the index avoids subtracting from an unsigned size.
      const std::size_t first = times.size() > 150 ? times.size() - 150 : 0;
      std::size_t high = first, low = first;
      for (std::size_t i = first; i + 10 < times.size(); ++i) {
        if (closes[i] > closes[high]) high = i;
        if (closes[i] < closes[low]) low = i;
      }
      const auto screen = [&](std::size_t bar) {
        const PointF p = main->DataToPoint(times[bar], closes[bar]);
        return ctrl.ClientToScreen(
            wxPoint(static_cast<int>(std::lround(p.X)), static_cast<int>(std::lround(p.Y))));
      };
      // The two bars are put in order of time, so the drag goes from left to right whether the
      // high or the low came first.
      from_ = screen(std::min(high, low));
      to_ = screen(std::max(high, low));
      frame->Raise();
      // Figures that were on the chart before are counted here, so that the checks below can tell
      // the new one from them.
      before_ = chart.DrawingObjects().CountObjects();
      // A tool with an Alt shortcut is armed as the user arms it: by the key,
      // on the focused chart.
      const DrawingToolEntry* entry = find_drawing_tool(drawing_tool_command(tool_));
      const std::string caption = entry ? entry->caption : "";
      // The key is read from the caption. In "Line (Alt + T)" the search finds the bracket, the
      // searched text is 7 characters long, and the character after it is the T.
      const std::size_t alt = caption.find("(Alt + ");
      if (alt != std::string::npos && alt + 7 < caption.size()) {
        shortcut_ = caption[alt + 7];
        // Over the chart first: without a window manager the keys go to the
        // window under the pointer.
        mouse.MouseMove(from_);
        step_ = 6;
        ticks_ = 0;
        return State::kWaiting;
      }
      chart.BeginDrawing(tool_);
      // A tool name that the chart does not know leaves it out of drawing mode, and this is how a
      // wrong name is noticed before the mouse does anything.
      if (chart.GetMouseState().mode != ChartMouseState::kDrawing) {
        problem_ = "the chart has no drawing tool " + tool_;
        return State::kFailed;
      }
      mouse.MouseMove(from_);
      step_ = 1;
      return State::kWaiting;
    }
    case 6: {
      if (wxGetMousePosition() != from_) break;
      ctrl.SetFocus();
      wxUIActionSimulator keys;
      // The cast to unsigned char is needed because std::tolower is undefined for negative values,
      // which a plain char can hold.
      keys.Char(std::tolower(static_cast<unsigned char>(shortcut_)), wxMOD_ALT);
      step_ = 5;
      ticks_ = 0;
      return State::kWaiting;
    }
    case 5:
      // The armed tool's type is compared as well as the mode, since the key might have armed some
      // other tool. This step counts its own ticks so that it can name the key in its message.
      if (chart.GetMouseState().mode != ChartMouseState::kDrawing || !chart.GetMouseState().object ||
          chart.GetMouseState().object->GetTypeKey() != tool_) {
        if (++ticks_ < kMostTicks) return State::kWaiting;
        problem_ = std::string("Alt+") + shortcut_ + " did not arm the tool " + tool_;
        return State::kFailed;
      }
      lines_.push_back(std::string("armed ") + tool_ + " by Alt+" + shortcut_);
      step_ = 1;
      ticks_ = 0;
      return State::kWaiting;
    case 1:
      if (wxGetMousePosition() != from_) break;
      mouse.MouseDown();
      // The drag in a few moves, as a hand makes it.
      for (int i = 1; i <= 4; ++i) mouse.MouseMove(from_ + (to_ - from_) * i / 4);
      step_ = 2;
      ticks_ = 0;
      return State::kWaiting;
    case 2:
      if (wxGetMousePosition() != to_) break;
      mouse.MouseUp();
      step_ = 3;
      ticks_ = 0;
      return State::kWaiting;
    case 3:
      // Finished, the tool on again for the next figure; the right-click ends it.
      if (chart.DrawingObjects().CountObjects() <= before_ || chart.GetMouseState().pointIndex != 0)
        break;
      mouse.MouseClick(wxMOUSE_BTN_RIGHT);
      step_ = 4;
      ticks_ = 0;
      return State::kWaiting;
    case 4: {
      if (chart.GetMouseState().mode != ChartMouseState::kIdle) break;
      // The figures the layout kept from an earlier run are not counted.
      const int figures = chart.DrawingObjects().CountObjects() - before_;
      std::ostringstream line;
      line << "drawn " << tool_ << ": " << figures << " figures, "
           << (chart.CanUndo() ? "undoable" : "not in the undo history");
      lines_.push_back(line.str());
      frame->Update();
      save_road_picture_in(dir_, frame->GetScreenRect(),
                           "chart-" + frame->GetSymbol() + "-" + tool_ + ".png");
      // After the right-click exactly one new figure must remain and must still be undoable. The
      // picture is saved before this test, so a failed run has one as well.
      if (figures != 1 || !chart.CanUndo()) {
        problem_ = "the right-click took the figure or its undo away: " + line.str();
        return State::kFailed;
      }
      return State::kDone;
    }
  }
  if (++ticks_ < kMostTicks) return State::kWaiting;
  problem_ = "the figure drawn with " + tool_ + " did not finish (step " + std::to_string(step_) + ")";
  return State::kFailed;
}

// ---- a chart's newest bar under live trades

RoadChartLive::RoadChartLive(CChartProFrame& frame, std::chrono::seconds live, std::string dir,
                             bool split)
    : frame_(&frame),
      live_(live),
      dir_(std::move(dir)),
      split_(split),
      started_(std::chrono::steady_clock::now()) {}

// Builds the line about the newest bar and judges it. The text is returned in either case; the
// problem is cleared first and filled only when something is wrong, so the caller can tell a bad
// bar and still print it.
std::string RoadChartLive::LastBar(CChartProFrame& frame, std::string& problem) {
  problem.clear();
  const std::string code = frame.GetSymbol();
  std::ostringstream text;
  text << "chart " << code;
  const auto& provider = frame.Model().GetDataProvider();
  if (!provider || provider->BarCount() == 0) {
    problem = "the chart " + code + " has no bars";
    return text.str() + " has no bars";
  }
  const auto last = [&](int field) {
    // A missing series gives NaN, not 0, so that it fails the finite test below and prints as what
    // it is.
    const std::vector<double> series = provider->GetSeries(field);
    return series.empty() ? std::numeric_limits<double>::quiet_NaN() : series.back();
  };
  const double open = last(DataProvider::kOpen), high = last(DataProvider::kHigh),
               low = last(DataProvider::kLow), close = last(DataProvider::kClose);
  const Instrument instrument =
      CDataMediator::instance().instrument_engine().get_instrument(code);
  text << " " << provider->GetDataCycle() << " last bar: open " << open << " high " << high
       << " low " << low << " close " << close << "; day's range " << instrument.low_price << "-"
       << instrument.high_price;
  // The bar's time beside the status bar's clock: the same period (or the one
  // before, when nothing has traded in this one yet) whatever the machine's
  // zone; a daily bar from 20:00 on counts into the next day.
  const DataCycle cycle = provider->GetDataCycle();
  const double bar_time = last(DataProvider::kBarTime);
  const double clock = ole_date::from_time_t_utc(data_module::home_market_now());
  const auto reading = [](double time) {
    ole_date::Calendar c;
    if (!ole_date::to_calendar(time, c)) return std::string("-");
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour,
                  c.minute, c.second);
    return std::string(out);
  };
  text << "; bar time " << reading(bar_time) << ", market clock " << reading(clock);
  const std::int64_t bar_period = cycle.PeriodIndex(bar_time);
  const std::int64_t clock_period = cycle.PeriodIndex(clock);
  // The bar may be one period behind the clock, and for cycles that are not intraday one ahead.
  // With the clock in period 500, an intraday bar passes in 499 and 500 and a daily one also in
  // 501.
  const bool in_time = bar_period >= clock_period - 1 &&
                       bar_period <= clock_period + (cycle.intraday() ? 0 : 1);
  const auto priced = [](double v) { return std::isfinite(v) && v != 0; };
  std::ostringstream why;
  if (!in_time) {
    why << "the last bar's time is not in the market clock's period";
  } else if (!priced(open) || !priced(high) || !priced(low) || !priced(close)) {
    why << "a price of the last bar is 0 or missing";
  } else if (low > high || open < low || open > high || close < low || close > high) {
    why << "the last bar's open or close lies outside its own high and low";
  } else if (provider->GetDataCycle() <= DataCycle{DAY, 1} && instrument.low_price > 0 &&
             instrument.high_price >= instrument.low_price &&
             (low < instrument.low_price - 1e-9 || high > instrument.high_price + 1e-9)) {
    why << "the last bar reaches outside the day's range";
  }
  problem = why.str();
  return text.str();
}

// Finds the largest relative change from one close to the next and the index of the later bar.
// Closes of 100, 102 and 51 step by 0.02 and then 0.5, so the result is 0.5 with bar 2.
double RoadChartLive::LargestStep(const std::vector<double>& closes, int& bar) {
  double largest = 0;
  bar = -1;
  for (std::size_t i = 1; i < closes.size(); ++i) {
    // A step needs a positive close before it to divide by. Writing the test as a negated
    // comparison catches NaN as well. If no pair qualifies, bar stays -1 and the result is 0.
    if (!(closes[i - 1] > 0) || !std::isfinite(closes[i])) continue;
    const double step = std::fabs(closes[i] / closes[i - 1] - 1);
    if (bar < 0 || step > largest) {
      largest = step;
      bar = static_cast<int>(i);
    }
  }
  return largest;
}

// Has to run with adjusted prices first and unadjusted prices second, because the second call
// compares its step with the one the first call stored. Returns what is wrong, or an empty text,
// and notes the measured step in the output lines when it got that far.
std::string RoadChartLive::CheckSteps(bool adjusted) {
  CChartProFrame* frame = frame_.get();
  const auto& provider = frame ? frame->Model().GetDataProvider() : nullptr;
  if (!provider) return "the chart has no data";
  const std::vector<double> closes = provider->GetSeries(DataProvider::kClose);
  const std::vector<double> times = provider->GetSeries(DataProvider::kBarTime);
  // The adjusted check leaves out the newest bar. Three bars are therefore the least that still
  // give it one step to measure.
  if (closes.size() < 3) return "the chart has under three daily bars";
  const auto day = [&](int i) {
    ole_date::Calendar c;
    if (i < 0 || i >= static_cast<int>(times.size()) ||
        !ole_date::to_calendar(times[static_cast<std::size_t>(i)], c))
      return std::string("-");
    char out[16];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", c.year, c.month, c.day);
    return std::string(out);
  };
  const auto percent = [](double share) {
    char out[32];
    std::snprintf(out, sizeof out, "%.1f%%", share * 100);
    return std::string(out);
  };
  // Adjusted, the history (every bar but today's live one) steps as a market
  // does; today's bar, adjusted as the history's newest, lies in the
  // instrument's day's range (LastBar).
  int bar = -1;
  const double step = LargestStep(
      adjusted ? std::vector<double>(closes.begin(), closes.end() - 1) : closes, bar);
  std::ostringstream line;
  line << "chart " << frame->GetSymbol() << " " << provider->GetDataCycle()
       << (adjusted ? " adjusted" : " unadjusted") << ": " << closes.size()
       << " bars, the largest step " << percent(step) << " from " << day(bar - 1) << " to "
       << day(bar);
  if (!adjusted) {
    lines_.push_back(line.str());
    // When a split is expected, the prices as traded must show a step as large as the cliff, or
    // the history would prove nothing about adjusting. The adjusted chart must then have had a
    // smaller step.
    if (split_ && step < kCliff)
      return "the history holds no split: its largest step unadjusted is " + percent(step);
    if (split_ && !(adjustedStep_ < step)) return "the adjusted chart steps as far as the unadjusted one";
    return "";
  }
  adjustedStep_ = step;
  lines_.push_back(line.str());
  // This holds whether or not a split is expected: adjusted prices must stay under the cliff in
  // any history.
  if (step >= kCliff)
    return "the adjusted chart steps " + percent(step) + " from " + day(bar - 1) + " to " + day(bar) +
           ": a split left unadjusted";
  return "";
}

// Compares today's bar with the instrument, and gives nothing unless the chart is daily, its last
// bar lies in the clock's own period and the instrument has traded. An instrument volume of 10500
// beside a bar of 10200 gives a gap of 300.
std::optional<RoadChartLive::Today> RoadChartLive::TodayOf(CChartProFrame& frame) {
  const auto& provider = frame.Model().GetDataProvider();
  if (!provider || !(provider->GetDataCycle() == DataCycle{DAY, 1}) || provider->BarCount() == 0)
    return std::nullopt;
  const std::vector<double> times = provider->GetSeries(DataProvider::kBarTime);
  const std::vector<double> volumes = provider->GetSeries(DataProvider::kVolume);
  const std::vector<double> closes = provider->GetSeries(DataProvider::kClose);
  const double clock = ole_date::from_time_t_utc(data_module::home_market_now());
  if (times.empty() || volumes.empty() || closes.empty() ||
      provider->GetDataCycle().PeriodIndex(times.back()) !=
          provider->GetDataCycle().PeriodIndex(clock))
    return std::nullopt;
  const Instrument instrument =
      CDataMediator::instance().instrument_engine().get_instrument(frame.GetSymbol());
  if (!(instrument.volume > 0)) return std::nullopt;
  return Today{instrument.volume - volumes.back(), closes.back(), instrument.last_price};
}

void RoadChartLive::WatchVolume(CChartProFrame& frame) {
  // The first settled gap is kept for good. It is the baseline that Check measures against, and
  // moving it later would hide trades missed since then.
  if (volumeGap_) return;
  const std::optional<Today> today = TodayOf(frame);
  const std::optional<double> gap =
      today ? std::optional<double>(today->volume_gap) : std::nullopt;
  // The gap counts as settled when two polls in a row give the same value: 300, 280, 280 settles
  // at 280. One odd reading, taken while only one of the two volumes had been updated, is thus not
  // taken as the baseline. A poll without a gap starts the comparison over.
  if (gap && lastGap_ && std::fabs(*gap - *lastGap_) < 1e-6) volumeGap_ = gap;
  lastGap_ = gap;
}

// Judges the newest bar once and forgives what passes quickly. A good reading adds its line and is
// done; a bad one keeps waiting and fails only after it has stayed bad.
RoadChartLive::State RoadChartLive::Check(CChartProFrame& frame) {
  std::string wrong;
  std::string line = LastBar(frame, wrong);
  if (const std::optional<Today> today = TodayOf(frame); wrong.empty() && today && volumeGap_) {
    // Followed live, today's bar has every trade since the chart opened and
    // closes at the last one, as the stock frame shows.
    const double behind = today->volume_gap - *volumeGap_;
    // Both volumes should grow by the same trades, so the gap should stay at the baseline. From
    // 280 to 280 nothing was missed, from 280 to 295 the bar is 15 short. Differences of rounding
    // size are printed as 0.
    const bool missed = std::fabs(behind) > 1e-6;
    std::ostringstream text;
    text << "; today's volume " << (missed ? behind : 0.0)
         << " behind the instrument's since the chart opened";
    line += text.str();
    if (today->last_price > 0 && std::fabs(today->close - today->last_price) > 1e-9) {
      std::ostringstream close;
      close << "today's bar does not close at the instrument's last price " << today->last_price;
      wrong = close.str();
    } else if (missed) {
      wrong = "today's bar missed trades";
    }
  }
  if (!wrong.empty()) {
    // The instrument's range may trail the newest trade by a moment.
    const auto now = std::chrono::steady_clock::now();
    if (wrong_since_ == std::chrono::steady_clock::time_point{}) wrong_since_ = now;
    // Three seconds of uninterrupted trouble make a failure. A good reading in between clears the
    // start time, so separate short lapses do not add up.
    if (now - wrong_since_ < std::chrono::seconds(3)) return State::kWaiting;
    problem_ = wrong + ": " + line;
    return State::kFailed;
  }
  wrong_since_ = {};
  lines_.push_back(line);
  return State::kDone;
}

// The order is step 0, then 2 and 3 for an adjusted daily chart, then 1. It follows the live bar,
// turns adjusted prices off and on again with a check of the history, and ends on 5-minute bars.
// Without a live time it judges the bar and stops there.
RoadChartLive::State RoadChartLive::Step() {
  CChartProFrame* frame = frame_.get();
  if (!frame) {
    problem_ = "the chart closed";
    return State::kFailed;
  }
  const auto picture = [&](const char* suffix) {
    std::ostringstream name;
    if (const auto& provider = frame->Model().GetDataProvider()) {
      name << "chart-" << frame->GetSymbol() << "-live-" << provider->GetDataCycle() << suffix;
      // A run in another machine zone keeps its own pictures beside the others.
      if (const char* zone = std::getenv("TZ"); zone && *zone) {
        std::string id = zone;
        // Zone names may contain a slash, which would be read as a directory in the file name.
        // "Asia/Tokyo" therefore ends up as "Asia_Tokyo".
        std::replace(id.begin(), id.end(), '/', '_');
        name << "-TZ-" << id;
      }
      // So does a run against a stand-in that keeps only a few trades.
      if (const char* kept = std::getenv("QV_SMOKE_TRADES_KEPT"); kept && *kept)
        name << "-kept-" << kept;
      name << ".png";
    }
    frame->Raise();
    frame->Update();
    save_road_picture_in(dir_, frame->GetScreenRect(), name.str());
  };
  const auto& provider = frame->Model().GetDataProvider();
  const auto fail = [&](std::string problem) {
    problem_ = std::move(problem);
    return State::kFailed;
  };
  const auto to_five_minutes = [&] {
    // The data-cycle box hands its text on as message 9 does.
    frame->Model().OnEditBoxText("CycleEdit", "5MINUTE");
    // The start time is used anew for each phase, so every wait below is counted from the change
    // that caused it and not from the beginning of the run.
    started_ = std::chrono::steady_clock::now();
    step_ = 1;
    return State::kWaiting;
  };
  // The chart's "Adjusted Prices" button, as a click sends it.
  const auto toggle_adjusted = [&] {
    // The queued event is owned by the event system and handled later. The button's effect is
    // therefore awaited in a step of its own and not read right after this call.
    wxQueueEvent(frame, new wxCommandEvent(wxEVT_MENU, ChartFrameCommandBars::kAdjustedPrices));
  };
  switch (step_) {
    case 0: {
      // The baseline of the volume gap is gathered while the live time runs. Without it Check
      // cannot tell missed trades from trades made before the chart opened.
      if (live_.count() > 0) WatchVolume(*frame);
      if (std::chrono::steady_clock::now() - started_ < live_) return State::kWaiting;
      const State state = Check(*frame);
      if (state != State::kDone || live_.count() == 0) return state;
      const bool daily = provider && provider->GetDataCycle() == DataCycle{DAY, 1};
      if (daily && provider->IsAdjusted()) {
        if (std::string wrong = CheckSteps(true); !wrong.empty()) return fail(std::move(wrong));
      }
      picture("");
      if (!daily || !provider->IsAdjusted()) return to_five_minutes();
      // The same bars as they traded, then adjusted again.
      toggle_adjusted();
      started_ = std::chrono::steady_clock::now();
      step_ = 2;
      return State::kWaiting;
    }
    case 2:
    case 3: {
      // Both waits for the button share this code. Step 2 wants the adjustment off, measures the
      // raw prices and presses the button again; step 3 wants it back on and then goes to the
      // 5-minute bars.
      const bool want = step_ == 3;
      if (!provider || provider->IsAdjusted() != want) {
        if (std::chrono::steady_clock::now() - started_ < std::chrono::seconds(10))
          return State::kWaiting;
        return fail(std::string("the chart's adjusted prices did not turn ") + (want ? "on" : "off"));
      }
      if (want) return to_five_minutes();
      if (std::string wrong = CheckSteps(false); !wrong.empty()) return fail(std::move(wrong));
      picture("-unadjusted");
      toggle_adjusted();
      started_ = std::chrono::steady_clock::now();
      step_ = 3;
      return State::kWaiting;
    }
    case 1: {
      // Just after the market's midnight the day's intraday bars are the
      // live one alone: one bar is enough to follow.
      if (!provider || !(provider->GetDataCycle() == DataCycle{MINUTE, 5}) ||
          provider->BarCount() < 1) {
        if (std::chrono::steady_clock::now() - started_ < std::chrono::seconds(30))
          return State::kWaiting;
        problem_ = "the chart showed no 5-minute bars within 30 s";
        return State::kFailed;
      }
      // A few seconds more of live trades on the 5-minute bars.
      if (std::chrono::steady_clock::now() - started_ < std::chrono::seconds(5))
        return State::kWaiting;
      const State state = Check(*frame);
      if (state == State::kDone) picture("");
      return state;
    }
  }
  return State::kDone;
}

// ---- a chart's markers and statistics

namespace {

// The pop-out list shown over the chart, or null.
CMarkerPopOutWnd* shown_pop_out(wxWindow& chart) {
  for (wxWindow* child : chart.GetChildren())
    if (auto* list = dynamic_cast<CMarkerPopOutWnd*>(child); list && list->IsShown()) return list;
  return nullptr;
}

CNewsFrameWnd* shown_news_frame() {
  for (wxWindow* top : wxTopLevelWindows)
    if (auto* frame = dynamic_cast<CNewsFrameWnd*>(top); frame && frame->IsShown()) return frame;
  return nullptr;
}

std::string pop_out_rows(const CMarkerPopOutWnd& list) {
  std::string rows;
  for (std::size_t i = 0; i < list.Content().rows.size(); ++i)
    rows += (i ? " | " : "") + list.Content().rows[i].when + " " + list.RowText(i);
  return rows;
}

void send_mouse(wxWindow& window, wxEventType type, wxPoint at) {
  wxMouseEvent event(type);
  event.SetPosition(at);
  event.SetLeftDown(type == wxEVT_LEFT_DOWN);
  event.SetEventObject(&window);
  window.GetEventHandler()->ProcessEvent(event);
}

}  // namespace

RoadChartMarks::RoadChartMarks(CChartProFrame& frame, std::string dir, std::chrono::seconds limit,
                               bool patterns)
    : frame_(&frame),
      patterns_(patterns),
      dir_(std::move(dir)),
      started_(std::chrono::steady_clock::now()),
      step_started_(started_),
      limit_(limit) {}

RoadChartMarks::State RoadChartMarks::Fail(const std::string& problem) {
  problem_ = problem;
  return State::kFailed;
}

// Says whether the current step has lasted long enough. The steps use it to give windows time to
// come up and paint before they are pictured.
bool RoadChartMarks::Waited(std::chrono::milliseconds at_least) const {
  return std::chrono::steady_clock::now() - step_started_ >= at_least;
}

// Saves the picture and its copy in "screenshots", and adds the path to the lines of the report,
// so that it comes out in order with the other findings.
void RoadChartMarks::Picture(const wxRect& area, const std::string& name) {
  if (dir_.empty()) return;
  std::error_code ignored;
  std::filesystem::create_directories(dir_, ignored);
  const std::string file = dir_ + "/" + name;
  save_window_picture_of_area(area, file);
  lines_.push_back("picture " + file);
  const std::filesystem::path shots = std::filesystem::path(dir_).parent_path() / "screenshots";
  std::filesystem::create_directories(shots, ignored);
  std::filesystem::copy_file(file, shots / name, std::filesystem::copy_options::overwrite_existing,
                             ignored);
}

// Goes through the chart's news markers, their pop-out and news frame, the transaction markers,
// and both kinds of statistics. Each button press or mouse move ends its step, and the next step
// looks for the effect. A chart opened for patterns takes the other sequence.
RoadChartMarks::State RoadChartMarks::Step() {
  CChartProFrame* frame = frame_.get();
  if (!frame || !frame->CommandBars()) return Fail("the chart closed");
  // One limit covers the whole sequence, while the waits inside a step are only least times. The
  // message adds how many news sources and transaction kinds had arrived, which tells missing data
  // from a marker that was not drawn.
  if (std::chrono::steady_clock::now() - started_ > limit_) {
    const auto& provider = frame->Model().GetDataProvider();
    return Fail("step " + std::to_string(step_) + " did not finish within " +
                std::to_string(limit_.count()) + " s (news of " +
                std::to_string(provider ? provider->GetNews().size() : 0) + " sources, " +
                std::to_string(provider ? provider->GetTransactions().size() : 0) +
                " transaction kinds)");
  }
  if (patterns_) return StepPatterns(*frame);
  ChartFrameCommandBars& bars = *frame->CommandBars();
  ChartWindowCtrl& ctrl = frame->Ctrl();
  ChartWindow& chart = frame->Chart();
  wxWindow* top = wxGetTopLevelParent(frame);
  const auto next = [&](int step) {
    step_ = step;
    step_started_ = std::chrono::steady_clock::now();
    return State::kWaiting;
  };
  // The first marker drawn, pointed at; false while there is none.
  const auto point_at_marker = [&](ChartEventMarkers& markers) {
    // Update paints at once, so the rectangles read just below belong to the chart as it is now
    // and not to an earlier layout.
    ctrl.Refresh(false);
    ctrl.Update();
    RectF r{};
    if (auto* news = dynamic_cast<ChartNewsMarkers*>(&markers); news && !news->Drawn().empty())
      r = news->Drawn().front().rect;
    else if (auto* trades = dynamic_cast<ChartTransactionMarkers*>(&markers);
             trades && !trades->Drawn().empty())
      r = trades->Drawn().front().rect;
    else
      return false;
    const wxPoint at(static_cast<int>(r.X + r.Width / 2), static_cast<int>(r.Y + r.Height / 2));
    // The pointer comes from the pixel beside the centre, so the second event is a real change of
    // place even if the last motion ended on the marker.
    send_mouse(ctrl, wxEVT_MOTION, at + wxPoint(-1, 0));
    send_mouse(ctrl, wxEVT_MOTION, at);
    return true;
  };
  switch (step_) {
    case 0:
      bars.OnCommand(ChartFrameCommandBars::kNews);
      return next(1);
    case 1:
      if (!chart.IsNewsShown()) return Fail("the chart's \"News\" did not switch on");
      if (!point_at_marker(chart.NewsMarkers())) return State::kWaiting;
      return next(2);
    case 2: {
      CMarkerPopOutWnd* list = shown_pop_out(ctrl);
      if (!list || !Waited(std::chrono::milliseconds(500))) return State::kWaiting;
      const auto& drawn = dynamic_cast<ChartNewsMarkers&>(chart.NewsMarkers()).Drawn();
      lines_.push_back("chart news: " + std::to_string(drawn.size()) +
                       " markers; pop-out: " + pop_out_rows(*list));
      Picture(top->GetScreenRect(), "chart_news.png");
      // The first row clicked, as the user picks the item.
      send_mouse(*list, wxEVT_MOTION, wxPoint(5, list->RowHeight() / 2));
      // The click lands in the middle of the first row's height, 5 pixels in. The list may close
      // through it, so it is not used again after this.
      send_mouse(*list, wxEVT_LEFT_DOWN, wxPoint(5, list->RowHeight() / 2));
      return next(3);
    }
    case 3: {
      CNewsFrameWnd* news = shown_news_frame();
      if (!news || !Waited(std::chrono::milliseconds(1500))) return State::kWaiting;
      CNewsReportCtrl* headlines = news->Headlines();
      lines_.push_back("news frame: " + news->GetTitle().utf8_string() + ": " +
                       std::to_string(headlines ? headlines->Model().row_count() : 0) +
                       " headlines, opened " + news->LastAddress());
      news->Raise();
      news->Update();
      Picture(news->GetScreenRect(), "chart_news_frame.png");
      news->Close();
      return next(4);
    }
    case 4:
      // The news frame has to be gone before the chart is raised and pictured again, as closing it
      // need not finish within the call.
      if (shown_news_frame()) return State::kWaiting;
      top->Raise();
      bars.OnCommand(ChartFrameCommandBars::kTransactions);
      return next(5);
    case 5:
      if (!chart.IsTransactionsShown())
        return Fail("the chart's \"Transactions\" did not switch on");
      if (!point_at_marker(chart.TransactionMarkers())) return State::kWaiting;
      return next(6);
    case 6: {
      CMarkerPopOutWnd* list = shown_pop_out(ctrl);
      if (!list || !Waited(std::chrono::milliseconds(500))) return State::kWaiting;
      const auto& drawn =
          dynamic_cast<ChartTransactionMarkers&>(chart.TransactionMarkers()).Drawn();
      lines_.push_back("chart transactions: " + std::to_string(drawn.size()) +
                       " markers; pop-out: " + pop_out_rows(*list));
      Picture(top->GetScreenRect(), "chart_transactions.png");
      // Off the markers, into the middle of the chart: the list goes.
      const wxSize size = ctrl.GetClientSize();
      // Leaving the marker should take the pop-out away. Step 7 checks that only after its own
      // waiting time, so the list has time to go.
      send_mouse(ctrl, wxEVT_MOTION, wxPoint(size.x / 2, size.y / 2));
      bars.OnCommand(ChartFrameCommandBars::kClipStatisticInfo);
      return next(7);
    }
    case 7: {
      auto* statistics = dynamic_cast<CStatisticWndImpl*>(&chart.StatisticPopOut());
      if (!statistics) return Fail("the chart has no statistics pop-out");
      if (!Waited(std::chrono::milliseconds(2000)) || statistics->Rows().empty())
        return State::kWaiting;
      if (shown_pop_out(ctrl)) return Fail("the pop-out stayed after the pointer left the marker");
      wxWindow* clip = statistics->Window();
      lines_.push_back("chart statistics: mode=" + std::to_string(statistics->GetMode()) +
                       " rows=" + std::to_string(statistics->Rows().size()) +
                       (clip ? " at " + std::to_string(clip->GetPosition().x) + "," +
                                   std::to_string(clip->GetPosition().y)
                             : std::string()));
      Picture(top->GetScreenRect(), "chart_statistics_clip.png");
      bars.OnCommand(ChartFrameCommandBars::kStatisticInfo);
      return next(8);
    }
    case 8: {
      auto* statistics = dynamic_cast<CStatisticWndImpl*>(&chart.StatisticPopOut());
      wxWindow* floating = statistics ? statistics->Window() : nullptr;
      if (!floating || !Waited(std::chrono::milliseconds(2000)) || statistics->Rows().empty())
        return State::kWaiting;
      std::string rows;
      for (const StatisticRow& row : statistics->Rows())
        rows +=
            (rows.empty() ? "" : " | ") + row.label + (row.value.empty() ? "" : "=" + row.value);
      lines_.push_back("chart statistics: mode=" + std::to_string(statistics->GetMode()) + ": " +
                       rows);
      // The floating statistics window may reach beyond the chart's frame, so the picture covers
      // the rectangle that holds both.
      Picture(top->GetScreenRect().Union(floating->GetScreenRect()), "chart_statistics.png");
      return State::kDone;
    }
  }
  return State::kWaiting;
}

// The steps run 0, 10, 1, 2, 3, 4, 5: switch the marks on, count the default ones, choose four
// patterns on the page, check the labels, open the page by a click on a label, and see that the
// chart marks the clicked pattern.
RoadChartMarks::State RoadChartMarks::StepPatterns(CChartProFrame& frame) {
  ChartWindowCtrl& ctrl = frame.Ctrl();
  ChartWindow& chart = frame.Chart();
  wxWindow* top = wxGetTopLevelParent(&frame);
  const auto next = [&](int step) {
    step_ = step;
    step_started_ = std::chrono::steady_clock::now();
    return State::kWaiting;
  };
  auto* marks = dynamic_cast<CandleStickPatternManager*>(&chart.PatternMarks());
  if (!marks) return Fail("the chart has no pattern marks");
  // The centre of the label nearest the chart's middle, or none yet.
  const auto first_label = [&]() -> std::optional<wxPoint> {
    ctrl.Refresh(false);
    ctrl.Update();
    const float middle = static_cast<float>(ctrl.GetClientSize().x) / 2;
    std::optional<wxPoint> best;
    float distance = 0;
    for (const PatternColumn& column : marks->Columns()) {
      for (const PatternObj& mark : column.marks) {
        const float x = mark.rect.X + mark.rect.Width / 2;
        // Only a label strictly nearer to the middle replaces the one found, so the first of two
        // equally near ones stays. A label near the middle has room on both sides for being
        // pointed at.
        if (best && std::fabs(x - middle) >= distance) continue;
        distance = std::fabs(x - middle);
        best = wxPoint(static_cast<int>(x), static_cast<int>(mark.rect.Y + mark.rect.Height / 2));
      }
    }
    return best;
  };
  // The pattern page the last command opened, once it shows.
  const auto shown_page = [&]() -> CPatternDialog* {
    const qv2::RoadProbe* probe = qv2::FindRoadProbe(pageSerial_, "pattern_page");
    // The page must be ready and the step at least a second old, so the sheet has been painted
    // before it is worked on. Each success adds the probe's report to the lines, so a step should
    // move on once it has the page.
    if (!probe || !probe->ready() || !Waited(std::chrono::milliseconds(1000))) return nullptr;
    auto* sheet = dynamic_cast<COptionsPropShts*>(probe->window);
    if (!sheet || sheet->GetPages().empty()) return nullptr;
    lines_.push_back(probe->report());
    return dynamic_cast<CPatternDialog*>(sheet->GetPages().front());
  };
  // The sheet runs a loop of its own: what opens it is sent after this tick.
  const auto after_tick = [&](std::function<void()> action) {
    // The serial is drawn before the action is queued, so the lookups that follow are for the page
    // this action opens and not for the one of an earlier step.
    pageSerial_ = qv2::NextRoadProbeSerial();
    wxTheApp->CallAfter(std::move(action));
  };
  wxWeakRef<CChartProFrame> target(&frame);
  switch (step_) {
    case 0:
      // The context menu's entry reaches the frame as this command.
      frame.CommandBars()->OnCommand(ChartFrameCommandBars::kPatterns);
      if (!chart.IsPatternMarkingEnabled())
        return Fail("\"CandleStick Patterns\" did not switch the marks on");
      return next(10);
    case 10: {
      // The default choice marks the stand-in's history as a market's: its
      // patterns come now and then.
      std::size_t count = 0;
      for (const auto& output : marks->Outputs()) {
        if (!output) continue;
        // A bar counts as marked when its value is neither 0 nor NaN; comparing the value with
        // itself is what leaves NaN out.
        for (const double v : output->values) count += v != 0 && v == v;
      }
      if (count == 0) {
        if (!Waited(std::chrono::milliseconds(5000))) return State::kWaiting;
        return Fail("the default patterns mark no bar of the history");
      }
      lines_.push_back("default patterns: " + std::to_string(count) + " marks of " +
                       std::to_string(marks->Outputs().size()) + " patterns");
      // Then the user picks patterns of the "More" menu's "Config Patterns...".
      after_tick([target] {
        if (target) target->CommandBars()->OnCommand(ChartFrameCommandBars::kConfigPatterns);
      });
      return next(1);
    }
    case 1: {
      CPatternDialog* page = shown_page();
      if (!page) return State::kWaiting;
      CheckBoxListModel& list = page->Model().List();
      // The boxes are all cleared first, since a click toggles a box. Whatever was ticked before,
      // the four names clicked below end up as the whole choice.
      press(*page, CPatternDialog::kUncheckAll);
      for (int row = 0; row < list.GetRowCount(); ++row) {
        for (int column = 0; column < CheckBoxListModel::kColumns; ++column) {
          const std::string name = list.GetName(row, column);
          if (name != "Doji" && name != "Engulfing" && name != "Tweezer Top/Bottom" &&
              name != "Advance Block")
            continue;
          page->List().GetControl()->EnsureVisible(row);
          const wxRect cell = page->List().GetControl()->GetCellRect(row, column);
          wxMouseEvent down(wxEVT_LEFT_DOWN);
          down.SetPosition(wxPoint(cell.x + 5, cell.y + cell.height / 2));  // on the box
          down.SetEventObject(page->List().GetControl()->GetBody());
          page->List().GetControl()->GetBody()->ProcessWindowEvent(down);
        }
      }
      kit::ColourPicker* bull = page->Picker(CPatternDialog::kBullPicker);
      bull->SetColour(wxColour(0, 0, 255));
      // The change is passed on by calling the callback directly, as no user picked the colour. An
      // unset callback is skipped.
      if (bull->on_changed) bull->on_changed(bull->GetColour());
      lines_.push_back("pattern page: chose " + std::to_string(list.GetCheckedNames().size()) +
                       " patterns, bullish blue");
      press(*wxGetTopLevelParent(page), wxID_OK);
      return next(2);
    }
    case 2: {
      // The labels are read only after the page has gone, because the new choice should be judged
      // as the chart draws it after OK.
      if (qv2::FindRoadProbe(pageSerial_, "pattern_page")) return State::kWaiting;
      const std::optional<wxPoint> at = first_label();
      if (!at) {
        if (!Waited(std::chrono::milliseconds(5000))) return State::kWaiting;
        return Fail("the chosen patterns mark no bar");
      }
      send_mouse(ctrl, wxEVT_MOTION, *at + wxPoint(-1, 0));
      send_mouse(ctrl, wxEVT_MOTION, *at);
      return next(3);
    }
    case 3: {
      if (!Waited(std::chrono::milliseconds(500))) return State::kWaiting;
      const std::shared_ptr<PatternObj> hit = marks->HitMark();
      if (!hit) return Fail("pointing at a label framed no pattern");
      // Every label drawn lies inside the price pane's plot, whole: neither a
      // block its neighbours pushed away from its bar nor one of a bar at
      // the plot's side may leave the plot and be cut off at its edge.
      const ChartWindow::PanePtr main = chart.FindPanel("Main", 0);
      if (!main) return Fail("the chart has no price pane");
      const RectF plot = main->GetPlotRect();
      std::size_t count = 0, outside = 0;
      for (const PatternColumn& column : marks->Columns()) {
        for (const PatternObj& mark : column.marks) {
          ++count;
          // The tests are joined into one truth value, so a label that sticks out on two sides
          // still counts once. In a plot from 10 to 310, a label that begins at 295 and is 20 high
          // ends at 315 and counts as outside.
          outside += mark.rect.Y < plot.Y || mark.rect.Y + mark.rect.Height > plot.Y + plot.Height ||
                     mark.rect.X < plot.X || mark.rect.X + mark.rect.Width > plot.X + plot.Width;
        }
      }
      if (outside > 0) {
        // The picture is saved before failing, so the labels in question can be looked at.
        Picture(top->GetScreenRect(), "pattern_chart.png");
        return Fail(std::to_string(outside) + " of " + std::to_string(count) +
                    " pattern labels lie outside the plot");
      }
      lines_.push_back("chart patterns: " + std::to_string(count) +
                       " marks, all inside the plot; framed " + hit->name + " over " +
                       std::to_string(hit->barCount) + " bars ending at bar " +
                       std::to_string(hit->barIndex));
      Picture(top->GetScreenRect(), "pattern_chart.png");
      // The label's place is worked out again, since the repaint may have arranged the labels anew
      // since the pointer was moved there.
      const std::optional<wxPoint> at = first_label();
      if (!at) return Fail("the label went");
      wxWeakRef<ChartWindowCtrl> label(&ctrl);
      const wxPoint point = *at;
      after_tick([label, point] {
        if (!label) return;
        send_mouse(*label, wxEVT_LEFT_DOWN, point);
        send_mouse(*label, wxEVT_LEFT_UP, point);
      });
      // Kept for the next step's report. That step then replaces it with the full name of the
      // pattern the page shows, which is the form the stored patterns are compared in at the end.
      clicked_ = hit->name;
      return next(4);
    }
    case 4: {
      CPatternDialog* page = shown_page();
      if (!page) return State::kWaiting;
      const FormulaDefinition* focused = page->Model().GetFocused();
      if (!focused) return Fail("the page shows no pattern");
      lines_.push_back("pattern page opened by the label " + clicked_ + ": " + focused->fullName +
                       (page->Picture()->GetBitmap().IsOk() ? ", with its picture" : ""));
      Picture(wxGetTopLevelParent(page)->GetScreenRect(), "pattern_page.png");
      clicked_ = focused->fullName;
      press(*wxGetTopLevelParent(page), wxID_OK);
      return next(5);
    }
    case 5: {
      if (qv2::FindRoadProbe(pageSerial_, "pattern_page")) return State::kWaiting;
      bool found = false;
      // The page was left with OK, so the pattern it showed must now be among the chart's stored
      // ones. The loop needs just one match, wherever it stands.
      for (const auto& f : marks->StoredPatterns()) found |= f->GetFullName() == clicked_;
      if (!found) return Fail("the chart does not mark the clicked pattern " + clicked_);
      lines_.push_back("chart patterns chosen: " + describe_patterns(chart));
      return State::kDone;
    }
  }
  return State::kWaiting;
}
