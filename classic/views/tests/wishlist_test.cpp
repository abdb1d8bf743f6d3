// The "Wish List" dialog: it mirrors the wish list manager, adds the term
// as typed, renames by a removal and an addition run after the edit ends,
// removes the selected terms, and greys "&Remove" with nothing selected.
#include "classic/sharing/tests/sharingtestsupport.h"
#include "classic/views/tests/chattestsupport.h"

#include "classic/sharing/searchmanager.h"
#include "classic/sharing/wishlistmanager.h"
#include "classic/views/wishlistdialog.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

using namespace chattest;

namespace {

// Before answering like the plain recording driver, it records whether each menu's first action,
// the Remove item, is enabled.
class WishListMenuDriver : public ui::RecordingDriver {
public:
    int AnswerMenu(QMenu *menu) override
    {
        removeEnabled.push_back(menu->actions().front()->isEnabled());
        return RecordingDriver::AnswerMenu(menu);
    }
    std::vector<bool> removeEnabled;
};

class WishListDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::SetModalDriver(&driver);
        // Added before the dialog is built, so the dialog must pick up existing wishes when it is
        // constructed.
        wishes.AddWish("old");
        dialog = std::make_unique<CWishListDialog>();
    }
    void TearDown() override
    {
        // The dialog goes first so it is gone before the managers. The modal seam then returns to
        // m's driver, because driver is destroyed with the fixture before m.
        dialog.reset();
        ui::SetModalDriver(&m.driver);
    }
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < dialog->List()->topLevelItemCount(); ++i)
            rows.push_back(dialog->List()->topLevelItem(i)->text(0).toStdString());
        return rows;
    }
    void Add(const std::string &term)
    {
        dialog->TermEdit()->setText(QString::fromStdString(term));
        dialog->findChild<QPushButton *>("addTerm")->click();
    }

    Managers m;
    SearchManager search{sharingtest::SearchServices()};
    WishListManager wishes;
    WishListMenuDriver driver;
    std::unique_ptr<CWishListDialog> dialog;
};

TEST_F(WishListDialogTest, MirrorsTheManagerAndAddsTheTermAsTyped)
{
    EXPECT_EQ(dialog->windowTitle(), "Wish List");
    EXPECT_EQ(Rows(), std::vector<std::string>{"old"});
    // Markup is kept literally. Adding "old" a second time adds no duplicate row.
    Add("<i>rare</i> b-side");
    Add("old");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"<i>rare</i> b-side", "old"}));
    EXPECT_EQ(dialog->TermEdit()->text(), "old") << "the edit box is not cleared";
    // Removing in the manager removes the row, without any action in the dialog.
    wishes.RemoveWish("old");
    EXPECT_EQ(Rows(), std::vector<std::string>{"<i>rare</i> b-side"});
}

TEST_F(WishListDialogTest, RenamingRemovesAndAddsAfterTheEditEnds)
{
    wishes.AddWish("other");
    struct Case {
        std::string from;
        const char *to; // null: cancelled
        std::vector<std::string> rows;
    } cases[] = {
        {"old", nullptr, {"old", "other"}},
        {"old", "old", {"old", "other"}},
        {"old", "new", {"new", "other"}},
        {"new", "other", {"other"}},
    };
    // The cases run in order on one dialog. The third renames "old" to "new". The fourth renames
    // "new" onto the existing "other", leaving one row.
    for (const Case &c : cases) {
        std::string to = c.to ? c.to : "";
        // A null target stands for a cancelled edit; an unchanged name changes nothing.
        dialog->OnEndLabelEdit(c.from, c.to ? &to : nullptr);
        // The removal and the addition are posted, so the pump must run before the rows change.
        m.RunPump();
        EXPECT_EQ(Rows(), c.rows) << c.from << " -> " << to;
    }
}

TEST_F(WishListDialogTest, RemoveActsOnTheSelectionAndIsGreyedWithoutOne)
{
    wishes.AddWish("b");
    wishes.AddWish("c");
    // With nothing selected, Remove is greyed; this is the first recorded false.
    dialog->ShowContextMenu(QPoint(0, 0));
    dialog->List()->topLevelItem(0)->setSelected(true);
    // The rows are sorted ("b", "c", "old"), so rows 0 and 2 select "b" and "old", leaving "c".
    dialog->List()->topLevelItem(2)->setSelected(true);
    driver.menuChoices.push_back(CWishListDialog::ID_REMOVE);
    dialog->ShowContextMenu(QPoint(0, 0));
    EXPECT_EQ(driver.removeEnabled, (std::vector<bool>{false, true}));
    EXPECT_EQ(Rows().size(), 3u) << "removal runs after the command";
    // The posted removal runs only now.
    m.RunPump();
    EXPECT_EQ(Rows(), std::vector<std::string>{"c"});
}

} // namespace
