#pragma once

// The managers the file windows live among, made as the application makes
// them over a data folder of the test's own, and small readers of what a
// list shows.

#include "classic/views/tests/chattestsupport.h"

#include "classic/core/paths.h"
#include "classic/sharing/tests/sharingtestsupport.h"

#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/filetransfermanager.h"
#include "classic/sharing/queuemanager.h"
#include "classic/sharing/searchmanager.h"
#include "classic/sharing/transfer.h"
#include "classic/sharing/wishlistmanager.h"

#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

namespace filetest {

// The downloads the engine was asked for: (user, file, folder).
class TransferLog : public Weakable {
public:
    void OnNewTransfer(Transfer *transfer)
    {
        if (transfer->GetDirection() == TD_DOWNLOAD)
            made.push_back(transfer->GetUser() + "|" + transfer->GetRemotePath() + "|" + transfer->GetRelativePath());
        else
            made.push_back(transfer->GetUser() + "|" + transfer->GetLocalPath() + "|" + transfer->GetRelativePath() +
                           "|up");
    }
    std::vector<std::string> made;
};

class FileManagers : public chattest::Managers {
public:
    FileManagers()
    {
        shares = std::make_unique<FileSharingManager>(sharingtest::UserListOf(nullptr));
        searches = std::make_unique<SearchManager>(sharingtest::SearchServices());
        wishes = std::make_unique<WishListManager>();
        engine = std::make_unique<FileTransferManager>();
        queue = std::make_unique<QueueManager>(sharingtest::QueueServices());
        // Nothing starts by itself: the windows are under test, not the queue.
        queue->SetProcessingEnabled(false);
        queue->SetTransferStarter([](QueueEntry *) {});
        engine->NewTransferEvent.Connect(&log, &TransferLog::OnNewTransfer);
        persistence->LoadAll();
        engine->SetSaveFolder(folder.path().toStdString() + "/downloads");
    }
    ~FileManagers()
    {
        RunPump();
        queue.reset();
        engine.reset();
        wishes.reset();
        searches.reset();
        shares.reset();
    }

    // A queue entry in the state given, owned by the queue.
    QueueEntry *Entry(TransferDirection direction, const std::string &user, const std::string &file,
                      QueueEntryState state = QES_LOCALLY_QUEUED)
    {
        auto *entry = new QueueEntry(direction, user, file);
        entry->SetSaveFolder("dl");
        queue->AddEntry(entry);
        entry->SetState(state);
        return entry;
    }

    TransferLog log;
    std::unique_ptr<FileSharingManager> shares;
    std::unique_ptr<SearchManager> searches;
    std::unique_ptr<WishListManager> wishes;
    std::unique_ptr<FileTransferManager> engine;
    std::unique_ptr<QueueManager> queue;
};

inline std::vector<std::string> Column(const QTreeWidget *list, int column)
{
    std::vector<std::string> texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        texts.push_back(list->topLevelItem(row)->text(column).toStdString());
    return texts;
}

inline std::vector<std::string> Row(const QTreeWidget *list, int row)
{
    std::vector<std::string> texts;
    QTreeWidgetItem *item = list->topLevelItem(row);
    for (int column = 0; item && column < item->columnCount(); ++column)
        texts.push_back(item->text(column).toStdString());
    return texts;
}

} // namespace filetest
