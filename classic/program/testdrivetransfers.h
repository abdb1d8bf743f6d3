#pragma once

// The transfer verbs of the program's test hook (see testdrive.h), both
// through the "File Sharing Configuration" window, its folder picker
// answered with the folder given:
//   savefolder <hex native folder>   "Select..." of the save folder, then OK
//   sharefolder <hex native folder> <everyone|userlist>   "Add..." of the
//                                    shared folders with that access, then OK
// Reports every state a transfer takes, up to its first final one, and the
// place of a finished download:
//   transfer <down|up> <user> <hex file> <state>
//   downloaded <hex native path>
//   sharing set | error <why>

#include "classic/core/weakref.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <set>
#include <string>

class CMainFrame;
class QWidget;
class TestDrive;
class Transfer;
enum TransferState : uint32_t;

class TestDriveTransfers : public Weakable {
public:
    // Follows the engine's transfers, when there is an engine.
    void Start(CMainFrame *frame, TestDrive *drive);
    // False for a verb of another part of the hook.
    bool Command(const QStringList &words);

    void OnNewTransfer(Transfer *transfer);
    void OnState(Transfer *transfer, TransferState state, TransferState old);
    void OnGone(Transfer *transfer);

private:
    // Opens the sharing window, lets the action use it, and presses OK.
    void WithSharingWindow(const std::function<bool(QWidget *)> &action);

    CMainFrame *m_frame = nullptr;
    TestDrive *m_drive = nullptr;
    std::set<Transfer *> m_ended;
};
