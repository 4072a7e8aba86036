#include "kit/wx/profile_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "testing/temp_folder.h"

namespace {

using ProfileStoreTest = qv::testing::TempHomeTest;

TEST_F(ProfileStoreTest, TypedValuesSurviveFlushAndReopen) {
  const auto path = kit::ProfileStore::PathForProfile("Quorvex Orbisk");
  EXPECT_EQ(path, Home() / "config" / "Quorvex Orbisk" / "settings.ini");
  const std::vector<std::uint8_t> bytes{0, 1, 0xFF, '=', '\n'};
  {
    kit::ProfileStore store(path);
    store.WriteString("Login/Recent", "Name", "Zoë = \"x\"; #1");
    store.WriteInteger("Login", "Big", -9'000'000'000LL);
    store.WriteDouble("Login", "Ratio", 0.1 + 0.2);
    store.WriteBool("Login", "Auto", true);
    store.WriteBinary("Login", "Blob", bytes);
    ASSERT_TRUE(store.Flush());
  }
  kit::ProfileStore store(path);
  EXPECT_EQ(store.ReadString("Login/Recent", "Name"), "Zoë = \"x\"; #1");
  EXPECT_EQ(store.ReadInteger("Login", "Big"), -9'000'000'000LL);
  EXPECT_EQ(store.ReadDouble("Login", "Ratio"), 0.1 + 0.2);
  EXPECT_EQ(store.ReadBool("Login", "Auto"), true);
  EXPECT_EQ(store.ReadBinary("Login", "Blob"), bytes);
  EXPECT_EQ(store.GetSections("Login"), std::vector<std::string>{"Recent"});
  EXPECT_FALSE(store.ReadString("Login", "Missing"));
  EXPECT_FALSE(store.HasSection("Other"));

  // The file holds settings only its owner may read, and no temporary file
  // is left beside it.
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

TEST_F(ProfileStoreTest, ValuesOfTheWrongShapeReadAsMissing) {
  const auto path = Home() / "hand.ini";
  std::ofstream(path) << "[S]\nInt=12abc\nBool=2\nDouble=nan\nBlob=***\nEmpty=\n"
                      << "this line is no setting\n[broken\nInt2=7\n";
  kit::ProfileStore store(path);
  EXPECT_FALSE(store.ReadInteger("S", "Int"));
  EXPECT_FALSE(store.ReadBool("S", "Bool"));
  EXPECT_FALSE(store.ReadDouble("S", "Double"));
  EXPECT_FALSE(store.ReadInteger("S", "Empty"));
  EXPECT_EQ(store.ReadString("S", "Int"), "12abc");
}

TEST_F(ProfileStoreTest, NamesThatWouldLeaveTheirSectionAreRefused) {
  kit::ProfileStore store(Home() / "s.ini");
  for (const char* section : {"a/../b", "..", "a//b", "/a"})
    EXPECT_THROW(store.WriteString(section, "k", "v"), std::invalid_argument) << section;
  for (const char* key : {"a/b", "..", ""})
    EXPECT_THROW(store.WriteString("S", key, "v"), std::invalid_argument) << key;
  EXPECT_THROW(kit::ProfileStore::PathForProfile("../x"), std::invalid_argument);
}

TEST_F(ProfileStoreTest, DeletingASectionTakesItsSubSections) {
  kit::ProfileStore store(Home() / "s.ini");
  store.WriteString("A/B", "k", "1");
  store.WriteString("A", "k", "2");
  store.WriteString("C", "k", "3");
  store.DeleteSection("A");
  EXPECT_FALSE(store.HasSection("A/B"));
  EXPECT_FALSE(store.HasValue("A", "k"));
  EXPECT_EQ(store.ReadString("C", "k"), "3");
}

TEST_F(ProfileStoreTest, ApplicationStoreIsThereOnlyAfterItWasOpened) {
  kit::ProfileStore::CloseApplication();
  EXPECT_THROW(kit::ProfileStore::Application(), std::logic_error);
  auto& store = kit::ProfileStore::OpenApplication("Quorvex Orbisk");
  EXPECT_EQ(&store, &kit::ProfileStore::Application());
  kit::ProfileStore::CloseApplication();
}

}  // namespace
