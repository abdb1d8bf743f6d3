#pragma once

// The file windows' verbs of the program's test hook (see testdrive.h),
// names in hex:
//   searchview <hex term>                  "Search Files" opens a search window,
//                                          which searches for the term
//   getresult <hex file name>              double-clicks that row of the newest
//                                          search window
//   browse <user>                          the user popup's "Browse Files" (a
//                                          browse window)
//   showfolder <user> <hex remote folder>  shows the folder in the user's browse window
//   resultcells <hex file name>            reads that row of the newest search window
//   filecells <user> <hex remote folder>   shows the folder in the user's browse window
//                                          and reads its file list
//   getfolder <user> <hex remote folder>   downloads the folder from that window
//   transfersmenu <down|up> <hex name> <hex item>   right-clicks that row of the
//                                          transfers window and chooses the item
//   transferscells <down|up> <hex name>    reads that row of the transfers window
//   autoresume on|off                      the transfers window's "Auto-resume"
//   viewshot <search|transfers|user> <picture file>   one window into a picture
// Reports:
//   result <user> <hex path>               each row of the newest search window, once
//   folders <user> <hex folder>|...        a browse window's tree, once filled
//   transfersrow <down|up> <hex name> <status>|<hex folder>   a transfers row, at each change
//   resultcells <hex file name> <hex cell>|...       the row's texts, column by column
//   transferscells <down|up> <hex name> <hex cell>|...   likewise
//   filecells <user> <hex cell>|...;...    the file list's rows, each column by column
//   shot saved|failed

#include "classic/core/weakref.h"
#include "classic/sharing/queueentry.h"

#include <QStringList>

#include <set>
#include <string>

class CFormViewBase;
class CMainFrame;
class TestDrive;

class TestDriveFiles : public Weakable {
public:
    // Follows the queue's entries, when there is a queue.
    void Start(CMainFrame *frame, TestDrive *drive);
    // False for a verb of another part of the hook.
    bool Command(const QStringList &words);

    void OnSearchAttention(CFormViewBase *view);
    void OnBrowseAttention(CFormViewBase *view);
    void OnEntryAdded(QueueEntry *entry);
    void OnEntryState(QueueEntry *entry, QueueEntryState old, QueueEntryState state);

private:
    void ReportTransfer(QueueEntry *entry);

    CMainFrame *m_frame = nullptr;
    TestDrive *m_drive = nullptr;
    std::set<std::string> m_results;
};
