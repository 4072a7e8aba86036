/*
 * Builds two dialogs around a transaction list: one where entries are added, changed and removed,
 * and one that only shows them; both export and print the list. In the editing dialog, editor_
 * holds the transaction being worked on, and RebuildEntry redraws title, entry form, controls and
 * buttons from it. User actions therefore change editor_ first and rebuild afterwards. Submitting
 * copies editor_, lets the form fill the copy, and adds it to set_ or modifies it there, depending
 * on whether it is new. SetCounter supplies the instrument and the set, and may be called before
 * Create, which then picks up the stored values.
 */
#include "qv_orbisk/portfolio/ui/transaction_edit_dlg.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gdicmn.h>
#include <wx/icon.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "kit/wx/message_box.h"
#include "kit/wx/report_control.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/datacache/market_time.h"
#include "qv_orbisk/listviews/stock_summary_view.h"
#include "qv_orbisk/portfolio/transaction_entry.h"
#include "qv_orbisk/portfolio/transaction_statistics.h"
#include "qv_orbisk/portfolio/ui/transaction_entry_dlgs.h"
#include "qv_orbisk/widgets/ui/report_exporter.h"
#include "qv_orbisk/widgets/ui/report_printer.h"

namespace qv2 {
namespace te = transaction_entry;
namespace {

// An id that the dialog does not contain is passed over, so callers need not check which controls
// the resource has.
void EnableControl(wxWindow& dialog, int id, bool on) {
  if (wxWindow* w = dialog.FindWindow(id)) w->Enable(on);
}
void ShowControl(wxWindow& dialog, int id, bool on) {
  if (wxWindow* w = dialog.FindWindow(id)) w->Show(on);
}

// The list asks for the width its shown columns take (with its frame and a
// vertical scroll bar), within the screen, so that a dialog fitted around it
// opens with every column whole.
void MakeRoomForColumns(widget::ReportCtrl& list) {
  kit::ReportControl* control = list.GetControl();
  if (!control || !control->GetBody()) return;
  // Outer width less client width gives the borders; a negative result counts as zero below.
  const int frame = control->GetSize().GetWidth() - control->GetBody()->GetClientSize().GetWidth();
  const int wanted = list.GetShownColumnsWidth() + std::max(frame, 0) +
                     wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, control);
  // Nine tenths of the usable screen is the cap. With 1920 pixels the cap is 1728, so a wanted
  // width of 1500 is kept and one of 2000 is cut to 1728. A minimum width already larger than that
  // result stays as it is.
  const int screen = wxGetClientDisplayRect().GetWidth() * 9 / 10;
  const wxSize min = control->GetMinSize();
  control->SetMinSize(wxSize(std::max(min.GetWidth(), std::min(wanted, screen)), min.GetHeight()));
}

}  // namespace

void ExportTransactionList(widget::ReportCtrl& list, const std::string& title,
                           const std::string& path) {
  widget::CReportCtrlExporter exporter(list);
  // With a path given, the chooser hands it straight back. An empty path leaves the exporter's own
  // way of choosing a file in place.
  if (!path.empty())
    exporter.SetFileChooser(
        [path](const std::string&) { return std::optional<std::string>(path); });
  exporter.ExportCsv(title, false);
}

// --- TransactionEditDlg ---

TransactionEditDlg::TransactionEditDlg(std::shared_ptr<TransactionGrps> groups,
                                       CurrencyPair currency, int kind, int mode)
    : editor_("", kind, groups ? groups->GetFolderId() : 0, data_module::home_market_now()),
      groups_(std::move(groups)),
      currency_(std::move(currency)),
      mode_(mode) {}

TransactionEditDlg::~TransactionEditDlg() {
  // This object is a listener in two roles, so each cast says which one is being detached. Both
  // must be gone before the object is, or the list would call into a destroyed dialog.
  static_cast<widget::ReportCtrl&>(list_).detach(
      static_cast<widget::ReportFocusedRowListener*>(this));
  static_cast<widget::ReportCtrl&>(list_).detach(
      static_cast<widget::ReportCellEventListener*>(this));
  list_.SetTransactions(nullptr, {}, {});
}

// Both a code and a set are needed to take on an instrument. Otherwise the name is emptied while
// editor_ keeps its previous code, and set_ is replaced in either case, even by null.
void TransactionEditDlg::SetCounter(const std::string& code, std::shared_ptr<Transactions> set) {
  set_ = std::move(set);
  if (!code.empty() && set_) {
    set_->Start();
    editor_.code = code;
    name_ = CDataMediator::instance().instrument_engine().find_instrument(code).short_name;
  } else {
    name_.clear();
  }
  // Without a native window there are no controls to rebuild yet; Create does it later.
  if (GetHandle()) RebuildEntry();
}

// Returns false when the resource, the list, the kind choice or the date field cannot be had. The
// quote strip is optional: if it cannot be created, the placeholder stays and the dialog still
// opens.
bool TransactionEditDlg::Create(wxWindow* parent) {
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadDialog(*this, parent, kResource)) return false;
  if (!list_.CreateFromPlaceholder(kListPlaceholder, this, wxBORDER_SIMPLE | wxTAB_TRAVERSAL))
    return false;
  kinds_ = dynamic_cast<wxChoice*>(FindWindow(kKind));
  date_ = TransactionTimeField(FindWindow(kDate));
  if (!kinds_ || !date_.Text()) return false;

  // The quote strip in its placeholder's place.
  if (wxWindow* placeholder = FindWindow(kQuoteStrip)) {
    strip_ = new CStockSummaryViewBase();
    if (strip_->Create(placeholder->GetParent(), wxID_ANY, placeholder->GetPosition(),
                       placeholder->GetSize(), 0)) {
      // The sizer slot has to be handed over while the placeholder still exists, since destroying
      // it first would take the slot with it. The strip gets the placeholder's id only afterwards,
      // so that two windows never share it.
      if (wxSizer* sizer = placeholder->GetContainingSizer()) sizer->Replace(placeholder, strip_);
      placeholder->Destroy();
      strip_->SetId(kQuoteStrip);
      strip_->SetMinSize(wxSize(-1, CStockSummaryViewBase::kInitialHeight));
      // A width of -1 leaves the width free, so a change in the labels alters only the strip's
      // height, and the dialog is laid out again around it.
      strip_->set_labels_changed_handler([this](int height) {
        strip_->SetMinSize(wxSize(-1, height));
        Layout();
      });
      if (!editor_.code.empty()) strip_->show_code(editor_.code);
    } else {
      delete strip_;
      strip_ = nullptr;
    }
  }

  // The kind number itself is stored in the pointer-sized client data, not an address.
  // OnKindChange and RebuildEntry cast it back the same way, so all three places must agree.
  for (const te::KindEntry& entry : te::EditKinds())
    kinds_->Append(wxString::FromUTF8(entry.name),
                   reinterpret_cast<void*>(static_cast<std::intptr_t>(entry.kind)));

  list_.SetTransactions(set_, groups_, currency_);
  list_.SetCode(editor_.code);
  list_.ShowGainLostColumn(true);
  // The exchange rate column appears only if the instrument's currency differs from the default
  // one.
  list_.ShowExchRateColumn(CCurrencyManager::instance().GetCurrencyOf(editor_.code).first !=
                           CCurrencyManager::GetDefaultCurrency().first);
  // Only history mode listens to the list, so only there does a clicked row load into the entry
  // form.
  if (mode_ == kHistoryMode) {
    static_cast<widget::ReportCtrl&>(list_).attach(
        static_cast<widget::ReportFocusedRowListener*>(this));
    static_cast<widget::ReportCtrl&>(list_).attach(
        static_cast<widget::ReportCellEventListener*>(this));
    list_.SetKeepSelection(true);
  }

  Bind(
      wxEVT_CHOICE, [this](wxCommandEvent&) { OnKindChange(); }, kKind);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnSubmit(); }, kSubmit);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnClear(); }, kClear);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); }, kRemove);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnExport(); }, kExport);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnPrint(); }, kPrint);

  // The order matters: the columns are settled by now, the list and the entry area then set their
  // minimum sizes, and Fit measures both.
  MakeRoomForColumns(list_);
  RebuildEntry();
  Fit();
  // Never smaller than it opened.
  SetMinSize(GetSize());
  CentreOnParent();
  return true;
}

void TransactionEditDlg::LoadControls() {
  // Loading overwrites whatever is typed in the date and notes fields, so input worth keeping must
  // go through SaveControls first.
  date_.Show(editor_.time);
  if (auto* notes = dynamic_cast<wxTextCtrl*>(FindWindow(kNotes)))
    notes->ChangeValue(wxString::FromUTF8(editor_.note));
  if (auto* name = dynamic_cast<wxStaticText*>(FindWindow(kName)))
    name->SetLabel(wxString::FromUTF8(name_));
}

// Returns whether the date could be read. If not, editor_ keeps its earlier time, but the note is
// taken over all the same.
bool TransactionEditDlg::SaveControls() {
  const std::optional<std::int64_t> time = date_.Read();
  if (time) editor_.time = *time;
  if (auto* notes = dynamic_cast<wxTextCtrl*>(FindWindow(kNotes)))
    editor_.note = notes->GetValue().utf8_string();
  return time.has_value();
}

void TransactionEditDlg::RebuildEntry() {
  SetTitle(wxString::FromUTF8(te::EditTitle(name_, mode_ == kHistoryMode, editor_.activity_type)));
  wxWindow* area = FindWindow(kEntryArea);
  if (entry_) {
    entry_->Destroy();
    // Cleared at once because a new form may not follow, and the tests of entry_ further down must
    // then see none.
    entry_ = nullptr;
  }
  if (area) {
    entry_ = CreateEntryDialog(editor_.activity_type, area);
    if (!area->GetSizer()) area->SetSizer(new wxBoxSizer(wxVERTICAL));
    if (entry_) {
      area->GetSizer()->Add(entry_, 0, wxALIGN_LEFT);
      entry_->ShowTransaction(editor_, groups_, currency_);
      entry_->Show();
    }
    area->GetSizer()->Layout();
    // The dialog's best size, read further down, depends on this minimum; without a form a token
    // 10 by 10 is used.
    area->SetMinSize(entry_ ? entry_->GetBestSize() : wxSize(10, 10));
  }
  LoadControls();
  // Which buttons and fields are usable follows from four facts: whether there is a set, whether
  // the entry is new, its kind, and whether a form exists.
  const te::EditControls c = te::EditControlsOf(set_ != nullptr, editor_.is_new(),
                                                editor_.activity_type, entry_ != nullptr);
  EnableControl(*this, kRemove, c.remove_enabled);
  ShowControl(*this, kRemove, c.remove_shown);
  EnableControl(*this, kDate, c.date_enabled);
  EnableControl(*this, kKind, c.kind_enabled);
  EnableControl(*this, kNotes, c.notes_enabled);
  EnableControl(*this, kSubmit, c.submit_enabled);
  ShowControl(*this, kSubmit, c.submit_shown);
  if (auto* submit = dynamic_cast<wxButton*>(FindWindow(kSubmit)))
    submit->SetLabel(wxString::FromUTF8(c.submit_caption));
  // Setting the selection from code sends no choice event, so this does not come back through
  // OnKindChange. If no item matches the kind, the selection stays as it was.
  if (kinds_) {
    for (unsigned i = 0; i < kinds_->GetCount(); ++i) {
      if (static_cast<int>(reinterpret_cast<std::intptr_t>(kinds_->GetClientData(i))) ==
          editor_.activity_type)
        kinds_->SetSelection(static_cast<int>(i));
    }
  }
  Layout();
  // The window grows when a larger form needs it, never shrinks below its
  // first size.
  const wxSize best = GetBestSize();
  // Width and height grow separately: a 640 by 480 window whose best size is 700 by 400 becomes
  // 700 by 480.
  const wxSize now = GetSize();
  if (best.x > now.x || best.y > now.y)
    SetSize(wxSize(std::max(best.x, now.x), std::max(best.y, now.y)));
}

void TransactionEditDlg::OnKindChange() {
  if (!kinds_) return;
  // No selection gives -1, which is raised to 0 and so means the first kind; with an empty choice,
  // 0 is not below the count and nothing happens.
  const int at = std::max(kinds_->GetSelection(), 0);
  if (at >= static_cast<int>(kinds_->GetCount())) return;
  // The typed date and notes are saved before the rebuild reloads those fields. An unreadable date
  // does not stop the change of kind; the earlier time is shown again.
  SaveControls();
  editor_.activity_type =
      static_cast<int>(reinterpret_cast<std::intptr_t>(kinds_->GetClientData(at)));
  RebuildEntry();
}

// Returns true only once the transaction has been handed to the set. On every earlier exit the
// form stays open with its input, and editor_ has changed at most in time and note.
bool TransactionEditDlg::OnSubmit() {
  // A date that does not read stops the store at its field.
  if (!SaveControls()) {
    kit::MessageBox(date_.RefusalText(), kit::kWarningCaption, wxOK | wxICON_WARNING, this);
    if (date_.Text()) date_.Text()->SetFocus();
    return false;
  }
  // Work goes on in a copy, with remark and figures zeroed, so that values from an earlier state
  // of the entry cannot slip through where the form fills nothing in.
  Transaction filled = editor_;
  filled.remark.clear();
  filled.shares = 0;
  filled.price = 0;
  filled.fee = 0;
  if (!entry_ || !entry_->FillTransaction(filled)) return false;
  if (!set_) {
    kit::MessageBox(te::kInvalidStatus, kit::kWarningCaption, wxOK | wxICON_WARNING, this);
    return false;
  }
  if (!filled.is_valid()) {
    kit::MessageBox(te::kInvalidData, kit::kWarningCaption, wxOK | wxICON_QUESTION, this);
    return false;
  }
  if (filled.is_new()) {
    if (filled.activity_type == TransactionKind::kSell) {
      // The statistics object is local, so it is detached as soon as the held shares are read,
      // ahead of the question that may return early. Left attached, the set would refer to an
      // object that no longer exists.
      TransactionStatistics statistics;
      set_->attach(&statistics);
      const std::int64_t held = statistics.GetOpenPosition(make_whole_time_range()).shares;
      set_->detach(&statistics);
      if (te::SellsMoreThanHeld(filled.shares, held) &&
          kit::MessageBox(te::kSellingMore, kit::kWarningCaption, wxYES_NO | wxICON_QUESTION,
                          this) != wxID_YES)
        return false;
    }
    set_->Add(filled);
  } else {
    set_->Modify(filled);
  }
  // Reset derives the next blank entry from editor_, so the stored transaction is put there first.
  editor_ = filled;
  Reset();
  return true;
}

void TransactionEditDlg::Reset() {
  editor_ = te::FreshTransaction(editor_, data_module::home_market_now());
  RebuildEntry();
}

void TransactionEditDlg::OnClear() { Reset(); }

// Removes the transaction open in the form or, if the form holds a new one, the focused row of the
// list. With neither, the form is just reset without a question. Answering anything but yes leaves
// form and set untouched.
void TransactionEditDlg::OnRemove() {
  std::int64_t id = 0;
  if (!editor_.is_new()) {
    id = editor_.id;
  } else {
    const int row = list_.GetFocusedRowIndex();
    // The row is used as an index into set_, so it is checked against the size: with five
    // transactions, rows 0 to 4 pass.
    if (row < 0 || !set_ || static_cast<std::size_t>(row) >= set_->size()) {
      Reset();
      return;
    }
    id = set_->GetAt(static_cast<std::size_t>(row)).id;
  }
  if (id > 0 && set_) {
    if (kit::MessageBox(te::kRemoveQuestion, kit::kWarningCaption, wxYES_NO | wxICON_QUESTION,
                        this) != wxID_YES)
      return;
    set_->Remove(id);
  }
  Reset();
}

void TransactionEditDlg::OnExport() {
  ExportTransactionList(list_, GetTitle().utf8_string(), export_file_);
}

void TransactionEditDlg::OnPrint() {
  if (list_.GetControl()) widget::CReportCtrlPrinter(list_).Print(GetTitle().utf8_string());
}

// A negative row means that no row has the focus, and the form goes back to a fresh entry. Other
// rows are left to on_cell_click.
void TransactionEditDlg::on_focused_row_changed(int row) {
  if (row >= 0) return;
  editor_ = te::FreshTransaction(editor_, data_module::home_market_now(), false);
  RebuildEntry();
}

// The focused row decides, not the arguments. Its transaction is copied into editor_, so edits
// reach the set only through OnSubmit. With no usable row, the form is redrawn from the unchanged
// editor_.
void TransactionEditDlg::on_cell_click(int /*row*/, int /*column*/) {
  const int row = list_.GetFocusedRowIndex();
  if (set_ && row >= 0 && static_cast<std::size_t>(row) < set_->size())
    editor_ = set_->GetAt(static_cast<std::size_t>(row));
  RebuildEntry();
}

// --- TransactionListDialog ---

TransactionListDialog::TransactionListDialog(std::shared_ptr<Transactions> set,
                                             std::shared_ptr<TransactionGrps> groups,
                                             CurrencyPair currency, std::string title)
    : set_(std::move(set)),
      groups_(std::move(groups)),
      currency_(std::move(currency)),
      title_(std::move(title)) {}

// The list is given a null set before the members are destroyed, as in the editing dialog.
TransactionListDialog::~TransactionListDialog() { list_.SetTransactions(nullptr, {}, {}); }

bool TransactionListDialog::Create(wxWindow* parent) {
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadDialog(*this, parent, kResource)) return false;
  if (!list_.CreateFromPlaceholder(kListPlaceholder, this, wxBORDER_SIMPLE | wxTAB_TRAVERSAL))
    return false;
  // The icon is optional; without a usable picture the dialog opens all the same.
  if (const wxImage icon = bundle->Picture(kIcon); icon.IsOk()) {
    wxIcon big;
    big.CopyFromBitmap(wxBitmap(icon));
    SetIcon(big);
  }
  SetTitle(wxString::FromUTF8(te::ListTitle(title_)));
  list_.SetTransactions(set_, groups_, currency_);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnExport(); }, kExport);
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { OnPrint(); }, kPrint);
  // The list must have its transactions and its minimum width before Fit, whose result then
  // becomes the smallest size the user can choose.
  MakeRoomForColumns(list_);
  Fit();
  SetMinSize(GetSize());
  CentreOnParent();
  return true;
}

void TransactionListDialog::OnExport() {
  ExportTransactionList(list_, GetTitle().utf8_string(), export_file_);
}

void TransactionListDialog::OnPrint() {
  // Nothing is printed while the list has no control.
  if (list_.GetControl()) widget::CReportCtrlPrinter(list_).Print(GetTitle().utf8_string());
}

}  // namespace qv2
