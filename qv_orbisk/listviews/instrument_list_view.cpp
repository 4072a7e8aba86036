#include "qv_orbisk/listviews/instrument_list_view.h"

#include "qv_orbisk/datacache/data_mediator.h"
#include "qv_orbisk/widgets/report_items.h"

namespace qv2 {
namespace {

// Follows its code without data of its own yet.
class CodeRowObserver : public AttachableObserver {
 protected:
  void attach(const std::string& /*code*/) override {}
  void detach() override {}
};

constexpr int kCodeWidth = 90;
constexpr int kNameWidth = 220;

}  // namespace

CInstrumentListView::CInstrumentListView(kit::MdiTabHost& host)
    : CChannelListView(host, kSettingsName, kCellCount) {}

void CInstrumentListView::SetupReport() {
  widget::ReportCtrl& report = GetReport();
  report.AddColumn(widget::ReportColumn(std::make_unique<widget::CTextRecordItem>(), kCodeCell,
                                        "Code", kCodeWidth, false),
                   widget::kAlignLeft, false);
  report.AddColumn(widget::ReportColumn(std::make_unique<widget::CTextRecordItem>(), kNameCell,
                                        "Name", kNameWidth, true),
                   widget::kAlignLeft, false);
  widget::ColumnLayout layout;
  GetDefaultColumnLayout(layout);
  report.ApplyColumnLayout(layout);
  report.CaptureColumnLayout();
  CChannelListView::SetupReport();
}

void CInstrumentListView::GetDefaultColumnLayout(widget::ColumnLayout& layout) {
  layout = {{kCodeWidth, kCodeCell, 0}, {kNameWidth, kNameCell, 0}};
}

void CInstrumentListView::BuildRowValues(Row& row, const std::string& code) {
  row.assign(kCellCount, widget::CellValue());
  row[kCodeCell] = code;
  row[kNameCell] = CDataMediator::instance().instrument_engine().get_instrument(code).short_name;
}

void RegisterChannelViews(qv::channels::CChannelManager& manager) {
  manager.RegisterViewFactory(
      qv::channels::ChannelView::kInstrumentList,
      [](kit::MdiTabHost* host, int /*resource_id*/) -> qv::channels::ChannelFrame* {
        if (!host) return nullptr;
        auto* view = new CInstrumentListView(*host);
        if (view->CreateFrame()) return view;
        view->Destroy();
        return nullptr;
      });
}

std::unique_ptr<AttachableObserver> CInstrumentListView::CreateRowObserver(
    const std::string& /*code*/) {
  return std::make_unique<CodeRowObserver>();
}

}  // namespace qv2
