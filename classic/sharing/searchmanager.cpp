/*
 * Sends this user's searches to the server, keeps their history, and tallies and decodes the
 * replies peers send back. The constructor checks the five required services, makes this object
 * the one GetInstance returns, connects its handlers to whichever peer, distributed, server and
 * share sources exist, and schedules two repeating checks. Each outgoing search first takes a
 * token through TakeToken, which starts a fresh Tally in m_resultsDelivered. OnSearchReply then
 * charges delivered files against that tally up to kMaxResultsPerSearch, and ForgetEndedSearches
 * drops the tallies whose token nothing follows any more. ReadFrom and WriteTo persist the
 * history, the through-server flag and the next token, in that order.
 */
#include "classic/sharing/searchmanager.h"

#include "classic/sharing/fileattributemanager.h"

#include "classic/core/functor.h"
#include "classic/core/persistencemanager.h"
#include "classic/core/required.h"
#include "classic/core/servermessenger.h"
#include "classic/core/threadpump.h"
#include "classic/network/distributionmanager.h"
#include "classic/network/loginmanager.h"
#include "classic/network/peerconnector.h"
#include "classic/network/peerproxy.h"
#include "classic/network/userstatusmanager.h"

namespace {
// The object GetInstance hands out. Each constructor overwrites it, and only the destructor of the
// object it points to clears it.
SearchManager *g_theSearchManager = nullptr;
}

SearchManager::SearchManager(Services services) : m_services(std::move(services))
{
    // All five services are checked before the instance is published or any handler is connected.
    RequireCollaborator(bool(m_services.userList), "SearchManager", "user list");
    RequireCollaborator(bool(m_services.isInRoom), "SearchManager", "room test");
    RequireCollaborator(bool(m_services.hasFreeUploadSlot), "SearchManager", "free-slot test");
    RequireCollaborator(bool(m_services.queuedUploadCount), "SearchManager", "queued-upload count");
    RequireCollaborator(bool(m_services.uploadCount), "SearchManager", "upload count");
    g_theSearchManager = this;
    if (PeerProxy *proxy = PeerProxy::GetInstance()) {
        proxy->MessageReceived.Connect(this, &SearchManager::OnPeerSearchRequest, PM_FILE_SEARCH_REQUEST);
        proxy->MessageReceived.Connect(this, &SearchManager::OnSearchReply, PM_FILE_SEARCH_RESULT);
    }
    if (DistributionManager *distribution = DistributionManager::GetInstance())
        distribution->DistributedMessageReceived.Connect(this, &SearchManager::OnDistributedSearchRequest,
                                                         kDistributedSearchCode);
    if (ServerMessenger *messenger = ServerMessenger::GetInstance())
        messenger->MessageReceived.Connect(this, &SearchManager::OnServerSearchRequest, SM_FILE_SEARCH);
    if (FileSharingManager *shares = FileSharingManager::GetInstance()) {
        shares->IndexingFinished.Connect(this, &SearchManager::OnIndexingFinished);
        shares->FolderRemoved.Connect(this, &SearchManager::OnFolderRemoved);
        // The word index is built here only when a share index exists.
        RebuildWordIndex();
    }
    if (PersistenceManager *persistence = PersistenceManager::GetInstance())
        persistence->Register("search", this);
    if (ThreadPump *pump = GetApplicationPump()) {
        // Both checks repeat (the trailing true), every kWaitingCheckMs and every
        // kEndedSearchCheckMs.
        pump->Schedule(new member_call0<SearchManager>(this, &SearchManager::AnswerWaitingSearches), kWaitingCheckMs,
                       true);
        pump->Schedule(new member_call0<SearchManager>(this, &SearchManager::ForgetEndedSearches), kEndedSearchCheckMs,
                       true);
    }
}

SearchManager::~SearchManager()
{
    // The pointer is cleared only if it still names this object, so destroying an older instance
    // leaves a newer one reachable.
    if (g_theSearchManager == this)
        g_theSearchManager = nullptr;
}

SearchManager *SearchManager::GetInstance()
{
    return g_theSearchManager;
}

uint32_t SearchManager::TakeToken(uint32_t token)
{
    // With m_nextSearchToken at 7, TakeToken(0) returns 7 and leaves the counter at 8. A
    // caller-given token leaves the counter unchanged.
    if (token == 0)
        token = m_nextSearchToken++;
    // A token used again starts its count again.
    m_resultsDelivered[token] = Tally();
    return token;
}

bool SearchManager::IsRunningSearch(uint32_t token) const
{
    // A tally alone is not enough: once nothing follows the token's results, the search reads as
    // ended, and GetResultsDelivered gives 0 before ForgetEndedSearches removes the entry.
    return m_resultsDelivered.count(token) != 0 && SearchResults.HasLiveSubscriber(token);
}

void SearchManager::ForgetEndedSearches()
{
    // The loop advances either with ++it or with the iterator erase returns, so removing entries
    // never skips or invalidates one.
    for (auto it = m_resultsDelivered.begin(); it != m_resultsDelivered.end();) {
        if (SearchResults.HasLiveSubscriber(it->first)) {
            ++it;
            continue;
        }
        // Followers that are gone leave nothing behind either.
        if (!SearchResults.IsFiring())
            SearchResults.DisconnectKey(it->first);
        it = m_resultsDelivered.erase(it);
    }
}

void SearchManager::SendToServer(uint32_t code, const MemStream &body)
{
    // Without a messenger the body is dropped, yet the search methods still return their token.
    if (ServerMessenger *messenger = ServerMessenger::GetInstance())
        messenger->Send(code, body);
}

std::string SearchManager::OwnUserName() const
{
    LoginManager *login = LoginManager::GetInstance();
    return login ? login->GetUserName() : std::string();
}

// The body is the token followed by the term, and the token is returned whether or not anything
// was sent.
uint32_t SearchManager::Search(const std::string &term, uint32_t token)
{
    token = TakeToken(token);
    AddToSearchHistory(term);
    MemStream body;
    WriteValue(body, token);
    body << term;
    SendToServer(SM_FILE_SEARCH, body);
    return token;
}

// Same body as Search; only the message code differs.
uint32_t SearchManager::WishSearch(const std::string &term, uint32_t token)
{
    token = TakeToken(token);
    AddToSearchHistory(term);
    MemStream body;
    WriteValue(body, token);
    body << term;
    SendToServer(SM_LOW_PRIORITY_FILE_SEARCH, body);
    return token;
}

uint32_t SearchManager::ExactSearch(const std::string &fileName, const std::string &folderName, uint64_t size,
                                    uint32_t reserved)
{
    // Always a fresh token, and unlike the other searches nothing is added to the history.
    const uint32_t token = TakeToken(0);
    PeerConnector *connector = PeerConnector::GetInstance();
    MemStream body;
    WriteValue(body, token);
    body << fileName;
    body << folderName;
    WriteValue(body, size);
    WriteValue(body, reserved);
    // The byte is 1 only when a connector exists and reports being firewalled; with no connector
    // it is 0.
    WriteValue(body, static_cast<uint8_t>(connector && connector->IsFirewalled() ? 1 : 0));
    SendToServer(SM_EXACT_FILE_SEARCH, body);
    return token;
}

uint32_t SearchManager::SearchUserList(const std::string &term)
{
    const uint32_t token = TakeToken(0);
    UserStatusManager *statuses = UserStatusManager::GetInstance();
    // One message goes to each listed user whose status is not 0, with the user name before the
    // token. With no status manager nothing is sent, but the token is still taken and the term is
    // still recorded.
    if (m_services.userList && statuses) {
        for (const std::string &user : m_services.userList()) {
            if (statuses->GetUserStatus(user) == 0)
                continue;
            MemStream body;
            body << user;
            WriteValue(body, token);
            body << term;
            SendToServer(SM_SEARCH_USER_FILES, body);
        }
    }
    AddToSearchHistory(term);
    return token;
}

uint32_t SearchManager::SearchRooms(const std::string &room, const std::string &term)
{
    // The room is checked before TakeToken, so a room that is not joined uses up no token and adds
    // no history.
    if (!m_services.isInRoom || !m_services.isInRoom(room))
        return 0;
    const uint32_t token = TakeToken(0);
    MemStream body;
    body << room;
    WriteValue(body, token);
    body << term;
    SendToServer(SM_SEARCH_ROOM, body);
    AddToSearchHistory(term);
    return token;
}

void SearchManager::AddToSearchHistory(const std::string &term)
{
    // Newest first, and duplicates are kept: with the limit at 20, the 21st term pushes out the
    // oldest.
    m_searchHistory.push_front(term);
    if (m_searchHistory.size() > m_maxSearchHistory)
        m_searchHistory.pop_back();
}

uint32_t SearchManager::GetResultsDelivered(uint32_t token) const
{
    if (!IsRunningSearch(token))
        return 0;
    // at() is reached only after IsRunningSearch has confirmed that the entry exists.
    return m_resultsDelivered.at(token).delivered;
}

bool SearchManager::HasAnswered(uint32_t token, const std::string &user) const
{
    auto tally = m_resultsDelivered.find(token);
    return tally != m_resultsDelivered.end() && tally->second.answered.count(user) != 0;
}

uint32_t SearchManager::ResultsRoom(uint32_t token) const
{
    const uint32_t delivered = GetResultsDelivered(token);
    // With 9,990 files delivered the room is 10; at 10,000 or more it is 0.
    return delivered >= kMaxResultsPerSearch ? 0 : kMaxResultsPerSearch - delivered;
}

void SearchManager::OnSearchReply(std::string user, MemStream &body)
{
    // A popular search is answered by hundreds of users with thousands of
    // files each. The token comes right after the replier's name: once the
    // search has all the results it takes, a reply costs the inflation of
    // its head, not of its body, and none of its records are decoded.
    CompactStream(body);
    // If the head inflates but its name or token cannot be read, the reply falls through to the
    // full decode. If the head does not inflate at all, the reply is dropped.
    if (body.GetSize() != 0) {
        MemStream head;
        if (!InflateHead(body, kReplyHeadBytes, head))
            return;
        std::string replier;
        uint32_t token = 0;
        if ((head >> replier) && ReadValue(head, token) && (ResultsRoom(token) == 0 || HasAnswered(token, user)))
            return;
    }
    // The whole body is inflated, and the name and token are read again from its start.
    if (!DecompressStream(body))
        return;
    std::string replier;
    uint32_t token = 0, count = 0;
    if (!(body >> replier) || !ReadValue(body, token) || !ReadValue(body, count))
        return;
    const uint32_t room = ResultsRoom(token);
    // This check is repeated here because the head check may have been skipped (empty body) or may
    // have failed to parse.
    if (room == 0 || HasAnswered(token, user))
        return;
    // Records of nothing repeat the record before them: the list may not
    // grow beyond what the reply's bytes can pay for. The records past the
    // search's room are read (the reply's trailing fields follow them) but
    // not kept.
    std::list<FileInfo> files;
    if (!ReadFileList(body, count, files, room))
        return;
    uint8_t slotByte = 0;
    bool freeSlot = false;
    // The slot byte is optional. When it is missing, a free slot is assumed only if a status
    // manager reports no downloads queued from this user.
    if (ReadValue(body, slotByte)) {
        freeSlot = slotByte != 0;
    } else {
        UserStatusManager *statuses = UserStatusManager::GetInstance();
        freeSlot = statuses && statuses->GetQueuedDownloads(user) == 0;
    }
    uint32_t speed = 0, queue = 0;
    // Speed and queue stay 0 when their fields are missing.
    ReadValue(body, speed);
    ReadValue(body, queue);
    AttributeTranslationTable table;
    body >> table;
    if (FileAttributeManager *registry = FileAttributeManager::GetInstance()) {
        for (FileInfo &file : files)
            registry->TranslateAttributes(file.name, &file.attributes, &table);
    }
    // Only a reply with files is counted, so an empty reply neither uses room nor marks its user
    // as answered.
    if (!files.empty()) {
        auto tally = m_resultsDelivered.find(token);
        if (tally != m_resultsDelivered.end()) {
            // A tally whose followers have gone is erased here rather than counted.
            if (IsRunningSearch(token)) {
                tally->second.delivered += static_cast<uint32_t>(files.size());
                tally->second.answered.insert(user);
            } else {
                m_resultsDelivered.erase(tally); // the search has ended
            }
        }
    }
    // The event fires even for an empty list or an ended search; only the followers of this token
    // receive it.
    SearchResults.Fire(token, token, user, files, freeSlot, static_cast<int>(speed), static_cast<int>(queue));
}

bool SearchManager::ReadFrom(InputStream &in)
{
    std::list<std::string> history;
    // The history is required, while the flag and the next token are optional. A stream that ends
    // after the history leaves both at their current values.
    if (!(in >> history))
        return false;
    m_searchHistory = history;
    uint8_t flag = 0;
    if (ReadValue(in, flag))
        m_searchThroughServer = flag != 0;
    uint32_t next = 1;
    if (ReadValue(in, next))
        m_nextSearchToken = next;
    return true;
}

bool SearchManager::WriteTo(OutputStream &out) const
{
    // The fields are written in the order ReadFrom reads them.
    return (out << m_searchHistory) && WriteValue(out, static_cast<uint8_t>(m_searchThroughServer ? 1 : 0)) &&
           WriteValue(out, m_nextSearchToken);
}
