// How alerts tell the user they fired, kept in the settings section "Alert":
// whether they are on, the sound and its file, whether the main window comes
// to the front, and two daily time ranges.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kit {
class PropExchange;
}

struct AlertSettings {
  static constexpr const char* kSection = "Alert";

  bool enable_alert = true;
  bool play_sound = true;
  bool bring_to_front = true;
  std::string sound_file = DefaultSoundFile();
  // Each range as eight digits: from HHMM, to HHMM.
  std::string trigger_time1 = "00000000";
  std::string trigger_time2 = "00000000";
  // How long the alert list waits for the server to take a reordering of
  // the alerts before it puts them back ("MoveReplyTimeout", 1 to 600 s).
  int move_reply_seconds = 10;

  // "alert.wav" among the program's files (kit::ProgramFilesFolder).
  static std::string DefaultSoundFile();

  // Missing keys take their defaults; a stored range that is no two times
  // of the day is read as the default, never passed on.
  void Load(kit::PropExchange& px);
  void Save(kit::PropExchange& px) const;
};

// A range as the user types it, "HH:MM - HH:MM" (blanks and the separators
// are optional: eight digits will do), into its eight stored digits; none
// when it is not two times within 00:00 to 23:59.
std::optional<std::string> ParseTriggerRange(std::string_view text);
// Eight stored digits as "HH:MM - HH:MM".
std::string FormatTriggerRange(std::string_view digits);
