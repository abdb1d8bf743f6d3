/*
 * Shows one peer's published info: three read-only number fields and a text browser for the
 * description and picture. RequestInfo records the user, asks the PeerMessenger for the info and
 * shows a waiting text. The reply arrives through the UserInfoReceived connection made in the
 * constructor and is filtered by user name. A failed connection of type "P" ends the wait with an
 * error text instead. Either outcome posts an event for this form to the EventToolBar, and showing
 * the form clears those events.
 */
#include "qtclient/forms/users/userinfoform.h"

#include "qtclient/forms/users/userinforeply.h"
#include "qtclient/peer/peermessenger.h"
#include "qtclient/uikit/eventtoolbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QLineEdit* NumberField(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    edit->setMaximumWidth(50);
    return edit;
}

QLabel* Gap(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setMinimumWidth(30);
    return label;
}

} // namespace

UserInfoForm::UserInfoForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UserInfoForm"));
    setWindowTitle(QStringLiteral("Form"));
    resize(620, 412);
    auto* outer = new QHBoxLayout(this);
    auto* column = new QVBoxLayout();
    outer->addLayout(column);
    auto* top = new QHBoxLayout();
    top->addWidget(new QLabel(tr("Upload slots"), this));
    m_slots = NumberField(this, "uploadSlotsEdit");
    top->addWidget(m_slots);
    top->addWidget(Gap(this));
    top->addWidget(new QLabel(tr("Free to upload?"), this));
    m_free = NumberField(this, "freeToUploadEdit");
    top->addWidget(m_free);
    top->addWidget(Gap(this));
    top->addWidget(new QLabel(tr("Queued uploads"), this));
    m_queued = NumberField(this, "queuedUploadsEdit");
    top->addWidget(m_queued);
    top->addStretch(1);
    column->addLayout(top);
    m_info = new QTextBrowser(this);
    m_info->setObjectName(QStringLiteral("infoText"));
    // The text comes from another user: nothing in it is followed.
    m_info->setOpenLinks(false);
    column->addWidget(m_info);
    if (PeerMessenger* peer = PeerMessenger::Instance())
        connect(peer, &PeerMessenger::UserInfoReceived, this, &UserInfoForm::OnUserInfoReceived);
}

void UserInfoForm::RequestInfo(const QString& user)
{
    m_user = user;
    PeerMessenger* peer = PeerMessenger::Instance();
    if (peer)
        peer->SendUserInfoRequest(user);
    // While this is set, a connection failure may replace the waiting text; a reply clears it.
    m_requesting = true;
    m_info->setHtml(tr("Requesting..."));
    // UniqueConnection keeps a second RequestInfo from connecting the failure slot twice.
    if (peer)
        connect(peer, &PeerMessenger::ConnectionToUserFailed, this, &UserInfoForm::OnConnectionToUserFailed,
                Qt::UniqueConnection);
}

void UserInfoForm::OnUserInfoReceived(QString i_user, QString i_description, bool i_hasPicture, char* ip_picture,
                                      int i_pictureLength, int i_uploadSlots, int i_queuedUploads, bool i_freeSlot)
{
    // Every form hears every reply, so replies for other users are dropped, as are those arriving
    // before RequestInfo named a user.
    if (m_user.isEmpty() || i_user != m_user)
        return;
    m_requesting = false;
    m_slots->setText(QString::number(i_uploadSlots));
    m_queued->setText(QString::number(i_queuedUploads));
    m_free->setText(i_freeSlot ? tr("Yes") : tr("No"));

    QString html;
    // Decoding needs the picture flag, a non-null buffer and a positive length. DecodeUserPicture
    // can still return a null image, and then no img tag is written.
    if (i_hasPicture && ip_picture && i_pictureLength > 0) {
        const QImage picture = DecodeUserPicture(QByteArray(ip_picture, i_pictureLength));
        if (!picture.isNull()) {
            // The decoded image is registered in the browser's document under the name
            // "UserImage".
            m_info->document()->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("UserImage")), picture);
            html += QStringLiteral("<img source=\"UserImage\" /><p>");
        }
    }
    // The description is another user's text: shown as written, never as
    // markup.
    if (!i_description.isEmpty() || i_hasPicture) {
        QString text = i_description.toHtmlEscaped();
        // Carriage-return pairs are folded first so each line break becomes exactly one <br>:
        // "a\r\nb" gives "a<br>b".
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1String("\n"), QLatin1String("<br>"));
        html += text;
    } else {
        // The placeholder appears only when there is neither a description nor a picture flag.
        html += tr("No user info.");
    }
    m_info->setHtml(html);
    // Scrolls back to the top of the new content.
    m_info->moveCursor(QTextCursor::Start);
    if (EventToolBar* events = EventToolBar::Instance())
        events->AddEvent(m_user, QStringLiteral(":/icons/info_icon"), this, QString(), QStringLiteral("user_info"),
                         false);
}

void UserInfoForm::OnConnectionToUserFailed(QString i_user, QString i_type)
{
    // Only failures of type "P" count, and only while a request for this form's user is still
    // pending.
    if (!m_requesting || i_user != m_user || i_type != QLatin1String("P"))
        return;
    m_requesting = false;
    m_info->setPlainText(tr("A connection could not be successfully formed to the user."));
    if (EventToolBar* events = EventToolBar::Instance())
        events->AddEvent(m_user, QStringLiteral(":/icons/info_icon"), this, QString(), QString(), false);
}

void UserInfoForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Showing the form dismisses the events it posted.
    if (EventToolBar* events = EventToolBar::Instance())
        events->ClearEvents(this);
}
