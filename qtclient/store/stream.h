// Byte stream interfaces and the field encoding shared by every message.
//
// Integers travel little-endian; a byte string is a u32 length and the bytes;
// a container is a u32 count and its elements. Readers refuse a length or a
// count above kStreamMaxCount, cut strings at their first NUL byte and never
// throw: every read and write reports success as a bool.
#pragma once

#include <QString>
#include <QtEndian>
#include <QtGlobal>

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

class FileInfo;
class UserStats;

// Largest string length or container count a reader accepts.
constexpr quint32 kStreamMaxCount = 0x20000;

// An IPv4 address and a port as the possible-parents list carries them.
struct TCPAddress {
    quint32 m_ip = 0;
    quint32 m_port = 0;
};

inline bool operator==(const TCPAddress& a, const TCPAddress& b)
{
    return a.m_ip == b.m_ip && a.m_port == b.m_port;
}

// A folder's files, ordered by name bytes and then by size.
using FileInfoSet = std::set<FileInfo>;
// Folder name (raw bytes) to the files directly in it.
using FileInfoMap = std::map<std::string, FileInfoSet>;
using FileInfoMapPtr = std::shared_ptr<FileInfoMap>;
// Attribute code to the attribute's name, as a sharer sends it with its files.
using AttributeTranslationTable = std::map<int, std::string>;

using UserAddressList = std::list<std::pair<QString, TCPAddress>>;
using StringPairList = std::list<std::pair<QString, QString>>;
using StringNumberList = std::list<std::pair<QString, quint32>>;

class InputStream {
public:
    virtual ~InputStream() = default;
    // Delivers exactly n bytes into destination, or returns false.
    virtual bool read(void* destination, int n) = 0;

    // Reads an integer of the type's width, little-endian on the wire.
    template <typename T>
    bool readNumber(T& value)
    {
        static_assert(std::is_integral<T>::value, "integers only");
        T raw;
        if (!read(&raw, int(sizeof raw)))
            return false;
        value = qFromLittleEndian(raw);
        return true;
    }
    // A flag byte: any non-zero value is true.
    bool readBool(bool& value);

    bool readStdString(std::string& value);
    bool readQString(QString& value);
    bool readStringList(std::list<QString>& values);
    bool readStringSet(std::set<QString>& values);
    bool readNumberList(std::list<quint32>& values);
    bool readUserStatsList(std::list<UserStats>& values);
    bool readUserAddressList(UserAddressList& values);
    bool readStringPairList(StringPairList& values);
    bool readStringNumberList(StringNumberList& values);
    bool readPair(std::pair<quint32, quint32>& value);
    bool readFileInfoList(std::list<FileInfo>& values);
    bool readFileInfoMap(FileInfoMap& values);
    bool readAttributeTranslationTable(AttributeTranslationTable& values);

protected:
    // Reads a container count, refusing one above the limit.
    bool readCount(quint32& count);

private:
    // A count, then that many elements, each read by readOne into a working
    // value and appended; one failing element fails the whole read.
    template <typename Container, typename ReadOne>
    bool readCountedList(Container& values, ReadOne readOne);
};

class OutputStream {
public:
    virtual ~OutputStream() = default;
    // Accepts exactly n bytes, or returns false.
    virtual bool write(const void* source, int n) = 0;

    template <typename T>
    bool writeNumber(T value)
    {
        static_assert(std::is_integral<T>::value, "integers only");
        const T raw = qToLittleEndian(value);
        return write(&raw, int(sizeof raw));
    }
    bool writeBool(bool value) { return writeNumber<quint8>(value ? 1 : 0); }

    // The whole byte string, embedded NUL bytes included.
    bool writeStdString(const std::string& value);
    // The UTF-8 form of the text, cut at its first NUL.
    bool writeQString(const QString& value);

    // u32 count, then each record's own write, in order.
    template <typename Container>
    bool writeList(const Container& records)
    {
        if (!writeNumber<quint32>(quint32(records.size())))
            return false;
        for (const auto& record : records) {
            if (!record.write(*this))
                return false;
        }
        return true;
    }

    bool writeFileInfoSet(const FileInfoSet& files);
    bool writeFileInfoMap(const FileInfoMap& folders);
    bool writeAttributeTranslationTable(const AttributeTranslationTable& table);
};

class Stream : public InputStream, public OutputStream {};

// Records that read or write themselves. They are values, never deleted
// through these bases, hence the protected non-virtual destructors.
class StreamReadable {
public:
    virtual bool read(InputStream& stream) = 0;

protected:
    StreamReadable() = default;
    StreamReadable(const StreamReadable&) = default;
    StreamReadable& operator=(const StreamReadable&) = default;
    ~StreamReadable() = default;
};

class StreamWritable {
public:
    virtual bool write(OutputStream& stream) const = 0;

protected:
    StreamWritable() = default;
    StreamWritable(const StreamWritable&) = default;
    StreamWritable& operator=(const StreamWritable&) = default;
    ~StreamWritable() = default;
};

class Persistent : public StreamReadable, public StreamWritable {
protected:
    Persistent() = default;
    Persistent(const Persistent&) = default;
    Persistent& operator=(const Persistent&) = default;
    ~Persistent() = default;
};
