// The diagnostics window, the item log dialog, the store browser, the type
// navigator and the type graph, on a private store.
#include "qtclient/store/datastore.h"
#include "qtclient/store/dumptypegraph.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/store/log.h"
#include "qtclient/store/ui/datadialog.h"
#include "qtclient/store/ui/diagnosticsform.h"
#include "qtclient/store/ui/itemlogdialog.h"
#include "qtclient/store/ui/typenavigatordialog.h"

#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Returns a page's text split into lines, dropping empty ones; any widget that is not a
// QTextBrowser, including null, yields an empty list.
QStringList Lines(QWidget* page)
{
    auto* browser = qobject_cast<QTextBrowser*>(page);
    return browser ? browser->toPlainText().split('\n', Qt::SkipEmptyParts) : QStringList();
}

// Collects the tab titles in index order, so a test can compare the whole tab sequence at once.
QStringList TabTitles(QTabWidget* tabs)
{
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles.append(tabs->tabText(i));
    return titles;
}

// The types the server connection declares for users.
void DeclareUserTypes(DataStore& store)
{
    Type& user = store.CreateType("user", TypeKind::Entity, true);
    user.Relate(store.CreateType("is_online", TypeKind::Value, true), 1, 0);
    user.Relate(store.CreateType("is_tracked", TypeKind::Value, true), 1, 0);
}

// Each test gets a fresh ScopedDataStore with the setting and user types declared before the form
// is built, item logs allowed for users and diagnostics switched on.
class DiagnosticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_store = std::make_unique<ScopedDataStore>();
        DeclareSettingTypes(*m_store);
        DeclareUserTypes(*m_store);
        m_form = std::make_unique<DiagnosticsForm>();
        m_form->Initialize();
        m_form->AllowItemLogs("user");
        SetGlobalSetting("show_diagnostics", "yes");
    }
    void TearDown() override
    {
        // Teardown runs in reverse of creation order, so the form is destroyed while the store
        // created before it still exists.
        m_form.reset();
        m_store.reset();
    }

    std::unique_ptr<ScopedDataStore> m_store;
    std::unique_ptr<DiagnosticsForm> m_form;
};

TEST_F(DiagnosticsTest, OnePagePerAreaInOrderOfFirstLine)
{
    EXPECT_EQ(m_form->logTabWidget()->count(), 0);
    Log("Peer Messenger", 1, "first");
    // The markup must come back as literal text in the page, not be rendered.
    Log("server", 1, "<b>not markup</b>");
    Log("Peer Messenger", 3, "deep");

    QTabWidget* tabs = m_form->logTabWidget();
    ASSERT_EQ(TabTitles(tabs), QStringList({"Peer Messenger", "server"}));
    const QStringList peer = Lines(tabs->widget(0));
    ASSERT_EQ(peer.size(), 2);
    EXPECT_TRUE(peer[0].startsWith('[') && peer[0].endsWith("] first"));
    // Level 3 adds two steps of three blanks, which with the blank of "] " makes seven.
    EXPECT_TRUE(peer[1].endsWith("]       deep"));
    EXPECT_TRUE(Lines(tabs->widget(1))[0].endsWith("] <b>not markup</b>"));

    // With diagnostics switched off, lines neither reach existing pages nor open pages for new
    // areas.
    SetGlobalSetting("show_diagnostics", "no");
    Log("Peer Messenger", 1, "hidden");
    Log("Distributed Network", 1, "hidden");
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(Lines(tabs->widget(0)).size(), 2);
}

TEST_F(DiagnosticsTest, TrackedUsersFollowTheirFlags)
{
    Item bob = m_store->GetType("user")["bob"];
    // Tracking bob adds one row that shows him offline, since is_online is not set yet.
    bob.Ensure("is_tracked");
    QTreeWidget* tree = m_form->trackedUsersTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "bob");
    EXPECT_EQ(tree->topLevelItem(0)->text(1), "Offline");

    bob.Ensure("is_online");
    EXPECT_EQ(tree->topLevelItem(0)->text(1), "Online");
    bob.ClearRelated("is_online");
    EXPECT_EQ(tree->topLevelItem(0)->text(1), "Offline");

    // Clearing is_tracked removes the row, and the checks below expect no track_user_node left on
    // bob.
    bob.ClearRelated("is_tracked");
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    // The row is gone with its item: later changes touch nothing.
    bob.Ensure("is_online");
    bob.ClearRelated("is_online");
    EXPECT_FALSE(bob.Has("track_user_node"));

    Item carol = m_store->GetType("user")["carol"];
    // carol comes online before she is tracked, so her row must start as Online.
    carol.Ensure("is_online");
    carol.Ensure("is_tracked");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(1), "Online");
}

TEST_F(DiagnosticsTest, BrowsersOpenOnceForThisWindowOnly)
{
    // A request from another widget is ignored, and repeated requests from the form reuse one
    // dialog.
    QWidget other;
    m_form->onActionTriggered(&other, "show_data");
    EXPECT_EQ(m_form->dataDialog(), nullptr);

    m_form->onActionTriggered(m_form.get(), "show_data");
    DataDialog* dialog = m_form->dataDialog();
    ASSERT_NE(dialog, nullptr);
    m_form->onActionTriggered(m_form.get(), "show_data");
    EXPECT_EQ(m_form->dataDialog(), dialog);

    m_form->onActionTriggered(m_form.get(), "type_navigator");
    ASSERT_NE(m_form->typeNavigator(), nullptr);
    // The navigator opened from the form already has its from-box filled.
    EXPECT_GT(m_form->typeNavigator()->fromTypeBox()->count(), 0);

    // Deleted when closed: the next request builds a fresh one.
    delete dialog;
    EXPECT_EQ(m_form->dataDialog(), nullptr);
}

TEST_F(DiagnosticsTest, ItemLogDialogShowsRecordsByAreaAndFollowsNewOnes)
{
    // user_level_logging is switched on before logging to alice, and the dialog is opened only
    // after eleven records exist, so these reach it by the constructor's replay.
    SetGlobalSetting("user_level_logging", "yes");
    Item alice = m_store->GetType("user")["alice"];
    Log("Transfer Queue", 1, "queued", alice);
    Log("Peer Messenger", 2, "connected", alice);
    Log("Transfer Queue", 1, "started", alice);
    for (int i = 0; i < 8; ++i)
        Log("Transfer Queue", 1, QString("filler %1").arg(i), alice);

    QPointer<ItemLogDialog> dialog = new ItemLogDialog(alice);
    QTabWidget* tabs = dialog->logTabWidget();
    // Area tabs follow "All" in the order in which their first record was made.
    ASSERT_EQ(TabTitles(tabs), QStringList({"All", "Transfer Queue", "Peer Messenger"}));
    const QStringList all = Lines(tabs->widget(0));
    ASSERT_EQ(all.size(), 11);
    // Numeric order of log_order: record 10 after record 9.
    EXPECT_TRUE(all[0].endsWith("] queued"));
    // Level 2 adds one step of three blanks, which makes four blanks after "]" in all.
    EXPECT_TRUE(all[1].endsWith("]    connected"));
    EXPECT_TRUE(all[9].endsWith("] filler 6"));
    EXPECT_TRUE(all[10].endsWith("] filler 7"));
    // Transfer Queue holds queued, started and the eight fillers.
    EXPECT_EQ(Lines(tabs->widget(1)).size(), 10);

    // A record logged while the dialog is open reaches it through the subscription and opens a new
    // tab at the end.
    Log("Distributed Network", 1, "late", alice);
    EXPECT_EQ(TabTitles(tabs).last(), "Distributed Network");
    EXPECT_TRUE(Lines(tabs->widget(0)).last().endsWith("] late"));

    EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
    // Logging goes on after deletion: 11 initial records plus "late" and "after close" make 13.
    delete dialog.data();
    Log("Transfer Queue", 1, "after close", alice);
    EXPECT_EQ(alice.CountRelated("item_log"), 13);
}

TEST_F(DiagnosticsTest, ItemLogDialogOfAUserWithoutRecords)
{
    // A user without records gets only the empty "All" page.
    Item nobody = m_store->GetType("user")["nobody"];
    std::unique_ptr<ItemLogDialog> dialog(new ItemLogDialog(nobody));
    EXPECT_EQ(TabTitles(dialog->logTabWidget()), QStringList({"All"}));
    EXPECT_TRUE(Lines(dialog->logTabWidget()->widget(0)).isEmpty());
}

// The store holds just user and is_online, related by one Relate call.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_store = std::make_unique<ScopedDataStore>();
        Type& user = m_store->CreateType("user", TypeKind::Entity, true);
        Type& online = m_store->CreateType("is_online", TypeKind::Value, true);
        user.Relate(online, 1, 0);
    }
    std::unique_ptr<ScopedDataStore> m_store;
};

TEST_F(BrowserTest, TypeNavigatorMarksToOnePaths)
{
    // Byte order puts is_online before user, so filling selects it and the to-box follows with
    // user.
    TypeNavigatorDialog dialog;
    dialog.FillFromTypes();
    ASSERT_EQ(dialog.fromTypeBox()->currentText(), "is_online");
    EXPECT_EQ(dialog.toTypeBox()->currentText(), "user");
    // The chart is HTML, so "=>" is stored escaped; it marks a step whose relation reports manyB
    // equal to 1.
    EXPECT_EQ(dialog.chartEdit()->toHtml().contains("=&gt;"), true);
    // [2] counts the types on the path, not the steps.
    EXPECT_TRUE(dialog.chartEdit()->toPlainText().startsWith("[2] is_online => user"));

    // Switching the from-box refills the to-box and redraws the chart; the path from user to
    // is_online has no to-many step, so its count is green.
    dialog.fromTypeBox()->setCurrentText("user");
    EXPECT_EQ(dialog.toTypeBox()->currentText(), "is_online");
    EXPECT_TRUE(dialog.chartEdit()->toPlainText().startsWith("[2] user -> is_online"));
    EXPECT_TRUE(dialog.chartEdit()->toHtml().contains("color:#008000"));
}

TEST_F(BrowserTest, TypeNavigatorWithoutRelationsShowsNothing)
{
    // "alone" sorts first and has no relations, so the to-box and the chart stay empty.
    m_store->CreateType("alone", TypeKind::Entity, true);
    TypeNavigatorDialog dialog;
    dialog.FillFromTypes();
    ASSERT_EQ(dialog.fromTypeBox()->currentText(), "alone");
    EXPECT_EQ(dialog.toTypeBox()->count(), 0);
    EXPECT_TRUE(dialog.chartEdit()->toPlainText().isEmpty());
}

TEST_F(BrowserTest, DumpTypeGraphWritesEachRelationOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("types.dot");
    ASSERT_TRUE(DumpTypeGraph(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("graph data\n{\n   is_online -- user\n}\n"));
    // Writing into a folder that does not exist must report failure.
    EXPECT_FALSE(DumpTypeGraph(dir.filePath("missing/types.dot")));
}

TEST_F(BrowserTest, DataDialogLoadsLazilyAndDropsRemovedItems)
{
    Type& user = m_store->GetType("user");
    user["bob"].Ensure("is_online");
    user["carol"].Ensure("is_online");
    m_store->CreateType("empty", TypeKind::Entity, true);
    DataDialog dialog(*m_store);

    QTreeWidget* types = dialog.typeList();
    // Types appear sorted by name (empty, is_online, user), and columns 2 and 3 hold the numbers
    // checked below.
    ASSERT_EQ(types->topLevelItemCount(), 3);
    EXPECT_EQ(types->topLevelItem(0)->text(0), "empty");
    EXPECT_EQ(types->topLevelItem(0)->text(2), "0");
    EXPECT_EQ(types->topLevelItem(0)->text(3), "0");
    EXPECT_EQ(types->topLevelItem(2)->text(0), "user");
    EXPECT_EQ(types->topLevelItem(2)->text(2), "2");
    EXPECT_EQ(types->topLevelItem(2)->text(3), "2");

    types->setCurrentItem(types->topLevelItem(1)); // is_online
    // Both users share the one is_online item, whose tree lists them as two children.
    ASSERT_EQ(dialog.itemList()->count(), 1);
    dialog.OnItemClicked(dialog.itemList()->item(0));
    QTreeWidgetItem* root = dialog.itemDataTree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), "[user] bob");
    // Bob's only partner is of the row above: nothing to expand.
    EXPECT_EQ(root->child(0)->childCount(), 0);

    // Removing bob updates the user row's number and drops his child row without the item being
    // reopened.
    user.FindItem("bob").Remove();
    EXPECT_EQ(types->topLevelItem(2)->text(2), "1");
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->text(0), "[user] carol");

    types->setCurrentItem(types->topLevelItem(2)); // user
    ASSERT_EQ(dialog.itemList()->count(), 1);
    dialog.OnItemClicked(dialog.itemList()->item(0));
    // Removing carol, the item being shown, empties both the item list and the data tree.
    user.FindItem("carol").Remove();
    EXPECT_EQ(dialog.itemList()->count(), 0);
    EXPECT_EQ(dialog.itemDataTree()->topLevelItemCount(), 0);
}

TEST_F(BrowserTest, DataDialogExpandsPlaceholderOnce)
{
    Type& room = m_store->CreateType("room", TypeKind::Entity, true);
    room.RelateByName("user", 1, 1);
    Type& user = m_store->GetType("user");
    user["bob"].Relate(room["lobby"]);
    user["bob"].Ensure("is_online");
    DataDialog dialog(*m_store);

    dialog.typeList()->setCurrentItem(dialog.typeList()->findItems("room", Qt::MatchExactly).first());
    dialog.OnItemClicked(dialog.itemList()->item(0));
    QTreeWidgetItem* bob = dialog.itemDataTree()->topLevelItem(0)->child(0);
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->text(0), "[user] bob");
    ASSERT_EQ(bob->childCount(), 1);
    // bob has partners that are not yet shown, so he carries a single placeholder child until he
    // is expanded.
    EXPECT_EQ(bob->child(0)->text(0), "~~unloaded~~");

    // The first expansion swaps the placeholder for bob's is_online value; expanding again must
    // not add children twice.
    bob->setExpanded(true);
    ASSERT_EQ(bob->childCount(), 1);
    EXPECT_EQ(bob->child(0)->text(0), "[is_online] 1");
    bob->setExpanded(false);
    bob->setExpanded(true);
    EXPECT_EQ(bob->childCount(), 1);
}

} // namespace
