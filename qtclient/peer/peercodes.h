// The codes of the peer messages this client builds or reads.
#pragma once

#include <QtGlobal>

namespace PeerCodes {

enum PeerCode : quint32 {
    kGetSharedFileList = 4,
    kSharedFileList = 5,
    kFileSearchResult = 9,
    kUserInfoRequest = 15,
    kUserInfoReply = 16,
    kGetSharedFilesInFolder = 36,
    kSharedFilesInFolder = 37,
    kTransferRequest = 40,
    kTransferResponse = 41,
    kQueueUpload = 43,
    kUploadPlaceInLine = 44,
    kUploadFailed = 46,
    kUploadDenied = 50,
    kUploadPlaceInLineRequest = 51,
    kUploadNotice = 60,
};

} // namespace PeerCodes
