// The answering side of the search manager: admission of the three roads a
// search arrives on, the word index of the shares and the reply.
#include "classic/sharing/searchmanager.h"

#include "classic/sharing/stringattributetranslator.h"
#include "classic/sharing/stringsearcher.h"

#include "classic/core/functor.h"
#include "classic/core/threadpump.h"
#include "classic/network/distributionmanager.h"
#include "classic/network/peerproxy.h"
#include "classic/network/userstatusmanager.h"

#include "classic/platform/tick.h"

#include <algorithm>
#include <iterator>

namespace {

bool IsAnswerWordByte(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

char FoldForAnswer(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

void SearchManager::OnPeerSearchRequest(std::string user, MemStream &body)
{
    uint32_t token = 0;
    std::string term;
    if (!ReadValue(body, token) || !(body >> term))
        return;
    AnswerSearch(user, token, term);
}

void SearchManager::OnServerSearchRequest(MemStream &body)
{
    std::string user, term;
    uint32_t token = 0;
    if (!(body >> user) || !ReadValue(body, token) || !(body >> term))
        return;
    if (user == OwnUserName())
        return;
    AnswerSearch(user, token, term);
}

void SearchManager::OnDistributedSearchRequest(MemStream &body)
{
    const bool heldBack = GetHoldingReplies() > kMaxRepliesForDistributed;
    if (m_services.uploadCount && m_services.uploadCount() >= m_maxUploadsForDistributedSearch)
        return;
    // Other followers of distributed searches read the same message: this
    // reading leaves it as it was.
    MemStream own(body.GetData() + body.GetReadPosition(), body.GetRemaining());
    std::string user, term;
    uint32_t token = 0;
    if (!(own >> user) || !ReadValue(own, token) || !(own >> term))
        return;
    if (heldBack) {
        // Not taken up now; one that finds files waits, among the newest.
        if (user == OwnUserName() || FindFiles(user, term).empty())
            return;
        if (m_waitingSearches.size() >= kMaxWaitingSearches)
            m_waitingSearches.pop_front();
        m_waitingSearches.push_back(WaitingSearch{user, token, term});
        return;
    }
    // The same search arriving again (the same user and token) is dropped
    // and not passed on; the user's next search is a new one and goes on.
    if (m_haveLastDistributedSearch && user == m_lastDistributedSearchUser && token == m_lastDistributedSearchToken) {
        if (DistributionManager *distribution = DistributionManager::GetInstance())
            distribution->StopShortOfDistributing();
        return;
    }
    m_haveLastDistributedSearch = true;
    m_lastDistributedSearchUser = user;
    m_lastDistributedSearchToken = token;
    DistributedSearchReceived.Fire(term);
    if (user == OwnUserName())
        return;
    AnswerSearch(user, token, term);
}

void SearchManager::OnIndexingFinished(int32_t)
{
    RebuildWordIndex();
}

void SearchManager::OnFolderRemoved(std::string)
{
    // The index holds references into the share index: none may outlive
    // the entries that were just erased.
    m_wordIndex.clear();
    m_files.clear();
    RebuildWordIndex();
}

namespace {

// Appends the words of the text (runs of ASCII letters and digits, folded)
// that the list does not hold yet.
void CollectWords(const std::string &text, std::vector<std::string> &words)
{
    std::string word;
    for (size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? FoldForAnswer(text[i]) : '\0';
        if (IsAnswerWordByte(static_cast<unsigned char>(c))) {
            word.push_back(c);
            continue;
        }
        if (!word.empty() && std::find(words.begin(), words.end(), word) == words.end())
            words.push_back(word);
        word.clear();
    }
}

} // namespace

void SearchManager::RebuildWordIndex()
{
    m_newWordIndex.clear();
    m_newFiles.clear();
    m_buildCursor.clear();
    m_building = true;
    m_buildBegun = false;
    if (!BuildWordIndexSlice())
        PostWordIndexSlice();
}

void SearchManager::ContinueWordIndex()
{
    m_continuePosted = false;
    if (m_building && !BuildWordIndexSlice())
        PostWordIndexSlice();
}

void SearchManager::PostWordIndexSlice()
{
    if (m_continuePosted)
        return;
    m_continuePosted = true;
    GetApplicationPump()->Post(new member_call0<SearchManager>(this, &SearchManager::ContinueWordIndex));
}

bool SearchManager::BuildWordIndexSlice()
{
    FileSharingManager *shares = FileSharingManager::GetInstance();
    if (!shares) {
        m_building = false;
        m_wordIndex.clear();
        m_files.clear();
        m_newWordIndex.clear();
        m_newFiles.clear();
        return true;
    }
    // Without a pump to come back on, the whole index is built at once.
    const bool sliced = GetApplicationPump() != nullptr;
    const FileSharingManager::FolderIndex &index = shares->GetFolderIndex();
    // Folders are taken in key order; one added meanwhile behind the last
    // one taken is met still, files added to one taken wait for the next
    // build (the end of their indexing brings one).
    auto folder = m_buildBegun ? index.upper_bound(m_buildCursor) : index.begin();
    m_buildBegun = true;
    size_t taken = 0;
    std::vector<std::string> folderWords, words;
    for (; folder != index.end(); ++folder) {
        if (sliced && taken >= kFilesPerIndexSlice)
            break;
        // The folder's words are every file's words: gathered once.
        folderWords.clear();
        CollectWords(folder->first, folderWords);
        for (const FileInfo &file : folder->second.files) {
            const uint32_t place = static_cast<uint32_t>(m_newFiles.size());
            m_newFiles.emplace_back(&*folder, &file);
            words = folderWords;
            CollectWords(file.name, words);
            for (const std::string &word : words)
                m_newWordIndex[word].push_back(place);
        }
        taken += folder->second.files.size();
        m_buildCursor = folder->first;
    }
    if (folder == index.end()) {
        m_wordIndex.swap(m_newWordIndex);
        m_files.swap(m_newFiles);
        m_newWordIndex.clear();
        m_newFiles.clear();
        m_building = false;
        return true;
    }
    return false;
}

std::list<FileInfo> SearchManager::FindFiles(const std::string &user, const std::string &term) const
{
    std::list<FileInfo> results;
    FileSharingManager *shares = FileSharingManager::GetInstance();
    StringSearcher searcher;
    if (!shares || !searcher.SetSearchString(term))
        return results;
    std::list<std::string> words;
    searcher.GetWholeWordTerms(words);
    if (words.empty())
        return results;

    std::vector<const std::vector<uint32_t> *> sets;
    for (const std::string &word : words) {
        auto found = m_wordIndex.find(word);
        if (found == m_wordIndex.end())
            return results;
        sets.push_back(&found->second);
    }
    // The rarest word's files, narrowed by each further word; a much longer
    // list is searched for each candidate rather than walked whole.
    std::sort(sets.begin(), sets.end(), [](auto *a, auto *b) { return a->size() < b->size(); });
    const std::vector<uint32_t> *candidates = sets[0];
    std::vector<uint32_t> kept;
    for (size_t i = 1; i < sets.size() && !candidates->empty(); ++i) {
        std::vector<uint32_t> narrowed;
        if (sets[i]->size() / 16 > candidates->size()) {
            for (uint32_t candidate : *candidates) {
                if (std::binary_search(sets[i]->begin(), sets[i]->end(), candidate))
                    narrowed.push_back(candidate);
            }
        } else {
            std::set_intersection(candidates->begin(), candidates->end(), sets[i]->begin(), sets[i]->end(),
                                  std::back_inserter(narrowed));
        }
        kept.swap(narrowed);
        candidates = &kept;
    }

    const bool inList = shares->IsInUserList(user);
    std::string text;
    // Candidates come folder by folder: one access test per folder.
    const void *lastFolder = nullptr;
    bool folderAdmitted = false;
    for (uint32_t place : *candidates) {
        const FileRef &candidate = m_files[place];
        const std::string &folder = candidate.first->first;
        if (candidate.first != lastFolder) {
            lastFolder = candidate.first;
            const int32_t level = shares->GetFolderAccess(folder);
            folderAdmitted = level != FileSharingManager::kNotIndexed && FileSharingManager::MayAccess(level, inList);
        }
        if (!folderAdmitted)
            continue;
        text.assign(folder);
        text.push_back('\\');
        text.append(candidate.second->name);
        if (!searcher.Matches(text))
            continue;
        FileInfo result(text, candidate.second->size);
        result.attributes = candidate.second->attributes;
        results.push_back(std::move(result));
        if (results.size() > kMaxResults) {
            // A search that matches a thousand files or more gets no reply.
            results.clear();
            return results;
        }
    }
    return results;
}

bool SearchManager::AnswerSearch(const std::string &user, uint32_t token, const std::string &term)
{
    std::list<FileInfo> files = FindFiles(user, term);
    if (files.empty())
        return false;
    UserStats stats;
    const std::string own = OwnUserName();
    if (UserStatusManager *statuses = UserStatusManager::GetInstance())
        statuses->GetUserStats(own, stats);
    const bool freeSlot = !m_services.hasFreeUploadSlot || m_services.hasFreeUploadSlot(user);
    const int queued = m_services.queuedUploadCount ? m_services.queuedUploadCount() : 0;
    static const AttributeTranslationTable kNoTexts;
    StringAttributeTranslator *translator = StringAttributeTranslator::GetInstance();

    MemStream body;
    (void)((body << own) && WriteValue(body, token) && body.WriteList(files) &&
           WriteValue(body, static_cast<uint8_t>(freeSlot ? 1 : 0)) && WriteValue(body, stats.averageSpeed) &&
           WriteValue(body, static_cast<uint32_t>(queued)) &&
           (body << (translator ? translator->GetCurrentTable() : kNoTexts)));
    if (!CompressStream(body))
        return false;
    SearchResultsReturned.Fire(user, term);
    PeerMessageSent.Fire(user, PM_FILE_SEARCH_RESULT, body);
    if (PeerProxy *proxy = PeerProxy::GetInstance()) {
        ++m_repliesInProgress;
        m_startingReply = true;
        m_replyDoneAtStart = false;
        const uint32_t id =
            proxy->SendToUser.Start(user, PM_FILE_SEARCH_RESULT, body, this, &SearchManager::OnReplySent);
        m_startingReply = false;
        if (!m_replyDoneAtStart) {
            const uint32_t now = plat::TickCount();
            m_holdingReplies[id] = now;
            m_replyStarts.emplace_back(now, id);
            GetHoldingReplies(); // the old ones go at once: the tables stay small
        }
    }
    return true;
}

size_t SearchManager::GetHoldingReplies()
{
    const uint32_t now = plat::TickCount();
    while (!m_replyStarts.empty() && now - m_replyStarts.front().first >= kReplyHoldsSearchesMs) {
        const auto found = m_holdingReplies.find(m_replyStarts.front().second);
        // A request number may have been given out again since.
        if (found != m_holdingReplies.end() && found->second == m_replyStarts.front().first)
            m_holdingReplies.erase(found);
        m_replyStarts.pop_front();
    }
    return m_holdingReplies.size();
}

void SearchManager::OnReplySent(uint32_t id, bool)
{
    if (m_repliesInProgress > 0)
        --m_repliesInProgress;
    if (m_startingReply)
        m_replyDoneAtStart = true;
    m_holdingReplies.erase(id);
    // Not from inside the peer layer's completion: a reply started there
    // would change what it is walking.
    if (!m_waitingSearches.empty()) {
        if (ThreadPump *pump = GetApplicationPump())
            pump->Post(new member_call0<SearchManager>(this, &SearchManager::AnswerWaitingSearches));
    }
}

void SearchManager::AnswerWaitingSearches()
{
    while (!m_waitingSearches.empty() && GetHoldingReplies() <= kMaxRepliesForDistributed) {
        const WaitingSearch search = m_waitingSearches.back();
        m_waitingSearches.pop_back();
        AnswerSearch(search.user, search.token, search.term);
    }
}
