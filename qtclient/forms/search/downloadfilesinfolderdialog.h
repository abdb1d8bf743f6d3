// DownloadFilesInFolderDialog: picks which files of one remote folder to
// download. Lists at once the files the user's search results hold (in
// bold), asks the user's client for the whole folder, adds what the answer
// brings, and queues the checked files, optionally into a subfolder of the
// user's choice and optionally paused. Deletes itself when closed.
//
// Only the answer to its own request is read (the peer layer checks the
// token), and the list holds at most kMaxRows rows, each with a check box
// widget, whatever the answer brings.
#pragma once

#include "qtclient/store/fileinfomap.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <map>
#include <set>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class DownloadFilesInFolderDialog : public QDialog {
    Q_OBJECT
public:
    struct FolderFileRecord {
        std::string fileName;
        qint64 size = 0;
        bool inSearchResults = false;
    };

    // The most rows the list holds.
    static constexpr int kMaxRows = 5000;

    // folder: the remote folder exactly as the results give it.
    DownloadFilesInFolderDialog(const QString& user, const std::string& folder, const QString& searchText,
                                QWidget* parent = nullptr);
    ~DownloadFilesInFolderDialog() override;

    QTreeWidget* fileList() const { return m_list; }
    QLineEdit* statusLine() const { return m_status; }
    QLineEdit* subfolderEdit() const { return m_subfolder; }
    QCheckBox* queuePausedBox() const { return m_paused; }
    // The check box of a row.
    QCheckBox* CheckBoxOf(QTreeWidgetItem* row) const;

public slots:
    void OnReceivedFilesInFolder(QString i_user, std::string i_folder, const FileInfoSet& i_files);
    void OnSelectAllClicked();
    void OnSelectNoneClicked();
    void OnSelectVisibleClicked();
    void OnDownloadClicked();
    void OnCancelClicked();

private:
    // A row for a name not yet listed, not yet in the list; null for a name
    // listed already or when the list is full.
    QTreeWidgetItem* NewRow(const std::string& name, qint64 size, bool inSearchResults);
    // Puts the new rows into the list with their check boxes.
    void ShowRows(const QList<QTreeWidgetItem*>& rows);
    bool IsFull() const;

    QTreeWidget* m_list = nullptr;
    QLineEdit* m_status = nullptr;
    QLineEdit* m_subfolder = nullptr;
    QCheckBox* m_paused = nullptr;
    QPushButton* m_download = nullptr;
    QString m_user;
    std::string m_folder;
    std::map<QTreeWidgetItem*, FolderFileRecord> m_rowFiles;
    std::set<std::string> m_listedNames;
    QString m_searchText;
    quint32 m_requestToken = 0;
    bool m_requested = false;
};
