/*
 * Runs the list through sizes chosen at its storage boundaries, with an item type that counts its
 * live objects. A helper compares contents with the expected numbering after each operation, and
 * the live count shows items lost or destroyed twice, which contents alone would not reveal. Inner
 * scopes end the lists' lives before the final count is taken.
 */
#include "lib_qv_protocol/wire/record_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qv::wire_detail {
namespace {

// An item that knows its number and counts the items alive, so that a lost
// or twice-destroyed item shows in the count.
struct Counted {
  // The text has at least 28 characters, so common string implementations keep it on the heap and
  // a move hands over a buffer.
  explicit Counted(int n) : number(n), text(std::to_string(n) + " and a text longer than SSO") {
    ++alive;
  }
  Counted(const Counted& other) : number(other.number), text(other.text) { ++alive; }
  // A move counts as one more, since its source still has to be destroyed. The noexcept is
  // required by the list's static_assert.
  Counted(Counted&& other) noexcept : number(other.number), text(std::move(other.text)) {
    ++alive;
  }
  // Assignment starts and ends no object's life, so the count stays as it is.
  Counted& operator=(const Counted&) = default;
  Counted& operator=(Counted&&) noexcept = default;
  ~Counted() { --alive; }

  int number;
  std::string text;
  // Shared by the tests, so each one has to bring it back to zero.
  static inline int alive = 0;
};

using List = RecordList<Counted>;

// `from` gives two lists different numbers, so that a swap shows in the contents.
List numbered(int count, int from = 0) {
  List list;
  for (int i = 0; i < count; ++i) list.emplace_back(from + i);
  return list;
}

// Every item in order, by index, by iterator and against the count alive.
void expect_numbered(const List& list, int count, int from = 0) {
  // Stops this helper at a wrong size, before the loop could index past the end.
  ASSERT_EQ(list.size(), static_cast<std::size_t>(count));
  EXPECT_EQ(list.empty(), count == 0);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(list[static_cast<std::size_t>(i)].number, from + i) << i;
    EXPECT_EQ(list[static_cast<std::size_t>(i)].text,
              std::to_string(from + i) + " and a text longer than SSO");
  }
  int expected = from;
  for (const Counted& item : list) EXPECT_EQ(item.number, expected++);
  EXPECT_EQ(list.end() - list.begin(), count);
  if (count > 0) {
    EXPECT_EQ(list.front().number, from);
    EXPECT_EQ(list.back().number, from + count - 1);
  }
}

// Sizes around the item kept in the list itself and the ends of the first
// blocks (1 + 16, 1 + 16 + 32, ...).
constexpr int kSizes[] = {0, 1, 2, 16, 17, 18, 48, 49, 50, 113, 114, 1000};

TEST(RecordList, ItemsStayInPlaceAndInOrderAsTheListGrows) {
  for (int count : kSizes) {
    SCOPED_TRACE(count);
    {
      List list;
      std::vector<const Counted*> where;
      // Addresses are noted as each item is made and compared after the last append, so a move at
      // any point in between shows.
      for (int i = 0; i < count; ++i) where.push_back(&list.emplace_back(i));
      expect_numbered(list, count);
      for (int i = 0; i < count; ++i) EXPECT_EQ(&list[static_cast<std::size_t>(i)], where[i]);
      EXPECT_EQ(Counted::alive, count);
      if (count > 0) {
        EXPECT_EQ(list.at(static_cast<std::size_t>(count - 1)).number, count - 1);
        EXPECT_EQ(std::find_if(list.begin(), list.end(),
                               [&](const Counted& c) { return c.number == count / 2; }) -
                      list.begin(),
                  count / 2);
      }
      // The index equal to the size is the first one refused, which for an empty list is 0.
      EXPECT_THROW((void)list.at(static_cast<std::size_t>(count)), std::out_of_range);
      list.clear();
      EXPECT_EQ(Counted::alive, 0);
      expect_numbered(list, 0);
      list.emplace_back(7);  // usable again after clear
      expect_numbered(list, 1, 7);
    }
    EXPECT_EQ(Counted::alive, 0);
  }
}

TEST(RecordList, CopiesMovesAndSwapsKeepEveryItemOnce) {
  for (int a : kSizes) {
    // Together with the sizes of `a`, these reach each case of swap: a first item on both sides,
    // on one or the other, and on neither.
    for (int b : {0, 1, 17, 50}) {
      SCOPED_TRACE(::testing::Message() << a << " and " << b);
      {
        List first = numbered(a);
        List second = numbered(b, 5000);
        List copy = first;
        expect_numbered(copy, a);
        expect_numbered(first, a);

        first.swap(second);
        expect_numbered(first, b, 5000);
        expect_numbered(second, a);

        List moved = std::move(second);
        expect_numbered(moved, a);
        EXPECT_TRUE(second.empty());  // NOLINT: a moved-from list is empty

        // The target has `a` items and the source `b`, so assignment meets both growing and
        // shrinking lists.
        copy = first;  // replaces what it held
        expect_numbered(copy, b, 5000);
        copy = std::move(moved);
        expect_numbered(copy, a);
        // By now first holds `b` items and copy holds `a`, while second and moved are empty. A
        // higher count would mean that assignment kept the replaced items alive.
        EXPECT_EQ(Counted::alive, a + b);
      }
      EXPECT_EQ(Counted::alive, 0);
    }
  }
}

}  // namespace
}  // namespace qv::wire_detail
