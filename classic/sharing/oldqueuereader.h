#pragma once

// Takes over the downloads of the queue file of earlier versions ("queue")
// once: at start they go to the queue as entries awaiting their users; the
// file is then overwritten with a single zero word, which reads as nothing.

#include "classic/core/stream.h"

#include <string>

class OldQueueReader final : public Persistent {
public:
    // One download of the old file.
    struct SavedDownloadInfo final : public Persistent {
        std::string user;
        std::string file;
        std::string saveFolder;

        bool ReadFrom(InputStream &in) override;
        bool WriteTo(OutputStream &out) const override;
    };

    // Registers under "queue".
    OldQueueReader();
    ~OldQueueReader();
    OldQueueReader(const OldQueueReader &) = delete;
    OldQueueReader &operator=(const OldQueueReader &) = delete;

    // True once the four leading words were read, whatever the records
    // gave, and for the single zero word that WriteTo leaves.
    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

private:
    void ReadEntries(InputStream &in);

    bool m_firstWordZero = false;
};
