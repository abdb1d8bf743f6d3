/*
 * Answers a peer's request for this user's info. The constructor ties PeerMessenger's
 * UserInfoRequested signal to OnUserInfoRequested, which takes the queued upload count and
 * free-slot state from the transfer queue and sends what BuildReply writes. The reply is code 16,
 * then the description, the picture flag and bytes, the slot setting, the queue count and the
 * free-slot flag.
 */
#include "qtclient/app/userinforesponder.h"

#include "qtclient/peer/peermessenger.h"
#include "qtclient/store/globalsettings.h"
#include "qtclient/transfers/transferqueuemanager.h"

#include <QByteArray>
#include <QFile>

UserInfoResponder::UserInfoResponder(PeerMessenger& peer, TransferQueueManager& queue) : m_peer(peer), m_queue(queue)
{
    connect(&peer, &PeerMessenger::UserInfoRequested, this, &UserInfoResponder::OnUserInfoRequested);
}

void UserInfoResponder::OnUserInfoRequested(QString i_user)
{
    m_peer.SendMessageToUser(i_user, BuildReply(m_queue.QueuedUploadCount(), m_queue.HasFreeUploadSlot()));
}

MemStream UserInfoResponder::BuildReply(int queuedUploads, bool freeUploadSlot)
{
    MemStream reply;
    reply.writeNumber<quint32>(16);
    QString description = GlobalSetting("user_description");
    // Line feeds go out as CR LF, and the UTF-8 text is cut at its first NUL, so "a\0b" sends only
    // "a".
    description.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    QByteArray text = description.toUtf8();
    const int nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    reply.writeNumber<quint32>(quint32(text.size()));
    reply.write(text.constData(), text.size());

    QByteArray picture;
    bool hasPicture = false;
    const QString path = GlobalSetting("user_picture_file");
    if (!path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const qint64 size = file.size();
            picture = file.read(size);
            // A short read leaves the picture out, so the flag stays 0 and no length or bytes
            // follow.
            hasPicture = picture.size() == size;
        }
    }
    reply.writeNumber<quint8>(hasPicture ? 1 : 0);
    if (hasPicture) {
        reply.writeNumber<quint32>(quint32(picture.size()));
        reply.write(picture.constData(), picture.size());
    }
    // An empty or non-numeric setting converts to 0 slots.
    reply.writeNumber<quint32>(quint32(GlobalSetting("upload_slots").toUInt()));
    reply.writeNumber<quint32>(quint32(queuedUploads));
    reply.writeNumber<quint8>(freeUploadSlot ? 1 : 0);
    return reply;
}
