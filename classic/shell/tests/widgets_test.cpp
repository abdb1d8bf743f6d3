// The shared window pieces: splitter limits and the drag handle's dead
// ends, the self-deleting popup menu and its providers, the views bar's
// tabs and labels, the command bar's rows and targets, the ticker strip,
// tree expansion and the distributed network tree.
#include "classic/platform/modal.h"
#include "classic/shell/browserview.h"
#include "classic/shell/commandbar.h"
#include "classic/shell/dnetdialog.h"
#include "classic/shell/menus.h"
#include "classic/shell/systemtray.h"
#include "classic/shell/viewsbar.h"
#include "classic/uikit/formviewbase.h"
#include "classic/uikit/popupmenu.h"
#include "classic/uikit/splitterbar.h"
#include "classic/uikit/textpanedialog.h"
#include "classic/uikit/textscroller.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QWindow>

#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <memory>
#include <vector>

namespace {

// Builds a left-button mouse event at a widget-local point and hands it straight to that widget
// with sendEvent, so the widget gets it at once, whatever lies on screen at that point. A release
// reports no button held, while a press or a move reports the left button held, which is how drag
// code tells a drag from a plain move.
void Mouse(QWidget *widget, QEvent::Type type, const QPoint &at)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A 400 by 200 parent split into two 200-wide panes, with the bar told about both panes. The
// limits the first test expects, 0 and 400, are the parent's full width.
class SplitterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        parent.resize(400, 200);
        left = new QWidget(&parent);
        right = new QWidget(&parent);
        left->setGeometry(0, 0, 200, 200);
        right->setGeometry(200, 0, 200, 200);
        parent.show();
        bar = new CSplitterBar(&parent, false);
        bar->SetPanes(left, right);
    }
    // Presses on the bar and releases at a parent x.
    void DragTo(int x)
    {
        // The press is at bar-local (1, 10), so it always lands inside the bar wherever the bar
        // sits. The release is given as a parent x and mapped into the bar's own coordinates. The
        // move before the release makes this a drag; a click without one is tested separately.
        const QPoint press(1, 10);
        Mouse(bar, QEvent::MouseButtonPress, press);
        const QPoint release = bar->mapFromParent(QPoint(x, 10));
        Mouse(bar, QEvent::MouseMove, release);
        Mouse(bar, QEvent::MouseButtonRelease, release);
    }
    QWidget parent;
    QWidget *left = nullptr;
    QWidget *right = nullptr;
    CSplitterBar *bar = nullptr;
};

// Traced cases: a release at 120 puts the bar's left edge at 120, and 300 is kept as it is. A
// release at -50 is clamped to the low limit 0, and one at 900 to the high limit 400. Each drop
// fires onDragged once, four in all.
TEST_F(SplitterTest, DropsAreClampedToThePanesAndBothPanesFollow)
{
    EXPECT_EQ(bar->LowLimit(), 0);
    EXPECT_EQ(bar->HighLimit(), 400);
    int dragged = 0;
    bar->onDragged = [&] { ++dragged; };

    struct Case {
        int releaseX;
        int barLeft;
    };
    for (const Case c : {Case{120, 120}, Case{-50, 0}, Case{900, 400}, Case{300, 300}}) {
        DragTo(c.releaseX);
        EXPECT_EQ(bar->geometry().left(), c.barLeft) << c.releaseX;
        // The panes overlap the bar by one border width.
        EXPECT_EQ(left->geometry().right(), bar->geometry().left() + CSplitterBar::kBorder - 1);
        // The right pane's left edge mirrors the left pane's right edge: it starts one border
        // width before the bar's right edge.
        EXPECT_EQ(right->geometry().left(), bar->geometry().right() + 1 - CSplitterBar::kBorder);
        // Whatever the drop, the right pane keeps its right edge at the parent's last column, 399;
        // only its left edge moves.
        EXPECT_EQ(right->geometry().right(), 399);
    }
    EXPECT_EQ(dragged, 4);
}

// With no move between press and release, the edge goes to the release point: a release at
// bar-local x = width - 1 shifts the left edge by width - 1.
TEST_F(SplitterTest, AClickWithoutMovementPutsTheEdgeWhereReleased)
{
    const int before = bar->geometry().left();
    const QPoint at(bar->width() - 1, 10);
    Mouse(bar, QEvent::MouseButtonPress, at);
    Mouse(bar, QEvent::MouseButtonRelease, at);
    EXPECT_EQ(bar->geometry().left(), before + bar->width() - 1);
}

// Collects every point the dragger's event delivers, in order. It derives from Weakable, the base
// these Connect calls are used with.
class DragWatcher : public Weakable {
public:
    void OnDrag(QPoint point) { points.push_back(point); }
    std::vector<QPoint> points;
};

// The dragger sits at parent x 100 and is 4 wide, inside a 300-wide parent, so each move is given
// as parentX - 100. Traced: 5 and 9 lie within ten pixels of the left end and 291 and 299 within
// ten of the right end, so they fire nothing. Points 10, 150 and 290 fire and are reported in
// parent coordinates. The move after the release is ignored.
TEST(Dragger, FiresNothingWithinTenPixelsOfEitherEnd)
{
    QWidget parent;
    parent.resize(300, 100);
    auto *dragger = new CDragger(&parent);
    dragger->setGeometry(100, 0, 4, 100);
    parent.show();
    DragWatcher watcher;
    dragger->m_dragEvent.Connect(&watcher, &DragWatcher::OnDrag);

    Mouse(dragger, QEvent::MouseButtonPress, QPoint(1, 5));
    for (int parentX : {5, 9, 10, 150, 290, 291, 299})
        Mouse(dragger, QEvent::MouseMove, QPoint(parentX - 100, 5));
    Mouse(dragger, QEvent::MouseButtonRelease, QPoint(1, 5));
    Mouse(dragger, QEvent::MouseMove, QPoint(50, 5)); // not dragging any more

    std::vector<int> xs;
    for (const QPoint &p : watcher.points)
        xs.push_back(p.x());
    EXPECT_EQ(xs, (std::vector<int>{10, 150, 290}));
}

// A menu-option provider as the list windows use them: it adds its items,
// follows them and deletes itself with the menu.
class Provider : public Weakable {
public:
    Provider(CPopupMenu *menu, std::vector<std::string> texts, std::vector<std::string> *log, std::string name)
        : m_log(log), m_name(std::move(name))
    {
        // A separator goes in only when earlier items exist, so a second provider's items are set
        // apart from the first's while the first provider gets none.
        if (menu->GetItemCount() > 0)
            menu->AddSeparator();
        for (const std::string &text : texts)
            menu->m_itemEvent.Connect(this, &Provider::OnItem, menu->AddItem(text));
        // The provider has no other owner, so the menu's destroyed event is what frees it.
        menu->m_destroyedEvent.Connect(this, &Provider::OnMenuDestroyed);
    }
    void OnItem(int id) { m_log->push_back(m_name + " item " + std::to_string(id)); }
    void OnMenuDestroyed(CPopupMenu *)
    {
        m_log->push_back(m_name + " gone");
        // Nothing may touch a member after this, which is why the log entry is written first.
        delete this;
    }

private:
    std::vector<std::string> *m_log;
    std::string m_name;
};

class PopupMenuTest : public ::testing::Test {
protected:
    // With the recording driver installed, Track answers from menuChoices instead of showing a
    // real menu.
    void SetUp() override { ui::SetModalDriver(&driver); }
    void TearDown() override { ui::SetModalDriver(nullptr); }
    ui::RecordingDriver driver;
    std::vector<std::string> log;
};

TEST_F(PopupMenuTest, TheChosenItemReachesOnlyItsProviderBeforeTheMenuGoes)
{
    auto *menu = new CPopupMenu;
    new Provider(menu, {"Download", "Browse"}, &log, "files");
    new Provider(menu, {"Message"}, &log, "user");
    EXPECT_EQ(menu->GetItemCount(), 3); // the separator is not counted
    // Four actions: Download, Browse, the separator, Message. The user provider logs 10002, so
    // that id belongs to Message, its only item.
    ASSERT_EQ(menu->Menu()->actions().size(), 4);
    EXPECT_TRUE(menu->Menu()->actions()[2]->isSeparator());

    driver.menuChoices = {10002};
    menu->Track(10, 10, nullptr); // deletes the menu: no application pump here
    // The item entry must come first, before either provider is gone. The order of the two "gone"
    // entries is not fixed, so sorting them from index 1 makes the check independent of it.
    std::sort(log.begin() + 1, log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"user item 10002", "files gone", "user gone"}));
}

TEST_F(PopupMenuTest, DismissingFiresNoItemButStillDeletes)
{
    auto *menu = new CPopupMenu;
    new Provider(menu, {"Download"}, &log, "files");
    // Without menuChoices the driver chooses nothing. The menu is still deleted, so the provider
    // still hears of it.
    menu->Track(10, 10, nullptr); // the driver chooses nothing
    EXPECT_EQ(log, std::vector<std::string>{"files gone"});
}

// A form view of a given kind that accepts every command and records its id. Attention fires the
// attention event by hand.
class TestView : public CFormViewBase {
public:
    explicit TestView(int kind) : CFormViewBase(kind) {}
    bool HandlesCommand(int) const override { return true; }
    void OnCommand(int id) override { commands.push_back(id); }
    void Attention() { m_attentionEvent.Fire(this); }
    std::vector<int> commands;
};

// Stands in as the default command target and records what reaches it.
class Frame : public ui::CommandTarget {
public:
    bool HandlesCommand(int) const override { return true; }
    void OnCommand(int id) override { commands.push_back(id); }
    std::vector<int> commands;
};

TEST(ViewsBar, TabsFollowTheViewsAndMarkWhatIsNew)
{
    CViewsBar bar;
    // Attach links the bar to view creation: each OnCreate adds a tab in order, and the newest
    // view becomes the current one.
    bar.Attach();
    auto first = std::make_unique<TestView>(113);
    auto second = std::make_unique<TestView>(233);
    first->SetTitle("Search: one");
    second->SetTitle("Transfers");
    first->OnCreate();
    second->OnCreate();
    EXPECT_EQ(bar.TabTitles(), (QStringList{"Search: one", "Transfers"}));
    EXPECT_EQ(bar.CurrentView(), second.get());

    const auto colorOf = [&](CFormViewBase *view) {
        // Tabs are keyed by the view's pointer value, and a colour of 0 is the plain one.
        return bar.Tabs()->GetItemColor(reinterpret_cast<quintptr>(view));
    };
    second->Attention(); // current: stays black
    EXPECT_EQ(colorOf(second.get()), 0u);
    first->Attention();
    EXPECT_EQ(colorOf(first.get()), CViewsBar::kAttentionColor);
    bool allow = true;
    // Fire takes the flag as a variable, hence the named bool. Focusing a tab clears its attention
    // colour.
    first->m_focusEvent.Fire(first.get(), allow);
    EXPECT_EQ(colorOf(first.get()), 0u);
    // With no tab current, even the view that was just focused is marked again when it asks for
    // attention.
    bar.ClearSelection();
    first->Attention();
    EXPECT_EQ(colorOf(first.get()), CViewsBar::kAttentionColor);

    first->SetTitle("Search: R&B");
    EXPECT_EQ(bar.TabTitles(), (QStringList{"Search: R&B", "Transfers"}));
    // TabTitles returns the title as set, while the tab text doubles the ampersand so it shows as
    // a character.
    EXPECT_EQ(bar.Tabs()->tabText(0), QStringLiteral("Search: R&&B")); // shown, not a shortcut

    second.reset();
    EXPECT_EQ(bar.TabTitles(), QStringList{"Search: R&B"});
    // Destroying a view removes its tab, and the other tab keeps its attention colour.
    EXPECT_EQ(colorOf(first.get()), CViewsBar::kAttentionColor);
}

// Records whether the views menu's "&Close" was enabled, and closes.
class CloseDriver : public ui::RecordingDriver {
public:
    int AnswerMenu(QMenu *menu) override
    {
        // The first action is the close item. Its enabled state is recorded, and the close command
        // is answered whether or not it was enabled.
        enabled.push_back(menu->actions().front()->isEnabled());
        return CViewsBar::kCloseCommand;
    }
    std::vector<bool> enabled;
};

TEST(ViewsBar, PermanentViewsCannotBeClosedFromTheirTab)
{
    ui::MdiFrame frame;
    CViewsBar bar(&frame);
    bar.Attach();
    frame.resize(600, 400);
    bar.resize(600, 30);
    frame.show();
    bar.show();
    auto *transfers = new TestView(233);
    transfers->SetTitle("Transfers");
    auto *search = new TestView(113);
    search->SetTitle("Search");
    frame.AddChild(transfers, true);
    frame.AddChild(search, false);
    transfers->OnCreate();
    search->OnCreate();
    // Only the transfers view is marked permanent, so its tab's close item is greyed and the
    // search tab's is not.
    bar.AddPermanentView(transfers);

    CloseDriver driver;
    ui::SetModalDriver(&driver);
    bar.OnContextMenu(bar.Tabs()->mapToGlobal(bar.Tabs()->tabRect(0).center()));
    bar.OnContextMenu(bar.Tabs()->mapToGlobal(bar.Tabs()->tabRect(1).center()));
    ui::SetModalDriver(nullptr);
    EXPECT_EQ(driver.enabled, (std::vector<bool>{false, true}));
    // Closing a view goes through a deferred delete, so posted deletions are flushed before the
    // tabs are counted.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(bar.TabTitles(), QStringList{"Transfers"});
}

TEST(CommandBar, ShowsTheFocusedWindowsButtonsAndSendsCommandsToIt)
{
    CCommandDialog dialog;
    Frame frame;
    dialog.SetDefaultTarget(&frame);
    dialog.AddGlobalCommand(209, "Search Files", 32869);
    dialog.AddGlobalCommand(212, "Tile Windows", 57651);
    // Commands under "view:111" show only while a kind-111 view has the focus, ahead of the global
    // ones. The last argument is the id that is sent.
    dialog.AddCommand("view:111", 208, "Refresh File list", 32817);
    dialog.AddCommand("view:111", 207, "Second", 40000);

    auto browse = std::make_unique<TestView>(111);
    auto plain = std::make_unique<TestView>(113);
    browse->OnCreate();
    plain->OnCreate();
    bool allow = true;

    using Texts = std::vector<std::string>;
    EXPECT_EQ(dialog.RowTexts(), (Texts{"Search Files", "Tile Windows"}));
    browse->m_focusEvent.Fire(browse.get(), allow);
    EXPECT_EQ(dialog.RowTexts(), (Texts{"Refresh File list", "Second", "Search Files", "Tile Windows"}));
    browse->m_focusEvent.Fire(browse.get(), allow); // the same window: nothing changes
    EXPECT_EQ(dialog.RowTexts().size(), 4u);

    // Rows 0 and 3 are "Refresh File list" and "Tile Windows". A view's command goes to the
    // focused view, and a global command goes to the default target.
    dialog.OnButton(0);
    dialog.OnButton(0);
    dialog.OnButton(3);
    EXPECT_EQ(browse->commands, (std::vector<int>{32817, 32817}));
    EXPECT_EQ(frame.commands, std::vector<int>{57651});

    // No commands are registered for kind 113, so only the globals remain.
    plain->m_focusEvent.Fire(plain.get(), allow); // no buttons of its own
    EXPECT_EQ(dialog.RowTexts(), (Texts{"Search Files", "Tile Windows"}));

    browse->m_focusEvent.Fire(browse.get(), allow);
    // The rows of a destroyed view stay, but the target becomes null and a press sends nothing.
    browse.reset(); // its buttons stay, and do nothing
    dialog.OnButton(0);
    EXPECT_EQ(dialog.CurrentTarget(), nullptr);
    EXPECT_EQ(dialog.RowTexts().size(), 4u);

    dialog.OnOwnStatusChanged(US_ONLINE);
    EXPECT_EQ(dialog.StatusBitmap(), 176);
    dialog.OnOwnStatusChanged(US_AWAY);
    EXPECT_EQ(dialog.StatusBitmap(), 198);
    // An unlisted status keeps the bitmap that was last set.
    dialog.OnOwnStatusChanged(static_cast<UserStatus>(7));
    EXPECT_EQ(dialog.StatusBitmap(), 198);
}

// Answers a menu only after something else has happened meanwhile, as a
// shown menu's loop lets it.
class LateMenuDriver : public ui::RecordingDriver {
public:
    int AnswerMenu(QMenu *menu) override
    {
        // Runs meanwhile before answering, as events can run while a shown menu waits.
        if (meanwhile)
            meanwhile();
        return RecordingDriver::AnswerMenu(menu);
    }
    std::function<void()> meanwhile;
};

TEST(CommandBar, AnOverflowEntryRunsTheCommandItOfferedWhenTheRowChangesMeanwhile)
{
    CCommandDialog dialog;
    Frame frame;
    dialog.SetDefaultTarget(&frame);
    for (int i = 0; i < 4; ++i)
        dialog.AddGlobalCommand(209, "Global " + std::to_string(i), 50000 + i);
    for (int i = 0; i < 6; ++i)
        dialog.AddCommand("view:111", 208, "Browse " + std::to_string(i), 41000 + i);
    for (int i = 0; i < 8; ++i)
        dialog.AddCommand("view:113", 207, "Plain " + std::to_string(i), 42000 + i);
    auto browse = std::make_unique<TestView>(111);
    auto plain = std::make_unique<TestView>(113);
    browse->OnCreate();
    plain->OnCreate();
    dialog.resize(420, 30);
    dialog.show();
    QCoreApplication::processEvents();

    LateMenuDriver driver;
    ui::SetModalDriver(&driver);
    struct Case {
        const char *chosen;
        std::vector<int> browse, plain, frame; // the commands each receives
    } cases[] = {
        // The global command chosen, not the one now at its place.
        {"Global 3", {}, {}, {50003}},
        // The browse window's command is not sent to the plain window.
        {"Browse 5", {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen);
        bool allow = true;
        browse->m_focusEvent.Fire(browse.get(), allow);
        const std::vector<QToolButton *> hidden = dialog.Row()->HiddenButtons();
        const auto at =
            std::find_if(hidden.begin(), hidden.end(), [&](QToolButton *button) { return button->text() == c.chosen; });
        ASSERT_NE(at, hidden.end()) << "offered by the overflow menu";
        // As this test maps them, the n-th hidden button is answered as n + 1.
        driver.menuChoices = {static_cast<int>(at - hidden.begin()) + 1};
        // While the menu is open the plain window takes the focus: the row
        // is built again, with more buttons of its own before the globals,
        // and the old buttons go.
        driver.meanwhile = [&] {
            plain->m_focusEvent.Fire(plain.get(), allow);
            // The deletions are flushed, so the old row's buttons no longer exist when the answer
            // arrives.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        browse->commands.clear();
        plain->commands.clear();
        frame.commands.clear();
        // Expected: "Global 3" still sends 50003 to the frame, although another button now sits at
        // its place. "Browse 5" goes nowhere, neither to the plain view that now has the focus nor
        // to the browse view.
        dialog.Row()->OverflowButton()->click();
        EXPECT_EQ(browse->commands, c.browse);
        EXPECT_EQ(plain->commands, c.plain);
        EXPECT_EQ(frame.commands, c.frame);
    }
    ui::SetModalDriver(nullptr);
}

TEST(CommandBar, LoginAsKeepsAskingUntilTheInputIsUsable)
{
    CCommandDialog dialog;
    ui::RecordingDriver driver;
    ui::SetModalDriver(&driver);
    const auto fill = [](const char *name, const char *password, const char *verify) {
        return [=](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("userName"))->setText(QString::fromLatin1(name));
            d->findChild<QLineEdit *>(QStringLiteral("password"))->setText(QString::fromLatin1(password));
            d->findChild<QLineEdit *>(QStringLiteral("verifyPassword"))->setText(QString::fromLatin1(verify));
        };
    };
    // Fillers apply in order, one for each dialog shown. An empty name and then mismatched
    // passwords each bring a message box and a new dialog. The third dialog, rejected, ends the
    // asking.
    driver.dialogFillers = {fill("", "a", "a"), fill("bob", "a", "b")};
    driver.dialogResults = {QDialog::Accepted, QDialog::Accepted, QDialog::Rejected};
    dialog.OnLoginAs();
    ui::SetModalDriver(nullptr);
    EXPECT_EQ(driver.boxes, (std::vector<std::string>{"User name must not be empty. Please try again.",
                                                      "Passwords do not match. Please try again."}));
    EXPECT_EQ(driver.dialogs.size(), 3u);
}

TEST(TextScroller, TakesOnlyTheLastTextOnceTheShownOneHasLeft)
{
    CTextScroller strip;
    strip.resize(400, 20);
    strip.show();
    QElapsedTimer waited;
    waited.start();
    // Painting moves the strip, so the test waits up to five seconds for the window to be exposed.
    while (!(strip.windowHandle() && strip.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    strip.SetText(QStringLiteral("first"));
    // A first text starts at the right edge, the strip's width of 400.
    EXPECT_EQ(strip.Position(), 400);
    strip.SetText(QStringLiteral("second"));
    strip.SetText(QStringLiteral("third"));
    // While "first" is shown, newer texts wait. "second" is replaced by "third", so only the last
    // one is kept.
    EXPECT_EQ(strip.ShownText(), QStringLiteral("first"));
    // Each repaint advances the strip. Within six paints "first" has left and "third" is taken.
    for (int i = 0; i < 6 && strip.ShownText() == QStringLiteral("first"); ++i)
        strip.repaint();
    EXPECT_EQ(strip.ShownText(), QStringLiteral("third"));

    strip.hide(); // a hidden strip does not move
    const int position = strip.Position();
    strip.repaint();
    EXPECT_EQ(strip.Position(), position);
}

TEST(TreeCtrlBase, ExpandsEveryItemWithChildren)
{
    CTreeCtrlBase tree;
    // An empty tree gives 0.
    EXPECT_EQ(tree.ExpandAll(), 0);
    auto *root = new QTreeWidgetItem(&tree);
    auto *child = new QTreeWidgetItem(root);
    auto *leaf = new QTreeWidgetItem(child);
    auto *lonely = new QTreeWidgetItem(&tree);
    // Only items with children expand: root and child do, leaf and lonely do not.
    tree.ExpandAll();
    EXPECT_TRUE(root->isExpanded());
    EXPECT_TRUE(child->isExpanded());
    EXPECT_FALSE(leaf->isExpanded());
    EXPECT_FALSE(lonely->isExpanded());
}

// Lists column 0 of an item and all its descendants, depth first, indented two spaces per level.
QStringList Outline(QTreeWidgetItem *item, int depth = 0)
{
    QStringList lines{QString(depth * 2, QLatin1Char(' ')) + item->text(0)};
    for (int i = 0; i < item->childCount(); ++i)
        lines += Outline(item->child(i), depth + 1);
    return lines;
}

TEST(DNetDialog, ShowsReachableNodesOnceAndStopsAtALoop)
{
    CDNetDialog dialog;
    const uint32_t a = 0x0A000001, b = 0x0A000002, c = 0x0A000003, orphan = 0x0A000009;
    // The second argument is the parent, and 0 places a node at the top. Each label is the dotted
    // address followed by the decimal value in brackets, as the expected outline shows.
    dialog.AddNode(a, 0);
    dialog.AddNode(a, 0); // a root twice is shown once
    dialog.AddNode(b, a);
    dialog.AddNode(c, b);
    dialog.AddNode(a, c);          // back to the root: not followed again
    dialog.AddNode(c, 0x0A000077); // under a parent that is no node
    // Neither this orphan nor c's listing under 0x0A000077 adds an entry, since their parents are
    // not nodes: one top-level item remains.
    dialog.AddNode(orphan, 0x0A000066);
    dialog.OnInitDialog();
    ASSERT_EQ(dialog.Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(Outline(dialog.Tree()->topLevelItem(0)),
              (QStringList{"10.0.0.1 [167772161]", "  10.0.0.2 [167772162]", "    10.0.0.3 [167772163]"}));
    EXPECT_TRUE(dialog.Tree()->topLevelItem(0)->isExpanded());
    // The top item keeps its raw address under Qt::UserRole.
    EXPECT_EQ(dialog.Tree()->topLevelItem(0)->data(0, Qt::UserRole).toUInt(), a);
}

int ItemCount(QTreeWidget *tree)
{
    int count = 0;
    // The iterator visits every item at every depth.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++count;
    return count;
}

// Addresses listed more than once under one parent, or under several
// parents, would copy their subtrees into every place they appear, and the
// copies' copies: the tree stays as large as the map.
TEST(DNetDialog, RepeatedAddressesDoNotMultiplyTheTree)
{
    const uint32_t kLayers = 16;
    struct Case {
        const char *what;
        std::function<void(CDNetDialog &)> fill;
        int entries;
    } cases[] = {
        {"each twice under the one before",
         [](CDNetDialog &dialog) {
             dialog.AddNode(1, 0);
             for (uint32_t i = 2; i <= kLayers; ++i) {
                 dialog.AddNode(i, i - 1);
                 dialog.AddNode(i, i - 1);
             }
         },
         1 + 2 * int(kLayers - 1)},
        {"two per layer, each under both of the layer before",
         [](CDNetDialog &dialog) {
             dialog.AddNode(1, 0);
             dialog.AddNode(2, 0);
             for (uint32_t i = 2; i <= kLayers; ++i) {
                 for (uint32_t child : {2 * i + 1, 2 * i + 2})
                     for (uint32_t parent : {2 * i - 1, 2 * i})
                         dialog.AddNode(child, parent);
             }
         },
         2 + 4 * int(kLayers - 1)},
    };
    for (const Case &c : cases) {
        CDNetDialog dialog;
        c.fill(dialog);
        dialog.OnInitDialog();
        // The bounds are one entry per listing: 1 + 2 * 15 = 31 in the first case, and 2 + 4 * 15
        // = 62 in the second, two roots plus four listings per later layer. Copying a repeated
        // node's subtree into each of its places would double the count at every layer instead.
        EXPECT_LE(ItemCount(dialog.Tree()), c.entries) << c.what;
    }

    // A repeat still shows where it is listed, without a second subtree.
    CDNetDialog dialog;
    dialog.AddNode(1, 0);
    dialog.AddNode(2, 1);
    dialog.AddNode(2, 1);
    dialog.AddNode(3, 2);
    dialog.OnInitDialog();
    // The second listing of 2 still shows, but 3 appears only under the first one.
    EXPECT_EQ(Outline(dialog.Tree()->topLevelItem(0)),
              (QStringList{"0.0.0.1 [1]", "  0.0.0.2 [2]", "    0.0.0.3 [3]", "  0.0.0.2 [2]"}));
}

TEST(DNetDialog, LongChainsDoNotExhaustTheStack)
{
    // A chain 50000 deep. The walk below follows single children, so the depth it counts is the
    // full length of the chain.
    CDNetDialog dialog;
    dialog.AddNode(1, 0);
    for (uint32_t i = 2; i <= 50000; ++i)
        dialog.AddNode(i, i - 1);
    dialog.OnInitDialog();
    QTreeWidgetItem *item = dialog.Tree()->topLevelItem(0);
    int depth = 1;
    while (item->childCount() == 1) {
        item = item->child(0);
        ++depth;
    }
    EXPECT_EQ(depth, 50000);
}

} // namespace

namespace {

TEST(UrlEncode, KeepsLettersAndDigitsAndEscapesTheRest)
{
    struct Case {
        std::string in;
        std::string out;
    };
    // Letters and digits stay and a space becomes '+'. Any other byte becomes '%' and two
    // lowercase hex digits: '&' gives %26, '=' gives %3d, a tab gives %09. Byte 0xe9 gives %e9, so
    // high bytes count as unsigned.
    const Case cases[] = {
        {"a b", "a+b"},         {"Abc123", "Abc123"},
        {"caf\xe9", "caf%e9"},  {"tab\there", "tab%09here"},
        {"a&b=c", "a%26b%3dc"}, {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UrlEncode(c.in), c.out) << c.in;
}

} // namespace

namespace {

TEST(TextPaneDialog, ShowsTextAsItStandsAndGoesWhenClosed)
{
    QPointer<CTextPaneDialog> pane = new CTextPaneDialog(QStringLiteral("<b>not bold</b>\nline two"));
    pane->show();
    // Text is kept as given: the markup is not interpreted and the newline stays.
    EXPECT_EQ(pane->Text(), QStringLiteral("<b>not bold</b>\nline two"));
    pane->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing deletes the pane through a deferred delete, which the QPointer sees as null.
    EXPECT_TRUE(pane.isNull());
}

TEST(SystemTray, DefaultCommandAnimationAndIconList)
{
    // With availability forced to 0, Create fails, and SetIcon afterwards leaves the icon null.
    CSystemTray::SetAvailableForTests(0);
    CSystemTray none;
    EXPECT_FALSE(none.Create(QStringLiteral("MarlPine"), QIcon(), menus::TrayMenu(), nullptr));
    none.SetIcon(220); // disabled: nothing happens
    EXPECT_TRUE(none.GetIcon().isNull());

    CSystemTray::SetAvailableForTests(1);
    CSystemTray tray;
    std::vector<int> commands;
    ASSERT_TRUE(
        tray.Create(QStringLiteral("MarlPine"), QIcon(), menus::TrayMenu(), [&](int id) { commands.push_back(id); }));
    EXPECT_EQ(tray.DefaultCommand(), 32793);
    // A double-click runs the default command through the callback given to Create.
    tray.OnDoubleClick();
    EXPECT_EQ(commands, std::vector<int>{32793});

    tray.SetIcon(220);
    const qint64 online = tray.GetIcon().cacheKey();
    // As these two calls show, the icon list pair is accepted only in ascending order.
    EXPECT_FALSE(tray.SetIconList(191, 190));
    ASSERT_TRUE(tray.SetIconList(190, 191));
    ASSERT_TRUE(tray.Animate(500, -1));
    tray.StepAnimation();
    EXPECT_NE(tray.GetIcon().cacheKey(), online);
    ASSERT_TRUE(tray.Animate(500, -1)); // a second alert: the icon before the first comes back
    tray.StopAnimation();
    EXPECT_FALSE(tray.IsAnimating());
    EXPECT_EQ(tray.GetIcon().cacheKey(), online);
    // Setting -1 returns the availability from the forced value to its default.
    CSystemTray::SetAvailableForTests(-1);
}

} // namespace
