/*
 * Checks KeptFile against real files in a folder made new for each test. The helpers write one
 * row, read all bodies back and list the files that were moved aside, and the tests combine them
 * with opens that succeed, find damage or meet a lock. Because an open file stays locked, the
 * order of scopes matters: a KeptFile has to be gone before the same path is opened again, except
 * where the lock is the point.
 */
#include "peers/kept_store/kept_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "peers/kept_store/kept_folder_fixture.h"

namespace peers {
namespace {

namespace fs = std::filesystem;

// `body` has no declared type, so SQLite stores each value in the kind it was bound with. Declared
// TEXT, the integer 12 would come back as "12".
constexpr const char* kSchema = "CREATE TABLE notes(id INTEGER PRIMARY KEY, body)";

class KeptFileTest : public testing::KeptFolderTest {
 protected:
  void SetUp() override {
    KeptFolderTest::SetUp();
    path_ = folder_ / "kept.sqlite";
  }

  // The file is closed again on return, so a test can open it next. The unnamed statement ends
  // with its own line, before the transaction commits.
  void write(const std::string& body, long long id = 1) {
    KeptFile::Opened opened = KeptFile::open(path_, kSchema, 1);
    ASSERT_TRUE(opened.file) << opened.problem;
    opened.file->transaction([&] {
      opened.file->prepare("INSERT OR REPLACE INTO notes VALUES(?, ?)")
          .bind(1, id)
          .bind(2, body)
          .step();
    });
  }
  std::vector<KeptValue> bodies(KeptFile& file) {
    std::vector<KeptValue> out;
    KeptFile::Statement select = file.prepare("SELECT body FROM notes ORDER BY id");
    while (select.step()) out.push_back(select.value(0));
    return out;
  }
  // Would list a journal moved aside as well, since its name contains the same mark.
  std::vector<fs::path> aside() const {
    std::vector<fs::path> out;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      if (entry.path().filename().string().find(".damaged-") != std::string::npos)
        out.push_back(entry.path());
    }
    return out;
  }

  fs::path path_;
};

TEST_F(KeptFileTest, WhatOneOpenWroteTheNextOpenReadsWithItsKinds) {
  {
    KeptFile::Opened first = KeptFile::open(path_, kSchema, 1);
    ASSERT_TRUE(first.file);
    EXPECT_TRUE(first.file->made_now());
    EXPECT_EQ(first.problem, "");
    first.file->transaction([&] {
      auto insert = first.file->prepare("INSERT INTO notes VALUES(?, ?)");
      // One value of each kind; the text holds a NUL, so it survives only if its size of 3 is
      // carried both ways.
      const std::vector<KeptValue> values{12LL, 2.5, std::string("a\0b", 3)};
      long long id = 0;
      for (const KeptValue& value : values) {
        insert.bind(1, ++id).bind(2, value).step();
        // Without this the next bind() would throw, as the statement has already been stepped.
        insert.reset();
      }
    });
  }
  KeptFile::Opened again = KeptFile::open(path_, kSchema, 1);
  ASSERT_TRUE(again.file);
  EXPECT_FALSE(again.file->made_now());
  EXPECT_EQ(bodies(*again.file),
            (std::vector<KeptValue>{12LL, 2.5, std::string("a\0b", 3)}));
}

TEST_F(KeptFileTest, AWorkThatThrowsLeavesTheFileAsTheLastWholeChange) {
  write("kept");
  KeptFile::Opened opened = KeptFile::open(path_, kSchema, 1);
  ASSERT_TRUE(opened.file);
  EXPECT_THROW(opened.file->transaction([&] {
    // This delete succeeds before the next line fails on a missing table, so the row found
    // afterwards shows that the rollback restored it.
    opened.file->exec("DELETE FROM notes");
    opened.file->exec("INSERT INTO nowhere VALUES(1)");
  }),
               KeptFileError);
  EXPECT_EQ(bodies(*opened.file), (std::vector<KeptValue>{std::string("kept")}));
}

// A file the stand-in cannot read as its own goes aside untouched, and a new
// one takes its place.
TEST_F(KeptFileTest, ADamagedFileIsKeptAsideAndANewOneMade) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
    const char* reason;
  };
  const std::vector<Case> cases{
      {"not a database",
       [](const fs::path& p) { std::ofstream(p, std::ios::binary) << std::string(4096, 'x'); },
       "not a database"},
      {"another layout",
       [](const fs::path& p) {
         // A sound database, only with version 7. It is closed when the lambda ends, which frees
         // the lock for the open under test.
         KeptFile::Opened other = KeptFile::open(p, "CREATE TABLE other(x)", 7);
         ASSERT_TRUE(other.file);
       },
       "layout 7 where 1 was expected"},
      {"a cut-off header",
       [this](const fs::path& p) {
         write("lost");
         std::string bytes;
         {
           std::ifstream in(p, std::ios::binary);
           bytes.assign(std::istreambuf_iterator<char>(in), {});
         }
         // The length 2 is needed because the literal starts with a NUL.
         bytes.replace(16, 2, "\x00\x00", 2);  // page size 0
         // A file of 8192 bytes would keep 4196, losing its later pages but not its header.
         bytes.resize(bytes.size() / 2 + 100);
         std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty folder for each case, so that the count of files set aside below is this case's
    // alone.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    c.damage(path_);
    std::string before;
    {
      std::ifstream in(path_, std::ios::binary);
      before.assign(std::istreambuf_iterator<char>(in), {});
    }
    KeptFile::Opened opened = KeptFile::open(path_, kSchema, 1);
    ASSERT_TRUE(opened.file) << opened.problem;
    EXPECT_TRUE(opened.file->made_now());
    EXPECT_NE(opened.problem.find("is damaged"), std::string::npos) << opened.problem;
    // An empty reason is found in any text, so the cut-off case leaves SQLite's wording open.
    EXPECT_NE(opened.problem.find(c.reason), std::string::npos) << opened.problem;
    EXPECT_TRUE(bodies(*opened.file).empty());
    const std::vector<fs::path> kept = aside();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(opened.problem.find(kept.front().string()), std::string::npos);
    std::ifstream in(kept.front(), std::ios::binary);
    // Compared byte for byte with the copy taken before the open, to show that a damaged file is
    // moved without being written to.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
  }
}

TEST_F(KeptFileTest, AFileAnotherStandInHoldsIsLeftAsItIsAndNothingKept) {
  write("first");
  KeptFile::Opened holder = KeptFile::open(path_, kSchema, 1);
  ASSERT_TRUE(holder.file);
  // `holder` is alive, so this open waits out the busy timeout and is then refused. A lock is not
  // damage, hence no file aside, and the holder still reads its row.
  KeptFile::Opened second = KeptFile::open(path_, kSchema, 1);
  EXPECT_FALSE(second.file);
  EXPECT_NE(second.problem.find("nothing is kept this run"), std::string::npos)
      << second.problem;
  EXPECT_TRUE(aside().empty());
  EXPECT_EQ(bodies(*holder.file), (std::vector<KeptValue>{std::string("first")}));
}

}  // namespace
}  // namespace peers
