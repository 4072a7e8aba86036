#include "kit/wx/sound.h"

#include <canberra.h>

#include <memory>
#include <utility>

#include <wx/log.h>
#include <wx/sound.h>

#include "kit/wx/application.h"

namespace kit {
namespace {

Sound::Player& player() {
  static Sound::Player p;
  return p;
}

// The id of the program's sounds in the desktop's sound server: a new one
// ends the one before, as the toolkit's Stop did.
constexpr std::uint32_t kSoundId = 1;

// The desktop's sound server (PulseAudio, or PipeWire through its PulseAudio
// side) through libcanberra; null where libcanberra cannot be set up. The
// connection itself is made at the first sound and again after one failed.
ca_context* desktop_sounds() {
  static ca_context* context = [] {
    ca_context* made = nullptr;
    if (ca_context_create(&made) != CA_SUCCESS) return static_cast<ca_context*>(nullptr);
    ca_context_change_props(made, CA_PROP_APPLICATION_NAME, "Quorvex Orbisk",
                            CA_PROP_APPLICATION_ID, Application::kDesktopId, nullptr);
    return made;
  }();
  return context;
}

bool play_through_desktop(const std::string& file) {
  ca_context* context = desktop_sounds();
  if (!context) return false;
  ca_context_cancel(context, kSoundId);
  return ca_context_play(context, kSoundId, CA_PROP_MEDIA_FILENAME, file.c_str(),
                         CA_PROP_MEDIA_ROLE, "event", CA_PROP_EVENT_DESCRIPTION, "Alert",
                         nullptr) == CA_SUCCESS;
}

bool play_with_toolkit(const std::string& file) {
  // Kept until the next one: the toolkit plays from it on its own thread.
  static std::unique_ptr<wxSound> playing;
  wxLogNull quiet;
  // The toolkit reads the file whatever plays it: what it cannot read is no
  // sound the program plays.
  auto sound = std::make_unique<wxSound>();
  if (!sound->Create(wxString::FromUTF8(file)) || !sound->IsOk()) return false;
  if (play_through_desktop(file)) return true;
  // No sound server: the toolkit's own back-end (OSS), or its null one,
  // which plays nothing, on a machine without audio.
  wxSound::Stop();
  playing = std::move(sound);
  playing->Play(wxSOUND_ASYNC);
  return true;
}

}  // namespace

bool Sound::PlayAsync(const std::string& file) {
  if (file.empty()) return false;
  if (player()) return player()(file);
  return play_with_toolkit(file);
}

Sound::Player Sound::SetPlayer(Player p) {
  Player previous = std::move(player());
  player() = std::move(p);
  return previous;
}

ScopedSoundRecorder::ScopedSoundRecorder(bool result)
    : previous_(Sound::SetPlayer([this, result](const std::string& file) {
        played_.push_back(file);
        return result;
      })) {}

ScopedSoundRecorder::~ScopedSoundRecorder() { Sound::SetPlayer(std::move(previous_)); }

}  // namespace kit
