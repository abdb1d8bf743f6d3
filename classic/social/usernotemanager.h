#pragma once

// Free-text notes on other users, one per user name, saved as "usernotes".
// Window thread only.

#include "classic/core/event.h"
#include "classic/core/stream.h"
#include "classic/core/weakref.h"

#include <map>
#include <string>

class UserNoteManager : public Weakable, public Persistent {
public:
    static constexpr const char *kPersistenceKey = "usernotes";

    // Registers "usernotes"; becomes the instance.
    UserNoteManager();
    ~UserNoteManager() override;
    UserNoteManager(const UserNoteManager &) = delete;
    UserNoteManager &operator=(const UserNoteManager &) = delete;

    // Keyed by user: (note).
    keyed_event1<std::string, std::string> NoteChanged;
    // (user, note), after NoteChanged.
    event2<std::string, std::string> AnyNoteChanged;

    // An empty note removes the user's entry. Saves in every case. A note
    // longer than the file can hold is cut to that length.
    void SetNote(const std::string &user, const std::string &note);
    std::string GetNote(const std::string &user) const;
    const std::map<std::string, std::string> &GetNotes() const { return m_notes; }

    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

    static UserNoteManager *GetInstance();

private:
    std::map<std::string, std::string> m_notes;
};
