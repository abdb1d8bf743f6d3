// What the user windows send once logged in: a gift of privileges and one
// message to several users, byte for byte as a central server reads them.
#include "userstestsupport.h"

#include "qtclient/forms/users/giftprivilegesdialog.h"
#include "qtclient/forms/users/messageusersdialog.h"
#include "qtclient/shell/servercodes.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

using namespace userstest;

namespace {

// A central server that accepts every log-in and keeps what it reads.
class AcceptingServer {
public:
    AcceptingServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                auto accepted = std::make_shared<bool>(false);
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket, accepted] {
                    received.append(socket->readAll());
                    if (!*accepted && received.size() >= 8) {
                        *accepted = true;
                        socket->write(qttest::Frame(
                            qttest::Bytes().u32(SM_LOGIN).u8(1).str("hello").u32(0x7F000001).str("x").u8(0)));
                    }
                });
            }
        });
    }
    quint16 Port() const { return m_server.serverPort(); }
    bool Got(const QByteArray& body)
    {
        return qttest::WaitUntil([&] { return received.contains(qttest::Frame(body)); });
    }
    QByteArray received;

private:
    QTcpServer m_server;
};

class UsersOnlineTest : public UsersFixture {
protected:
    void LogIn(AcceptingServer& central)
    {
        SetGlobalSetting("server_port", central.Port());
        SetGlobalSetting("username", "alice");
        SetGlobalSetting("password", "pw");
        m_server->Connect();
        ASSERT_TRUE(qttest::WaitUntil([&] { return m_server->IsLoggedIn(); }));
    }
};

} // namespace

TEST_F(UsersOnlineTest, GiftAndMessageToSeveralUsers)
{
    for (const char* name : {"bob", "Cy"})
        User(name).Ensure("in_user_list");
    AcceptingServer central;
    LogIn(central);

    // A gift of seven days, typed with leading zeros.
    QPointer<GiftPrivilegesDialog> gift = new GiftPrivilegesDialog("bob");
    gift->findChild<QLineEdit*>("daysEdit")->setText("0007");
    gift->findChild<QPushButton*>("giftButton")->click();
    EXPECT_TRUE(central.Got(qttest::Bytes().u32(SM_GIVE_PRIVILEGE).str("bob").u32(7)));
    EXPECT_TRUE(qttest::WaitUntil([&] { return gift.isNull(); })) << "the dialog closes once the gift is sent";

    // One message to every member, its lines joined into one.
    QPointer<MessageUsersDialog> message = new MessageUsersDialog();
    message->show();
    message->messageEdit()->setPlainText("  see you\nat eight  ");
    message->OnSendMessageClicked();
    // The names go in the store's order of the members.
    const QByteArray either[] = {
        qttest::Frame(qttest::Bytes().u32(SM_MESSAGE_USERS).u32(2).str("Cy").str("bob").str("see you at eight")),
        qttest::Frame(qttest::Bytes().u32(SM_MESSAGE_USERS).u32(2).str("bob").str("Cy").str("see you at eight"))};
    EXPECT_TRUE(qttest::WaitUntil(
        [&] { return central.received.contains(either[0]) || central.received.contains(either[1]); }));
    EXPECT_TRUE(qttest::WaitUntil([&] { return message.isNull(); })) << "sending closes the dialog";
}
