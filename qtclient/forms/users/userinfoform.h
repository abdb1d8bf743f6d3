// UserInfoForm: what another user publishes about himself (description,
// picture, upload slots and queue), asked for once and shown when the
// answer comes, in one tab of the user list window.
#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QTextBrowser;

class UserInfoForm : public QWidget {
    Q_OBJECT
public:
    explicit UserInfoForm(QWidget* parent = nullptr);

    // Sends the request; once, right after construction.
    void RequestInfo(const QString& user);
    const QString& user() const { return m_user; }
    QTextBrowser* infoText() const { return m_info; }

public slots:
    void OnUserInfoReceived(QString i_user, QString i_description, bool i_hasPicture, char* ip_picture,
                            int i_pictureLength, int i_uploadSlots, int i_queuedUploads, bool i_freeSlot);
    void OnConnectionToUserFailed(QString i_user, QString i_type);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_user;
    bool m_requesting = false;
    QLineEdit* m_slots = nullptr;
    QLineEdit* m_free = nullptr;
    QLineEdit* m_queued = nullptr;
    QTextBrowser* m_info = nullptr;
};
