// ColumnFit: gives a tree's spare width to the columns whose texts would be
// cut. A tree whose columns keep the widths they started with (or that the
// user last gave them) shows long file names and folders cut short beside
// empty space; the chosen columns grow into that space, as far as their
// texts need and no further, whenever the tree is resized or asks for it.
// Columns are never narrowed, so widths the user set wide stay.
#pragma once

#include <QList>
#include <QObject>

class QTreeView;

class ColumnFit : public QObject {
    Q_OBJECT
public:
    // Watches the tree's resizes; owned by the tree.
    ColumnFit(QTreeView* tree, const QList<int>& columns);

    // Grows the columns now (after rows were added or changed).
    void Fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeView* m_tree;
    QList<int> m_columns;
};
