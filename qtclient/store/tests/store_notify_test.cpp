// Change notification: listener order, re-entrant handlers, disabling and
// deferred release, and path subscriptions.
#include "qtclient/store/tests/store_test_support.h"

#include <memory>

namespace {

using StoreNotify = StoreTest;

// A subscriber that deletes itself from inside its own handler, as a window
// closing on a store event does.
class SelfDeleting : public DataHandler {
public:
    // An optional hook that runs before the object deletes itself, letting a test act inside the
    // handler while the object still exists.
    std::function<void(const Item&)> before;
    void OnItem(const Item& item)
    {
        if (before)
            before(item);
        // The object is gone when this returns, so the store must not call back into it; the tests
        // check that the pass still goes on.
        delete this;
    }
    EventHandler<SelfDeleting, Item>* ItemHandler()
    {
        // Returns a new handler bound to this object. The caller hands it to a handler list or a
        // subscription, and the store frees it later, as the deletion probes in other tests show.
        return new EventHandler<SelfDeleting, Item>(this, &SelfDeleting::OnItem);
    }
};

TEST_F(StoreNotify, RelateNotifiesTypeStoreTypeThenSubscriptions)
{
    std::vector<std::string> journal;
    Recorder a(journal, "global-type");
    Recorder s(journal, "store");
    Recorder b(journal, "value-type");
    Recorder path(journal, "path");
    global.relatedHandlers.Insert(a.ConnectionHandler());
    store.relatedHandlers.Insert(s.ConnectionHandler());
    globalValue.relatedHandlers.Insert(b.ConnectionHandler());
    // The pattern is rooted at the global type, with one step to global_value that fires when that
    // attribute is related.
    EventPath* root = EventPath::FromType(store, "global");
    EventPath::Step(root, "global_value", MaskRelatedOnly);
    store.Subscribe(root, path.ItemHandler());

    // The journal shows the order of delivery. The global type's handlers run first, then the
    // store's, then the partner type's with the pair reversed, and last the path subscription,
    // which receives only the root item.
    global["k"].Relate(globalValue["v"]);
    EXPECT_EQ(journal, (std::vector<std::string>{"global-type global:k global_value:v", "store global:k global_value:v",
                                                 "value-type global_value:v global:k", "path global:k"}));
}

TEST_F(StoreNotify, CreationAndRemovalNotifyTypeThenStore)
{
    std::vector<std::string> journal;
    Recorder typeAdded(journal, "type-added");
    Recorder storeAdded(journal, "store-added");
    Recorder typeRemoved(journal, "type-removed");
    Recorder storeRemoved(journal, "store-removed");
    user.itemAddedHandlers.Insert(typeAdded.ItemHandler());
    store.itemAddedHandlers.Insert(storeAdded.ItemHandler());
    user.itemRemovedHandlers.Insert(typeRemoved.ItemHandler());
    store.itemRemovedHandlers.Insert(storeRemoved.ItemHandler());
    // Indexing creates u and Remove deletes it, so both added and removed fire, each reaching the
    // type before the store.
    user["u"].Remove();
    EXPECT_EQ(journal, (std::vector<std::string>{"type-added user:u", "store-added user:u", "type-removed user:u",
                                                 "store-removed user:u"}));

    // Probes count calls and note when their handler is deleted; the handlers are bound to owner,
    // which outlives them here.
    auto typesAdded = std::make_shared<Probe>();
    auto typesRelated = std::make_shared<Probe>();
    Callback owner;
    store.typeAddedHandlers.Insert(new ProbeHandler<Type*>(&owner, typesAdded));
    store.typesRelatedHandlers.Insert(new ProbeHandler<TypeRelationInfo>(&owner, typesRelated));
    // Creating a type fires typeAdded once, and relating two types fires typesRelated once.
    Type& t = store.CreateType("late", TypeKind::Link, false);
    t.Relate(user, 1, 1);
    EXPECT_EQ(typesAdded->calls, 1);
    EXPECT_EQ(typesRelated->calls, 1);
}

TEST_F(StoreNotify, HandlersMayChangeTheStoreBeforeTheOuterPassGoesOn)
{
    std::vector<std::string> journal;
    Callback tagger;
    tagger.onItem = [&](const Item& item) {
        journal.push_back("added " + item.toStdString());
        // An item-added handler sees the item without attributes and gives it one.
        EXPECT_TRUE(item.HasNoRelations());
        // This Ensure runs inside the added pass, so its related event is delivered at once,
        // before the second added handler runs, as the journal order shows.
        item.Ensure("is_online");
    };
    Recorder second(journal, "second");
    Recorder related(journal, "related");
    user.itemAddedHandlers.Insert(tagger.ItemHandler());
    user.itemAddedHandlers.Insert(second.ItemHandler());
    user.relatedHandlers.Insert(related.ConnectionHandler());

    Item bob = user["bob"];
    EXPECT_TRUE(bob.Has("is_online"));
    EXPECT_EQ(journal, (std::vector<std::string>{"added bob", "related user:bob is_online:1", "second user:bob"}));
}

TEST_F(StoreNotify, ReplacementNotifiesInTheMiddleOfTheChange)
{
    // While the old partner is dropped, the new item already holds nothing
    // and the single-valued owner holds nothing of that type.
    Item setting = global["s"];
    Item oldValue = globalValue["old"];
    Item newValue = globalValue["new"];
    // This is the starting pair that relating setting to newValue below must replace.
    setting.Relate(oldValue);
    bool checked = false;
    Callback watcher;
    // The check runs during the unrelate of the old value, before either half of the new pairing
    // is stored.
    watcher.onConnection = [&](const ConnectionInfo& c) {
        checked = true;
        EXPECT_EQ(c.first, setting);
        EXPECT_EQ(c.second, oldValue);
        EXPECT_FALSE(setting.IsRelatedTo(newValue));
        EXPECT_FALSE(newValue.IsRelatedTo(setting));
    };
    global.unrelatedHandlers.Insert(watcher.ConnectionHandler());
    setting.Relate(newValue);
    // checked proves that the unrelate handler actually ran.
    EXPECT_TRUE(checked);
}

TEST_F(StoreNotify, RelatingAgainWhileTheOtherHalfIsMissingStaysSilent)
{
    // One to one: relating a to w2 first adds w2 to a, then takes w2 from b.
    // A handler of that unrelate relates a and w2 again while only a's half
    // exists: the pair already counts as related, so nothing is announced
    // twice and both halves end up in place.
    Type& widget = store.CreateType("widget", TypeKind::Entity, true);
    // b starts out holding w2, so relating a to w2 must take it from b.
    user.Relate(widget, 0, 0);
    Item a = user["a"], b = user["b"];
    Item w2 = widget["2"];
    b.Relate(w2);
    std::vector<std::string> journal;
    Recorder related(journal, "related");
    user.relatedHandlers.Insert(related.ConnectionHandler());
    Callback again;
    // This matches the event as seen from widget's side, the pair (w2, b), which is what widget's
    // unrelate list receives.
    again.onConnection = [&](const ConnectionInfo& c) {
        if (c.first == w2 && c.second == b)
            a.Relate(w2);
    };
    widget.unrelatedHandlers.Insert(again.ConnectionHandler());

    a.Relate(w2);
    // A single related event appears despite the nested Relate, and w2 ends with exactly one user,
    // a.
    EXPECT_EQ(journal, (std::vector<std::string>{"related user:a widget:2"}));
    EXPECT_TRUE(a.IsRelatedTo(w2));
    EXPECT_TRUE(w2.IsRelatedTo(a));
    EXPECT_FALSE(w2.IsRelatedTo(b));
    EXPECT_EQ(w2.CountRelated("user"), 1);
}

TEST_F(StoreNotify, SubscriberDestroyedDuringNotificationIsReleasedAfterThePass)
{
    // Each probe is shared with its handler, so it outlives the handler and can report the
    // handler's deletion.
    auto earlyProbe = std::make_shared<Probe>();
    auto lateProbe = std::make_shared<Probe>();
    auto thirdProbe = std::make_shared<Probe>();
    auto early = std::make_unique<Callback>();
    auto late = std::make_unique<Callback>();
    Callback third;
    Callback killer;
    int kills = 0;
    killer.onItem = [&](const Item&) {
        ++kills;
        early.reset(); // its handler already ran in this pass
        late.reset();  // its handler comes later in this pass: must not run
        // A nested pass meets the same disabled handlers first.
        global["nested"];
        EXPECT_FALSE(earlyProbe->deleted);
        EXPECT_FALSE(lateProbe->deleted);
    };
    // Handlers run in insertion order: early, killer, late, third.
    global.itemAddedHandlers.Insert(new ProbeHandler<Item>(early.get(), earlyProbe));
    global.itemAddedHandlers.Insert(killer.ItemHandler());
    global.itemAddedHandlers.Insert(new ProbeHandler<Item>(late.get(), lateProbe));
    global.itemAddedHandlers.Insert(new ProbeHandler<Item>(&third, thirdProbe));

    // The outer pass creates first, and killer's nested pass creates nested, so third runs twice,
    // with the nested item first.
    global["first"];
    EXPECT_EQ(earlyProbe->calls, 1);
    EXPECT_EQ(lateProbe->calls, 0);
    EXPECT_EQ(thirdProbe->calls, 2); // the nested item and the first one
    // Once the outer pass ends, both disabled handlers are deleted and dropped from the list,
    // leaving two.
    EXPECT_TRUE(earlyProbe->deleted);
    EXPECT_TRUE(lateProbe->deleted);
    EXPECT_FALSE(thirdProbe->deleted);
    EXPECT_EQ(global.itemAddedHandlers.Size(), 2); // the killer's and the third's
}

TEST_F(StoreNotify, HandlerDestroyingItsOwnSubscriberAndAddingHandlers)
{
    auto added = std::make_shared<Probe>();
    // This is heap-allocated because it deletes itself in its handler.
    SelfDeleting* selfish = new SelfDeleting;
    Callback other;
    selfish->before = [&](const Item&) {
        // Registered during the pass: only the next change calls it.
        user.itemAddedHandlers.Insert(new ProbeHandler<Item>(&other, added));
    };
    user.itemAddedHandlers.Insert(selfish->ItemHandler());
    // During this pass selfish registers a new handler and deletes itself; the new handler is not
    // called for one.
    user["one"];
    EXPECT_EQ(added->calls, 0);
    user["two"];
    EXPECT_EQ(added->calls, 1);
    // Only the handler added during the first pass remains, because selfish's handler was released
    // once its owner was gone.
    EXPECT_EQ(user.itemAddedHandlers.Size(), 1);
}

TEST_F(StoreNotify, HandlersOfLiveSubscribersGoWithTheStore)
{
    // The store may end before its subscribers: it frees their handlers, live
    // as they are, and the subscribers must not touch them afterwards.
    auto subscriber = std::make_unique<Callback>();
    auto typeProbe = std::make_shared<Probe>();
    auto pathProbe = std::make_shared<Probe>();
    {
        ScopedDataStore local;
        Type& t = local.CreateType("t", TypeKind::Entity, true);
        // t may relate to itself, so the pattern below can step from t to t.
        t.Relate(t, 1, 1);
        t.itemAddedHandlers.Insert(new ProbeHandler<Item>(subscriber.get(), typeProbe));
        EventPath* root = EventPath::FromType(local, "t");
        EventPath::Step(root, "t", MaskRelated);
        local.Subscribe(root, new ProbeHandler<Item>(subscriber.get(), pathProbe));
        // Indexing creates a and b, giving two added events, and relating them reaches the path
        // subscription.
        t["a"].Relate(t["b"]);
        EXPECT_EQ(typeProbe->calls, 2);
        EXPECT_GT(pathProbe->calls, 0);
        EXPECT_FALSE(typeProbe->deleted);
        EXPECT_FALSE(pathProbe->deleted);
    }
    // Leaving the scope destroyed the store and, with it, both handlers, while the subscriber
    // still lived.
    EXPECT_TRUE(typeProbe->deleted);
    EXPECT_TRUE(pathProbe->deleted);
    // Destroying the subscriber afterwards must not touch the freed handlers.
    subscriber.reset();
}

class Subscriptions : public StoreTest {
protected:
    // Adds three value types that a user may hold, which serve as pattern steps alongside
    // is_online.
    Subscriptions()
        : speed(store.CreateType("average_download_speed", TypeKind::Value, true)),
          files(store.CreateType("shared_file_count", TypeKind::Value, true)),
          inList(store.CreateType("in_user_list", TypeKind::Value, true))
    {
        user.Relate(speed, 1, 0);
        user.Relate(files, 1, 0);
        user.Relate(inList, 1, 0);
    }

    // Subscribes the recorder to a pattern root over `user` with the steps given.
    void SubscribeUser(Recorder& recorder, const std::vector<std::pair<const char*, EventMask>>& steps)
    {
        // Every step hangs directly from the root, so all of them test the same user.
        EventPath* root = EventPath::FromType(store, "user");
        for (const auto& step : steps)
            EventPath::Step(root, step.first, step.second);
        store.Subscribe(root, recorder.ItemHandler());
    }

    Type& speed;
    Type& files;
    Type& inList;
    std::vector<std::string> journal;
};

TEST_F(Subscriptions, AttributeSetFiresOncePerChange)
{
    Recorder online(journal, "online");
    Recorder offline(journal, "offline");
    SubscribeUser(online, {{"is_online", MaskRelatedOnly}});
    SubscribeUser(offline, {{"is_online", MaskUnrelatedOnly}});
    Item bob = user["bob"];
    // The second Ensure and the Relate to the existing is_online item change nothing, so online
    // fires only once; ClearRelated then fires offline.
    bob.Ensure("is_online");
    bob.Ensure("is_online");
    bob.Relate(isOnline.FirstItem()); // already related: nothing
    bob.ClearRelated("is_online");
    EXPECT_EQ(journal, (std::vector<std::string>{"online user:bob", "offline user:bob"}));
    journal.clear();
    // Unrelating what was never related still dispatches.
    user["eve"].Unrelate(isOnline.FirstItem());
    EXPECT_EQ(journal, (std::vector<std::string>{"offline user:eve"}));
}

TEST_F(Subscriptions, StepMasksAsConditions)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, EventMask>> steps;
        std::function<void(Item)> prepare;
        std::function<void(Item)> change;
        bool fires;
    };
    // In the first two cases, relating the speed fires only while the file count is already
    // present. Two MaskRelatedOnly steps never fire together. MaskPresent and MaskAbsent steps
    // never fire by themselves and act only as conditions on the step that changed. A lone
    // MaskUnrelated step fires on unrelate and not on relate.
    const std::vector<Case> cases = {
        {"mask 0 with the other attribute present",
         {{"average_download_speed", MaskRelated}, {"shared_file_count", MaskRelated}},
         [](Item u) { u.Relate(Item::FromKey("shared_file_count", 7)); },
         [](Item u) { u.Relate(Item::FromKey("average_download_speed", 100)); },
         true},
        {"mask 0 with the other attribute absent",
         {{"average_download_speed", MaskRelated}, {"shared_file_count", MaskRelated}},
         [](Item) {},
         [](Item u) { u.Relate(Item::FromKey("average_download_speed", 100)); },
         false},
        {"two mask 2 steps never fire",
         {{"average_download_speed", MaskRelatedOnly}, {"shared_file_count", MaskRelatedOnly}},
         [](Item u) { u.Relate(Item::FromKey("shared_file_count", 7)); },
         [](Item u) { u.Relate(Item::FromKey("average_download_speed", 100)); },
         false},
        {"mask 1 condition holds",
         {{"is_online", MaskUnrelatedOnly}, {"in_user_list", MaskPresent}},
         [](Item u) {
             u.Ensure("is_online");
             u.Ensure("in_user_list");
         },
         [](Item u) { u.ClearRelated("is_online"); },
         true},
        {"mask 1 condition fails",
         {{"is_online", MaskUnrelatedOnly}, {"in_user_list", MaskPresent}},
         [](Item u) { u.Ensure("is_online"); },
         [](Item u) { u.ClearRelated("is_online"); },
         false},
        {"mask 1 never fires itself",
         {{"in_user_list", MaskPresent}},
         [](Item) {},
         [](Item u) { u.Ensure("in_user_list"); },
         false},
        {"mask 4 condition holds while absent",
         {{"is_online", MaskRelatedOnly}, {"in_user_list", MaskAbsent}},
         [](Item) {},
         [](Item u) { u.Ensure("is_online"); },
         true},
        {"mask 4 condition fails while present",
         {{"is_online", MaskRelatedOnly}, {"in_user_list", MaskAbsent}},
         [](Item u) { u.Ensure("in_user_list"); },
         [](Item u) { u.Ensure("is_online"); },
         false},
        {"lone mask 3 fires on unrelate",
         {{"is_online", MaskUnrelated}},
         [](Item u) { u.Ensure("is_online"); },
         [](Item u) { u.ClearRelated("is_online"); },
         true},
        {"lone mask 3 does not fire on relate",
         {{"is_online", MaskUnrelated}},
         [](Item) {},
         [](Item u) { u.Ensure("is_online"); },
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        journal.clear();
        auto recorder = std::make_unique<Recorder>(journal, "fired");
        SubscribeUser(*recorder, c.steps);
        // Each case gets a new user, so attributes from earlier cases cannot affect it.
        Item u = user[QString("case_%1").arg(n++)];
        c.prepare(u);
        // Clearing here means only the events caused by the change are counted.
        journal.clear();
        c.change(u);
        EXPECT_EQ(journal.size(), c.fires ? 1u : 0u) << c.what;
        if (c.fires && !journal.empty()) {
            EXPECT_EQ(journal[0], "fired " + Label(u)) << c.what;
        }
        // A recorder from an earlier case therefore never writes into a later case's journal.
        recorder.reset(); // disables; the next dispatch releases it
    }
}

TEST_F(Subscriptions, BoundRootFollowsTheNameNotTheItem)
{
    Recorder recorder(journal, "setting");
    // The root is bound to the item named extended_ascii_codepage, so only changes to that setting
    // reach the recorder.
    EventPath* root = EventPath::FromItem(global["extended_ascii_codepage"]);
    EventPath::Step(root, "global_value", MaskRelatedOnly);
    store.Subscribe(root, recorder.ItemHandler());

    global["other"].Relate(globalValue["x"]);
    EXPECT_TRUE(journal.empty());
    global["extended_ascii_codepage"].Relate(globalValue["koi8-r"]);
    EXPECT_EQ(journal.size(), 1u);
    // After removal, indexing by the same name makes a new item, which still triggers the
    // subscription.
    global["extended_ascii_codepage"].Remove();
    global["extended_ascii_codepage"].Relate(globalValue["koi8-r"]);
    EXPECT_EQ(journal.size(), 2u);

    // A step bound to one value fires only for that value.
    Recorder yesOnly(journal, "yes");
    EventPath* root2 = EventPath::FromType(store, "global");
    EventPath::StepToItem(root2, globalValue["yes"], MaskRelatedOnly);
    store.Subscribe(root2, yesOnly.ItemHandler());
    journal.clear();
    // Relating a to no does not fire, since the step is bound to the value yes.
    global["a"].Relate(globalValue["no"]);
    global["a"].Relate(globalValue["yes"]);
    EXPECT_EQ(journal, (std::vector<std::string>{"yes global:a"}));
}

TEST_F(Subscriptions, DeepPatternReportsTheFirstCompleteRoot)
{
    // A request needs an id, a connection type and a user, and the user in turn needs an address
    // and a port.
    Type& request = store.CreateType("peer_connection_request", TypeKind::Entity, false);
    Type& id = store.CreateType("peer_connection_request_id", TypeKind::Value, true);
    Type& kind = store.CreateType("peer_connection_type", TypeKind::Value, true);
    Type& address = store.CreateType("user_address", TypeKind::Value, true);
    Type& port = store.CreateType("user_port", TypeKind::Value, true);
    request.Relate(id, 1, 0);
    request.Relate(kind, 1, 0);
    request.Relate(user, 1, 0);
    user.Relate(address, 1, 0);
    user.Relate(port, 1, 0);

    Recorder recorder(journal, "ready");
    EventPath* root = EventPath::FromType(store, "peer_connection_request");
    EventPath::Step(root, "peer_connection_request_id", MaskRelated);
    EventPath::Step(root, "peer_connection_type", MaskRelated);
    // Step returns the new step, so the address and port steps below hang from the user step.
    EventPath* u = EventPath::Step(root, "user", MaskRelated);
    EventPath::Step(u, "user_address", MaskRelated);
    EventPath::Step(u, "user_port", MaskRelated);
    store.Subscribe(root, recorder.ItemHandler());

    Item bob = user["bob"];
    Item r1 = request.NewItem(), r2 = request.NewItem(), r3 = request.NewItem();
    // r1 and r2 become complete on their own side, while r3 has only bob. bob has a port but no
    // address yet, so no root is complete.
    for (Item r : {r1, r2}) {
        r.Relate(id[r.toInt()]);
        r.Relate(kind["P"]);
        r.Relate(bob);
    }
    r3.Relate(bob); // incomplete: no id, no type
    bob.Relate(port[2234]);
    EXPECT_TRUE(journal.empty());

    // bob's address completes the pattern for r1 and r2, yet only r1, the first in identity order,
    // is reported.
    bob.Relate(address["10.0.0.2"]);
    EXPECT_EQ(journal, (std::vector<std::string>{"ready peer_connection_request:1"}));
    journal.clear();
    // The id alone leaves r3 without a type; relating the type completes it, and only r3 is
    // reported, not r1 or r2 again.
    r3.Relate(id[3]);
    r3.Relate(kind["F"]); // now r3 is complete too: fires with r3
    EXPECT_EQ(journal, (std::vector<std::string>{"ready peer_connection_request:3"}));
}

TEST_F(Subscriptions, DestroyedSubscriberIsReleasedWithoutACall)
{
    auto probe = std::make_shared<Probe>();
    auto subscriber = std::make_unique<Callback>();
    EventPath* root = EventPath::FromType(store, "user");
    EventPath::Step(root, "is_online", MaskRelatedOnly);
    store.Subscribe(root, new ProbeHandler<Item>(subscriber.get(), probe));
    user["a"].Ensure("is_online");
    EXPECT_EQ(probe->calls, 1);
    // Destroying the subscriber only disables its handler.
    subscriber.reset();
    EXPECT_FALSE(probe->deleted); // nothing changed yet: the store has not met it
    // This change reaches the subscription, which frees the handler instead of calling it; later
    // changes find nothing.
    user["b"].Ensure("is_online");
    EXPECT_EQ(probe->calls, 1);
    EXPECT_TRUE(probe->deleted);
    user["c"].Ensure("is_online");
    EXPECT_EQ(probe->calls, 1);
}

TEST_F(Subscriptions, SubscriptionReleasedByANestedDispatchIsNotTouchedByTheOuterOne)
{
    auto laterProbe = std::make_shared<Probe>();
    auto later = std::make_unique<Callback>();
    Callback first;
    // The first subscription destroys the later subscriber and starts a nested is_online dispatch,
    // in which first runs again while later is already gone.
    first.onItem = [&](const Item& u) {
        journal.push_back("first " + u.toStdString());
        if (later) {
            later.reset();
            user["nested"].Ensure("is_online"); // this dispatch releases it
            EXPECT_FALSE(laterProbe->deleted);  // but the outer pass still holds it
        }
    };
    // Two subscriptions share the same pattern, first before later; later's handler is bound to
    // the subscriber that is about to be destroyed.
    for (EventHandlerBase<Item>* handler :
         {static_cast<EventHandlerBase<Item>*>(first.ItemHandler()),
          static_cast<EventHandlerBase<Item>*>(new ProbeHandler<Item>(later.get(), laterProbe))}) {
        EventPath* root = EventPath::FromType(store, "user");
        EventPath::Step(root, "is_online", MaskRelatedOnly);
        store.Subscribe(root, handler);
    }
    user["outer"].Ensure("is_online");
    // first runs for outer and for nested; later is never called and has been freed by the time
    // the outer pass ends.
    EXPECT_EQ(journal, (std::vector<std::string>{"first outer", "first nested"}));
    EXPECT_EQ(laterProbe->calls, 0);
    EXPECT_TRUE(laterProbe->deleted);
}

TEST_F(Subscriptions, SubscriberDestroyedInsideItsOwnDispatch)
{
    // Both directions of one change reach the same subscription: the first
    // call destroys the subscriber, the second must find it released.
    Type& friendOf = store.CreateType("buddy", TypeKind::Entity, true);
    // buddy relates to itself, so relating x to y makes both x and y roots of the one-step
    // pattern.
    friendOf.Relate(friendOf, 1, 1);
    int calls = 0;
    SelfDeleting* subscriber = new SelfDeleting;
    // Removes the root item it is called for; the subscriber then deletes itself.
    subscriber->before = [&](const Item& root) {
        ++calls;
        root.Remove();
    };
    EventPath* root = EventPath::FromType(store, "buddy");
    EventPath::Step(root, "buddy", MaskRelatedOnly);
    store.Subscribe(root, subscriber->ItemHandler());
    friendOf["x"].Relate(friendOf["y"]);
    EXPECT_EQ(calls, 1);
    // One of x and y was removed and the other remains, since the second direction found the
    // subscription released and did not call it.
    EXPECT_EQ(friendOf.ItemCount(), 1);
    friendOf["p"].Relate(friendOf["q"]);
    // Later changes find no subscription left.
    EXPECT_EQ(calls, 1);
}

} // namespace
