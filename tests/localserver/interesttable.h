// The users' interests as the local server keeps them (things liked and
// disliked, by user), and the recommendations it derives from them. Items
// are kept as the bytes the clients send.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>

namespace localserver {

class InterestTable {
public:
    using Scores = QList<QPair<QByteArray, int>>;  // in item order
    using UserScores = QList<QPair<QString, int>>; // in user order

    void addLike(const QString& user, const QByteArray& item) { m_likes[user].insert(item); }
    void removeLike(const QString& user, const QByteArray& item) { m_likes[user].remove(item); }
    void addHate(const QString& user, const QByteArray& item) { m_hates[user].insert(item); }
    void removeHate(const QString& user, const QByteArray& item) { m_hates[user].remove(item); }

    QList<QByteArray> likes(const QString& user) const { return sorted(m_likes.value(user)); }
    QList<QByteArray> hates(const QString& user) const { return sorted(m_hates.value(user)); }

    // Items liked by the users who share a like with the user and that the
    // user does not list yet, scored by how many of them like it less how
    // many dislike it; the second list holds the items scored below zero.
    void recommendations(const QString& user, Scores& recommended, Scores& unrecommended) const;
    // Every item, scored by likes less dislikes over all users.
    void global(Scores& recommended, Scores& unrecommended) const;
    // The other users sharing likes with the user, by the number shared.
    UserScores similarUsers(const QString& user) const;
    // The items liked by the users who like the item, by how many do.
    Scores related(const QByteArray& item) const;
    // The users who like the item.
    QList<QString> usersLiking(const QByteArray& item) const;

private:
    static QList<QByteArray> sorted(const QSet<QByteArray>& items);
    static void split(const QMap<QByteArray, int>& scores, Scores& positive, Scores& negative);

    QMap<QString, QSet<QByteArray>> m_likes;
    QMap<QString, QSet<QByteArray>> m_hates;
};

} // namespace localserver
