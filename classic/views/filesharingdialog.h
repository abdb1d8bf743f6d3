#pragma once

// "File Sharing Settings": the download folder (changed at once), the
// shared folders with their access levels (a working copy, handed to the
// share index on OK), whom uploads are accepted from, and the way to the
// uploads-permitted list. "Select Access Level" asks for one folder's level.

#include <QDialog>

#include <cstdint>
#include <map>
#include <string>

class CListCtrlBase;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class CAccessLevelDialog : public QDialog {
public:
    CAccessLevelDialog(const std::string &folder, int level, QWidget *parent = nullptr);
    void accept() override;

    int Level() const { return m_level; }

private:
    int m_level;
    QRadioButton *m_all;
    QRadioButton *m_userList;
};

class CFileSharingDialog : public QDialog {
public:
    enum Command { ID_UNSHARE = 32871, ID_SET_ACCESS = 32872 };

    explicit CFileSharingDialog(QWidget *parent = nullptr);

    void OnSelectSaveFolder();
    void OnAddSharedFolder();
    void ShowContextMenu(const QPoint &screenPoint);
    void OnUnshareFolder();
    void OnSetFolderAccess();
    void OnUploadsPermittedList();
    void accept() override;
    void reject() override;

    CListCtrlBase *Folders() const { return m_folders; }
    QLineEdit *SaveFolder() const { return m_saveFolder; }
    QComboBox *AcceptFrom() const { return m_acceptFrom; }
    const std::map<std::string, int32_t> &EditedFolders() const { return m_edited; }
    // Remembers a row as the last right-clicked one.
    void SetClickedRow(int row);

    static QString AccessText(int32_t level);

private:
    void InsertRow(const std::string &folder, int32_t level);

    CListCtrlBase *m_folders;
    QLineEdit *m_saveFolder;
    QComboBox *m_acceptFrom;
    std::map<std::string, int32_t> m_atOpening;
    std::map<std::string, int32_t> m_edited;
    // Folders added here: key -> the path as picked.
    std::map<std::string, std::string> m_picked;
    std::string m_clickedFolder;
    int m_clickedRow = -1;
};
