// The grids' "export to CSV" command: a save dialog for the file, then the
// grid's CSV text written through a temporary file. A file that cannot be
// written is reported in an "Error" box with its path and the reason.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qv_orbisk/widgets/report_csv.h"
#include "qv_orbisk/widgets/ui/report_ctrl.h"

namespace widget {

// The columns of the grid's header in collection order, as the export
// lists them.
std::vector<CsvColumn> GetCsvColumns(const kit::ReportControl& control);

class CReportCtrlExporter {
 public:
  // Asks for the file with the default name; nothing when cancelled.
  using FileChooser = std::function<std::optional<std::string>(const std::string& default_name)>;

  explicit CReportCtrlExporter(ReportCtrl& ctrl);

  // Tests answer the save dialog themselves.
  void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

  // The default name is cleaned first; one that nothing is left of becomes
  // "Unkonwn". True when a file was written.
  bool ExportCsv(const std::string& default_name, bool include_children,
                 const CsvChildRecords& children = {});

 private:
  std::optional<std::string> ChooseFile(const std::string& default_name) const;

  ReportCtrl& ctrl_;
  FileChooser chooser_;
};

}  // namespace widget
