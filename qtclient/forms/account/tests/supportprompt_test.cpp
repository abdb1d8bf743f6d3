// The support prompt's schedule and answers, with the clock held by the test.
#include "accounttestsupport.h"

#include "qtclient/forms/account/supportmarlpinedialog.h"
#include "qtclient/forms/account/supportmarlpinepopupmanager.h"

#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>

using namespace accounttest;

namespace {

// A fixed starting instant; every due time the cases check is an offset from it, so none depend on
// the real clock.
const QDateTime kStart = QDateTime(QDate(2026, 3, 1), QTime(12, 0));

class SupportPromptTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        m_now = kStart;
        // The manager reads the time through this hook, so setting m_now moves its clock; TearDown
        // clears the hook before the fixture and m_now go away.
        SupportMarlpinePopupManager::SetClock([this] { return m_now; });
        // The earlier value is kept so TearDown can restore the web host variable after the case
        // has set its own.
        m_previousHost = qgetenv("MARLPINE_WEB_HOST");
        qputenv("MARLPINE_WEB_HOST", "127.0.0.1:9");
    }
    void TearDown() override
    {
        SupportMarlpinePopupManager::SetClock(nullptr);
        qputenv("MARLPINE_WEB_HOST", m_previousHost);
        StoreFixture::TearDown();
    }
    static int Prompts() { return VisibleWindows("SupportMarlpineDialog").size(); }
    // The due time is stored as seconds since the epoch, hence the comparisons with
    // toSecsSinceEpoch.
    static qint64 DueAt() { return GlobalSetting("show_dialog_after").toLongLong(); }

    QDateTime m_now;
    QByteArray m_previousHost;
};

TEST_F(SupportPromptTest, FirstStartSchedulesTwoWeeksAheadAndAsksThen)
{
    SupportMarlpinePopupManager manager;
    EXPECT_EQ(Prompts(), 0);
    // The fresh store holds no due time, so constructing the manager sets it fourteen days after
    // the clock.
    EXPECT_EQ(DueAt(), kStart.addDays(14).toSecsSinceEpoch());

    // One second before the due time it still does not ask; at exactly the due time it does, so
    // the comparison is inclusive.
    m_now = kStart.addDays(14).addSecs(-1);
    manager.onApplicationWindowActivated();
    EXPECT_EQ(Prompts(), 0);

    m_now = kStart.addDays(14);
    manager.onApplicationWindowActivated();
    EXPECT_EQ(Prompts(), 1);
    // Moved on as it is shown, so the next activation does not ask again.
    EXPECT_EQ(DueAt(), kStart.addDays(28).toSecsSinceEpoch());
    manager.onApplicationWindowActivated();
    EXPECT_EQ(Prompts(), 1);
}

TEST_F(SupportPromptTest, SupportersAndDeclinedUsersAreNeverAsked)
{
    // The match on "yes" is exact: "Yes" for the declined flag still asks, and so does "no" for
    // the supporter flag.
    struct Case {
        const char* key;
        const char* value;
        bool asked;
    } cases[] = {
        {"is_supporter", "yes", false},
        {"support_marlpine_dialog_disabled_v2", "yes", false},
        {"support_marlpine_dialog_disabled_v2", "Yes", true},
        {"is_supporter", "no", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // Both flags are cleared each round because the store lives through every case, so one
        // case's flag would otherwise carry into the next.
        SetGlobalSetting("is_supporter", "");
        SetGlobalSetting("support_marlpine_dialog_disabled_v2", "");
        SetGlobalSetting(c.key, c.value);
        // Due a day before the clock, so the manager asks from its constructor unless a flag stops
        // it, and asking moves the due time.
        SetGlobalSetting("show_dialog_after", kStart.addDays(-1).toSecsSinceEpoch());
        const qint64 due = DueAt();
        {
            SupportMarlpinePopupManager manager;
            EXPECT_EQ(Prompts(), c.asked ? 1 : 0);
            EXPECT_EQ(DueAt() != due, c.asked);
        }
        // Prompts outlive the manager, so each is deleted here and the next case counts from zero.
        for (QWidget* prompt : VisibleWindows("SupportMarlpineDialog"))
            delete prompt;
    }
}

TEST_F(SupportPromptTest, AnswersDecideWhetherToAskAgain)
{
    struct Case {
        const char* button;
        bool disabled;
        bool opened;
    } cases[] = {
        {"takeMeThereButton", true, true},
        {"remindMeLaterButton", false, false},
        {"noThanksButton", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // A catcher per case, so opened holds only this case's address and the handlers are
        // removed when the round ends.
        UrlCatcher catcher;
        SetGlobalSetting("support_marlpine_dialog_disabled_v2", "");
        // A name with &, space, #, + and % checks that each is percent-encoded instead of breaking
        // up the query.
        SetGlobalSetting("username", "a&b #c+d%");
        SetGlobalSetting("show_dialog_after", kStart.toSecsSinceEpoch());
        SupportMarlpinePopupManager manager;
        const QList<QWidget*> prompts = VisibleWindows("SupportMarlpineDialog");
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts.first()->windowTitle(), "Keep Marlpine Alive!");
        EXPECT_TRUE(
            prompts.first()->findChild<QTextBrowser*>("textEdit")->toPlainText().startsWith("Dear Marlpine user,"));
        // QPointer becomes null if the click deletes the prompt, so the checks after it never
        // touch a freed widget.
        QPointer<QWidget> prompt(prompts.first());
        prompt->findChild<QPushButton*>(QLatin1String(c.button))->click();
        EXPECT_FALSE(prompt && prompt->isVisible());
        EXPECT_EQ(GlobalSettingIs("support_marlpine_dialog_disabled_v2", "yes"), c.disabled);
        ASSERT_EQ(catcher.opened.size(), c.opened ? 1 : 0);
        if (c.opened) {
            // The whole name is one query value.
            EXPECT_EQ(catcher.opened.first().toString(QUrl::FullyEncoded),
                      "http://127.0.0.1:9/qtlogin.php?username=a%26b%20%23c%2Bd%25");
        }
        // Waits until the prompt is deleted so that the next case finds no leftover prompt.
        ASSERT_TRUE(qttest::WaitUntil([&] { return prompt.isNull(); }));
    }
}

} // namespace
