#include "qtclient/peer/peerpayload.h"

#include <zlib.h>

#include <cstring>
#include <utility>

namespace {

// What a record occupies beyond its strings: the record itself and the
// container node holding it.
constexpr quint64 kRecordOverhead = sizeof(FileInfo) + 32;
constexpr int kScratch = 64 * 1024;

quint64 RecordCost(const FileInfo& info)
{
    return kRecordOverhead + info.m_name.size() + info.m_attributes.m_extension.size() +
           sizeof(AttributeMap::Attribute) * info.m_attributes.m_attributes.size();
}

// One pass of inflate over the whole input. With out null the output is only
// counted (into a scratch buffer); otherwise it goes to out, which holds
// exactly `expected` free bytes. Returns the expanded size, or -1 when the
// data is bad, ends early or passes the cap.
qint64 Inflate(const char* data, int size, int cap, char* out, int expected)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK)
        return -1;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(size);

    static thread_local char scratch[kScratch];
    qint64 total = 0;
    int status = Z_OK;
    while (status == Z_OK) {
        if (out) {
            z.next_out = reinterpret_cast<Bytef*>(out + total);
            z.avail_out = uInt(expected - total);
        } else {
            z.next_out = reinterpret_cast<Bytef*>(scratch);
            z.avail_out = uInt(kScratch);
        }
        const uInt room = z.avail_out;
        status = inflate(&z, Z_NO_FLUSH);
        total += qint64(room - z.avail_out);
        if (total > cap) {
            status = Z_MEM_ERROR;
            break;
        }
        // No progress possible: the input ended inside the zlib stream, or
        // (second pass) the output turned out longer than counted. A full
        // output block with status Z_OK goes round again: the stream's
        // trailer may still be unread.
        if (status == Z_BUF_ERROR || (status == Z_OK && z.avail_in == 0 && z.avail_out != 0))
            break;
    }
    inflateEnd(&z);
    return status == Z_STREAM_END ? total : -1;
}

} // namespace

bool PeerPayload::Expand(const char* data, int size, MemStream& payload, int cap)
{
    payload.reset();
    if (!data || size <= 0)
        return false;
    // Counting first means a stream that expands past the cap costs no
    // memory, and a good one is expanded into a block of exactly its size.
    const qint64 length = Inflate(data, size, cap, nullptr, 0);
    if (length < 0)
        return false;
    if (length == 0)
        return true;
    payload.reserve(int(length));
    if (Inflate(data, size, cap, payload.writePointer(), int(length)) != length) {
        payload.reset();
        return false;
    }
    payload.commitWrite(int(length));
    return true;
}

PeerPayload::PeerPayload(MemStream& stream) : m_stream(stream) {}

PeerPayload::PeerPayload(MemStream& stream, const Limits& limits) : m_stream(stream), m_limits(limits) {}

bool PeerPayload::Charge(quint64 bytes, bool repeated)
{
    ++m_records;
    m_bytes += bytes;
    if (repeated)
        m_repeatedBytes += bytes;
    if (m_records > m_limits.records || m_bytes > m_limits.recordBytes || m_repeatedBytes > m_limits.repeatedBytes)
        m_overBudget = true;
    return !m_overBudget;
}

bool PeerPayload::ReadRecord(FileInfo& working)
{
    if (m_overBudget || m_stream.bytesAvailable() < 1)
        return false;
    const bool repeated = m_stream.data()[m_stream.readIndex()] == 0;
    if (!working.read(m_stream))
        return false;
    return Charge(RecordCost(working), repeated);
}

bool PeerPayload::ReadFileInfoList(std::list<FileInfo>& values)
{
    values.clear();
    quint32 count;
    if (m_overBudget || !m_stream.readNumber(count) || count > kStreamMaxCount)
        return false;
    FileInfo working;
    for (quint32 i = 0; i < count; ++i) {
        if (!ReadRecord(working))
            return false;
        values.push_back(working);
    }
    return true;
}

bool PeerPayload::ReadSet(quint32 count, FileInfoSet& files)
{
    // Each folder's records start from an empty working record.
    FileInfo working;
    for (quint32 i = 0; i < count; ++i) {
        if (!ReadRecord(working))
            return false;
        files.insert(working);
    }
    return true;
}

bool PeerPayload::ReadFileInfoMap(FileInfoMap& values)
{
    values.clear();
    quint32 folders;
    if (m_overBudget || !m_stream.readNumber(folders) || folders > kStreamMaxCount)
        return false;
    std::string folder;
    for (quint32 i = 0; i < folders; ++i) {
        quint32 files;
        if (!m_stream.readStdString(folder) || !m_stream.readNumber(files) || files > kStreamMaxCount)
            return false;
        if (!Charge(kRecordOverhead + folder.size(), false))
            return false;
        FileInfoSet set;
        if (!ReadSet(files, set))
            return false;
        values[folder] = std::move(set);
    }
    return true;
}

bool PeerPayload::ReadAttributeTranslationTable(AttributeTranslationTable& values)
{
    values.clear();
    quint32 count;
    if (m_overBudget || !m_stream.readNumber(count) || count > kStreamMaxCount)
        return false;
    std::pair<quint32, std::string> working;
    for (quint32 i = 0; i < count; ++i) {
        if (!m_stream.readNumber(working.first) || !m_stream.readStdString(working.second))
            return false;
        if (!Charge(kRecordOverhead + working.second.size(), false))
            return false;
        values[int(working.first)] = working.second;
    }
    return true;
}
