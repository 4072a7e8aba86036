/*
 * Puts real windows and resource strings behind four of the shell's hooks and leaves the others as
 * they were. The parent function is copied into the hooks and asked each time a dialog opens, so a
 * main window created after the installation is still found.
 */
#include "qv_orbisk/session/connection/ui/connection_dialogs.h"

#include <wx/msgdlg.h>

#include "kit/wx/message_box.h"
#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/common/ui/input_box.h"

void install_connection_dialogs(ConnectionShell& shell, std::function<wxWindow*()> parent) {
  shell.count_down = [parent](const std::string& caption, const std::string& text, int seconds) {
    CCountDownMessageDlg dialog(caption, text, seconds);
    // Only a result of 1 counts as OK; however else the dialog ends, the caller gets false.
    return dialog.ShowDialog(parent()) == 1;
  };
  shell.message_box = [parent](const std::string& text, const std::string& caption,
                               ConnectionShell::Icon icon) {
    const long style = icon == ConnectionShell::Icon::Error     ? wxICON_ERROR
                       : icon == ConnectionShell::Icon::Warning ? wxICON_WARNING
                                                                : wxICON_QUESTION;
    kit::MessageBox(text, caption, wxOK | style, parent());
  };
  shell.load_string = [](int id) { return kit::LoadResourceString(id); };
  shell.ask_yes_no = [parent](const std::string& text, const std::string& caption) {
    return kit::MessageBox(text, caption, wxYES_NO | wxICON_QUESTION, parent()) == wxID_YES;
  };
}
