// The main frame's update check, its upgrade command and the About box.
#include <wx/msgdlg.h>

#include "kit/wx/message_box.h"
#include "qv_orbisk/shell/ui/about_dialog.h"
#include "qv_orbisk/shell/ui/main_app.h"
#include "qv_orbisk/shell/ui/main_frame.h"

namespace {

constexpr ProgramVersion kProgramVersion{CMainApp::kVersionMajor, CMainApp::kVersionMinor,
                                         CMainApp::kVersionRevision, CMainApp::kVersionBuild};

constexpr const char* kUpgradeCaption = "Orbisk Upgrade";

}  // namespace

void COrbiskMainFrame::RunUpdateCheck() {
  std::string url = update_config_url(update_host_setting());
  if (url.empty() || update_check_) return;
  // Pending from here on. The frame is shown right after its creation; the
  // request starts after that and never holds the window up.
  update_check_ = std::make_unique<UpdateCheck>();
  CallAfter([this, url = std::move(url)]() mutable { StartUpdateCheck(std::move(url)); });
}

void COrbiskMainFrame::StartUpdateCheck(std::string url) {
  const bool started =
      update_check_->start(std::move(url), kProgramVersion, [this](std::optional<ProgramVersion> newer) {
        if (newer) SetUpdateAvailable(true, newer->text());
        // Ended after its last use: the check is done.
        CallAfter([this] { update_check_.reset(); });
      });
  if (!started) update_check_.reset();
}

void COrbiskMainFrame::SetUpdateAvailable(bool available, std::string version) {
  update_available_ = available;
  update_version_ = available ? std::move(version) : std::string();
}

void COrbiskMainFrame::LaunchUpgrade() {
  if (!update_available_) return;
  kit::MessageBox("Orbisk " + update_version_ +
                      " is available.\n\nIt comes through your system's package manager: "
                      "update the Quorvex Orbisk package there, then start the program again.",
                  kUpgradeCaption, wxOK | wxICON_INFORMATION, this);
}

void COrbiskMainFrame::ShowAboutDialog() {
  CAboutDlg dialog;
  if (!dialog.Create(this, CAboutDlg::ServedEndpoints())) return;
  dialog.ShowModal();
}
