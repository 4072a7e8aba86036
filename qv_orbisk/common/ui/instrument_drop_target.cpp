/*
 * Sends an instrument code through drag and drop as prefixed plain text and recovers it at the
 * drop, where other text is refused before the listener hears of it.
 */
#include "qv_orbisk/common/ui/instrument_drop_target.h"

#include <wx/dataobj.h>

bool drag_instrument_code(wxWindow* source, const std::string& code) {
  wxTextDataObject data(wxString::FromUTF8(std::string(kInstrumentCodePrefix) + code));
  wxDropSource drag(data, source);
  return drag.DoDragDrop(wxDrag_CopyOnly) == wxDragCopy;
}

std::optional<std::string> instrument_code_of_drop(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  // The limits include the 9-byte prefix, leaving 2 to 54 bytes for the code.
  if (text.size() < 11 || text.size() > 63) return std::nullopt;
  if (text.substr(0, kInstrumentCodePrefix.size()) != kInstrumentCodePrefix) return std::nullopt;
  return std::string(text.substr(kInstrumentCodePrefix.size()));
}

bool CAttachOleDrogTarget::OnDropText(wxCoord, wxCoord, const wxString& text) {
  const std::string bytes = text.utf8_string();
  auto code = instrument_code_of_drop(bytes);
  if (!code) return false;
  if (listener_) listener_(*code);
  return true;
}
