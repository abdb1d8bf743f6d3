/*
 * Drives the sharing window for the hook's savefolder and sharefolder verbs, and reports the
 * engine's transfers. Start keeps the frame and drive and routes every new transfer's
 * StateChangedEvent to OnState. OnState says one line per state, stops at the first inactive one,
 * and holds the transfer in m_ended until its DestroyedEvent reaches OnGone. Command queues
 * answers for the picker and access dialogs through the drive's AnswerNext, and only then opens
 * the sharing window and clicks.
 */
#include "classic/program/testdrivetransfers.h"

#include "classic/platform/files.h"
#include "classic/program/testdrive.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/sharing/folderlister.h"
#include "classic/sharing/transfer.h"
#include "classic/shell/mainframe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QString>

namespace {
// Two lowercase hex digits per byte, so "ab" is sent as "6162" and any byte, non-ASCII too,
// survives the report line.
QString Hex(const std::string &bytes)
{
    return QString::fromLatin1(QByteArray::fromStdString(bytes).toHex());
}

std::string FromHex(const QString &hex)
{
    return QByteArray::fromHex(hex.toLatin1()).toStdString();
}
} // namespace

void TestDriveTransfers::Start(CMainFrame *frame, TestDrive *drive)
{
    m_frame = frame;
    m_drive = drive;
    // Without an engine no transfer is reported, but the sharing verbs still work.
    if (FileTransferManager *engine = FileTransferManager::GetInstance())
        engine->NewTransferEvent.Connect(this, &TestDriveTransfers::OnNewTransfer);
}

void TestDriveTransfers::WithSharingWindow(const std::function<bool(QWidget *)> &action)
{
    // The window is then found by its object name among the visible top-level widgets; with
    // several, the last one listed is used.
    m_frame->RouteCommand(CMainFrame::ID_FILE_SHARING);
    QDialog *window = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->objectName() == QLatin1String("fileSharingDialog"))
            window = qobject_cast<QDialog *>(widget);
    }
    if (!window) {
        TestDrive::Say(QStringLiteral("error no sharing window"));
        return;
    }
    // A false action closes the window with reject and says nothing; only a full run reports
    // "sharing set".
    if (!action(window)) {
        window->reject();
        return;
    }
    window->accept();
    TestDrive::Say(QStringLiteral("sharing set"));
}

bool TestDriveTransfers::Command(const QStringList &words)
{
    const QString verb = words.value(0);
    // Before Start every verb is declined, so the hook treats it as belonging elsewhere.
    if (!m_frame || !m_drive)
        return false;
    // The folder picker is answered with the folder given.
    auto answerPicker = [this](const QString &folder) {
        // Queued before the click that opens the picker: it starts in the folder's parent, selects
        // the folder itself, and Accepted stands as its result.
        m_drive->AnswerNext(QStringLiteral("folderDialog"), [folder](QDialog *dialog) {
            auto *picker = static_cast<QFileDialog *>(dialog);
            picker->setDirectory(QFileInfo(folder).absolutePath());
            picker->selectFile(folder);
            return int(QDialog::Accepted);
        });
    };
    // A wrong word count falls through to the final branch and returns false, like an unknown
    // verb.
    if (verb == QLatin1String("savefolder") && words.size() == 2) {
        answerPicker(QString::fromStdString(FromHex(words[1])));
        WithSharingWindow([](QWidget *window) {
            auto *select = window->findChild<QAbstractButton *>(QStringLiteral("selectSaveFolder"));
            if (select)
                select->click();
            return select != nullptr;
        });
    } else if (verb == QLatin1String("sharefolder") && words.size() == 3) {
        answerPicker(QString::fromStdString(FromHex(words[1])));
        // Any third word but "userlist", misspelt or not, gives access to everyone.
        const bool userList = words[2] == QLatin1String("userlist");
        m_drive->AnswerNext(QStringLiteral("accessLevelDialog"), [userList](QDialog *dialog) {
            const QString choice = userList ? QStringLiteral("accessUserList") : QStringLiteral("accessAll");
            dialog->findChild<QAbstractButton *>(choice)->setChecked(true);
            dialog->accept();
            return dialog->result();
        });
        WithSharingWindow([](QWidget *window) {
            auto *add = window->findChild<QAbstractButton *>(QStringLiteral("addSharedFolder"));
            if (add)
                add->click();
            return add != nullptr;
        });
    } else {
        return false;
    }
    return true;
}

void TestDriveTransfers::OnNewTransfer(Transfer *transfer)
{
    transfer->StateChangedEvent.Connect(this, &TestDriveTransfers::OnState);
}

void TestDriveTransfers::OnState(Transfer *transfer, TransferState state, TransferState)
{
    // A transfer reports nothing after its first final state, even if its state changes again.
    if (m_ended.count(transfer))
        return;
    const bool down = transfer->GetDirection() == TD_DOWNLOAD;
    // Downloads are named by their remote path, uploads by their local one.
    TestDrive::Say(QStringLiteral("transfer ") + (down ? QStringLiteral("down ") : QStringLiteral("up ")) +
                   QString::fromStdString(transfer->GetUser()) + QLatin1Char(' ') +
                   Hex(down ? transfer->GetRemotePath() : transfer->GetLocalPath()) + QLatin1Char(' ') +
                   QString::fromLatin1(Transfer::StateName(state)));
    if (state == TS_FINISHED && down)
        TestDrive::Say(QStringLiteral("downloaded ") + Hex(plat::ToNativePath(transfer->GetLocalPath())));
    if (!Transfer::IsActiveState(state)) {
        m_ended.insert(transfer);
        // Leaving the set on destruction keeps a later transfer at the same address from being
        // silenced.
        transfer->DestroyedEvent.Connect(this, &TestDriveTransfers::OnGone);
    }
}

void TestDriveTransfers::OnGone(Transfer *transfer)
{
    m_ended.erase(transfer);
}
