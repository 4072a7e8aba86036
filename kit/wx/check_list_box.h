// A list of rows, each a check box and a text, drawn by the program: the
// box by the desktop's own renderer, the rest by DrawRow, which a list
// overrides for its own colours and pictures. A row marked fixed has no box.
// A click on a box (or Space on the selected row) makes the row the
// selection first, then toggles it and sends wxEVT_CHECKLISTBOX with the
// row as its integer; a double-click on a box toggles it the same way. Rows
// are of one height; the selection sends wxEVT_LISTBOX as any list box.
#pragma once

#include <string>
#include <vector>

#include <wx/vlbox.h>

#include "kit/wx/scroll_bars.h"

namespace kit {

class CheckListBox : public FitsItsScrollBars<wxVListBox> {
 public:
  CheckListBox(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxBORDER_SIMPLE);

  int GetCount() const { return static_cast<int>(rows_.size()); }
  int Append(const std::string& text, bool checked = false);
  void Insert(int row, const std::string& text, bool checked);
  void Delete(int row);
  void Clear();
  void SetString(int row, const std::string& text);
  std::string GetString(int row) const;
  // No event; the row is redrawn.
  void Check(int row, bool checked);
  bool IsChecked(int row) const;

  int GetRowHeight() const;
  int GetCheckBoxWidth() const;
  // The row's rectangle in client coordinates; empty when it is scrolled away.
  wxRect GetRowRect(int row) const;
  // The row under a client point (-1: none).
  int RowAt(const wxPoint& point) const { return VirtualHitTest(point.y); }
  // Whether the point lies on the row's check box zone (its left end, the
  // box's width and 2 more).
  bool InCheckZone(int row, const wxPoint& point) const;

  virtual bool IsFixedRow(int /*row*/) const { return false; }
  // Toggles the row's box as the user's click does.
  void ToggleByUser(int row);

 protected:
  // The row's text on its background, in the rectangle past the check box;
  // the whole row for a fixed one. The default writes the text in the list's
  // colours.
  virtual void DrawRow(wxDC& dc, const wxRect& rect, int row) const;
  // A double-click at the client point: a box toggles, anything else is left.
  virtual void OnDoubleClickAt(const wxPoint& point);

  void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
  void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override;
  wxCoord OnMeasureItem(size_t n) const override;

 private:
  struct Row {
    std::string text;
    bool checked = false;
  };
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftDouble(wxMouseEvent& event);
  void OnKey(wxKeyEvent& event);
  void Update();

  std::vector<Row> rows_;
};

}  // namespace kit
