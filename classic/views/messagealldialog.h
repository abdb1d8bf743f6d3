#pragma once

// "Message all downloading users": one text, sent as a private message to
// every user who downloads from this client. An empty text closes the
// window without sending. Made anew for each use; deletes itself when it
// closes.

#include <QDialog>

class QPlainTextEdit;

class CMessageAllDownloadingUsersDialog : public QDialog {
public:
    explicit CMessageAllDownloadingUsersDialog(QWidget *parent = nullptr);

    void OnOK();
    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPlainTextEdit *m_text;
};
