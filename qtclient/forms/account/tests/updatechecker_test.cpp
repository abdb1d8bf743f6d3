// The update check against a web server on a loopback port: which version
// files announce a new build, and that one run asks only once.
#include "accounttestsupport.h"

#include "qtclient/forms/account/updatechecker.h"

#include <QBuffer>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

using namespace accounttest;

namespace {

// Answers every GET with the version file it holds and notes the paths asked.
// It never closes a connection itself: each exchange ends when the client has
// what it wants (a server closing right after its reply races with the
// client's reading, which may take the close for a stale connection and ask
// again on a new one).
class VersionFileServer {
public:
    // What the reply says of its length: the body's own, nothing (the body
    // would end with the connection), or far more than the body (a reply still
    // arriving).
    enum class Length { Body, None, Endless };

    VersionFileServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                auto request = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket, request] {
                    const bool complete = request->contains("\r\n\r\n");
                    request->append(socket->readAll());
                    if (complete || !request->contains("\r\n\r\n"))
                        return;
                    paths.append(QString::fromLatin1(request->split(' ').value(1)));
                    QByteArray header = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n";
                    if (length == Length::Body)
                        header += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
                    else if (length == Length::Endless)
                        header += "Content-Length: " + QByteArray::number(body.size() * qint64(1000)) + "\r\n";
                    socket->write(header + "\r\n" + body);
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }

    QByteArray body;
    Length length = Length::Body;
    QStringList paths;

private:
    QTcpServer m_server;
};

class UpdateCheckerTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        m_previousHost = qgetenv("MARLPINE_WEB_HOST");
        qputenv("MARLPINE_WEB_HOST", m_web.Host().toLatin1());
    }
    void TearDown() override
    {
        qputenv("MARLPINE_WEB_HOST", m_previousHost);
        StoreFixture::TearDown();
    }

    // Runs one check with a fresh checker; true when NewVersion came, with
    // its values in the out parameters.
    bool Check(qint64* build = nullptr, QString* link = nullptr, QStringList* description = nullptr)
    {
        UpdateChecker checker;
        checker.ConnectSignals(nullptr);
        QList<QVariantList> offered;
        QObject::connect(&checker, &UpdateChecker::NewVersion, [&](qint64 b, const QString& l, const QStringList& d) {
            offered.append({b, l, d});
        });
        bool finished = false;
        QObject::connect(checker.findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished,
                         [&] { finished = true; });
        const int asked = m_web.paths.size();
        checker.OnConnectedToServer();
        EXPECT_TRUE(qttest::WaitUntil([&] { return finished; }, 20000));
        EXPECT_EQ(m_web.paths.size(), asked + 1);
        EXPECT_EQ(m_web.paths.value(asked), "/qtversion.txt");
        if (offered.isEmpty())
            return false;
        if (build)
            *build = offered.first().at(0).toLongLong();
        if (link)
            *link = offered.first().at(1).toString();
        if (description)
            *description = offered.first().at(2).toStringList();
        return true;
    }

    VersionFileServer m_web;
    QByteArray m_previousHost;
};

TEST_F(UpdateCheckerTest, AnnouncesOnlyBuildsNewerThanRunningAndSkipped)
{
    struct Case {
        QByteArray file;
        const char* skipped;
        bool offered;
        const char* link;
        QStringList description;
    } cases[] = {
        {"20190101\nhttp://dl.example\nsetup\nNew search\n\nFixes\n",
         nullptr,
         true,
         "http://dl.example/Windows/setup.exe",
         {"New search", "", "Fixes"}},
        // Carriage returns and blanks around a line are not part of it.
        {"20190101\r\nbase\r\nsetup \r\n", nullptr, true, "base/Windows/setup.exe", {}},
        {"20190101\nbase\nsetup", nullptr, true, "base/Windows/setup.exe", {}},
        {"20181116\nbase\nsetup\n", nullptr, false, "", {}},
        {"20181115\nbase\nsetup\n", nullptr, false, "", {}},
        {"20190101\nbase\nsetup\n", "20190101", false, "", {}},
        {"20190102\nbase\nsetup\n", "20190101", true, "base/Windows/setup.exe", {}},
        {"20190101\n\nsetup\n", nullptr, false, "", {}},
        {"20190101\nbase\n\n", nullptr, false, "", {}},
        {"not a build\nbase\nsetup\n", nullptr, false, "", {}},
        {"", nullptr, false, "", {}},
        // A NUL ends the line it is in.
        {QByteArray("20190101\nbase\0junk\nsetup\n", 25), nullptr, true, "base/Windows/setup.exe", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        m_web.body = c.file;
        SetGlobalSetting("skip_version", c.skipped ? c.skipped : "");
        qint64 build = 0;
        QString link;
        QStringList description;
        EXPECT_EQ(Check(&build, &link, &description), c.offered);
        if (c.offered) {
            EXPECT_EQ(build, c.file.left(8).toLongLong());
            EXPECT_EQ(link, QString::fromLatin1(c.link));
            EXPECT_EQ(description, c.description);
        }
    }
}

// The version file is a few lines; a reply far larger (announced or not)
// offers nothing, and the client cuts it off by itself as soon as it shows
// (the server would send on, or keep the connection open, for ever).
TEST_F(UpdateCheckerTest, OversizedReplyOffersNothing)
{
    QByteArray file = "20190101\nhttp://dl.example\nsetup\n";
    while (file.size() <= UpdateChecker::kMaxReplyBytes)
        file += "a line of the description that goes on and on\n";
    using Length = VersionFileServer::Length;
    const struct {
        Length length;
        const char* name;
    } cases[] = {{Length::Body, "length announced"},
                 {Length::None, "length not announced"},
                 {Length::Endless, "more announced than sent"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_web.body = file;
        m_web.length = c.length;
        EXPECT_FALSE(Check());
    }
    m_web.body = file.left(int(UpdateChecker::kMaxReplyBytes));
    m_web.length = Length::Body;
    EXPECT_TRUE(Check());
}

TEST_F(UpdateCheckerTest, SkippingABuildHidesItButNotTheNextOne)
{
    m_web.body = "20190101\nbase\nsetup\n";
    EXPECT_TRUE(Check());
    SetGlobalSetting("skip_version", "20190101");
    EXPECT_FALSE(Check());
    m_web.body = "20190102\nbase\nsetup\n";
    EXPECT_TRUE(Check());
}

TEST_F(UpdateCheckerTest, AsksOncePerRunWhateverTheAnswer)
{
    m_web.body = "garbage";
    UpdateChecker checker;
    checker.ConnectSignals(nullptr);
    bool finished = false;
    QObject::connect(checker.findChild<QNetworkAccessManager*>(), &QNetworkAccessManager::finished,
                     [&] { finished = true; });
    checker.OnConnectedToServer();
    ASSERT_TRUE(qttest::WaitUntil([&] { return finished; }, 20000));
    ASSERT_TRUE(qttest::WaitUntil([&] { return checker.findChildren<QNetworkReply*>().isEmpty(); }));
    // A reconnect later in the same run: a request would have its reply
    // object at once.
    checker.OnConnectedToServer();
    checker.RequestVersionFile();
    EXPECT_TRUE(checker.findChildren<QNetworkReply*>().isEmpty());
    EXPECT_EQ(m_web.paths, QStringList{"/qtversion.txt"});
}

TEST_F(UpdateCheckerTest, WithoutAWebSiteNothingIsAsked)
{
    qputenv("MARLPINE_WEB_HOST", "");
    UpdateChecker checker;
    checker.ConnectSignals(nullptr);
    checker.OnConnectedToServer();
    EXPECT_TRUE(checker.RequestMade());
    // A request would have its reply object at once.
    EXPECT_TRUE(checker.findChildren<QNetworkReply*>().isEmpty());
    EXPECT_TRUE(m_web.paths.isEmpty());
}

TEST(UpdateCheckerParse, ReadsTheFileLineByLine)
{
    QByteArray bytes("20200505\n  http://h  \nsetup\nline one\n");
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    const UpdateChecker::Offer offer = UpdateChecker::Parse(file, 20181116, 0);
    EXPECT_TRUE(offer.valid);
    EXPECT_EQ(offer.downloadLink, "http://h/Windows/setup.exe");
    EXPECT_EQ(offer.description, QStringList{"line one"});
}

} // namespace
