// The settings dialog of one broker, on the layout of its kind (Singapore,
// Malaysia, overseas): the name and fee schedule with rates in percent, an
// information button whose balloon explains the fees, the name shut when
// the broker directory locks it. OK writes the entries into the broker only
// when every one of them is a number; otherwise the first bad field is
// named and the dialog stays, the broker untouched.
#pragma once

#include <wx/dialog.h>

#include "qv_orbisk/panels/ui/tooltip_wnd.h"
#include "qv_orbisk/portfolio/broker_setting_form.h"

namespace qv2 {

class CBrokerSettingDlg : public wxDialog {
 public:
  static constexpr int kInfoButtonId = 59646;

  // The names of the user's other brokers come from the broker manager.
  explicit CBrokerSettingDlg(CBrokerBase& broker);

  // Makes the window from its kind's layout, fills the fields from the
  // broker; false when the broker is of no kind or the layout is missing.
  bool Create(wxWindow* parent);

  const BrokerSettingForm& form() const { return form_; }
  TooltipWndBase<LegendIconButton>& info_button() { return info_button_; }

 private:
  void OnOK(wxCommandEvent& event);

  BrokerSettingForm form_;
  TooltipWndBase<LegendIconButton> info_button_;
};

// Makes every broker's ShowSettingDialog run this dialog modally over the
// window the user works in.
void InstallBrokerSettingDialog();

}  // namespace qv2
