/*
 * Checks the listing on real files in a temporary folder and the parser on plain strings. Write
 * stores bytes unchanged and Shortcut wraps an address in a minimal section, so each file differs
 * from a valid link in just the point under test: its name, its address or its lack of content.
 */
#include "qv_orbisk/desktop/favourites.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "testing/temp_folder.h"

namespace qv2 {
namespace {

void Write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

std::string Shortcut(const std::string& url) { return "[InternetShortcut]\r\nURL=" + url + "\r\n"; }

using FavouritesTest = qv::testing::TempFolderTest;

TEST_F(FavouritesTest, ListsSubFoldersFirstThenLinksInNameOrder) {
  const std::filesystem::path root = Folder();
  Write(root / "b.url", Shortcut("https://b.test/"));
  Write(root / "A.url", Shortcut("http://a.test/page?x=1"));
  Write(root / "c.txt", Shortcut("https://c.test/"));
  Write(root / ".h.url", Shortcut("https://hidden.test/"));
  Write(root / "local.URL", Shortcut("file:///etc/passwd"));
  Write(root / "script.url", Shortcut("javascript:alert(1)"));
  Write(root / "empty.url", "");
  std::filesystem::create_directory(root / "Z");
  std::filesystem::create_directory(root / "m");
  std::filesystem::create_directory(root / ".git");
  Write(root / "Z" / "inner.url", Shortcut("https://inner.test/"));

  const FavouriteListing listing = list_favourites(root);
  std::vector<std::string> folders, links, urls;
  for (const auto& f : listing.folders) folders.push_back(f.caption);
  for (const auto& l : listing.links) {
    links.push_back(l.caption);
    urls.push_back(l.url);
  }
  // A plain byte order would put "Z" before "m" and hide a missing case fold, which is why the
  // names mix cases.
  EXPECT_EQ(folders, (std::vector<std::string>{"m", "Z"}));
  EXPECT_EQ(links, (std::vector<std::string>{"A", "b"}));
  EXPECT_EQ(urls, (std::vector<std::string>{"http://a.test/page?x=1", "https://b.test/"}));
  EXPECT_EQ(listing.links[0].file, root / "A.url");

  // A sub-folder lists its own entries, and listing twice gives the same.
  ASSERT_EQ(list_favourites(listing.folders[1].path).links.size(), 1u);
  EXPECT_EQ(list_favourites(root).links.size(), 2u);
  EXPECT_TRUE(list_favourites(root / "missing").links.empty());
}

TEST(FavouriteShortcutTest, ReadsTheAddressOfTheShortcutSectionOnly) {
  struct Case {
    const char* text;
    const char* url;
  };
  // The address is 15 + 2100 = 2115 characters long, over the limit of 2048, and comes back empty
  // instead of cut. The string outlives the loop, as its case keeps only a pointer into it.
  const std::string too_long = "[InternetShortcut]\nURL=https://x.test/" + std::string(2100, 'a');
  for (const Case& c : {
           Case{"[InternetShortcut]\r\nURL=https://a.test/\r\n", "https://a.test/"},
           Case{"[Other]\nURL=https://wrong.test/\n[internetshortcut]\n url = https://b.test/ \n",
                "https://b.test/"},
           Case{"URL=https://outside.test/\n", ""},
           Case{"[InternetShortcut]\nIconFile=x\n", ""},
           Case{"[InternetShortcut\nURL=https://broken.test/\n", ""},
           Case{too_long.c_str(), ""},
       })
    EXPECT_EQ(shortcut_url(c.text), c.url) << c.text;
}

}  // namespace
}  // namespace qv2
