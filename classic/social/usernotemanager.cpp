/*
 * Keeps one note per user name in a map. SetNote fires NoteChanged under the user's key and then
 * AnyNoteChanged only when the stored note really changes, and saves after every call.
 */
#include "classic/social/usernotemanager.h"

#include "classic/social/serverlink.h"

#include "classic/core/persistencemanager.h"

namespace {
UserNoteManager *g_theUserNoteManager = nullptr;
}

UserNoteManager::UserNoteManager()
{
    g_theUserNoteManager = this;
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Register(kPersistenceKey, this);
}

UserNoteManager::~UserNoteManager()
{
    if (g_theUserNoteManager == this)
        g_theUserNoteManager = nullptr;
}

UserNoteManager *UserNoteManager::GetInstance()
{
    return g_theUserNoteManager;
}

void UserNoteManager::SetNote(const std::string &user, const std::string &text)
{
    // Cut before comparing, so a long note whose first part equals the stored note counts as
    // unchanged.
    const std::string note = text.substr(0, social::kMaxWireLength);
    auto found = m_notes.find(user);
    // Clearing a user with no note fires nothing.
    if (note.empty()) {
        if (found != m_notes.end()) {
            m_notes.erase(found);
            NoteChanged.Fire(user, note);
            AnyNoteChanged.Fire(user, note);
        }
    } else if (found == m_notes.end() || found->second != note) {
        // Names the file could not hold again are not kept.
        if (user.size() <= social::kMaxWireLength &&
            (found != m_notes.end() || m_notes.size() < social::kMaxWireLength)) {
            m_notes[user] = note;
            NoteChanged.Fire(user, note);
            AnyNoteChanged.Fire(user, note);
        }
    }
    // Runs even when nothing changed or the name was refused.
    SavePersistent(this);
}

std::string UserNoteManager::GetNote(const std::string &user) const
{
    auto found = m_notes.find(user);
    return found == m_notes.end() ? std::string() : found->second;
}

bool UserNoteManager::ReadFrom(InputStream &in)
{
    m_notes.clear();
    uint32_t count = 0;
    if (!ReadValue(in, count) || count > social::kMaxWireLength)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        std::string user, note;
        if (!(in >> user) || !(in >> note))
            return false;
        // A user appearing twice in the file keeps the later note.
        m_notes[user] = note;
    }
    return true;
}

bool UserNoteManager::WriteTo(OutputStream &out) const
{
    // Count, then name and note pairs in the map's key order.
    if (!WriteValue(out, static_cast<uint32_t>(m_notes.size())))
        return false;
    for (const auto &entry : m_notes) {
        if (!(out << entry.first) || !(out << entry.second))
            return false;
    }
    return true;
}
