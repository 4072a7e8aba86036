/*
 * Saves and restores window placements as text, lets the user pick a folder, and widens drop-downs
 * to fit their items. A placement passes through a fixed array of eleven numbers, which is packed
 * to bytes and then to Base64; reading reverses this and checks the result before a window is
 * changed. The picker starts in a process-wide remembered folder and updates it when the user
 * accepts, so the next dialog opens there.
 */
#include "qv_orbisk/common/ui/window_helpers.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/dirctrl.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "kit/standard_folders.h"

#include "qv_orbisk/common/base64_coding.h"

namespace {

// Eleven fields of four bytes.
constexpr std::size_t kPlacementSize = 44;
// No window is wider or taller than this.
constexpr std::int64_t kMaxExtent = 1 << 16;
enum ShowState : std::int32_t { kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3 };

// The record's fields: length, flags, show state, minimised position (x, y),
// maximised position (x, y), normal rectangle (left, top, right, bottom), each
// a little-endian 32-bit value.
struct Placement {
  std::int32_t fields[11] = {};
};

// Shifting the bytes out, lowest first, gives the same record whatever the machine's own byte
// order.
CBase64Coding::Bytes Pack(const Placement& p) {
  CBase64Coding::Bytes bytes;
  for (std::int32_t v : p.fields) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<std::uint8_t>(u >> shift));
  }
  return bytes;
}

// Reads 44 bytes without checking, so the caller must have verified the length.
Placement Unpack(const CBase64Coding::Bytes& bytes) {
  Placement p;
  for (std::size_t i = 0; i < 11; ++i) {
    std::uint32_t u = 0;
    for (int b = 3; b >= 0; --b) u = (u << 8) | bytes[i * 4 + static_cast<std::size_t>(b)];
    p.fields[i] = static_cast<std::int32_t>(u);
  }
  return p;
}

std::string PlacementText(std::int32_t show, const wxRect& r) {
  // The unused minimised and maximised positions are written as -1. The rectangle is stored as
  // edges, so x 60 with width 240 gives left 60 and right 300.
  Placement p{{static_cast<std::int32_t>(kPlacementSize), 0, show, -1, -1, -1, -1, r.x, r.y,
               r.x + r.width, r.y + r.height}};
  std::string text;
  CBase64Coding().EncodeBytesToText(Pack(p), text);
  return text;
}

}  // namespace

std::string window_placement_to_base64(const wxTopLevelWindow* window) {
  if (!window) return {};
  // Minimised is tested first: a window that reports both states is recorded as minimised.
  const std::int32_t show = window->IsIconized()    ? kShowMinimized
                            : window->IsMaximized() ? kShowMaximized
                                                    : kShowNormal;
  return PlacementText(show, window->GetRect());
}

std::string window_placement_to_base64(const wxRect& normal, bool maximized) {
  return PlacementText(maximized ? kShowMaximized : kShowNormal, normal);
}

std::optional<WindowPlacement> window_placement_from_base64(const std::string& text) {
  if (text.empty()) return std::nullopt;
  CBase64Coding::Bytes bytes;
  CBase64Coding().DecodeText(text, bytes);
  if (bytes.size() != kPlacementSize) return std::nullopt;
  const Placement p = Unpack(bytes);
  // In 64 bits: a record from a file may hold any four numbers.
  const std::int64_t width = std::int64_t{p.fields[9]} - p.fields[7];
  const std::int64_t height = std::int64_t{p.fields[10]} - p.fields[8];
  // Edges at the two ends of the 32-bit range give a width of 4294967295, which is refused here;
  // what passes fits the int casts below.
  if (width <= 0 || height <= 0 || width > kMaxExtent || height > kMaxExtent) return std::nullopt;
  return WindowPlacement{
      wxRect(p.fields[7], p.fields[8], static_cast<int>(width), static_cast<int>(height)),
      p.fields[2] == kShowMaximized, p.fields[2] == kShowMinimized};
}

bool restore_window_placement_from_base64(wxTopLevelWindow* window, const std::string& text) {
  if (!window) return false;
  // All checks on the text finish before the window is touched, so a refused text leaves it as it
  // was.
  const auto placement = window_placement_from_base64(text);
  if (!placement) return false;
  // The size must go to the normal state, so a maximised window is taken out of that state first.
  // Maximising again comes after SetSize, which leaves the stored rectangle as the one to go back
  // to.
  if (window->IsMaximized()) window->Maximize(false);
  window->SetSize(placement->normal);
  if (placement->maximized) window->Maximize(true);
  if (placement->minimized) window->Iconize(true);
  return true;
}

FolderPicker::FolderPicker(wxWindow* owner, const std::string& title)
    : wxDialog(owner, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxSize(420, 460),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  tree_ = new wxGenericDirCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                               wxDIRCTRL_DIR_ONLY);
  edit_ = new wxTextCtrl(this, wxID_ANY);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(tree_, 1, wxEXPAND | wxALL, 8);
  sizer->Add(edit_, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
  sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
  SetSizer(sizer);
  // The edit box holds the answer and the tree only fills it. Typing does not move the tree.
  tree_->Bind(wxEVT_DIRCTRL_SELECTIONCHANGED,
              [this](wxTreeEvent&) { edit_->ChangeValue(tree_->GetPath()); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) {
    // Only an existing folder is an answer; the dialog stays open otherwise.
    if (e.GetId() == wxID_OK && Path().empty()) {
      wxBell();
      return;
    }
    // Passes the event on to wxDialog's own handling, which closes the dialog.
    e.Skip();
  });
  // Needs both controls, so it comes after they are created.
  SetPath(import_export_folder());
  CentreOnParent();
}

void FolderPicker::SetPath(const std::string& path) {
  tree_->SetPath(wxString::FromUTF8(path));
  // Set after the tree, so the edit ends up with the requested path whatever the tree selected.
  edit_->ChangeValue(wxString::FromUTF8(path));
}

std::string FolderPicker::Path() const {
  const wxString typed = edit_->GetValue();
  return wxFileName::DirExists(typed) ? typed.utf8_string() : std::string();
}

std::string browse_for_folder(const std::string& title, wxWindow* owner) {
  FolderPicker dialog(owner, title);
  if (dialog.ShowModal() != wxID_OK) return {};
  const std::string path = dialog.Path();
  remember_import_export_folder(path);
  return path;
}

namespace {

// Guards g_lastFolder; hold it for every read and write.
std::mutex g_folderMutex;
std::string g_lastFolder;

}  // namespace

std::string import_export_folder() {
  {
    std::lock_guard lock(g_folderMutex);
    // Checked on each call, because the folder may have been deleted since it was remembered.
    if (!g_lastFolder.empty() && wxFileName::DirExists(wxString::FromUTF8(g_lastFolder)))
      return g_lastFolder;
  }
  try {
    return kit::GetStandardFolder(kit::FolderKind::Documents).string();
  } catch (const std::exception&) {
    // With no documents folder to be had, the answer is empty text, not an exception.
    return {};
  }
}

void remember_import_export_folder(const std::string& chosen) {
  if (chosen.empty()) return;
  std::error_code ec;
  const std::filesystem::path path(chosen);
  // The error code keeps a missing path from throwing. Such a path counts as a file and yields its
  // parent, which may itself not exist; import_export_folder() checks that when it reads.
  const std::filesystem::path folder =
      std::filesystem::is_directory(path, ec) ? path : path.parent_path();
  // A bare file name has no parent folder, so the earlier choice stands.
  if (folder.empty()) return;
  std::lock_guard lock(g_folderMutex);
  g_lastFolder = folder.string();
}

namespace {

void widen_to(wxWindow& box, int width) {
  if (width <= box.GetSize().x) return;
  // The minimum size is raised too, so that a later sizer pass does not shrink the box again.
  box.SetMinSize(wxSize(width, -1));
  box.SetSize(wxSize(width, box.GetSize().y));
}

}  // namespace

void fit_choice_texts(wxChoice& box) {
  // Discards the cached best size, which may predate the current items.
  box.InvalidateBestSize();
  widen_to(box, box.GetBestSize().x);
}

void fit_choice_texts(wxComboBox& box) {
  // Its text field's margins and the button round the longest text.
  int widest = 0;
  // An empty box leaves the width at 0, so only the margins and the button count.
  for (unsigned i = 0; i < box.GetCount(); ++i)
    widest = std::max(widest, box.GetTextExtent(box.GetString(i)).x);
  widen_to(box, box.GetSizeFromTextSize(widest).x);
}
