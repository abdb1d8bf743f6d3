// The main window's search page: the search form on the Search tab, set up
// once the transfer queue exists, and the excluded download extensions
// dialog of the File Sharing options.
#include "qtclient/mainwindow/mainwindow.h"

#include "qtclient/forms/search/excludedextensionsdialog.h"
#include "qtclient/forms/search/searchform.h"
#include "qtclient/mainwindow/mainwindowlayout.h"

#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

void MainWindow::CreateSearchForm()
{
    m_searchForm = new SearchForm(ui->searchTab);
    m_searchForm->setObjectName(QStringLiteral("searchForm"));
    ui->verticalLayout_2->addWidget(m_searchForm);
    m_searchForm->Initialize();

    auto* excluded = new QPushButton(tr("Edit Excluded Download Extensions"), ui->fileSharingOptionsTab);
    excluded->setObjectName(QStringLiteral("editExcludedExtensionsButton"));
    ui->fileSharingOptionsLayout->addRow(excluded);
    connect(excluded, &QPushButton::clicked, this, &MainWindow::onEditExcludedDownloadExtensionsClicked);
}

void MainWindow::onEditExcludedDownloadExtensionsClicked()
{
    ExcludedExtensionsDialog::Open(this);
}
