// The shared widgets: numeric and text row order, focus priorities, and the
// walks through enclosing tabs.
#include "qtclient/uikit/columnfit.h"
#include "qtclient/uikit/tabwidget.h"
#include "qtclient/uikit/textbrowser.h"
#include "qtclient/uikit/treewidget.h"
#include "qtclient/uikit/treewidgetitem.h"
#include "qtclient/uikit/widgetchain.h"
#include "uikit_test_support.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// One comparison case: the two cell texts, whether they go in the numeric column, and the expected
// a < b and b < a; both false means the rows compare equal.
struct OrderCase {
    const char* name;
    bool numeric;
    const char* a;
    const char* b;
    bool aBeforeB;
    bool bBeforeA;
};

// Worked rows: "2 files" gives 2 and "10 files" gives 10; "1,024" and "1024" both give 1024;
// "none" and "" both give 0; twenty nines overflow and count as 0, so they sort before 1.
TEST(TreeWidgetItemOrder, NumericColumnsCompareTheirDigits)
{
    const OrderCase cases[] = {
        {"2 files before 10 files", true, "2 files", "10 files", true, false},
        {"thousands separators do not count", true, "1,024", "1024", false, false},
        {"a minus sign does not count", true, "-5", "5", false, false},
        {"no digits counts as empty", true, "none", "", false, false},
        {"no digits before one", true, "none", "1", true, false},
        {"too many digits count as 0", true, "99999999999999999999", "1", true, false},
        {"text: code-unit order, B before a", false, "B", "a", true, false},
        {"text: 10 before 9", false, "10", "9", true, false},
    };
    // Only column 1 is numeric, so the text cases use column 0 with the same settings.
    ColumnSortSettings settings;
    settings.SetNumeric(1);
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTreeWidget tree;
        tree.setColumnCount(2);
        // operator< reads the tree's sortColumn, so the sort column chooses which rule applies.
        tree.sortByColumn(c.numeric ? 1 : 0, Qt::AscendingOrder);
        auto* a = new TreeWidgetItem(&tree);
        auto* b = new TreeWidgetItem(&tree);
        a->setText(c.numeric ? 1 : 0, QString::fromLatin1(c.a));
        b->setText(c.numeric ? 1 : 0, QString::fromLatin1(c.b));
        // Without this pointer operator< falls back to text order, as the last check shows.
        a->SetSortSettings(&settings);
        b->SetSortSettings(&settings);
        // Checking both directions tells "before" apart from "equal".
        EXPECT_EQ(*a < *b, c.aBeforeB);
        EXPECT_EQ(*b < *a, c.bBeforeA);
    }
    // Without settings a numeric-looking column still sorts as text.
    QTreeWidget tree;
    tree.setColumnCount(2);
    tree.sortByColumn(1, Qt::AscendingOrder);
    auto* a = new TreeWidgetItem(&tree);
    auto* b = new TreeWidgetItem(&tree);
    a->setText(1, "10");
    b->setText(1, "9");
    // As text "10" sorts before "9" because '1' comes before '9'.
    EXPECT_TRUE(*a < *b);
}

// outer: page0 (edit0), page1 = inner: innerPage0 (edit1), innerPage1 (deep)
class TabChainTest : public uikittest::StoreFixture {
protected:
    // Builds two levels of tabs: outer tab 1 holds inner, and inner tab 1 holds deep; both start
    // on tab 0, so deep lies behind two hidden tabs.
    TabChainTest()
    {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        outer = new TabWidget(window.get());
        layout->addWidget(outer);
        page0 = new QWidget;
        edit0 = new QLineEdit(page0);
        outer->addTab(page0, "zero");
        inner = new TabWidget;
        outer->addTab(inner, "one");
        innerPage0 = new QWidget;
        edit1 = new QLineEdit(innerPage0);
        inner->addTab(innerPage0, "inner zero");
        innerPage1 = new QWidget;
        deep = new QLineEdit(innerPage1);
        inner->addTab(innerPage1, "inner one");
    }

    // The window owns the whole widget tree through Qt parenting; the raw pointers below it are
    // not owners.
    std::unique_ptr<QWidget> window;
    TabWidget* outer = nullptr;
    QWidget* page0 = nullptr;
    QLineEdit* edit0 = nullptr;
    TabWidget* inner = nullptr;
    QWidget* innerPage0 = nullptr;
    QLineEdit* edit1 = nullptr;
    QWidget* innerPage1 = nullptr;
    QLineEdit* deep = nullptr;
};

TEST_F(TabChainTest, HighlightsHiddenTabsAndShowingATabClearsIt)
{
    window->show();
    // deep lies behind outer tab 1 and inner tab 1, so both of those titles turn blue while outer
    // tab 0 does not.
    HighlightEnclosingTabs(deep);
    EXPECT_EQ(outer->tabBar()->tabTextColor(1), QColor(Qt::blue));
    EXPECT_EQ(inner->tabBar()->tabTextColor(1), QColor(Qt::blue));
    EXPECT_NE(outer->tabBar()->tabTextColor(0), QColor(Qt::blue));

    // Showing outer tab 1 clears its blue, but inner's tab 1 is still hidden and stays blue.
    outer->setCurrentIndex(1);
    EXPECT_NE(outer->tabBar()->tabTextColor(1), QColor(Qt::blue));
    EXPECT_EQ(inner->tabBar()->tabTextColor(1), QColor(Qt::blue));

    // A widget on the current tabs changes nothing.
    inner->setCurrentIndex(1);
    // Both enclosing tabs are now current, so highlighting deep colours nothing.
    HighlightEnclosingTabs(deep);
    EXPECT_NE(outer->tabBar()->tabTextColor(1), QColor(Qt::blue));
    EXPECT_NE(inner->tabBar()->tabTextColor(1), QColor(Qt::blue));
}

TEST_F(TabChainTest, BringsANestedWidgetToTheFrontAndFindsItsTab)
{
    window->show();
    // -7 is a marker value: a hit must overwrite it and a miss must leave it alone.
    int index = -7;
    EXPECT_EQ(FindEnclosingTabWidget(deep, &index), inner);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(FindEnclosingTabWidget(inner, &index), outer);
    EXPECT_EQ(index, 1);
    index = -7;
    // The top window sits in no tab, so the result is nullptr and index keeps -7.
    EXPECT_EQ(FindEnclosingTabWidget(window.get(), &index), nullptr);
    EXPECT_EQ(index, -7);

    // Both enclosing tabs must be switched, outer and inner, before deep can be visible.
    BringWidgetToFront(deep);
    EXPECT_EQ(outer->currentIndex(), 1);
    EXPECT_EQ(inner->currentIndex(), 1);
    EXPECT_TRUE(deep->isVisible());
}

TEST_F(TabChainTest, AShownTabFocusesItsWidgetOfHighestPriority)
{
    auto* second = new QLineEdit(innerPage0);
    auto* never = new QLineEdit(innerPage0);
    SetFocusPriority(never, 0);
    SetFocusPriority(edit1, 1);
    SetFocusPriority(second, 1);
    SetFocusPriority(deep, 2);
    // The focus checks below need an active window, so the test stops if FocusIn cannot expose,
    // activate and focus it.
    ASSERT_TRUE(uikittest::FocusIn(window.get(), edit0));

    // Equal priorities: the first met keeps the focus.
    outer->setCurrentIndex(1);
    // edit1 and second share priority 1; edit1 was created first, so it is met first and keeps the
    // focus.
    EXPECT_EQ(QApplication::focusWidget(), edit1);
    inner->setCurrentIndex(1);
    EXPECT_EQ(QApplication::focusWidget(), deep);
    // Hidden widgets are passed over.
    EXPECT_EQ(FocusHighestPriority(innerPage0, 0), 0);
    // A visible widget takes the focus as soon as it gets a priority.
    SetFocusPriority(deep, 3);
    outer->setCurrentIndex(0);
    // edit0 is on the shown page, so giving it a priority moves the focus to it at once.
    SetFocusPriority(edit0, 1);
    EXPECT_EQ(QApplication::focusWidget(), edit0);
}

TEST(TreeWidgetKeys, ReportsEveryKeyBeforeTheTreeActsOnIt)
{
    TreeWidget tree;
    auto* first = new QTreeWidgetItem(&tree, QStringList{"first"});
    auto* second = new QTreeWidgetItem(&tree, QStringList{"second"});
    tree.setCurrentItem(first);
    QList<int> keys;
    QTreeWidgetItem* currentWhenReported = nullptr;
    // The handler runs inside keyPressEvent before QTreeWidget acts on the key, so currentItem is
    // still first here.
    QObject::connect(&tree, &TreeWidget::KeyPressed, [&](QKeyEvent* event) {
        keys << event->key();
        currentWhenReported = tree.currentItem();
    });
    QTest::keyClick(&tree, Qt::Key_Down);
    EXPECT_EQ(keys, QList<int>{Qt::Key_Down});
    EXPECT_EQ(currentWhenReported, first);
    // Only after the signal does the base class handle Key_Down and move to second.
    EXPECT_EQ(tree.currentItem(), second);
}

TEST(TextBrowserEnd, AResizeKeepsTheNewestLinesInView)
{
    TextBrowser browser;
    browser.resize(300, 100);
    for (int line = 0; line < 200; ++line)
        browser.append(QStringLiteral("line %1").arg(line));
    browser.show();
    // Cursor and scroll bar are put at the top so the checks below show that the resize moved
    // them.
    browser.moveCursor(QTextCursor::Start);
    browser.verticalScrollBar()->setValue(0);

    browser.resize(320, 120);
    EXPECT_TRUE(browser.textCursor().atEnd());
    // The cursor is moved with MoveAnchor, so no text is selected.
    EXPECT_FALSE(browser.textCursor().hasSelection());
    EXPECT_GT(browser.verticalScrollBar()->value(), 0);
    EXPECT_TRUE(browser.viewport()->rect().contains(browser.cursorRect()));
}

} // namespace

TEST(ColumnFitTest, CutColumnsGrowIntoSpareWidthAndNoFurther)
{
    QTreeWidget tree;
    tree.setColumnCount(4);
    // Without a stretched last section, the 1200-pixel tree has width to spare past its four
    // 60-pixel columns.
    tree.header()->setStretchLastSection(false);
    for (int column = 0; column < 4; ++column)
        tree.setColumnWidth(column, 60);
    auto* row = new QTreeWidgetItem(&tree);
    row->setText(0, "ann");
    row->setText(1, "a rather long folder name that a narrow column cuts");
    row->setText(2, "short.mp3");
    row->setText(3, "1,234,567");
    tree.resize(1200, 200);
    tree.show();
    // Only columns 1 and 2 may grow; column 0 must keep its 60.
    ColumnFit* fit = new ColumnFit(&tree, {1, 2});
    fit->Fit();
    // The folder gets all its text needs; the short name keeps its width.
    EXPECT_GE(tree.columnWidth(1), static_cast<QAbstractItemView&>(tree).sizeHintForColumn(1));
    // Column 2 ends at the larger of its old width and its size hint: a column grows to fit its
    // text but never shrinks.
    EXPECT_EQ(tree.columnWidth(2), std::max(60, static_cast<QAbstractItemView&>(tree).sizeHintForColumn(2)));
    EXPECT_EQ(tree.columnWidth(0), 60);

    // Without spare width nothing grows, and nothing is ever narrowed.
    tree.setColumnWidth(1, 80);
    // A 1100-pixel column 0 leaves no spare width, so the cut column 1 stays at 80.
    tree.setColumnWidth(0, 1100);
    fit->Fit();
    EXPECT_EQ(tree.columnWidth(1), 80);
    tree.setColumnWidth(0, 60);
    // A column already wider than its text keeps its 500, since Fit never narrows.
    tree.setColumnWidth(2, 500);
    fit->Fit();
    EXPECT_EQ(tree.columnWidth(2), 500);
    // A resize of the tree fits again.
    tree.setColumnWidth(1, 80);
    tree.resize(1300, 200);
    // Processing events lets the resize reach ColumnFit before the width is checked.
    QCoreApplication::processEvents();
    EXPECT_GE(tree.columnWidth(1), static_cast<QAbstractItemView&>(tree).sizeHintForColumn(1));
}
