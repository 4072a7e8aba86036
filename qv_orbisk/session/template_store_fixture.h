// For tests of the template store and its users: a temporary home with its
// own settings store, and a sample object of every value kind.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "kit/prop_sample_fixture.h"
#include "kit/settings_store.h"
#include "kit/wx/profile_store.h"
#include "qv_orbisk/common/serializable_ui.h"
#include "qv_orbisk/session/template_store.h"
#include "testing/temp_folder.h"

namespace qv::testing {

struct TemplateSample : SerializableUI {
  kit::testing::PropSample data;
  void DoPropExchange(kit::PropExchange& px, int) override { data.Exchange(px); }
};

// ORBISK_HOME in a fresh folder, the application's settings in a profile
// store of its own there.
class TemplateHomeTest : public TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    store_ = std::make_unique<kit::ProfileStore>(Home() / "settings.ini");
    kit::SetApplicationSettings(store_.get());
  }
  void TearDown() override {
    kit::SetApplicationSettings(nullptr);
    store_.reset();
    TempHomeTest::TearDown();
  }

  std::filesystem::path KindFolder(const std::string& kind) const {
    return std::filesystem::path(CTemplateGroupHelper::GetRootFolder()) / kind;
  }
  kit::ProfileStore& Store() { return *store_; }

  static bool WritableByOthers(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWOTH) != 0;
  }

 private:
  std::unique_ptr<kit::ProfileStore> store_;
};

}  // namespace qv::testing
