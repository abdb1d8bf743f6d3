// Shown when the server refuses a log-in for a wrong password; offers the
// log-in dialog.
#pragma once

#include <QDialog>

class LoginAsDialog;
class QPushButton;
class QTextEdit;

class InvalidPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit InvalidPasswordDialog(QWidget* parent = nullptr);

public slots:
    void onLoginAsButtonClicked(bool checked = false);
    void onOkClicked(bool checked = false);

signals:
    // The log-in dialog it offered is open; it outlives this dialog.
    void loginAsDialogOpened(LoginAsDialog* dialog);

private:
    QTextEdit* textEdit = nullptr;
    QPushButton* loginAsButton = nullptr;
    QPushButton* okButton = nullptr;
};
