// The action-set tool bar: which set it shows as the focus moves through
// nested tabs, which presses it lets through, the key values a press carries,
// what a destroyed widget leaves behind, and the status and supporter buttons.
#include "qtclient/uikit/actionsettoolbar.h"

#include "qtclient/shell/awaymanager.h"
#include "qtclient/uikit/tabwidget.h"
#include "uikit_test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTreeWidget>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <climits>
#include <memory>

using uikittest::FakeHost;
using uikittest::FocusIn;

namespace {

// A window with an outer tab widget whose second page is itself a tab widget:
//   outerTabs: pageA (set room_set, room=A) with editA
//              innerTabs (set outer_b, room=B):
//                  pageB1 (set list_set, user = column 0 of the selected row)
//                      with list (alice, bob, carol) and filterB1
//                  pageB2 with editB2
//   outsideEdit, attached to nothing
class ActionSetToolBarTest : public uikittest::StoreFixture {
protected:
    // Builds the widget tree drawn above, then registers the buttons of each set and attaches sets
    // and key sources to pages; pageB2 gets nothing, so focus inside it must fall back to the set
    // of innerTabs.
    ActionSetToolBarTest()
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        toolBar = new ActionSetToolBar(window.get());
        layout->addWidget(toolBar);
        outsideEdit = new QLineEdit(window.get());
        layout->addWidget(outsideEdit);

        outerTabs = new TabWidget(window.get());
        layout->addWidget(outerTabs);
        pageA = new QWidget;
        editA = new QLineEdit(pageA);
        outerTabs->addTab(pageA, QStringLiteral("A"));
        innerTabs = new TabWidget;
        outerTabs->addTab(innerTabs, QStringLiteral("B"));
        pageB1 = new QWidget;
        auto* b1Layout = new QVBoxLayout(pageB1);
        list = new QTreeWidget(pageB1);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Rows 0, 1 and 2 hold alice, bob and carol; the press cases select rows by these indices.
        for (const char* name : {"alice", "bob", "carol"})
            new QTreeWidgetItem(list, QStringList{QString::fromLatin1(name)});
        filterB1 = new QLineEdit(pageB1);
        b1Layout->addWidget(list);
        b1Layout->addWidget(filterB1);
        innerTabs->addTab(pageB1, QStringLiteral("B1"));
        pageB2 = new QWidget;
        editB2 = new QLineEdit(pageB2);
        innerTabs->addTab(pageB2, QStringLiteral("B2"));

        // The two null arguments leave the status button without an away manager; the status test
        // calls Initialize again with one.
        toolBar->Initialize(&host, nullptr, nullptr);
        // The last flag is set on Ban and Browse, the actions the press test expects to be held
        // back when a list has the focus and nothing in it is selected.
        toolBar->AddAction("room_set", "leave", "Leave", ":/icons/room_icon", false);
        toolBar->AddAction("room_set", "ban", "Ban", ":/icons/stop_icon", true);
        toolBar->AddAction("list_set", "browse", "Browse", ":/icons/browse_icon", true);
        toolBar->AddAction("list_set", "refresh", "Refresh", ":/icons/circular_arrow_icon", false);
        toolBar->AddAction("outer_b", "join", "Join", ":/icons/room_icon", false);
        toolBar->AttachActionSet(pageA, "room_set");
        toolBar->AddKeyValuePair(pageA, "room", "A");
        toolBar->AttachActionSet(innerTabs, "outer_b");
        toolBar->AddKeyValuePair(innerTabs, "room", "B");
        toolBar->AttachActionSet(pageB1, "list_set");
        // The "user" value of a press is read from column 0 of the list's selection.
        toolBar->AddKeyColumnPair(pageB1, "user", 0);
    }

    // Destroying the window here, not in member order, runs every widget's destroyed handling
    // while the store fixture is still alive.
    ~ActionSetToolBarTest() override
    {
        // The window goes while the store is still there.
        g_quitting = true;
        window.reset();
    }

    // The tool bar's own buttons (not the status and supporter buttons).
    QList<QAction*> SetButtons() const
    {
        QList<QAction*> result;
        for (QAction* action : toolBar->actions()) {
            if (!qobject_cast<QWidgetAction*>(action))
                result << action;
        }
        return result;
    }
    // Captions in tool bar order, leaving out buttons hidden with SetActionHidden.
    QStringList VisibleCaptions() const
    {
        QStringList result;
        for (QAction* action : SetButtons()) {
            if (action->isVisible())
                result << action->text();
        }
        return result;
    }
    // Looks up by the caption shown now, so after SetActionText the new caption must be used;
    // nullptr when no button carries it.
    QAction* Button(const QString& caption) const
    {
        for (QAction* action : SetButtons()) {
            if (action->text() == caption)
                return action;
        }
        return nullptr;
    }

    FakeHost host;
    std::unique_ptr<QWidget> window;
    ActionSetToolBar* toolBar = nullptr;
    QLineEdit* outsideEdit = nullptr;
    TabWidget* outerTabs = nullptr;
    QWidget* pageA = nullptr;
    QLineEdit* editA = nullptr;
    TabWidget* innerTabs = nullptr;
    QWidget* pageB1 = nullptr;
    QTreeWidget* list = nullptr;
    QLineEdit* filterB1 = nullptr;
    QWidget* pageB2 = nullptr;
    QLineEdit* editB2 = nullptr;
};

// Where each case moves the focus; OuterTabWidget is not real focus but a direct call to the focus
// slot.
enum class Target { EditA, OuterTabBar, OuterTabWidget, List, EditB2, Outside };

struct FocusCase {
    const char* name;
    int outerIndex;
    int innerIndex;
    Target target;
    const char* set;
    QStringList captions;
    const char* shown; // object name of the shown widget; "" for none
    bool listIsTree;
    // The room value is checked only where the case names one.
    const char* room; // expected current "room" value; nullptr: not checked
};

// The object names let the shown widget be compared by name in the table.
TEST_F(ActionSetToolBarTest, FollowsTheFocusThroughNestedTabs)
{
    pageA->setObjectName("pageA");
    innerTabs->setObjectName("innerTabs");
    pageB1->setObjectName("pageB1");

    // Two of the cases rest on the tab indices: with outer index 1 and inner index 0 the outer tab
    // bar stands for pageB1, while inner index 1 makes pageB2 current, which has no set, so
    // innerTabs and its room B are found instead.
    const FocusCase cases[] = {
        {"edit in an attached page", 0, 0, Target::EditA, "room_set", {"Leave", "Ban"}, "pageA", false, "A"},
        {"outer tab bar: the inner tab widget's current page",
         1,
         0,
         Target::OuterTabBar,
         "list_set",
         {"Browse", "Refresh"},
         "pageB1",
         false,
         nullptr},
        {"outer tab widget, inner page unattached: up to the inner tab widget",
         1,
         1,
         Target::OuterTabWidget,
         "outer_b",
         {"Join"},
         "innerTabs",
         false,
         "B"},
        {"list inside an attached page is the list widget",
         1,
         0,
         Target::List,
         "list_set",
         {"Browse", "Refresh"},
         "pageB1",
         true,
         nullptr},
        {"edit in an unattached inner page", 1, 1, Target::EditB2, "outer_b", {"Join"}, "innerTabs", false, "B"},
        {"outside every attached widget", 0, 0, Target::Outside, "", {}, "", false, nullptr},
    };
    for (const FocusCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The tab indices are set before each focus move so the target's page is the current one
        // when it gains focus.
        outerTabs->setCurrentIndex(c.outerIndex);
        innerTabs->setCurrentIndex(c.innerIndex);
        switch (c.target) {
        case Target::EditA: ASSERT_TRUE(FocusIn(window.get(), editA)); break;
        case Target::OuterTabBar: ASSERT_TRUE(FocusIn(window.get(), outerTabs->tabBar())); break;
        case Target::OuterTabWidget:
            // A tab widget passes real focus on to its tab bar, so hand the
            // tab widget itself to the slot.
            toolBar->onApplicationFocusChanged(nullptr, outerTabs);
            break;
        case Target::List: ASSERT_TRUE(FocusIn(window.get(), list)); break;
        case Target::EditB2: ASSERT_TRUE(FocusIn(window.get(), editB2)); break;
        case Target::Outside: ASSERT_TRUE(FocusIn(window.get(), outsideEdit)); break;
        }
        EXPECT_EQ(toolBar->CurrentSetName(), QString::fromLatin1(c.set));
        EXPECT_EQ(VisibleCaptions(), c.captions);
        // An empty shown name skips the check, as in the case outside every attached widget.
        if (*c.shown) {
            EXPECT_EQ(toolBar->ShownWidget() ? toolBar->ShownWidget()->objectName() : QString(),
                      QString::fromLatin1(c.shown));
        }
        // ListWidget points at the list only when the list itself was focused; focusing any other
        // widget of pageB1 must leave it null.
        EXPECT_EQ(toolBar->ListWidget() == list, c.listIsTree);
        if (c.room) {
            EXPECT_EQ(toolBar->GetActiveActionValue("room"), QString::fromLatin1(c.room));
        }
        // Whatever the set, the status button leads and the supporter button ends.
        ASSERT_FALSE(toolBar->actions().isEmpty());
        EXPECT_EQ(toolBar->widgetForAction(toolBar->actions().first()), toolBar->StatusButton());
        EXPECT_EQ(toolBar->widgetForAction(toolBar->actions().last()), toolBar->SupporterButton());
    }
}

struct PressCase {
    const char* name;
    Target focus;
    QList<int> selectedRows; // selected in this order
    const char* caption;
    bool emitted;
    const char* id;
    const char* user; // expected current "user" value after the press; nullptr: not checked
};

TEST_F(ActionSetToolBarTest, PressesNeedASelectionOnlyWhereAListHasTheFocus)
{
    // The key is read from the first selected row in selection order: rows 1 then 2 give bob, rows
    // 2 then 0 give carol, not alice.
    const PressCase cases[] = {
        {"needs a selection, none made", Target::List, {}, "Browse", false, "", nullptr},
        {"needs none, none made", Target::List, {}, "Refresh", true, "refresh", nullptr},
        {"two rows: the key is read from the first of the selection",
         Target::List,
         {1, 2},
         "Browse",
         true,
         "browse",
         "bob"},
        {"selection order, not row order", Target::List, {2, 0}, "Browse", true, "browse", "carol"},
        {"no list on the focus path: everything goes", Target::EditA, {}, "Ban", true, "ban", nullptr},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives across all cases, so the selection is cleared before each case selects
        // its rows.
        list->clearSelection();
        for (int row : c.selectedRows)
            list->topLevelItem(row)->setSelected(true);
        // Outer index 1 with inner index 0 shows pageB1 and its list; any other focus target is
        // editA on pageA at outer index 0.
        outerTabs->setCurrentIndex(c.focus == Target::List ? 1 : 0);
        innerTabs->setCurrentIndex(0);
        ASSERT_TRUE(FocusIn(window.get(), c.focus == Target::List ? static_cast<QWidget*>(list) : editA));

        // The spy starts after the focus move, so only the press itself is counted.
        QSignalSpy spy(toolBar, &ActionSetToolBar::actionTriggered);
        QAction* button = Button(QString::fromLatin1(c.caption));
        ASSERT_NE(button, nullptr);
        button->trigger();
        ASSERT_EQ(spy.count(), c.emitted ? 1 : 0);
        if (c.emitted) {
            // The signal carries the shown widget first and the action's id second.
            EXPECT_EQ(spy.at(0).at(0).value<QWidget*>(), toolBar->ShownWidget());
            EXPECT_EQ(spy.at(0).at(1).toString(), QString::fromLatin1(c.id));
        }
        if (c.user) {
            EXPECT_EQ(toolBar->GetActiveActionValue("user"), QString::fromLatin1(c.user));
        }
    }
}

TEST_F(ActionSetToolBarTest, CaptionsAndHiddenMarksApplyAtOnceAndSurviveMovesInsideTheWidget)
{
    outerTabs->setCurrentIndex(1);
    ASSERT_TRUE(FocusIn(window.get(), list));
    QAction* browse = Button("Browse");
    ASSERT_NE(browse, nullptr);

    // Both changes are made on pageB1 while its buttons are shown and are expected to show at
    // once, without a focus move.
    toolBar->SetActionText(pageB1, "browse", "Browse [on]");
    toolBar->SetActionHidden(pageB1, "refresh", true);
    EXPECT_EQ(VisibleCaptions(), (QStringList{"Browse [on]"}));

    // Inside the same attached widget: the same buttons, no rebuild.
    ASSERT_TRUE(FocusIn(window.get(), filterB1));
    EXPECT_EQ(Button("Browse [on]"), browse);
    EXPECT_EQ(toolBar->ListWidget(), nullptr);

    // Away and back: rebuilt from the store with the widget's own captions.
    ASSERT_TRUE(FocusIn(window.get(), outsideEdit));
    EXPECT_TRUE(VisibleCaptions().isEmpty());
    ASSERT_TRUE(FocusIn(window.get(), list));
    EXPECT_EQ(VisibleCaptions(), (QStringList{"Browse [on]"}));

    toolBar->SetActionHidden(pageB1, "refresh", false);
    EXPECT_EQ(VisibleCaptions(), (QStringList{"Browse [on]", "Refresh"}));
}

TEST_F(ActionSetToolBarTest, ADestroyedWidgetTakesItsAttachmentsAlong)
{
    ASSERT_TRUE(FocusIn(window.get(), editA));
    toolBar->SetActionHidden(pageA, "leave", true);
    toolBar->SetActionText(pageA, "ban", "Ban [on]");
    // The key is taken before deletion, because it is made from the widget's address and the test
    // then checks that no record stays at that address.
    const ItemKey address = ItemKey::FromPointer(pageA);
    ASSERT_TRUE(m_store["toolbar_action_widget"].FindItem(address));
    // pageA has one key-value pair (room A), which its deletion must take away.
    const int pairsBefore = m_store["action_key_value_pair"].ItemCount();

    // Deleting pageA also deletes editA, which holds the focus, so the tool bar must drop the set
    // it was showing.
    delete pageA;
    pageA = nullptr;

    // Only the status and supporter buttons are left.
    EXPECT_TRUE(SetButtons().isEmpty());
    EXPECT_EQ(toolBar->CurrentSetName(), QString());
    EXPECT_EQ(toolBar->ShownWidget(), nullptr);
    ASSERT_NE(toolBar->StatusButton(), nullptr);
    ASSERT_NE(toolBar->SupporterButton(), nullptr);
    // A widget made later at the same address finds nothing of the old one.
    EXPECT_FALSE(m_store["toolbar_action_widget"].FindItem(address));
    EXPECT_EQ(m_store["action_key_value_pair"].ItemCount(), pairsBefore - 1);
    // pageA was the only widget with a hidden mark, so none may remain.
    EXPECT_EQ(m_store["widget_action_hidden"].ItemCount(), 0);
    // The other widgets keep theirs.
    EXPECT_TRUE(m_store["toolbar_action_widget"].FindItem(ItemKey::FromPointer(innerTabs)));
}

TEST_F(ActionSetToolBarTest, TheStatusButtonSwitchesTheAwayState)
{
    AwayManager away;
    // A second Initialize gives the status button a real away manager.
    toolBar->Initialize(&host, nullptr, &away);
    ASSERT_TRUE(FocusIn(window.get(), outsideEdit));
    QPushButton* status = toolBar->StatusButton();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("Available"));
    // The status button must never take the focus.
    EXPECT_EQ(status->focusPolicy(), Qt::NoFocus);

    status->click();
    EXPECT_TRUE(away.IsAway());
    EXPECT_EQ(status->text(), QStringLiteral("Away"));
    // Logged out: the application icon is left alone.
    EXPECT_TRUE(host.icons.isEmpty());

    status->click();
    EXPECT_FALSE(away.IsAway());
    EXPECT_EQ(status->text(), QStringLiteral("Available"));
}

struct SupporterCase {
    const char* name;
    // This case must stay first: later cases do not remove the setting, so an absent setting is
    // only seen before any case has set it.
    const char* secondsLeft; // nullptr: setting absent
    bool supporter;
    const char* text;
};

TEST_F(ActionSetToolBarTest, SupporterButtonRoundsToWholeDays)
{
    // Whole days are rounded to the nearest: 43199 s is just under half of 86400 and gives 0,
    // 43200 gives 1, 903600 (10.46 days) gives 10, 907200 (10.5 days) gives 11; zero or negative
    // time shows the support caption whether or not the user is a supporter.
    const SupporterCase cases[] = {
        {"no setting", nullptr, false, "Support Marlpine!"},
        {"no time", "0", false, "Support Marlpine!"},
        {"negative time", "-5", false, "Support Marlpine!"},
        {"just under half a day", "43199", false, "0 Days Left"},
        {"half a day counts up", "43200", false, "1 Days Left"},
        {"10 days 11 hours", "903600", false, "10 Days Left"},
        {"10 days 12 hours", "907200", false, "11 Days Left"},
        {"largest int, no overflow", "2147483647", false, "24855 Days Left"},
        {"supporter without time", "0", true, "Support Marlpine!"},
        {"supporter with time", "86400", true, "1 Days Left"},
    };
    for (const SupporterCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.secondsLeft)
            SetGlobalSetting("privileges_time_left", c.secondsLeft);
        SetGlobalSetting("is_supporter", c.supporter ? "yes" : "no");
        // Each rebuild reads the settings afresh.
        toolBar->ClearActions();
        toolBar->AddSupportButton();
        QPushButton* button = toolBar->SupporterButton();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        // Only a supporter gets a tool tip; everyone else gets an empty one.
        EXPECT_EQ(button->toolTip(), c.supporter ? QStringLiteral("Thank you for supporting Marlpine!") : QString());
    }
    // Four times the largest int is 8589934588 s, about 99420.54 days, which rounds to 99421 and
    // only fits in a 64-bit argument.
    EXPECT_EQ(ActionSetToolBar::SupporterDaysLeft(2147483647LL * 4), 99421);
}

TEST_F(ActionSetToolBarTest, PrivilegesUpdateEndsAsARebuildWould)
{
    const SupporterCase cases[] = {
        {"supporter whose time ran out", "0", true, "Support Marlpine!"},
        {"non-supporter whose time ran out", "0", false, "Support Marlpine!"},
        {"supporter with time left", "172800", true, "2 Days Left"},
    };
    for (const SupporterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from 259200 s, three whole days, so the update has a shown caption to
        // change.
        SetGlobalSetting("privileges_time_left", "259200");
        SetGlobalSetting("is_supporter", c.supporter ? "yes" : "no");
        toolBar->ClearActions();
        toolBar->AddSupportButton();
        ASSERT_EQ(toolBar->SupporterButton()->text(), QStringLiteral("3 Days Left"));

        // The setting is changed along with the slot's argument so that a rebuild would see the
        // same time; the caption must then match what a rebuild gives, 172800 s showing 2 days.
        SetGlobalSetting("privileges_time_left", c.secondsLeft);
        toolBar->onReceivedOwnPrivilegesStatus(QString::fromLatin1(c.secondsLeft).toInt());
        EXPECT_EQ(toolBar->SupporterButton()->text(), QString::fromLatin1(c.text));
    }
}

TEST(SupportPageUrl, EscapesTheUserNameAndNeedsAWebHost)
{
    // The web host comes from this environment variable.
    qputenv("MARLPINE_WEB_HOST", "127.0.0.1:8080");
    // Each of space, ampersand, plus, hash and percent in the name is percent-encoded in the
    // query, and decoding the query gives back the exact name.
    EXPECT_EQ(ActionSetToolBar::SupportPageUrl(QStringLiteral("a b&c+d#e%f")).toString(QUrl::FullyEncoded),
              QStringLiteral("http://127.0.0.1:8080/qtlogin.php?username=a%20b%26c%2Bd%23e%25f"));
    EXPECT_EQ(QUrlQuery(ActionSetToolBar::SupportPageUrl(QStringLiteral("a b&c+d#e%f")))
                  .queryItemValue("username", QUrl::FullyDecoded),
              QStringLiteral("a b&c+d#e%f"));
    // An empty host gives an invalid URL.
    qputenv("MARLPINE_WEB_HOST", "");
    EXPECT_FALSE(ActionSetToolBar::SupportPageUrl(QStringLiteral("bob")).isValid());
    // Unset so later tests do not inherit the host.
    qunsetenv("MARLPINE_WEB_HOST");
}

} // namespace
