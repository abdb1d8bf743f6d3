/*
 * Grows chosen columns of a tree view into the width the viewport has left, never shrinking any.
 * Fit adds up what the other columns take, subtracts that from the viewport width and hands the
 * rest to the chosen columns in list order, each up to the width its texts need. The event filter
 * reruns Fit on every viewport resize.
 */
#include "qtclient/uikit/columnfit.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace {

// The width the column's texts need (the tree's own measure, public through
// its base).
int TextWidth(QTreeView* tree, int column)
{
    return static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(column);
}

} // namespace

ColumnFit::ColumnFit(QTreeView* tree, const QList<int>& columns) : QObject(tree), m_tree(tree), m_columns(columns)
{
    // The viewport, not the tree, is watched, since its width is what the columns share; the
    // filter object lives as long as the tree, which is its parent.
    tree->viewport()->installEventFilter(this);
}

void ColumnFit::Fit()
{
    QHeaderView* header = m_tree->header();
    if (header->count() == 0)
        return;
    const int lastVisual = header->count() - 1;
    int last = header->logicalIndex(lastVisual);
    for (int visual = lastVisual; visual >= 0 && header->isSectionHidden(last); --visual)
        last = header->logicalIndex(visual);
    // What the other columns take; a stretched last column only as much as
    // its own texts need.
    int used = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column) || m_columns.contains(column))
            continue;
        if (column == last && header->stretchLastSection())
            used += std::max(header->sectionSizeHint(column), TextWidth(m_tree, column));
        else
            used += header->sectionSize(column);
    }
    for (int column : m_columns)
        used += header->isSectionHidden(column) ? 0 : header->sectionSize(column);
    int spare = m_tree->viewport()->width() - used;
    for (int column : m_columns) {
        if (spare <= 0)
            break;
        if (header->isSectionHidden(column))
            continue;
        const int needed = std::max(TextWidth(m_tree, column), header->sectionSizeHint(column));
        // Example: with 100 to spare, a column 120 wide that needs 180 grows by 60, leaving 40 for
        // the next chosen column; a column already as wide as it needs gets nothing.
        const int grow = std::min(needed - header->sectionSize(column), spare);
        if (grow <= 0)
            continue;
        header->resizeSection(column, header->sectionSize(column) + grow);
        spare -= grow;
    }
}

bool ColumnFit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == m_tree->viewport())
        Fit();
    return QObject::eventFilter(watched, event);
}
