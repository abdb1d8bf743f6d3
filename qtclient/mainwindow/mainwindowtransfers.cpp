// The main window's transfers page: the transfers window on the "Transfers"
// tab, initialised once the transfer queue exists.
#include "qtclient/mainwindow/mainwindow.h"

#include "qtclient/forms/transfers/downloadmenuoptions.h"
#include "qtclient/forms/transfers/transfersform.h"
#include "qtclient/mainwindow/mainwindowlayout.h"
#include "qtclient/shell/server.h"

#include <QHBoxLayout>

void MainWindow::CreateTransfersForm()
{
    auto* form = new TransfersForm(ui->transfersTab);
    form->setObjectName(QStringLiteral("transfersForm"));
    ui->horizontalLayout_6->addWidget(form);
    form->initialize(m_client.transferQueue());
    Server* server = m_client.server();
    // Until the search window takes it over, "Re-run Search" sends the search
    // again; its results reach the search results as any other.
    DownloadMenuOptions::SetRerunSearchHandler([server](const QString& text) {
        QString query = text;
        if (server)
            server->StartFileSearch(query);
    });
}
