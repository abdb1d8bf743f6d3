// StrangerUsers: the users whose item the peer layer made only because a peer
// opened a messaging or distributed connection under that name, or because a
// search of theirs is being answered, and those the rest of the client no
// longer needs. Anyone can send any name, so such an item goes again once
// nothing holds it but what the attempts to reach the user left behind.
#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

class StrangerUsers {
public:
    // The user's item was not there and is made now for a peer's connection
    // or an answer to a search of theirs.
    void Note(const QString& user) { m_names.insert(user); }
    // Nothing of the client holds the user's item any more but the peer
    // layer and what it and the server's word about him left: it goes now,
    // or once the connections and attempts under way are over.
    void Release(const QString& user);
    // The housekeeping pass: removes the item of each stranger that nothing
    // holds (connections, messages waiting for one, attempts to reach the
    // user), and forgets the names whose item is gone or has become more
    // than a stranger's (on the user list, a transfer, a chat ...).
    void Collect();
    int Count() const { return m_names.size(); }

    // Whether a relation of the type is one a stranger's item may have: one
    // that holds it while the peer layer is busy with him, or one that the
    // attempts to reach him and the server's word on his status leave.
    static bool IsStrangersOwn(const QByteArray& type);

private:
    // Removes the item when nothing holds it; true when the name is done
    // with (the item gone, or held by more than the peer layer).
    static bool Settle(const QString& user);

    QSet<QString> m_names;
};
