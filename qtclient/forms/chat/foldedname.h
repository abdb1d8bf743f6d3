// FoldedName: a name made ready for ordering without regard to case. Lists
// of tens of thousands of users or rooms compare each name many times per
// sort; folding the case once per name leaves a comparison of numbers. The
// order is exactly that of QString::compare(a, b, Qt::CaseInsensitive): each
// UTF-16 unit folded (a low surrogate together with the high one before it),
// the folded values compared, and at the end the shorter name first.
#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

class FoldedName {
public:
    FoldedName() = default;
    explicit FoldedName(const QString& name);

    // Negative, zero or positive as the first name sorts before, with or
    // after the second.
    int Compare(const FoldedName& other) const
    {
        if (m_prefix != other.m_prefix)
            return m_prefix < other.m_prefix ? -1 : 1;
        return CompareUnits(other);
    }
    bool operator<(const FoldedName& other) const { return Compare(other) < 0; }

private:
    int CompareUnits(const FoldedName& other) const;

    // The first three folded units, each plus one (none: 0), 21 bits each:
    // most names differ there.
    quint64 m_prefix = 0;
    std::vector<quint32> m_units;
};
