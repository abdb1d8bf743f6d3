#pragma once

// The records in which shared files are held, ordered, stored and
// exchanged, and the compression of the message bodies that carry them.

#include "classic/core/functor.h"
#include "classic/core/memstream.h"
#include "classic/core/stream.h"
#include "classic/core/weakref.h"
#include "classic/sharing/attributemap.h"

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

class FileInfo : public Persistent, public Chartable {
public:
    FileInfo() = default;
    FileInfo(std::string name, int64_t size) : name(std::move(name)), size(size) {}
    FileInfo(const FileInfo &) = default;
    FileInfo &operator=(const FileInfo &) = default;
    virtual ~FileInfo() = default;

    // Code byte 1, name, u64 size, attributes.
    bool WriteTo(OutputStream &out) const override;
    // A code byte of 0 is a record of nothing: true, the record unchanged.
    bool ReadFrom(InputStream &in) override;

    // Equal names: the smaller size first; otherwise unsigned bytes over the
    // shorter length, the shorter name first on a tie. Attributes play no
    // part, so a set holds one record per (name, size).
    bool operator<(const FileInfo &other) const;
    bool operator==(const FileInfo &other) const { return name == other.name && size == other.size; }

    std::string name;
    int64_t size = 0;
    // Not part of the order: the share index sets the attributes of a
    // record that already sits in a file set.
    mutable AttributeMap attributes;
};

using FileSet = std::set<FileInfo>;

// One record into `record`. A record of nothing (its code byte 0 alone)
// leaves `record` as it was, so that it repeats the record read before it,
// and sets `repeated`.
bool ReadFileRecord(InputStream &in, FileInfo &record, bool &repeated);
// The bytes a record holds (name and attribute pairs; at least 1):
// what a repeat of it costs.
int64_t RecordBytes(const FileInfo &record);
// Appends `count` records to the list, each as read into one scratch record
// (so a record of nothing repeats the one before it, or is an empty record
// when it comes first). A repeat costs the bytes of the record it copies,
// and all repeats together may cost no more than the bytes left in the
// input when the list begins (and 64 KiB): a body of a few bytes cannot
// make a list of large records. False on a count the bytes cannot hold (or above
// 0x20000), a failed record, or repeats beyond that bound; the list then
// holds what was read. Records past the first `keep` are read and checked
// alike but not appended.
bool ReadFileList(InputStream &in, uint32_t count, std::list<FileInfo> &files, uint32_t keep = UINT32_MAX);

// u32 count and the records in set order.
bool WriteFileSet(OutputStream &out, const FileSet &files);
// Empties the set; a count above 0x20000, or above what the bytes present
// can hold, fails before any record is read; a failed record fails and
// keeps the records read before it. A record of nothing repeats the one
// before it (an empty record for the first).
bool ReadFileSet(InputStream &in, FileSet &files);

class SharedFolderInfo : public Persistent {
public:
    SharedFolderInfo() = default;
    SharedFolderInfo(const SharedFolderInfo &) = default;
    SharedFolderInfo &operator=(const SharedFolderInfo &) = default;
    virtual ~SharedFolderInfo() = default;

    bool WriteTo(OutputStream &out) const override;
    bool ReadFrom(InputStream &in) override;

    FileSet files;
    int32_t access = 0; // 0 everyone, 1 user list only
};

// Files by the normalized full path: the share index's attribute cache.
class FileInfoMap : public Weakable, public Persistent, public std::map<std::string, FileInfo> {
public:
    FileInfoMap() = default;
    FileInfoMap(const FileInfoMap &other) : Weakable(), Persistent(), std::map<std::string, FileInfo>(other) {}
    FileInfoMap &operator=(const FileInfoMap &other)
    {
        std::map<std::string, FileInfo>::operator=(other);
        return *this;
    }
    ~FileInfoMap() override = default;

    bool WriteTo(OutputStream &out) const override;
    bool ReadFrom(InputStream &in) override;
};

// Folder path -> its files, folders ordered without regard to case: what
// shared-file lists and folder-contents replies carry.
using FolderListing = std::map<std::string, FileSet, CaseInsensitiveLess>;

bool WriteFolderListing(OutputStream &out, const FolderListing &listing);
// Any failure fails the whole read.
bool ReadFolderListing(InputStream &in, FolderListing &listing);

// Drops the bytes already read: the unread ones move to the front.
void CompactStream(MemStream &stream);
// Compacts, then replaces the contents by their zlib stream at level 9;
// an empty stream stays empty. False, stream unchanged, on a zlib error.
bool CompressStream(MemStream &stream);
// Received bodies never inflate beyond this; a larger or truncated body
// counts as undecodable.
constexpr uint64_t kMaxDecompressedSize = 64u * 1024 * 1024;
// Compacts, then replaces the contents by the inflated bytes read from
// position 0; an empty stream stays empty. False, stream unchanged, when
// the body is not one complete zlib stream within the output cap.
bool DecompressStream(MemStream &stream, uint64_t maxSize = kMaxDecompressedSize);
// The first `count` bytes that the unread bytes of the stream inflate to
// (fewer when the body inflates to fewer), without inflating the rest: what
// a reader needs to decide whether the body is worth inflating at all. The
// stream is left as it is. False when those bytes cannot be had: not a zlib
// stream, or one cut short before them.
bool InflateHead(const MemStream &stream, unsigned count, MemStream &head);
