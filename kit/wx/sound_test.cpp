#include "kit/wx/sound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "testing/temp_folder.h"

namespace {

class SoundTest : public qv::testing::TempFolderTest {
 protected:
  // A short silent PCM wave file.
  std::string WriteWave(const char* name) {
    const std::string path = (Folder() / name).string();
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t samples = 800;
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
