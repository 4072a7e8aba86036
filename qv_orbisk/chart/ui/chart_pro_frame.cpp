#include "qv_orbisk/chart/ui/chart_pro_frame.h"

#include <cmath>
#include <optional>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include "qv_orbisk/chart/frame/chart_window_canvas.h"
#include "kit/timer_service.h"
#include "qv_orbisk/chart/ui/chart_window_ctrl.h"
#include "qv_orbisk/common/ui/input_box.h"
#include "qv_orbisk/common/ui/instrument_drop_target.h"
#include "qv_orbisk/formula/data_provider.h"
#include "qv_orbisk/panels/panelet_factory.h"

namespace {

constexpr int kDynamicChartsType = 30;
constexpr int kLinkedChartsType = 31;

double LastOf(const std::vector<double>& series) { return series.empty() ? 0 : series.back(); }

// Codes dropped onto the chart: the drop is taken only for a code that the
// frame would accept, so a refused one leaves the chart as it was.
class DropInCodeObserver : public wxTextDropTarget {
 public:
  explicit DropInCodeObserver(CChartProFrame& frame) : frame_(&frame) {}
  bool OnDropText(wxCoord, wxCoord, const wxString& text) override {
    return frame_ && frame_->DropText(text.utf8_string());
  }

 private:
  wxWeakRef<CChartProFrame> frame_;
};

CChartProFrame::ServicesMaker& services_maker() {
  static CChartProFrame::ServicesMaker maker;
  return maker;
}

}  // namespace

// The frame's questions and bars on screen.
class CChartProFrame::Bars : public ChartFrameBars {
 public:
  explicit Bars(wxWindow& owner) : owner_(owner) {}
  int AskCountDown(const std::string& caption, const std::string& message, int seconds) override {
    return CCountDownMessageDlg(caption, message, seconds).ShowDialog(&owner_);
  }

 private:
  wxWindow& owner_;
};

CChartProFrame::CChartProFrame() = default;

void CChartProFrame::SetServicesMaker(ServicesMaker maker) { services_maker() = std::move(maker); }

CChartProFrame::~CChartProFrame() {
  probe_ = {};
  chart_.SetFrameHooks(nullptr);
  model_.reset();
}

bool CChartProFrame::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                            const wxSize& size, long style) {
  if (!wxPanel::Create(parent, id, pos, size, style | wxTAB_TRAVERSAL)) return false;
  canvas_ = std::make_unique<ChartWindowCanvas>(chart_);
  ctrl_ = new ChartWindowCtrl(this, chart_);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(ctrl_, 1, wxEXPAND);
  SetSizer(sizer);
  ChartFrameServices services = services_maker() ? services_maker()() : ChartFrameServices{};
  if (!services.timers) services.timers = kit::TimerService::Instance();
  chart_.SetTimerService(services.timers);
  if (services.studyEntitlement) chart_.SetStudyEntitlement(services.studyEntitlement);
  bars_ = std::make_unique<Bars>(*this);
  model_ = std::make_unique<ChartFrameModel>(kDynamicChartFeatures, false, *canvas_, services,
                                             nullptr, bars_.get());
  chart_.SetFrameHooks(model_.get());
  chart_.EnableScrollBar(!(kDynamicChartFeatures & kFeatureNoScrollBar));
  model_->PostInstallPanes();
  ctrl_->SetDropTarget(new DropInCodeObserver(*this));
  // The starting layout once the panel has its settings and code back, as
  // a message the frame posts to itself.
  wxWeakRef<CChartProFrame> self(this);
  CallAfter([self] {
    if (self && self->model_) self->model_->OnInitialLayout();
  });
  Layout();
  return true;
}

void CChartProFrame::show_code(const std::string& code) {
  if (!model_ || code.empty()) return;
  model_->ChangeSymbol(code);
  if (model_->GetSymbol() == code) AddProbe(code);
}

void CChartProFrame::DoPropExchange(kit::PropExchange& px, int mode) {
  if (model_) model_->DoPropExchange(px, mode);
}

void CChartProFrame::PostFrameCommand(int command) {
  // Once the current event is over, as a posted command would come.
  CallAfter([this, command] {
    if (!ctrl_) return;
    if (command == kPrintCommand) {
      ctrl_->Print();
    } else if (command == kSaveImageCommand) {
      wxFileDialog dialog(this, "Save Image", wxEmptyString, "chart.png",
                          "PNG files (*.png)|*.png", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
      if (dialog.ShowModal() != wxID_OK) return;
      if (!chart_.RenderToImage().SaveFile(dialog.GetPath(), wxBITMAP_TYPE_PNG))
        wxMessageBox("The chart could not be saved.", "Error", wxOK | wxICON_ERROR, this);
    }
  });
}

bool CChartProFrame::DropText(const std::string& text) {
  const std::optional<std::string> code = instrument_code_of_drop(text);
  if (!code || !ChartFrameModel::is_studies_folder_code(*code)) return false;
  if (*code == GetSymbol()) return false;
  show_code(*code);
  return GetSymbol() == *code;
}

void CChartProFrame::OnClosing() {
  if (model_) model_->OfferToSaveStudies();
}

std::string CChartProFrame::GetSymbol() const { return model_ ? model_->GetSymbol() : std::string(); }

std::size_t CChartProFrame::BarCount() const {
  if (!model_ || !model_->GetDataProvider()) return 0;
  return model_->GetDataProvider()->BarCount();
}

void CChartProFrame::AddProbe(const std::string& code) {
  firstBars_ = 0;
  probe_ = qv2::AddRoadProbe(
      {"chart-" + code,
       [this, code] {
         const auto& provider = model_->GetDataProvider();
         if (!provider || GetSymbol() != code || provider->BarCount() == 0) return false;
         const double close = LastOf(provider->GetSeries(DataProvider::kClose));
         const double volume = LastOf(provider->GetSeries(DataProvider::kVolume));
         if (firstBars_ == 0) {
           firstBars_ = provider->BarCount();
           firstLastClose_ = close;
           firstLastVolume_ = volume;
           return false;
         }
         // A live trade moves the last candle: its close, its volume or a new bar.
         return provider->BarCount() != firstBars_ || close != firstLastClose_ ||
                volume != firstLastVolume_;
       },
       [this, code] { return "chart " + code + " bars=" + std::to_string(BarCount()); }, this});
}

void CChartProPanel::destroy_window() {
  if (CChartProFrame* frame = window()) frame->OnClosing();
  CWndPanel<CChartProFrame>::destroy_window();
}

void RegisterChartPanels() {
  PaneletFactoryImpl& factory = PaneletFactoryImpl::instance();
  for (const int type : {kDynamicChartsType, kLinkedChartsType})
    factory.set_window_maker(type, [](int panelType, int paneId) {
      return std::make_shared<CChartProPanel>(panelType, paneId);
    });
}
