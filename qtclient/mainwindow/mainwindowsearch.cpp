// The main window's search page: the search form of the Search tab, set up
// once the transfer queue exists, and the excluded download extensions
// dialog that the File Sharing options' "Edit" button opens.
#include "qtclient/mainwindow/mainwindow.h"

#include "qtclient/forms/search/excludedextensionsdialog.h"
#include "qtclient/forms/search/searchform.h"

void MainWindow::InitializeSearchForm()
{
    m_searchForm->Initialize();
}

void MainWindow::onEditExcludedDownloadExtensionsClicked()
{
    if (ExcludedExtensionsDialog* dialog = ExcludedExtensionsDialog::Open(this))
        connect(dialog, &QDialog::finished, &m_client, &Client::SaveSoon, Qt::UniqueConnection);
}
