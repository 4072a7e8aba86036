#include "qv_orbisk/listviews/pop_out_dialogs.h"

#include <vector>

#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "kit/wx/resource_bundle.h"
#include "lib_qv_protocol/base/market.h"
#include "qv_orbisk/datacache/market_clock.h"
#include "qv_orbisk/panels/singleton.h"
#include "qv_orbisk/widgets/newest_row_time.h"
#include "qv_orbisk/widgets/ui/report_exporter.h"
#include "qv_orbisk/widgets/ui/report_printer.h"

namespace qv2 {

// --- CPopOutDialog ---

namespace {

std::vector<CPopOutDialog*>& OpenPopOuts() {
  static std::vector<CPopOutDialog*> open;
  return open;
}

}  // namespace

CPopOutDialog::CPopOutDialog() {
  OpenPopOuts().push_back(this);
  Bind(wxEVT_BUTTON, &CPopOutDialog::OnButton, this);
  Bind(wxEVT_CLOSE_WINDOW, &CPopOutDialog::OnClose, this);
}

CPopOutDialog::~CPopOutDialog() { std::erase(OpenPopOuts(), this); }

void CPopOutDialog::DestroyAll() {
  // A window the user closed may still wait for its deletion; deleting it
  // now takes it off that list too.
  while (!OpenPopOuts().empty()) delete OpenPopOuts().back();
}

std::size_t CPopOutDialog::OpenCount() { return OpenPopOuts().size(); }

void CPopOutDialog::OnOK() { Destroy(); }
void CPopOutDialog::OnCancel() { Destroy(); }

void CPopOutDialog::OnButton(wxCommandEvent& event) {
  if (event.GetId() == wxID_OK)
    OnOK();
  else if (event.GetId() == wxID_CANCEL)
    OnCancel();
  else
    event.Skip();
}

// A modeless window has no modal loop to end: the close box destroys it,
// and the toolkit deletes the object once it is gone.
void CPopOutDialog::OnClose(wxCloseEvent& /*event*/) { OnCancel(); }

bool CPopOutDialog::PutGridInPlaceholder(int placeholder_id, widget::ReportCtrl& grid) {
  // The grid takes the placeholder's place in its sizer too.
  if (!grid.CreateFromPlaceholder(placeholder_id, this, wxBORDER_SIMPLE | wxTAB_TRAVERSAL))
    return false;
  return true;
}

// --- CDealPopOutDialog ---

bool CDealPopOutDialog::CreateFrom(int resource, widget::ReportCtrl& grid, const int* choice_ids,
                                   std::size_t choice_count) {
  auto bundle = kit::ResourceBundle::Current();
  if (!bundle || !bundle->LoadDialog(*this, nullptr, resource)) return false;
  if (!PutGridInPlaceholder(kGridPlaceholder, grid)) return false;
  grid_ = &grid;
  choice_ids_ = choice_ids;
  choice_count_ = choice_count;
  if (auto* edit = dynamic_cast<wxTextCtrl*>(FindWindow(kFilterEdit))) {
    edit->ChangeValue(wxString::FromUTF8(filter_));
    edit->Bind(wxEVT_TEXT, [this, edit](wxCommandEvent&) {
      filter_ = edit->GetValue().utf8_string();
      OnFilterChanged();
    });
  }
  for (std::size_t i = 0; i < choice_count; ++i) {
    auto* radio = dynamic_cast<wxRadioButton*>(FindWindow(choice_ids[i]));
    if (!radio) continue;
    radio->SetValue(static_cast<int>(i) == choice_);
    radio->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) {
      choice_ = static_cast<int>(i);
      OnChoice();
    });
  }
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPrint(); }, kPrintButton);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnExport(); }, kExportButton);
  Layout();
  return true;
}

void CDealPopOutDialog::OnPrint() {
  if (!grid_) return;
  widget::CReportCtrlPrinter printer(*grid_);
  printer.Print(GetTitle().utf8_string());
}

bool CDealPopOutDialog::OnExport() {
  if (!grid_) return false;
  widget::CReportCtrlExporter exporter(*grid_);
  if (chooser_) exporter.SetFileChooser(chooser_);
  return exporter.ExportCsv(GetTitle().utf8_string(), false);
}

void CDealPopOutDialog::AddProbe(const std::string& name, const widget::ReportDataModel& model,
                                 int market) {
  // The newest deal or offer beside the market clock, which must agree.
  const auto clock = [market] { return qv::get_instance<MarketTimerImpl>().GetMarketNow(market); };
  qv2::RoadProbe probe{name, [&model] { return model.row_count() > 0; },
                       [name, &model, clock] {
                         return name + ": " + std::to_string(model.row_count()) + " rows, " +
                                widget::NewestBesideClock(widget::NewestRowTime(model), clock());
                       },
                       this};
  probe.fault = [name, &model, clock] {
    return widget::ClockGapFault(name, widget::NewestRowTime(model), clock());
  };
  probe.with_main_frame = true;
  probe_ = AddRoadProbe(std::move(probe));
}

// --- CDirectDealDlg ---

bool CDirectDealDlg::Create() {
  if (!CreateFrom(kResource, grid_, kChoiceIds, std::size(kChoiceIds))) return false;
  // The grid's adapter subscribes the direct deals of the code's market.
  grid_.attach_code(kMarketCode);
  AddProbe("direct-deals", grid_.GetModel(), qv::market_of_instrument(kMarketCode));
  return true;
}

// --- CBuyingInDlg ---

CBuyingInDlg::~CBuyingInDlg() {
  if (subscribed_) CDataMediator::instance().unsubscribe_buy_in(grid_);
}

bool CBuyingInDlg::Create() {
  if (!CreateFrom(kResource, grid_, kChoiceIds, std::size(kChoiceIds))) return false;
  subscribed_ = CDataMediator::instance().subscribe_buy_in(qv::MY, grid_);
  AddProbe("buying-in", grid_.GetModel(), qv::MY);
  return true;
}

// --- the main frame's commands ---

namespace {

template <class Dialog>
Dialog* show_pop_out() {
  auto* dialog = new Dialog();
  if (!dialog->Create()) {
    // Nothing of the window was made, or only its layout.
    if (dialog->GetHandle()) dialog->Destroy();
    else delete dialog;
    return nullptr;
  }
  dialog->Show();
  return dialog;
}

}  // namespace

CDirectDealDlg* show_direct_deal_dialog(wxWindow* /*parent*/) { return show_pop_out<CDirectDealDlg>(); }
CBuyingInDlg* show_buying_in_dialog(wxWindow* /*parent*/) { return show_pop_out<CBuyingInDlg>(); }

}  // namespace qv2
