/*
 * The handle table tested here keeps sessions in a circular doubly linked list entered through a
 * head. Insert puts the new entry at the head, in front of the old head. Find walks forward from
 * the head and leaves the head on the entry it found; on a miss it leaves the head on the last
 * entry it visited. Contains searches without moving the head. RemoveHead unlinks the head and
 * advances to the next entry; release removes an entry by key. For example, inserting A, B and C
 * gives C, B, A from the head; finding A then gives A, C, B.
 */
#include "api/handle_table.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavrin::api {
namespace {

using Keys = std::vector<uint32_t>;

class HandleTableTest : public ::testing::Test {
  protected:
    void insertAll(const Keys& keys) {
        for (uint32_t key : keys) {
            // Every key gets its own empty session; the tests look only at keys and links.
            table.insert(key, std::make_shared<session::CameraSession>());
        }
    }
    // Requires a non-empty table, since head() is dereferenced.
    uint32_t headKey() const { return table.head()->key; }

    HandleTable table;
};

TEST_F(HandleTableTest, NewEntryBecomesHeadInFrontOfTheOldHead) {
    insertAll({'A', 'B', 'C'});
    EXPECT_EQ(table.keysFromHead(), (Keys{'C', 'B', 'A'}));
    // The head's previous entry is the oldest, which closes the circle.
    EXPECT_EQ(table.head()->previous->key, 'A');
    EXPECT_EQ(table.count(), 3);
}

TEST_F(HandleTableTest, SingleEntryLinksToItself) {
    insertAll({7});
    EXPECT_EQ(table.head()->next, table.head());
    EXPECT_EQ(table.head()->previous, table.head());
}

TEST_F(HandleTableTest, FindWalksForwardAndMovesHead) {
    insertAll({'A', 'B', 'C'});
    ASSERT_NE(table.find('A'), nullptr);
    EXPECT_EQ(headKey(), 'A');
    EXPECT_EQ(table.keysFromHead(), (Keys{'A', 'C', 'B'}));
    // After finding A the order is A, C, B, so C is reached one step forward.
    ASSERT_NE(table.find('C'), nullptr);  // one step from A
    EXPECT_EQ(table.keysFromHead(), (Keys{'C', 'B', 'A'}));
    ASSERT_NE(table.find('C'), nullptr);  // already head
    EXPECT_EQ(headKey(), 'C');
}

TEST_F(HandleTableTest, FailedFindLeavesHeadOnTheFormerLastEntry) {
    insertAll({'A', 'B', 'C'});
    EXPECT_EQ(table.find('Z'), nullptr);
    // The walk visits C, B, A and stops on A, the entry just before it would return to C.
    EXPECT_EQ(headKey(), 'A');
    // A, C, B is the same circle as C, B, A, only entered at another point.
    EXPECT_EQ(table.keysFromHead(), (Keys{'A', 'C', 'B'}));  // order of the circle unchanged
}

TEST_F(HandleTableTest, FailedFindInSingleEntryTableReturnsAtOnce) {
    insertAll({5});
    EXPECT_EQ(table.find(6), nullptr);
    EXPECT_EQ(headKey(), 5u);
    EXPECT_EQ(HandleTable().find(1), nullptr);  // empty table
}

TEST_F(HandleTableTest, RemoveHeadUnlinksAndAdvances) {
    insertAll({'A', 'B', 'C'});
    // Removes C; the head advances to B, the next entry forward.
    EXPECT_EQ(table.removeHead(), 1);
    EXPECT_EQ(table.keysFromHead(), (Keys{'B', 'A'}));
    EXPECT_EQ(table.release('A'), 1);
    EXPECT_EQ(table.keysFromHead(), (Keys{'B'}));
    // A is already gone, so the release finds nothing and returns 0.
    EXPECT_EQ(table.release('A'), 0);
    EXPECT_EQ(table.removeHead(), 1);
    EXPECT_EQ(table.head(), nullptr);
    EXPECT_EQ(table.count(), 0);
    // Removing from an empty table returns 0 rather than failing.
    EXPECT_EQ(table.removeHead(), 0);
}

TEST_F(HandleTableTest, ClearEmptiesTheTable) {
    insertAll({1, 2, 3, 4});
    table.clear();
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(table.head(), nullptr);
}

TEST_F(HandleTableTest, ContainsDoesNotMoveHead) {
    insertAll({'A', 'B', 'C'});
    EXPECT_TRUE(table.contains('A'));
    EXPECT_FALSE(table.contains('Z'));
    // The head is still the last inserted entry.
    EXPECT_EQ(headKey(), 'C');
}

}  // namespace
}  // namespace tavrin::api
