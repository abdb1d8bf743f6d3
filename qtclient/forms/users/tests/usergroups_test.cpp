// The group dialogs, the add-user, gift and message dialogs: what they write
// to the store and when they refuse.
#include "userstestsupport.h"

#include "qtclient/forms/users/adduserdialog.h"
#include "qtclient/forms/users/giftprivilegesdialog.h"
#include "qtclient/forms/users/messageusersdialog.h"
#include "qtclient/forms/users/usergroupconfigdialog.h"
#include "qtclient/forms/users/usergroupsdialog.h"
#include "qtclient/forms/users/usernotedialog.h"
#include "qtclient/store/itemset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>

using namespace userstest;

namespace {

class UserGroupsTest : public UsersFixture {};

// Each row's text, with "+" or "-" appended when the row is checkable, so a ticked group "b" reads
// "b+".
QStringList Rows(QListWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* row = list->item(i);
        const QVariant check = row->data(Qt::CheckStateRole);
        rows.append(row->text() + (check.isValid() ? (row->checkState() == Qt::Checked ? "+" : "-") : ""));
    }
    return rows;
}

// Answers the next modal message box with the button.
void AnswerNextBox(QMessageBox::StandardButton button)
{
    // Runs once the event loop spins inside the modal box and clicks the given button; if no modal
    // widget is up by then, nothing happens.
    QTimer::singleShot(0, [button] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(button)->click();
    });
}

} // namespace

TEST_F(UserGroupsTest, PriorityAndAcceptUploadsAreWrittenAndCleared)
{
    Group("friends");
    Group("Work");
    UserGroupConfigDialog dialog;
    EXPECT_EQ(UserGroupConfigDialog::Instance(), &dialog);
    // Uppercase sorts first: "Work" comes before "friends".
    EXPECT_EQ(Rows(dialog.groupList()), QStringList({"Work", "friends"}));
    // The group controls and the delete button stay disabled until a group is selected.
    EXPECT_FALSE(dialog.prioritySpin()->isEnabled());
    EXPECT_FALSE(dialog.acceptUploadsBox()->isEnabled());
    EXPECT_FALSE(dialog.deleteButton()->isEnabled());
    EXPECT_EQ(dialog.prioritySpin()->maximum(), 99);
    EXPECT_EQ(dialog.prioritySpin()->minimum(), 0);

    const Item friends = Group("friends");
    dialog.groupList()->setCurrentRow(1);
    EXPECT_TRUE(dialog.prioritySpin()->isEnabled());
    struct Step {
        int priority;
        bool accept;
        const char* storedPriority;
    } steps[] = {{5, true, "5"}, {12, true, "12"}, {0, false, ""}, {99, false, "99"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.priority);
        dialog.prioritySpin()->setValue(step.priority);
        dialog.acceptUploadsBox()->setChecked(step.accept);
        const Item stored = friends.Get("group_download_priority");
        EXPECT_EQ(stored ? stored.toQString() : QString(), QString::fromLatin1(step.storedPriority));
        EXPECT_EQ(friends.Has("accept_uploads"), step.accept);
        // Only the selected group changes; the other group gains no priority.
        EXPECT_FALSE(Group("Work").Has("group_download_priority")) << "only the current group changes";
    }

    // Switching rows shows each group's own settings.
    dialog.groupList()->setCurrentRow(0);
    // Row 0 is Work, never set, so it shows 0; row 1 shows friends' last value, 99.
    EXPECT_EQ(dialog.prioritySpin()->value(), 0);
    dialog.groupList()->setCurrentRow(1);
    EXPECT_EQ(dialog.prioritySpin()->value(), 99);

    // A user's effective priority is his highest group's.
    const Item kim = User("kim");
    const Item entry = kim.Ensure("in_user_list");
    entry.Relate(friends);
    dialog.groupList()->setCurrentRow(0);
    // Work now has priority 2, so kim's groups hold 99 and 2.
    dialog.prioritySpin()->setValue(2);
    entry.Relate(Group("Work"));
    // The effective priority is the highest of kim's groups, 99; a user in no group gets 0.
    EXPECT_EQ(UserGroupConfigDialog::EffectivePriority(kim), 99);
    EXPECT_EQ(UserGroupConfigDialog::EffectivePriority(User("nobody")), 0);

    // A group made elsewhere gets its row; deleting asks first.
    Group("Band");
    // A group made outside the dialog shows up in its list without a reload.
    EXPECT_EQ(Rows(dialog.groupList()), QStringList({"Band", "Work", "friends"}));
    dialog.groupList()->setCurrentRow(2);
    // Answering No keeps the group; Yes deletes it and removes its row.
    AnswerNextBox(QMessageBox::No);
    dialog.OnDeleteClicked();
    EXPECT_TRUE(DataStore::Instance().GetType("user_list_group").FindItem("friends"));
    AnswerNextBox(QMessageBox::Yes);
    dialog.OnDeleteClicked();
    EXPECT_FALSE(DataStore::Instance().GetType("user_list_group").FindItem("friends"));
    EXPECT_EQ(Rows(dialog.groupList()), QStringList({"Band", "Work"}));
    // With friends gone kim only has Work left, so his priority falls to 2.
    EXPECT_EQ(UserGroupConfigDialog::EffectivePriority(kim), 2);
}

TEST_F(UserGroupsTest, GroupsDialogTicksMembershipsAndFollowsNewGroups)
{
    const Item lou = User("lou");
    lou.Ensure("in_user_list").Relate(Group("b"));
    Group("a");
    // A second groups dialog and a settings dialog are open to show that every open list picks up
    // new groups.
    UserGroupsDialog dialog("lou");
    UserGroupsDialog other("max");
    UserGroupConfigDialog settings;
    EXPECT_EQ(dialog.windowTitle(), "User Groups for [lou]");
    // Rows are ticked by the user's membership: lou is in b only.
    EXPECT_EQ(Rows(dialog.groupList()), QStringList({"a-", "b+"}));

    // Ticking or unticking a row changes the membership in the store right away.
    dialog.groupList()->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(lou.Get("in_user_list").IsRelatedTo(Group("a")));
    dialog.groupList()->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(lou.Get("in_user_list").IsRelatedTo(Group("b")));

    auto* name = dialog.findChild<QLineEdit*>("newGroupEdit");
    auto* create = dialog.findChild<QPushButton*>("createGroupButton");
    // A blank name is trimmed to nothing: the field is cleared and no group is made, so the count
    // stays at 2.
    name->setText("   ");
    create->click();
    EXPECT_EQ(name->text(), "");
    EXPECT_EQ(DataStore::Instance().GetType("user_list_group").ItemCount(), 2);
    // " C " and "C" give one group "C", while "c" is a separate group, so names are trimmed and
    // compared case-sensitively.
    for (const char* text : {" C ", "C", "c"}) {
        name->setText(text);
        create->click();
    }
    EXPECT_EQ(Rows(dialog.groupList()), QStringList({"C-", "a+", "b-", "c-"}));
    // The other dialog lists the same groups, all unticked for max.
    EXPECT_EQ(Rows(other.groupList()), QStringList({"C-", "a-", "b-", "c-"}));
    // The settings list has no check boxes, so its rows carry no suffix.
    EXPECT_EQ(Rows(settings.groupList()), QStringList({"C", "a", "b", "c"}));
}

TEST_F(UserGroupsTest, AddUserGiftAndNoteDialogsRefuseWhatCannotWork)
{
    AddUserDialog add;
    auto* name = add.findChild<QLineEdit*>("userNameEdit");
    auto* status = add.findChild<QLineEdit*>("statusEdit");
    auto* button = add.findChild<QPushButton*>("addUserButton");
    button->click();
    EXPECT_EQ(status->text(), "User name must not be empty.");
    name->setText("  ned ");
    button->click();
    // Offline the click is refused after trimming, the button stays usable and nothing is left
    // pending.
    EXPECT_EQ(status->text(), "Must be online to add a user to your list.");
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(add.pendingName().isEmpty());

    // Offline, a gift would be dropped without a word: the dialog says so and
    // stays open.
    QPointer<GiftPrivilegesDialog> gift = new GiftPrivilegesDialog("ned");
    EXPECT_EQ(gift->windowTitle(), "Gift Privileges to ned");
    auto* days = gift->findChild<QLineEdit*>("daysEdit");
    // The mask cuts the input to four digits.
    days->setText("12345x");
    EXPECT_EQ(days->text(), "1234");
    // Zero days returns silently, so no message box needs answering; the QPointer would turn null
    // if the dialog had been deleted.
    days->setText("0000");
    gift->OnGiftClicked();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gift);
    days->setText("0007");
    // Offline the dialog shows a message box, answered here, and stays alive.
    AnswerNextBox(QMessageBox::Ok);
    gift->OnGiftClicked();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gift);
    // Never shown or closed, so it has to be deleted by hand.
    delete gift;

    // One note dialog per user; saving blanks removes the note.
    QWidget* note = OpenUserNoteDialog("ned");
    // Asking again for the same user returns the dialog already open; another user gets his own.
    EXPECT_EQ(OpenUserNoteDialog("ned"), note);
    EXPECT_NE(OpenUserNoteDialog("olga"), note);
    note->findChild<QTextEdit*>("noteEdit")->setPlainText("  \n keep me \n ");
    static_cast<UserNoteDialog*>(note)->OnSaveNote();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The saved note is trimmed of spaces and line breaks around it.
    EXPECT_EQ(User("ned").Get("user_note").toQString(), "keep me");
    QWidget* again = OpenUserNoteDialog("ned");
    EXPECT_EQ(again->findChild<QTextEdit*>("noteEdit")->toPlainText(), "keep me");
    again->findChild<QTextEdit*>("noteEdit")->setPlainText(" \n ");
    static_cast<UserNoteDialog*>(again)->OnSaveNote();
    // Saving blank text removes the note entirely.
    EXPECT_FALSE(User("ned").Has("user_note"));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A note that looks like markup is kept as typed, both ways.
    QWidget* markup = OpenUserNoteDialog("ned");
    // The note is plain text, so markup is stored and shown exactly as typed.
    markup->findChild<QTextEdit*>("noteEdit")->setPlainText("<b>todo</b>");
    static_cast<UserNoteDialog*>(markup)->OnSaveNote();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(User("ned").Get("user_note").toQString(), "<b>todo</b>");
    QWidget* reopened = OpenUserNoteDialog("ned");
    EXPECT_EQ(reopened->findChild<QTextEdit*>("noteEdit")->toPlainText(), "<b>todo</b>");
    static_cast<UserNoteDialog*>(reopened)->OnSaveNote();
    // Saving the reopened note unchanged keeps it intact.
    EXPECT_EQ(User("ned").Get("user_note").toQString(), "<b>todo</b>");
}

TEST_F(UserGroupsTest, MessageDialogListsEachTargetsUsers)
{
    DataStore& store = DataStore::Instance();
    // pia, Quin and rob are listed, Quin and rob are in band, and sam and tess have uploads with
    // only tess online.
    for (const char* name : {"pia", "Quin", "rob"})
        User(name).Ensure("in_user_list");
    User("Quin").Get("in_user_list").Relate(Group("band"));
    User("rob").Get("in_user_list").Relate(Group("band"));
    for (const char* name : {"sam", "tess"})
        store.GetType("upload_entry").NewItem().Relate(User(name));
    SetOnline("tess", true);

    MessageUsersDialog dialog;
    EXPECT_EQ(MessageUsersDialog::Instance(), &dialog);
    QStringList targets;
    for (int i = 0; i < dialog.targetBox()->count(); ++i)
        targets.append(dialog.targetBox()->itemText(i));
    EXPECT_EQ(targets, QStringList({"All User List Users", "Downloading Users", "group: band"}));
    // Names here sort regardless of case, so pia comes before Quin.
    const QStringList expected[] = {{"pia", "Quin", "rob"}, {"tess"}, {"Quin", "rob"}};
    for (int i = 0; i < 3; ++i) {
        dialog.targetBox()->setCurrentIndex(i);
        QStringList shown;
        for (int r = 0; r < dialog.userList()->count(); ++r)
            shown.append(dialog.userList()->item(r)->text());
        EXPECT_EQ(shown, expected[i]) << i;
    }
    Group("band").Remove();
    // Once the group is gone its target entry resolves to nobody.
    dialog.RefreshUserList();
    EXPECT_EQ(dialog.userList()->count(), 0);

    dialog.show();
    dialog.messageEdit()->setPlainText("  \n  ");
    dialog.OnSendMessageClicked();
    // Blank text is ignored and the dialog stays open.
    EXPECT_TRUE(dialog.isVisible()) << "a blank message is not sent";
    // Offline the message is refused; the dialog stays with the text.
    dialog.messageEdit()->setPlainText("see you at eight");
    QString refusal;
    // Captures the refusal text from the modal box and closes it.
    QTimer::singleShot(0, [&refusal] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            refusal = box->text();
            box->accept();
        }
    });
    dialog.OnSendMessageClicked();
    EXPECT_EQ(refusal, "Must be online to message users.");
    EXPECT_TRUE(dialog.isVisible());
    // The refused text stays in the editor for a later try.
    EXPECT_EQ(dialog.messageEdit()->toPlainText(), "see you at eight");
}
