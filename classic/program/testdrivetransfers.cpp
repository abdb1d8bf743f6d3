#include "classic/program/testdrivetransfers.h"

#include "classic/platform/files.h"
#include "classic/program/testdrive.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/sharing/folderlister.h"
#include "classic/sharing/searchmanager.h"
#include "classic/sharing/transfer.h"

#include <QByteArray>
#include <QString>

namespace {
QString Hex(const std::string &bytes)
{
    return QString::fromLatin1(QByteArray::fromStdString(bytes).toHex());
}

std::string FromHex(const QString &hex)
{
    return QByteArray::fromHex(hex.toLatin1()).toStdString();
}
} // namespace

void TestDriveTransfers::Start()
{
    if (FileTransferManager *engine = FileTransferManager::GetInstance())
        engine->NewTransferEvent.Connect(this, &TestDriveTransfers::OnNewTransfer);
}

bool TestDriveTransfers::Command(const QStringList &words)
{
    FileTransferManager *engine = FileTransferManager::GetInstance();
    const QString verb = words.value(0);
    if (verb == QLatin1String("savefolder") && words.size() == 2 && engine) {
        engine->SetSaveFolder(FromNativePath(FromHex(words[1])));
    } else if (verb == QLatin1String("search") && words.size() == 2 && SearchManager::GetInstance()) {
        SearchManager *searches = SearchManager::GetInstance();
        const uint32_t token = searches->Search(FromHex(words[1]));
        searches->SearchResults.Connect(this, &TestDriveTransfers::OnResults, token);
    } else if (verb == QLatin1String("download") && words.size() == 3 && engine) {
        engine->CreateTransfer(TD_DOWNLOAD, words[1].toStdString(), FromHex(words[2]), std::string());
    } else {
        return false;
    }
    return true;
}

void TestDriveTransfers::OnResults(uint32_t, std::string user, std::list<FileInfo> &files, bool, int, int)
{
    for (const FileInfo &file : files)
        TestDrive::Say(QStringLiteral("found ") + QString::fromStdString(user) + QLatin1Char(' ') + Hex(file.name) +
                       QLatin1Char(' ') + QString::number(file.size));
}

void TestDriveTransfers::OnNewTransfer(Transfer *transfer)
{
    transfer->StateChangedEvent.Connect(this, &TestDriveTransfers::OnState);
}

void TestDriveTransfers::OnState(Transfer *transfer, TransferState state, TransferState)
{
    if (m_ended.count(transfer))
        return;
    const bool down = transfer->GetDirection() == TD_DOWNLOAD;
    TestDrive::Say(QStringLiteral("transfer ") + (down ? QStringLiteral("down ") : QStringLiteral("up ")) +
                   QString::fromStdString(transfer->GetUser()) + QLatin1Char(' ') +
                   Hex(down ? transfer->GetRemotePath() : transfer->GetLocalPath()) + QLatin1Char(' ') +
                   QString::fromLatin1(Transfer::StateName(state)));
    if (state == TS_FINISHED && down)
        TestDrive::Say(QStringLiteral("downloaded ") + Hex(plat::ToNativePath(transfer->GetLocalPath())));
    if (!Transfer::IsActiveState(state)) {
        m_ended.insert(transfer);
        transfer->DestroyedEvent.Connect(this, &TestDriveTransfers::OnGone);
    }
}

void TestDriveTransfers::OnGone(Transfer *transfer)
{
    m_ended.erase(transfer);
}
