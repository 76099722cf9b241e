#include "list.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class IntList : public List<int> {
public:
    IntList() { dflt = -1; }
    using List<int>::clear_keeping_nodes;
};

void fill(IntList& l, std::initializer_list<int> values) {
    for (int v : values) l.append(v);
}

TEST(List, NewListHasSentinelCursor) {
    IntList l;
    EXPECT_EQ(l.count(), 0);
    EXPECT_EQ(l.index(), 0);
    l.reset();
    EXPECT_EQ(l.index(), -1);
    EXPECT_EQ(l.get(), -1);
    EXPECT_EQ(l.get_next(), -1);
}

TEST(List, AppendNumbersFromOneAndGetWalksFromCursor) {
    IntList l;
    EXPECT_EQ(l.append(10), 1);
    EXPECT_EQ(l.append(20), 2);
    EXPECT_EQ(l.append(30), 3);
    EXPECT_EQ(l.get(3), 30);
    EXPECT_EQ(l.index(), 3);
    EXPECT_EQ(l.get(1), 10);
    EXPECT_EQ(l.get(4), -1);
    EXPECT_EQ(l.index(), 3);  // the walk stopped at the tail
    EXPECT_EQ(l.get(2), 20);
    EXPECT_EQ(l.get(0), -1);
    EXPECT_EQ(l.get(-5), -1);
    EXPECT_EQ(l.index(), 2);  // no move on a bad index
}

TEST(List, RemoveAtCursorLeavesIndicesAlone) {
    IntList l;
    fill(l, {10, 20, 30});
    l.reset();
    EXPECT_EQ(l.remove(), 20);
    EXPECT_EQ(l.count(), 3);
    EXPECT_EQ(l.index(), 2);
    EXPECT_EQ(l.get(1), -1);
    EXPECT_EQ(l.get(3), 30);
    // Removing the last element leaves no cursor.
    EXPECT_EQ(l.remove(), -1);
    EXPECT_EQ(l.index(), -1);
    EXPECT_EQ(l.count(), 2);
}

TEST(List, GetNextRunsOffTheEnd) {
    IntList l;
    fill(l, {1, 2});
    l.reset();
    EXPECT_EQ(l.get_next(), 1);
    EXPECT_EQ(l.get_next(), 2);
    EXPECT_EQ(l.index(), -1);
    EXPECT_EQ(l.get_next(), -1);
}

TEST(List, AdvanceAndBackStopAtTheEnds) {
    IntList l;
    fill(l, {1, 2});
    l.reset();
    EXPECT_EQ(l.back(), -1);
    EXPECT_EQ(l.advance(), 1);
    EXPECT_EQ(l.advance(), -1);
    EXPECT_EQ(l.get(), 2);
    EXPECT_EQ(l.back(), 1);
    EXPECT_EQ(l.get(), 1);
}

TEST(List, IndexedRemoveAndInsertRenumber) {
    IntList l;
    fill(l, {10, 20, 30});
    EXPECT_EQ(l.remove(2), 30);
    EXPECT_EQ(l.index(), 2);
    EXPECT_EQ(l.count(), 2);
    EXPECT_EQ(l.get(1), 10);

    IntList m;
    fill(m, {10, 20, 30});
    EXPECT_EQ(m.insert(1, 15), 15);
    EXPECT_EQ(m.index(), 2);
    EXPECT_EQ(m.get(3), 20);
    EXPECT_EQ(m.count(), 4);
    // Outside their ranges both leave the list as it is.
    EXPECT_EQ(m.insert(4, 99), -1);
    EXPECT_EQ(m.remove(9), -1);
    EXPECT_EQ(m.remove(0), -1);
    EXPECT_EQ(m.count(), 4);
    // Removing the last element moves the tail back.
    EXPECT_EQ(m.remove(4), -1);
    EXPECT_EQ(m.count(), 3);
    EXPECT_EQ(m.append(40), 4);
}

TEST(List, ClearFromAnyCursorEmptiesTheList) {
    IntList l;
    fill(l, {1, 2, 3, 4});
    l.get(3);
    l.clear();
    EXPECT_EQ(l.count(), 0);
    EXPECT_EQ(l.index(), -1);
    EXPECT_EQ(l.append(5), 1);
    EXPECT_EQ(l.get(1), 5);
}

TEST(List, LocateFindsWhatGetFindsInPlaceAndMovesTheCursorAlike) {
    IntList a, b;
    fill(a, {10, 20, 30, 40});
    fill(b, {10, 20, 30, 40});
    a.reset();
    a.advance();
    a.remove();  // a gap at index 2
    b.reset();
    b.advance();
    b.remove();
    for (int n : {3, 1, 2, 4, 5, 0, -1, 3, 2}) {
        const int* in_place = a.locate(n);
        const int copy = b.get(n);
        EXPECT_EQ(in_place ? *in_place : -1, copy) << n;
        EXPECT_EQ(a.index(), b.index()) << n;
    }
    *a.locate(4) = 44;
    EXPECT_EQ(a.get(4), 44);
}

// After removals (with and without renumbering), insertions and appends
// into reused nodes, every index finds the element a walk finds there, and
// an index of no element finds nothing.
TEST(List, IndicesStayRightThroughRemovalsInsertionsAndReuse) {
    IntList l;
    fill(l, {10, 20, 30, 40, 50, 60});
    l.get(2);
    l.remove();      // a gap at 2
    l.remove(4);     // 40 goes, 50 and 60 move down to 4 and 5
    l.insert(1, 15); // a new element at 2, the rest up by one
    l.get(6);
    l.remove();      // the last element: the tail moves back
    fill(l, {70, 80});
    l.insert(6, 75);
    std::vector<std::pair<int, int>> walked;  // index, value
    l.reset();
    do walked.emplace_back(l.index(), l.get());
    while (l.advance() > 0);
    const std::vector<std::pair<int, int>> expected = {{1, 10}, {2, 15}, {4, 30}, {5, 50}, {6, 70}, {7, 75}, {8, 80}};
    EXPECT_EQ(walked, expected);
    for (int n = 1; n <= l.count() + 1; ++n) {
        int want = -1;
        for (const auto& [index, value] : walked)
            if (index == n) want = value;
        EXPECT_EQ(l.get(n), want) << n;
    }
}

// The nodes of several blocks (and removed ones) handed out again after a
// clear without a walk: each exactly once, and more blocks when they run out.
TEST(List, ClearKeepingNodesHandsEveryNodeOutOnce) {
    IntList l;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const int n = 100 + 60 * round;
        for (int v = 1; v <= n; ++v) EXPECT_EQ(l.append(v), v);
        l.get(7);
        l.remove();  // a removed node in the spares
        l.remove(50);
        EXPECT_EQ(l.count(), n - 1);
        l.clear_keeping_nodes();
        EXPECT_EQ(l.count(), 0);
        EXPECT_EQ(l.get(1), -1);
        for (int v = 1; v <= n + 40; ++v) EXPECT_EQ(l.append(1000 + v), v);
        for (int v = 1; v <= n + 40; ++v) ASSERT_EQ(l.get(v), 1000 + v) << v;
        l.clear_keeping_nodes();
    }
    IntList empty;
    empty.clear_keeping_nodes();
    EXPECT_EQ(empty.append(5), 1);
    EXPECT_EQ(empty.get(1), 5);
}

}  // namespace
