#pragma once

// The transfer verbs of the program's test hook (see testdrive.h):
//   savefolder <hex native folder>   the folder downloads are saved under
//   search <hex text>                a file search; reports, per file found:
//       found <user> <hex remote path> <size>
//   download <user> <hex remote path>   queues a download, as the file
//                                    windows do
// Reports every state a transfer takes, up to its first final one, and the
// place of a finished download:
//   transfer <down|up> <user> <hex file> <state>
//   downloaded <hex native path>

#include "classic/core/weakref.h"
#include "classic/sharing/fileinfo.h"

#include <QStringList>

#include <cstdint>
#include <list>
#include <set>
#include <string>

class Transfer;
enum TransferState : uint32_t;

class TestDriveTransfers : public Weakable {
public:
    // Follows the engine's transfers, when there is an engine.
    void Start();
    // False for a verb of another part of the hook.
    bool Command(const QStringList &words);

    void OnNewTransfer(Transfer *transfer);
    void OnState(Transfer *transfer, TransferState state, TransferState old);
    void OnGone(Transfer *transfer);
    void OnResults(uint32_t token, std::string user, std::list<FileInfo> &files, bool, int, int);

private:
    std::set<Transfer *> m_ended;
};
