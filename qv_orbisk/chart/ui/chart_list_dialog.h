// The list of saved dynamic charts to organise (dialog 1332): one row per
// saved chart with its instrument code, the instrument's name and its file;
// rows are deleted and moved up, down, to the top or to the bottom, and OK
// hands the files in row order on, so that the saved charts follow them.
// Cancel changes nothing.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/dialog.h>

namespace kit {
class ReportControl;
}
class wxToolBar;

class CChartConfig : public wxDialog {
 public:
  static constexpr int kDialogId = 1332;
  enum Command : int {
    kMoveToTop = 3133,
    kMoveToBottom = 3134,
    kMoveUp = 3135,
    kMoveDown = 3136,
    kDelete = 3142,
  };
  struct Row {
    std::string code, name, file;
    friend bool operator==(const Row&, const Row&) = default;
  };
  using NameOf = std::function<std::string(const std::string& code)>;
  // The rows of saved charts given as (file, instrument code) in the
  // folder's order: a chart without a code shows "-" for code and name.
  static std::vector<Row> MakeRows(const std::vector<std::pair<std::string, std::string>>& charts,
                                   const NameOf& nameOf);
  // Moves the row at `from` to `to` one place at a time; false (and nothing
  // moved) when either lies outside the rows or they are the same.
  static bool MoveRow(std::vector<Row>& rows, int from, int to);

  using Apply = std::function<void(const std::vector<std::string>& files)>;
  CChartConfig(wxWindow* parent, std::vector<Row> rows, Apply apply);

  // A toolbar command on the focused row (or, for Delete, the selected rows).
  void RunCommand(int id);
  const std::vector<Row>& Rows() const { return rows_; }
  kit::ReportControl& Report() { return *report_; }

 private:
  void Refill(int focus);
  void OnOk();

  std::vector<Row> rows_;
  Apply apply_;
  kit::ReportControl* report_ = nullptr;
  wxToolBar* tools_ = nullptr;
};
