/*
 * Orders tree rows by the display text in the tree's sort column, and compares only the digits as
 * a number when the row's ColumnSortSettings mark that column numeric.
 */
#include "qtclient/uikit/treewidgetitem.h"

#include <QRegularExpression>

TreeWidgetItem::TreeWidgetItem(QTreeWidget* parent) : QTreeWidgetItem(parent, Type) {}

TreeWidgetItem::TreeWidgetItem(QTreeWidgetItem* parent) : QTreeWidgetItem(parent, Type) {}

qint64 TreeWidgetItem::SortNumber(const QString& text)
{
    static const QRegularExpression nonDigits(QStringLiteral("[^0-9]+"));
    QString digits = text;
    // Stripping every run of non-digits turns "1,024" into "1024" and "-5" into "5", so signs and
    // separators never count.
    digits.remove(nonDigits);
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok, 10);
    // An empty digit string, or one too long for qint64, fails toLongLong and sorts as 0.
    return ok ? number : 0;
}

bool TreeWidgetItem::operator<(const QTreeWidgetItem& other) const
{
    QTreeWidget* tree = treeWidget();
    // A row outside any tree compares column 0.
    const int column = tree ? tree->sortColumn() : 0;
    const QString a = data(column, Qt::DisplayRole).toString();
    const QString b = other.data(column, Qt::DisplayRole).toString();
    if (m_sortSettings && m_sortSettings->IsNumeric(column))
        return SortNumber(a) < SortNumber(b);
    return a < b;
}
