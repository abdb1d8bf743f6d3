// Types, items, relations, attributes and the clean-up of the item store.
#include "qtclient/store/tests/store_test_support.h"

#include "qtclient/store/extendedasciitranslator.h"

#include <QString>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using StoreTypes = StoreTest;

// Each case runs one misuse of the API and checks that it throws exactly the named exception type.
// The checks after the loop then confirm that no type, relation or declaration came into being, so
// a throw has to happen before the store is changed.
TEST_F(StoreTypes, ProgrammingErrorsThrowTheirOwnExceptionBeforeChangingAnything)
{
    // bob and yes are made here, outside the throwing calls, so the checks at the end can show
    // that the failed Relate left both without partners.
    Item bob = user["bob"];
    Item yes = globalValue["yes"];

    struct Case {
        const char* what;
        std::function<bool()> throwsExpected;
    };
    // The fixture already declared user to is_online, so relating is_online back to user repeats
    // that pair and throws AlreadyRelatedException. user and global_value were never declared, so
    // lookup, Relate, Ensure, CountRelated and Related on that pair throw NotRelatedException.
    const std::vector<Case> cases = {
        {"duplicate type",
         [&] {
             // "user" exists from the fixture, and a second CreateType with that name throws even
             // though the kind and auto-create flag differ.
             return ThrowsStoreError<TypeAlreadyExistsException>(
                 [&] { store.CreateType("user", TypeKind::Link, false); });
         }},
        {"unknown type",
         [&] { return ThrowsStoreError<TypeNotFoundException>([&] { store.GetType("no_such_type"); }); }},
        {"unknown type by operator[]",
         [&] { return ThrowsStoreError<TypeNotFoundException>([&] { store["no_such_type"]; }); }},
        {"relate declared twice",
         [&] { return ThrowsStoreError<AlreadyRelatedException>([&] { isOnline.Relate(user, 0, 1); }); }},
        {"relation lookup",
         [&] { return ThrowsStoreError<NotRelatedException>([&] { user.GetRelation(globalValue); }); }},
        {"relate undeclared items", [&] { return ThrowsStoreError<NotRelatedException>([&] { bob.Relate(yes); }); }},
        {"ensure undeclared",
         [&] { return ThrowsStoreError<NotRelatedException>([&] { bob.Ensure("global_value"); }); }},
        {"count undeclared",
         [&] { return ThrowsStoreError<NotRelatedException>([&] { bob.CountRelated("global_value"); }); }},
        {"related undeclared",
         [&] { return ThrowsStoreError<NotRelatedException>([&] { bob.Related("global_value"); }); }},
        {"get of unknown type",
         [&] { return ThrowsStoreError<TypeNotFoundException>([&] { bob.Get("no_such_type"); }); }},
        {"has of unknown type",
         [&] { return ThrowsStoreError<TypeNotFoundException>([&] { Item().Has("no_such_type"); }); }},
        {"clear of unknown type",
         [&] { return ThrowsStoreError<TypeNotFoundException>([&] { bob.ClearRelated("no_such_type"); }); }},
        {"relate by unknown name",
         [&] { return ThrowsStoreError<TypeNotFoundException>([&] { user.RelateByName("no_such_type", 1, 0); }); }},
        {"pattern over unknown type",
         [&] { return ThrowsStoreError<TypeNotFoundException>([&] { EventPath::FromType(store, "no_such_type"); }); }},
        {"pattern step to unknown type",
         [&] {
             // The root path is owned by a unique_ptr inside the throwing call, so it is freed
             // when Step throws on the unknown type name.
             return ThrowsStoreError<TypeNotFoundException>([&] {
                 std::unique_ptr<EventPath> root(EventPath::FromType(store, "user"));
                 EventPath::Step(root.get(), "no_such_type", MaskRelated);
             });
         }},
    };
    // On failure the streamed label names the case.
    for (const Case& c : cases)
        EXPECT_TRUE(c.throwsExpected()) << c.what;

    // FindType is the non-throwing lookup: it gives nullptr where GetType and operator[] throw.
    EXPECT_EQ(store.FindType("no_such_type"), nullptr);
    EXPECT_TRUE(bob.HasNoRelations());
    EXPECT_TRUE(yes.HasNoRelations());
    // The fixture called user.Relate(isOnline, 1, 0). Seen from is_online the same declaration
    // reads {0, 1}, so the pair is mirrored for the other type.
    EXPECT_EQ(user.GetRelation(isOnline), (Cardinality{1, 0}));
    EXPECT_EQ(isOnline.GetRelation(user), (Cardinality{0, 1}));
    // Reading needs no declaration.
    EXPECT_TRUE(bob.Get("global_value").IsNull());
    EXPECT_FALSE(bob.Has("global_value"));
}

// user was created with auto-create set and room without it. On user, operator[] makes a missing
// item and announces it. On room it only finds items, and CreateItem is how room gets new ones.
TEST_F(StoreTypes, LookupCreatesOnlyOnAutoCreateTypesAndAnnouncesOnce)
{
    std::vector<std::string> journal;
    Recorder recorder(journal, "added");
    user.itemAddedHandlers.Insert(recorder.ItemHandler());
    room.itemAddedHandlers.Insert(recorder.ItemHandler());

    Item bob = user["bob"];
    // Looking the same name up again through a QString gives the same item and adds no second
    // event, so the journal holds one entry.
    Item again = user[QString("bob")];
    EXPECT_EQ(bob, again);
    EXPECT_EQ(journal, (std::vector<std::string>{"added user:bob"}));

    EXPECT_TRUE(room["lobby"].IsNull());
    EXPECT_TRUE(room.FindItem("lobby").IsNull());
    EXPECT_EQ(room.ItemCount(), 0);
    EXPECT_EQ(Item::FromKey("user", "bob"), bob);
    // FromKey goes through the type name and, like room["lobby"], gives a null item on room.
    EXPECT_TRUE(Item::FromKey("room", "lobby").IsNull());

    Item lobby = room.CreateItem("lobby");
    EXPECT_EQ(room["lobby"], lobby);
    // The second entry is lobby's announcement from CreateItem, because room's added-handlers were
    // also hooked up above.
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(StoreTypes, SingleValuedSideReplacesItsValueUnrelatingFirst)
{
    std::vector<std::string> journal;
    Recorder related(journal, "related");
    Recorder unrelated(journal, "unrelated");
    global.relatedHandlers.Insert(related.ConnectionHandler());
    global.unrelatedHandlers.Insert(unrelated.ConnectionHandler());

    Item setting = global["show_diagnostics"];
    Item other = global["use_upnp"];
    setting.Relate(globalValue["yes"]);
    other.Relate(globalValue["yes"]);
    // The journal is emptied so that only the events from replacing the value are compared.
    journal.clear();

    // global holds one global_value per item, so relating "no" first unrelates "yes". The journal
    // shows the unrelate before the relate.
    setting.Relate(globalValue["no"]);
    EXPECT_EQ(journal, (std::vector<std::string>{"unrelated global:show_diagnostics global_value:yes",
                                                 "related global:show_diagnostics global_value:no"}));
    EXPECT_EQ(Labels(setting.Related("global_value")), (std::vector<std::string>{"global_value:no"}));
    EXPECT_EQ(setting.Get("global_value").toQString(), "no");

    // The shared value stays while anybody holds it, and goes when nobody does.
    EXPECT_EQ(store.CollectGarbage(), 0);
    // other still holds "yes", so the first collection finds nothing to remove.
    EXPECT_FALSE(globalValue.FindItem("yes").IsNull());
    other.Relate(globalValue["no"]);
    // After other moves to "no", the "yes" value has no partner left, and CollectGarbage removes
    // it and reports a count of 1.
    EXPECT_EQ(store.CollectGarbage(), 1);
    EXPECT_TRUE(globalValue.FindItem("yes").IsNull());
    EXPECT_EQ(globalValue["no"].CountRelated("global"), 2);
}

TEST_F(StoreTypes, OneToOneRelationMovesBothPartners)
{
    Type& widget = store.CreateType("widget", TypeKind::Entity, true);
    // With {0, 0} neither side may hold more than one partner, so a relation moves on both ends at
    // once.
    user.Relate(widget, 0, 0);
    Item a = user["a"], b = user["b"];
    Item w1 = widget["1"], w2 = widget["2"];
    a.Relate(w1);
    b.Relate(w2);
    a.Relate(w2); // a drops w1; w2 drops b
    EXPECT_TRUE(a.IsRelatedTo(w2));
    EXPECT_TRUE(w2.IsRelatedTo(a));
    EXPECT_FALSE(a.IsRelatedTo(w1));
    EXPECT_FALSE(w1.IsRelatedTo(a));
    // b lost w2 when a took it and never got w1 back, so b has no widget at all.
    EXPECT_FALSE(b.Has("widget"));
    EXPECT_EQ(w2.CountRelated("user"), 1);
}

TEST_F(StoreTypes, RelatingTwiceIsSilentAndUnrelatingStrangersStillNotifies)
{
    std::vector<std::string> journal;
    Recorder typeA(journal, "global");
    Recorder whole(journal, "store");
    Recorder typeB(journal, "value");
    global.unrelatedHandlers.Insert(typeA.ConnectionHandler());
    store.unrelatedHandlers.Insert(whole.ConnectionHandler());
    globalValue.unrelatedHandlers.Insert(typeB.ConnectionHandler());
    global.relatedHandlers.Insert(typeA.ConnectionHandler());

    Item s = global["s"];
    Item yes = globalValue["yes"];
    EXPECT_EQ(s.Relate(yes), yes);
    journal.clear();
    // Relating a pair that is already related returns the partner and fires no handler, not even
    // the relatedHandlers hooked up on global.
    EXPECT_EQ(s.Relate(yes), yes);
    EXPECT_TRUE(journal.empty());

    Item no = globalValue["no"];
    // Unrelating a pair that was never related still returns the partner and notifies.
    EXPECT_EQ(s.Unrelate(no), no);
    // The order is the first item's type, then the store, then the partner's type. The partner's
    // type gets the pair reversed, with its own item first.
    EXPECT_EQ(journal, (std::vector<std::string>{"global global:s global_value:no", "store global:s global_value:no",
                                                 "value global_value:no global:s"}));
    EXPECT_TRUE(s.IsRelatedTo(yes));
}

TEST_F(StoreTypes, NumberedItemsSkipNamesInUse)
{
    Type& entry = store.CreateType("download_entry", TypeKind::Entity, false);
    entry.CreateItem(1);
    entry.CreateItem(2);
    entry.CreateItem(4);
    // The counter skips names in use: 1 and 2 exist, so it gives 3, then skips 4 and gives 5.
    EXPECT_EQ(entry.NewItem().toStdString(), "3");
    EXPECT_EQ(entry.NewItem().toStdString(), "5");
    entry.FindItem(5).Remove();
    EXPECT_EQ(entry.NewItem().toStdString(), "6"); // the counter never goes back
    // FirstItem gives the earliest made item, "1", even after others were removed.
    EXPECT_EQ(entry.FirstItem().toStdString(), "1");

    // Names made after numbered ones, and names that only look like numbers.
    entry.CreateItem(8);
    // "09", "+10" and "11 " are names of their own and do not block the numbers 9, 10 and 11,
    // while 8 and 12 do.
    entry.CreateItem("09");
    entry.CreateItem("+10");
    entry.CreateItem("11 ");
    entry.CreateItem(12);
    std::vector<std::string> numbered;
    for (int i = 0; i < 6; ++i)
        numbered.push_back(entry.NewItem().toStdString());
    // The counter was past 6. 7 is free, 8 is taken, 9 to 11 are free, 12 is taken, and then come
    // 13 and 14.
    EXPECT_EQ(numbered, (std::vector<std::string>{"7", "9", "10", "11", "13", "14"}));
    entry.CreateItem("99999999999999999999"); // beyond 64 bits: every number is looked up from now on
    // Even with a name too large for 64 bits present, the next free number is still issued.
    EXPECT_EQ(entry.NewItem().toStdString(), "15");
}

TEST_F(StoreTypes, EnsureFollowsTheDeclaredCardinality)
{
    Type& log = store.CreateType("item_log", TypeKind::Entity, false);
    Type& address = store.CreateType("user_address", TypeKind::Value, true);
    Type& node = store.CreateType("track_user_node", TypeKind::Link, false);
    user.Relate(log, 0, 1);     // a user holds many records
    user.Relate(address, 1, 0); // one value, shared
    user.Relate(node, 0, 0);    // one each, not shared
    Item bob = user["bob"], eve = user["eve"];

    // On the side where a user holds many records, each Ensure makes a fresh item, so two calls
    // give two records.
    Item r1 = bob.Ensure("item_log");
    Item r2 = bob.Ensure("item_log");
    EXPECT_NE(r1, r2);
    EXPECT_EQ(bob.CountRelated("item_log"), 2);

    // Shared single-valued side: the flag type's one item serves everybody.
    Item online = bob.Ensure("is_online");
    // is_online had no item yet, so Ensure made one and named it with the first number, "1".
    EXPECT_EQ(online.toStdString(), "1");
    // The shared single-valued side hands out the same flag item to every owner, so is_online
    // still has one item.
    EXPECT_EQ(eve.Ensure("is_online"), online);
    EXPECT_EQ(bob.Ensure("is_online"), online);
    EXPECT_EQ(isOnline.ItemCount(), 1);
    Item addr = address["10.0.0.1"];
    bob.Relate(addr);
    // When bob already has a partner of that type, Ensure returns it instead of making or picking
    // another.
    EXPECT_EQ(bob.Ensure("user_address"), addr);

    Item n1 = bob.Ensure("track_user_node");
    // On the {0, 0} side each owner gets its own item. A second Ensure on bob then returns the
    // partner bob already has.
    Item n2 = eve.Ensure("track_user_node");
    EXPECT_NE(n1, n2);
    EXPECT_EQ(bob.Ensure("track_user_node"), n1);

    // ClearRelated drops only bob's relation. The shared flag item stays and remains related to
    // eve.
    bob.ClearRelated("is_online");
    EXPECT_FALSE(bob.Has("is_online"));
    EXPECT_TRUE(eve.Has("is_online"));
    Item().ClearRelated("is_online"); // a null handle does nothing
}

TEST_F(StoreTypes, RemoveAnnouncesWhileAttributesAreReadableThenUnrelates)
{
    std::vector<std::string> journal;
    Callback removed;
    removed.onItem = [&](const Item& item) {
        // Has still answers yes here, so the type's removed-handlers run before any relation is
        // taken apart.
        journal.push_back("removed " + Label(item) + " online=" + (item.Has("is_online") ? "yes" : "no"));
    };
    Recorder unrelated(journal, "unrelated");
    Recorder wholeRemoved(journal, "store-removed");
    user.itemRemovedHandlers.Insert(removed.ItemHandler());
    store.itemRemovedHandlers.Insert(wholeRemoved.ItemHandler());
    user.unrelatedHandlers.Insert(unrelated.ConnectionHandler());

    Item bob = user["bob"];
    bob.Ensure("is_online");
    bob.Remove();
    // The order is the type's removed-handlers, then the store's, and only then the unrelate
    // events for each partner.
    EXPECT_EQ(journal, (std::vector<std::string>{"removed user:bob online=yes", "store-removed user:bob",
                                                 "unrelated user:bob is_online:1"}));
    EXPECT_TRUE(user.FindItem("bob").IsNull());
    // Remove does not take the partner value with it. The flag item stays, just unrelated, until a
    // garbage collection.
    EXPECT_TRUE(isOnline.FirstItem().HasNoRelations());
    // Removing through a null handle returns without throwing.
    Item().Remove();
}

TEST_F(StoreTypes, RemovalStartedOnceEvenWhenHandlersRemoveAgain)
{
    int announced = 0;
    Callback again;
    again.onItem = [&](const Item& item) {
        ++announced;
        item.Remove(); // already being removed: ignored
        // Removing everything from inside the handler takes out a and c, and their own
        // announcements re-enter this handler. b is not announced again, so the count is 3: b, a,
        // c.
        user.RemoveAllItems();
    };
    user.itemRemovedHandlers.Insert(again.ItemHandler());
    for (const char* name : {"a", "b", "c"})
        user[name].Ensure("is_online");
    user["b"].Remove();
    EXPECT_EQ(announced, 3);
    EXPECT_EQ(user.ItemCount(), 0);
    EXPECT_TRUE(isOnline.FirstItem().HasNoRelations());
}

TEST_F(StoreTypes, RelationsMadeWithADyingItemDoNotOutliveIt)
{
    Callback clingy;
    Item carol = user["carol"];
    user.unrelatedHandlers.Insert(clingy.ConnectionHandler());
    clingy.onConnection = [&](const ConnectionInfo& c) {
        // The relation is made only for an item that is no longer alive. The check below shows
        // that it is dropped with the rest.
        if (!c.first.IsAlive())
            c.first.Relate(isOnline.FirstItem());
    };
    carol.Ensure("is_online");
    carol.Remove();
    // The flag item must not keep a partner that no longer exists.
    EXPECT_TRUE(isOnline.FirstItem().HasNoRelations());
}

TEST_F(StoreTypes, CollectGarbageKeepsWhatEntitiesReach)
{
    Type& link = store.CreateType("room_members", TypeKind::Link, false);
    Type& nested = store.CreateType("nested_value", TypeKind::Value, true);
    Type& lonelyLink = store.CreateType("orphan_link", TypeKind::Link, false);
    room.Relate(link, 0, 1);
    link.Relate(isOnline, 1, 0);
    isOnline.Relate(nested, 1, 0);
    lonelyLink.Relate(nested, 1, 0);

    Item lobby = room.CreateItem("lobby");
    Item members = lobby.Ensure("room_members");
    // The declared chain is room to room_members, room_members to is_online, and is_online to
    // nested_value. orphan_link relates only to nested_value.
    Item flag = members.Ensure("is_online"); // reached through a link: kept
    Item deep = flag.Ensure("nested_value"); // reached only through a value: goes
    Item orphan = lonelyLink.NewItem();      // nothing reaches it: goes
    Item orphanValue = orphan.Ensure("nested_value");
    Item alone = room.CreateItem("empty"); // an entity stays even unrelated

    std::vector<std::string> journal;
    Recorder removed(journal, "removed");
    store.itemRemovedHandlers.Insert(removed.ItemHandler());

    // Two items go: the orphan link and the one nested_value item. Each is announced to the
    // store's removed-handlers, which gives the two journal entries.
    EXPECT_EQ(store.CollectGarbage(), 2);
    EXPECT_TRUE(lonelyLink.FindItem("1").IsNull());
    EXPECT_TRUE(nested.FindItem("1").IsNull());
    EXPECT_EQ(journal.size(), 2u);
    EXPECT_EQ(room.FindItem("empty"), alone);
    EXPECT_EQ(link.FindItem("1"), members);
    EXPECT_EQ(isOnline.FindItem("1"), flag);
    EXPECT_FALSE(flag.Has("nested_value"));
    // A second pass removes nothing, so one pass already took everything unreachable.
    EXPECT_EQ(store.CollectGarbage(), 0);
    EXPECT_EQ(deep, orphanValue); // one shared value item, reached by neither path
}

TEST_F(StoreTypes, NameConversions)
{
    Type& n = store.CreateType("numbers", TypeKind::Value, true);
    struct Case {
        const char* name;
        int asInt;
        unsigned asUInt;
        qint64 asLongLong;
    };
    // A conversion gives 0 unless the whole name is a number in the target range. "-5" gives 0 as
    // unsigned, "12abc" and "" give 0 everywhere, "4294967295" fits unsigned and 64 bits but not
    // int, and "-9000000000" fits only in 64 bits.
    const Case cases[] = {
        {"12", 12, 12u, 12},
        {"-5", -5, 0u, -5},
        {"abc", 0, 0u, 0},
        {"12abc", 0, 0u, 0},
        {"", 0, 0u, 0},
        {"4294967295", 0, 4294967295u, 4294967295LL},
        {"-9000000000", 0, 0u, -9000000000LL},
    };
    for (const Case& c : cases) {
        Item item = n[c.name];
        EXPECT_EQ(item.toInt(), c.asInt) << c.name;
        EXPECT_EQ(item.toUInt(), c.asUInt) << c.name;
        EXPECT_EQ(item.toLongLong(), c.asLongLong) << c.name;
        // Converting leaves the name's text unchanged.
        EXPECT_EQ(item.toStdString(), c.name);
    }
    // A default-constructed Item is null, and every conversion on it gives zero, nullptr or empty
    // text.
    Item null;
    EXPECT_EQ(null.toInt(), 0);
    EXPECT_EQ(null.toUInt(), 0u);
    EXPECT_EQ(null.toLongLong(), 0);
    EXPECT_EQ(null.toPointer(), nullptr);
    EXPECT_TRUE(null.toQString().isEmpty());
    EXPECT_TRUE(null.toStdString().empty());
}

TEST_F(StoreTypes, AddressKeysKeepAllSixtyFourBits)
{
    Type& socket = store.CreateType("peer_socket", TypeKind::Entity, true);
    int local = 0;
    // The three addresses are a stack address, a fixed wide address and the all-ones pointer,
    // which checks that the top bits survive the round trip.
    void* addresses[] = {&local, reinterpret_cast<void*>(std::uintptr_t(0x7ffd12345678ull)),
                         reinterpret_cast<void*>(~std::uintptr_t(0))};
    for (void* address : addresses) {
        Item item = socket[ItemKey::FromPointer(address)];
        EXPECT_EQ(item.toPointer(), address);
        // Building the key with the ItemKey constructor finds the same item as FromPointer, so
        // both give the same key.
        EXPECT_EQ(socket.FindItem(ItemKey(address)), item);
    }
    EXPECT_EQ(socket[ItemKey::FromPointer(&local)].toPointer<int>(), &local);
    // The key text of a pointer is its address as an unsigned decimal number, here the largest
    // 64-bit value.
    EXPECT_EQ(ItemKey::FromPointer(reinterpret_cast<void*>(~std::uintptr_t(0))).bytes(),
              QByteArray("18446744073709551615"));
}

TEST(StoreItemKey, EachSourceGivesItsText)
{
    // A QString key ends at an embedded NUL and gives "ab". The std::string and QByteArray sources
    // keep the NUL through their explicit lengths.
    const QString withNul = QString("ab") + QChar(0) + "cd";
    struct Case {
        ItemKey key;
        QByteArray bytes;
    };
    const Case cases[] = {
        {ItemKey(withNul), "ab"},
        {ItemKey(QString::fromUtf8("\xc3\xa9t\xc3\xa9")), "\xc3\xa9t\xc3\xa9"},
        {ItemKey(QByteArray("raw\xff", 4)), QByteArray("raw\xff", 4)},
        {ItemKey(std::string("x\0y", 3)), QByteArray("x\0y", 3)},
        {ItemKey("plain"), "plain"},
        {ItemKey(static_cast<const char*>(nullptr)), ""},
        {ItemKey(-42), "-42"},
        {ItemKey(42u), "42"},
        {ItemKey::FromInt64(-9000000000LL), "-9000000000"},
        {ItemKey(qint64(9000000000LL)), "9000000000"},
        {ItemKey(quint64(18000000000000000000ull)), "18000000000000000000"},
        {ItemKey(0), "0"},
        {ItemKey::FromInt64(std::numeric_limits<qint64>::min()), "-9223372036854775808"},
        {ItemKey(std::numeric_limits<quint64>::max()), "18446744073709551615"},
        {ItemKey(std::numeric_limits<int>::min()), "-2147483648"},
    };
    // Signed, unsigned and 64-bit integers become decimal text, including both extremes. FromInt64
    // is the route for signed 64-bit values, and a null const char* gives empty text.
    for (const Case& c : cases)
        EXPECT_EQ(c.key.bytes(), c.bytes) << c.bytes.toStdString();
}

// A key made from text holds the text's UTF-8 bytes in an array of their
// own size, whatever characters it has: the store keeps that array for the
// item's life.
TEST(StoreItemKey, TextKeysHoldNoSpareRoom)
{
    // The texts are a null string, an empty one, plain ASCII, mixed UTF-8 with a four-byte
    // character, and code points on either side of the one-byte to two-byte boundary.
    const QString texts[] = {
        QString(),
        QString(""),
        QStringLiteral("Some Artist - Some Song Title 01.mp3"),
        QString::fromUtf8("Caf\xc3\xa9 del Mar \xe2\x80\x93 \xf0\x9f\x8e\xb5.flac"),
        QString(QChar(0x7f)) + QChar(0x80) + QChar(0xff) + QChar(0x100),
    };
    for (const QString& text : texts) {
        const QByteArray bytes = ItemKey::Utf8Bytes(text);
        EXPECT_EQ(bytes, text.toUtf8()) << text.toStdString();
        // A null text gives null bytes, while an empty but non-null text stays non-null.
        EXPECT_EQ(bytes.isNull(), text.isNull());
        // At most one byte of capacity beyond the size is allowed.
        EXPECT_LE(bytes.capacity(), bytes.size() + 1) << text.toStdString();
        EXPECT_EQ(ItemKey(text).bytes(), bytes);
    }
}

TEST_F(StoreTypes, TypeRelatedToItselfKeepsTheSecondPair)
{
    Type& folder = store.CreateType("folder", TypeKind::Entity, true);
    folder.Relate(folder, 1, 0);
    // Declaring folder with itself sets both ends of one pair. The mirrored reading, {0, 1}, is
    // what remains.
    EXPECT_EQ(folder.GetRelation(folder), (Cardinality{0, 1}));
    Item parent = folder["a"], child = folder["a/b"];
    child.Relate(parent);
    EXPECT_TRUE(parent.IsRelatedTo(child));
    EXPECT_TRUE(child.IsRelatedTo(parent));
    // Both ends of the parent-child relation belong to folder items, so the type counts 2.
    EXPECT_EQ(folder.RelationCount(), 2);
    child.Remove();
    EXPECT_TRUE(parent.HasNoRelations());
}

TEST_F(StoreTypes, SharedValueWithManyOwnersStaysOrderedAndSearchable)
{
    // Enough owners to spread the value's partner set over several blocks,
    // related out of identity order.
    const int count = 2003;
    Item yes = globalValue["yes"];
    std::vector<Item> owners;
    for (int i = 0; i < count; ++i)
        owners.push_back(global[QString("setting_%1").arg(i)]);
    // 2003 is prime and 7919 is not a multiple of it, so k * 7919 % 2003 visits every index
    // exactly once, in scrambled order.
    for (int k = 0; k < count; ++k)
        owners[size_t((k * 7919) % count)].Relate(yes);
    EXPECT_EQ(yes.CountRelated("global"), count);
    // Related lists partners in the order they were made, not the order in which they were
    // related, and Get gives the first of them.
    EXPECT_EQ(yes.Related("global").ToVector(), owners);
    EXPECT_EQ(yes.Get("global"), owners.front());

    // Unrelating the even indices leaves the odd ones. owners[1] becomes the first remaining
    // partner.
    for (int i = 0; i < count; i += 2)
        owners[size_t(i)].Unrelate(yes);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(yes.IsRelatedTo(owners[size_t(i)]), i % 2 == 1) << i;
    EXPECT_EQ(yes.Get("global"), owners[1]);
    // This removes the odd owners from 1 to 1995, leaving 1997, 1999 and 2001 related to "yes".
    for (int i = 1; i < count - 6; i += 2)
        owners[size_t(i)].Remove();
    EXPECT_EQ(Labels(yes.Related("global")),
              (std::vector<std::string>{"global:setting_1997", "global:setting_1999", "global:setting_2001"}));
    EXPECT_EQ(global.RelationCount(), 3);
    // owners[1997] holds a single value, so moving it to "no" leaves two owners on "yes".
    owners[1997].Relate(globalValue["no"]);
    EXPECT_EQ(yes.CountRelated("global"), 2);
}

TEST_F(StoreTypes, GetAllRelatedAndRelationsForBrowsers)
{
    Item bob = user["bob"];
    bob.Ensure("is_online");
    Type& address = store.CreateType("user_address", TypeKind::Value, true);
    user.Relate(address, 1, 0);
    bob.Relate(address["1.2.3.4"]);
    RelatedMap all;
    bob.GetAllRelated(all);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all.begin()->first, &isOnline); // types in creation order
    EXPECT_EQ(Labels(all[&address]), (std::vector<std::string>{"user_address:1.2.3.4"}));

    const RelationMap relations = user.GetRelations();
    ASSERT_EQ(relations.size(), 2u);
    EXPECT_EQ(relations.at(&address), (Cardinality{1, 0}));
    EXPECT_TRUE(user.HasRelation(address));
    EXPECT_FALSE(user.HasRelation(room));
    // The six types are the fixture's five plus user_address.
    EXPECT_EQ(store.GetTypes().keys().size(), 6);
    // FromKeyAttribute finds user "bob" and returns his user_address partner.
    EXPECT_EQ(Item::FromKeyAttribute("user", "bob", "user_address").toStdString(), "1.2.3.4");
}

TEST_F(StoreTypes, ItemNamesDecodeThroughTheCodePage)
{
    ExtendedAsciiTranslator translator(store);
    Type& text = store.CreateType("text", TypeKind::Value, true);
    Item latin = text[QByteArray("caf\xe9")];
    EXPECT_EQ(latin.toQString(), QString::fromUtf8("caf\xc3\xa9"));
    // The same stored bytes read as a different character once the code page changes, so names are
    // decoded when read.
    translator.SetCodePage("windows-1251");
    EXPECT_EQ(latin.toQString(), QString::fromUtf8("caf\xd0\xb9"));
    // A QString key is stored as UTF-8 and reads back unchanged under the new code page.
    EXPECT_EQ(text[QString::fromUtf8("caf\xc3\xa9")].toQString(), QString::fromUtf8("caf\xc3\xa9"));
}

} // namespace

namespace {

TEST_F(StoreTypes, NameLookupSurvivesManyRemovalsAndReuse)
{
    Type& peer = store.CreateType("peer", TypeKind::Entity, false);
    const int count = 5000;
    for (int i = 0; i < count; ++i)
        peer.CreateItem(QString("p%1").arg(i));
    // Since 7919 is not a multiple of 3, the first test matches exactly the multiples of 3.
    // Together with i % 10 == 7, this removes p0 but keeps p1.
    auto removed = [](int i) { return (i * 7919) % 3 == 0 || i % 10 == 7; };
    for (int i = 0; i < count; ++i)
        if (removed(i))
            peer.FindItem(QString("p%1").arg(i)).Remove();
    int alive = 0;
    for (int i = 0; i < count; ++i) {
        const Item item = peer.FindItem(QString("p%1").arg(i));
        EXPECT_EQ(item.IsNull(), removed(i)) << i;
        if (!item.IsNull()) {
            EXPECT_EQ(item.toStdString(), "p" + std::to_string(i));
            ++alive;
        }
    }
    EXPECT_EQ(peer.ItemCount(), alive);
    // ItemCount and the AllItems set must agree after the removals.
    EXPECT_EQ(peer.AllItems().Size(), alive);
    // Names come back as new items, after every survivor in identity order.
    for (int i = 0; i < count; ++i)
        if (removed(i))
            peer.CreateItem(QString("p%1").arg(i));
    EXPECT_EQ(peer.ItemCount(), count);
    // p0 was removed and made again after every survivor, so p1 now comes first.
    EXPECT_EQ(peer.AllItems().First().toStdString(), "p1");
    EXPECT_EQ(Label(peer.FindItem("p0")), "peer:p0");
}

} // namespace
