// The About box: the program's version, the server connections in use, the
// notes of the resource bundle and the ownership notice.
#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

class CAboutDlg : public wxDialog {
 public:
  static constexpr int kDialogResource = 215;
  static constexpr int kVersionControl = 216;
  static constexpr int kNotesControl = 217;
  static constexpr int kServerControl = 218;
  static constexpr int kNoticeControl = 220;
  // The text resource of the notes.
  static constexpr int kNotesText = 1345;

  // Fills the version and the notice; the window is made by Create.
  CAboutDlg();

  // Makes the window from its layout in the resource bundle, fills the notes
  // and the list of servers and shows all four texts; false when the bundle
  // has no such layout.
  bool Create(wxWindow* parent, const std::vector<std::string>& servers);

  // "Version: 6.12.0 Build 858".
  const std::string& version_text() const { return version_text_; }
  // The bundle's text 1345, empty when it has none.
  const std::string& notes_text() const { return notes_text_; }
  // "Server" and then one line per server, each line ended.
  const std::string& server_text() const { return server_text_; }
  const std::string& notice_text() const { return notice_text_; }

  static std::string FormatServers(const std::vector<std::string>& servers);
  // The two lines of the ownership notice for the year.
  static std::string FormatNotice(int year);
  // The display names ("host:port") of the endpoints the session serves.
  static std::vector<std::string> ServedEndpoints();

 private:
  std::string version_text_;
  std::string notes_text_;
  std::string server_text_;
  std::string notice_text_;
};
