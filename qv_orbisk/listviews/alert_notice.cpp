/*
 * Turns the alert settings into what the user hears and sees when an alert fires, and builds the
 * alert windows' toolbar. The settings are read first and passed in; AnnounceAlert then either
 * closes the window or goes on to the sound and the main window. The toolbar is built separately,
 * with its labels taken from string resources.
 */
#include "qv_orbisk/listviews/alert_notice.h"

#include <exception>
#include <set>

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>

#include "kit/settings_store.h"
#include "kit/wx/resource_bundle.h"
#include "kit/wx/sound.h"
#include "qv_orbisk/listviews/listviews_log.h"

namespace qv2 {

AlertSettings ReadAlertSettings() {
  AlertSettings settings;
  try {
    auto px = kit::ApplicationSettings().OpenSection(AlertSettings::kSection, true);
    settings.Load(*px);
  } catch (const std::exception&) {
    // What could not be read keeps its default.
  }
  return settings;
}

bool AnnounceAlert(wxWindow& window, const AlertSettings& settings) {
  if (!settings.enable_alert) {
    // Posted, so the close runs from the event loop after the caller's start-up code has returned,
    // not in the middle of it.
    window.CallAfter([&window] { window.Close(); });
    return false;
  }
  PlayAlertSound(settings);
  if (settings.bring_to_front) BringMainWindowToFront(&window);
  return true;
}

std::string PlayAlertSound(const AlertSettings& settings) {
  if (!settings.play_sound) return {};
  if (kit::Sound::PlayAsync(settings.sound_file)) return settings.sound_file;
  const std::string fallback = AlertSettings::DefaultSoundFile();
  if (kit::Sound::PlayAsync(fallback)) return fallback;
  // Said once a file: an alert that fires every minute does not fill the log.
  static std::set<std::string> reported;
  // The set lives as long as the program and is keyed by the chosen file, so choosing another
  // unplayable file logs once more.
  if (reported.insert(settings.sound_file).second)
    log_listviews_warning("the alert sound \"" + settings.sound_file + "\" and \"" + fallback +
                          "\" cannot be played: alerts stay silent");
  return {};
}

void BringMainWindowToFront(const wxWindow* self) {
  wxWindow* main = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  if (!main || main == self) return;
  // Raising alone does not restore a minimised window, so this comes first.
  if (auto* top = dynamic_cast<wxTopLevelWindow*>(main); top && top->IsIconized())
    top->Iconize(false);
  main->Raise();
}

std::string ToolButtonText(int id) {
  std::string text = kit::LoadResourceString(id);
  std::string out;
  // "&Buy && Sell" becomes "Buy & Sell" here: a lone mark is dropped, a pair gives one ampersand.
  // The loop below doubles it again.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&') continue;
    if (text[i] == '&') ++i;
    out += text[i];
  }
  if (out.empty()) return std::to_string(id);
  std::string escaped;
  for (char c : out) {
    if (c == '&') escaped += '&';
    escaped += c;
  }
  return escaped;
}

wxToolBar* AddInstrumentToolBar(wxWindow& window, const std::vector<int>& commands,
                                const std::function<bool(int id)>& enabled) {
  auto* toolbar = new wxToolBar(&window, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxTB_HORIZONTAL | wxTB_FLAT | wxTB_TEXT | wxTB_NOICONS);
  for (int id : commands) {
    if (id == 3056) toolbar->AddSeparator();
    const std::string text = ToolButtonText(id);
    toolbar->AddTool(id, wxString::FromUTF8(text), wxNullBitmap, wxString::FromUTF8(text));
    // Asked once, while building; later changes need their own EnableTool call. An empty `enabled`
    // would throw here.
    toolbar->EnableTool(id, enabled(id));
  }
  // Realize must follow the last AddTool, or the tools do not appear.
  toolbar->Realize();
  if (wxSizer* sizer = window.GetSizer()) sizer->Insert(0, toolbar, 0, wxEXPAND);
  return toolbar;
}

}  // namespace qv2
