// PeerPayload: the compressed part of shared-file lists, folder contents and
// search results, expanded and read within fixed limits.
//
// A peer chooses every byte of these messages, and both zlib and the
// record encoding can make a few bytes stand for very many: a small deflate
// stream can expand a thousandfold, and a FileInfo record of code 0 repeats
// the previous record without carrying its bytes. So the expansion has a hard
// output cap (checked before any output is kept), and the reader charges
// every record it materialises, repeated or not, against one budget for the
// whole message.
#pragma once

#include "qtclient/store/fileinfo.h"
#include "qtclient/store/memstream.h"
#include "qtclient/store/stream.h"

#include <QtGlobal>

#include <list>

class PeerPayload {
public:
    // Largest expanded payload accepted.
    static constexpr int kMaxExpandedBytes = 128 * 1024 * 1024;
    // What the records of one message may occupy once read (each record
    // counted at its in-memory size), and how many records it may hold.
    static constexpr quint64 kMaxRecordBytes = quint64(512) * 1024 * 1024;
    static constexpr quint64 kMaxRecords = quint64(1) << 22;
    // What records repeated by code 0 may add up to in one message: they
    // cost the sender nothing, so they get a much smaller share.
    static constexpr quint64 kMaxRepeatedBytes = quint64(32) * 1024 * 1024;

    struct Limits {
        quint64 recordBytes = kMaxRecordBytes;
        quint64 records = kMaxRecords;
        quint64 repeatedBytes = kMaxRepeatedBytes;
    };

    // Expands one zlib stream (RFC 1950) into the empty stream. False, with
    // the stream left empty, when the data is corrupt, ends before the zlib
    // stream does, or would expand beyond the cap; in that last case nothing
    // beyond a small scratch buffer is allocated. Bytes after the end of the
    // zlib stream are ignored.
    static bool Expand(const char* data, int size, MemStream& payload, int cap = kMaxExpandedBytes);

    explicit PeerPayload(MemStream& stream);
    PeerPayload(MemStream& stream, const Limits& limits);

    MemStream& Stream() { return m_stream; }

    // The record readers of the stream layer with the message's budget:
    // the same layouts, counts and failure points (records read completely
    // before a failure stay in a list; a map keeps the folders read
    // completely), and a failure as soon as the budget runs out.
    bool ReadFileInfoList(std::list<FileInfo>& values);
    bool ReadFileInfoMap(FileInfoMap& values);
    bool ReadAttributeTranslationTable(AttributeTranslationTable& values);

    // Whether a read failed because the budget ran out.
    bool OverBudget() const { return m_overBudget; }
    quint64 RecordsCharged() const { return m_records; }
    quint64 BytesCharged() const { return m_bytes; }

private:
    // Reads one record into the working record; a code-0 record keeps it.
    bool ReadRecord(FileInfo& working);
    bool Charge(quint64 bytes, bool repeated);
    bool ReadSet(quint32 count, FileInfoSet& files);

    MemStream& m_stream;
    Limits m_limits;
    quint64 m_records = 0;
    quint64 m_bytes = 0;
    quint64 m_repeatedBytes = 0;
    bool m_overBudget = false;
};
