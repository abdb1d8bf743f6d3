// StrangerUsers: the users whose item the peer layer made only because a peer
// opened a messaging or distributed connection under that name, or because a
// search of theirs is being answered. Anyone can send any name, so such an
// item goes again once nothing holds it but what the attempts to reach the
// user left behind.
#pragma once

#include <QSet>
#include <QString>

class StrangerUsers {
public:
    // The user's item was not there and is made now for a peer's connection
    // or an answer to a search of theirs.
    void Note(const QString& user) { m_names.insert(user); }
    // The housekeeping pass: removes the item of each stranger that nothing
    // holds (connections, messages waiting for one, attempts to reach the
    // user), and forgets the names whose item is gone or has become more
    // than a stranger's (on the user list, a transfer, a chat ...).
    void Collect();
    int Count() const { return m_names.size(); }

private:
    QSet<QString> m_names;
};
