/*
 * Implements the binary format the streams share: numbers through readNumber and writeNumber,
 * strings as a 32-bit length followed by that many bytes, and counted lists, sets and maps. Every
 * reader returns false on a short read or on a count above kStreamMaxCount, possibly after
 * consuming part of the input. Strings are cut at their first NUL when read, and QStrings are cut
 * there when written, so the two agree. Repeated FileInfo entries are charged against a byte
 * budget, so a few input bytes cannot become a huge list.
 */
#include "qtclient/store/stream.h"

#include "qtclient/store/decodetext.h"
#include "qtclient/store/fileinfo.h"
#include "qtclient/store/memstream.h"
#include "qtclient/store/userstats.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace {

// Strings up to this length are read in one piece through a stack buffer.
constexpr int kChunk = 4096;

// A FileInfo element of code 0 repeats the previous one without carrying its
// bytes, so a few input bytes could otherwise make a list of huge copies.
// Repeated elements of one list may materialise at most this many bytes.
constexpr quint64 kRepeatBudget = 32u * 1024u * 1024u;
// Flat charge for each repeated record, on top of its byte sizes.
constexpr quint64 kRecordOverhead = 64;

quint64 recordCost(const FileInfo& info)
{
    // Example: a 10-byte name, a 3-byte extension and 2 attributes cost 64 + 10 + 3 + 16 = 93, so
    // the budget allows about 360,000 such repeats.
    return kRecordOverhead + info.m_name.size() + info.m_attributes.m_extension.size() +
           8u * info.m_attributes.m_attributes.size();
}

// Reads one set of FileInfo; each set starts from an empty working record.
bool readFileInfoSet(InputStream& stream, quint32 count, FileInfoSet& files)
{
    // The same working record is reused for every element of this set, and a copy of it is
    // inserted after each read.
    FileInfo working;
    for (quint32 i = 0; i < count; ++i) {
        if (!working.read(stream))
            return false;
        files.insert(working);
    }
    return true;
}

} // namespace

bool InputStream::readCount(quint32& count)
{
    // Rejects the count before any string or container is sized from it.
    return readNumber(count) && count <= kStreamMaxCount;
}

bool InputStream::readBool(bool& value)
{
    quint8 byte;
    if (!readNumber(byte))
        return false;
    // Any nonzero byte reads as true.
    value = byte != 0;
    return true;
}

bool InputStream::readStdString(std::string& value)
{
    quint32 length;
    if (!readCount(length))
        return false;
    const int n = int(length);
    // Example: length 5 with the bytes 'a', 'b', 0, 'c', 'd' consumes all five and yields "ab".
    if (n <= kChunk) {
        char chunk[kChunk];
        if (!read(chunk, n))
            return false;
        const void* nul = std::memchr(chunk, 0, size_t(n));
        value.assign(chunk, nul ? size_t(static_cast<const char*>(nul) - chunk) : size_t(n));
        return true;
    }
    // A memory stream knows whether the bytes are there: read them at once,
    // so a short read consumes nothing. Any other stream is read piecewise,
    // so memory grows with the bytes that arrive, not with the announced
    // length.
    if (auto* memory = dynamic_cast<MemStream*>(this)) {
        // Checked before allocating, so a length larger than the data held allocates nothing and
        // consumes nothing.
        if (memory->bytesAvailable() < n)
            return false;
        std::string whole(size_t(n), '\0');
        if (!read(&whole[0], n))
            return false;
        const size_t nul = whole.find('\0');
        if (nul != std::string::npos)
            whole.resize(nul);
        value.swap(whole);
        return true;
    }
    std::string collected;
    bool cut = false;
    char chunk[kChunk];
    // Reading continues past a NUL, so all n bytes are consumed and the next field starts in the
    // right place; chunks after the cut are discarded.
    for (int left = n; left > 0;) {
        const int part = std::min(left, kChunk);
        // A short read returns with the earlier chunks already consumed and value unchanged.
        if (!read(chunk, part))
            return false;
        if (!cut) {
            const void* nul = std::memchr(chunk, 0, size_t(part));
            collected.append(chunk, nul ? size_t(static_cast<const char*>(nul) - chunk) : size_t(part));
            cut = nul != nullptr;
        }
        left -= part;
    }
    value.swap(collected);
    return true;
}

bool InputStream::readQString(QString& value)
{
    std::string bytes;
    if (!readStdString(bytes))
        return false;
    // value changes only once the whole string has been read.
    value = DecodeText(bytes);
    return true;
}

template <typename Container, typename ReadOne>
bool InputStream::readCountedList(Container& values, ReadOne readOne)
{
    // Cleared first, so after a failure values holds only the elements read before it.
    values.clear();
    quint32 count;
    if (!readCount(count))
        return false;
    // One element is reused, so any field that readOne leaves unset carries over from the previous
    // element.
    typename Container::value_type working;
    for (quint32 i = 0; i < count; ++i) {
        if (!readOne(working))
            return false;
        // For a std::set a duplicate is dropped, so the set can end up smaller than count.
        values.insert(values.end(), working);
    }
    return true;
}

bool InputStream::readStringList(std::list<QString>& values)
{
    return readCountedList(values, [this](QString& value) { return readQString(value); });
}

bool InputStream::readStringSet(std::set<QString>& values)
{
    return readCountedList(values, [this](QString& value) { return readQString(value); });
}

bool InputStream::readNumberList(std::list<quint32>& values)
{
    return readCountedList(values, [this](quint32& value) { return readNumber(value); });
}

bool InputStream::readUserStatsList(std::list<UserStats>& values)
{
    return readCountedList(values, [this](UserStats& value) { return value.read(*this); });
}

bool InputStream::readUserAddressList(UserAddressList& values)
{
    return readCountedList(values, [this](std::pair<QString, TCPAddress>& value) {
        return readQString(value.first) && readNumber(value.second.m_ip) && readNumber(value.second.m_port);
    });
}

bool InputStream::readStringPairList(StringPairList& values)
{
    return readCountedList(values, [this](std::pair<QString, QString>& value) {
        return readQString(value.first) && readQString(value.second);
    });
}

bool InputStream::readStringNumberList(StringNumberList& values)
{
    return readCountedList(values, [this](std::pair<QString, quint32>& value) {
        return readQString(value.first) && readNumber(value.second);
    });
}

bool InputStream::readPair(std::pair<quint32, quint32>& value)
{
    // Reads into a local, so value is unchanged when either number is missing.
    std::pair<quint32, quint32> read;
    if (!readNumber(read.first) || !readNumber(read.second))
        return false;
    value = read;
    return true;
}

bool InputStream::readFileInfoList(std::list<FileInfo>& values)
{
    values.clear();
    quint32 count;
    if (!readCount(count))
        return false;
    FileInfo working;
    quint64 repeated = 0;
    for (quint32 i = 0; i < count; ++i) {
        quint8 code;
        if (!readNumber(code))
            return false;
        // A nonzero code reads fresh fields into working. Code 0 repeats working as it stands,
        // which for a first element is a default-constructed FileInfo.
        if (code != 0) {
            if (!working.readFields(*this))
                return false;
        } else {
            // Only repeats are charged, summed over the whole list.
            repeated += recordCost(working);
            if (repeated > kRepeatBudget)
                return false;
        }
        values.push_back(working);
    }
    return true;
}

bool InputStream::readFileInfoMap(FileInfoMap& values)
{
    values.clear();
    quint32 folders;
    if (!readCount(folders))
        return false;
    std::string folder;
    for (quint32 i = 0; i < folders; ++i) {
        quint32 files;
        if (!readStdString(folder) || !readCount(files))
            return false;
        FileInfoSet set;
        if (!readFileInfoSet(*this, files, set))
            return false;
        // A folder name that appears twice keeps only the later set.
        values[folder] = std::move(set);
    }
    return true;
}

bool InputStream::readAttributeTranslationTable(AttributeTranslationTable& values)
{
    values.clear();
    quint32 count;
    if (!readCount(count))
        return false;
    std::pair<quint32, std::string> working;
    for (quint32 i = 0; i < count; ++i) {
        if (!readNumber(working.first) || !readStdString(working.second))
            return false;
        // When a key appears twice, the last string wins.
        values[int(working.first)] = working.second;
    }
    return true;
}

bool OutputStream::writeStdString(const std::string& value)
{
    // Writes the bytes as they are, embedded NULs included; readStdString keeps only what comes
    // before the first NUL.
    return writeNumber<quint32>(quint32(value.size())) && write(value.data(), int(value.size()));
}

bool OutputStream::writeQString(const QString& value)
{
    QByteArray utf8 = value.toUtf8();
    // Cut at the first NUL, so the length written matches the string readStdString gives back.
    const int nul = utf8.indexOf('\0');
    if (nul >= 0)
        utf8.truncate(nul);
    return writeNumber<quint32>(quint32(utf8.size())) && write(utf8.constData(), utf8.size());
}

bool OutputStream::writeFileInfoSet(const FileInfoSet& files)
{
    return writeList(files);
}

bool OutputStream::writeFileInfoMap(const FileInfoMap& folders)
{
    // Same order as readFileInfoMap: the folder count, then each name and its set, in map order.
    if (!writeNumber<quint32>(quint32(folders.size())))
        return false;
    for (const auto& folder : folders) {
        if (!writeStdString(folder.first) || !writeFileInfoSet(folder.second))
            return false;
    }
    return true;
}

bool OutputStream::writeAttributeTranslationTable(const AttributeTranslationTable& table)
{
    if (!writeNumber<quint32>(quint32(table.size())))
        return false;
    for (const auto& entry : table) {
        // Each entry is its key, then its string, as readAttributeTranslationTable expects.
        if (!writeNumber<quint32>(quint32(entry.first)) || !writeStdString(entry.second))
            return false;
    }
    return true;
}
