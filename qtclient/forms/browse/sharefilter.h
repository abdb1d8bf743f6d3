// ShareFilter: the filter line of a browsed share: words a folder path and
// file name must contain, and words ("-word") they must not. Matching a
// folder name leaves the remainder of required words its name lacks, so that
// the files below only need to supply the rest.
#pragma once

#include <QString>
#include <QStringList>

class ShareFilter {
public:
    enum Outcome { Pass = 0, WordsMissing = 1, Rejected = 2 };

    static ShareFilter Parse(const QString& text);

    // The name against the filter; remainder (may be null) gets the filter
    // without the required words the name contains.
    Outcome Match(const QString& name, ShareFilter* remainder = nullptr) const;
    bool IsEmpty() const { return m_required.isEmpty() && m_excluded.isEmpty(); }

private:
    QStringList m_required;
    QStringList m_excluded;
};
