/*
 * Adds transfer actions to a popup menu and runs them on the queue entries passed in with
 * AddEntry. The owner creates the object for a menu, adds the selected entries, then tracks the
 * menu. The object deletes itself when its menu is destroyed, and drops each entry that is
 * destroyed first, so its targets hold only live entries. Deletions go through the application
 * pump instead of happening inside the handlers.
 */
#include "classic/views/transfermenu.h"

#include "classic/core/functor.h"
#include "classic/core/paths.h"
#include "classic/core/threadpump.h"
#include "classic/platform/files.h"
#include "classic/sharing/queuemanager.h"
#include "classic/sharing/searchmanager.h"
#include "classic/uikit/popupmenu.h"
#include "classic/views/messagealldialog.h"
#include "classic/views/searchresultsview.h"
#include "classic/views/viewhost.h"

#include <QDesktopServices>
#include <QUrl>

#include <algorithm>
#include <set>

// Empty unless set, in which case OpenFile calls it instead of the desktop handler.
std::function<void(const std::string &)> TransferFileMenuOptions::opener;

namespace {
// The delete runs later on the pump, outside the current handler. With no pump installed, the
// entry is not deleted.
void PostDelete(QueueEntry *entry)
{
    if (ThreadPump *pump = GetApplicationPump())
        pump->Post(new delete_call<QueueEntry>(entry));
}
} // namespace

TransferFileMenuOptions::TransferFileMenuOptions(CPopupMenu *menu, TransferDirection direction)
    : m_menu(menu), m_direction(direction)
{
    // A separator goes in only when items already precede these.
    if (menu->GetItemCount() > 0)
        menu->AddSeparator();
    using Handler = void (TransferFileMenuOptions::*)(int);
    // Each item's id is bound to its handler; the menu passes the chosen id as the int argument.
    auto add = [this, menu](const char *text, Handler handler) {
        menu->m_itemEvent.Connect(this, handler, menu->AddItem(text));
    };
    add("&Abort", &TransferFileMenuOptions::OnAbort);
    add("&Retry", &TransferFileMenuOptions::OnRetry);
    add("Clear &finished transfers", &TransferFileMenuOptions::OnClearFinished);
    add("Clear &aborted transfers", &TransferFileMenuOptions::OnClearAborted);
    add("Clear f&inished and aborted transfers", &TransferFileMenuOptions::OnClearFinishedAndAborted);
    if (direction == TD_DOWNLOAD) {
        menu->AddSeparator();
        add("Get &place in line", &TransferFileMenuOptions::OnPlaceInLine);
        add("&Search for Same File", &TransferFileMenuOptions::OnSearchSameFile);
        add("&Search for Same File in Same Folder", &TransferFileMenuOptions::OnSearchSameFolder);
        menu->AddSeparator();
        add("&Delete", &TransferFileMenuOptions::OnDelete);
        menu->AddSeparator();
        add("&Open File", &TransferFileMenuOptions::OnOpenFile);
    } else {
        add("&Delete", &TransferFileMenuOptions::OnDelete);
        menu->AddSeparator();
        add("&Open File", &TransferFileMenuOptions::OnOpenFile);
        menu->AddSeparator();
        add("&Message All Downloading Users", &TransferFileMenuOptions::OnMessageAll);
    }
    // Ties this object's lifetime to the menu: see OnMenuDestroyed.
    menu->m_destroyedEvent.Connect(this, &TransferFileMenuOptions::OnMenuDestroyed);
}

TransferFileMenuOptions::~TransferFileMenuOptions() = default;

void TransferFileMenuOptions::AddEntry(QueueEntry *entry)
{
    m_targets.push_back(entry);
    // Keeps m_targets free of entries destroyed while the menu is open.
    entry->EntryDestroyedEvent.Connect(this, &TransferFileMenuOptions::OnEntryDestroyed);
}

void TransferFileMenuOptions::OnEntryDestroyed(QueueEntry *entry)
{
    auto found = std::find(m_targets.begin(), m_targets.end(), entry);
    if (found != m_targets.end())
        m_targets.erase(found);
}

void TransferFileMenuOptions::OnMenuDestroyed(CPopupMenu *)
{
    // The object must have been made with new and must not be touched once the menu has been
    // destroyed.
    delete this;
}

void TransferFileMenuOptions::OnAbort(int)
{
    // Iterates a copy, because aborting can destroy an entry, and OnEntryDestroyed would then
    // erase from m_targets during the loop.
    const std::vector<QueueEntry *> targets = m_targets;
    for (QueueEntry *entry : targets) {
        if (entry->IsActive())
            entry->Abort();
    }
}

void TransferFileMenuOptions::OnRetry(int)
{
    const std::vector<QueueEntry *> targets = m_targets;
    for (QueueEntry *entry : targets)
        entry->Retry();
}

// Looks through the whole queue, not the targets. Only entries in this menu's direction count.
// "finished" picks QES_FINISHED and "aborted" picks QES_FAILED. Without a queue manager nothing
// happens.
void TransferFileMenuOptions::Clear(bool finished, bool aborted)
{
    QueueManager *queue = QueueManager::GetInstance();
    if (!queue)
        return;
    std::set<QueueEntry *> entries;
    queue->GetQueueEntries(entries);
    for (QueueEntry *entry : entries) {
        if (entry->GetDirection() != m_direction)
            continue;
        const QueueEntryState state = entry->GetState();
        if ((finished && state == QES_FINISHED) || (aborted && state == QES_FAILED))
            PostDelete(entry);
    }
}

void TransferFileMenuOptions::OnClearFinished(int)
{
    Clear(true, false);
}

void TransferFileMenuOptions::OnClearAborted(int)
{
    Clear(false, true);
}

void TransferFileMenuOptions::OnClearFinishedAndAborted(int)
{
    Clear(true, true);
}

void TransferFileMenuOptions::OnPlaceInLine(int)
{
    QueueManager *queue = QueueManager::GetInstance();
    if (!queue)
        return;
    for (QueueEntry *entry : m_targets) {
        // Only remotely queued downloads can ask for their place.
        if (entry->GetDirection() == TD_DOWNLOAD && entry->GetState() == QES_REMOTELY_QUEUED)
            queue->RequestPlaceInLine(entry);
    }
}

// Searches for the first target only. With inFolder it also passes the parent folder's own name as
// given by GetFileName, not its full path. An empty name or a missing search manager stops the
// search before any view opens.
void TransferFileMenuOptions::SearchSame(bool inFolder)
{
    if (m_targets.empty())
        return;
    QueueEntry *entry = m_targets.front();
    const std::string name = GetFileName(entry->GetFileName());
    if (name.empty())
        return;
    const std::string folder = inFolder ? GetFileName(GetParentFolder(entry->GetFileName())) : std::string();
    SearchManager *searches = SearchManager::GetInstance();
    if (!searches)
        return;
    // The returned token ties the new results view to this exact search for name, folder and size.
    const uint32_t token = searches->ExactSearch(name, folder, entry->GetSize(), 0);
    auto *view = new CSearchResultsView;
    ViewHost::Open(view);
    view->Initialize(name, token);
}

void TransferFileMenuOptions::OnSearchSameFile(int)
{
    SearchSame(false);
}

void TransferFileMenuOptions::OnSearchSameFolder(int)
{
    SearchSame(true);
}

void TransferFileMenuOptions::OnDelete(int)
{
    // PostDelete only posts, so the entries stay alive for the rest of this loop.
    for (QueueEntry *entry : m_targets)
        PostDelete(entry);
}

void TransferFileMenuOptions::OnOpenFile(int)
{
    // Uploads open the shared file itself. Downloads open their local copy, and only once
    // finished.
    for (QueueEntry *entry : m_targets) {
        if (m_direction == TD_UPLOAD)
            OpenFile(entry->GetFileName());
        else if (entry->GetState() == QES_FINISHED)
            OpenFile(entry->GetLocalPath());
    }
}

void TransferFileMenuOptions::OnMessageAll(int)
{
    // A new window each time, of its own (no parent); it goes when closed.
    (new CMessageAllDownloadingUsersDialog)->show();
}

void TransferFileMenuOptions::OpenFile(const std::string &path)
{
    // An empty path opens nothing. A set opener takes precedence over the desktop.
    if (path.empty())
        return;
    if (opener) {
        opener(path);
        return;
    }
    // The desktop's own handler, shown like any file the user opens.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(plat::ToNativePath(path))));
}
