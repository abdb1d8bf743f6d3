/*
 * Takes the download records of the old "queue" file into the queue as entries awaiting their
 * users, and writes that file back as a single zero word. QueueManager must exist when this reads,
 * or the parsed records are dropped.
 */
#include "classic/sharing/oldqueuereader.h"

#include "classic/core/persistencemanager.h"
#include "classic/sharing/queuemanager.h"

#include <vector>

bool OldQueueReader::SavedDownloadInfo::ReadFrom(InputStream &in)
{
    return (in >> user) && (in >> file) && (in >> saveFolder);
}

bool OldQueueReader::SavedDownloadInfo::WriteTo(OutputStream &out) const
{
    return (out << user) && (out << file) && (out << saveFolder);
}

OldQueueReader::OldQueueReader()
{
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Register("queue", this);
}

OldQueueReader::~OldQueueReader() = default;

bool OldQueueReader::ReadFrom(InputStream &in)
{
    // A file shorter than four words fails unless it is exactly one zero word: that word sets
    // m_firstWordZero at i == 0, and the read then fails at i == 1.
    for (int i = 0; i < 4; ++i) {
        uint32_t word = 0;
        if (!ReadValue(in, word)) {
            // The single zero word this client leaves behind is the empty
            // file, not a damaged one.
            return i == 1 && word == 0 && m_firstWordZero;
        }
        if (i == 0)
            m_firstWordZero = word == 0;
    }
    ReadEntries(in);
    return true;
}

void OldQueueReader::ReadEntries(InputStream &in)
{
    uint32_t count = 0;
    // A count above kMaxStreamLength is taken as damage, and the list is skipped.
    if (!ReadValue(in, count) || count > kMaxStreamLength)
        return;
    std::vector<SavedDownloadInfo> records;
    for (uint32_t i = 0; i < count; ++i) {
        SavedDownloadInfo record;
        if (!record.ReadFrom(in))
            return; // a damaged file adds nothing at all
        records.push_back(record);
    }
    QueueManager *queue = QueueManager::GetInstance();
    if (!queue)
        return;
    // AddEntry indexes each new entry, so a record repeated in the file finds its first copy here
    // and is skipped.
    for (const SavedDownloadInfo &record : records) {
        // Once per download, as the queue's own file is read.
        if (queue->FindEntry(TD_DOWNLOAD, record.user, record.file))
            continue;
        QueueEntry *entry = new QueueEntry(TD_DOWNLOAD, record.user, record.file);
        entry->SetSaveFolder(record.saveFolder);
        entry->SetState(QES_AWAITING_USER);
        queue->AddEntry(entry);
    }
}

bool OldQueueReader::WriteTo(OutputStream &out) const
{
    return WriteValue(out, uint32_t(0));
}
