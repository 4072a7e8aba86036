/*
 * Loads, checks and stores the alert settings and converts daily time ranges between typed text
 * and eight digits. Load reads each key with its default and then repairs values out of range,
 * using ParseTriggerRange as the check for stored ranges too. FormatTriggerRange turns the digits
 * back into text for display.
 */
#include "qv_orbisk/session/alert_settings.h"

#include "kit/prop_exchange.h"
#include "kit/standard_folders.h"

std::string AlertSettings::DefaultSoundFile() {
  return (kit::ProgramFilesFolder() / "alert.wav").string();
}

void AlertSettings::Load(kit::PropExchange& px) {
  const AlertSettings defaults;
  px.Exchange("EnableAlert", enable_alert, defaults.enable_alert);
  px.Exchange("PlaySound", play_sound, defaults.play_sound);
  px.Exchange("BringToFront", bring_to_front, defaults.bring_to_front);
  px.Exchange("AlertSoundFile", sound_file, defaults.sound_file);
  px.Exchange("TriggerTime1", trigger_time1, defaults.trigger_time1);
  px.Exchange("TriggerTime2", trigger_time2, defaults.trigger_time2);
  px.Exchange("MoveReplyTimeout", move_reply_seconds, defaults.move_reply_seconds);
  // A value outside the limits becomes the default, not the nearest limit: 0 and 601 both give 10.
  if (move_reply_seconds < 1 || move_reply_seconds > 600)
    move_reply_seconds = defaults.move_reply_seconds;
  for (std::string* range : {&trigger_time1, &trigger_time2}) {
    // Parsing also normalises, so a stored "09:30 - 11:45" becomes "09301145".
    const auto digits = ParseTriggerRange(*range);
    *range = digits ? *digits : defaults.trigger_time1;
  }
}

void AlertSettings::Save(kit::PropExchange& px) const {
  // Exchange takes variables it can also load into, so this const method hands it a copy.
  AlertSettings copy = *this;
  px.Exchange("EnableAlert", copy.enable_alert, true);
  px.Exchange("PlaySound", copy.play_sound, true);
  px.Exchange("BringToFront", copy.bring_to_front, true);
  px.Exchange("AlertSoundFile", copy.sound_file);
  px.Exchange("TriggerTime1", copy.trigger_time1);
  px.Exchange("TriggerTime2", copy.trigger_time2);
  px.Exchange("MoveReplyTimeout", copy.move_reply_seconds, 10);
}

std::optional<std::string> ParseTriggerRange(std::string_view text) {
  std::string digits;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c != ' ' && c != ':' && c != '-' && c != '_') {
      return std::nullopt;
    }
  }
  // Must come before the indexing below, which reads positions 0 to 7.
  if (digits.size() != 8) return std::nullopt;
  // Each time starts at 0 or 4: "09301145" gives 09 and 30, then 11 and 45. The two times are not
  // compared, so "23000100" is accepted.
  for (std::size_t at : {0u, 4u}) {
    const int hours = (digits[at] - '0') * 10 + (digits[at + 1] - '0');
    const int minutes = (digits[at + 2] - '0') * 10 + (digits[at + 3] - '0');
    if (hours > 23 || minutes > 59) return std::nullopt;
  }
  return digits;
}

std::string FormatTriggerRange(std::string_view digits) {
  if (digits.size() != 8) return "00:00 - 00:00";
  std::string text;
  text.append(digits.substr(0, 2)).append(":").append(digits.substr(2, 2));
  text.append(" - ");
  text.append(digits.substr(4, 2)).append(":").append(digits.substr(6, 2));
  return text;
}
