// ShareIndex: what the parts of the shares hold in common about the index:
// its item types, looked up once when the SharedFoldersManager registers
// them, and the generation, which grows with every change of the index
// (roots, folders, files, their sizes and audio attributes), so that the
// replies kept for one state of the share are made again after it moved.
#pragma once

#include <QtGlobal>

class Type;

struct ShareIndex {
    Type* sharedFolder = nullptr;
    Type* sharedFileFolder = nullptr;
    Type* sharedFile = nullptr;
    Type* sharedFileName = nullptr;
    Type* sharedFileLowercaseName = nullptr;
    Type* sharedFileSize = nullptr;
    Type* searchToken = nullptr;

    quint64 generation = 0;
    void Changed() { ++generation; }
};
