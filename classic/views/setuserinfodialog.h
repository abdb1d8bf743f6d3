#pragma once

// "Set Personal Info": the own description and, when one is chosen, a new
// picture file, handed to the user info manager on OK. Made anew for each
// use; deletes itself when it closes.

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

class CSetUserInfoDialog : public QDialog {
public:
    explicit CSetUserInfoDialog(QWidget *parent = nullptr);

    void OnInitDialog();
    void OnSelect();
    // False when the window stays open (a picture too large to send).
    bool OnOK();
    void accept() override;

private:
    QLineEdit *m_picture;
    QPlainTextEdit *m_description;
};
