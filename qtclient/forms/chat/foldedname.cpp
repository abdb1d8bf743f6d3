/*
 * Folds the case of each UTF-16 unit once and packs the first three folded values into one
 * integer. Comparisons then start as a single integer test, and the full unit vectors are compared
 * only when the prefixes tie.
 */
#include "qtclient/forms/chat/foldedname.h"

#include <QChar>

#include <algorithm>

FoldedName::FoldedName(const QString& name)
{
    m_units.reserve(size_t(name.size()));
    uint last = 0;
    for (const QChar c : name) {
        const uint unit = c.unicode();
        uint ucs4 = unit;
        // A low surrogate after a high one is folded as the whole code point; the high unit before
        // it was already folded on its own.
        if (QChar::isLowSurrogate(ucs4) && QChar::isHighSurrogate(last))
            ucs4 = QChar::surrogateToUcs4(ushort(last), ushort(ucs4));
        last = unit;
        m_units.push_back(QChar::toCaseFolded(ucs4));
    }
    for (size_t i = 0; i < 3; ++i) {
        const quint64 value = i < m_units.size() ? quint64(m_units[i]) + 1 : 0;
        // For "ab" the prefix is ('a'+1)<<42 | ('b'+1)<<21 | 0. Adding one keeps an absent unit,
        // 0, below every real one, so "ab" sorts before "abc".
        m_prefix |= value << (42 - 21 * i);
    }
}

int FoldedName::CompareUnits(const FoldedName& other) const
{
    const auto mismatch = std::mismatch(m_units.begin(), m_units.end(), other.m_units.begin(), other.m_units.end());
    if (mismatch.first != m_units.end() && mismatch.second != other.m_units.end())
        return *mismatch.first < *mismatch.second ? -1 : 1;
    if (m_units.size() == other.m_units.size())
        return 0;
    return m_units.size() < other.m_units.size() ? -1 : 1;
}
