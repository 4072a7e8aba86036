// The list view of an instrument channel, for now with two cells per row:
// the code and the instrument's short name. The full instrument columns and
// their live row observers come later; until then each row keeps the cells
// it was built with, and its observer only marks the code as shown.
#pragma once

#include <memory>
#include <string>

#include "qv_orbisk/listviews/channel_list_view.h"

namespace qv2 {

class CInstrumentListView : public CChannelListView {
 public:
  static constexpr const char* kSettingsName = "InstrumentListView";
  enum Cell : int { kCodeCell = 0, kNameCell = 1, kCellCount = 2 };

  explicit CInstrumentListView(kit::MdiTabHost& host);

 protected:
  void SetupReport() override;
  void BuildRowValues(Row& row, const std::string& code) override;
  std::unique_ptr<AttachableObserver> CreateRowObserver(const std::string& code) override;
  void GetDefaultColumnLayout(widget::ColumnLayout& layout) override;
};

// Registers the channel windows built so far as the manager's view
// factories: the instrument list view opens every list of instruments.
void RegisterChannelViews(qv::channels::CChannelManager& manager);

}  // namespace qv2
