// Row ordering of the search results: what each column's sort means, the
// "Order by Available" and "Order by Fastest" orders, and the node items a
// row removes when it goes.
#include "qtclient/forms/search/searchresultlistitem.h"

#include "searchtestsupport.h"

#include <QTreeWidget>

namespace {

using searchtest::SearchFixture;

// Each row gives the texts of columns 0 to 4. Going by the cases below, column 1 is availability
// ("Y" or a queue length), 2 is speed, 3 is folder and 4 is file name. isPrivate is stored as true
// under Qt::UserRole in column 1.
struct Row {
    const char* texts[5]; // columns 0..4
    bool isPrivate = false;
};

// The column-0 texts of the top-level rows after sorting.
QStringList SortedNames(QTreeWidget& tree, int column, Qt::SortOrder order)
{
    // sortByColumn reorders the top-level items in place through SearchResultListItem's
    // comparison, so reading column 0 afterwards gives the resulting order.
    tree.sortByColumn(column, order);
    QStringList names;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        names.append(tree.topLevelItem(i)->text(0));
    return names;
}

// The tree is cleared first so each case starts from only its own rows. Every row is a
// SearchResultListItem, so sorting uses that class's ordering rather than QTreeWidgetItem's plain
// text order.
void Fill(QTreeWidget& tree, const std::vector<Row>& rows)
{
    tree.clear();
    for (const Row& row : rows) {
        auto* item = new SearchResultListItem(&tree);
        for (int c = 0; c < 5; ++c)
            item->setText(c, QString::fromUtf8(row.texts[c]));
        if (row.isPrivate)
            item->setData(1, Qt::UserRole, true);
    }
}

class ResultOrderingTest : public SearchFixture {};

// Descending on column 1 is the "Order by Available" order and on column 2 the "Order by Fastest"
// order. In the numeric case "ten" (10), "free" (Y) and "nine" (9) come out as free, nine, ten;
// plain text order would put "10" before "9".
TEST_F(ResultOrderingTest, TextColumnsAndTheAvailableAndFastestOrders)
{
    QTreeWidget tree;
    tree.setColumnCount(7);
    struct Case {
        const char* name;
        std::vector<Row> rows;
        int column;
        Qt::SortOrder order;
        QStringList expected;
    };
    const Case cases[] = {
        {"text columns ignore case",
         {{{"bob", "", "", "", ""}}, {{"Alice", "", "", "", ""}}, {{"carol", "", "", "", ""}}},
         0,
         Qt::AscendingOrder,
         {"Alice", "bob", "carol"}},
        {"folder column",
         {{{"a", "", "", "zeta", ""}}, {{"b", "", "", "Alpha", ""}}},
         3,
         Qt::AscendingOrder,
         {"b", "a"}},
        {"file column",
         {{{"a", "", "", "", "b.mp3"}}, {{"b", "", "", "", "A.mp3"}}},
         4,
         Qt::AscendingOrder,
         {"b", "a"}},
        {"a private free slot comes after a public long queue",
         {{{"private", "Y", "", "", ""}, true}, {{"queued", "50", "", "", ""}}},
         1,
         Qt::DescendingOrder,
         {"queued", "private"}},
        {"free slots first, then the shorter queue, as numbers",
         {{{"ten", "10", "", "", ""}}, {{"free", "Y", "", "", ""}}, {{"nine", "9", "", "", ""}}},
         1,
         Qt::DescendingOrder,
         {"free", "nine", "ten"}},
        {"equal availability: the faster first",
         {{{"slow", "Y", "1.0", "", ""}}, {{"fast", "Y", "20.5", "", ""}}},
         1,
         Qt::DescendingOrder,
         {"fast", "slow"}},
        {"equal availability and speed: by file name, case-sensitive",
         {{{"b", "Y", "1.0", "", "b.mp3"}}, {{"B", "Y", "1.0", "", "B.mp3"}}, {{"a", "Y", "1.0", "", "a.mp3"}}},
         1,
         Qt::DescendingOrder,
         {"B", "a", "b"}},
        {"fastest first, an empty speed last",
         {{{"none", "", "", "", ""}}, {{"fast", "", "100.0", "", ""}}, {{"mid", "", "9.5", "", ""}}},
         2,
         Qt::DescendingOrder,
         {"fast", "mid", "none"}},
    };
    // The one tree is reused: Fill clears it, so no rows leak from one case into the next.
    for (const Case& c : cases) {
        Fill(tree, c.rows);
        EXPECT_EQ(SortedNames(tree, c.column, c.order), c.expected) << c.name;
    }
}

// Columns 5 and 6 are never given text here. The size and bitrate order can only come from the
// search_result items linked to each row. Ascending puts the largest first: 5000000000 before 300
// before 10 bytes.
TEST_F(ResultOrderingTest, SizeAndAttributesOrderFileRowsLargestFirstWhenAscending)
{
    const quint32 token = Search(QStringLiteral("song"));
    const Item reply = Reply(token, QStringLiteral("ann"),
                             {{"@@abcde\\M\\small.mp3", 10, 128},
                              {"@@abcde\\M\\large.mp3", 5000000000LL, 320},
                              {"@@abcde\\M\\mid.mp3", 300, 192}});
    QTreeWidget tree;
    tree.setColumnCount(7);
    auto* user = new SearchResultListItem(&tree);
    user->setText(0, QStringLiteral("ann"));
    auto* folder = new SearchResultListItem(user);
    for (const Item& result : reply.Related("search_result")) {
        auto* row = new SearchResultListItem(folder);
        row->setText(4, result.Get("search_result_file_name").toQString());
        // The node item is keyed by the row's pointer and related to the reply's result; this link
        // is the only route from a row to its size and bitrate.
        store["search_result_node"].CreateItem(ItemKey::FromPointer(row)).Relate(result);
    }
    auto names = [&] {
        QStringList out;
        for (int i = 0; i < folder->childCount(); ++i)
            out.append(folder->child(i)->text(4));
        return out;
    };
    tree.sortByColumn(5, Qt::AscendingOrder);
    EXPECT_EQ(names(), QStringList({"large.mp3", "mid.mp3", "small.mp3"}));
    tree.sortByColumn(5, Qt::DescendingOrder);
    EXPECT_EQ(names(), QStringList({"small.mp3", "mid.mp3", "large.mp3"}));
    // Column 6 follows the bitrates 320, 192 and 128, which here fall in the same order as the
    // sizes.
    tree.sortByColumn(6, Qt::AscendingOrder);
    EXPECT_EQ(names(), QStringList({"large.mp3", "mid.mp3", "small.mp3"}));

    // Removing a row removes its node item.
    QTreeWidgetItem* first = folder->child(0);
    const ItemKey key = ItemKey::FromPointer(first);
    ASSERT_TRUE(store["search_result_node"].FindItem(key));
    // Deleting the row must drop its node item, so a later row allocated at the same address
    // cannot find a stale result.
    delete first;
    EXPECT_FALSE(store["search_result_node"].FindItem(key));
}

} // namespace
