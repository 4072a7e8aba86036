// The column chooser of a report grid: a modeless dialog, layout 1287 of
// the resource bundle, made on first use with the grid as parent. Its list
// 2114 becomes the grid's field chooser list: a check box per column listed
// in the menu, a toggle shows or hides the column at once.
#pragma once

#include <wx/weakref.h>

class wxCheckListBox;
class wxDialog;

namespace kit {
class ReportControl;
}

namespace widget {

class ColumnChooser {
 public:
  static constexpr int kDialogId = 1287;
  static constexpr int kListId = 2114;

  ColumnChooser() = default;
  ~ColumnChooser();
  ColumnChooser(const ColumnChooser&) = delete;
  ColumnChooser& operator=(const ColumnChooser&) = delete;

  // Shows the dialog of the grid's control, made on first use: from the
  // bundle's layout, or with a plain list of the same id when the bundle
  // has none.
  void Show(kit::ReportControl& control);
  // Null until first shown (or after the grid's window went).
  wxDialog* GetDialog() const { return dialog_.get(); }
  wxCheckListBox* GetList() const;

 private:
  void Make(kit::ReportControl& control);

  wxWeakRef<wxDialog> dialog_;
};

}  // namespace widget
