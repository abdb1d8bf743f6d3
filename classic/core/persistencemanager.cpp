/*
 * Stores each registered component's bytes in its own file under the folder and reads them back.
 * Load reads a whole file and hands it to the component's reader, marking the key damaged when the
 * read or the reader fails. Save runs the writer, copies a damaged file aside first, then writes a
 * temporary file, syncs it and renames it over the key's file. LoadAll sets the loaded flag that
 * gates every save, and SavePersistent reaches the newest manager through a global pointer.
 */
#include "classic/core/persistencemanager.h"

#include "classic/core/file.h"
#include "classic/core/memstream.h"
#include "classic/core/paths.h"
#include "classic/platform/files.h"

#include <cstdint>
#include <vector>

namespace {

PersistenceManager *g_thePersistenceManager = nullptr;

// How often LoadAll reads a key whose file cannot be read before it goes on
// with the object at its defaults.
constexpr int kLoadAttempts = 2;

// opened tells an unopenable file from a failed read; sizes of UINT32_MAX or more are refused
// because Read takes an unsigned count.
bool ReadWholeFile(const std::string &path, std::vector<unsigned char> &bytes, bool &opened)
{
    File file;
    opened = file.Open(path, true, false);
    if (!opened)
        return false;
    const uint64_t size = file.GetSize();
    if (size >= UINT32_MAX)
        return false;
    bytes.resize(static_cast<size_t>(size));
    // An empty file succeeds without calling Read.
    return size == 0 || file.Read(bytes.data(), static_cast<unsigned>(size));
}

bool WriteWholeFile(const std::string &path, const unsigned char *data, unsigned size)
{
    File file;
    if (!file.Create(path, true, true))
        return false;
    // ok is false if either the write or the sync fails; the file is closed either way.
    const bool ok = file.Write(data, size) && file.Sync();
    file.Close();
    return ok;
}

} // namespace

PersistenceManager::PersistenceManager(const std::string &folder) : m_folder(folder)
{
    g_thePersistenceManager = this;
}

PersistenceManager::~PersistenceManager()
{
    if (g_thePersistenceManager == this)
        g_thePersistenceManager = nullptr;
}

PersistenceManager *PersistenceManager::GetInstance()
{
    return g_thePersistenceManager;
}

std::string PersistenceManager::GetFilePath(const std::string &key) const
{
    std::string path = m_folder;
    // A backslash is added only when the folder is non-empty and lacks a separator: folder
    // "C:\data", key "prefs" gives "C:\data\prefs.cfg".
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    return path + key + ".cfg";
}

std::string PersistenceManager::GetTempPath(const std::string &key) const
{
    std::string path = GetFilePath(key);
    // For key prefs, "...\prefs.cfg" becomes "...\prefs~~~".
    path.resize(path.size() - 4); // ".cfg"
    return path + "~~~";
}

std::string PersistenceManager::GetBackupPath(const std::string &key) const
{
    return GetFilePath(key) + ".bad";
}

void PersistenceManager::Register(const std::string &key, Persistent *object)
{
    m_persistenceMap[key] = object;
    // The reverse map lets Save(object) find the key without a search.
    m_keyByObject[object] = key;
}

bool PersistenceManager::Load(const std::string &key, Persistent *object)
{
    const std::string path = GetFilePath(key);
    // A missing file is not damage: the object keeps its state and the load counts as done.
    if (!FileExists(path))
        return true;
    std::vector<unsigned char> bytes;
    bool opened = false;
    // Returning false lets LoadAll read once more.
    if (!ReadWholeFile(path, bytes, opened)) {
        MarkDamaged(key);
        return false;
    }
    // An empty file clears an earlier damage mark without calling the reader.
    if (bytes.empty()) {
        m_damaged.erase(key);
        return true;
    }
    MemStream stream(bytes.data(), static_cast<unsigned>(bytes.size()));
    // A refusal by the reader still returns true, so LoadAll does not read the file again.
    if (object->ReadFrom(stream))
        m_damaged.erase(key);
    else
        MarkDamaged(key);
    return true;
}

void PersistenceManager::MarkDamaged(const std::string &key)
{
    // FileDamaged fires only when the key enters the set, so a retried read reports once.
    const bool known = m_damaged.count(key) != 0;
    m_damaged.insert(key);
    if (!known)
        m_fileDamaged.Fire(key);
}

bool PersistenceManager::KeepDamagedCopy(const std::string &key)
{
    const std::string path = GetFilePath(key);
    if (!FileExists(path))
        return true;
    std::vector<unsigned char> bytes;
    bool opened = false;
    // A failed read makes PrepareSave skip the save, leaving the damaged file in place.
    if (!ReadWholeFile(path, bytes, opened))
        return false;
    return WriteWholeFile(GetBackupPath(key), bytes.data(), static_cast<unsigned>(bytes.size()));
}

void PersistenceManager::Save(const std::string &key, Persistent *object)
{
    MemStream stream;
    if (PrepareSave(key, object, stream))
        WriteSaved(key, stream);
}

bool PersistenceManager::PrepareSave(const std::string &key, const Persistent *object, MemStream &stream)
{
    if (!m_loaded)
        return false;
    if (!object->WriteTo(stream))
        return false; // a failed writer must not replace a good file
    // The mark is cleared only after the copy exists, so the copy is made once per damage.
    if (m_damaged.count(key)) {
        if (!KeepDamagedCopy(key))
            return false;
        m_damaged.erase(key);
    }
    return true;
}

bool PersistenceManager::WriteSaved(const std::string &key, const MemStream &stream) const
{
    return WriteFileAtomically(GetTempPath(key), GetFilePath(key), stream);
}

bool PersistenceManager::WriteFileAtomically(const std::string &temp, const std::string &path, const MemStream &stream)
{
    // A failed write removes the partial temp file; the key's file is untouched.
    if (!WriteWholeFile(temp, stream.GetData(), stream.GetSize())) {
        plat::RemoveFile(temp);
        return false;
    }
    // On failure the new contents stay in the temporary file; the next save
    // of the key overwrites it.
    return plat::RenameFile(temp, path);
}

void PersistenceManager::Save(Persistent *object)
{
    auto found = m_keyByObject.find(object);
    if (found != m_keyByObject.end())
        Save(found->second, object);
}

void PersistenceManager::LoadAll()
{
    // With nothing registered the loaded flag stays false, so every later save does nothing.
    if (m_persistenceMap.empty())
        return;
    for (auto &entry : m_persistenceMap) {
        for (int attempt = 0; attempt < kLoadAttempts; ++attempt) {
            if (Load(entry.first, entry.second))
                break;
        }
    }
    // Set once every key has been tried, whatever each load returned.
    m_loaded = true;
}

void PersistenceManager::SaveAll()
{
    if (!m_loaded)
        return;
    for (auto &entry : m_persistenceMap)
        Save(entry.first, entry.second);
}

std::string PersistenceManager::Dump()
{
    return "PersistenceManager:\n\nm_persistenceMap.size () = " + std::to_string(m_persistenceMap.size()) + "\n";
}

void SavePersistent(Persistent *object)
{
    // With no live manager the call does nothing.
    if (g_thePersistenceManager)
        g_thePersistenceManager->Save(object);
}
