/*
 * Keeps two per-user sets, likes and hates, and scores items from them on request. Scores are
 * gathered in QMaps keyed by item, so every list comes out in item byte order, and user lists come
 * out in name order. split turns a score map into a positive list and a negative list, dropping
 * zeros.
 */
#include "interesttable.h"

#include <algorithm>

namespace localserver {

// QSet has no order, so the values are sorted to give replies a stable byte order.
QList<QByteArray> InterestTable::sorted(const QSet<QByteArray>& items)
{
    QList<QByteArray> list = items.values();
    std::sort(list.begin(), list.end());
    return list;
}

// Items scored exactly zero go to neither list.
void InterestTable::split(const QMap<QByteArray, int>& scores, Scores& positive, Scores& negative)
{
    positive.clear();
    negative.clear();
    for (auto it = scores.begin(); it != scores.end(); ++it) {
        if (it.value() > 0)
            positive.append({it.key(), it.value()});
        else if (it.value() < 0)
            negative.append({it.key(), it.value()});
    }
}

// Example: A likes {x}, B likes {x,y} and hates {z}, C likes {w}. B shares x with A, so x and y
// get +1 and z gets -1; C shares nothing and is skipped. Removing A's own x leaves recommended
// [(y,1)] and unrecommended [(z,-1)]. A user with no likes matches nobody and gets two empty
// lists.
void InterestTable::recommendations(const QString& user, Scores& recommended, Scores& unrecommended) const
{
    const QSet<QByteArray> own = m_likes.value(user);
    const QSet<QByteArray> ownHates = m_hates.value(user);
    QMap<QByteArray, int> scores;
    for (auto it = m_likes.begin(); it != m_likes.end(); ++it) {
        if (it.key() == user || !it.value().intersects(own))
            continue;
        for (const QByteArray& item : it.value())
            scores[item] += 1;
        for (const QByteArray& item : m_hates.value(it.key()))
            scores[item] -= 1;
    }
    for (const QByteArray& item : own)
        scores.remove(item);
    for (const QByteArray& item : ownHates)
        scores.remove(item);
    split(scores, recommended, unrecommended);
}

// An item liked and disliked by equally many users scores zero and is dropped.
void InterestTable::global(Scores& recommended, Scores& unrecommended) const
{
    QMap<QByteArray, int> scores;
    for (const QSet<QByteArray>& items : m_likes)
        for (const QByteArray& item : items)
            scores[item] += 1;
    for (const QSet<QByteArray>& items : m_hates)
        for (const QByteArray& item : items)
            scores[item] -= 1;
    split(scores, recommended, unrecommended);
}

InterestTable::UserScores InterestTable::similarUsers(const QString& user) const
{
    const QSet<QByteArray> own = m_likes.value(user);
    UserScores users;
    for (auto it = m_likes.begin(); it != m_likes.end(); ++it) {
        if (it.key() == user)
            continue;
        // The copy is intersected because intersect changes the set it is called on.
        const int shared = QSet<QByteArray>(it.value()).intersect(own).size();
        if (shared > 0)
            users.append({it.key(), shared});
    }
    return users;
}

// Only users who like the item count, and the item itself is left out of its own list.
InterestTable::Scores InterestTable::related(const QByteArray& item) const
{
    QMap<QByteArray, int> scores;
    for (const QSet<QByteArray>& items : m_likes) {
        if (!items.contains(item))
            continue;
        for (const QByteArray& other : items)
            if (other != item)
                scores[other] += 1;
    }
    Scores list;
    for (auto it = scores.begin(); it != scores.end(); ++it)
        list.append({it.key(), it.value()});
    return list;
}

// Name order follows from iterating the QMap keyed by user.
QList<QString> InterestTable::usersLiking(const QByteArray& item) const
{
    QList<QString> users;
    for (auto it = m_likes.begin(); it != m_likes.end(); ++it)
        if (it.value().contains(item))
            users.append(it.key());
    return users;
}

} // namespace localserver
