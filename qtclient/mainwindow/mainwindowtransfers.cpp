// The main window's transfers page: the transfers window of the "Transfers"
// tab, initialised once the transfer queue exists.
#include "qtclient/mainwindow/mainwindow.h"

#include "qtclient/forms/search/searchform.h"
#include "qtclient/forms/transfers/downloadmenuoptions.h"
#include "qtclient/forms/transfers/transfersform.h"
#include "qtclient/mainwindow/mainwindowlayout.h"

#include <QPointer>

void MainWindow::InitializeTransfersForm()
{
    ui->transfersForm->initialize(m_client.transferQueue());
    // "Re-run Search" starts the search again and opens its tab in the
    // search window, where its replies are shown.
    QPointer<SearchForm> search = m_searchForm;
    DownloadMenuOptions::SetRerunSearchHandler([search](const QString& text) {
        if (search)
            search->RerunSearch(text);
    });
}
