// The option bar's symbol list: one fixed group, captioned with the list's
// scope, holding the instrument search list of the chart channel. A code the
// user picks in it goes to the owner frame, which switches the chart.
#pragma once

#include <functional>
#include <string>

#include <wx/panel.h>

#include "qv_orbisk/widgets/ui/counter_list.h"
#include "qv_orbisk/widgets/ui/counter_list_listener.h"

class wxStaticText;

class CSymbolListTaskPanel : public wxPanel, public widget::CounterListListener {
 public:
  using Pick = std::function<void(const std::string& code)>;

  CSymbolListTaskPanel(wxWindow* parent, wxWindowID id, Pick pick);
  ~CSymbolListTaskPanel() override;

  widget::CCounterList& List() { return *list_; }
  std::string GetGroupCaption() const;

  void on_counter_selected(const std::string& code) override;
  void on_selection_changed(const std::string& scope_name) override;

 private:
  Pick pick_;
  wxStaticText* caption_ = nullptr;
  widget::CCounterList* list_ = nullptr;
};
