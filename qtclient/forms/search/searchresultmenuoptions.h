// SearchResultMenuOptions: the file and folder entries of a search result
// row's context menu ("Download File(s)", "Download Folder(s)", "Browse
// Folder") and what they do. Lives on the caller's stack while the menu runs.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QMenu;
class QTreeWidgetItem;

class SearchResultMenuOptions : public QObject {
    Q_OBJECT
public:
    // Opens the user's browse tab at the folder (user, the remote folder's
    // bytes with its root token, as the peer sent them). Set by the window that hosts the browse tabs; without
    // one, "Browse Folder" is not offered.
    using BrowseFolderHandler = std::function<void(const QString& user, const QByteArray& folder)>;
    static void SetBrowseFolderHandler(BrowseFolderHandler handler);

    SearchResultMenuOptions(QMenu* menu, QTreeWidgetItem* row, QObject* parent = nullptr);
    ~SearchResultMenuOptions() override;

    QString SearchText() const { return m_searchText; }
    QString User() const { return m_user; }
    std::string Folder() const { return m_folder; }

public slots:
    void OnDownloadFile();
    void OnDownloadFolder();
    void OnBrowseFolder();

private:
    void AddFolderEntries(QMenu* menu);

    QTreeWidgetItem* m_row = nullptr;
    QString m_searchText;
    QString m_user;
    std::string m_folder;
};
