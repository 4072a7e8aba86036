// The grid of the user's brokers on the broker pages of the options sheet:
// whether each is the default of its market (a check box the user ticks to
// make it so), its name and a mark for brokers with a trade page, grouped
// under "Singapore Brokerage", "Malaysia Brokerage" and "Overseas
// Brokerage". The broker manager owns the brokers and writes every change
// to the server; the list asks it, and rebuilds itself from the manager's
// next report of its broker list.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "qv_orbisk/portfolio/broker_manager.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

namespace widget {

// One broker as a row reads it.
struct BrokerRowInfo {
  std::int64_t flags = 0;
  bool is_default = false;
  std::string name;
  std::string type;
  std::int64_t id = 0;
};

class CBrokerListCtrl : public ReportCtrl,
                        public ReportCellEventListener,
                        public BrokerListListener {
 public:
  static constexpr const char* kSettingsName = "BrokerList";
  static constexpr const char* kDefaultRemovalText = "Default broker cannot be removed.";
  // Cells of a row.
  enum Cell : int { kFlags = 0, kId = 1, kDefault = 2, kName = 3, kFeatured = 4, kType = 5 };
  static constexpr int kCellCount = 6;
  static constexpr int kFeaturedIcon = 1124;
  // Modes: every broker, or the featured ones (flags bit 0x8) only.
  static constexpr int kAllBrokers = 0;
  static constexpr int kFeaturedBrokers = 1;

  // `manager` null: the program's broker manager.
  explicit CBrokerListCtrl(int mode, BrokerManager* manager = nullptr);
  ~CBrokerListCtrl() override;

  bool OnInitControl() override;

  // The brokers and the rows again from the manager's map.
  void ReloadBrokers();
  // The manager's requests; each listens for the change it causes.
  void AddBroker(int kind_command);
  void EditSelectedBroker();
  // Refuses the default broker with a warning box.
  void RemoveSelectedBroker();
  // False only for a focused broker with a trade page (the directory's,
  // which the user does not remove).
  bool CanRemoveSelectedBroker() const;
  // Each row's default box again from the manager's brokers.
  void SyncDefaultFlags();
  // The default of every market as it was when the list was last built by
  // its page (RememberDefaultBrokers; before the brokers came from the
  // server, as they come), made the default again: what Cancel of the
  // options sheet does.
  void RememberDefaultBrokers();
  void RestoreDefaultBroker();
  // The list's broker of the id, searched from the back; null for none.
  std::shared_ptr<CBrokerBase> FindBroker(std::int64_t id) const;

  // The "Type" text of a market code.
  static std::string TypeOfCountry(const std::string& country);
  static BrokerRowInfo MakeBrokerInfo(const CBrokerBase& broker);

  int GetMode() const { return mode_; }
  const ReportDataModel& GetModel() const { return model_; }
  const std::deque<std::shared_ptr<CBrokerBase>>& GetBrokers() const { return brokers_; }

  // ReportCellEventListener: a tick in the Default column makes that row's
  // broker the default, also when its box is already ticked.
  void on_cell_check(int row, int column) override;
  // BrokerListListener: rebuild, then stop listening.
  void OnBrokerListChanged() override;

 private:
  BrokerManager& manager() const;
  void ListenForNextChange();
  // The id of the model row, -1 for no row.
  std::int64_t RowId(int row) const;
  bool RowIsDefault(int row) const;

  int mode_;
  BrokerManager* manager_;
  bool listening_ = false;
  std::deque<std::shared_ptr<CBrokerBase>> brokers_;
  // By market code: the id of the broker that was its default.
  std::map<std::string, std::int64_t> restore_;
  bool remember_pending_ = false;
  ReportDataModel model_{kCellCount};
};

}  // namespace widget
