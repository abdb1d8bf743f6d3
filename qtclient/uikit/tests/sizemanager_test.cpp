// The window-size manager: where a stored main-window geometry puts the
// window, what the records hold, and how splitters and trees of one record
// follow each other.
#include "qtclient/uikit/sizemanager.h"

#include "qtclient/uikit/resizablewindow.h"
#include "qtclient/uikit/treewidget.h"
#include "uikit_test_support.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QSplitter>

#include <memory>

namespace {

// One row of the clamp table: a stored main-window rectangle and the rectangle
// RestoredWindowGeometry must give for it on a 1920x1080 screen.
struct ClampCase {
    const char* name;
    QRect stored;
    QRect restored;
};

// Worked rows: x 1500 plus width 600 overruns 1920, so the width becomes 1920 - 1500 = 420; at x
// 1800 only a 120-wide strip would remain, below the 320 minimum, so the width is 320 and x moves
// to 1920 - 320 = 1600; a 4000x3000 rectangle becomes 1920 wide, starting at y 20 with height 1080
// - 20 = 1060.
TEST(SizeManagerGeometry, StoredGeometryAlwaysGivesAVisibleWindow)
{
    const QSize screen(1920, 1080);
    const ClampCase cases[] = {
        {"on screen: unchanged", QRect(100, 50, 800, 600), QRect(100, 50, 800, 600)},
        {"left of the screen", QRect(-8, 50, 800, 600), QRect(0, 50, 800, 600)},
        {"right of the screen", QRect(2500, 50, 800, 600), QRect(0, 50, 800, 600)},
        {"at the right edge exactly", QRect(1920, 50, 800, 600), QRect(0, 50, 800, 600)},
        {"under the top bar", QRect(100, 5, 800, 600), QRect(100, 20, 800, 600)},
        {"below the screen", QRect(100, 1081, 800, 600), QRect(100, 20, 800, 600)},
        {"at the bottom edge exactly", QRect(100, 1080, 800, 600), QRect(100, 20, 800, 600)},
        {"too wide: narrower", QRect(1500, 50, 600, 600), QRect(1500, 50, 420, 600)},
        {"too tall: shorter", QRect(100, 700, 800, 600), QRect(100, 700, 800, 380)},
        {"missing size: the minimum", QRect(100, 50, 0, 0), QRect(100, 50, 320, 240)},
        {"negative size: the minimum", QRect(100, 50, -5, -5), QRect(100, 50, 320, 240)},
        {"narrow strip at the edge: moved left", QRect(1800, 50, 800, 600), QRect(1600, 50, 320, 600)},
        {"short strip at the bottom: moved up", QRect(100, 1000, 800, 600), QRect(100, 840, 800, 240)},
        {"larger than the screen", QRect(0, 0, 4000, 3000), QRect(0, 20, 1920, 1060)},
    };
    for (const ClampCase& c : cases) {
        // Every row runs through the same assertion, so the trace labels a failure with the row's
        // name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SizeManager::RestoredWindowGeometry(c.stored, screen), c.restored);
    }
    // A screen smaller than the minimum: the whole screen.
    EXPECT_EQ(SizeManager::RestoredWindowGeometry(QRect(50, 50, 0, 0), QSize(200, 150)), QRect(0, 0, 200, 150));
}

// A window that only keeps numbers, and reports moves like the main window.
class FakeWindow : public ResizableWindow {
public:
    // Moves and resizes only change rect, so a test can read the geometry ManageWindow applied
    // without a real window.
    explicit FakeWindow(const QRect& geometry) : rect(geometry) {}
    int GetX() override { return rect.x(); }
    int GetY() override { return rect.y(); }
    int GetWidth() override { return rect.width(); }
    int GetHeight() override { return rect.height(); }
    void SetPosition(int x, int y) override { rect.moveTo(x, y); }
    void SetSize(int width, int height) override { rect.setSize(QSize(width, height)); }
    QRect rect;
};

// Each test gets its own store from StoreFixture; the helpers read back what SizeManager wrote
// into its record types.
class SizeManagerTest : public uikittest::StoreFixture {
protected:
    // Rebuilds a rectangle from the x, y, width and height fields of the sizer_window record with
    // this name.
    QRect StoredWindow(const char* name)
    {
        const Item record = m_store["sizer_window"].FindItem(name);
        return QRect(record.Get("sizer_x").toInt(), record.Get("sizer_y").toInt(), record.Get("sizer_width").toInt(),
                     record.Get("sizer_height").toInt());
    }
    // Collects the pane sizes of the named splitter record, ordered by their index number, so the
    // list can be compared directly with QSplitter::sizes().
    QList<int> StoredPanes(const char* name)
    {
        QList<int> sizes;
        const Item record = m_store["sizer_splitter"].FindItem(name);
        for (const Item& pane :
             ItemSet::SortedByNumber(record.Related("sizer_splitter_index"), "sizer_splitter_index_number", true))
            sizes << pane.Get("sizer_size").toInt();
        return sizes;
    }

    SizeManager sizes;
};

TEST_F(SizeManagerTest, MainWindowIsRecordedThenRestoredOnTheScreen)
{
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    {
        FakeWindow first(QRect(30, 40, 500, 400));
        // No record exists yet, so the window keeps its own geometry and that geometry becomes the
        // record.
        sizes.ManageWindow("main_window", &first);
        EXPECT_EQ(first.rect, QRect(30, 40, 500, 400));
        EXPECT_EQ(StoredWindow("main_window"), QRect(30, 40, 500, 400));
        // The user puts it on a screen to the right, then quits.
        emit first.WindowMoved(screen.width() + 10, 40);
        // A 0x0 size off the right edge is recorded as it is; the clamping only happens when the
        // geometry is restored.
        emit first.WindowResized(0, 0);
        EXPECT_EQ(StoredWindow("main_window"), QRect(screen.width() + 10, 40, 0, 0));
    }
    // Its link went with it; the next run's window comes back visible.
    EXPECT_EQ(m_store["sizer_window_widget"].ItemCount(), 0);
    // This window's own 10x10 geometry must give way to the clamped record: an x just past the
    // right edge comes back as x 0, as in the "right of the screen" row.
    FakeWindow second(QRect(0, 0, 10, 10));
    sizes.ManageWindow("main_window", &second);
    EXPECT_EQ(second.rect, SizeManager::RestoredWindowGeometry(QRect(screen.width() + 10, 40, 0, 0), screen));
    // qMin covers a screen narrower than the minimum width, where the whole screen width is the
    // answer.
    EXPECT_GE(second.rect.width(), qMin(SizeManager::kMinimumWindowWidth, screen.width()));
    EXPECT_EQ(second.rect.x(), 0);
}

TEST_F(SizeManagerTest, SplittersOfOneRecordFollowEachOther)
{
    QSplitter one;
    QSplitter two;
    for (QSplitter* splitter : {&one, &two}) {
        splitter->resize(400, 100);
        splitter->addWidget(new QLabel("left"));
        splitter->addWidget(new QLabel("right"));
        splitter->show();
    }
    // With no record yet, the {300, 100} default becomes the record; the second call passes no
    // default and takes the stored sizes.
    sizes.ManageSplitter("room_splitter", &one, {300, 100});
    EXPECT_EQ(StoredPanes("room_splitter"), (QList<int>{300, 100}));
    sizes.ManageSplitter("room_splitter", &two);

    one.setSizes({100, 300});
    // setSizes does not emit splitterMoved, so the signal is invoked by name to make SizeManager
    // see what a user drag would report.
    QMetaObject::invokeMethod(&one, "splitterMoved", Q_ARG(int, 100), Q_ARG(int, 1));
    EXPECT_EQ(StoredPanes("room_splitter"), one.sizes());
    // two has no drag of its own; it only follows the record that one changed.
    EXPECT_EQ(two.sizes(), one.sizes());
    // A value shared by both panes' records is dropped only once unused.
    EXPECT_FALSE(m_store["sizer_size"].FindItem(300));
}

TEST_F(SizeManagerTest, ARestoredSplitterNeverShutsAPane)
{
    auto makeSplitter = [] {
        auto splitter = std::make_unique<QSplitter>();
        splitter->resize(800, 100);
        splitter->addWidget(new QLabel("left"));
        splitter->addWidget(new QLabel("right"));
        splitter->show();
        return splitter;
    };
    // Panes the user dragged shut are on record as 0.
    const QList<int> shut[] = {{800, 0}, {0, 800}};
    // For each shut layout, the first splitter records the 0, then a fresh splitter of the same
    // record must open both panes at least 50 wide.
    for (const QList<int>& stored : shut) {
        {
            auto first = makeSplitter();
            sizes.ManageSplitter("share_form_splitter", first.get(), {400, 400});
            first->setSizes(stored);
            QMetaObject::invokeMethod(first.get(), "splitterMoved", Q_ARG(int, stored.at(0)), Q_ARG(int, 1));
            // ASSERT stops here if no 0 was recorded, since the checks below would then pass
            // without testing anything.
            ASSERT_TRUE(StoredPanes("share_form_splitter").contains(0));
        }
        // The next run's splitter opens both panes.
        auto next = makeSplitter();
        sizes.ManageSplitter("share_form_splitter", next.get(), {400, 400});
        for (int size : next->sizes())
            EXPECT_GE(size, 50) << stored.at(0);
    }
    // A pane hidden while the other moves keeps what it had on record.
    QSplitter live;
    live.resize(800, 100);
    live.addWidget(new QLabel("left"));
    live.addWidget(new QLabel("right"));
    live.show();
    sizes.ManageSplitter("upload_form_splitter", &live, {400, 400});
    // A hidden pane reports 0 in QSplitter::sizes(); the record must keep its 400 rather than take
    // that 0.
    live.widget(1)->hide();
    QMetaObject::invokeMethod(&live, "splitterMoved", Q_ARG(int, 300), Q_ARG(int, 1));
    EXPECT_EQ(StoredPanes("upload_form_splitter").value(1), 400);
}

// Four columns give three column records, because the stretched last column is never stored; the
// records outlive the tree and keep two trees of one record in step.
TEST_F(SizeManagerTest, TreesKeepWidthsAndOrderButNeverTheStretchedLastColumn)
{
    auto makeTree = [] {
        auto tree = std::make_unique<TreeWidget>();
        tree->setColumnCount(4);
        tree->header()->setStretchLastSection(true);
        return tree;
    };
    {
        auto tree = makeTree();
        sizes.ManageTree("download_list", tree.get());
        EXPECT_EQ(m_store["sizer_tree_column"].ItemCount(), 3);
        tree->header()->resizeSection(1, 77);
        // Moves logical column 2 to visual position 0, which the restored tree must show as
        // logicalIndex(0) == 2.
        tree->header()->moveSection(tree->header()->visualIndex(2), 0);
    }
    // Destroying the tree drops its link to the record, while the column records stay for the next
    // tree.
    EXPECT_EQ(m_store["sizer_tree_widget"].ItemCount(), 0);

    auto again = makeTree();
    auto twin = makeTree();
    sizes.ManageTree("download_list", again.get());
    sizes.ManageTree("download_list", twin.get());
    EXPECT_EQ(again->header()->sectionSize(1), 77);
    EXPECT_EQ(again->header()->logicalIndex(0), 2);
    // A second tree on the same record adds no column records.
    EXPECT_EQ(m_store["sizer_tree_column"].ItemCount(), 3);

    // A change in one is copied at once to the other of the same record.
    again->header()->resizeSection(0, 55);
    EXPECT_EQ(twin->header()->sectionSize(0), 55);
}

} // namespace
