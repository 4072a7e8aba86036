// The option bar's symbol list: a task panel of one fixed group, captioned
// with the list's scope, holding the instrument search list of the chart
// channel and filling the panel's height. A code the user picks in it goes to
// the owner frame, which switches the chart.
#pragma once

#include <functional>
#include <string>

#include "kit/wx/task_panel.h"
#include "qv_orbisk/widgets/ui/counter_list.h"
#include "qv_orbisk/widgets/ui/counter_list_listener.h"

class CSymbolListTaskPanel : public kit::TaskPanel, public widget::CounterListListener {
 public:
  using Pick = std::function<void(const std::string& code)>;
  static constexpr int kListGroup = 0;

  CSymbolListTaskPanel(wxWindow* parent, wxWindowID id, Pick pick);
  ~CSymbolListTaskPanel() override;

  widget::CCounterList& List() { return *list_; }
  std::string GetGroupCaption() const;

  void on_counter_selected(const std::string& code) override;
  void on_selection_changed(const std::string& scope_name) override;

 private:
  void OnSize(wxSizeEvent& event);

  Pick pick_;
  widget::CCounterList* list_ = nullptr;
};
