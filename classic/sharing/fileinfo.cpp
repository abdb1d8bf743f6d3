#include "classic/sharing/fileinfo.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Least bytes a record can take, for refusing counts the bytes cannot hold.
constexpr int64_t kMinFileRecord = 1;   // a code byte of 0
constexpr int64_t kMinFolderRecord = 8; // empty path and empty file set
constexpr int64_t kMinMapEntry = 4 + 1; // empty key and a code byte of 0
// The attribute cache is our own file and holds one entry per shared file:
// a library past the streams' usual count must still load back, or every
// file's attributes would be read again at each start. Its entries are
// bounded by the bytes present all the same.
constexpr uint32_t kMaxCachedFiles = 1u << 24;
// What repeated records may cost beyond the bytes of their input, so that
// a few repeats of ordinary records always pass.
constexpr int64_t kRepeatAllowance = 64 * 1024;

bool CountFits(InputStream &in, uint32_t count, int64_t minRecord, uint32_t maxCount = kMaxStreamLength)
{
    if (count > maxCount)
        return false;
    const int64_t available = in.Available();
    return available < 0 || static_cast<int64_t>(count) * minRecord <= available;
}

} // namespace

bool FileInfo::WriteTo(OutputStream &out) const
{
    return WriteValue(out, static_cast<uint8_t>(1)) && (out << name) && WriteValue(out, static_cast<uint64_t>(size)) &&
           attributes.WriteTo(out);
}

bool FileInfo::ReadFrom(InputStream &in)
{
    bool repeated = false;
    return ReadFileRecord(in, *this, repeated);
}

bool ReadFileRecord(InputStream &in, FileInfo &record, bool &repeated)
{
    uint8_t code = 0;
    if (!ReadValue(in, code))
        return false;
    repeated = code == 0;
    if (repeated)
        return true;
    if (!(in >> record.name))
        return false;
    uint64_t wireSize = 0;
    if (!ReadValue(in, wireSize))
        return false;
    record.size = static_cast<int64_t>(wireSize);
    return record.attributes.ReadFrom(in, record.name);
}

int64_t RecordBytes(const FileInfo &record)
{
    const int64_t pairs = static_cast<int64_t>(record.attributes.GetAttributes().size());
    return 1 + static_cast<int64_t>(record.name.size()) + 8 * pairs;
}

bool ReadFileList(InputStream &in, uint32_t count, std::list<FileInfo> &files, uint32_t keep)
{
    if (!CountFits(in, count, kMinFileRecord))
        return false;
    const int64_t available = in.Available();
    int64_t budget = (available < 0 ? static_cast<int64_t>(kMaxDecompressedSize) : available) + kRepeatAllowance;
    FileInfo scratch;
    for (uint32_t i = 0; i < count; ++i) {
        bool repeated = false;
        if (!ReadFileRecord(in, scratch, repeated))
            return false;
        if (repeated) {
            budget -= RecordBytes(scratch);
            if (budget < 0)
                return false;
        }
        if (i < keep)
            files.push_back(scratch);
    }
    return true;
}

bool FileInfo::operator<(const FileInfo &other) const
{
    if (name == other.name)
        return size < other.size;
    const size_t common = std::min(name.size(), other.name.size());
    const int order = std::memcmp(name.data(), other.name.data(), common);
    if (order != 0)
        return order < 0;
    return name.size() < other.name.size();
}

bool WriteFileSet(OutputStream &out, const FileSet &files)
{
    if (!WriteValue(out, static_cast<uint32_t>(files.size())))
        return false;
    for (const FileInfo &file : files) {
        if (!file.WriteTo(out))
            return false;
    }
    return true;
}

bool ReadFileSet(InputStream &in, FileSet &files)
{
    files.clear();
    uint32_t count = 0;
    if (!ReadValue(in, count) || !CountFits(in, count, kMinFileRecord))
        return false;
    FileInfo scratch;
    for (uint32_t i = 0; i < count; ++i) {
        bool repeated = false;
        if (!ReadFileRecord(in, scratch, repeated))
            return false;
        // A record of nothing repeats the record before it, which the set
        // holds already. Inserting it again changes nothing but compares the
        // names, up to 128 KiB each: a sender would buy that much work with
        // every byte.
        if (i > 0 && repeated)
            continue;
        files.insert(scratch);
    }
    return true;
}

bool SharedFolderInfo::WriteTo(OutputStream &out) const
{
    return WriteFileSet(out, files) && WriteValue(out, static_cast<uint32_t>(access));
}

bool SharedFolderInfo::ReadFrom(InputStream &in)
{
    if (!ReadFileSet(in, files))
        return false;
    uint32_t level = 0;
    if (!ReadValue(in, level))
        return false;
    access = static_cast<int32_t>(level);
    return true;
}

bool FileInfoMap::WriteTo(OutputStream &out) const
{
    if (!WriteValue(out, static_cast<uint32_t>(size())))
        return false;
    for (const auto &entry : *this) {
        if (!(out << entry.first) || !entry.second.WriteTo(out))
            return false;
    }
    return true;
}

bool FileInfoMap::ReadFrom(InputStream &in)
{
    clear();
    uint32_t count = 0;
    if (!ReadValue(in, count) || !CountFits(in, count, kMinMapEntry, kMaxCachedFiles))
        return false;
    FileInfo scratch;
    for (uint32_t i = 0; i < count; ++i) {
        std::string key;
        if (!(in >> key) || !scratch.ReadFrom(in))
            return false;
        (*this)[key] = scratch;
    }
    return true;
}

bool WriteFolderListing(OutputStream &out, const FolderListing &listing)
{
    if (!WriteValue(out, static_cast<uint32_t>(listing.size())))
        return false;
    for (const auto &folder : listing) {
        if (!(out << folder.first) || !WriteFileSet(out, folder.second))
            return false;
    }
    return true;
}

bool ReadFolderListing(InputStream &in, FolderListing &listing)
{
    listing.clear();
    uint32_t count = 0;
    if (!ReadValue(in, count) || !CountFits(in, count, kMinFolderRecord))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        std::string path;
        FileSet files;
        if (!(in >> path) || !ReadFileSet(in, files))
            return false;
        listing[path] = std::move(files);
    }
    return true;
}

void CompactStream(MemStream &stream)
{
    if (stream.GetReadPosition() == 0)
        return;
    MemStream rest(stream.GetData() + stream.GetReadPosition(), stream.GetRemaining());
    stream = rest;
}

bool CompressStream(MemStream &stream)
{
    CompactStream(stream);
    if (stream.GetSize() == 0)
        return true;
    // Level 9 throughout; the window and hash tables are only as large as
    // the body needs, so a small reply does not pay for clearing tables
    // sized for 32 KiB. Any zlib reader takes a smaller window.
    int windowBits = 9;
    while (windowBits < 15 && (1u << windowBits) < stream.GetSize())
        ++windowBits;
    const int memLevel = std::max(1, std::min(8, windowBits - 6));
    z_stream z;
    std::memset(&z, 0, sizeof(z));
    if (deflateInit2(&z, 9, Z_DEFLATED, windowBits, memLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    std::vector<unsigned char> out(deflateBound(&z, stream.GetSize()));
    z.next_in = const_cast<Bytef *>(stream.GetData());
    z.avail_in = stream.GetSize();
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    const uLong length = z.total_out;
    deflateEnd(&z);
    if (result != Z_STREAM_END)
        return false;
    stream = MemStream(out.data(), static_cast<unsigned>(length));
    return true;
}

namespace {

enum class InflateEnd { kStreamEnded, kLimitReached, kFailed };

// Inflates the zlib stream in `data` into `out`, stopping once `limit` bytes
// are out. The output goes through a small block on the stack into the
// stream, which grows by doubling: nothing is cleared first, and no buffer
// sized for a guess is allocated and then thrown away.
InflateEnd InflateInto(const unsigned char *data, unsigned size, uint64_t limit, MemStream &out)
{
    z_stream z;
    std::memset(&z, 0, sizeof(z));
    if (inflateInit(&z) != Z_OK)
        return InflateEnd::kFailed;
    z.next_in = const_cast<Bytef *>(data);
    z.avail_in = size;
    unsigned char block[16 * 1024];
    uint64_t produced = 0;
    InflateEnd end = InflateEnd::kFailed;
    for (;;) {
        if (produced >= limit) {
            end = InflateEnd::kLimitReached;
            break;
        }
        const uInt room = static_cast<uInt>(std::min<uint64_t>(sizeof(block), limit - produced));
        z.next_out = block;
        z.avail_out = room;
        const int result = inflate(&z, Z_NO_FLUSH);
        const unsigned got = room - z.avail_out;
        if (got != 0 && !out.Write(block, got))
            break;
        produced += got;
        if (result == Z_STREAM_END) {
            end = produced < limit ? InflateEnd::kStreamEnded : InflateEnd::kLimitReached;
            break;
        }
        // Room left over means the input ran out before the stream ended:
        // a truncated body.
        if ((result != Z_OK && result != Z_BUF_ERROR) || z.avail_out != 0)
            break;
    }
    inflateEnd(&z);
    return end;
}

} // namespace

bool DecompressStream(MemStream &stream, uint64_t maxSize)
{
    CompactStream(stream);
    if (stream.GetSize() == 0)
        return true;
    // One byte past the cap tells a body that fills the cap exactly from one
    // that goes beyond it.
    MemStream out;
    const uint64_t limit = maxSize == UINT64_MAX ? maxSize : maxSize + 1;
    if (InflateInto(stream.GetData(), stream.GetSize(), limit, out) != InflateEnd::kStreamEnded)
        return false;
    stream = out;
    return true;
}

bool InflateHead(const MemStream &stream, unsigned count, MemStream &head)
{
    head = MemStream();
    if (stream.GetRemaining() == 0)
        return true;
    return InflateInto(stream.GetData() + stream.GetReadPosition(), stream.GetRemaining(), count, head) !=
           InflateEnd::kFailed;
}
