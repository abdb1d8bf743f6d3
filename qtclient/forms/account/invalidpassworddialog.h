// Shown when the server refuses a log-in for a wrong password; offers the
// log-in dialog.
#pragma once

#include <QDialog>

class QPushButton;
class QTextEdit;

class InvalidPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit InvalidPasswordDialog(QWidget* parent = nullptr);

public slots:
    void onLoginAsButtonClicked(bool checked = false);
    void onOkClicked(bool checked = false);

private:
    QTextEdit* textEdit = nullptr;
    QPushButton* loginAsButton = nullptr;
    QPushButton* okButton = nullptr;
};
