// The user dialogs' answers and refusals, read through the modal seam.
#include "classic/platform/modal.h"
#include "classic/views/userdialogs.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class UserDialogsTest : public ::testing::Test {
protected:
    // Installing the recording driver for the fixture's lifetime means a message box raised by any
    // dialog is recorded as text in driver.boxes instead of being shown; the destructor removes it
    // so no later test reaches this fixture's driver once it is gone.
    UserDialogsTest() { ui::SetModalDriver(&driver); }
    ~UserDialogsTest() override { ui::SetModalDriver(nullptr); }

    // Finds an edit by its object name and types into it; a failed ASSERT_NE returns only from
    // this helper, and the failure message names the missing edit.
    static void Type(QDialog &dialog, const char *edit, const QString &text)
    {
        auto *line = dialog.findChild<QLineEdit *>(QString::fromLatin1(edit));
        ASSERT_NE(line, nullptr) << edit;
        line->setText(text);
    }

    ui::RecordingDriver driver;
};

TEST_F(UserDialogsTest, GivePrivilegesTakesOnlyWholeDaysFromOneTo365)
{
    struct Case {
        QString typed;
        // Every accepted case has a nonzero day count, so zero can mark the refusals.
        int days;            // 0: refused
        const char *message; // the refusal
    };
    // Spaces around the number are accepted (" 30 " gives 30). A value outside 1..365 gets the
    // range message, but text that is not an integer, and a number too large for an int such as
    // 99999999999, gets the integer message instead.
    const std::vector<Case> cases = {
        {"1", 1, nullptr},
        {"365", 365, nullptr},
        {" 30 ", 30, nullptr},
        {"0", 0, "Please enter an integer between 1 and 365."},
        {"366", 0, "Please enter an integer between 1 and 365."},
        {"-5", 0, "Please enter an integer between 1 and 365."},
        {"abc", 0, "Please enter an integer."},
        {"", 0, "Please enter an integer."},
        {"1.5", 0, "Please enter an integer."},
        {"99999999999", 0, "Please enter an integer."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Cleared on each pass so that the comparison below sees only this case's message box.
        driver.boxes.clear();
        CUserGivePrivilegesDialog dialog;
        Type(dialog, "daysEdit", c.typed);
        // accept() is called directly, so the dialog's own check of the typed days decides the
        // result.
        dialog.accept();
        if (c.days) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.m_days, c.days);
            EXPECT_TRUE(driver.boxes.empty());
        } else {
            // Refused: the dialog stays open with what was typed.
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
            EXPECT_EQ(dialog.m_days, 0);
            EXPECT_EQ(driver.boxes, std::vector<std::string>{c.message});
            EXPECT_EQ(dialog.findChild<QLineEdit *>("daysEdit")->text(), c.typed);
        }
    }
}

TEST_F(UserDialogsTest, AddUserAndAdminCommandTakeTheTextsAsTyped)
{
    // An empty user name is still accepted: unlike the days dialog, nothing is checked.
    CAddUserDialog empty;
    empty.accept();
    EXPECT_EQ(empty.result(), QDialog::Accepted);
    EXPECT_TRUE(empty.m_userName.isEmpty());

    CAddUserDialog named;
    // The spaces around the name are kept, not trimmed.
    Type(named, "userEdit", " Bob ");
    named.accept();
    EXPECT_EQ(named.m_userName, QStringLiteral(" Bob "));

    CUserAdminCommandDialog admin;
    Type(admin, "commandEdit", "kick");
    Type(admin, "parametersEdit", "10 minutes");
    admin.accept();
    EXPECT_EQ(admin.result(), QDialog::Accepted);
    EXPECT_EQ(admin.m_command, QStringLiteral("kick"));
    EXPECT_EQ(admin.m_parameters, QStringLiteral("10 minutes"));
    // None of the three dialogs above raised a message box.
    EXPECT_TRUE(driver.boxes.empty());
}

} // namespace
