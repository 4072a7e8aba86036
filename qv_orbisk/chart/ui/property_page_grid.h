// A chart property page on screen: the rows of a PageTree (chart/panels) as
// the program's property-grid items, their values and hidden states kept in
// step with the tree, and each user's change copied into its row and handed
// to the page's rules; an entry the rules refuse is shown at the row with
// their message and the row shows its old value again. Nested rows take the
// grid's own indent (a row's extra indent would leave no room for captions in
// the option bar's width).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/panel.h>

#include "qv_orbisk/chart/panels/property_page_items.h"

class CPropertyItemsGrid;
class wxPGProperty;
class wxPropertyGridEvent;

class CPageItemsGrid : public wxPanel {
 public:
  // The rules of a change: the message of a refused entry, none when taken.
  using ChangeHandler = std::function<std::optional<std::string>(chart_panels::PageItem&)>;

  CPageItemsGrid(wxWindow* parent, wxWindowID id, int gridId, ChangeHandler onChange);

  // The tree's rows made again (rebuilt), or their values shown again.
  void Show(const chart_panels::PageTree& page, bool rebuilt);
  CPropertyItemsGrid& Grid() { return *grid_; }
  // The row of an item; null for none.
  wxPGProperty* RowOf(const chart_panels::PageItem* item) const;
  // The first row of that caption; null for none.
  wxPGProperty* Row(const std::string& caption) const;
  chart_panels::PageItem* ItemOf(const wxPGProperty* row) const;
  // What the grid's shown rows need: a row height each and one more.
  int ContentHeight() const;
  // As the user's change of the row (its value already set).
  void Changed(wxPGProperty* row);

 private:
  void Add(chart_panels::PageItem& item, wxPGProperty* parent);
  void PlaceSplitter();
  void ShowValue(const chart_panels::PageItem& item, wxPGProperty* row);
  void ReadValue(wxPGProperty* row, chart_panels::PageItem& item) const;
  void OnChanged(wxPropertyGridEvent& event);

  CPropertyItemsGrid* grid_ = nullptr;
  ChangeHandler onChange_;
  const chart_panels::PageTree* page_ = nullptr;
  std::vector<std::pair<chart_panels::PageItem*, wxPGProperty*>> rows_;
};
