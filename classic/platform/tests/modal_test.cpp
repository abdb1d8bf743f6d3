// The window layer's modal seam and menu tables: texts reach the driver
// as given (never as markup), answers come back, and menus built from a
// table report the chosen command and grey what has no handler.
#include "classic/platform/menutable.h"
#include "classic/platform/modal.h"
#include "classic/platform/uitext.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPoint>

#include <gtest/gtest.h>

namespace {

class ModalSeam : public ::testing::Test {
protected:
    // Installed per test and removed afterwards, so no later box reaches a driver that was
    // destroyed with the fixture.
    void SetUp() override { ui::SetModalDriver(&driver); }
    void TearDown() override { ui::SetModalDriver(nullptr); }
    ui::RecordingDriver driver;
};

TEST_F(ModalSeam, BoxesRecordTextsAndTakeAnswers)
{
    // Only the yes/no calls take answers: MsgOk takes none, so the first MsgYesNo gets false, the
    // second true, and the third finds the queue empty.
    driver.boxAnswers = {false, true};
    ui::MsgOk(QStringLiteral("<b>user</b> said hi"));
    EXPECT_FALSE(ui::MsgYesNo(QStringLiteral("Quit?")));
    EXPECT_TRUE(ui::MsgYesNo(QStringLiteral("Quit?")));
    EXPECT_TRUE(ui::MsgYesNo(QStringLiteral("Again?"))); // the queue ran dry
    ui::MsgInfo(QStringLiteral("Note"));
    // Every box is recorded, markup included and character for character, even the ones answered
    // by default.
    EXPECT_EQ(driver.boxes, (std::vector<std::string>{"<b>user</b> said hi", "Quit?", "Quit?", "Again?", "Note"}));
}

TEST_F(ModalSeam, DialogsAreFilledAndAnswered)
{
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("userDialog"));
    driver.dialogFillers.push_back([](QDialog *d) { d->setWindowTitle(QStringLiteral("filled")); });
    // One filler and one result: the second ExecDialog gets neither and returns Rejected, and the
    // title from the first fill stays.
    driver.dialogResults = {QDialog::Accepted};
    EXPECT_EQ(ui::ExecDialog(&dialog), QDialog::Accepted);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("filled"));
    EXPECT_EQ(ui::ExecDialog(&dialog), QDialog::Rejected);
    // Dialogs are recorded by their object name.
    EXPECT_EQ(driver.dialogs, (std::vector<std::string>{"userDialog", "userDialog"}));
}

TEST_F(ModalSeam, MenuTableCarriesIdsAndGreysUnhandledItems)
{
    const std::vector<ui::MenuItem> table = {
        {0, "&File", {{32786, "&Connect", {}}, {0, nullptr, {}}, {57665, "&Exit", {}}}},
    };
    QMenuBar bar;
    std::vector<int> chosen;
    ui::FillMenuBar(
        &bar, table, [&](int id) { chosen.push_back(id); }, [](int id) { return id != 57665; });
    ASSERT_EQ(bar.actions().size(), 1);
    QMenu *file = bar.actions().front()->menu();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->actions().size(), 3);
    EXPECT_TRUE(file->actions()[1]->isSeparator());
    // Enabled states are set as the menu is about to show, so the signal is emitted before they
    // are checked.
    emit file->aboutToShow();
    EXPECT_TRUE(file->actions()[0]->isEnabled());
    EXPECT_FALSE(file->actions()[2]->isEnabled());
    file->actions()[0]->trigger();
    EXPECT_EQ(chosen, std::vector<int>{32786});

    std::unique_ptr<QMenu> popup(ui::BuildPopup(table.front().items));
    // A single queued choice: the first TrackMenu returns it, and the second finds the queue empty
    // and gets 0.
    driver.menuChoices = {57665};
    EXPECT_EQ(ui::TrackMenu(popup.get(), QPoint(0, 0)), 57665);
    EXPECT_EQ(ui::TrackMenu(popup.get(), QPoint(0, 0)), 0);
}

TEST(UiText, BytesDecodeAsUtf8ElseLatin1)
{
    struct Case {
        std::string bytes;
        QString text;
    };
    // The third case is not valid UTF-8, so it falls back to Latin-1; empty bytes give a null
    // QString.
    const Case cases[] = {
        {"plain", QStringLiteral("plain")},
        {"caf\xc3\xa9", QString::fromUtf8("caf\xc3\xa9")},
        {"caf\xe9", QString::fromLatin1("caf\xe9")},
        {"", QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ui::Ui(c.bytes), c.text) << c.bytes;
    }
    // Wire encodes back to UTF-8, the reverse of the second case.
    EXPECT_EQ(ui::Wire(QString::fromUtf8("caf\xc3\xa9")), "caf\xc3\xa9");
}

} // namespace
