// A file name entry over a file picker of a dialog's layout: the name typed
// into its text or chosen in its open dialog, in UTF-8. The toolkit's picker
// keeps the last name it could find a file for, while its text shows what
// the user typed since; this entry is always what the user sees.
#pragma once

#include <functional>
#include <string>

class wxFilePickerCtrl;

namespace kit {

class FileEdit {
 public:
  explicit FileEdit(wxFilePickerCtrl* picker = nullptr);

  wxFilePickerCtrl* Picker() const { return picker_; }
  // The name the entry shows.
  std::string GetFile() const;
  void SetFile(const std::string& path);
  // The name is that of an existing plain file.
  bool Exists() const;
  // Called after each change the user makes, typed or chosen (a typed name
  // of an existing file may call it twice).
  void OnChanged(std::function<void()> changed);

 private:
  wxFilePickerCtrl* picker_;
};

}  // namespace kit
