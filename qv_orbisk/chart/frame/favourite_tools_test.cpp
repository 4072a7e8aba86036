#include "qv_orbisk/chart/frame/favourite_tools.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "kit/memory_prop_exchange.h"

namespace {

// A "FavouriteDrawingTools" section as a document may hold it: the version
// and one entry per stored value of "ID" (an int, or a text for a damaged one).
std::shared_ptr<kit::PropNode> Stored(int version,
                                      const std::vector<std::variant<int, std::string>>& ids) {
  auto node = std::make_shared<kit::PropNode>();
  kit::MemoryPropExchange px(node, false);
  px.Exchange("Version", version);
  kit::PropEnumerator list = px.GetEnumerator("DrawingTool");
  list.Begin(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    auto item = list.Item(i);
    if (const int* id = std::get_if<int>(&ids[i])) {
      int value = *id;
      item->Exchange("ID", value);
    } else {
      std::string value = std::get<std::string>(ids[i]);
      item->Exchange("ID", value);
    }
  }
  return node;
}

std::optional<std::vector<int>> Read(const std::shared_ptr<kit::PropNode>& node) {
  kit::MemoryPropExchange px(node, true);
  return read_favourite_tools(px);
}

TEST(FavouriteTools, TheUsersOrderComesBackAndStrayEntriesAreLeftOut) {
  // Stored and read again in the user's order, "Favourites" and commands
  // outside the tool table not stored.
  auto node = std::make_shared<kit::PropNode>();
  {
    kit::MemoryPropExchange px(node, false);
    write_favourite_tools(px, {13045, 13010, 12320, 13001, 4});
  }
  EXPECT_EQ(Read(node), (std::vector<int>{13045, 13010, 13001}));
  {
    kit::MemoryPropExchange px(node, true);
    kit::PropEnumerator list = px.GetEnumerator("DrawingTool");
    ASSERT_EQ(list.Begin(), 3u);
    std::string caption;
    list.Item(1)->Exchange("Caption", caption);
    EXPECT_EQ(caption, "Fibonacci Retracement (Alt + R)");
  }

  const struct {
    const char* what;
    std::shared_ptr<kit::PropNode> node;
    std::optional<std::vector<int>> tools;
  } cases[] = {
      {"no section yet", std::make_shared<kit::PropNode>(), std::nullopt},
      {"an older version", Stored(1, {13010}), std::nullopt},
      {"a later version", Stored(3, {13010, 13002}), std::vector<int>{13010, 13002}},
      {"an empty list", Stored(2, {}), std::vector<int>{}},
      {"damaged entries",
       Stored(2, {13010, 0, 12320, 13010, 99999, std::string("abc"), -13002, 13002}),
       std::vector<int>{13010, 13002}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(c.node), c.tools);
  }
}

}  // namespace
