/*
 * Subscribes once, when constructed, to the share-list and search-result events and writes each
 * into the main frame's status bar, each message replacing the last.
 */
#include "classic/shell/statusbarlogger.h"

#include "classic/platform/uitext.h"
#include "classic/sharing/filesharingmanager.h"
#include "classic/sharing/searchmanager.h"
#include "classic/shell/mainframe.h"

StatusBarLogger::StatusBarLogger()
{
    // A manager that does not exist yet at construction is never subscribed to.
    if (FileSharingManager *shares = FileSharingManager::GetInstance())
        shares->ShareListSent.Connect(this, &StatusBarLogger::OnSharesBrowsed);
    if (SearchManager *searches = SearchManager::GetInstance())
        searches->SearchResultsReturned.Connect(this, &StatusBarLogger::OnSearchAnswered);
}

StatusBarLogger::~StatusBarLogger() = default;

void StatusBarLogger::OnSharesBrowsed(std::string user)
{
    // Without a main frame the event is dropped.
    if (CMainFrame *frame = CMainFrame::GetInstance())
        frame->SetStatusText(QStringLiteral("Shared files browsed by user %1").arg(ui::Ui(user)));
}

void StatusBarLogger::OnSearchAnswered(std::string, std::string term)
{
    if (CMainFrame *frame = CMainFrame::GetInstance())
        frame->SetStatusText(QStringLiteral("Returned search results for search term %1").arg(ui::Ui(term)));
}
