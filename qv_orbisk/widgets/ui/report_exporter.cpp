/*
 * Turns a grid into a CSV file in one pass: a cleaned name is offered, a path is chosen, and only
 * then are the columns and records made into text and written. The exporter keeps a reference to
 * the grid, so the grid must outlive it. ExportCsv returns false for a cancelled choice as well as
 * for a failed write, but only the failed write shows a message.
 */
#include "qv_orbisk/widgets/ui/report_exporter.h"

#include <wx/filedlg.h>
#include <wx/utils.h>

#include "kit/wx/message_box.h"

namespace widget {

// Hidden columns are listed too, with visible set to false; leaving them out of the text is up to
// WriteCsv.
std::vector<CsvColumn> GetCsvColumns(const kit::ReportControl& control) {
  std::vector<CsvColumn> columns;
  for (int i = 0; i < control.GetColumnCount(); ++i) {
    const kit::ReportColumnInfo* c = control.GetColumn(i);
    if (c) columns.push_back({c->item, c->caption, c->visible});
  }
  return columns;
}

CReportCtrlExporter::CReportCtrlExporter(ReportCtrl& ctrl) : ctrl_(ctrl) {}

// An installed chooser replaces the dialog entirely, and its path is used as given, with no
// extension added.
std::optional<std::string> CReportCtrlExporter::ChooseFile(const std::string& default_name) const {
  if (chooser_) return chooser_(default_name);
  kit::ReportControl* control = ctrl_.GetControl();
  wxFileDialog dialog(control, wxString(), wxString(), wxString::FromUTF8(default_name),
                      "CSV files (*.csv)|*.csv|All files (*.*)|*.*",
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  std::string path = dialog.GetPath().utf8_string();
  // The default extension, when the user typed a name without one.
  if (dialog.GetFilterIndex() == 0 && !wxString(path).Lower().EndsWith(".csv")) path += ".csv";
  return path;
}

bool CReportCtrlExporter::ExportCsv(const std::string& default_name, bool include_children,
                                    const CsvChildRecords& children) {
  std::string name = CleanExportFileName(default_name);
  if (name.empty()) name = "Unkonwn";
  const std::optional<std::string> path = ChooseFile(name);
  // An empty path counts as a cancel.
  if (!path || path->empty()) return false;
  const kit::ReportControl* control = ctrl_.GetControl();
  if (!control) return false;

  wxBusyCursor wait;
  const std::string text =
      WriteCsv(GetCsvColumns(*control), ctrl_, ctrl_.GetWindowBackend(), include_children,
               children);
  const std::string error = WriteExportFile(*path, text);
  if (!error.empty()) {
    kit::ShowError("The file " + *path + " could not be written: " + error + ".",
                   ctrl_.GetControl());
    return false;
  }
  return true;
}

}  // namespace widget
