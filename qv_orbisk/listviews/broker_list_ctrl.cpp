#include "qv_orbisk/listviews/broker_list_ctrl.h"

#include <memory>
#include <vector>

#include <wx/msgdlg.h>

#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/widgets/report_items.h"

namespace widget {

namespace {

// What the featured mark holds: the image index, or none.
constexpr std::int64_t kFeaturedMark = 0;
constexpr std::int64_t kNoMark = -1;

}  // namespace

CBrokerListCtrl::CBrokerListCtrl(int mode, BrokerManager* manager)
    : ReportCtrl(kSettingsName), mode_(mode), manager_(manager) {}

CBrokerListCtrl::~CBrokerListCtrl() {
  if (listening_) manager().detach(static_cast<BrokerListListener*>(this));
  model_.remove_listener(this);
}

BrokerManager& CBrokerListCtrl::manager() const {
  return manager_ ? *manager_ : BrokerManager::GetInstance();
}

bool CBrokerListCtrl::OnInitControl() {
  // The mark of brokers with a trade page: the one image of the list.
  auto sizes = std::make_shared<ReportIconList>();
  if (auto bundle = kit::ResourceBundle::Current()) {
    const wxImage mark = bundle->Picture(kFeaturedIcon);
    if (mark.IsOk()) {
      SetIcons({wxBitmap(mark)});
      sizes->icons.push_back({mark.GetWidth(), mark.GetHeight()});
    }
  }
  // Shown: the Default box, the name and the mark; the flags (the sort),
  // the type (the groups) and the id stay hidden and out of the menus. The
  // check boxes keep their width while the others share the page's.
  const auto add = [this](std::unique_ptr<CDyncReportItem> prototype, int item,
                          const char* caption, int width, bool shown, int alignment) {
    AddColumn(ReportColumn(std::move(prototype), item, caption, width, item != kDefault, -1,
                           item == kFlags, shown, shown),
              alignment, false);
  };
  add(std::make_unique<CDynGeneralItem<std::int64_t>>(), kFlags, "", 10, false, kAlignRight);
  add(std::make_unique<CCheckBoxRecordItem>(false), kDefault, "#Default", 50, true, kAlignCenter);
  add(std::make_unique<CTextRecordItem>(), kName, "Broker", 500, true, kAlignLeft);
  add(std::make_unique<CIconRecordItem>(sizes, kNoMark), kFeatured, "Featured", 200, true,
      kAlignCenter);
  add(std::make_unique<CTextRecordItem>(), kType, "Type", 200, false, kAlignRight);
  add(std::make_unique<CDynGeneralItem<std::int64_t>>(), kId, "Id", 10, false, kAlignRight);
  model_.add_listener(this);
  attach(static_cast<ReportCellEventListener*>(this));
  if (kit::ReportControl* control = GetControl()) {
    // Featured before default before the others, under their types.
    control->SetSortOrder({{kFlags, false}});
    control->SetGroupOrder({kType});
    // The page's width shared out: the columns' widths are shares.
    control->SetFitIntoView(true);
    // The broker list has no header menu.
    control->on_header_right_click = [](int) {};
    control->SetLabel("Brokers");
  }
  ReloadBrokers();
  // Opened before the user's brokers came from the server, or before the
  // directory's were merged in: they show when they come.
  if (brokers_.empty() || manager().IsMergePending()) ListenForNextChange();
  return true;
}

std::string CBrokerListCtrl::TypeOfCountry(const std::string& country) {
  if (country == kSingaporeCountry) return "Singapore Brokerage";
  if (country == kMalaysiaCountry) return "Malaysia Brokerage";
  return "Overseas Brokerage";
}

BrokerRowInfo CBrokerListCtrl::MakeBrokerInfo(const CBrokerBase& broker) {
  BrokerRowInfo info;
  info.name = broker.GetName();
  info.flags = broker.GetFlags();
  info.type = TypeOfCountry(broker.GetCountry());
  info.id = broker.GetId();
  info.is_default = (broker.GetFlags() & broker_flags::kDefault) != 0;
  return info;
}

void CBrokerListCtrl::ReloadBrokers() {
  brokers_.clear();
  std::vector<ReportDataModel::Row> rows;
  for (const auto& [key, broker] : manager().GetBrokerMap()) {
    if (!broker) continue;
    const BrokerRowInfo info = MakeBrokerInfo(*broker);
    brokers_.push_back(broker);
    if (mode_ == kFeaturedBrokers && (info.flags & broker_flags::kFeatured) == 0) continue;
    const std::int64_t mark = broker->GetTradeLink().empty() ? kNoMark : kFeaturedMark;
    rows.push_back({CellValue(info.flags), CellValue(info.id), CellValue(info.is_default),
                    CellValue(info.name), CellValue(mark), CellValue(info.type)});
  }
  model_.set_rows(rows.begin(), rows.end(), true);
  if (remember_pending_ && !brokers_.empty()) RememberDefaultBrokers();
}

void CBrokerListCtrl::ListenForNextChange() {
  manager().attach(static_cast<BrokerListListener*>(this));
  listening_ = true;
}

void CBrokerListCtrl::OnBrokerListChanged() {
  ReloadBrokers();
  // Still waiting for the first brokers, or for the directory's.
  if (brokers_.empty() || manager().IsMergePending()) return;
  manager().detach(static_cast<BrokerListListener*>(this));
  listening_ = false;
}

std::int64_t CBrokerListCtrl::RowId(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= model_.row_count()) return -1;
  return cell_value_as_int64(model_.get_row(static_cast<std::size_t>(row))[kId]);
}

bool CBrokerListCtrl::RowIsDefault(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= model_.row_count()) return false;
  return cell_value_as_bool(model_.get_row(static_cast<std::size_t>(row))[kDefault]);
}

void CBrokerListCtrl::AddBroker(int kind_command) {
  manager().AddBroker(kind_command);
  ListenForNextChange();
}

void CBrokerListCtrl::EditSelectedBroker() {
  const int row = GetFocusedRowIndex();
  if (row < 0) return;
  manager().SaveBroker(true, RowId(row));
  ListenForNextChange();
}

void CBrokerListCtrl::RemoveSelectedBroker() {
  const int row = GetFocusedRowIndex();
  if (row < 0) return;
  if (RowIsDefault(row)) {
    wxWindow* owner = GetControl();
    kit::MessageBox(kDefaultRemovalText, kit::kWarningCaption, wxOK | wxICON_WARNING, owner);
    return;
  }
  manager().DeleteBroker(RowId(row));
  ListenForNextChange();
}

bool CBrokerListCtrl::CanRemoveSelectedBroker() const {
  const int row = GetFocusedRowIndex();
  if (row < 0) return true;
  const std::shared_ptr<CBrokerBase> broker = FindBroker(RowId(row));
  return !broker || broker->GetTradeLink().empty();
}

void CBrokerListCtrl::SyncDefaultFlags() {
  for (std::size_t i = 0; i < model_.row_count(); ++i) {
    ReportDataModel::Row row = model_.get_row(i);
    const std::shared_ptr<CBrokerBase> broker = FindBroker(cell_value_as_int64(row[kId]));
    row[kDefault] = CellValue(broker && (broker->GetFlags() & broker_flags::kDefault) != 0);
    model_.update_row(i, row, 0, kCellCount);
  }
}

void CBrokerListCtrl::RememberDefaultBrokers() {
  restore_.clear();
  // Before the brokers came: their defaults as they arrive.
  remember_pending_ = manager().GetBrokerMap().empty();
  for (const auto& [key, broker] : manager().GetBrokerMap()) {
    if (broker && broker->IsDefault()) restore_[broker->GetCountry()] = broker->GetId();
  }
}

void CBrokerListCtrl::RestoreDefaultBroker() {
  bool asked = false;
  for (const auto& [country, id] : restore_) {
    const std::shared_ptr<CBrokerBase> broker = manager().FindBrokerById(id);
    // Gone since, or still the default: nothing to put back.
    if (!broker || broker->IsDefault()) continue;
    manager().SetDefaultBroker(id);
    asked = true;
  }
  if (!asked) return;
  SyncDefaultFlags();
  ListenForNextChange();
}

std::shared_ptr<CBrokerBase> CBrokerListCtrl::FindBroker(std::int64_t id) const {
  for (auto it = brokers_.rbegin(); it != brokers_.rend(); ++it) {
    if ((*it)->GetId() == id) return *it;
  }
  return nullptr;
}

void CBrokerListCtrl::on_cell_check(int row, int column) {
  if (row < 0 || column != kDefault) return;
  manager().SetDefaultBroker(RowId(row));
  // The manager marks the brokers at once; the boxes follow now, not only
  // when the server's rows come back (a directory broker's never do).
  SyncDefaultFlags();
  ListenForNextChange();
}

}  // namespace widget
