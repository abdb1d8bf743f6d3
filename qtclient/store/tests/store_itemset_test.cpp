// Item sets: algebra, relation filters, common partners, sorting and the
// set-wide changes.
#include "qtclient/store/tests/store_test_support.h"

#include <QString>

#include <vector>

namespace {

class StoreSets : public StoreTest {
protected:
    // The fixture adds a file entity type, a download_entry link type and two value types, order
    // and label, and declares which type pairs may be related. user and room come from StoreTest.
    StoreSets()
        : file(store.CreateType("file", TypeKind::Entity, true)),
          entry(store.CreateType("download_entry", TypeKind::Link, false)),
          order(store.CreateType("order", TypeKind::Value, true)),
          label(store.CreateType("label", TypeKind::Value, true))
    {
        user.Relate(entry, 0, 1);
        file.Relate(entry, 0, 1);
        entry.Relate(order, 1, 0);
        user.Relate(label, 1, 0);
        user.Relate(file, 1, 1);
    }

    // A transfer entry joining a user and a file.
    Item Join(const Item& u, const Item& f)
    {
        // Each call creates a new entry item related to both items, so the same user and file can
        // be joined more than once.
        Item e = entry.NewItem();
        u.Relate(e);
        f.Relate(e);
        return e;
    }

    Type& file;
    Type& entry;
    Type& order;
    Type& label;
};

TEST_F(StoreSets, SetsIterateInIdentityOrderWithoutDuplicates)
{
    Item a = user["a"], b = user["b"], c = user["c"];
    // The null Item and the second a are dropped, and iteration follows identity order, not the
    // order written here.
    ItemSet set{c, a, Item(), b, a};
    EXPECT_EQ(Labels(set), (std::vector<std::string>{"user:a", "user:b", "user:c"}));
    EXPECT_EQ(set.First(), a);
    EXPECT_TRUE(ItemSet().First().IsNull());

    // A large set filled out of order reads back sorted.
    std::vector<Item> many;
    // 300 file items keyed by number are inserted in reverse, plus a duplicate of the sixth. The
    // set still holds 300 and reads back in creation order, equal to the type's own item set.
    for (int i = 0; i < 300; ++i)
        many.push_back(file[i]);
    ItemSet reversed;
    for (auto it = many.rbegin(); it != many.rend(); ++it)
        reversed.Insert(*it);
    reversed.Insert(many[5]);
    EXPECT_EQ(reversed.Size(), 300);
    EXPECT_EQ(reversed.ToVector(), many);
    EXPECT_EQ(reversed, file.AllItems());
    reversed.Erase(many[0]);
    EXPECT_EQ(reversed.First(), many[1]);
    EXPECT_FALSE(reversed.Contains(many[0]));
    EXPECT_TRUE(reversed.Contains(many[299]));

    // FindItem looks up an item by type name and key. A missing key gives an empty set without
    // creating an item, as the room count of 0 shows.
    EXPECT_EQ(ItemSet::AllOfType("user"), (ItemSet{a, b, c}));
    EXPECT_EQ(ItemSet::FindItem("user", "b"), (ItemSet{b}));
    EXPECT_TRUE(ItemSet::FindItem("room", "nowhere").IsEmpty());
    EXPECT_EQ(room.ItemCount(), 0);
}

TEST_F(StoreSets, SetAlgebra)
{
    std::vector<Item> u;
    for (int i = 0; i < 6; ++i)
        u.push_back(user[i]);
    // x and y share u[2] and u[3]. Add and Subtract change the set in place, while Intersection
    // and Difference return new sets.
    const ItemSet x{u[0], u[1], u[2], u[3]};
    const ItemSet y{u[2], u[3], u[4], u[5]};
    ItemSet sum = x;
    sum.Add(y);
    ItemSet rest = x;
    rest.Subtract(y);
    EXPECT_EQ(sum, (ItemSet{u[0], u[1], u[2], u[3], u[4], u[5]}));
    EXPECT_EQ(rest, (ItemSet{u[0], u[1]}));
    EXPECT_EQ(ItemSet::Intersection(x, y), (ItemSet{u[2], u[3]}));
    EXPECT_EQ(ItemSet::Difference(y, x), (ItemSet{u[4], u[5]}));
    EXPECT_TRUE(ItemSet::Intersection(x, ItemSet()).IsEmpty());

    // The lopsided paths (a small set against a large one) agree with merging.
    ItemSet big;
    // Both argument orders are tried against 200 files; u[0], which big lacks, is all that
    // Difference keeps.
    for (int i = 0; i < 200; ++i)
        big.Insert(file[i]);
    const ItemSet few{file.FindItem(3), file.FindItem(150), u[0]};
    EXPECT_EQ(ItemSet::Intersection(few, big), (ItemSet{file.FindItem(3), file.FindItem(150)}));
    EXPECT_EQ(ItemSet::Intersection(big, few), (ItemSet{file.FindItem(3), file.FindItem(150)}));
    EXPECT_EQ(ItemSet::Difference(few, big), (ItemSet{u[0]}));
}

TEST_F(StoreSets, FiltersByRelations)
{
    Item ann = user["ann"], ben = user["ben"], cat = user["cat"];
    Item f1 = file["f1"], f2 = file["f2"], f3 = file["f3"];
    // ann holds f1 and the label red, ben holds f2 and f3, and cat holds the label blue; ben has
    // no label.
    ann.Relate(f1);
    ben.Relate(f2);
    ben.Relate(f3);
    ann.Relate(label["red"]);
    cat.Relate(label["blue"]);
    const ItemSet users{ann, ben, cat};

    // RelatedTo keeps the members of the first set that are related to at least one member of the
    // second; only ben touches f2 or f3.
    EXPECT_EQ(ItemSet::RelatedTo(users, ItemSet{f2, f3}), (ItemSet{ben}));
    // Walking either side gives the same answer.
    EXPECT_EQ(ItemSet::RelatedTo(ItemSet{ann, ben}, ItemSet{f1, f2, f3}), (ItemSet{ann, ben}));
    EXPECT_EQ(ItemSet::RelatedTo(ItemSet{f1, f2, f3}, ItemSet{ben}), (ItemSet{f2, f3}));
    // ann is related to f1 and ben to f2, so only cat has no partner in the second set.
    EXPECT_EQ(ItemSet::NotRelatedTo(users, ItemSet{f1, f2}), (ItemSet{cat}));
    EXPECT_EQ(ItemSet::RelatedToItem(users, f3), (ItemSet{ben}));
    // A null item relates to nothing, so RelatedToItem is empty and NotRelatedToItem below returns
    // the whole set.
    EXPECT_TRUE(ItemSet::RelatedToItem(users, Item()).IsEmpty());
    EXPECT_EQ(ItemSet::NotRelatedToItem(users, f3), (ItemSet{ann, cat}));
    EXPECT_EQ(ItemSet::NotRelatedToItem(users, Item()), users);
    EXPECT_EQ(ItemSet::HavingRelated(users, "label"), (ItemSet{ann, cat}));
    EXPECT_EQ(ItemSet::LackingRelated(users, "label"), (ItemSet{ben}));
    EXPECT_EQ(ItemSet::HavingValue(users, "label", "red"), (ItemSet{ann}));
    EXPECT_EQ(ItemSet::LackingValue(users, "label", "red"), (ItemSet{ben, cat}));

    // The label count is taken before looking up the missing value green, so the check after the
    // lookups shows they did not create it.
    const int labels = label.ItemCount();
    EXPECT_TRUE(ItemSet::HavingValue(users, "label", "green").IsEmpty());
    EXPECT_EQ(ItemSet::LackingValue(users, "label", "green"), users);
    EXPECT_EQ(label.ItemCount(), labels); // never creates the value
    EXPECT_TRUE(ThrowsStoreError<TypeNotFoundException>([&] { ItemSet::HavingRelated(users, "nope"); }));
}

TEST_F(StoreSets, FollowsRelationsAndCounts)
{
    Item ann = user["ann"], ben = user["ben"];
    Item f1 = file["f1"], f2 = file["f2"], f3 = file["f3"];
    ann.Relate(f1);
    ann.Relate(f2);
    ben.Relate(f2);
    ben.Relate(f3);
    // Related is the union of partners. CountRelated adds each member's count without removing
    // shared partners: ann has 2 and ben has 2, giving 4 even though f2 is shared.
    EXPECT_EQ(ItemSet::Related(ItemSet{ann, ben}, "file"), (ItemSet{f1, f2, f3}));
    EXPECT_EQ(store.RelatedOfSet(ItemSet{ben}, "file"), (ItemSet{f2, f3}));
    EXPECT_EQ(ItemSet::CountRelated(ItemSet{ann, ben}, "file"), 4);

    // An empty set asks nothing, so neither an undeclared pair nor an
    // unknown name is an error there.
    EXPECT_TRUE(ItemSet::Related(ItemSet(), "no_such_type").IsEmpty());
    EXPECT_EQ(ItemSet::CountRelated(ItemSet(), "room"), 0);
    EXPECT_TRUE(ThrowsStoreError<NotRelatedException>([&] { ItemSet::Related(ItemSet{ann}, "room"); }));
    EXPECT_TRUE(ThrowsStoreError<NotRelatedException>([&] { ItemSet::CountRelated(ItemSet{ann}, "room"); }));
}

TEST_F(StoreSets, CommonRelatedFindsTheJoiningItems)
{
    Item ann = user["ann"], ben = user["ben"];
    Item f1 = file["f1"], f2 = file["f2"];
    Item annF1 = Join(ann, f1);
    Item annF2 = Join(ann, f2);
    Item benF1 = Join(ben, f1);
    Item second = Join(ann, f1);

    // Both ann–f1 entries are found. The First variant returns the earlier one, and a pair with no
    // shared entry (ben and f2) gives a null item.
    EXPECT_EQ(store.CommonRelatedOfPair(ann, f1, "download_entry"), (ItemSet{annF1, second}));
    EXPECT_EQ(store.FirstCommonRelatedOfPair(ann, f1, "download_entry"), annF1);
    EXPECT_EQ(store.FirstCommonRelatedOfPair(ben, f1, "download_entry"), benF1);
    EXPECT_TRUE(store.FirstCommonRelatedOfPair(ben, f2, "download_entry").IsNull());
    EXPECT_EQ(store.CommonRelated(ItemSet{ann}, "download_entry"), (ItemSet{annF1, annF2, second}));
    // An empty set yields an empty result, yet unlike Related the type name is still checked, as
    // the last expectation shows.
    EXPECT_TRUE(store.CommonRelated(ItemSet(), "download_entry").IsEmpty());
    Item lonely = user["lonely"];
    EXPECT_TRUE(store.CommonRelated(ItemSet{ann, lonely}, "download_entry").IsEmpty());
    EXPECT_TRUE(store.FirstCommonRelated(ItemSet{ann, lonely}, "download_entry").IsNull());
    EXPECT_TRUE(ThrowsStoreError<TypeNotFoundException>([&] { store.CommonRelated(ItemSet(), "nope"); }));
}

// Words of an index: three labels shared by thousands of users in patterns
// that interleave, so the large sets' blocks are skipped and searched in every
// way; the common partners must be those a plain test of every user finds.
TEST_F(StoreSets, CommonRelatedOfLargeSetsMatchesAPlainTest)
{
    // Among 6000 users, even holds 3000, third 2000, seventh 858 and rare 7 (0, 999, 1999 … 5999).
    // So {even, third} keeps multiples of 6, which is 1000 users; {third, seventh} keeps multiples
    // of 21, which is 286; all three keep multiples of 42, which is 143. {rare, even} keeps only
    // u0, {rare, seventh} keeps u0 and u5999 (7 × 857), and {seventh, rare, third} keeps only u0.
    Item even = label["even"], third = label["third"], seventh = label["seventh"], rare = label["rare"];
    std::vector<Item> users;
    for (int i = 0; i < 6000; ++i) {
        Item u = user[QString("u%1").arg(i)];
        users.push_back(u);
        if (i % 2 == 0)
            u.Relate(even);
        if (i % 3 == 0)
            u.Relate(third);
        if (i % 7 == 0)
            u.Relate(seventh);
        if (i % 1000 == 999 || i == 0)
            u.Relate(rare);
    }
    // The reference answer keeps a user only when IsRelatedTo holds for every label.
    const auto plain = [&users](const ItemSet& labels) {
        ItemSet found;
        for (const Item& u : users) {
            bool all = true;
            for (const Item& l : labels)
                all = all && u.IsRelatedTo(l);
            if (all)
                found.Insert(u);
        }
        return found;
    };
    const ItemSet cases[] = {
        {even},       {even, third},   {third, seventh},       {even, third, seventh},
        {rare, even}, {rare, seventh}, {seventh, rare, third},
    };
    for (const ItemSet& labels : cases) {
        const ItemSet expected = plain(labels);
        EXPECT_EQ(store.CommonRelated(labels, "user"), expected) << expected.Size();
        // over starts true, so the expectation shows that CommonRelatedAtMost clears it when the
        // limit equals the true count.
        bool over = true;
        EXPECT_EQ(store.CommonRelatedAtMost(labels, "user", expected.Size(), &over), expected);
        EXPECT_FALSE(over);
        // One fewer allowed than there are: nothing, and said so.
        if (expected.Size() > 0) {
            EXPECT_TRUE(store.CommonRelatedAtMost(labels, "user", expected.Size() - 1, &over).IsEmpty());
            EXPECT_TRUE(over) << expected.Size();
        }
    }
}

TEST_F(StoreSets, SortsByNumberText)
{
    // Entries are created as 2, 10, 1, so identity order differs from numeric order; eText holds a
    // non-number and eNone holds no order at all.
    Item e2 = entry.NewItem(), e10 = entry.NewItem(), e1 = entry.NewItem();
    Item eText = entry.NewItem(), eNone = entry.NewItem();
    e2.Relate(order["2"]);
    e10.Relate(order["10"]);
    e1.Relate(order["1"]);
    eText.Relate(order["x"]);
    const ItemSet all = entry.AllItems();
    ASSERT_TRUE(all.Contains(eNone));
    // Ascending, the non-numeric x comes before every number and eNone drops out; descending is
    // the exact reverse.
    EXPECT_EQ(ItemSet::SortedByNumber(all, "order", true), (ItemList{eText, e1, e2, e10}));
    EXPECT_EQ(ItemSet::SortedByNumber(all, "order", false), (ItemList{e10, e2, e1, eText}));

    // As text "10" sorts before "2", and members without the attribute drop out.
    EXPECT_EQ(ItemSet::SortedByText(all, "order", true, true), (ItemList{e1, e10, e2, eText}));
}

TEST_F(StoreSets, SortsByNameWithTiesInIdentityOrder)
{
    Item lower = user["bob"], upper = user["Bob"], alice = user["alice"];
    const ItemSet set{lower, upper, alice};
    // bob is created before Bob. With the last flag false the result is alice, bob, Bob: the two
    // bobs tie and keep identity order, and descending reverses the whole list, ties included.
    // With the flag true, Bob comes before alice and bob.
    EXPECT_EQ(ItemSet::SortedByName(set, true, false), (ItemList{alice, lower, upper}));
    EXPECT_EQ(ItemSet::SortedByName(set, false, false), (ItemList{upper, lower, alice}));
    EXPECT_EQ(ItemSet::SortedByName(set, true, true), (ItemList{upper, alice, lower}));

    // bob gets the non-ASCII label and Bob gets eta; alice has none and is left out of both text
    // sorts.
    lower.Relate(label[QString::fromUtf8("\xc3\x89t\xc3\xa9")]);
    upper.Relate(label["eta"]);
    EXPECT_EQ(ItemSet::SortedByText(set, "label", true, false), (ItemList{upper, lower}));
    EXPECT_EQ(ItemSet::SortedByText(set, "label", false, true), (ItemList{lower, upper}));
}

TEST_F(StoreSets, SetWideChangesSkipWhatHandlersRemoved)
{
    Item a = user["a"], b = user["b"], c = user["c"];
    std::vector<std::string> journal;
    Callback cascade;
    // The handler for a removes b. RemoveItems must still report b exactly once, reach c, and
    // leave no user.
    cascade.onItem = [&](const Item& item) {
        journal.push_back("removed " + item.toStdString());
        if (item == a)
            b.Remove(); // b leaves before the walk reaches it
    };
    user.itemRemovedHandlers.Insert(cascade.ItemHandler());
    ItemSet::RemoveItems(ItemSet{a, b, c});
    EXPECT_EQ(journal, (std::vector<std::string>{"removed a", "removed b", "removed c"}));
    EXPECT_EQ(user.ItemCount(), 0);

    Item x = user["x"], y = user["y"];
    x.Ensure("is_online");
    y.Ensure("is_online");
    ItemSet::ClearRelated(ItemSet{x, y}, "is_online");
    EXPECT_FALSE(x.Has("is_online"));
    EXPECT_FALSE(y.Has("is_online"));

    Item owner = user["owner"];
    Callback dropper;
    Item f1 = file["f1"], f2 = file["f2"], f3 = file["f3"];
    // When the relation of owner to f1 is announced, the handler removes f2. RelateAll then skips
    // f2, so owner ends with f1 and f3 only.
    dropper.onConnection = [&](const ConnectionInfo& info) {
        if (info.second == f1)
            f2.Remove();
    };
    user.relatedHandlers.Insert(dropper.ConnectionHandler());
    owner.RelateAll(ItemSet{f1, f2, f3});
    EXPECT_EQ(owner.Related("file"), (ItemSet{f1, f3}));
}

} // namespace
