// DataSaver: writes the persistent part of the item store to the client data
// file and reads it back.
//
// Copies are dated: each save writes base/<version>/marlpine-client.dat.<ms>
// (milliseconds since 1970 UTC) and keeps the two previous copies beside it;
// a load reads the newest copy that can be read. The same layout serves the
// export and import of client data and the diagnostics dump.
//
// File layout (every number a signed 32-bit little-endian integer; a string is
// such a byte count and the bytes, no terminator; the version is not stored in
// the file but given by the folder it lies in or by the import path):
//   type count T, then T times: type name, [version 0 only: numbered flag
//   byte], item count N, N times (item id, item name [absent for a numbered
//   type in version 0]); then relation count R and R pairs of item ids.
// Ids number the written items from 1 in writing order; a pair holds the
// smaller id first and pairs come in ascending order.
#pragma once

#include "qtclient/store/itemkey.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <set>

class Type;
class QFile;

// Thrown by value by the field readers and writers; only DataSaver catches
// them and turns them into a false result.
class DataLoadFailure {};
class DataSaveFailure {};

class DataSaver : public QObject {
    Q_OBJECT
public:
    // The one data saver of the process (Instance()); dataVersion names the
    // folder of the copies (1).
    explicit DataSaver(int dataVersion, QObject* parent = nullptr);
    ~DataSaver() override;

    // The data saver made last and still alive, or null.
    static DataSaver* Instance();

    int DataVersion() const { return m_dataVersion; }

    // Every item of the type is saved. The type must exist in the current
    // store (else TypeNotFoundException*).
    void AddPersistentType(const ItemKey& typeName);
    // Items of typeName are saved when related to at least one item of
    // relatedTypeName (with that relation). Both types must exist.
    void AddPersistentRelation(const ItemKey& typeName, const ItemKey& relatedTypeName);
    bool IsPersistentType(const Type& type) const;

    // Reads the newest readable copy under base into the store and emits
    // dataLoaded; when no copy can be read, emits dataLoaded and then noData.
    // True when a copy was read.
    bool Load(const QString& base);
    // The copies the last Load tried and could not read, newest first. Saves
    // of this run never remove them.
    const QStringList& UnreadableCopies() const { return m_unreadableCopies; }
    // Collects the store's garbage, emits dataAboutToBeSaved, writes a new
    // dated copy under base, prunes old copies and emits dataSaved (and
    // saveFailed when no new copy could be written). Returns whether the new
    // copy was written.
    bool Save(const QString& base);
    // Writes the persistent items to one file (export); true when the whole
    // file was written. The file is created readable by the owner only.
    bool Write(const QString& path);
    // Reads one file of the given version into the store and emits
    // dataLoaded; false (and the store untouched) when it cannot be read.
    // Only persistent types are applied.
    bool Read(const QString& path, int version);
    // Whether the file is a whole client data file of that version, one this
    // client can read (not a later version), without touching the store.
    bool IsReadable(const QString& path, int version) const;
    // Writes every type, item and relation of the store (diagnostics), in the
    // layout of a version-1 copy; the account password is left out.
    bool DumpAll(const QString& path);

    // The clock that dates new copies, in milliseconds since 1970 UTC
    // (replaceable for tests).
    void SetClock(std::function<qint64()> msecsSinceEpoch);

    // The folder of the copies of a version: base + "/" + version, or base
    // itself for version 0.
    static QString CopyFolder(const QString& base, int version);
    // Name prefix of every copy.
    static const char* const kFileName;

signals:
    void dataLoaded();
    void noData();
    void dataAboutToBeSaved();
    void dataSaved();
    // A save wrote no new copy into that folder.
    void saveFailed(QString i_folder);

private:
    enum class Selection { Persistent, Everything };
    // Writes the store to an open file; throws DataSaveFailure.
    void WriteStore(QFile& file, Selection selection);
    bool WriteFile(const QString& path, Selection selection);
    QString NewCopyPath(const QString& folder);

    int m_dataVersion;
    std::set<Type*> m_persistentTypes;
    std::map<Type*, std::set<Type*>> m_persistentRelations;
    std::function<qint64()> m_clock;
    QStringList m_unreadableCopies;
};

// The platform's writable application data location (where the client data
// copies live).
QString ClientDataLocation();

// Saves the whole store into ClientDataLocation() unless the program is
// quitting (the global quitting flag) or no data saver exists.
void SaveClientData();
