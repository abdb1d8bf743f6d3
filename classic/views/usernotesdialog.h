#pragma once

// The note kept for one other user, edited in a window of its own: Apply
// stores it, OK stores it and closes, Cancel closes; a change made to the
// same note in another window replaces the text here.

#include "classic/core/weakref.h"

#include <QDialog>

#include <string>

class QPlainTextEdit;
class QPushButton;

class CUserNotesDialog : public QDialog, public Weakable {
public:
    // Shows itself as a window of the parent, and deletes itself on close.
    CUserNotesDialog(const std::string &user, QWidget *parent = nullptr);
    ~CUserNotesDialog() override;

    void OnApply();
    void OnTextChanged();
    void OnNoteChanged(std::string note);
    void accept() override;

    std::string GetUser() const { return m_user; }

private:
    void OnInitDialog();
    void SetText(const std::string &note);

    std::string m_user;
    QPushButton *m_apply;
    QPlainTextEdit *m_text;
    bool m_applying = false;
    bool m_settingText = false;
};
