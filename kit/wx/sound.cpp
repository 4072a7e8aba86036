#include "kit/wx/sound.h"

#include <memory>
#include <utility>

#include <wx/log.h>
#include <wx/sound.h>

namespace kit {
namespace {

Sound::Player& player() {
  static Sound::Player p;
  return p;
}

bool play_with_toolkit(const std::string& file) {
  // Kept until the next one: the toolkit plays from it on its own thread.
  static std::unique_ptr<wxSound> playing;
  wxLogNull quiet;
  auto sound = std::make_unique<wxSound>();
  if (!sound->Create(wxString::FromUTF8(file)) || !sound->IsOk()) return false;
  wxSound::Stop();
  playing = std::move(sound);
  // Without an audio device the toolkit's null backend plays nothing.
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
