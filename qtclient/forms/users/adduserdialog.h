// AddUserDialog: puts a user on the user list by typed name once the central
// server has confirmed that the name exists.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

class AddUserDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddUserDialog(QWidget* parent = nullptr);

    const QString& pendingName() const { return m_pending; }

public slots:
    void OnAddUserClicked();
    void OnAddUserResponse(QString i_user, bool i_exists);

private:
    void SetWaiting(bool waiting);

    QString m_pending;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_status = nullptr;
    QPushButton* m_add = nullptr;
};
