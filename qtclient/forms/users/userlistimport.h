// Takes over the user list the classic client keeps in its file
// "hotlist.cfg": a u32 count, then that many names, each a u32 byte length
// and the bytes (integers little-endian).
#pragma once

#include <QString>

// Limits of the file's count and of one name's length.
constexpr quint32 kMaxImportedUsers = 0x20000;
constexpr quint32 kMaxImportedNameLength = 0x20000;

// Reads the whole file first and changes the store only when it is well
// formed (all or nothing). Names are decoded from the classic client's code
// page, so a name the server reports is the same user; users already on the
// list keep their entry and its groups; empty names are skipped. True when
// the file was read to the end of its last name.
bool ImportUserList(const QString& path);
