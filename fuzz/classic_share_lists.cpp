// The classic client's decoders of shared-file lists, folder contents and
// the records they carry: zlib expansion within a cap, then the record
// readers. The first byte chooses the reader and whether the rest is
// expanded first (bit 7 set: the rest is the plain payload); the cap is
// small so that small inputs reach it too.
#include "fuzz/fuzzsupport.h"

#include "classic/core/memstream.h"
#include "classic/sharing/fileinfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    MemStream payload(data + 1, unsigned(size - 1));
    if (!(mode & 0x80) && !DecompressStream(payload, 1 << 20))
        return 0;
    switch (mode % 4) {
    case 0: {
        FileSet files;
        ReadFileSet(payload, files);
        break;
    }
    case 1: {
        FolderListing listing;
        ReadFolderListing(payload, listing);
        break;
    }
    case 2: {
        FileInfoMap cache;
        cache.ReadFrom(payload);
        break;
    }
    default: {
        SharedFolderInfo folder;
        folder.ReadFrom(payload);
        break;
    }
    }
    return 0;
}
