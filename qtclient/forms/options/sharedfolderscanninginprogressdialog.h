// SharedFolderScanningInProgressDialog: a small always-on-top window with the
// folder the shares manager walked last and the number of files indexed so
// far. It follows the manager's progress and deletes itself when the scan
// ends. No buttons.
#pragma once

#include <QDialog>

class QLabel;
class SharedFoldersManager;

class SharedFolderScanningInProgressDialog : public QDialog {
    Q_OBJECT
public:
    SharedFolderScanningInProgressDialog(SharedFoldersManager* shares, QWidget* parent = nullptr);

    QLabel* lastFolderLabel = nullptr;
    QLabel* fileCountLabel = nullptr;

public slots:
    void OnIndexedFileCountUpdated(QString i_folder, qint64 i_count);
    void OnFolderScanningFinished();
};
