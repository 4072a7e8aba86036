// The road run's transactions round of the portfolio: the transaction and
// cash dialogs opened from the portfolio as a user opens them, worked and
// pictured.

#include <string>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include "kit/wx/command_bars.h"
#include "qv_orbisk/common/number_format.h"
#include "qv_orbisk/listviews/instrument_menu_popup.h"
#include "qv_orbisk/listviews/stock_summary_view.h"
#include "qv_orbisk/portfolio/portfolio_commands.h"
#include "qv_orbisk/portfolio/ui/broker_setting_dlg.h"
#include "qv_orbisk/portfolio/ui/cash_acct_edit_dlg.h"
#include "qv_orbisk/portfolio/ui/portfolio_folder_view.h"
#include "qv_orbisk/portfolio/ui/transaction_edit_dlg.h"
#include "qv_orbisk/portfolio/ui/transaction_entry_dlgs.h"
#include "qv_orbisk/road/smoke_portfolio.h"

namespace {

namespace pc = qv2::portfolio_commands;

// The shown dialog of the class, or null.
template <class Dialog>
Dialog* ShownDialog() {
  // Hidden dialogs are passed over, because a closed dialog can stay in the top-level list for a
  // while. The steps below therefore use a null result both for "not open yet" and for "closed
  // again".
  for (wxWindow* top : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<Dialog*>(top); dialog && dialog->IsShown()) return dialog;
  return nullptr;
}

// A button pressed as the user presses it.
bool Press(wxWindow& window, int id) {
  // A missing, hidden or disabled button gives false and no event is sent, so true means only that
  // the click was delivered. IsEnabled() is also false while a parent window is disabled, as
  // happens to the windows beneath a modal dialog.
  wxWindow* button = window.FindWindow(id);
  if (!button || !button->IsShown() || !button->IsEnabled()) return false;
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  // The handlers run inside this call. A button whose handler opens a modal dialog would hold the
  // caller here until that dialog closes, so such presses are queued with CallAfter.
  button->ProcessWindowEvent(click);
  return true;
}

// The text replaces what the field held, and SetValue() sends the text event, so the dialog's
// handlers react as they do to typing. Without a text control of that id nothing happens and
// nothing is reported.
void Type(wxWindow& window, int id, const std::string& text) {
  if (auto* edit = dynamic_cast<wxTextCtrl*>(window.FindWindow(id))) {
    edit->SetFocus();
    edit->SetValue(wxString::FromUTF8(text));
  }
}

// The text control is tried first because it is a wxControl too, and its label is not its content.
// Other controls give their label without mnemonics; an id that isn't found gives an empty string.
std::string TextOf(wxWindow& window, int id) {
  wxWindow* w = window.FindWindow(id);
  if (auto* edit = dynamic_cast<wxTextCtrl*>(w)) return edit->GetValue().utf8_string();
  if (auto* control = dynamic_cast<wxControl*>(w)) return control->GetLabelText().utf8_string();
  return {};
}

}  // namespace

// Works as a state machine: a call looks at step_, does what it can without blocking and returns
// kWaiting, so the event loop can run dialogs and deliver data between calls. A step whose
// condition isn't met leaves step_ alone and is tried again. The lines for the report gather in
// steps_, while shown_ carries the open dialog from one step to the next. view_ must be set before
// the first call.
SmokePortfolio::State SmokePortfolio::StepTransactions(std::chrono::steady_clock::time_point now) {
  using qv2::CBuySellDlg;
  using qv2::TransactionEditDlg;
  // The round gets 60 seconds beyond the run's deadline, checked before the step so that a wait on
  // a dialog that never comes still ends. Stopped in kBuyDialog with steps_ empty, the message
  // reads "step 26 after: nothing".
  if (now > deadline_ + std::chrono::seconds(60))
    return Fail("the transactions stopped at step " + std::to_string(static_cast<int>(step_)) +
                " after: " + (steps_.empty() ? std::string("nothing") : steps_.back()));
  kit::CommandBars* bars = view_->GetCommandBars();
  kit::ReportControl* control = view_->GetReport().GetControl();
  if (!bars || !control) return Fail("the portfolio has no command bars or grid");
  switch (step_) {
    case Step::kTransactionRoom: {
      // Runs again on each tick until "Buy" is enabled, focusing the same first holding. Its code
      // is kept for the line reported after the insert.
      history_code_ = FocusHolding(0);
      if (history_code_.empty()) return Fail("no counter of \"" + name_ + "\" holds shares");
      control->SelectRows({control->GetFocusedRow()});
      // The bar enables "Buy" for the focused stock at its idle time.
      if (!bars->IsButtonEnabled(pc::kBuy)) return State::kWaiting;
      // Modal dialogs run from the event loop: these steps go on from its timer.
      wxTheApp->CallAfter([bars] { bars->ClickButton(pc::kBuy); });
      // The step moves on before the queued click has run, so the next tick looks for the dialog
      // and doesn't click a second time.
      step_ = Step::kBuyDialog;
      return State::kWaiting;
    }
    case Step::kBuyDialog: {
      auto* dialog = ShownDialog<TransactionEditDlg>();
      if (!dialog) return State::kWaiting;
      auto* form = dynamic_cast<CBuySellDlg*>(dialog->GetEntryDialog());
      if (!form) return Fail("\"Buy\" opened no buy form");
      // The row count before the insert; kBuyInserted waits for exactly one more.
      list_rows_ = dialog->GetList().GetModel().row_count();
      Type(*form, CBuySellDlg::kShares, "1,000");
      if (!Press(*form, CBuySellDlg::kLastDone)) return Fail("the buy form has no Last Done");
      shown_ = dialog;
      step_ = Step::kBuyPriced;
      return State::kWaiting;
    }
    case Step::kBuyPriced: {
      auto* dialog = dynamic_cast<TransactionEditDlg*>(shown_);
      auto* form = dialog ? dynamic_cast<CBuySellDlg*>(dialog->GetEntryDialog()) : nullptr;
      // The form's price has to be above zero and the quote strip has to hold values before the
      // picture is taken, so neither shows up blank. Until then the tick changes nothing.
      if (!form || form->GetTransaction().price <= 0 || !form->is_detached() ||
          !dialog->GetQuoteStrip() || !dialog->GetQuoteStrip()->has_values())
        return State::kWaiting;
      Type(*dialog, TransactionEditDlg::kNotes, "road run buy");
      // The picture is taken from the screen, with whatever lies over the dialog. Raising it
      // brings it to the front, and Update() paints the notes just typed at once instead of at the
      // next paint event.
      dialog->Raise();
      dialog->Update();
      SavePicture(*dialog, "buy_sell_dialog");
      steps_.push_back("portfolio transactions: Buy opened \"" + dialog->GetTitle().utf8_string() +
                       "\", 1,000 at the last done " + TextOf(*form, CBuySellDlg::kPrice) +
                       ", total " + TextOf(*form, CBuySellDlg::kTotal));
      // The broker's "Settings..." beside the broker list: its dialog is
      // modal, so the press comes from the event loop.
      if (!form->FindWindow(CBuySellDlg::kBrokerSettings) ||
          !form->FindWindow(CBuySellDlg::kBrokerSettings)->IsEnabled())
        return Fail("the buy form's broker settings button is missing or disabled");
      wxTheApp->CallAfter([form] { Press(*form, CBuySellDlg::kBrokerSettings); });
      step_ = Step::kBrokerDialog;
      return State::kWaiting;
    }
    case Step::kBrokerDialog: {
      auto* broker = ShownDialog<qv2::CBrokerSettingDlg>();
      if (!broker) return State::kWaiting;
      broker->Raise();
      broker->Update();
      // Starts the 300 ms that kBrokerPicture lets pass, so the raised dialog has time to be
      // drawn. The ticks in between return without doing anything.
      step_at_ = now;
      step_ = Step::kBrokerPicture;
      return State::kWaiting;
    }
    case Step::kBrokerPicture: {
      if (now - step_at_ < std::chrono::milliseconds(300)) return State::kWaiting;
      auto* broker = ShownDialog<qv2::CBrokerSettingDlg>();
      if (!broker) return Fail("the broker settings dialog went away");
      SavePicture(*broker, "broker_setting_dialog");
      using qv2::BrokerSettingForm;
      steps_.push_back("portfolio transactions: the broker's Settings opened \"" +
                       broker->GetTitle().utf8_string() + "\" for \"" +
                       TextOf(*broker, BrokerSettingForm::kName) + "\", commission " +
                       TextOf(*broker, BrokerSettingForm::kCommissionRate) + " %, minimum " +
                       TextOf(*broker, BrokerSettingForm::kMinCommission));
      // Cancel is pressed because the round only reads these settings. The title and fields were
      // put into the report above, while the dialog was still up.
      Press(*broker, wxID_CANCEL);
      step_ = Step::kBrokerClosed;
      return State::kWaiting;
    }
    case Step::kBrokerClosed: {
      // "Insert" has to wait until the broker dialog is gone: while a modal dialog runs, the
      // windows beneath it can be disabled, and Press() would then refuse the button.
      if (ShownDialog<qv2::CBrokerSettingDlg>()) return State::kWaiting;
      auto* dialog = dynamic_cast<TransactionEditDlg*>(shown_);
      if (!dialog) return Fail("the buy dialog went away");
      if (!Press(*dialog, TransactionEditDlg::kSubmit)) return Fail("the dialog has no Insert");
      step_ = Step::kBuyInserted;
      return State::kWaiting;
    }
    case Step::kBuyInserted: {
      auto* dialog = dynamic_cast<TransactionEditDlg*>(shown_);
      // The insert counts as done when the list has grown by one row and holds no queued changes.
      // With 3 rows before the buy this waits for 4; a count of 3 or 5 keeps it waiting until the
      // time limit.
      if (!dialog || dialog->GetList().GetModel().row_count() != list_rows_ + 1 ||
          dialog->GetList().GetQueuedChangeCount() != 0)
        return State::kWaiting;
      dialog->Update();
      SavePicture(*dialog, "transaction_edit_dialog");
      steps_.push_back("portfolio transactions: Insert stored the buy, the list shows " +
                       std::to_string(list_rows_ + 1) + " transactions of " + history_code_);
      Press(*dialog, wxID_CANCEL);
      shown_ = nullptr;
      step_ = Step::kBuyClosed;
      return State::kWaiting;
    }
    case Step::kBuyClosed: {
      if (ShownDialog<TransactionEditDlg>()) return State::kWaiting;
      // The row's right click, "Edit" from its "Transactions on" submenu.
      std::string entries;
      // The chooser stands in for the user's pick from the popup menu. It is installed just for
      // this one right click, and the previous chooser is put back straight after, so later menus
      // behave as before.
      wxTheApp->CallAfter([this, control] {
        auto previous = qv2::SetInstrumentMenuChooser([this](wxWindow&, wxMenu& menu) {
          std::string found;
          // Only the start of the label is compared, since the text after the quote varies with
          // the row. rfind() with position 0 matches at the very beginning or not at all.
          for (wxMenuItem* item : menu.GetMenuItems())
            if (item->IsSubMenu() &&
                item->GetItemLabelText().utf8_string().rfind("Transactions on '", 0) == 0)
              found = item->GetItemLabelText().utf8_string();
          steps_.push_back("portfolio transactions: the row menu offered \"" + found + "\"");
          // Without the submenu, 0 goes back in place of the edit command. The report line then
          // shows an empty name, which tells why no editor followed.
          return qv2::InstrumentMenuItemOf(found.empty() ? 0 : pc::kEditTransactions);
        });
        const int row = control->GetFocusedRow();
        if (control->on_right_click) control->on_right_click(row, 0);
        qv2::SetInstrumentMenuChooser(std::move(previous));
      });
      step_ = Step::kHistoryDialog;
      return State::kWaiting;
    }
    case Step::kHistoryDialog: {
      auto* dialog = ShownDialog<TransactionEditDlg>();
      if (!dialog) return State::kWaiting;
      // "Buy" and "Edit" open the same dialog class, so finding one isn't enough: the mode tells
      // that the history was asked for.
      if (dialog->GetMode() != TransactionEditDlg::kHistoryMode)
        return Fail("\"Edit\" opened the editor in entry mode");
      steps_.push_back("portfolio transactions: Edit opened \"" + dialog->GetTitle().utf8_string() +
                       "\" with " + std::to_string(dialog->GetList().GetModel().row_count()) +
                       " transactions");
      Press(*dialog, wxID_CANCEL);
      step_ = Step::kAllTransactions;
      return State::kWaiting;
    }
    case Step::kAllTransactions:
      // The editor has to be closed before the next command is sent, and the button enabled, or
      // the click would come too early.
      if (ShownDialog<TransactionEditDlg>()) return State::kWaiting;
      if (!bars->IsButtonEnabled(pc::kShowAllTransactions)) return State::kWaiting;
      wxTheApp->CallAfter([bars] { bars->ClickButton(pc::kShowAllTransactions); });
      step_ = Step::kListDialog;
      return State::kWaiting;
    case Step::kListDialog: {
      auto* dialog = ShownDialog<qv2::TransactionListDialog>();
      // An empty list counts as still loading. The buy inserted earlier means there is at least
      // one transaction to wait for.
      if (!dialog || dialog->GetList().GetModel().row_count() == 0 ||
          dialog->GetList().GetQueuedChangeCount() != 0)
        return State::kWaiting;
      shown_ = dialog;
      step_at_ = now;
      step_ = Step::kListPicture;
      return State::kWaiting;
    }
    case Step::kListPicture: {
      if (now - step_at_ < std::chrono::milliseconds(300)) return State::kWaiting;
      auto* dialog = dynamic_cast<qv2::TransactionListDialog*>(shown_);
      if (!dialog) return Fail("the transaction list went away");
      SavePicture(*dialog, "transaction_list_dialog");
      steps_.push_back("portfolio transactions: Show all transactions opened \"" +
                       dialog->GetTitle().utf8_string() + "\" with " +
                       std::to_string(dialog->GetList().GetModel().row_count()) + " transactions");
      Press(*dialog, wxID_OK);
      shown_ = nullptr;
      step_ = Step::kCashDialog;
      return State::kWaiting;
    }
    case Step::kCashDialog: {
      if (ShownDialog<qv2::TransactionListDialog>()) return State::kWaiting;
      auto* dialog = ShownDialog<qv2::CashAcctEditDlg>();
      if (!dialog) {
        // Unlike the other commands, this one is sent from the step that also waits for its
        // dialog. cash_asked_ keeps the ticks before the dialog appears from queuing a second
        // click.
        if (!cash_asked_ && bars->IsButtonEnabled(pc::kCash)) {
          cash_asked_ = true;
          wxTheApp->CallAfter([bars] { bars->ClickButton(pc::kCash); });
        }
        return State::kWaiting;
      }
      if (!dialog->IsLoaded()) return State::kWaiting;
      // Read before the press, since pressing is expected to hide the button; the report says
      // whether it was offered.
      const bool balance = dialog->FindWindow(qv2::CashAcctEditDlg::kBalance)->IsShown();
      steps_.push_back("portfolio transactions: Cash opened \"" + dialog->GetTitle().utf8_string() +
                       "\", cash position " + dialog->SummaryText(0) +
                       (balance ? ", balance offered" : ""));
      if (balance) Press(*dialog, qv2::CashAcctEditDlg::kBalance);
      shown_ = dialog;
      step_ = Step::kCashBalanced;
      return State::kWaiting;
    }
    case Step::kCashBalanced: {
      auto* dialog = dynamic_cast<qv2::CashAcctEditDlg*>(shown_);
      // A hidden balance button on a loaded dialog ends the wait. If the button wasn't offered in
      // the first place, this holds at once and the list is pictured as it stands.
      if (!dialog || !dialog->IsLoaded() ||
          dialog->FindWindow(qv2::CashAcctEditDlg::kBalance)->IsShown())
        return State::kWaiting;
      dialog->Update();
      SavePicture(*dialog, "cash_account_dialog");
      steps_.push_back("portfolio transactions: the cash list shows " +
                       std::to_string(dialog->GetList().GetModel().row_count()) +
                       " movements, cash position " + dialog->SummaryText(0));
      Press(*dialog, wxID_CANCEL);
      shown_ = nullptr;
      step_ = Step::kDone;
      return State::kWaiting;
    }
    case Step::kDone:
      // The round is ready only once the cash dialog is off the screen, so that it doesn't stay
      // over whatever the run does next.
      if (ShownDialog<qv2::CashAcctEditDlg>()) return State::kWaiting;
      return State::kReady;
    default:
      return State::kReady;
  }
}
