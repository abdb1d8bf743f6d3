#pragma once

// The classic client's searches: it sends the user's searches to the server
// (plain, wish-list, user-list, room and "same file" searches), keeps the
// search history, decodes the peers' search replies and hands each to the
// followers of its token; and it answers other users' searches (direct,
// through the server and through the distributed network) from a word
// index of the share index. Window thread only.

#include "classic/core/event.h"
#include "classic/core/memstream.h"
#include "classic/core/stream.h"
#include "classic/core/weakref.h"
#include "classic/sharing/filesharingmanager.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class SearchManager : public Weakable, public Persistent {
public:
    static constexpr uint32_t SM_FILE_SEARCH = 26;
    static constexpr uint32_t SM_SEARCH_USER_FILES = 42;
    static constexpr uint32_t SM_EXACT_FILE_SEARCH = 65;
    static constexpr uint32_t SM_LOW_PRIORITY_FILE_SEARCH = 103;
    static constexpr uint32_t SM_SEARCH_ROOM = 120;
    static constexpr int PM_FILE_SEARCH_REQUEST = 8;
    static constexpr int PM_FILE_SEARCH_RESULT = 9;
    static constexpr uint32_t kDistributedSearchCode = 49;
    static constexpr size_t kMaxResults = 999;
    static constexpr size_t kMaxRepliesForDistributed = 10;
    // The results one search of ours takes in: the files of the replies
    // past it are dropped, and once a search has them all, its further
    // replies are dropped having inflated no more than their head; so are
    // the later answers of a user whose files it has taken.
    static constexpr uint32_t kMaxResultsPerSearch = 10000;
    // The head of a reply inflated to learn its token.
    static constexpr unsigned kReplyHeadBytes = 1024;
    // A reply holds back distributed searches while it is under way, but
    // for this long at most: one to a user who cannot be reached may take
    // a connection attempt's whole time-out, and a flood of such users
    // must not keep the next matching search from being answered.
    static constexpr uint32_t kReplyHoldsSearchesMs = 4000;
    // A matching distributed search that arrives while replies hold them
    // back waits to be answered when they no longer do; the newest are kept
    // and answered first, so the searches a user has just made are not lost
    // behind a flood.
    static constexpr size_t kMaxWaitingSearches = 16;
    static constexpr uint32_t kWaitingCheckMs = 1000;
    // How often the tally of results forgets the searches that ended.
    static constexpr uint32_t kEndedSearchCheckMs = 1000;

    // What the queue and the social side tell the search side; every
    // member is required.
    struct Services {
        std::function<std::vector<std::string>()> userList;
        std::function<bool(const std::string &room)> isInRoom;
        std::function<bool(const std::string &user)> hasFreeUploadSlot;
        std::function<int()> queuedUploadCount;
        std::function<int()> uploadCount;
    };

    // One file of the word index: its folder entry and its record.
    using FileRef = std::pair<const FileSharingManager::FolderIndex::value_type *, const FileInfo *>;

    // Subscribes to the peer layer, the server messenger, the distributed
    // network and the share index that exist; registers under "search".
    explicit SearchManager(Services services);
    ~SearchManager() override;
    SearchManager(const SearchManager &) = delete;
    SearchManager &operator=(const SearchManager &) = delete;

    static SearchManager *GetInstance();

    // ---- searching (token 0 takes the next one)
    uint32_t Search(const std::string &term, uint32_t token = 0);
    uint32_t WishSearch(const std::string &term, uint32_t token = 0);
    uint32_t ExactSearch(const std::string &fileName, const std::string &folderName, uint64_t size,
                         uint32_t reserved = 0);
    uint32_t SearchUserList(const std::string &term);
    // 0, sending nothing, when the room is not joined.
    uint32_t SearchRooms(const std::string &room, const std::string &term);
    void AddToSearchHistory(const std::string &term);
    void GetSearchHistory(std::list<std::string> &out) const { out = m_searchHistory; }
    bool GetSearchThroughServer() const { return m_searchThroughServer; }
    void SetSearchThroughServer(bool value) { m_searchThroughServer = value; }
    uint32_t GetNextSearchToken() const { return m_nextSearchToken; }
    // The files delivered so far for the token's search (at most
    // kMaxResultsPerSearch); 0 for a token that is not one of this user's
    // running searches. A search of this user's runs from its start for as
    // long as something follows its results (SearchResults for its token):
    // a search window that is stopped or closed, or a wish search whose
    // time is over, ends it.
    uint32_t GetResultsDelivered(uint32_t token) const;
    // How many searches the tally holds (this user's running searches, and
    // those that ended since the last check).
    size_t GetTalliedSearches() const { return m_resultsDelivered.size(); }
    // Forgets the tallies of the searches that ended (every
    // kEndedSearchCheckMs).
    void ForgetEndedSearches();

    // Keyed by token: (token, user, files, free slot, average speed, queue length).
    keyed_event<uint32_t, uint32_t, std::string, std::list<FileInfo> &, bool, int, int> SearchResults;
    // The term of each distributed search taken up.
    event1<std::string> DistributedSearchReceived;
    // (user, term) just before a reply goes out.
    event2<std::string, std::string> SearchResultsReturned;
    // Every search reply, (user, code, body), just before it goes to the
    // peer layer (diagnostics and tests).
    event3<std::string, int, MemStream> PeerMessageSent;

    // ---- answering
    // Answers one admitted search; false when no reply goes out.
    bool AnswerSearch(const std::string &user, uint32_t token, const std::string &term);
    // The files whose text matches, as a reply would carry them (empty when
    // the search would get no reply).
    std::list<FileInfo> FindFiles(const std::string &user, const std::string &term) const;
    // Builds the word index again from the share index. A large share is
    // built a slice of kFilesPerIndexSlice files at a time, between other
    // calls of the window thread, and replaces the index in use once it is
    // whole; until then searches are answered from the one before. A share
    // of up to that many files is indexed at once.
    void RebuildWordIndex();
    static constexpr size_t kFilesPerIndexSlice = 5000;
    size_t GetWordCount() const { return m_wordIndex.size(); }
    size_t GetRepliesInProgress() const { return m_repliesInProgress; }
    // Of them, those that still hold back distributed searches.
    size_t GetHoldingReplies();
    size_t GetWaitingSearches() const { return m_waitingSearches.size(); }
    // Answers the waiting searches, newest first, while replies do not hold
    // them back (every kWaitingCheckMs, and after a reply completes).
    void AnswerWaitingSearches();

    bool ReadFrom(InputStream &in) override;
    bool WriteTo(OutputStream &out) const override;

    // ---- handlers (bound weakly; not for other components)
    void OnSearchReply(std::string user, MemStream &body);
    void OnPeerSearchRequest(std::string user, MemStream &body);
    void OnServerSearchRequest(MemStream &body);
    void OnDistributedSearchRequest(MemStream &body);
    void OnIndexingFinished(int32_t);
    void OnFolderRemoved(std::string key);
    void OnReplySent(uint32_t id, bool success);
    void ContinueWordIndex();

private:
    // The token of a search of this user's that starts now (token 0 takes
    // the next one); its tally begins.
    uint32_t TakeToken(uint32_t token);
    bool IsRunningSearch(uint32_t token) const;
    // How many more files the token's search takes.
    uint32_t ResultsRoom(uint32_t token) const;
    // Whether the token's search has taken files of the user's.
    bool HasAnswered(uint32_t token, const std::string &user) const;
    void SendToServer(uint32_t code, const MemStream &body);
    std::string OwnUserName() const;
    // One slice of the word index being built; true once it is whole.
    bool BuildWordIndexSlice();
    void PostWordIndexSlice();

    std::list<std::string> m_searchHistory;
    size_t m_maxSearchHistory = 20;
    uint32_t m_nextSearchToken = 1;
    bool m_searchThroughServer = false;
    // What one search of this user's has taken in: the files, and the users
    // whose answers with files they were. A user answers a search once (the
    // windows drop a user's later answers): a later answer with files, as
    // when the search reached the user both ways, is dropped here too and
    // takes none of the search's room. The users are bounded by the files.
    struct Tally {
        uint32_t delivered = 0;
        std::unordered_set<std::string> answered;
    };
    // By token, for this user's searches: an entry from a search's start
    // until it ends. Peers' replies name any token they like; those of no
    // search of ours are never counted.
    std::unordered_map<uint32_t, Tally> m_resultsDelivered;

    // Every indexed file, in the order of the share index; the word index
    // names files by their place here, so each word's list is sorted as it
    // is built and candidates are intersected by merging.
    std::vector<FileRef> m_files;
    std::unordered_map<std::string, std::vector<uint32_t>> m_wordIndex;
    // The word index being built, and the last folder it took.
    std::vector<FileRef> m_newFiles;
    std::unordered_map<std::string, std::vector<uint32_t>> m_newWordIndex;
    std::string m_buildCursor;
    bool m_building = false;
    bool m_buildBegun = false;
    bool m_continuePosted = false;
    size_t m_repliesInProgress = 0;
    // The replies under way that still hold back distributed searches: send
    // request to the tick it started at.
    std::map<uint32_t, uint32_t> m_holdingReplies;
    // The same replies (and completed ones not yet aged out) in the order
    // they started: (tick, request).
    std::deque<std::pair<uint32_t, uint32_t>> m_replyStarts;
    bool m_startingReply = false;
    bool m_replyDoneAtStart = false;
    struct WaitingSearch {
        std::string user;
        uint32_t token;
        std::string term;
    };
    std::deque<WaitingSearch> m_waitingSearches; // oldest first
    int m_maxUploadsForDistributedSearch = 500;
    bool m_haveLastDistributedSearch = false;
    std::string m_lastDistributedSearchUser;
    uint32_t m_lastDistributedSearchToken = 0;
    Services m_services;
};
