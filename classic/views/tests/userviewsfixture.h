/*
 * Each test gets its own temporary data folder and a full set of social, status and persistence
 * managers. A thread pump and a recording modal driver are installed as process-wide seams for the
 * whole test. The constructor installs these seams and clears UserActions. The destructor undoes
 * the same steps in reverse order, so no global still points at a member once the members start to
 * die.
 */
#pragma once

// The managers the user views work with, a data folder of their own, the
// messages that would go to the server, and the modal seam answering for
// the user.

#include "classic/core/persistencemanager.h"
#include "classic/core/servermessenger.h"
#include "classic/core/threadpump.h"
#include "classic/network/userstatusmanager.h"
#include "classic/platform/modal.h"
#include "classic/social/ignoremanager.h"
#include "classic/social/recommendmanager.h"
#include "classic/social/tests/socialtestsupport.h"
#include "classic/social/userinfomanager.h"
#include "classic/social/userlistmanager.h"
#include "classic/social/usernotemanager.h"
#include "classic/views/usermenu.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <memory>
#include <string>

class UserViewsTest : public ::testing::Test {
protected:
    // persistence is built from folder.path, so folder must stay declared before persistence:
    // members are constructed in declaration order.
    UserViewsTest() : persistence(folder.path)
    {
        // Asks the pump to run work that is still pending when the pump is destroyed.
        pump.SetRunPendingOnDestroy(true);
        SetApplicationPump(&pump);
        ui::SetModalDriver(&driver);
        UserActions::Reset();
    }
    ~UserViewsTest() override
    {
        // The globals are cleared before the members are destroyed, so nothing reached through
        // them outlives its object.
        UserActions::Reset();
        ui::SetModalDriver(nullptr);
        SetApplicationPump(nullptr);
    }

    void SetStats(const std::string &user, uint32_t files, uint32_t speed)
    {
        UserStats stats;
        stats.sharedFiles = files;
        stats.averageSpeed = speed;
        statuses.SetUserStats(user, stats);
    }

    socialtest::SentMessages sent;
    socialtest::TempFolder folder;
    ThreadPump pump;
    ui::RecordingDriver driver;
    PersistenceManager persistence;
    ServerMessenger messenger;
    UserStatusManager statuses;
    UserListManager userList;
    IgnoreManager ignores;
    UserNoteManager notes;
    socialtest::StubUploadQueue uploadQueue;
    UserInfoManager infos{uploadQueue};
    RecommendManager recommendations;
};
