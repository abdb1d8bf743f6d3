#pragma once

// The list that shows the answers to one file search: a row per offered
// file, its owner kept online or offline as the owner's status changes,
// sorted by any column, downloaded by double-click or from its popup. The
// search window, the "same file" results window and the wish results
// window embed it. It holds a bounded number of rows, each a small record
// whose texts are made when drawn, and shows a large answer a slice at a
// time.

#include "classic/core/weakref.h"
#include "classic/network/loginmanager.h"
#include "classic/network/userstatusmanager.h"
#include "classic/sharing/fileinfo.h"
#include "classic/sharing/searchmanager.h"
#include "classic/uikit/formviewbase.h"

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CPopupMenu;

class CSearchResultsListCtrl : public CListCtrlBase {
public:
    enum Column { kFileName, kFolder, kUser, kSize, kSpeed, kQueue, kAttributes, kColumns };

    // The rows a list holds at most (a search takes no more results, and a
    // wish window gathers the answers of many runs): files past it are not
    // shown. An answer without files, whose user is counted as answered and
    // tracked all the same, takes the place of one row: the users a list
    // tracks are bounded with its rows.
    static constexpr size_t kMaxRows = SearchManager::kMaxResultsPerSearch;
    // Rows shown at a time. A large answer is shown a slice per pass of the
    // window thread, so that the events waiting (a private message, a click)
    // are served between slices.
    static constexpr size_t kRowsPerSlice = 500;

    // What a row shows: its cells' texts and colour are made from it when
    // the row is drawn, not kept as texts.
    struct ResultData {
        std::string user;
        std::string path;
        uint64_t size = 0;
        int32_t bitrate = 0;
        bool freeSlot = false;
        int speed = 0;
        bool online = true;
        int queue = 0;
        AttributeMap attributes;
    };

    explicit CSearchResultsListCtrl(QWidget *parent = nullptr);
    ~CSearchResultsListCtrl() override;

    void InsertColumns();
    // False when the user has answered since the last clear, or when the
    // list is full. The first slice of the
    // answer's rows is shown at once, the others in later passes.
    bool AddResults(const std::string &user, const std::list<FileInfo> &files, bool freeSlot, int speed, int queue);
    void Clear();
    void OnHeaderItemClick(int column);
    void OnDblClk(int row);
    void ShowContextMenu(const QPoint &screenPoint);

    void OnUserStatusChanged(std::string user, UserStatus status);
    void OnQueuedDownloadsChanged(std::string user, int count);
    void OnLoginStateChanged(LoginState state);

    // Shows the next slice of the rows taken in, in their sorted places;
    // another pass follows while rows wait. Run by the window thread's pump.
    void OnSliceDue();
    // Rows taken in and not shown yet.
    size_t PendingRows() const { return m_records.size() - m_shown; }
    // Rows taken in, shown or not.
    size_t TakenRows() const { return m_records.size(); }

    int SortColumn() const { return m_sortColumn; }
    bool SortFlag() const { return m_sortFlag; }
    // The record behind a row (null for a row out of range).
    const ResultData *RowData(int row) const;
    // <0, 0, >0: a before b, equal, after, under the current sort.
    int CompareResults(const ResultData &a, const ResultData &b) const;
    // The rows' text colour: red offline, grey without a free slot.
    static QColor RowColour(const ResultData &data);

    // Cell texts.
    static QString CellText(const ResultData &data, int column);
    static QString FolderText(const std::string &path);
    static QString SpeedText(int speed);
    static QString QueueText(int queue);

private:
    void ShowSlice();
    void Sort();

    // Every row's record, in the order taken in (a deque: a record stays
    // where it is while others are added). The first m_shown have rows.
    std::deque<ResultData> m_records;
    size_t m_shown = 0;
    bool m_sliceScheduled = false;
    std::set<std::string> m_answered;
    // Of them, those whose answers held no files (each takes a row's place).
    size_t m_answeredWithoutRows = 0;
    std::map<std::string, TrackedUserRef> m_tracked;
    int m_sortColumn = -1;
    bool m_sortFlag = true;
    bool m_loggedIn = false;
};

// The popup's download items over a list of (user, path) pairs; lives as
// long as its popup.
class RemoteFileMenuOptions : public Weakable {
public:
    explicit RemoteFileMenuOptions(CPopupMenu *menu);
    ~RemoteFileMenuOptions() override;

    void AddFile(const std::string &user, const std::string &path);
    void OnDownloadFile(int);
    void OnDownloadContainingFolder(int);
    void OnMenuDestroyed(CPopupMenu *menu);

    const std::vector<std::pair<std::string, std::string>> &Files() const { return m_files; }

private:
    CPopupMenu *m_menu;
    std::vector<std::pair<std::string, std::string>> m_files;
};
