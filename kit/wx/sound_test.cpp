#include "kit/wx/sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "testing/file_text.h"
#include "testing/temp_folder.h"
#include "testing/wait.h"

namespace {

class SoundTest : public qv::testing::TempFolderTest {
 protected:
  // A silent PCM wave file of `samples` at 8 kHz (a tenth of a second).
  std::string WriteWave(const char* name, std::uint32_t samples = 800) {
    const std::string path = (Folder() / name).string();
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(samples * 2);
    for (std::uint32_t n = 0; n < samples; ++n) u16(0);
    return path;
  }
};

// The toolkit itself: a wave file plays (silently where the machine has no
// audio), anything else is refused without a message, and a file name
// with a shell's characters is only a name.
TEST_F(SoundTest, AWaveFilePlaysAndOtherFilesAreRefused) {
  EXPECT_TRUE(kit::Sound::PlayAsync(WriteWave("alert.wav")));
  {
    std::ofstream text(Folder() / "notes.wav");
    text << "not a sound";
  }
  EXPECT_FALSE(kit::Sound::PlayAsync((Folder() / "notes.wav").string()));
  EXPECT_FALSE(kit::Sound::PlayAsync((Folder() / "missing.wav").string()));
  const std::string marker = (Folder() / "ran").string();
  EXPECT_FALSE(kit::Sound::PlayAsync("x.wav; touch " + marker));
  EXPECT_FALSE(kit::Sound::PlayAsync(""));
  EXPECT_FALSE(std::ifstream(marker).good());
}

// A sound server of the test's own with one null sink, as a PipeWire or
// PulseAudio desktop has a speaker: the program's sound must reach it as a
// stream of the program's. It runs in a fresh copy of the test program, whose
// first sound finds that server (the connection is kept once made).
[[noreturn]] void PlayIntoNullSink(const std::string& wave, const std::filesystem::path& folder) {
  const std::string server = "unix:" + (folder / "native").string();
  const std::string start = "HOME='" + folder.string() + "' XDG_RUNTIME_DIR='" + folder.string() +
                            "' pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=yes"
                            " -L 'module-native-protocol-unix socket=" + (folder / "native").string() +
                            "' -L module-null-sink >'" + (folder / "pulse.log").string() +
                            "' 2>&1 & echo $!";
  const std::string pid = qv::testing::CommandOutput(start);
  const std::string pactl = "PULSE_SERVER='" + server + "' pactl ";
  bool ok = qv::testing::WaitUntil(
      [&] { return qv::testing::CommandOutput(pactl + "info 2>/dev/null").find("null") != std::string::npos; },
      std::chrono::seconds(10), std::chrono::milliseconds(50));
  if (!ok) std::fprintf(stderr, "the sound server did not start\n");
  ::setenv("PULSE_SERVER", server.c_str(), 1);
  if (ok && !kit::Sound::PlayAsync(wave)) {
    std::fprintf(stderr, "the wave file was refused\n");
    ok = false;
  }
  std::string inputs;
  if (ok) {
    ok = qv::testing::WaitUntil(
        [&] {
          inputs = qv::testing::CommandOutput(pactl + "list sink-inputs 2>&1");
          return inputs.find("application.id = \"com.quorvex.Orbisk\"") != std::string::npos;
        },
        std::chrono::seconds(5), std::chrono::milliseconds(20));
    if (!ok) std::fprintf(stderr, "no stream of the program reached the sink:\n%s\n", inputs.c_str());
  }
  qv::testing::CommandOutput("kill " + pid);
  std::fflush(stderr);
  std::_Exit(ok ? 0 : 1);
}

TEST_F(SoundTest, ASoundReachesTheDesktopsSoundServer) {
  if (qv::testing::CommandOutput("command -v pulseaudio && command -v pactl").empty())
    GTEST_SKIP() << "needs pulseaudio and pactl";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Two seconds: long enough for the stream to be seen while it plays.
  const std::string wave = WriteWave("long.wav", 16000);
  EXPECT_EXIT(PlayIntoNullSink(wave, Folder()), ::testing::ExitedWithCode(0), "");
}

TEST_F(SoundTest, TheRecorderHearsEveryFileAndPutsThePlayerBack) {
  {
    kit::ScopedSoundRecorder recorder(false);
    EXPECT_FALSE(kit::Sound::PlayAsync("/sounds/a.wav"));
    {
      kit::ScopedSoundRecorder inner;
      EXPECT_TRUE(kit::Sound::PlayAsync("/sounds/b.wav"));
      EXPECT_EQ(inner.Played(), std::vector<std::string>{"/sounds/b.wav"});
    }
    EXPECT_FALSE(kit::Sound::PlayAsync("/sounds/c.wav"));
    EXPECT_EQ(recorder.Played(), (std::vector<std::string>{"/sounds/a.wav", "/sounds/c.wav"}));
  }
  EXPECT_FALSE(kit::Sound::PlayAsync((Folder() / "missing.wav").string()));
}

}  // namespace
