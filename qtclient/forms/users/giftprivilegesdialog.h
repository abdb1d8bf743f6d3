// GiftPrivilegesDialog: gives a number of days of the own privileges to
// another user through the central server.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

class GiftPrivilegesDialog : public QDialog {
    Q_OBJECT
public:
    explicit GiftPrivilegesDialog(const QString& user, QWidget* parent = nullptr);

public slots:
    void OnGiftClicked();

private:
    QString m_user;
    QLineEdit* m_days = nullptr;
    QPushButton* m_gift = nullptr;
};
