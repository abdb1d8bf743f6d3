// ExcludedExtensionsDialog: the list of file name endings that folder
// downloads leave out. One is open at a time; the list itself lives in the
// store (excluded_download_extension items), so closing loses nothing.
#pragma once

#include "qtclient/store/datahandler.h"
#include "qtclient/store/item.h"

#include <QDialog>
#include <QPoint>

class QLineEdit;
class QListWidget;
class QPushButton;

class ExcludedExtensionsDialog : public QDialog, public DataHandler {
    Q_OBJECT
public:
    explicit ExcludedExtensionsDialog(QWidget* parent = nullptr);
    ~ExcludedExtensionsDialog() override;

    // The open dialog, or null.
    static ExcludedExtensionsDialog* Instance();
    // Shows the open dialog, or makes one with the parent; focuses it.
    static ExcludedExtensionsDialog* Open(QWidget* parent);

    QListWidget* list() const { return m_list; }
    QLineEdit* edit() const { return m_edit; }
    QPushButton* addButton() const { return m_add; }

public slots:
    void OnNewExtensionButtonClicked();
    void OnExtensionListContextMenuRequested(QPoint i_pos);
    void OnRemoveExcludedExtension();

private:
    void AddExtensionRow(const Item& extension);

    QListWidget* m_list = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_add = nullptr;
};
