/*
 * Shows a tool window that follows a shares manager's folder scan. Each indexedFileCountUpdated
 * signal writes the folder and the count into two labels and runs pending events so they repaint.
 * folderScanningFinished schedules the window's deletion. With a null manager nothing is
 * connected: the labels keep their placeholder texts and the window never deletes itself.
 */
#include "qtclient/forms/options/sharedfolderscanninginprogressdialog.h"

#include "qtclient/transfers/sharedfoldersmanager.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

SharedFolderScanningInProgressDialog::SharedFolderScanningInProgressDialog(SharedFoldersManager* shares,
                                                                           QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SharedFolderScanningInProgressDialog"));
    resize(661, 52);
    setWindowTitle(QCoreApplication::translate("SharedFolderScanningInProgressDialog", "Folder Scanning in Progress"));
    auto* outer = new QHBoxLayout(this);
    auto* grid = new QGridLayout();
    grid->setColumnMinimumWidth(0, 200);
    outer->addLayout(grid);
    auto* folderCaption =
        new QLabel(QCoreApplication::translate("SharedFolderScanningInProgressDialog", "Last folder scanned:"), this);
    folderCaption->setMaximumWidth(120);
    lastFolderLabel =
        new QLabel(QCoreApplication::translate("SharedFolderScanningInProgressDialog", "last folder"), this);
    lastFolderLabel->setObjectName(QStringLiteral("lastFolderLabel"));
    auto* countCaption =
        new QLabel(QCoreApplication::translate("SharedFolderScanningInProgressDialog", "Files scanned:"), this);
    countCaption->setMaximumWidth(120);
    fileCountLabel =
        new QLabel(QCoreApplication::translate("SharedFolderScanningInProgressDialog", "file count"), this);
    fileCountLabel->setObjectName(QStringLiteral("fileCountLabel"));
    grid->addWidget(folderCaption, 0, 0);
    grid->addWidget(lastFolderLabel, 0, 1);
    grid->addWidget(countCaption, 1, 0);
    grid->addWidget(fileCountLabel, 1, 1);
    // Qt drops these connections when either object is destroyed, so a deleted dialog gets no
    // further updates.
    if (shares) {
        connect(shares, &SharedFoldersManager::indexedFileCountUpdated, this,
                &SharedFolderScanningInProgressDialog::OnIndexedFileCountUpdated);
        connect(shares, &SharedFoldersManager::folderScanningFinished, this,
                &SharedFolderScanningInProgressDialog::OnFolderScanningFinished);
    }
    // Tool and stay-on-top keep the window above the main window; CustomizeWindowHint drops the
    // default title-bar buttons, so the window gives no close button of its own.
    setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint);
}

void SharedFolderScanningInProgressDialog::OnIndexedFileCountUpdated(QString i_folder, qint64 i_count)
{
    lastFolderLabel->setText(i_folder);
    fileCountLabel->setText(QString::number(i_count));
    // The walk runs on this thread: the window repaints while it goes on,
    // and the user's clicks and keys wait until it is done.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void SharedFolderScanningInProgressDialog::OnFolderScanningFinished()
{
    // deleteLater rather than delete, because this slot runs inside the manager's signal emission.
    deleteLater();
}
