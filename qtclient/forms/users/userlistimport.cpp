/*
 * Reads the whole name list into a set, closing the file before the store is touched, so a
 * malformed file changes nothing. Then, under one BulkAdd, each decoded, non-empty name not yet on
 * the list gets a new user-list entry.
 */
#include "qtclient/forms/users/userlistimport.h"

#include "qtclient/forms/users/userlistform.h"

#include "qtclient/store/datastore.h"
#include "qtclient/store/decodetext.h"
#include "qtclient/store/item.h"
#include "qtclient/store/qfilestreamer.h"
#include "qtclient/store/type.h"

#include <QByteArray>
#include <QFile>

#include <set>
#include <string>

bool ImportUserList(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    std::set<std::string> names;
    {
        QFileStreamer in(&file);
        quint32 count = 0;
        // A count over the limit fails at once, before any name is read, so a bad count cannot
        // drive the loop through billions of reads.
        if (!in.readNumber(count) || count > kMaxImportedUsers)
            return false;
        for (quint32 i = 0; i < count; ++i) {
            quint32 length = 0;
            if (!in.readNumber(length) || length > kMaxImportedNameLength)
                return false;
            std::string name(length, '\0');
            if (length > 0 && !in.read(&name[0], int(length)))
                return false;
            // Bytes from the first NUL on are dropped; a name of only NULs becomes empty and is
            // skipped below.
            const std::string::size_type nul = name.find('\0');
            if (nul != std::string::npos)
                name.resize(nul);
            // The set keeps one copy of a name listed twice and orders names bytewise.
            names.insert(name);
        }
    }
    file.close();

    DataStore& store = DataStore::Instance();
    Type& users = store.GetType("user");
    Type& entries = store.GetType("in_user_list");
    // Thousands of names: the user list takes them in and sorts once.
    const UserListForm::BulkAdd bulk;
    for (const std::string& bytes : names) {
        const QString name = DecodeText(bytes);
        if (name.isEmpty())
            continue;
        const Item user = users.GetItem(ItemKey::FromQString(name));
        // A member keeps his entry, and with it his groups.
        if (user.Has("in_user_list"))
            continue;
        user.Relate(entries.NewItem());
    }
    return true;
}
