#pragma once

#include <optional>
#include <string>

#include <wx/dialog.h>
#include <wx/gdicmn.h>

class wxChoice;
class wxComboBox;
class wxGenericDirCtrl;
class wxTextCtrl;
class wxTopLevelWindow;

// The window's placement (show state and normal rectangle) as Base64 text of
// the system's 44-byte placement record; empty text when there is no window.
std::string window_placement_to_base64(const wxTopLevelWindow* window);
// The same record for a rectangle the window goes back to (a window in full
// screen mode keeps the one it had before), shown normal or maximised.
std::string window_placement_to_base64(const wxRect& normal, bool maximized);

// Applies a placement made by window_placement_to_base64; false (and nothing
// changed) when there is no window, the text does not decode to exactly one
// record, or the record's rectangle is empty.
bool restore_window_placement_from_base64(wxTopLevelWindow* window, const std::string& text);

// What such a text holds, read without applying it; nothing where the
// restore above would refuse the text.
struct WindowPlacement {
  wxRect normal;
  bool maximized = false;
  bool minimized = false;
};
std::optional<WindowPlacement> window_placement_from_base64(const std::string& text);

// A drop-down grown (never shrunk) to what its longest text needs: a layout
// gives it a width, and the toolkit's font may need more for its items.
void fit_choice_texts(wxChoice& box);
// The same for a box with a text field (a read-only combo box).
void fit_choice_texts(wxComboBox& box);

// The folder picker: a folder tree with an edit box for a typed path.
class FolderPicker : public wxDialog {
 public:
  FolderPicker(wxWindow* owner, const std::string& title);
  void SetPath(const std::string& path);
  // The folder in the edit box; empty when it names no existing folder.
  std::string Path() const;

 private:
  wxGenericDirCtrl* tree_;
  wxTextCtrl* edit_;
};

// Lets the user pick a folder, starting in the import and export folder
// below; its path (remembered as that folder), or empty text when cancelled.
std::string browse_for_folder(const std::string& title, wxWindow* owner);

// Where the import and export dialogs open: the folder last chosen in one of
// them, else the user's documents folder; never the program's own folder.
std::string import_export_folder();
// Remembers the folder of a chosen file, or a chosen folder, for the next
// import or export dialog.
void remember_import_export_folder(const std::string& chosen);
