// Asks the server to change the account's password; the stored password
// changes only when the server confirms.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

class ChangePasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChangePasswordDialog(QWidget* parent = nullptr);

public slots:
    void OnOkClicked();
    void OnCancelClicked();

private:
    QLineEdit* passwordEdit = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};
