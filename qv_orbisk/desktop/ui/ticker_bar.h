// The ticker bar: the program's compact mode. While the main window is
// hidden, a thin shaped bar of live prices floats on the desktop or docks at
// the top or bottom of the screen (CAppbar): the program's icon, the pinned
// units, the scrolling units (or, while both are empty, the hint how to fill
// them). Its own list is filled with "Add" (the stock search dialog) or it
// follows a watchlist ("Load"); the lists, its size, speed and direction and
// its place are "ticker.xml", read when it starts and written when it goes.
// A double click, "Restore to FullScreen" or the tray's default brings the
// main window back (message 1280 to it); "Exit" closes the program.
// User-interface thread only.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "qv_orbisk/common/message_subject.h"
#include "qv_orbisk/common/ui/road_probe.h"
#include "qv_orbisk/desktop/ticker_contents.h"
#include "qv_orbisk/desktop/ui/appbar.h"
#include "qv_orbisk/desktop/ui/stock_search_dlg.h"

namespace kit {
class TrayIcon;
}

namespace qv2 {

class CDisplayContainer;

class CTickerBar : public CAppbar, public CMessageObserver, public CStockSearchObserver {
 public:
  static constexpr int kBackgroundPicture = 1098;
  static constexpr int kTrayPicture = 1133;
  static constexpr int kTrayMenu = 1128;
  // Posted to the main window: leave ticker mode.
  static constexpr unsigned kLeaveTickerMode = 1280;
  static constexpr const char* kHint =
      "Right-Click here and select \"Load\" to put your Portfolio here, or select \"Add\" to "
      "choose individual Stocks";
  static constexpr const char* kSearchTitle = "Add counter to ticker bar";
  // Strip heights of the sizes Small, Medium, Large, Super Large at 96 dpi.
  static constexpr int kStripHeights[4] = {17, 20, 25, 40};

  // Built hidden; `parent` (the main window) gets 1280 through its
  // messages and the close.
  CTickerBar(wxWindow* parent, kit::MessageTarget parent_messages);
  ~CTickerBar() override;

  // Floating and on top at its size, the file read, shown, the tray icon up.
  void Initialize(const std::string& settings_path);
  // Writes the file, floats (nothing reserved) and hides; then the window
  // goes.
  bool Destroy() override;

  void SetTickerSize(int index);
  int GetTickerSize() const { return size_; }
  int bar_height() const;
  void LayoutStrips();
  void UpdateHintStrip();

  // A command of the bar's menu or tray; false for one it does not take.
  bool OnTickerCommand(int id);
  // Whether the id is one of the bar's commands.
  static bool TakesCommand(int id);
  // The context menu as it would show now.
  std::vector<StripMenuEntry> ContextMenu() const;
  void TrackContextMenu(const wxPoint& screen);
  // "Add": the stock search dialog, staying open, its choices added.
  void AddStocks();

  // Reads "ticker.xml": a file that does not read whole is kept aside and
  // one that cannot be read is not written over at the close; either is
  // told once in a "Warning" box, and the bar starts on its defaults.
  void LoadSettings(const std::string& path);
  // Empty on success, else why "ticker.xml" could not be written (logged
  // and told in a "Warning" box).
  std::string WriteSettingsFile(const std::string& path);
  const std::string& settings_path() const { return settings_path_; }

  TickerContents& contents() { return contents_; }
  CDisplayContainer* icon_strip() const { return icon_; }
  CDisplayContainer* pinned_strip() const { return pinned_; }
  CDisplayContainer* scrolling_strip() const { return scrolling_; }
  CDisplayContainer* hint_strip() const { return hint_; }
  kit::TrayIcon* tray() const { return tray_.get(); }
  // What a road run prints of the bar.
  std::string Describe() const;

  void on_message(CMessageSubject* subject, int code, int x, int y) override;
  void on_search_result(const std::deque<std::string>& codes) override;

 private:
  void BuildStrips();
  CDisplayContainer* StripOf(CMessageSubject* subject) const;
  void OnMenuCommand(wxCommandEvent& event);
  void LeaveTickerMode();
  void OnLeftDoubleClick(wxMouseEvent& event);

  kit::MessageTarget parent_messages_;
  TickerContents contents_;
  CDisplayContainer* icon_ = nullptr;
  CDisplayContainer* pinned_ = nullptr;
  CDisplayContainer* scrolling_ = nullptr;
  CDisplayContainer* hint_ = nullptr;
  int size_ = 1;
  int top_margin_ = 0;
  int end_margin_;
  std::unique_ptr<kit::TrayIcon> tray_;
  std::string settings_path_;
  // The file could not be read: the close saves nothing over it.
  bool keeps_file_ = false;
  bool written_ = false;
  RoadProbeRegistration probe_;
};

}  // namespace qv2
