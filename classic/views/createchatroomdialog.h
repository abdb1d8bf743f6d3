#pragma once

// Asks for the name of a new chat room; creating a room is joining a room
// of a new name, which the caller does with the accepted name.

#include <QDialog>

#include <string>

class QLineEdit;

class CCreateChatroomDialog : public QDialog {
public:
    explicit CCreateChatroomDialog(QWidget *parent = nullptr);

    // The name as typed, set when OK was accepted.
    std::string GetName() const { return m_name; }
    QLineEdit *NameEdit() const { return m_edit; }

    void accept() override;

private:
    QLineEdit *m_edit;
    std::string m_name;
};
