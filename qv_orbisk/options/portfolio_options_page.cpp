/*
 * Shows the user's portfolio options and edits the transaction groups of the user's watchlists.
 * The constructor fills the controls and calls StartReading, which either waits for the watchlists
 * through WatchlistArrival or starts a Reader for their groups. Replies, failures and the timer
 * change the shared model and then call ShowState, which brings the note, the buttons and the
 * timer into line with the model's state. Edits change the model only; OnApply writes the options
 * and has the model send the group changes. Reader and WatchlistArrival hold a reference to the
 * page, so they must not outlive it.
 */
#include "qv_orbisk/options/portfolio_options_page.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/timer.h>

#include "kit/prop_exchange.h"
#include "kit/settings_store.h"
#include "qv_orbisk/channels/channel_object.h"
#include "qv_orbisk/channels/monitor_channel.h"
#include "qv_orbisk/channels/watchlist_channel.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/common/ui/input_box.h"
#include "qv_orbisk/datacache/account_monitors.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/datacache/query_pump.h"
#include "qv_orbisk/datacache/statement_terms.h"
#include "qv_orbisk/datacache/wire_fields.h"
#include "qv_orbisk/session/user_options.h"

namespace qv2 {

namespace {

std::shared_ptr<qv::channels::WatchlistContainerChannel> user_container() {
  return qv::channels::ChannelRepository::instance().find_watchlist_container(
      qv::channels::kWatchlistContainerCode);
}

// Empty both when there is no container and when it holds no watchlist yet; StartReading tells the
// two apart by asking for the container again.
std::vector<PortfolioGroupsModel::Watchlist> user_watchlists() {
  std::vector<PortfolioGroupsModel::Watchlist> watchlists;
  const auto container = user_container();
  if (!container) return watchlists;
  for (const qv::channels::ChannelPtr& child : *container) {
    if (const auto* w = dynamic_cast<const qv::channels::WatchlistChannel*>(child.get()))
      watchlists.push_back({w->get_id(), w->caption()});
  }
  return watchlists;
}

int read_timeout_seconds() {
  int seconds = CPortfolioOptions::kDefaultTimeoutSeconds;
  try {
    if (auto px = kit::ApplicationSettings().OpenSection(CPortfolioOptions::kSettingsSection, true))
      px->Exchange(CPortfolioOptions::kTimeoutKey, seconds, CPortfolioOptions::kDefaultTimeoutSeconds);
  } catch (...) {
    // Exchange may have changed the value before it threw, so the default is put back.
    seconds = CPortfolioOptions::kDefaultTimeoutSeconds;
  }
  // A stored 0 becomes 1 and a stored 9000 becomes 600, so the timer gets between 1000 and 600000
  // milliseconds.
  return std::clamp(seconds, 1, 600);
}

}  // namespace

// The groups of the page's watchlists: read once by a query of their
// folders (its replies gathered until the last), then followed through the
// transaction-group monitor, whose pushes carry the ids of groups added here.
class CPortfolioOptions::Reader : public TransactionGrpMonitor {
 public:
  explicit Reader(CPortfolioOptions& page) : page_(page) {}
  ~Reader() override {
    if (subscribed_) qv::channels::channel_mediator().unsubscribe_transaction_grp(*this);
  }
  void Start(const std::vector<PortfolioGroupsModel::Watchlist>& watchlists) {
    namespace wire = data_module::wire;
    // Stays empty without watchlists, so StartReading makes a Reader only when there is at least
    // one.
    qv::Term filter;
    for (const auto& w : watchlists) {
      qv::Term term = qv::make_field_expr(wire::FolderID) == qv::make_int64_expr(w.id);
      // The first term stands alone and each later one is joined by "or": watchlists 12 and 13
      // give FolderID == 12 || FolderID == 13. The subscription and the query share this filter.
      filter = filter.expr() ? (std::move(filter) || std::move(term)) : std::move(term);
    }
    // Subscribed before the query is sent, so a group added while the read is under way is covered
    // by the monitor. The result is kept because the destructor unsubscribes only what was
    // subscribed.
    subscribed_ = qv::channels::channel_mediator().subscribe_transaction_grp(
        data_module::TransactionSubscription{filter}, *this);
    qv::Query query = data_module::terms::all_markets();
    query.select(data_module::terms::fields({wire::ObjectID, wire::Name, wire::FolderID}))
        .domain(data_module::domain::TransactionGroup)
        .where(filter);
    // The page may be gone when a late reply comes.
    std::weak_ptr<bool> alive = alive_;
    data_module::QueryPump::instance().pump_async_run_back(
        query,
        [this, alive](qv::AsyncQueryResult result) {
          // Tested before any member is touched: alive_ dies with the Reader, and `this` is then
          // no longer valid.
          if (alive.expired()) return;
          // Returns before read_ is handed over, so a failed reply does not pass on the parts
          // gathered so far.
          if (!result.success) return Failed();
          if (result.records) {
            for (const auto& record : *result.records)
              read_.push_back(data_module::parse_record(record, TransactionGrp()));
          }
          // The last reply counts even when it carries no records: the model then gets what was
          // gathered, possibly nothing, and ShowState can stop the timer.
          if (result.last) {
            page_.model_.Loaded(read_);
            page_.ShowState();
          }
        },
        [this, alive](const std::string&) {
          if (!alive.expired()) Failed();
        });
  }
  void on_records(const_iterator first, const_iterator last, int kind) override {
    if (kind == data_module::kCompleteSet || kind == data_module::kNewRecords)
      page_.model_.Pushed(std::vector<TransactionGrp>(first, last));
  }

 private:
  // A refused read and an elapsed time limit leave the model by the same call, so the user sees
  // the same note for both.
  void Failed() {
    page_.model_.TimedOut();
    page_.ShowState();
  }

  CPortfolioOptions& page_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::vector<TransactionGrp> read_;
  bool subscribed_ = false;
};

// Tells the page when the user's watchlists arrive: the container's
// children come with its first delivery (an own container without any asks
// for the default one, which comes later).
class CPortfolioOptions::WatchlistArrival : public qv::channels::ChannelListener {
 public:
  WatchlistArrival(CPortfolioOptions& page,
                   std::shared_ptr<qv::channels::WatchlistContainerChannel> container)
      : page_(page), container_(std::move(container)) {
    container_->attach(this);
  }
  ~WatchlistArrival() override { container_->detach_watcher(this); }
  WatchlistArrival(const WatchlistArrival&) = delete;
  WatchlistArrival& operator=(const WatchlistArrival&) = delete;

  void on_children_changed() override { page_.OnWatchlistsArrived(); }

 private:
  CPortfolioOptions& page_;
  // Shared ownership keeps the container alive until the destructor has detached from it, even if
  // the repository lets go of it first.
  std::shared_ptr<qv::channels::WatchlistContainerChannel> container_;
};

CPortfolioOptions::CPortfolioOptions(COptionsPropShts& sheet, TransactionGroupWriter& writer)
    : CGridOptionsPage(sheet, "Portfolio", kLayout), model_(writer) {
  const OptionManagerImpl& options = OptionManagerImpl::instance();
  // In the two-button groups index 0 stands for the option being on, hence the swap to 0 and 1
  // here and the comparison with 0 in OnApply.
  SetRadio(kFifo, 2, options.IsCompareModeAsFIFO() ? 0 : 1);
  // Here the option's value is itself the index, 0 to 2; any other value matches no button.
  SetRadio(kBarAlgo, 3, options.GetPorfolioBarAlgo());
  SetRadio(kInsertLast, 2, options.IsInsertAsLastEntry() ? 0 : 1);
  if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(kCommission)))
    box->SetValue(options.IsCommissionInUnrealizePL());
  if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(kDeleteConfirm)))
    box->SetValue(options.IsEnableDelPortfolioConfirm());
  for (const int* group : {kFifo, kInsertLast}) {
    for (int i = 0; i < 2; ++i) {
      if (wxWindow* radio = FindWindow(group[i]))
        radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SetModified(); });
    }
  }
  for (const int id : kBarAlgo) {
    if (wxWindow* radio = FindWindow(id))
      radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { SetModified(); });
  }
  if (wxWindow* box = FindWindow(kCommission))
    box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { SetModified(); });

  // Without the grid the options above still work, but no groups are read and the add and remove
  // buttons stay unbound.
  if (!PlaceGrid(list_, kGrid)) return;
  list_.on_rename = [this](const std::string& note) { ShowNote(note); };
  if (wxWindow* add = FindWindow(kAddButton)) {
    add->Bind(wxEVT_BUTTON, [this, add](wxCommandEvent&) {
      wxMenu menu;
      const auto& watchlists = model_.Watchlists();
      // The entry's id carries the watchlist's position: the second one gets 28001, which
      // OnAddChoice turns back into index 1.
      for (std::size_t i = 0; i < watchlists.size(); ++i)
        menu.Append(kFirstWatchlistItem + static_cast<int>(i), wxString::FromUTF8(watchlists[i].caption));
      int chosen = wxID_NONE;
      if (track_menu) {
        chosen = track_menu(menu);
      } else {
        const wxRect r = add->GetRect();
        // Gives wxID_NONE when the menu is dismissed, the same value that `chosen` starts with.
        chosen = GetPopupMenuSelectionFromUser(menu, wxPoint(r.GetRight(), r.GetTop()));
      }
      if (chosen != wxID_NONE) OnAddChoice(chosen);
      SetModified();
    });
  }
  if (wxWindow* remove = FindWindow(kRemoveButton))
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemoveGroup(); });
  StartReading();
}

CPortfolioOptions::~CPortfolioOptions() {
  // Stopped first, so that the handler, which uses the model and the controls, cannot run while
  // the page is taken down.
  if (timer_) timer_->Stop();
}

// Runs from the constructor and again from OnWatchlistsArrived. It ends in one of three ways:
// waiting for a container that is not ready, an open page without watchlists, or a read under way.
void CPortfolioOptions::StartReading() {
  std::vector<PortfolioGroupsModel::Watchlist> watchlists = user_watchlists();
  if (watchlists.empty()) {
    // Opened before the watchlists arrived (just after the login): the rows
    // wait for them, within the same time limit as the read. Watchlists
    // that came and are none leave the rows empty and open, and the default
    // watchlist the container then asks for is read when it comes.
    if (auto container = user_container()) {
      // Attached before the state is looked at, so a container that is ready but empty is followed
      // too. The second run keeps the same listener.
      if (!arrival_) arrival_ = std::make_unique<WatchlistArrival>(*this, container);
      if (container->state() != qv::channels::WatchlistContainerChannel::ready) {
        model_.AwaitWatchlists();
        StartTimer();
        ShowState();
        return;
      }
    }
  }
  const bool none = watchlists.empty();
  model_.Start(watchlists);
  if (!none) {
    reader_ = std::make_unique<Reader>(*this);
    reader_->Start(watchlists);
    // The read answers by the reader; the time limit ends the wait.
    if (model_.GetState() == PortfolioGroupsModel::State::kLoading) StartTimer();
  }
  ShowState();
}

void CPortfolioOptions::StartTimer() {
  if (!timer_) {
    timer_ = std::make_unique<wxTimer>();
    timer_->Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      model_.TimedOut();
      ShowState();
    });
  }
  // Starting a running timer begins its time anew. With a limit of 10 seconds and watchlists that
  // arrive after 8, the read of the groups still gets its full 10.
  timer_->StartOnce(read_timeout_seconds() * 1000);
}

void CPortfolioOptions::OnWatchlistsArrived() {
  // Once only: later changes to the watchlists wait for the next opening.
  const bool none_yet =
      model_.AwaitingWatchlists() || (model_.CanEdit() && model_.Watchlists().empty());
  // A change that brings no watchlist leaves the page as it is, with the timer still running if it
  // was waiting.
  if (!none_yet || user_watchlists().empty()) return;
  StartReading();
}

// Must follow each change of the model's state: it is what ends the time limit once loading is
// over, and what opens or shuts the buttons.
void CPortfolioOptions::ShowState() {
  if (timer_ && model_.GetState() != PortfolioGroupsModel::State::kLoading) timer_->Stop();
  ShowNote(model_.NoteOfState());
  UpdateButtons();
}

void CPortfolioOptions::UpdateButtons() {
  const bool open = model_.CanEdit();
  if (wxWindow* add = FindWindow(kAddButton)) add->Enable(open);
  if (wxWindow* remove = FindWindow(kRemoveButton)) remove->Enable(open);
}

void CPortfolioOptions::OnAddChoice(int item) {
  const auto& watchlists = model_.Watchlists();
  // Ids outside the watchlists' range, such as 28002 with two watchlists, are ignored.
  const int index = item - kFirstWatchlistItem;
  if (index < 0 || static_cast<std::size_t>(index) >= watchlists.size()) return;
  // A copy, because the dialog below handles events while it is open, and a reference would dangle
  // if the model took a new list meanwhile.
  const PortfolioGroupsModel::Watchlist watchlist = watchlists[static_cast<std::size_t>(index)];
  std::optional<std::string> name;
  if (ask_name) {
    name = ask_name();
  } else {
    CInputBox box;
    if (box.ShowDialog("Transaction Groups Settings", "Please enter name of transaction group.",
                       this) == 1)
      name = box.GetText();
  }
  // Only a cancelled question stops here. A blank name goes on to Add, which refuses it with a
  // note; after a success the empty note clears the line.
  if (!name) return;
  ShowNote(model_.Add(watchlist.id, *name));
}

void CPortfolioOptions::OnRemoveGroup() {
  model_.Remove(list_.GetFocusedRowIndex());
  SetModified();
}

// Gives -1 when none of the buttons is set or present, which OnApply takes as "leave the option
// alone".
int CPortfolioOptions::RadioIndex(const int* ids, int count) const {
  for (int i = 0; i < count; ++i) {
    const auto* radio = dynamic_cast<const wxRadioButton*>(FindWindow(ids[i]));
    if (radio && radio->GetValue()) return i;
  }
  return -1;
}

void CPortfolioOptions::SetRadio(const int* ids, int count, int index) {
  for (int i = 0; i < count; ++i) {
    if (auto* radio = dynamic_cast<wxRadioButton*>(FindWindow(ids[i]))) radio->SetValue(i == index);
  }
}

// Each option is written only if its control is there, so a layout lacking one keeps the stored
// value. Apply followed by OK runs this twice, so the model must send a change only the first
// time.
void CPortfolioOptions::OnApply() {
  OptionManagerImpl& options = OptionManagerImpl::instance();
  if (const int fifo = RadioIndex(kFifo, 2); fifo >= 0) options.SetCompareModeAsFIFO(fifo == 0);
  if (const int bar = RadioIndex(kBarAlgo, 3); bar >= 0) options.SetPorfolioBarAlgo(bar);
  if (const int last = RadioIndex(kInsertLast, 2); last >= 0) options.SetInsertAsLastEntry(last == 0);
  if (const auto* box = dynamic_cast<const wxCheckBox*>(FindWindow(kCommission)))
    options.SetCommissionInUnrealizePL(box->GetValue() ? 1 : 0);
  if (const auto* box = dynamic_cast<const wxCheckBox*>(FindWindow(kDeleteConfirm)))
    options.SetEnableDelPortfolioConfirm(box->GetValue() ? 1 : 0);
  model_.Apply();
}

// Only the first portfolio page counts. The unread state is tested before the rows; a page still
// loading without rows therefore reads "none".
std::string DescribeTransactionGroups(const std::vector<COptionsPage*>& pages) {
  for (COptionsPage* page : pages) {
    auto* portfolio = dynamic_cast<CPortfolioOptions*>(page);
    if (!portfolio) continue;
    PortfolioGroupsModel& groups = portfolio->Model();
    std::string shown;
    for (const auto& row : groups.Rows().rows()) {
      shown += (shown.empty() ? "" : ", ") + widget::cell_value_as_text(row[PortfolioGroupsModel::kName]) +
               " (" + widget::cell_value_as_text(row[PortfolioGroupsModel::kPortfolio]) + ")";
    }
    return "; transaction groups of " + std::to_string(groups.Watchlists().size()) + " watchlists: " +
           (groups.GetState() == PortfolioGroupsModel::State::kUnread ? std::string("unread")
            : shown.empty()                                           ? std::string("none")
                                                                      : shown);
  }
  return {};
}

}  // namespace qv2
