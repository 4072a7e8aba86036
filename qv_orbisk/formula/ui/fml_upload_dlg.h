#pragma once
// The staff accounts' batch tool for scripts (layout 1348): script files
// (.fml) and a list of user accounts on the left, the log on the right; Run
// adds the scripts to each account's imported scripts (upload mode) or
// removes them (delete mode, caption "Delete Formula Dialog", its button
// "Delete"). Opened modally, without a parent, from the main frame.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/formula/editor/batch_upload_run.h"

class wxTextCtrl;

namespace qv2 {

class CFmlUploadDlg : public wxDialog {
 public:
  static constexpr int kResource = 1348;
  static constexpr int kLog = 3223;
  static constexpr int kUsers = 3224;
  static constexpr int kFiles = 3225;
  static constexpr int kBrowse = 3226;
  static constexpr int kImportUsers = 3227;
  static constexpr int kRun = 3228;
  static constexpr const char* kDeleteCaption = "Delete Formula Dialog";

  // What the dialog asks the user for; each empty member shows the toolkit's
  // own dialog. An empty answer is a cancel.
  struct Pickers {
    // Script files or one folder of them.
    std::function<std::vector<std::string>(wxWindow* owner)> scripts;
    // A user-id list (.csv).
    std::function<std::string(wxWindow* owner)> userList;
  };

  // Over the program's library and stores unless a run is given.
  explicit CFmlUploadDlg(bool uploadMode, std::unique_ptr<BatchUploadRun> run = nullptr);
  ~CFmlUploadDlg() override;

  // Makes the window from its layout; false when the layout is missing.
  bool Create(wxWindow* parent = nullptr);
  void SetPickers(Pickers pickers) { pickers_ = std::move(pickers); }

  const BatchUploadRun& Run() const { return *run_; }

  // The three buttons' work.
  void OnBrowse();
  void OnImportUsers();
  void OnRun();

 private:
  void RefreshControls();
  void AnnounceToRoadRun();
  // A road run's typed text: paths separated by "|", a ".csv" a user list,
  // anything else a script file or folder.
  bool TakeTyped(const std::string& text);

  std::unique_ptr<BatchUploadRun> run_;
  Pickers pickers_;
  wxTextCtrl* log_ = nullptr;
  wxTextCtrl* users_ = nullptr;
  wxTextCtrl* files_ = nullptr;
  RoadProbeRegistration probe_;
};

// The main frame's commands: upload (true) or delete mode, modal.
void RunFmlUploadDialog(bool uploadMode);

}  // namespace qv2
