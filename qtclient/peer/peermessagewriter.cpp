/*
 * Builds each outgoing peer message in a fresh stream that starts with its code and hands it to
 * the PeerMessenger for delivery. Most messages go through SendMessageToUser; queue-upload
 * requests go through SendOwnRequestToUser instead. Two values carry numbering: the transfer
 * request number, kept in a global setting so it survives restarts, and the folder request token,
 * kept in this object so it starts again at 0 with each new writer. Both numbers are returned to
 * the caller so it can match the peer's answer.
 */
#include "qtclient/peer/peermessagewriter.h"

#include "qtclient/peer/peercodes.h"
#include "qtclient/peer/peermessenger.h"

#include "qtclient/store/globalsettings.h"

using namespace PeerCodes;

namespace {

// Name of the global setting holding the next transfer request number, stored as decimal text.
const char* const kTransferCounter = "transfer_req_counter";

// Every message starts with its code as a u32. Deliver reads the code back from these first four
// bytes, so builders may only append after them.
MemStream Start(quint32 code)
{
    MemStream message;
    message.writeNumber<quint32>(code);
    return message;
}

} // namespace

PeerMessageWriter::PeerMessageWriter(PeerMessenger& messenger) : m_messenger(messenger) {}

quint32 PeerMessageWriter::SendTransferRequest(const QString& user, const QString& file, qint64 size)
{
    // A missing or non-numeric setting makes toUInt fail, and numbering then starts at 0.
    bool ok = false;
    quint32 request = GlobalSetting(kTransferCounter).toUInt(&ok);
    if (!ok)
        request = 0;
    // Stored before the message goes out, so a request that re-enters the
    // messenger still gets a number of its own.
    SetGlobalSetting(kTransferCounter, QString::number(quint32(request + 1)));

    // Field order: direction (always 1 here), request number, file name, size as u64.
    MemStream message = Start(kTransferRequest);
    message.writeNumber<quint32>(1);
    message.writeNumber<quint32>(request);
    message.writeQString(file);
    message.writeNumber<quint64>(quint64(size));
    m_messenger.SendMessageToUser(user, message);
    return request;
}

void PeerMessageWriter::SendGetSharedFileList(const QString& user)
{
    m_messenger.SendMessageToUser(user, Start(kGetSharedFileList));
}

void PeerMessageWriter::SendQueueUpload(const QString& user, const std::string& file)
{
    // The name goes out as the raw bytes it arrived in, with no conversion through QString.
    MemStream message = Start(kQueueUpload);
    message.writeStdString(file);
    // A folder of thousands of files is queued at once: its requests wait
    // for the connection however many they are.
    m_messenger.SendOwnRequestToUser(user, message);
}

void PeerMessageWriter::SendTransferDenied(const QString& user, quint32 request, const QString& reason)
{
    MemStream message = Start(kTransferResponse);
    message.writeNumber<quint32>(request);
    message.writeNumber<quint8>(0);
    message.writeQString(reason);
    m_messenger.SendMessageToUser(user, message);
}

// The accepted byte 1 may be followed by nothing; the reading side treats the size as optional and
// reports whether one came.
void PeerMessageWriter::SendTransferAllowed(const QString& user, quint32 request, bool hasSize, qint64 size)
{
    MemStream message = Start(kTransferResponse);
    message.writeNumber<quint32>(request);
    message.writeNumber<quint8>(1);
    if (hasSize)
        message.writeNumber<quint64>(quint64(size));
    m_messenger.SendMessageToUser(user, message);
}

void PeerMessageWriter::SendUploadDenied(const QString& user, const QString& file, const QString& reason)
{
    MemStream message = Start(kUploadDenied);
    message.writeQString(file);
    message.writeQString(reason);
    m_messenger.SendMessageToUser(user, message);
}

void PeerMessageWriter::SendUploadPlaceInLine(const QString& user, const QString& file, quint32 place)
{
    MemStream message = Start(kUploadPlaceInLine);
    message.writeQString(file);
    message.writeNumber<quint32>(place);
    m_messenger.SendMessageToUser(user, message);
}

void PeerMessageWriter::SendUploadNotice(const QString& user, const QString& file, qint64 size)
{
    MemStream message = Start(kUploadNotice);
    message.writeQString(file);
    message.writeNumber<quint64>(quint64(size));
    m_messenger.SendMessageToUser(user, message);
}

void PeerMessageWriter::SendUserInfoRequest(const QString& user)
{
    m_messenger.SendMessageToUser(user, Start(kUserInfoRequest));
}

quint32 PeerMessageWriter::SendGetSharedFilesInFolder(const QString& user, const QString& folder)
{
    // Post-increment: the first call sends and returns 0, the next 1. After 4294967295 the token
    // wraps to 0.
    const quint32 token = m_folderRequestToken++;
    MemStream message = Start(kGetSharedFilesInFolder);
    message.writeNumber<quint32>(token);
    message.writeQString(folder);
    m_messenger.SendMessageToUser(user, message);
    return token;
}
