// UserNoteDialog: writes, changes or removes the private note kept about one
// user. At most one is open per user: OpenUserNoteDialog finds it through the
// user's user_note_dialog item, named by the dialog's registry number (never
// by its address, so that a stale item can never become a pointer).
#pragma once

#include <QDialog>
#include <QString>

class QTextEdit;

// Declares user_note_dialog (not saved); once, at start-up.
void RegisterUserNoteDialogType();
// The user's open note dialog, or a new one; the caller shows it.
QWidget* OpenUserNoteDialog(const QString& user);

class UserNoteDialog : public QDialog {
    Q_OBJECT
public:
    explicit UserNoteDialog(const QString& user, QWidget* parent = nullptr);
    ~UserNoteDialog() override;

    quint64 registryNumber() const { return m_number; }

public slots:
    void OnSaveNote();
    void OnClearNote();

private:
    QString m_user;
    quint64 m_number;
    QTextEdit* m_text = nullptr;
};
