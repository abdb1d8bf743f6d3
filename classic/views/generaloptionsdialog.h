#pragma once

// "General options": one control per option of the managers and the main
// frame, read when the window opens and handed back to each owner on OK;
// the download extension filter is edited on copies of its two sets and
// reconciled with the filter only on OK. Made anew for each use; deletes
// itself when it closes.

#include <QDialog>

#include <functional>
#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// "Select Extension": the one line typed, refused while empty.
class CSelectExtensionDialog : public QDialog {
public:
    explicit CSelectExtensionDialog(QWidget *parent = nullptr);
    void accept() override;

    QString m_text;

private:
    QLineEdit *m_edit;
};

class CGeneralOptionsDialog : public QDialog {
public:
    // One check box: its object name and label, and its owner's getter and
    // setter (no getter when the owner does not exist in this run).
    struct CheckOption {
        const char *name;
        const char *label;
        std::function<bool()> get;
        std::function<void(bool)> set;
    };

    explicit CGeneralOptionsDialog(QWidget *parent = nullptr);
    ~CGeneralOptionsDialog() override;

    // Every check box in the order OK hands them to their owners.
    static std::vector<CheckOption> CheckOptions();

    void OnInitDialog();
    void OnModeChanged(int index);
    void OnAddAllowed();
    void OnAddDisallowed();
    void OnRemoveAllowed();
    void OnRemoveDisallowed();
    void OnTestFirewall();
    // Validates the port and applies everything; false leaves the window
    // open.
    bool OnOK();

    void accept() override;

    // The port text read as the C run-time's atoi reads it, except that a
    // number too large for any port stays too large instead of wrapping.
    static int ReadPort(const QString &text);

private:
    QWidget *BuildOptions();
    QWidget *BuildExtensions();
    void AddExtension(QListWidget *list, std::set<std::string> &edited);
    void RemoveExtension(QListWidget *list, std::set<std::string> &edited, const QString &refusal);

    QLineEdit *m_port = nullptr;
    std::vector<QCheckBox *> m_checks;
    QComboBox *m_mode = nullptr;
    QListWidget *m_allowedList = nullptr;
    QListWidget *m_disallowedList = nullptr;
    std::set<std::string> m_allowedRead, m_disallowedRead;
    std::set<std::string> m_allowed, m_disallowed;
};
