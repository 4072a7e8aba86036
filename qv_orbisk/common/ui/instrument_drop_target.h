#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <wx/dnd.h>

// The text a dragged instrument carries: the prefix, then its code.
inline constexpr std::string_view kInstrumentCodePrefix = "INSTCODE:";

// Starts dragging the instrument's code from `source`; true when the drop
// ended with a copy.
bool drag_instrument_code(wxWindow* source, const std::string& code);

// The code in a dropped text, or nothing: the text (up to a NUL) must hold 11
// to 63 bytes and begin with the prefix in this letter case.
std::optional<std::string> instrument_code_of_drop(std::string_view text);

// The drop target panels put on their windows: a dropped instrument code goes
// to the listener (the panel's attach_code), which the target does not own.
// Any text shows the copy cursor; only instrument codes are taken.
class CAttachOleDrogTarget : public wxTextDropTarget {
 public:
  using Listener = std::function<void(const std::string& code)>;

  CAttachOleDrogTarget() = default;
  void SetListener(Listener listener) { listener_ = std::move(listener); }

  bool OnDropText(wxCoord x, wxCoord y, const wxString& text) override;

 private:
  Listener listener_;
};
