// The main window's Browse page: the browsed shares, one tab per user.
#include "qtclient/mainwindow/mainwindow.h"

#include "qtclient/forms/browse/sharesform.h"
#include "qtclient/mainwindow/mainwindowlayout.h"

void MainWindow::InitializeSharesForm()
{
    ui->sharesForm->Initialize(m_client.peerMessenger(), m_client.transferQueue());
}
