// TreeWidgetItem: a tree row whose sort order treats chosen columns as
// numbers, and ColumnSortSettings, the window-owned list of those columns.
#pragma once

#include <QString>
#include <QTreeWidgetItem>

#include <map>

// Which columns of a window's trees sort as numbers. Owned by the window;
// every row of its trees points at it.
class ColumnSortSettings {
public:
    enum Kind { Text = 0, Numeric = 1 };

    void SetNumeric(int column) { m_columns[column].kind = Numeric; }
    bool IsNumeric(int column) const
    {
        auto found = m_columns.find(column);
        return found != m_columns.end() && found->second.kind == Numeric;
    }

private:
    struct Column {
        int kind = Text;
    };
    std::map<int, Column> m_columns;
};

class TreeWidgetItem : public QTreeWidgetItem {
public:
    explicit TreeWidgetItem(QTreeWidget* parent = nullptr);
    explicit TreeWidgetItem(QTreeWidgetItem* parent);

    // The settings are not owned; the window outlives its rows.
    void SetSortSettings(const ColumnSortSettings* settings) { m_sortSettings = settings; }
    const ColumnSortSettings* SortSettings() const { return m_sortSettings; }

    // In a numeric column only the digits of a cell count ("2 files" before
    // "10 files", "1,024" equal to "1024"); a cell without digits, or with
    // more than 64 bits of them, counts as 0. Other columns compare their
    // texts by code units.
    bool operator<(const QTreeWidgetItem& other) const override;

    // The number a numeric cell sorts by.
    static qint64 SortNumber(const QString& text);

private:
    const ColumnSortSettings* m_sortSettings = nullptr;
};
