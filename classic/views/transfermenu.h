#pragma once

// The transfer items of the transfers view's popup, acting on the entries
// selected when it opened: abort, retry, clear finished or aborted
// transfers of the list's direction, ask for a place in line, search for
// the same file, delete and open. Lives exactly as long as its popup.

#include "classic/core/weakref.h"
#include "classic/sharing/queueentry.h"

#include <functional>
#include <string>
#include <vector>

class CPopupMenu;

class TransferFileMenuOptions : public Weakable {
public:
    TransferFileMenuOptions(CPopupMenu *menu, TransferDirection direction);
    ~TransferFileMenuOptions() override;

    void AddEntry(QueueEntry *entry);
    const std::vector<QueueEntry *> &Targets() const { return m_targets; }

    void OnAbort(int);
    void OnRetry(int);
    void OnClearFinished(int);
    void OnClearAborted(int);
    void OnClearFinishedAndAborted(int);
    void OnPlaceInLine(int);
    void OnSearchSameFile(int);
    void OnSearchSameFolder(int);
    void OnDelete(int);
    void OnOpenFile(int);
    void OnMessageAll(int);
    void OnEntryDestroyed(QueueEntry *entry);
    void OnMenuDestroyed(CPopupMenu *menu);

    // Opens a local file with the desktop's handler for it, shown.
    static void OpenFile(const std::string &path);
    // The opener (replaceable in tests).
    static std::function<void(const std::string &)> opener;

private:
    void Clear(bool finished, bool aborted);
    void SearchSame(bool inFolder);

    CPopupMenu *m_menu;
    TransferDirection m_direction;
    std::vector<QueueEntry *> m_targets;
};
