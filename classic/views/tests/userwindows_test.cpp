// The user info window filled by its two answers, its picture and likes
// menu, and the notes window storing and following one user's note.
#include "classic/views/tests/userviewsfixture.h"

#include "classic/uikit/picturewindow.h"
#include "classic/views/userinfowindow.h"
#include "classic/views/usernotesdialog.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace {

// Requests made by a window stay pending. Each test ends them itself with InfoRequests.Complete,
// passing the window's GetRequestId.
class UserWindowsTest : public UserViewsTest {
protected:
    // The requests stay open until a test answers them, as if the peer
    // were slow to reply.
    UserWindowsTest() { infos.InfoRequests.Started().Disconnect(WeakRef(static_cast<Weakable *>(&infos))); }

    static QString Text(QWidget *window, const char *name)
    {
        auto *edit = window->findChild<QPlainTextEdit *>(QString::fromLatin1(name));
        return edit ? edit->toPlainText() : QStringLiteral("<none>");
    }
    // Reads only column 0 of the top-level rows. If no list has that name, the loop guard yields
    // an empty list.
    static QStringList Rows(QWidget *window, const char *name)
    {
        QStringList rows;
        auto *list = window->findChild<QTreeWidget *>(QString::fromLatin1(name));
        for (int row = 0; list && row < list->topLevelItemCount(); ++row)
            rows << list->topLevelItem(row)->text(0);
        return rows;
    }
    // The fixed queue numbers match the first test's expected text: 2 total, 7 queued, slot YES,
    // and permission 2, which reads "Userlist only". With a picture, an 8x6 red image is encoded
    // as PNG in memory, which is why the picture window is expected at 8x6.
    static RCPtr<UserInfo> Info(const std::string &description, bool withPicture)
    {
        RCPtr<UserInfo> info(new UserInfo);
        info->description = description;
        info->totalUploads = 2;
        info->queuedUploads = 7;
        info->slotAvailable = true;
        info->uploadPermission = 2;
        if (withPicture) {
            QImage image(8, 6, QImage::Format_RGB32);
            image.fill(Qt::red);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            info->hasPicture = true;
            info->picture.assign(bytes.begin(), bytes.end());
        }
        return info;
    }
};

TEST_F(UserWindowsTest, InfoWindowShowsTheAnswerAndTheInterests)
{
    // Made with new because the window deletes itself once closed. The QPointer tells the test
    // when that has happened.
    auto *window = new CUserInfoDialog("bob");
    QPointer<CUserInfoDialog> alive(window);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("User Info: bob"));
    // Until the answer arrives, the description box holds a placeholder.
    EXPECT_EQ(Text(window, "descriptionBox"), QStringLiteral("Getting user info..."));

    // The description is shown verbatim: the markup stays as plain text, as the next check
    // expects.
    infos.InfoRequests.Complete(window->GetRequestId(), Info("I <b>share</b> jazz", true));
    EXPECT_EQ(Text(window, "descriptionBox"), QStringLiteral("I <b>share</b> jazz"));
    // The box reads back with "\n" line breaks, while QueueInfoText's own cases below use "\r\n".
    EXPECT_EQ(Text(window, "queueInfoBox"),
              QStringLiteral("2 total uploads allowed\n7 queued uploads\nUpload slots available: YES\n"
                             "Uploads accepted from: Userlist only"));
    auto *button = window->findChild<QPushButton *>("pictureButton");
    EXPECT_EQ(button->text(), QStringLiteral("See Picture"));
    button->click();
    // The picture window is found as a child of the info window by its object name.
    auto *picture = dynamic_cast<CPictureWindow *>(window->findChild<QWidget *>("PictureWindow"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->PictureSize(), QSize(8, 6));
    // Fitted to the picture when shown.
    EXPECT_EQ(picture->size(), QSize(8, 6));

    // Every arrival of the user's interests adds its rows; empty sets show "None".
    recommendations.UserInterestsReceived.Fire("bob", {"jazz", "blues"}, {});
    // Interests for "eve" are ignored because the window belongs to "bob". The expected rows come
    // out as "blues", "jazz" although "jazz" was fired first.
    recommendations.UserInterestsReceived.Fire("eve", {"pop"}, {"rock"});
    EXPECT_EQ(Rows(window, "likesList"), (QStringList{"blues", "jazz"}));
    EXPECT_EQ(Rows(window, "dislikesList"), QStringList{"None"});
    // A second arrival adds to the rows already there. Empty likes add "None". The expected orders
    // ("blues", "jazz", "None" and "noise", "None") fit a case-insensitive sort.
    recommendations.UserInterestsReceived.Fire("bob", {}, {"noise"});
    EXPECT_EQ(Rows(window, "likesList"), (QStringList{"blues", "jazz", "None"}));
    EXPECT_EQ(Rows(window, "dislikesList"), (QStringList{"noise", "None"}));

    // Closing deletes the window; a late answer then reaches no one.
    window->close();
    // No event loop runs in the test, so the deleteLater posted by the close is carried out here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    // Fired after the window is gone. The test passes as long as nothing reaches the deleted
    // window.
    recommendations.UserInterestsReceived.Fire("bob", {"late"}, {});
}

TEST_F(UserWindowsTest, InfoWindowReportsARequestThatFailsAtOnce)
{
    // Without a way to the peer the request ends while it starts.
    infos.InfoRequests.Started().Connect(&infos, &UserInfoManager::SendUserInfoRequest);
    CUserInfoDialog window("bob");
    // The window lives on the stack, so delete-on-close is turned off; a close would otherwise
    // delete it a second time.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(Text(&window, "descriptionBox"), QStringLiteral("Error getting user info..."));
    // After a failure the queue box stays empty.
    EXPECT_TRUE(Text(&window, "queueInfoBox").isEmpty());
}

TEST_F(UserWindowsTest, InfoWindowQueueTexts)
{
    struct Case {
        uint32_t total, queued;
        bool slot;
        uint32_t permission;
        QString text;
    };
    // UINT32_MAX prints as -1, so the counts are formatted as signed 32-bit values. Permissions
    // map 0 to "Unknown", 1 to "All", 2 to "Userlist only" (first test) and 3 to "Upload allowed
    // only". An unlisted value such as 9 leaves the label empty.
    const std::vector<Case> cases = {
        {UINT32_MAX, UINT32_MAX, false, 0,
         "-1 total uploads allowed\r\n-1 queued uploads\r\nUpload slots available: NO\r\nUploads accepted from: "
         "Unknown"},
        {3, 0, true, 1,
         "3 total uploads allowed\r\n0 queued uploads\r\nUpload slots available: YES\r\nUploads accepted from: All"},
        {1, 1, false, 3,
         "1 total uploads allowed\r\n1 queued uploads\r\nUpload slots available: NO\r\nUploads accepted from: Upload "
         "allowed only"},
        {1, 1, false, 9,
         "1 total uploads allowed\r\n1 queued uploads\r\nUpload slots available: NO\r\nUploads accepted from: "},
    };
    // Each case builds a fresh UserInfo and checks only the static text builder; no window is
    // involved.
    for (const Case &c : cases) {
        UserInfo info;
        info.totalUploads = c.total;
        info.queuedUploads = c.queued;
        info.slotAvailable = c.slot;
        info.uploadPermission = c.permission;
        EXPECT_EQ(CUserInfoDialog::QueueInfoText(info), c.text);
    }
}

TEST_F(UserWindowsTest, InfoWindowFailuresAndPicturesThatCannotBeShown)
{
    auto failed = std::make_unique<CUserInfoDialog>("bob");
    failed->setAttribute(Qt::WA_DeleteOnClose, false);
    // A null answer counts as a failed request.
    infos.InfoRequests.Complete(failed->GetRequestId(), RCPtr<UserInfo>());
    EXPECT_EQ(Text(failed.get(), "descriptionBox"), QStringLiteral("Error getting user info..."));
    EXPECT_TRUE(Text(failed.get(), "queueInfoBox").isEmpty());
    // After a failure the picture button opens nothing.
    failed->findChild<QPushButton *>("pictureButton")->click();
    EXPECT_EQ(failed->findChild<QWidget *>("PictureWindow"), nullptr);

    auto plain = std::make_unique<CUserInfoDialog>("amy");
    plain->setAttribute(Qt::WA_DeleteOnClose, false);
    infos.InfoRequests.Complete(plain->GetRequestId(), Info("hi", false));
    auto *button = plain->findChild<QPushButton *>("pictureButton");
    // Without a picture the button says so, and clicking it opens no window.
    EXPECT_EQ(button->text(), QStringLiteral("No picture"));
    button->click();
    EXPECT_EQ(plain->findChild<QWidget *>("PictureWindow"), nullptr);

    auto corrupt = std::make_unique<CUserInfoDialog>("eve");
    corrupt->setAttribute(Qt::WA_DeleteOnClose, false);
    RCPtr<UserInfo> info = Info("", false);
    info->hasPicture = true;
    // Seven bytes that do not load as an image, so the window reports a corrupt picture instead of
    // opening one.
    info->picture = {0x89, 'P', 'N', 'G', 1, 2, 3};
    infos.InfoRequests.Complete(corrupt->GetRequestId(), info);
    corrupt->findChild<QPushButton *>("pictureButton")->click();
    // The recording driver keeps the message box text instead of showing the box.
    EXPECT_EQ(driver.boxes,
              std::vector<std::string>{"Could not load this user's picture, looks like it's corrupt. Sorry."});
    EXPECT_EQ(corrupt->findChild<QWidget *>("PictureWindow"), nullptr);

    // An answer for a window that has gone reaches no one.
    uint32_t id = 0;
    {
        // Destroyed at the end of the block while its request is still pending.
        CUserInfoDialog gone("zed");
        gone.setAttribute(Qt::WA_DeleteOnClose, false);
        id = gone.GetRequestId();
    }
    // The stale id must be ignored now that its window is gone.
    infos.InfoRequests.Complete(id, Info("late", false));
}

// The window closes while its notice about the picture is open (shown for
// real): the notice ends, and the window goes once the click on its button
// has been dealt with, not under it.
TEST_F(UserWindowsTest, AWindowClosedUnderItsNoticeGoesAfterwards)
{
    // The window is shown for real so the notice has a real parent to cover.
    auto *window = new CUserInfoDialog("eve"); // deletes itself once closed
    QPointer<CUserInfoDialog> kept(window);
    window->show();
    RCPtr<UserInfo> info = Info("", false);
    info->hasPicture = true;
    info->picture = {0x89, 'P', 'N', 'G', 1, 2, 3};
    infos.InfoRequests.Complete(window->GetRequestId(), info);
    // Without a driver the notice runs as a real modal with its own event loop.
    ui::SetModalDriver(nullptr);
    // The zero-delay timer fires inside the notice's loop, closing the window while the notice is
    // still up.
    QTimer::singleShot(0, window, [window] { window->close(); });
    // Rescued() reports whether the notice stayed open, as the failure message on the check below
    // states.
    ui::LoopRescue rescue;

    // Returns only after the notice's loop has ended.
    window->findChild<QPushButton *>("pictureButton")->click();
    // Later code and teardown find the recording driver again.
    ui::SetModalDriver(&driver);

    EXPECT_FALSE(rescue.Rescued()) << "the notice stayed open";
    // Right after the click the window is only hidden; its deletion is still queued.
    ASSERT_FALSE(kept.isNull()) << "deleted under the click";
    EXPECT_FALSE(kept->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kept.isNull());
}

TEST_F(UserWindowsTest, ALikeOfAnotherUserBecomesAnOwnLike)
{
    CUserInfoDialog window("bob");
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    // Sized and shown so the rows have real geometry for visualItemRect and the viewport height.
    window.resize(720, 460);
    window.show();
    recommendations.UserInterestsReceived.Fire("bob", {}, {"Noise"});
    auto *likes = window.findChild<QTreeWidget *>("likesList");
    auto *dislikes = window.findChild<QTreeWidget *>("dislikesList");
    const QRect likeRow = likes->visualItemRect(likes->topLevelItem(0));
    const QRect dislikeRow = dislikes->visualItemRect(dislikes->topLevelItem(0));

    // Two choices are queued; every menu that opens uses one of them.
    driver.menuChoices = {CUserInfoDialog::ID_ADD_TO_LIKES, CUserInfoDialog::ID_ADD_TO_LIKES};
    // A dislike row and empty space below the likes rows both open no menu, so both choices are
    // still queued afterwards.
    window.OnContextMenu(dislikes->viewport()->mapToGlobal(dislikeRow.center()));
    window.OnContextMenu(likes->viewport()->mapToGlobal(QPoint(5, likes->viewport()->height() - 3)));
    EXPECT_EQ(driver.menuChoices.size(), 2u); // no menu for either
    // The like row holds "None" from the empty likes. Adding it stores "none" in lower case among
    // the user's own likes.
    window.OnContextMenu(likes->viewport()->mapToGlobal(likeRow.center()));
    EXPECT_EQ(recommendations.GetLikes(), RecommendManager::Items{"none"});
}

TEST_F(UserWindowsTest, NotesWindowsStoreAndFollowTheNote)
{
    notes.SetNote("bob", "old");
    CUserNotesDialog first("bob");
    CUserNotesDialog second("bob");
    // Stack windows, so delete-on-close is turned off for both.
    for (CUserNotesDialog *window : {&first, &second})
        window->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(first.windowTitle(), QStringLiteral("Notes for user bob"));
    EXPECT_EQ(Text(&first, "noteText"), QStringLiteral("old"));
    auto *apply = first.findChild<QPushButton *>("applyButton");
    auto *otherApply = second.findChild<QPushButton *>("applyButton");
    // Apply stays disabled while the edit matches the stored note.
    EXPECT_FALSE(apply->isEnabled());

    first.findChild<QPlainTextEdit *>("noteText")->setPlainText("new\nlines");
    // The second window's edit is never applied, so the next apply replaces it.
    second.findChild<QPlainTextEdit *>("noteText")->setPlainText("unapplied");
    EXPECT_TRUE(apply->isEnabled());
    apply->click();
    EXPECT_EQ(notes.GetNote("bob"), "new\nlines");
    EXPECT_FALSE(apply->isEnabled());
    // The other window takes the applied note over, losing its own edit.
    EXPECT_EQ(Text(&second, "noteText"), QStringLiteral("new\nlines"));
    // Having taken over the stored note, the second window has nothing left to apply.
    EXPECT_FALSE(otherApply->isEnabled());

    // Cancel keeps what was applied; an emptied note and OK removes it.
    second.findChild<QPlainTextEdit *>("noteText")->setPlainText("dropped");
    // Rejecting discards the unapplied "dropped".
    second.reject();
    EXPECT_EQ(notes.GetNote("bob"), "new\nlines");
    first.findChild<QPlainTextEdit *>("noteText")->clear();
    // Accepting with an emptied edit deletes bob's note instead of storing an empty one, so no
    // notes remain.
    first.accept();
    EXPECT_EQ(first.result(), QDialog::Accepted);
    EXPECT_TRUE(notes.GetNotes().empty());
}

} // namespace
