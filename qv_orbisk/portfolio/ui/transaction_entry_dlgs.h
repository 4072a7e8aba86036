// The entry forms of the transaction edit dialog: under its common fields
// (date, kind, notes) the form of the chosen kind collects what the kind
// needs. A buy or sale prices the trade with the broker's fee in the
// portfolio currency and can fetch the last done price; a bonus issue,
// dividend, added shares and split or consolidation take one or two numbers.
// Each form files its transaction group, and can make a new one. The rules
// live in qv_orbisk/portfolio/transaction_entry.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/wx/item_data_combo.h"
#include "qv_orbisk/common/monitor_observer_adapter.h"
#include "qv_orbisk/common/ui/child_dlg_base.h"
#include "qv_orbisk/common/ui/dialog_exchange.h"
#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/portfolio/currency_manager.h"
#include "qv_orbisk/portfolio/transaction_entry.h"
#include "qv_orbisk/portfolio/transaction_sets.h"

class CBrokerBase;

namespace qv2 {

class TransactionDlgBase : public ChildDlgBase {
 public:
  // The id the host gives the form.
  static constexpr int kControlId = 2006;
  static constexpr int kGroupCombo = 3181;
  static constexpr int kNewGroupButton = 2162;
  static constexpr const char* kGroupsTitle = "Transaction Groups Settings";
  static constexpr const char* kGroupsPrompt = "Please enter name of transaction group.";

  explicit TransactionDlgBase(int resource) : resource_(resource) {}

  // The form's layout.
  int GetTemplateId() const { return resource_; }
  // Makes the window from its layout as the host's child, with id 2006.
  bool Create(wxWindow* parent);

  // Shows the transaction with the portfolio's groups and currency.
  virtual bool ShowTransaction(const Transaction& transaction,
                               std::shared_ptr<TransactionGrps> groups,
                               const CurrencyPair& portfolio) = 0;
  // Reads and checks the fields and writes the kind's into the
  // transaction; false after telling the user what is wrong (a field that
  // holds no number included): nothing is to be stored then.
  virtual bool FillTransaction(Transaction& transaction) = 0;

  // "New transaction group": the name asked for, appended, selected and
  // sent to the server; the group's id comes back later.
  void OnNewGroup();
  // The name the input box gives, in place of asking (tests).
  using GroupNameSource = std::function<std::optional<std::string>()>;
  void SetGroupNameSource(GroupNameSource source) { group_name_source_ = std::move(source); }
  // How long a store waits for a group made here to come back.
  static void SetGroupWait(std::chrono::milliseconds wait);
  // What lets the server's answer in while a store waits: by default the
  // pending events and the event loop for up to 50 ms. Returns the one it
  // replaces; an empty one restores the default (tests pump their own).
  using WaitPump = std::function<void()>;
  static WaitPump SetGroupWaitPump(WaitPump pump);
  static std::string GroupNotConfirmed(const std::string& name);

  kit::ItemDataCombo& GroupCombo() { return groups_combo_; }

 protected:
  // The empty entry, then the groups' names; the group's name selected
  // (the empty entry without one).
  void FillGroupList(std::int64_t group_id);
  // The id of the selected group (0: none). A group made in this form that
  // the server has not confirmed is waited for; when it does not come in
  // time the user is told and false returned.
  bool SelectedGroupId(std::int64_t& id);
  void SetText(int id, const std::string& text);
  std::string TextOf(int id) const;
  // Shows the message in a "Warning" box; false.
  bool Refuse(const std::string& message);

  std::shared_ptr<TransactionGrps> groups_;
  CurrencyPair portfolio_;
  std::string counter_;
  kit::ItemDataCombo groups_combo_;

 private:
  int resource_;
  GroupNameSource group_name_source_;
  std::vector<std::string> made_here_;
};

// "Buy" and "Sell".
class CBuySellDlg : public TransactionDlgBase, public CodeObserverAdapter<InstrumentMonitor> {
 public:
  static constexpr int kResource = 1315;
  static constexpr int kShares = 2117;
  static constexpr int kPrice = 2129;
  static constexpr int kRate = 2131;
  static constexpr int kRateLabel = 2021;
  static constexpr int kFee = 2147;
  static constexpr int kManualFee = 2208;
  static constexpr int kBroker = 2169;
  static constexpr int kTotal = 2122;
  static constexpr int kPriceLabel = 3183;
  static constexpr int kFeeLabel = 3184;
  static constexpr int kTotalLabel = 2017;
  static constexpr int kLastDone = 2112;
  static constexpr int kBrokerSettings = 2161;

  CBuySellDlg() : TransactionDlgBase(kResource) {}
  ~CBuySellDlg() override;

  bool ShowTransaction(const Transaction& transaction, std::shared_ptr<TransactionGrps> groups,
                       const CurrencyPair& portfolio) override;
  bool FillTransaction(Transaction& transaction) override;

  // The figures from the edits, the broker and the manual fee.
  void Recalculate();
  // The typed fee into the total.
  void OnCommissionEdited();
  void ToggleManualFee();
  // One press, one price: the first record with a last done price that is
  // not 0 fills the price.
  void FetchLastDone();
  // The broker's own settings, then the list again.
  void OnBrokerSettings();
  void FillBrokerList();
  // The broker of the chosen entry; null for none.
  std::shared_ptr<CBrokerBase> SelectedBroker() const;

  const Transaction& GetTransaction() const { return transaction_; }
  const transaction_entry::BuySellFigures& GetFigures() const { return figures_; }
  bool IsManualFee() const { return manual_fee_; }
  bool IsRateShown() const { return rate_shown_; }
  kit::ItemDataCombo& BrokerCombo() { return brokers_; }

  void on_records(const_iterator first, const_iterator last, int kind) override;

 private:
  void LoadControls();
  transaction_entry::BuySellInput InputOf() const;
  void ShowFigures(bool fee_too);

  Transaction transaction_;
  bool manual_fee_ = false;
  bool rate_shown_ = false;
  kit::ItemDataCombo brokers_;
  transaction_entry::BuySellFigures figures_;
};

// "Add Share".
class CAddShareDlg : public TransactionDlgBase {
 public:
  static constexpr int kResource = 1321;
  static constexpr int kShares = 2117;
  static constexpr int kPrice = 2129;
  static constexpr int kTotal = 2122;
  static constexpr int kPriceLabel = 3183;
  static constexpr int kTotalLabel = 2017;

  CAddShareDlg() : TransactionDlgBase(kResource) {}
  bool ShowTransaction(const Transaction& transaction, std::shared_ptr<TransactionGrps> groups,
                       const CurrencyPair& portfolio) override;
  bool FillTransaction(Transaction& transaction) override;
  void RecomputeTotal();

 private:
  bool Exchange(bool saving);
  std::int64_t shares_ = 0;
  double price_ = 0;
};

// "Bonus Issue": so many bonus shares for every so many held.
class CBonusIssueDlg : public TransactionDlgBase {
 public:
  static constexpr int kResource = 1282;
  static constexpr int kBonus = 2127;
  static constexpr int kHeld = 2139;

  CBonusIssueDlg() : TransactionDlgBase(kResource) {}
  bool ShowTransaction(const Transaction& transaction, std::shared_ptr<TransactionGrps> groups,
                       const CurrencyPair& portfolio) override;
  bool FillTransaction(Transaction& transaction) override;

 private:
  double bonus_ = 0;
  double held_ = 0;
};

// "Dividend": its total.
class CDividendDlg : public TransactionDlgBase {
 public:
  static constexpr int kResource = 1308;
  static constexpr int kTotal = 2122;
  static constexpr int kTotalLabel = 2017;

  CDividendDlg() : TransactionDlgBase(kResource) {}
  bool ShowTransaction(const Transaction& transaction, std::shared_ptr<TransactionGrps> groups,
                       const CurrencyPair& portfolio) override;
  bool FillTransaction(Transaction& transaction) override;

 private:
  double total_ = 0;
};

// "Share Split" and "Share Consolidation": old shares into new.
class CShareAdjustmentDlg : public TransactionDlgBase {
 public:
  static constexpr int kResource = 1283;
  static constexpr int kOld = 2139;
  static constexpr int kNew = 2127;

  CShareAdjustmentDlg() : TransactionDlgBase(kResource) {}
  bool ShowTransaction(const Transaction& transaction, std::shared_ptr<TransactionGrps> groups,
                       const CurrencyPair& portfolio) override;
  bool FillTransaction(Transaction& transaction) override;

 private:
  int kind_ = TransactionKind::kShareSplit;
  std::int64_t old_ = 0;
  std::int64_t new_ = 0;
};

// The form of a kind, made as the host's child; null for a kind without
// one (or when its layout is missing).
TransactionDlgBase* CreateEntryDialog(int kind, wxWindow* parent);

}  // namespace qv2
