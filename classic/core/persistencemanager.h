#pragma once

#include "classic/core/dumpable.h"
#include "classic/core/event.h"
#include "classic/core/stream.h"
#include "classic/core/weakref.h"

#include <map>
#include <set>
#include <string>

// Keeps one file per component in the data folder: key K is stored in
// "K.cfg" as exactly the bytes the component's WriteTo produces. Components
// register under their key; the application loads them all once at start-up
// and saves them all at exit; a component saves itself whenever a setting
// changes (SavePersistent). Nothing is saved before the start-up load.
//
// Saving writes "K~~~" first and renames it over "K.cfg", so an interrupted
// or failed save never leaves a torn file. Files are created readable and
// writable by the owner only: some hold the account password.
//
// A file that exists but cannot be read, or that the component's reader
// refuses, is reported through FileDamaged and left untouched; before the
// next save of that key replaces it, its bytes are kept as "K.cfg.bad" (and
// when even that copy cannot be made, the save is skipped).
class MemStream;

class PersistenceManager : public Weakable, public Dumpable {
public:
    explicit PersistenceManager(const std::string &folder);
    ~PersistenceManager() override;
    PersistenceManager(const PersistenceManager &) = delete;
    PersistenceManager &operator=(const PersistenceManager &) = delete;

    // The process-wide manager (the most recently constructed one still alive).
    static PersistenceManager *GetInstance();

    void Register(const std::string &key, Persistent *object);

    // Reads "K.cfg" into the object, whatever the loaded flag says. True when
    // there is no file, the file is empty, or it was handed to the object's
    // reader; false when it exists but cannot be opened or read in full.
    bool Load(const std::string &key, Persistent *object);
    // Writes the object's file; nothing before LoadAll has run.
    void Save(const std::string &key, Persistent *object);
    // Saves a registered object under its key; nothing for an unknown one.
    void Save(Persistent *object);
    // Save in two steps, for a large file written off the window thread:
    // PrepareSave runs the object's writer (false: nothing is to be
    // written), WriteSaved writes those bytes as the key's file. WriteSaved
    // reads nothing of the manager but its folder, so any thread may run
    // it while the manager lives; two writes of one key must not overlap.
    bool PrepareSave(const std::string &key, const Persistent *object, MemStream &bytes);
    bool WriteSaved(const std::string &key, const MemStream &bytes) const;
    // The write itself, by file names (for a thread that may outlive the
    // manager): the bytes go to the temporary file, are synced, and the
    // file is renamed over the key's file.
    static bool WriteFileAtomically(const std::string &tempPath, const std::string &filePath, const MemStream &bytes);

    void LoadAll();
    void SaveAll();

    std::string GetFolder() const { return m_folder; }
    bool IsLoaded() const { return m_loaded; }

    // Keys whose file could not be read or was refused by its reader and has
    // not been saved since.
    const std::set<std::string> &GetDamagedKeys() const { return m_damaged; }
    // Fired with the key when its file turns out unreadable or damaged.
    event1<std::string> &FileDamaged() { return m_fileDamaged; }

    std::string Dump() override;

    // The file names of a key (backslash paths).
    std::string GetFilePath(const std::string &key) const;
    std::string GetTempPath(const std::string &key) const;
    std::string GetBackupPath(const std::string &key) const;

private:
    void MarkDamaged(const std::string &key);
    bool KeepDamagedCopy(const std::string &key);

    std::map<std::string, Persistent *> m_persistenceMap;
    std::map<Persistent *, std::string> m_keyByObject;
    std::string m_folder;
    bool m_loaded = false;
    std::set<std::string> m_damaged;
    event1<std::string> m_fileDamaged;
};

// Saves the object through the process-wide manager (from setters).
void SavePersistent(Persistent *object);
