// Sound files played through the desktop's sound server (libcanberra, to
// PulseAudio or PipeWire), through the toolkit's own back-end where there is
// none: a file is only ever read and played, never handed to a program to run.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kit {

class Sound {
 public:
  // Starts playing the file and returns at once; false when it is no sound
  // the toolkit reads (a wave file). A machine without audio plays nothing,
  // silently.
  static bool PlayAsync(const std::string& file);

  // Plays in place of the toolkit (an empty one restores it); returns the one
  // that was in place. UI thread only.
  using Player = std::function<bool(const std::string& file)>;
  static Player SetPlayer(Player player);
};

// A player for the lifetime of a scope that records every file asked for
// and answers each with `result`.
class ScopedSoundRecorder {
 public:
  explicit ScopedSoundRecorder(bool result = true);
  ~ScopedSoundRecorder();
  ScopedSoundRecorder(const ScopedSoundRecorder&) = delete;
  ScopedSoundRecorder& operator=(const ScopedSoundRecorder&) = delete;

  const std::vector<std::string>& Played() const { return played_; }

 private:
  std::vector<std::string> played_;
  Sound::Player previous_;
};

}  // namespace kit
