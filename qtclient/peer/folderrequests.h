// FolderRequests: the folder listings this client asked other users for and
// still awaits, so that a folder-contents message is read only as the one
// answer to a request of ours.
//
// A peer may send folder contents unasked, with any token and as often as
// it likes; each would be expanded, read and shown. The asker records the
// token its request went out with; the reader takes the record away when the
// answer comes, and drops any listing no record awaits. The records live in
// the item store (type "folder_contents_request", named by the token in
// decimal, related to the user asked) for the run only.
#pragma once

#include <QString>
#include <QtGlobal>

namespace FolderRequests {

// Records that the user was asked, with that token, for a folder's contents.
void Expect(const QString& user, quint32 token);
// Whether any answer from the user is awaited.
bool AwaitsAnyFrom(const QString& user);
// Whether the answer with that token from the user is awaited; it is no
// longer awaited afterwards.
bool Take(const QString& user, quint32 token);
// The asker no longer wants the answer.
void Forget(const QString& user, quint32 token);

} // namespace FolderRequests
