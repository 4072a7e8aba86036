/*
 * Runs two dialogs: one asks for the name and currency of a new portfolio, the other edits the
 * user's list of watchlists. The second works on the records of a WatchlistOrganizer: Create loads
 * them, the toolbar and the cell edits change them, and Refill shows them again. They reach the
 * container only through OnOK, so closing the dialog any other way drops the edits.
 * CreateNewPortfolio has no such stage and creates the watchlist in the container as soon as its
 * dialog is accepted.
 */
#include "qv_orbisk/portfolio/ui/watchlist_dialogs.h"

#include <algorithm>

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "kit/wx/command_bars.h"
#include "kit/wx/message_box.h"
#include "kit/wx/report_control.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/channels/watchlist_container.h"
#include "qv_orbisk/common/theme_color_table.h"
#include "qv_orbisk/common/ui/theme_colors.h"
#include "qv_orbisk/portfolio/currency_manager.h"
#include "qv_orbisk/session/user_privileges.h"
#include "qv_orbisk/widgets/report_items.h"

namespace qv2 {

using qv::channels::ChannelRepository;
using qv::channels::WatchlistChannel;
using qv::channels::WatchlistContainerChannel;

namespace {

// The colour table's "bk_color_selection".
constexpr int kSelectionColour = 18;

// Looked up at each use instead of being kept, and the result can be null, so callers test it
// first.
std::shared_ptr<WatchlistContainerChannel> OwnWatchlists() {
  return ChannelRepository::instance().find_watchlist_container(
      qv::channels::kWatchlistContainerCode);
}

void Warn(const std::string& text, wxWindow* owner) {
  kit::MessageBox(text, kit::kWarningCaption, wxOK | wxICON_WARNING, owner);
}

// Shown without its modal loop (a test drives the window itself), a dialog
// only keeps the answer.
void EndWithOk(wxDialog& dialog) {
  // EndModal is valid only while ShowModal runs. Otherwise only the return code is set and the
  // window stays open.
  if (dialog.IsModal())
    dialog.EndModal(wxID_OK);
  else
    dialog.SetReturnCode(wxID_OK);
}

}  // namespace

// --- CreatePortfolioDlg ---

bool CreatePortfolioDlg::Create(wxWindow* parent) {
  // The controls come from the dialog resource, so it must load before FindWindow can find them.
  // Without a bundle or the resource the result is false, and AskNewPortfolio then answers as if
  // the user had cancelled.
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadDialog(*this, parent, kResource)) return false;
  currency_box_ = dynamic_cast<wxChoice*>(FindWindow(kCurrencyBox));
  if (currency_box_) {
    for (const std::string& code : NewPortfolioCurrencies(CCurrencyManager::instance()))
      currency_box_->Append(wxString::FromUTF8(code));
    // Selecting the first currency means that OK has one even if the user never opens the box. An
    // empty list has no selection.
    if (currency_box_->GetCount() > 0) currency_box_->SetSelection(0);
  }
  Bind(wxEVT_BUTTON, &CreatePortfolioDlg::OnOK, this, wxID_OK);
  // The probe reports whether the dialog is shown, gives a line such as "create portfolio: 3
  // currencies, 2 of 10 watchlists kept", and can type a name. Its functions capture this, so they
  // must not run once the dialog is gone.
  probe_ = AddRoadProbe({"create_portfolio_dialog",
                         [this] { return IsShown(); },
                         [this] {
                           return "create portfolio: " +
                                  std::to_string(currency_box_ ? currency_box_->GetCount() : 0) +
                                  " currencies, " + std::to_string(CountWatchlists()) + " of " +
                                  std::to_string(UserPrivileges::instance().GetMaxWatchlists()) +
                                  " watchlists kept";
                         },
                         this,
                         {},
                         false,
                         [this](const std::string& text) {
                           auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(kNameEdit));
                           if (!edit) return false;
                           edit->SetFocus();
                           edit->SetValue(wxString::FromUTF8(text));
                           return true;
                         }});
  Fit();
  CentreOnParent();
  return true;
}

// The event is not skipped, so the default handler does not close the dialog: a refused name shows
// the reason and returns to the name field. name_ and currency_text_ are set only after the check
// has passed.
void CreatePortfolioDlg::OnOK(wxCommandEvent&) {
  auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(kNameEdit));
  const std::string name = edit ? edit->GetValue().utf8_string() : std::string();
  const std::string refusal =
      CheckNewPortfolio(name, CountWatchlists(), UserPrivileges::instance().GetMaxWatchlists(),
                        WatchlistNames());
  if (!refusal.empty()) {
    Warn(refusal, this);
    if (edit) edit->SetFocus();
    return;
  }
  name_ = name;
  if (currency_box_ && currency_box_->GetSelection() != wxNOT_FOUND)
    currency_text_ = currency_box_->GetStringSelection().utf8_string();
  EndWithOk(*this);
}

// Nothing is returned both when the dialog cannot be created and when the user cancels, so callers
// need a single test.
std::optional<std::pair<std::string, std::string>> AskNewPortfolio(wxWindow* parent) {
  CreatePortfolioDlg dialog;
  if (!dialog.Create(parent) || dialog.ShowModal() != wxID_OK) return std::nullopt;
  return std::make_pair(dialog.GetPortfolioName(), dialog.GetCurrency());
}

void CreateNewPortfolio(wxWindow* parent) {
  const auto answer = AskNewPortfolio(parent);
  if (!answer) return;
  const auto container = OwnWatchlists();
  if (!container) return;
  // After the watchlists there are, in the order they are listed.
  std::int64_t last = 0;
  // The new position is one past the highest in use: 1, 2 and 5 give 6, gaps are not filled, and
  // an empty container gives 1. Children that are not watchlists are passed over.
  for (const auto& child : *container)
    if (auto watchlist = std::dynamic_pointer_cast<WatchlistChannel>(child))
      last = std::max(last, watchlist->get_position());
  container->create_watchlist(answer->first, answer->second, WatchlistOrganizer::kEmailChoices[0],
                              last + 1);
}

void OrganizeWatchlists(wxWindow* parent) {
  CWatchlistConfig dialog;
  if (dialog.Create(parent)) dialog.ShowModal();
}

// --- CWatchlistConfigList ---

CWatchlistConfigList::CWatchlistConfigList(WatchlistOrganizer& organizer)
    : ReportCtrl(kSettingsName), organizer_(organizer) {}

// The listener is added in OnInitControl, which may never have run if the dialog failed to load,
// so the flag tells whether there is one to remove.
CWatchlistConfigList::~CWatchlistConfigList() {
  if (listening_) rows_.remove_listener(this);
}

// None of the columns can be sorted. The grid therefore keeps the order of the organizer's
// records, and a row index can be passed to Rename, SetEmail, Remove and Move as a record index.
bool CWatchlistConfigList::OnInitControl() {
  using widget::ReportColumn;
  ReportColumn name(std::make_unique<widget::CTextRecordItem>(), kName, "Name", 200, true, -1,
                    false);
  name.editable = true;
  AddColumn(std::move(name), widget::kAlignLeft, false);
  ReportColumn email(std::make_unique<widget::CTextRecordItem>(), kEmail, "Email Portfolio", 100,
                     true, -1, false);
  email.editable = true;
  // The choices are the same captions that Refill writes through EmailCaption, so a picked text
  // can go straight to SetEmail.
  email.choices.assign(WatchlistOrganizer::kEmailChoices.begin(),
                       WatchlistOrganizer::kEmailChoices.end());
  AddColumn(std::move(email), widget::kAlignLeft, false);
  AddColumn(ReportColumn(std::make_unique<widget::CTextRecordItem>(), kCurrency, "Currency", 100,
                         true, -1, false),
            widget::kAlignLeft, false);
  // The code column is hidden and not offered in the column list; it only carries the record's
  // code with the row.
  AddColumn(ReportColumn(std::make_unique<widget::CTextRecordItem>(), kCode, "Code", 100, true, -1,
                         false, false, false),
            widget::kAlignLeft, false);
  if (kit::ReportControl* grid = GetControl()) {
    grid->SetFitIntoView(true);
    grid->SetHeaderPermissions({false, false, true, false});
    grid->SetLabel("Watchlists");
    // The selected row in the colour table's selection and text colours.
    kit::ReportColours colours = grid->GetColours();
    colours.selection = colorref_to_colour(get_theme_color(kSelectionColour));
    colours.selection_text = colorref_to_colour(get_theme_color(kThemeColorText));
    grid->SetColours(colours);
  }
  if (kit::WindowMessageMap* messages = GetWindowBackend().Messages()) {
    messages->On(kRefocusMessage, [this](std::uintptr_t row, std::intptr_t) -> long {
      kit::ReportControl* grid = GetControl();
      // The message arrives after it was posted, when the grid may have fewer rows, so the row is
      // checked again here.
      if (grid && row < static_cast<std::uintptr_t>(grid->GetRowCount())) {
        grid->SetFocusedRow(static_cast<int>(row));
        grid->SelectRows({static_cast<int>(row)});
      }
      return 0;
    });
  }
  rows_.add_listener(this);
  listening_ = true;
  attach(static_cast<widget::ReportCellEventListener*>(this));
  return true;
}

// Replaces all rows with the organizer's records, so every edit is followed by a call to this. A
// negative focus posts no message and leaves the focus to the grid.
void CWatchlistConfigList::Refill(int focus) {
  std::vector<widget::ReportDataModel::Row> rows;
  rows.reserve(organizer_.Records().size());
  for (const PortfolioRecord& record : organizer_.Records()) {
    widget::ReportDataModel::Row row(kCellCount);
    row[kName] = record.name;
    row[kEmail] = WatchlistOrganizer::EmailCaption(record.email);
    row[kCurrency] = CCurrencyManager::FindCurrency(record.currency).second;
    row[kCode] = record.code;
    rows.push_back(std::move(row));
  }
  rows_.replace_rows(rows);
  // The rows reach the grid with the changes queued before; the focus
  // follows them.
  if (focus >= 0) backend().PostMessage(kRefocusMessage, static_cast<std::uintptr_t>(focus), 0);
}

// Passes the edit to the organizer and then rebuilds the rows from it, so the cell ends up with
// what the organizer kept, not with what was typed. The edited row gets the focus back. Edits in
// other columns are ignored.
void CWatchlistConfigList::on_cell_value_changed(int row, int column, const std::string& text) {
  if (column == kName)
    organizer_.Rename(row, text);
  else if (column == kEmail)
    organizer_.SetEmail(row, text);
  else
    return;
  // A blank name comes back as it was.
  Refill(row);
}

// --- CWatchlistConfig ---

CWatchlistConfig::CWatchlistConfig() : list_(organizer_) {}

// Checks the container and the bundle before loading anything, so a failure there leaves no
// half-built window. The list must exist before Refill, and the organizer must be loaded before
// it, since Refill copies its records.
bool CWatchlistConfig::Create(wxWindow* parent) {
  const auto container = OwnWatchlists();
  auto bundle = kit::ResourceBundle::Current();
  if (!container || !bundle || !bundle->LoadDialog(*this, parent, kResource)) return false;
  kit::CommandIcons icons;
  icons.Register({{1117, kCreateNew},
                  {1116, kDelete},
                  {3135, kMoveUp},
                  {3136, kMoveDown},
                  {3133, kMoveToTop},
                  {3134, kMoveToBottom}},
                 *bundle);
  toolbar_ = kit::CommandBars::MakePlainToolBar(*this, kResource, icons);
  if (toolbar_ && GetSizer()) GetSizer()->Insert(0, toolbar_, 0, wxEXPAND | wxALL, 2);
  for (int id : {kCreateNew, kDelete, kMoveUp, kMoveDown, kMoveToTop, kMoveToBottom})
    Bind(
        wxEVT_TOOL, [this](wxCommandEvent& event) { RunCommand(event.GetId()); }, id);
  if (!list_.CreateFromPlaceholder(kPlaceholder, this, wxBORDER_SIMPLE | wxTAB_TRAVERSAL))
    return false;
  organizer_.Load(*container);
  // The first row gets the focus; with no records, -1 asks for none.
  list_.Refill(organizer_.Records().empty() ? -1 : 0);
  Bind(wxEVT_BUTTON, &CWatchlistConfig::OnOK, this, wxID_OK);
  // The dialog counts as ready only when the grid has as many rows as there are records and no
  // change is queued, because Refill reaches the grid with a delay. Its line reads like "organise
  // watchlists: 2 watchlists (Tech, Banks)".
  probe_ =
      AddRoadProbe({"organise_watchlists_dialog",
                    [this] {
                      const kit::ReportControl* grid = list_.GetControl();
                      return IsShown() && grid &&
                             grid->GetRowCount() == static_cast<int>(organizer_.Records().size()) &&
                             list_.GetQueuedChangeCount() == 0;
                    },
                    [this] {
                      std::string names;
                      for (const PortfolioRecord& record : organizer_.Records())
                        names += (names.empty() ? "" : ", ") + record.name;
                      return "organise watchlists: " + std::to_string(organizer_.Records().size()) +
                             " watchlists (" + names + ")";
                    },
                    this});
  Layout();
  Fit();
  // The fitted size becomes the minimum, so resizing cannot cut off the toolbar or the buttons.
  SetMinSize(GetSize());
  CentreOnParent();
  return true;
}

// Each command changes the organizer and then refills the list; the container is not touched here.
// A cancelled new portfolio changes nothing, and after a deletion no row is given the focus.
void CWatchlistConfig::RunCommand(int id) {
  switch (id) {
    case kCreateNew:
      if (const auto answer = AskNewPortfolio(this)) {
        organizer_.AddNew(answer->first, answer->second);
        list_.Refill(0);
      }
      return;
    case kDelete:
      organizer_.Remove(list_.GetSelectedRowIndices());
      list_.Refill();
      return;
    case kMoveUp:
      Move(true, -1);
      return;
    case kMoveDown:
      Move(true, 1);
      return;
    case kMoveToTop:
      Move(false, -1);
      return;
    case kMoveToBottom:
      Move(false, 1);
      return;
    default:
      return;
  }
}

// Relative moves go one row, the others go to the end: true with -1 is one up, false with -1 is
// the top. The focused row moves, not the whole selection. A negative result means there is no row
// to focus, and the list is left as it is.
void CWatchlistConfig::Move(bool relative, int direction) {
  const int focus = organizer_.Move(list_.GetFocusedRowIndex(), relative, direction);
  if (focus >= 0) list_.Refill(focus);
}

void CWatchlistConfig::OnOK(wxCommandEvent&) {
  // An edit still open counts, as it does when the focus leaves it.
  if (kit::ReportControl* grid = list_.GetControl(); grid && grid->IsEditing()) grid->CommitEdit();
  if (const auto container = OwnWatchlists()) organizer_.Apply(*container);
  EndWithOk(*this);
}

}  // namespace qv2
