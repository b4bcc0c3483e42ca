/*
 * Tests TNoxPersistent used as a list: adding, searching by a three-way comparison, sorting,
 * deleting and extracting entries, and walking in both directions. TNumber entries count their
 * destructions through a shared int, so each test can tell whether the list destroyed an entry,
 * handed it over or merely forgot it. The helpers cast entries back to TNumber, which holds
 * because these tests add nothing else.
 */
#include "persist/NoxStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

// An entry that counts its destructions, so tests see what a list destroys.
class TNumber : public TNoxPersistent
{
public:
    // The counter pointer may be null, in which case destruction is not counted.
    explicit TNumber(int value = 0, int* destroyed = nullptr) : Value(value), Destroyed(destroyed)
    {}
    ~TNumber() override
    {
        if (Destroyed)
            ++*Destroyed;
    }
    int Value;
    int* Destroyed;
};

// Valid only for entries that are TNumber, since the static_cast does no check.
int ValueOf(TNoxPersistent* p)
{
    return static_cast<TNumber*>(p)->Value;
}

void Fill(TNoxPersistent& list, std::initializer_list<int> values, int* destroyed = nullptr)
{
    for (int v : values)
        list.Add(std::make_unique<TNumber>(v, destroyed));
}

// Collects the values in the order ForEach walks them, forward by default.
std::vector<int> Values(TNoxPersistent& list)
{
    std::vector<int> values;
    list.ForEach([&](TNoxPersistent* p, int) { values.push_back(ValueOf(p)); });
    return values;
}

TNoxPersistent::TEntryCompare KeyCompare(int key)
{
    // Returns -1 when the key sorts before the entry, 1 after it and 0 when equal. The comparison
    // is from the key's side, so key 5 against entry 10 gives -1.
    return [key](TNoxPersistent* p, int) { return key < ValueOf(p) ? -1 : (key > ValueOf(p)); };
}

TEST(NoxList, SearchIndexGivesMatchOrInsertionPoint)
{
    struct
    {
        std::vector<int> list;
        int key;
        bool found;
        int index;
    } cases[] = {
        {{}, 5, false, 0},
        {{10, 20}, 25, false, 2},
        {{10, 20}, 20, true, 1},
        {{10, 20}, 10, true, 0},
        {{10, 20}, 5, false, 0},
        {{10, 20}, 15, false, 1},
        {{10}, 10, true, 0},
        {{10}, 11, false, 1},
        {{10, 20, 30, 40}, 25, false, 2},
        {{10, 20, 30, 40}, 45, false, 4},
        {{10, 20, 30, 40, 50}, 40, true, 3},
        {{10, 20, 30, 40, 50}, 1, false, 0},
    };
    // Each case lists sorted values, a key, whether the key is present and the expected index. The
    // index is the match's position, or else where the key would have to go to keep the order,
    // such as 2 for 25 in {10, 20, 30, 40}.
    for (auto& c : cases) {
        TNoxPersistent list;
        for (int v : c.list)
            list.Add(std::make_unique<TNumber>(v));
        int index = -1;
        EXPECT_EQ(list.SearchIndex(KeyCompare(c.key), index), c.found) << c.key;
        EXPECT_EQ(index, c.index) << c.key << " in a list of " << c.list.size();
        // Search must agree with SearchIndex and return the matching entry itself.
        TNoxPersistent* hit = list.Search(KeyCompare(c.key));
        EXPECT_EQ(hit != nullptr, c.found);
        if (hit) {
            EXPECT_EQ(ValueOf(hit), c.key);
        }
    }
}

// Among equal entries the search does not look for the lowest index: of the three 5s at indexes 1
// to 3 it reports 2.
TEST(NoxList, SearchAmongEqualEntriesReturnsTheFirstOneMet)
{
    TNoxPersistent list;
    Fill(list, {1, 5, 5, 5, 9});
    int index;
    ASSERT_TRUE(list.SearchIndex(KeyCompare(5), index));
    EXPECT_EQ(index, 2); // the middle one is met first
}

TEST(NoxList, SortByOrdersAnyInput)
{
    std::vector<std::vector<int>> inputs = {
        {}, {1}, {2, 1}, {3, 1, 2}, {5, 5, 5}, {9, 8, 7, 6, 5, 4, 3, 2, 1}, {1, 2, 3, 4, 5, 6}};
    std::vector<int> big(1000);
    // 7919 and 1000 share no factor, so i * 7919 % 1000 visits 0 to 999 once each in a scrambled
    // order. Dividing by 3 then gives three copies of each value up to 332 and one of 333.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<int>((i * 7919) % 1000) / 3;
    inputs.push_back(big);
    for (auto& input : inputs) {
        TNoxPersistent list;
        for (int v : input)
            list.Add(std::make_unique<TNumber>(v));
        // The comparison returns the difference of the values: negative, zero or positive.
        list.SortBy([](TNoxPersistent* a, TNoxPersistent* b) { return ValueOf(a) - ValueOf(b); });
        std::vector<int> expected = input;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Values(list), expected);
    }
}

TEST(NoxList, DeleteWhereDestroysNeighbouringMatches)
{
    int destroyed = 0;
    {
        TNoxPersistent list;
        Fill(list, {1, 2, 2, 3, 2}, &destroyed);
        std::vector<int> testedIndexes;
        // The predicate receives the index each entry has at the moment it is tested.
        list.DeleteWhere([&](TNoxPersistent* p, int i) {
            testedIndexes.push_back(i);
            return ValueOf(p) == 2;
        });
        EXPECT_EQ(Values(list), (std::vector<int>{1, 3}));
        EXPECT_EQ(destroyed, 3);
        // The index stays put after a removal.
        EXPECT_EQ(testedIndexes, (std::vector<int>{0, 1, 1, 1, 2}));
    }
    // Destroying the list destroys the remaining 1 and 3, bringing the count to 5.
    EXPECT_EQ(destroyed, 5);
}

TEST(NoxList, DeleteWhereLeavesAConsistentListWhenTheTestThrows)
{
    int destroyed = 0;
    TNoxPersistent list;
    Fill(list, {1, 2, 3, 4, 5}, &destroyed);
    // The predicate removes 2 and then throws at 4. The removal already made stays, nothing after
    // it is removed, and the list can still be walked.
    EXPECT_THROW(list.DeleteWhere([](TNoxPersistent* p, int) {
        if (ValueOf(p) == 4)
            throw std::runtime_error("test failed");
        return ValueOf(p) == 2;
    }),
                 std::runtime_error);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 3, 4, 5}));
    EXPECT_EQ(destroyed, 1);
}

TEST(NoxList, WalkingInBothDirections)
{
    TNoxPersistent list;
    std::vector<int> seen;
    // false walks from the last entry to the first; on the empty list nothing is called.
    list.ForEach([&](TNoxPersistent* p, int) { seen.push_back(ValueOf(p)); }, false);
    EXPECT_TRUE(seen.empty());

    Fill(list, {1, 2, 3, 4});
    // Value times ten plus index: 43 means value 4 at index 3, so the index is the entry's real
    // position, not the step of the walk.
    list.ForEach([&](TNoxPersistent* p, int i) { seen.push_back(ValueOf(p) * 10 + i); }, false);
    EXPECT_EQ(seen, (std::vector<int>{43, 32, 21, 10}));

    auto even = [](TNoxPersistent* p) { return ValueOf(p) % 2 == 0; };
    // FirstThat's predicate also gets the index; LastThat's gets only the entry.
    EXPECT_EQ(ValueOf(list.FirstThat([&](TNoxPersistent* p, int) { return even(p); })), 2);
    EXPECT_EQ(ValueOf(list.LastThat(even)), 4);
    EXPECT_EQ(list.FirstThat([](TNoxPersistent*, int) { return false; }), nullptr);
    EXPECT_EQ(list.LastThat([](TNoxPersistent*) { return false; }), nullptr);

    // ForEach reads the count anew: entries appended during the walk are met.
    int calls = 0;
    // The four entries plus the one added in the first call give five calls.
    list.ForEach([&](TNoxPersistent* p, int) {
        if (++calls == 1)
            list.Add(std::make_unique<TNumber>(ValueOf(p) + 100));
    });
    EXPECT_EQ(calls, 5);
}

TEST(NoxList, OwnershipOfDeleteExtractAndCopy)
{
    int destroyed = 0;
    TNoxPersistent refs;
    // refs only references entries, so clearing it destroys nothing; list owns them.
    refs.SetOwnsEntries(false);
    {
        TNoxPersistent list;
        Fill(list, {1, 2, 3}, &destroyed);
        list.DeleteAt(5); // out of range: nothing
        list.DeleteAt(-1);
        EXPECT_EQ(list.Count(), 3);
        list.DeleteAt(0);
        EXPECT_EQ(destroyed, 1);
        // Extract hands the entry to the caller as a unique_ptr without destroying it; it dies
        // only when the pointer is reset.
        auto taken = list.Extract(0);
        EXPECT_EQ(ValueOf(taken.get()), 2);
        EXPECT_EQ(destroyed, 1);
        taken.reset();
        EXPECT_EQ(destroyed, 2);

        list.CopyTo(&refs, true);
        // A null target is ignored: refs still holds just 3.
        list.CopyTo(nullptr, true);
        EXPECT_EQ(Values(refs), std::vector<int>{3});
        // Copying a list into itself is refused.
        EXPECT_THROW(list.CopyTo(&list, false), std::logic_error);
        refs.Clear(); // forgets, destroys nothing
        EXPECT_EQ(destroyed, 2);
        list.CopyTo(&refs, false);
    }
    // Only the list's destruction destroys 3; refs does not own it.
    EXPECT_EQ(destroyed, 3);
}

} // namespace

TEST(NoxList, ExtractedEntriesGoBackToTheirIndexes)
{
    struct
    {
        std::vector<int> Taken; // values, equal to their indexes
    } cases[] = {{{}}, {{0}}, {{5}}, {{0, 1, 2, 3, 4, 5}}, {{1, 2, 4}}, {{0, 5}}};
    // Each case takes a set of entries out by value and checks that they come back in list order
    // with their original indexes and that nothing was destroyed. It then puts them back and
    // expects the original order.
    for (const auto& c : cases) {
        int destroyed = 0;
        TNoxPersistent list;
        Fill(list, {0, 1, 2, 3, 4, 5}, &destroyed);
        auto taken = list.ExtractWhere([&](TNoxPersistent* p) {
            return std::find(c.Taken.begin(), c.Taken.end(), ValueOf(p)) != c.Taken.end();
        });
        ASSERT_EQ(taken.size(), c.Taken.size());
        for (size_t i = 0; i < taken.size(); ++i) {
            EXPECT_EQ(taken[i].Index, c.Taken[i]);
            EXPECT_EQ(ValueOf(taken[i].Entry.get()), c.Taken[i]);
        }
        EXPECT_EQ(list.Count(), 6 - static_cast<int>(c.Taken.size()));
        EXPECT_EQ(destroyed, 0);
        list.InsertTaken(taken);
        EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(destroyed, 0);
    }
    // An index beyond the end appends; taken entries not put back are
    // destroyed with their owner.
    int destroyed = 0;
    {
        TNoxPersistent list;
        Fill(list, {0, 1}, &destroyed);
        std::vector<TNoxPersistent::TTakenEntry> more;
        // Index 9 lies beyond the two entries, so the entry is appended at index 2.
        more.push_back({9, std::make_unique<TNumber>(7, &destroyed)});
        list.InsertTaken(more);
        EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 7}));
        // kept still holds entry 1 when the scope ends. It is destroyed along with the list's 0
        // and 7, giving three destructions.
        auto kept = list.ExtractWhere([](TNoxPersistent* p) { return ValueOf(p) == 1; });
    }
    EXPECT_EQ(destroyed, 3);
}
