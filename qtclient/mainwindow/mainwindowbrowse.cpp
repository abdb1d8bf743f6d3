// The main window's Browse page: the browsed shares, one tab per user.
#include "qtclient/mainwindow/mainwindow.h"

#include "qtclient/forms/browse/sharesform.h"
#include "qtclient/mainwindow/mainwindowlayout.h"

#include <QHBoxLayout>

void MainWindow::CreateSharesForm()
{
    auto* form = new SharesForm(ui->sharesTab);
    ui->horizontalLayout_7->addWidget(form);
    form->Initialize(m_client.peerMessenger(), m_client.transferQueue());
}
