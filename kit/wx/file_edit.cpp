#include "kit/wx/file_edit.h"

#include <wx/filepicker.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace kit {

FileEdit::FileEdit(wxFilePickerCtrl* picker) : picker_(picker) {}

std::string FileEdit::GetFile() const {
  if (!picker_) return {};
  // The text holds a name typed for a file that is not there yet as well.
  if (const wxTextCtrl* text = picker_->GetTextCtrl()) return text->GetValue().utf8_string();
  return picker_->GetPath().utf8_string();
}

void FileEdit::SetFile(const std::string& path) {
  if (!picker_) return;
  picker_->SetPath(wxString::FromUTF8(path));
  if (wxTextCtrl* text = picker_->GetTextCtrl()) text->ChangeValue(wxString::FromUTF8(path));
}

bool FileEdit::Exists() const {
  const std::string path = GetFile();
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(std::filesystem::u8path(path), ec);
}

void FileEdit::OnChanged(std::function<void()> changed) {
  if (!picker_) return;
  auto shared = std::make_shared<std::function<void()>>(std::move(changed));
  picker_->Bind(wxEVT_FILEPICKER_CHANGED, [shared](wxFileDirPickerEvent& event) {
    event.Skip();
    if (*shared) (*shared)();
  });
  // Typing a name of no file changes only the text.
  if (wxTextCtrl* text = picker_->GetTextCtrl()) {
    text->Bind(wxEVT_TEXT, [shared](wxCommandEvent& event) {
      event.Skip();
      if (*shared) (*shared)();
    });
  }
}

}  // namespace kit
