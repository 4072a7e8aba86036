// The main frame's side of the instrument commands: portal pages in the
// program's browser windows,
// pages in the user's browser, the no-access dialog, the alert dialog, and
// the main frame's panelet container for the floating panels.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "qv_orbisk/channels/instrument_command_host.h"
#include <wx/weakref.h>
#include <wx/window.h>

#include "qv_orbisk/shell/web_links.h"

class CFactsheetFrame;

class CMainFrameInstrumentHost : public qv::channels::InstrumentCommandHost {
 public:
  // Shows the no-access dialog of a value; tests answer it without a dialog.
  using NoAccessDialog = std::function<void(int value)>;

  // `container` may be null (no floating panels then); without `browsers`
  // the pages open in the program's browser windows.
  explicit CMainFrameInstrumentHost(PaneletContainer* container,
                                    BrowserWindowFactory* browsers = nullptr);

  void SetNoAccessDialog(NoAccessDialog dialog) { no_access_ = std::move(dialog); }
  // The window the shared fact sheet belongs to (the main frame).
  void SetWindowOwner(wxWindow* owner) { owner_ = owner; }
  // The shared fact sheet; null until a command opened it.
  CFactsheetFrame* fact_sheet() const;

  std::unique_ptr<qv::channels::InstrumentWindow> open_browser_window(
      int type, const std::string& code, const std::string& title) override;
  void open_system_browser(int type, const std::string& code) override;
  void open_fact_sheet(const std::string& code, int page, const std::string& title) override;
  void open_price_spread(const std::string& code) override;
  void show_no_access(int value) override;
  void show_alert_dialog(const qv::channels::CodeList& codes, const std::string& note) override;
  bool ask_multiple_pane_layout(std::string& rows, std::string& columns) override;
  PaneletContainer* panelet_container() override { return container_; }
  // The program's factory, but only for panels whose window is built: the
  // others open nothing rather than a no-access stand-in.
  PaneletFactory* panel_factory() override;

 private:
  class BuiltPanelsOnly : public PaneletFactory {
   public:
    PaneletPtr create_panelet(int type, unsigned flags, int pane_id) override;
  };

  PaneletContainer* container_;
  wxWindow* owner_ = nullptr;
  wxWeakRef<wxWindow> fact_sheet_;
  BrowserWindowFactory& browsers_;
  NoAccessDialog no_access_;
  BuiltPanelsOnly built_;
};
