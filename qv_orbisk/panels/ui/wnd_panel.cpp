#include "qv_orbisk/panels/ui/wnd_panel.h"

#include "kit/wx/resource_bundle.h"
#include "qv_orbisk/datacache/data_mediator.h"

namespace wnd_panel_detail {

std::string no_instrument_text() {
  // String 1080 of the bundle; without it a fixed text serves.
  std::string text = kit::LoadResourceString(1080);
  return text.empty() ? std::string("(No Instrument)") : text;
}

data_module::InstrumentEngine& instrument_engine() {
  return CDataMediator::instance().instrument_engine();
}

}  // namespace wnd_panel_detail
