// The compressed payloads of peer messages (shared-file lists, folder
// contents, search results): zlib expansion within a cap, then the record
// readers within a budget. The first byte chooses the reader and whether the
// rest is expanded first; the caps and budgets are small so that the limit
// paths are reached by small inputs too (the peer message target runs the
// shipped limits).
#include "fuzz/fuzzsupport.h"

#include "qtclient/peer/peerpayload.h"
#include "qtclient/store/fileinfo.h"
#include "qtclient/store/memstream.h"

#include <list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const quint8 mode = data[0];
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const int restSize = int(size - 1);

    MemStream payload;
    if (mode & 0x80) {
        payload.write(rest, restSize);
    } else if (!PeerPayload::Expand(rest, restSize, payload, 1 << 20)) {
        return 0;
    }

    PeerPayload::Limits limits;
    limits.recordBytes = 4 << 20;
    limits.records = 1 << 14;
    limits.repeatedBytes = 1 << 20;
    PeerPayload reader(payload, limits);
    switch (mode % 3) {
    case 0: {
        // A search result: the public list, then the private one.
        std::list<FileInfo> files;
        if (reader.ReadFileInfoList(files)) {
            std::list<FileInfo> more;
            reader.ReadFileInfoList(more);
        }
        break;
    }
    case 1: {
        FileInfoMap folders;
        reader.ReadFileInfoMap(folders);
        break;
    }
    default: {
        AttributeTranslationTable table;
        reader.ReadAttributeTranslationTable(table);
        break;
    }
    }
    return 0;
}
