// CreateRoomDialog: asks for a room name and joins it, which creates the room
// on the server when it does not exist yet, public or private. One at a time.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class CreateRoomDialog : public QDialog {
    Q_OBJECT
public:
    explicit CreateRoomDialog(QWidget* parent = nullptr);
    ~CreateRoomDialog() override;
    // The one dialog, or null.
    static CreateRoomDialog* Instance() { return s_instance; }

    QLineEdit* NameEdit() const { return m_name; }
    QCheckBox* PrivateBox() const { return m_private; }
    QPushButton* Button() const { return m_button; }

public slots:
    void OnButtonClicked();

private:
    QLineEdit* m_name = nullptr;
    QCheckBox* m_private = nullptr;
    QPushButton* m_button = nullptr;
    static CreateRoomDialog* s_instance;
};
