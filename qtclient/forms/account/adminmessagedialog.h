// One administrator message from the server, with the local time it arrived.
// Deleted when closed.
#pragma once

#include <QDialog>

class QLineEdit;
class QTextEdit;

class AdminMessageDialog : public QDialog {
    Q_OBJECT
public:
    AdminMessageDialog(const QString& message, QWidget* parent = nullptr);

private:
    QLineEdit* timeEdit = nullptr;
    QTextEdit* textEdit = nullptr;
};
