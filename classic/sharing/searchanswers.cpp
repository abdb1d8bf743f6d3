// The answering side of the search manager: admission of the three roads a
// search arrives on, the word index of the shares and the reply.
#include "classic/sharing/searchmanager.h"

#include "classic/sharing/stringattributetranslator.h"
#include "classic/sharing/stringsearcher.h"

#include "classic/network/distributionmanager.h"
#include "classic/network/peerproxy.h"
#include "classic/network/userstatusmanager.h"

#include <algorithm>
#include <iterator>

namespace {

bool IsWordByte(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
}

char Fold(char c)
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
    if (m_repliesInProgress > kMaxRepliesForDistributed)
        return;
    if (m_services.uploadCount && m_services.uploadCount() >= m_maxUploadsForDistributedSearch)
        return;
    std::string user, term;
    uint32_t token = 0;
    if (!(body >> user) || !ReadValue(body, token) || !(body >> term))
        return;
    if (user == m_lastDistributedSearchUser) {
        if (DistributionManager *distribution = DistributionManager::GetInstance())
            distribution->StopShortOfDistributing();
        return;
    }
    m_lastDistributedSearchUser = user;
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
    RebuildWordIndex();
}

void SearchManager::RebuildWordIndex()
{
    m_wordIndex.clear();
    FileSharingManager *shares = FileSharingManager::GetInstance();
    if (!shares)
        return;
    std::string text;
    std::vector<std::string> words;
    for (const auto &folder : shares->GetFolderIndex()) {
        for (const FileInfo &file : folder.second.files) {
            text.assign(folder.first);
            text.push_back('\\');
            text.append(file.name);
            words.clear();
            for (size_t i = 0; i < text.size();) {
                const char c = Fold(text[i]);
                if (!IsWordByte(static_cast<unsigned char>(c))) {
                    ++i;
                    continue;
                }
                std::string word;
                while (i < text.size() && IsWordByte(static_cast<unsigned char>(Fold(text[i]))))
                    word.push_back(Fold(text[i++]));
                if (std::find(words.begin(), words.end(), word) == words.end())
                    words.push_back(std::move(word));
            }
            const FileRef ref(&folder, &file);
            for (const std::string &word : words)
                m_wordIndex[word].push_back(ref);
        }
    }
    for (auto &entry : m_wordIndex)
        std::sort(entry.second.begin(), entry.second.end());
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

    // The rarest word first keeps every intersection small.
    std::vector<const std::vector<FileRef> *> sets;
    for (const std::string &word : words) {
        auto found = m_wordIndex.find(word);
        if (found == m_wordIndex.end())
            return results;
        sets.push_back(&found->second);
    }
    std::sort(sets.begin(), sets.end(), [](auto *a, auto *b) { return a->size() < b->size(); });
    // The rarest word's files, narrowed by each further word: a long list
    // is searched for each candidate rather than walked whole.
    const std::vector<FileRef> *candidates = sets[0];
    std::vector<FileRef> kept;
    for (size_t i = 1; i < sets.size() && !candidates->empty(); ++i) {
        std::vector<FileRef> narrowed;
        if (sets[i]->size() / 16 > candidates->size()) {
            for (const FileRef &candidate : *candidates) {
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
    // Candidates are ordered by folder entry: one access test per folder.
    const void *lastFolder = nullptr;
    bool folderAdmitted = false;
    for (const FileRef &candidate : *candidates) {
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
        proxy->SendToUser.Start(user, PM_FILE_SEARCH_RESULT, body, this, &SearchManager::OnReplySent);
    }
    return true;
}

void SearchManager::OnReplySent(uint32_t, bool)
{
    if (m_repliesInProgress > 0)
        --m_repliesInProgress;
}
