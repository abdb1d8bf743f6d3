// The user items made for a peer's connection or an answer to a search of
// theirs alone: they go once nothing holds them but what the attempts to
// reach the user left, and a user who became more than a stranger stays.
#include "qtclient/peer/strangerusers.h"

#include "qtclient/store/datastore.h"

#include <gtest/gtest.h>

namespace {

TEST(StrangerUsersTest, AStrangersItemGoesOnceOnlyLeftOversHoldIt)
{
    ScopedDataStore store;
    Type& users = store.CreateType("user", TypeKind::Entity, true);
    store.CreateType("user_address", TypeKind::Value, true);
    store.CreateType("in_user_list", TypeKind::Value, true);
    Type& sockets = store.CreateType("peer_socket", TypeKind::Entity, true);
    users.RelateByName("user_address", 1, 0);
    users.RelateByName("in_user_list", 1, 0);
    sockets.RelateByName("user", 1, 0);

    const struct {
        const char* user;
        bool leftOvers;     // the address an attempt to reach the user asked for
        const char* holder; // what else the item holds
        bool kept;
    } cases[] = {
        {"bare", false, nullptr, false},
        {"addressed", true, nullptr, false},
        {"connected", true, "peer_socket", true},
        {"listed", true, "in_user_list", true},
        {"removed meanwhile", false, "removed", false},
    };
    StrangerUsers strangers;
    for (const auto& c : cases) {
        const Item user = users.GetItem(c.user);
        if (c.leftOvers)
            user.Relate(store.GetType("user_address").GetItem(2130706433));
        if (c.holder && QByteArray(c.holder) == "peer_socket")
            sockets.GetItem(c.user).Relate(user);
        else if (c.holder && QByteArray(c.holder) == "in_user_list")
            user.Ensure("in_user_list");
        strangers.Note(c.user);
        if (c.holder && QByteArray(c.holder) == "removed")
            user.Remove();
    }
    strangers.Collect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(bool(users.FindItem(c.user)), c.kept);
    }
    // Only the connected stranger is still one: the listed user is no longer
    // the peer layer's to remove.
    EXPECT_EQ(strangers.Count(), 1);

    sockets.FindItem("connected").Remove();
    users.FindItem("listed").Unrelate(users.FindItem("listed").Get("in_user_list"));
    strangers.Collect();
    EXPECT_FALSE(users.FindItem("connected"));
    EXPECT_TRUE(users.FindItem("listed"));
    EXPECT_EQ(strangers.Count(), 0);
}

// Users the rest of the client no longer needs: each goes at once when
// nothing of the peer layer holds him, else once nothing does; what the
// server said of his status does not hold him, anything else of the
// client's does.
TEST(StrangerUsersTest, AReleasedUserGoesOnceThePeerLayerNoLongerHoldsHim)
{
    ScopedDataStore store;
    Type& users = store.CreateType("user", TypeKind::Entity, true);
    Type& sockets = store.CreateType("peer_socket", TypeKind::Entity, true);
    for (const char* flag : {"is_offline", "last_online_status_change", "in_user_list"})
        users.Relate(store.CreateType(flag, TypeKind::Value, true), 1, 0);
    sockets.RelateByName("user", 1, 0);

    StrangerUsers strangers;
    for (const char* name : {"said offline", "connected", "listed"}) {
        const Item user = users.GetItem(name);
        user.Ensure("is_offline");
        user.Relate(store.GetType("last_online_status_change").GetItem("Mon Mar 2 09:30:00 2026"));
    }
    sockets.GetItem("connected").Relate(users.FindItem("connected"));
    users.FindItem("listed").Ensure("in_user_list");
    for (const char* name : {"said offline", "connected", "listed"})
        strangers.Release(name);
    EXPECT_FALSE(users.FindItem("said offline"));
    EXPECT_TRUE(users.FindItem("connected"));
    EXPECT_TRUE(users.FindItem("listed"));
    EXPECT_EQ(strangers.Count(), 1);

    sockets.FindItem("connected").Remove();
    strangers.Collect();
    EXPECT_FALSE(users.FindItem("connected"));
    EXPECT_TRUE(users.FindItem("listed"));
    EXPECT_EQ(strangers.Count(), 0);
}

} // namespace
